# The Debian package: `cpack -G DEB` in a build folder makes
# morvesta_<version>_<arch>.deb of what `cmake --install` puts in place.
# scripts/package.sh builds it with Debian's hardening flags; the
# package_lintian test checks it with lintian.
include(${PROJECT_SOURCE_DIR}/cmake/gzip.cmake)

# Who answers for the package: its control file's Maintainer and the name
# under its changelog's entries. A packager who ships it changes only this.
# The reserved .invalid domain names no one.
set(MORVESTA_MAINTAINER "Morvesta developers <morvesta@morvesta.invalid>"
    CACHE STRING "The package's maintainer, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvesta)
set(CPACK_PACKAGE_VENDOR "Morvesta")
set(CPACK_PACKAGE_CONTACT "${MORVESTA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MORVESTA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Binomial distribution with tossed coins, for the classroom")
set(CPACK_PACKAGE_DESCRIPTION
    "Morvesta tosses up to ten coins again and again, shows each toss with its
coins and a sound, and tallies how many heads came up, so that the binomial
distribution grows on the screen. Its window is in Japanese.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package's relations come from the project's one list of packages:
# dpkg-shlibdeps (from dpkg-dev, which build-essential brings) names every
# shared library the program links, with its version, and "run" names what
# it cannot see, which Qt loads at run time.
function(morvesta_package_group out group)
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian-packages.txt line REGEX "^${group}:")
  string(REGEX REPLACE "^${group}:[ \t]*" "" line "${line}")
  string(REGEX REPLACE "[ \t]+" ", " line "${line}")
  string(REPLACE "|" " | " line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()
morvesta_package_group(run_time_only run)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${run_time_only}")
else()
  morvesta_package_group(linked linked)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${linked}, ${run_time_only}")
endif()
morvesta_package_group(CPACK_DEBIAN_PACKAGE_RECOMMENDS recommends)

# The copyright file and the changelog, where Debian keeps them; a package
# whose version has no Debian revision is native, and its changelog is
# changelog.gz.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in
               ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
morvesta_install_gzipped(${PROJECT_BINARY_DIR}/packaging/changelog ${CMAKE_INSTALL_DOCDIR} changelog)

# A speech-dispatcher module for Open JTalk, a Japanese voice that reads
# kanji, which Debian ships without one; the README tells how to use it.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/examples/open-jtalk-generic.conf
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# A package's programs carry no compiler notes: when the install strips
# (cpack does, and `cmake --install --strip`), the program loses them as
# Debian's dh_strip takes them off.
if(TARGET morvesta)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(
        COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/morvesta\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()

include(CPack)
