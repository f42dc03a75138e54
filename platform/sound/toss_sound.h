// The real toss sound: finds "lighter.wav", keeps its samples between
// tosses and plays them to their end through the output it is handed (the
// desktop's sound server), on the loop it is handed, without ever waiting
// itself. A file it cannot play gives the built-in tone, a missing or hung
// server the sound's length in silence, timed on that loop. Whoever starts
// the program from a terminal sees one line on stderr for each kind of
// problem, the first time it happens, and for the sound file one for each
// path and reason; the window shows nothing of it. So too, once each, when
// the sound goes to a dummy output that no sound device is behind, and
// when it goes to a sink so far behind that the tosses are heard late.
//
// The tally's sweep goes through the same output, since a run and a sweep
// never sound together: a sweep that cannot be played passes in silence
// too, and tells only of a server that does not answer, as a toss would.
#pragma once

#include <bitset>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/sound/sound_cache.h"
#include "platform/sound/sound_file_lookup.h"
#include "platform/sound/sound_file_problem.h"
#include "platform/sound/sound_loop.h"
#include "platform/sound/sound_output.h"
#include "platform/sound/sound_player.h"
#include "platform/sound/sweep_player.h"
#include "platform/sound/wav_decoding.h"

namespace morvesta {

class TossSound final : public SoundPlayer, public SweepPlayer {
 public:
  // Looks in these folders, in order: by default the standard places (see
  // StandardSoundFolders). `loop` must outlive the sound.
  TossSound(SoundLoop& loop, std::unique_ptr<SoundOutput> output,
            std::vector<std::filesystem::path> folders = StandardSoundFolders());
  ~TossSound() override;

  // How far past its length a sound may run before the server is taken to
  // hang in the middle of it: a toss that takes this long waited for a
  // server that did not answer.
  static constexpr std::chrono::milliseconds kDrainGrace{1000};

  // Never fails, and `heard` never comes much later than the sound's end:
  // at most its length plus kDrainGrace when the server stops answering.
  void Play(std::function<void()> heard) override;
  void Rest() override;

  void PlaySweep(PcmSound sweep, std::function<void()> heard) override;
  void StopSweep() override;

 private:
  enum class Problem { kFileRejected, kToneRejected, kServerLate, kNoDevice, kBehind, kCount };
  void NoteOnce(Problem problem);
  // What the output has learnt of its sink that the listener should know.
  void NoteSink();
  void NoteOnce(const SoundFileProblem& problem);
  void NoteNoServer();
  // Decodes the next chunk of a file that is new or has changed, and plays
  // it once it is whole: one chunk a round of the loop, so that the window
  // goes on between them.
  void DecodeSome();
  void Begin(std::shared_ptr<const PcmSound> file,
             const std::optional<SoundFileProblem>& why = std::nullopt);
  void Start();
  void Played(SoundOutput::Result result);
  void Heard();

  std::vector<std::filesystem::path> folders_;
  SoundCache cache_;
  std::unique_ptr<SoundOutput> output_;
  std::unique_ptr<SoundLoop::Timer> silence_;  // the end of a sound that could not be played
  // A timer due at once, so that the loop's own timers (the window's) come
  // round between the chunks of a long decode.
  std::unique_ptr<SoundLoop::Timer> decodeSome_;
  std::optional<WavDecoding> decoding_;
  std::bitset<static_cast<std::size_t>(Problem::kCount)> noted_;
  std::vector<SoundFileProblem> notedFiles_;
  std::set<std::string> notedServers_;

  // The sound under way, and what it is: a sweep passes in silence when it
  // cannot be played, where a toss would fall back on the built-in tone.
  enum class Playing { kNothing, kToss, kSweep };
  Playing playing_ = Playing::kNothing;
  std::function<void()> heard_;
  std::shared_ptr<const PcmSound> file_;
  const PcmSound* sound_ = nullptr;  // the file's, the built-in tone or sweep_
  PcmSound sweep_;
  SoundClock::time_point start_{};
};

}  // namespace morvesta
