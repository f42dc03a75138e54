# Installs the whole build into a fresh folder and checks what the desktop
# needs of it: the entry that starts the program, the icons it shows and
# what software centres read, and the manual and the Debian files beside.
# Called with BUILD, PREFIX, ASSETS, APP_ID and, if the program is built,
# PROGRAM.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

if(PROGRAM AND NOT EXISTS ${PREFIX}/bin/morvesta)
  message(FATAL_ERROR "the program is not installed as bin/morvesta")
endif()

set(entry ${PREFIX}/share/applications/${APP_ID}.desktop)
if(NOT EXISTS ${entry})
  message(FATAL_ERROR "no desktop entry at share/applications/${APP_ID}.desktop")
endif()
file(STRINGS ${entry} lines ENCODING UTF-8)
# One main category, so that menus list the program once; the window's
# X11 class, by which a desktop matches the window to this entry.
foreach(want "[Desktop Entry]" "Type=Application" "Name=Morvesta" "Exec=morvesta"
             "Icon=morvesta" "Categories=Education;Math;" "StartupWMClass=Morvesta")
  list(FIND lines "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks the line ${want}")
  endif()
endforeach()
list(FILTER lines INCLUDE REGEX "^Comment=")
list(LENGTH lines comments)
if(NOT comments EQUAL 1 OR NOT lines MATCHES "^Comment=[^A-Za-z]+$")
  message(FATAL_ERROR "the desktop entry needs one Japanese Comment, not: ${lines}")
endif()
# Not a hint, let alone a warning or an error.
find_program(VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()

foreach(file share/metainfo/${APP_ID}.metainfo.xml share/man/man1/morvesta.1.gz
             share/man/ja/man1/morvesta.1.gz share/doc/morvesta/copyright
             share/doc/morvesta/changelog.gz)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "${file} is not installed")
  endif()
endforeach()

foreach(size 16 32 48 64 128 256)
  set(icon share/icons/hicolor/${size}x${size}/apps/morvesta.png)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${PREFIX}/${icon}
                          ${ASSETS}/hicolor/${size}x${size}/apps/morvesta.png RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${icon} is missing or not the committed icon")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
