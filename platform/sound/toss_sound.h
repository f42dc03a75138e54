// The real toss sound: finds "lighter.wav", keeps its samples between
// tosses and plays them to their end through the desktop's sound server.
// A file it cannot play gives the built-in tone, a missing or hung server
// the sound's length in silence; the window supplies keepAlive.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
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

 private:
  // One line on stderr, the first time anything goes wrong; a run goes on
  // and says nothing more.
  void NoteOnce(std::string_view what);

  std::vector<std::filesystem::path> folders_;
  SoundCache cache_;
  std::unique_ptr<PulseOutput> output_;  // made, and so connected, at the first toss
  bool noted_ = false;
};

}  // namespace morvesta
