// The real toss sound: finds "lighter.wav", keeps its samples between
// tosses and plays them to their end through the desktop's sound server.
// A file it cannot play gives the built-in tone, a missing or hung server
// the sound's length in silence. Whoever starts the program from a terminal
// sees one line on stderr for each kind of problem, the first time it
// happens; the window shows nothing of it.
#pragma once

#include <bitset>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sound/sound_cache.h"
#include "platform/sound/sound_player.h"

namespace morvesta {

class PulseOutput;

class TossSound final : public SoundPlayer {
 public:
  // Looks in the standard places (see StandardSoundFolders).
  TossSound();
  // Looks in these folders, in order.
  explicit TossSound(std::vector<std::filesystem::path> folders);
  ~TossSound() override;

  // Never fails and never takes much longer than the sound: at most its
  // length plus one second when the server stops answering.
  void Play(const std::function<void()>& keepAlive) override;
  void Rest() override;

 private:
  enum class Problem { kNoFile, kFileRejected, kToneRejected, kNoServer, kServerLate, kCount };
  void NoteOnce(Problem problem);

  std::vector<std::filesystem::path> folders_;
  SoundCache cache_;
  std::unique_ptr<PulseOutput> output_;  // made, and so connected, at the first toss
  std::bitset<static_cast<std::size_t>(Problem::kCount)> noted_;
};

}  // namespace morvesta
