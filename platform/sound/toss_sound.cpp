/*
 * Plays a toss or a sweep through one output and calls back when it has ended. A toss takes its
 * samples from the cache or from a decode spread over rounds of the loop, and Begin falls back on
 * the built-in tone; a sweep brings its own. Both then go through Start to the output, whose
 * result reaches Played, and end in Heard, at once or when the silence timer fires. They share the
 * members for callback, samples and start time.
 */
#include "platform/sound/toss_sound.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "platform/sound/default_tone.h"

namespace morvesta {
namespace {

using std::chrono::milliseconds;

// A server that has not taken the sound by the time it would have ended is
// given up for this toss, so a hung server does not slow a run down; a
// short sound still leaves a first connection this long to come up.
constexpr milliseconds kLeastSetupTime{200};

}  // namespace

TossSound::TossSound(SoundLoop& loop, std::unique_ptr<SoundOutput> output,
                     std::vector<std::filesystem::path> folders)
    : folders_(std::move(folders)),
      output_(std::move(output)),
      silence_(loop.NewTimer([this] { Heard(); })),
      decodeSome_(loop.NewTimer([this] { DecodeSome(); })) {}

TossSound::~TossSound() = default;

void TossSound::NoteOnce(Problem problem) {
  const auto index = static_cast<std::size_t>(problem);
  if (noted_[index]) return;
  noted_[index] = true;
  const char* what = "";
  switch (problem) {
    case Problem::kNoDevice:
    case Problem::kBehind: return;  // see NoteSink
    case Problem::kFileRejected:
      what = "the sound server cannot play lighter.wav; tosses use the built-in tone";
      break;
    case Problem::kToneRejected:
      what = "the sound server refuses the toss sound; tosses go on in silence";
      break;
    case Problem::kServerLate:
      what = "the sound server does not play the toss sound in time; those tosses are silent";
      break;
    case Problem::kCount: break;
  }
  std::fprintf(stderr, "morvesta: %s\n", what);
}

void TossSound::NoteSink() {
  // The same words as the README's steps for a toss that is not heard.
  const SoundOutput::SinkNotes notes = output_->Notes();
  const auto first = [this](Problem problem) {
    const auto index = static_cast<std::size_t>(problem);
    if (noted_[index]) return false;
    noted_[index] = true;
    return true;
  };
  // The name is tested first because `first` spends the problem's bit: the other way round, a call
  // with nothing to tell would silence a later one.
  if (!notes.dummyOutput.empty() && first(Problem::kNoDevice)) {
    std::fprintf(stderr,
                 "morvesta: the sound goes to \"%s\", which has no sound device behind it; "
                 "nothing is heard until a device is chosen in the desktop's sound settings\n",
                 notes.dummyOutput.c_str());
  }
  if (!notes.deepOutput.empty() && first(Problem::kBehind)) {
    std::fprintf(stderr,
                 "morvesta: the sound output \"%s\" is %lld ms behind; tosses are heard late\n",
                 notes.deepOutput.c_str(), static_cast<long long>(notes.deepBy.count()));
  }
}

void TossSound::NoteNoServer() {
  // Once for each address: a server that dies and then refuses to be
  // reached is one problem, an address set to another is a new one.
  const std::string reason = output_->NoServerReason();
  // Cuts at the last ": ", so "unix:/tmp/s: Connection refused" is kept as "unix:/tmp/s"; without
  // one, rfind gives npos and the whole text is the key.
  const std::string address = reason.substr(0, reason.rfind(": "));
  if (!notedServers_.insert(address).second) return;
  std::fprintf(stderr, "morvesta: no sound server answers at %s; tosses go on in silence\n",
               reason.c_str());
}

void TossSound::NoteOnce(const SoundFileProblem& problem) {
  if (std::find(notedFiles_.begin(), notedFiles_.end(), problem) != notedFiles_.end()) return;
  notedFiles_.push_back(problem);
  std::fprintf(stderr, "morvesta: %s\n", Describe(problem).c_str());
}

void TossSound::Rest() {
  output_->Rest();
}

void TossSound::PlaySweep(PcmSound sweep, std::function<void()> heard) {
  playing_ = Playing::kSweep;
  heard_ = std::move(heard);
  sweep_ = std::move(sweep);
  sound_ = &sweep_;
  start_ = SoundClock::now();
  Start();
}

// Leaves a toss alone. A sweep may be sounding or passing in silence, so both output and timer are
// stopped, and its callback is dropped uncalled.
void TossSound::StopSweep() {
  if (playing_ != Playing::kSweep) return;
  output_->Stop();
  silence_->Cancel();
  playing_ = Playing::kNothing;
  heard_ = nullptr;
  sound_ = nullptr;
  sweep_ = {};
}

void TossSound::Play(std::function<void()> heard) {
  playing_ = Playing::kToss;
  heard_ = std::move(heard);
  SoundFileProblem why;
  const std::optional<std::filesystem::path> path = FindSoundFile(folders_, kTossSoundName, &why);
  // An empty optional means that the cache has no answer and the file must be decoded; a null
  // pointer inside it goes to Begin, which plays the tone without another decode.
  std::optional<SoundCache::Samples> kept;
  if (!path) {
    Begin(nullptr, why);
  } else if ((kept = cache_.Find(*path))) {
    Begin(std::move(*kept), cache_.Problem());
  } else {
    decoding_.emplace(*path);
    decodeSome_->At(SoundClock::now());
  }
}

// A stereo file of 600,000 frames goes in chunks of 131,072: four steps set the timer again, and
// the fifth ends the decode. A file refused on opening ends at the first step.
void TossSound::DecodeSome() {
  if (!decoding_->Step()) {
    decodeSome_->At(SoundClock::now());
    return;
  }
  std::optional<PcmSound> decoded = decoding_->Take();
  SoundCache::Samples samples = cache_.Decoded(std::move(decoded), decoding_->Problem());
  // Only now, since Problem() above returns a reference into the decode.
  decoding_.reset();
  Begin(std::move(samples), cache_.Problem());
}

void TossSound::Begin(std::shared_ptr<const PcmSound> file,
                      const std::optional<SoundFileProblem>& why) {
  file_ = std::move(file);
  // A long decode counts as setting up, not as the sound.
  start_ = SoundClock::now();
  sound_ = file_.get();
  if (!sound_) {
    if (why) NoteOnce(*why);
    sound_ = &DefaultTone();
  }
  Start();
}

void TossSound::Start() {
  const auto length = sound_->Length();
  // The first limit is for the server to take the sound, the second for its end: 50 ms of sound
  // gives 200 and 1050 ms after start_, 3 s gives 3000 and 4000.
  output_->Play(*sound_, start_ + std::max<SoundClock::duration>(length, kLeastSetupTime),
                start_ + length + kDrainGrace,
                [this](SoundOutput::Result result) { Played(result); });
}

void TossSound::Played(SoundOutput::Result result) {
  NoteSink();
  if (playing_ == Playing::kSweep) {
    if (result == SoundOutput::Result::kPlayed) return Heard();
    if (result == SoundOutput::Result::kNoServer) NoteNoServer();
    silence_->At(start_ + sound_->Length());
    return;
  }
  // This retry happens at most once a toss: sound_ is then the tone, so a second rejection falls
  // through to the switch. It relies on DefaultTone() returning the same object each time.
  if (result == SoundOutput::Result::kRejected && sound_ != &DefaultTone()) {
    NoteOnce(Problem::kFileRejected);
    sound_ = &DefaultTone();
    start_ = SoundClock::now();
    Start();
    return;
  }
  switch (result) {
    case SoundOutput::Result::kPlayed: Heard(); return;
    case SoundOutput::Result::kNoServer: NoteNoServer(); break;
    case SoundOutput::Result::kLate: NoteOnce(Problem::kServerLate); break;
    case SoundOutput::Result::kRejected: NoteOnce(Problem::kToneRejected); break;
  }
  // Counted from start_, not from the failure: a 3 s sound that fails after 0.1 s leaves 2.9 s of
  // silence.
  silence_->At(start_ + sound_->Length());
}

void TossSound::Heard() {
  // Nothing follows a sweep soon.
  if (playing_ == Playing::kSweep) {
    sweep_ = {};
    output_->Rest();
  }
  // The state is cleared before the callback runs, or a toss started from it would lose its own.
  playing_ = Playing::kNothing;
  file_.reset();
  sound_ = nullptr;
  // Last: `heard` may start the next toss.
  std::exchange(heard_, nullptr)();
}

}  // namespace morvesta
