#include "platform/sound/toss_sound.h"

#include <cstdio>
#include <string>

#include "platform/sound/default_tone.h"
#include "platform/sound/keep_alive.h"
#include "platform/sound/pulse_output.h"
#include "platform/sound/sound_file_lookup.h"

namespace morvesta {
namespace {

using std::chrono::milliseconds;

// A server that has not taken the sound by the time it would have ended is
// given up for this toss, so a hung server does not slow a run down; a
// short sound still leaves a first connection this long to come up.
constexpr milliseconds kLeastSetupTime{200};
// How far past its length a sound may run before the server is taken to
// hang in the middle of it.
constexpr milliseconds kDrainGrace{1000};

}  // namespace

TossSound::TossSound() : TossSound(StandardSoundFolders()) {}

TossSound::TossSound(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

TossSound::~TossSound() = default;

void TossSound::NoteOnce(Problem problem) {
  const auto index = static_cast<std::size_t>(problem);
  if (noted_[index]) return;
  noted_[index] = true;
  const char* what = "";
  switch (problem) {
    case Problem::kNoFile:
      what = "lighter.wav is missing or cannot be played; tosses use the built-in tone";
      break;
    case Problem::kFileRejected:
      what = "the sound server cannot play lighter.wav; tosses use the built-in tone";
      break;
    case Problem::kToneRejected:
      what = "the sound server refuses the toss sound; tosses go on in silence";
      break;
    case Problem::kNoServer: what = "no sound server answers; tosses go on in silence"; break;
    case Problem::kServerLate:
      what = "the sound server does not play the toss sound in time; those tosses are silent";
      break;
    case Problem::kCount: break;
  }
  std::fprintf(stderr, "morvesta: %s\n", what);
}

void TossSound::Rest() {
  if (output_) output_->Rest();
}

void TossSound::Play(const std::function<void()>& keepAlive) {
  KeepAliveTicker ticker(keepAlive);
  SoundClock::time_point start = SoundClock::now();

  std::shared_ptr<const PcmSound> file;
  if (auto path = FindSoundFile(folders_, kTossSoundName)) {
    file = cache_.Get(*path, [&ticker] { ticker.Tick(); });
    // A long decode counts as setting up, not as the sound.
    start = SoundClock::now();
  }
  const PcmSound* sound = file.get();
  if (!sound) {
    NoteOnce(Problem::kNoFile);
    sound = &DefaultTone();
  }

  if (!output_) output_ = std::make_unique<PulseOutput>();
  auto play = [&](const PcmSound& s) {
    const auto length = s.Length();
    return output_->Play(s, start + std::max<SoundClock::duration>(length, kLeastSetupTime),
                         start + length + kDrainGrace, ticker);
  };

  PulseOutput::Result result = play(*sound);
  if (result == PulseOutput::Result::kRejected && sound != &DefaultTone()) {
    NoteOnce(Problem::kFileRejected);
    sound = &DefaultTone();
    start = SoundClock::now();
    result = play(*sound);
  }
  switch (result) {
    case PulseOutput::Result::kPlayed: return;
    case PulseOutput::Result::kNoServer: NoteOnce(Problem::kNoServer); break;
    case PulseOutput::Result::kLate: NoteOnce(Problem::kServerLate); break;
    case PulseOutput::Result::kRejected: NoteOnce(Problem::kToneRejected); break;
  }
  ticker.WaitUntil(start + sound->Length());
}

}  // namespace morvesta
