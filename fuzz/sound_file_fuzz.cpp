// Fuzz target for the sound file, which anyone can replace. Any bytes at
// all, written as "lighter.wav" into a folder of the target's own, go the
// way a toss takes them: the look-up finds the file, and a fresh SoundCache
// (so that no input counts as unchanged) hands it to the RIFF check and to
// libsndfile's decoding under the 64 MiB cap. What comes out is either
// playable 16-bit samples within the cap or nothing, with a reason that
// names the file, for which the toss plays the built-in tone. Hooks on the sanitizer's allocator
// hold every allocation meanwhile to the cap, and all of them together to the cap and a little
// working room. A failure prints what went wrong and aborts, which libFuzzer reports as a crash and
// keeps the input of.

#include <sanitizer/allocator_interface.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "platform/sound/default_tone.h"
#include "platform/sound/pcm_sound.h"
#include "platform/sound/sound_cache.h"
#include "platform/sound/sound_file_lookup.h"
#include "platform/sound/sound_file_problem.h"
#include "platform/sound/wav_decoding.h"

namespace morvesta {
namespace {

namespace fs = std::filesystem;

// Beside the samples, what a decode may hold at once: libsndfile's state
// and buffers, one chunk of floats, the file's path and stream.
constexpr std::size_t kWorkingRoom = 8 * 1024 * 1024;

// ---- Allocations --------------------------------------------------------

std::atomic<bool> counting{false};
std::atomic<std::int64_t> live{0};  // bytes, from the start of the input
std::atomic<std::int64_t> peak{0};
std::atomic<std::size_t> largest{0};

void OnMalloc(const volatile void*, std::size_t size) {
  if (!counting.load(std::memory_order_relaxed)) return;
  const std::int64_t now = live.fetch_add(static_cast<std::int64_t>(size)) + size;
  std::int64_t high = peak.load();
  while (now > high && !peak.compare_exchange_weak(high, now)) {
  }
  std::size_t big = largest.load();
  while (size > big && !largest.compare_exchange_weak(big, size)) {
  }
}

void OnFree(const volatile void* ptr) {
  if (!counting.load(std::memory_order_relaxed) || ptr == nullptr) return;
  live.fetch_sub(
      static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(ptr))));
}

void StartCounting() {
  live = 0;
  peak = 0;
  largest = 0;
  counting = true;
}

// ---- The input's folder -------------------------------------------------

fs::path folder;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "sound_file_fuzz: %s\n", what.c_str());
  std::abort();
}

void RemoveFolder() {
  std::error_code error;
  fs::remove_all(folder, error);
}

void Write(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out.flush()) Fail("cannot write " + file.string());
}

// What goes on to the sound server: a rate and channel count that the
// program plays, whole frames, at least one of them, and no more bytes than
// the cap.
void RequirePlayable(const PcmSound& sound, const char* what) {
  const auto bytes = sound.samples.size() * sizeof(std::int16_t);
  if (!Playable(sound.rate, sound.channels) || sound.samples.empty() ||
      sound.samples.size() % static_cast<std::size_t>(sound.channels) != 0 ||
      bytes > kMaxDecodedBytes || sound.Length().count() <= 0) {
    Fail(std::string(what) + ": " + std::to_string(sound.rate) + " Hz, " +
         std::to_string(sound.channels) + " channels, " + std::to_string(sound.samples.size()) +
         " samples is not a playable sound within the cap");
  }
}

}  // namespace
}  // namespace morvesta

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace morvesta;
  std::string pattern = (fs::temp_directory_path() / "morvesta-sound-fuzz.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a folder for the input");
  folder = pattern;
  std::atexit(RemoveFolder);
  RequirePlayable(DefaultTone(), "the built-in tone");
  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvesta;
  const fs::path written = folder / kTossSoundName;
  Write(written, data, size);

  const auto found = FindSoundFile({folder}, kTossSoundName);
  if (!found) Fail("the look-up does not find " + written.string());

  StartCounting();
  SoundCache cache;
  std::shared_ptr<const PcmSound> sound = cache.Get(*found);
  counting = false;

  if (largest > kMaxDecodedBytes) {
    Fail("an allocation of " + std::to_string(largest.load()) + " bytes, beyond the cap");
  }
  if (peak > static_cast<std::int64_t>(kMaxDecodedBytes + kWorkingRoom)) {
    Fail(std::to_string(peak.load()) + " bytes held at once, beyond the cap and working room");
  }

  if (sound) {
    // Only a RIFF/WAVE file is ever played.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
      Fail("samples from a file that is not RIFF/WAVE");
    }
    RequirePlayable(*sound, "the file's samples");
    // The same file unchanged is not decoded again.
    if (cache.Get(*found) != sound) Fail("the cache decoded an unchanged file again");
  } else {
    // Whoever started the program is told why, in words about this file.
    if (!cache.Problem()) Fail("a file that gave nothing gives no reason");
    if (Describe(*cache.Problem()).find(written.string()) == std::string::npos) {
      Fail("the reason does not name the file: " + Describe(*cache.Problem()));
    }
    if (cache.Get(*found) != nullptr)
      Fail("a file that gave nothing gives samples when asked again");
  }

  // Gone, the file gives nothing, whatever the cache held.
  fs::remove(written);
  if (cache.Get(written) != nullptr) Fail("a removed file still gives samples");
  return 0;
}
