# The toss sound up to the point where it would play, with no sound server:
# the look-up of its file, the RIFF check, libsndfile's decoding, the cache,
# the words for why a file is not played, and the built-in tone. The
# program's build and the fuzz project both include this file, so that the
# two build the same sources.
find_package(PkgConfig REQUIRED)
include(GNUInstallDirs)
# Global, since assets/ draws the sound file with libsndfile too.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)

cmake_path(SET morvesta_sound_root NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../..")
add_library(morvesta_sound_decoding STATIC
  ${CMAKE_CURRENT_LIST_DIR}/default_tone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/riff_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_file_lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_file_problem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_decoding.cpp
)
target_include_directories(morvesta_sound_decoding PUBLIC ${morvesta_sound_root})
target_link_libraries(morvesta_sound_decoding PUBLIC PkgConfig::SNDFILE)
# The last of the places where the sound file is looked for.
file(RELATIVE_PATH morvesta_data_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/morvesta)
target_compile_definitions(morvesta_sound_decoding PRIVATE
  MORVESTA_DATA_DIR="${CMAKE_INSTALL_FULL_DATADIR}/morvesta"
  MORVESTA_DATA_DIR_FROM_BIN="${morvesta_data_from_bin}")
