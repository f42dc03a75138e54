/*
 * Turns a SoundFileProblem into one line of English for the user. Describe has Why pick a sentence
 * by the fault and then adds what plays instead. Why reads the path and just those other fields
 * that belong to the fault, so whoever fills in the problem must set them. The small helpers word
 * encodings, counts, sizes and folder lists, and keep no state between calls.
 */
#include "platform/sound/sound_file_problem.h"

#include <cstdio>
#include <string_view>

#include "platform/sound/pcm_sound.h"
#include "platform/sound/wav_decoding.h"

namespace morvesta {
namespace {

// The encodings a user may meet in a WAV file, by format tag.
struct Encoding {
  unsigned tag;
  std::string_view name;
};
constexpr Encoding kEncodings[] = {
    {0x0001, "PCM"},
    {0x0002, "Microsoft ADPCM"},
    {0x0003, "floating-point"},
    {0x0006, "A-law"},
    {0x0007, "mu-law"},
    {0x0011, "IMA ADPCM"},
    {0x0031, "GSM 6.10"},
    {0x0040, "G.721 ADPCM"},
    {0x0050, "MPEG"},
    {0x0055, "MPEG Layer III"},
};

// Tag 0x0001 with 16 bits gives "16-bit PCM"; with 0 bits the depth is left out. A tag missing
// from the table is shown as four or more hex digits.
std::string EncodingName(const WavFormat& format) {
  std::string name;
  if (format.bits > 0) name = std::to_string(format.bits) + "-bit ";
  for (const Encoding& e : kEncodings) {
    if (e.tag == format.tag) return name + std::string(e.name);
  }
  char tag[32];
  std::snprintf(tag, sizeof tag, "format 0x%04X", format.tag);
  return name + tag;
}

std::string Plural(int count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// In MiB to a tenth, rounded up, so that a file just over the cap does
// not read as being at it: "64 MiB", "64.1 MiB".
std::string Mebibytes(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // Adding kMiB - 1 before the division rounds up: 64 MiB gives 640 tenths, "64 MiB", while one
  // byte more gives 641, "64.1 MiB".
  const std::uint64_t tenths = (bytes * 10 + kMiB - 1) / kMiB;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text + " MiB";
}

}  // namespace

std::string FileKindName(std::filesystem::file_type type) {
  using T = std::filesystem::file_type;
  switch (type) {
    case T::regular: return "a regular file";
    case T::directory: return "a folder";
    case T::fifo: return "a named pipe";
    case T::socket: return "a socket";
    case T::block: return "a block device";
    case T::character: return "a character device";
    // Takes in none, not_found, unknown and symlink too.
    default: return "something else";
  }
}

namespace {

std::string Folders(const std::vector<std::filesystem::path>& folders) {
  std::string list;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // The conditional is evaluated before +=, so three folders read "a, b or c" and a single one
    // stands alone.
    if (i > 0) list += i + 1 == folders.size() ? " or " : ", ";
    list += folders[i].string();
  }
  return list;
}

std::string Why(const SoundFileProblem& p) {
  const std::string file = p.path.string();
  switch (p.fault) {
    case SoundFileFault::kNotFound: return "no " + file + " in " + Folders(p.folders);
    case SoundFileFault::kNotReadable: return "cannot read " + file + ": " + p.detail;
    case SoundFileFault::kNotRegularFile:
      return file + " is not a regular file but " + FileKindName(p.type);
    case SoundFileFault::kTooLarge:
      return file + " is too long to play: its samples would take " + Mebibytes(p.decodedBytes) +
             " decoded, more than the " + Mebibytes(kMaxDecodedBytes) + " Morvesta holds";
    case SoundFileFault::kNotWav: return file + " is not a WAV file Morvesta can read: " + p.detail;
    case SoundFileFault::kUnplayableFormat: {
      const WavFormat& f = p.format;
      std::string why;
      // The first limit broken is the one named: channels, then rate. The encoding is blamed by
      // elimination, without a check of its own, so this fault must be set only when one of the
      // three is the cause.
      if (f.channels < 1 || f.channels > kMaxPlayableChannels) {
        why = "Morvesta plays 1 to " + std::to_string(kMaxPlayableChannels) + " channels";
      } else if (f.rate < 1 || f.rate > kMaxPlayableRate) {
        why = "Morvesta plays rates of 1 to " + std::to_string(kMaxPlayableRate) + " Hz";
      } else {
        why = "Morvesta does not decode " + EncodingName(f);
      }
      return file + " is a WAV of a kind Morvesta does not play (" + EncodingName(f) + ", " +
             Plural(f.channels, "channel", "channels") + ", " + std::to_string(f.rate) +
             " Hz): " + why;
    }
    case SoundFileFault::kNoMemory:
      return "there is not enough free memory for the " + Mebibytes(p.decodedBytes) +
             " of samples of " + file;
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return file;
}

}  // namespace

std::string Describe(const SoundFileProblem& problem) {
  return Why(problem) + "; the built-in sound plays instead";
}

}  // namespace morvesta
