// The real toss sound: finds "lighter.wav", keeps its samples between
// tosses and plays them to their end through the desktop's sound server,
// on the main loop it is handed, without ever waiting itself. A file it
// cannot play gives the built-in tone, a missing or hung server the
// sound's length in silence, timed on that loop. Whoever starts the program from a terminal
// sees one line on stderr for each kind of problem, the first time it
// happens, and for the sound file one for each path and reason; the window
// shows nothing of it.
#pragma once

#include <bitset>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sound/loop_events.h"
#include "platform/sound/pulse_output.h"
#include "platform/sound/sound_cache.h"
#include "platform/sound/sound_file_problem.h"
#include "platform/sound/sound_player.h"
#include "platform/sound/wav_decoder.h"

struct pa_mainloop_api;

namespace morvesta {

class TossSound final : public SoundPlayer {
 public:
  // Looks in the standard places (see StandardSoundFolders). `loop` must
  // outlive the sound.
  explicit TossSound(pa_mainloop_api* loop);
  // Looks in these folders, in order.
  TossSound(pa_mainloop_api* loop, std::vector<std::filesystem::path> folders);
  ~TossSound() override;

  // Never fails, and `heard` never comes much later than the sound's end:
  // at most its length plus one second when the server stops answering.
  void Play(std::function<void()> heard) override;
  void Rest() override;

 private:
  enum class Problem { kFileRejected, kToneRejected, kNoServer, kServerLate, kCount };
  void NoteOnce(Problem problem);
  void NoteOnce(const SoundFileProblem& problem);
  // Decodes the next chunk of a file that is new or has changed, and plays
  // it once it is whole: one chunk a round of the loop, so that the window
  // goes on between them.
  void DecodeSome();
  void Begin(std::shared_ptr<const PcmSound> file,
             const std::optional<SoundFileProblem>& why = std::nullopt);
  void Start();
  void Played(PulseOutput::Result result);
  void Heard();

  pa_mainloop_api* loop_;
  std::vector<std::filesystem::path> folders_;
  SoundCache cache_;
  std::unique_ptr<PulseOutput> output_;  // made, and so connected, at the first toss
  LoopTimer silence_;                    // the end of a sound that could not be played
  // Not a call soon: a plain libpulse loop runs those before any timer, and
  // so would starve the window's timers until the whole file is decoded.
  LoopTimer decodeSome_;
  std::optional<WavDecoding> decoding_;
  std::bitset<static_cast<std::size_t>(Problem::kCount)> noted_;
  std::vector<SoundFileProblem> notedFiles_;

  // The toss under way.
  std::function<void()> heard_;
  std::shared_ptr<const PcmSound> file_;
  const PcmSound* sound_ = nullptr;  // the file's, or the built-in tone
  SoundClock::time_point start_{};
};

}  // namespace morvesta
