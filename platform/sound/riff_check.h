// Checks the chunk layout of a RIFF/WAVE file: that it is one, that its
// sample data is all there, since libsndfile would quietly play a cut-off
// file as a shorter sound, and what its "fmt " chunk says, so that a file
// libsndfile cannot open can still be told by its format.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/sound/sound_file_problem.h"

namespace morvesta {

enum class WaveLayout {
  kComplete,     // RIFF/WAVE with a "data" chunk that the file holds in full
  kNotRiffWave,  // does not start as RIFF/WAVE
  kNoData,       // no "data" chunk, or an empty one
  kDataCutOff,   // a "data" chunk longer than what the file holds
};

struct WaveCheck {
  WaveLayout layout = WaveLayout::kNotRiffWave;
  // From a "fmt " chunk before the data, when there is one long enough.
  std::optional<WavFormat> format;
};

WaveCheck CheckWaveLayout(const std::filesystem::path& file);

}  // namespace morvesta
