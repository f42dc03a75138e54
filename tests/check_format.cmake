# Fails when any tracked C++ source differs from what clang-format makes of it.
file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/engine/*.cpp ${ROOT}/engine/*.h
  ${ROOT}/platform/*.cpp ${ROOT}/platform/*.h
  ${ROOT}/window/*.cpp ${ROOT}/window/*.h
  ${ROOT}/assets/*.cpp ${ROOT}/assets/*.h
  ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h
  ${ROOT}/bench/*.cpp ${ROOT}/bench/*.h
  ${ROOT}/fuzz/*.cpp ${ROOT}/fuzz/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "clang-format: the files above need formatting")
endif()
