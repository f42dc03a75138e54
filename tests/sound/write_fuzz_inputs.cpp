// Writes the broken sound files of the tests into a folder as the sound
// file's fuzz target replays them:
//   build-test/tests/sound/write_fuzz_inputs fuzz/regressions/sound_file
#include <cstdio>
#include <exception>

#include "tests/sound/wav_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_fuzz_inputs FOLDER\n");
    return 2;
  }
  try {
    morvesta::testing::WriteFuzzInputs(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "write_fuzz_inputs: %s\n", e.what());
    return 1;
  }
  return 0;
}
