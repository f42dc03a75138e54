// Checks the chunk layout of a RIFF/WAVE file: that it is one, and that its
// sample data is all there, since libsndfile would quietly play a cut-off
// file as a shorter sound.
#pragma once

#include <filesystem>

namespace morvesta {

// True when the file starts as RIFF/WAVE and has a "data" chunk that the
// file holds in full.
bool HasCompleteWaveData(const std::filesystem::path& file);

}  // namespace morvesta
