# morvesta_install_gzipped(SOURCE DESTINATION NAME): installs SOURCE, a file
# of the build or of the source tree, as DESTINATION/NAME.gz, compressed as
# Debian wants manual pages and changelogs: at gzip's best, with no name or
# time stamp in the header, so that two builds give the same bytes.
find_program(GZIP gzip REQUIRED)

function(morvesta_install_gzipped source destination name)
  string(MAKE_C_IDENTIFIER "${destination}/${name}" id)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/gzipped/${id})
  add_custom_command(
    OUTPUT ${work}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${work}/${name}
    COMMAND ${GZIP} -9nf ${work}/${name}
    DEPENDS ${source}
    COMMENT "Compressing ${name} for ${destination}"
    VERBATIM)
  add_custom_target(gzip_${id} ALL DEPENDS ${work}/${name}.gz)
  install(FILES ${work}/${name}.gz DESTINATION ${destination})
endfunction()
