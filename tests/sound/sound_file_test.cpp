// Reading the toss sound: where it is found, which files decode and which
// are refused and why, what a user is told of it, how much memory a decode
// may take, when the cache reads again, and the committed file itself.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <new>
#include <optional>

#include "platform/sound/default_tone.h"
#include "platform/sound/sound_cache.h"
#include "platform/sound/sound_file_lookup.h"
#include "platform/sound/sound_file_problem.h"
#include "platform/sound/toss_sound.h"
#include "platform/sound/wav_decoding.h"
#include "tests/sound/plain_loop.h"
#include "tests/sound/private_server.h"
#include "tests/sound/stderr_capture.h"
#include "tests/sound/wav_files.h"

namespace morvesta::testing {

// What operator new (replaced below, for this program) is asked for while a
// test watches: the largest single request, and whether to refuse requests
// above some size the way a machine short of memory would.
std::atomic<bool> watchingAllocations{false};
std::atomic<std::size_t> largestAllocation{0};
std::atomic<std::size_t> refuseAllocationsAbove{std::numeric_limits<std::size_t>::max()};

namespace {

namespace fs = std::filesystem;

class WatchedAllocations {
 public:
  explicit WatchedAllocations(std::size_t refuseAbove = std::numeric_limits<std::size_t>::max()) {
    largestAllocation = 0;
    refuseAllocationsAbove = refuseAbove;
    watchingAllocations = true;
  }
  ~WatchedAllocations() { watchingAllocations = false; }
  std::size_t Largest() const { return largestAllocation; }
};

class SoundFileTest : public ::testing::Test {
 protected:
  ~SoundFileTest() override { fs::remove_all(dir); }
  fs::path dir = MakeTempDir();
};

TEST_F(SoundFileTest, LooksInTheCurrentFolderThenBesideTheBinaryThenTheDataFolder) {
  const std::vector<fs::path> standard = StandardSoundFolders();
  ASSERT_EQ(standard.size(), 4u);
  EXPECT_TRUE(fs::equivalent(standard[0], fs::current_path()));
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(standard[1], bin);
  // share/morvesta beside the binary's bin folder, wherever it was installed.
  EXPECT_EQ(standard[2], (bin / ".." / "share" / "morvesta").lexically_normal());
  EXPECT_EQ(standard[3], fs::path(MORVESTA_EXPECTED_DATA_DIR));

  // The first folder that has the file wins; one without it is passed over.
  const std::vector<fs::path> folders = {dir / "a", dir / "b", dir / "c"};
  for (const fs::path& f : folders) fs::create_directory(f);
  EXPECT_FALSE(FindSoundFile(folders, kTossSoundName));
  WriteBytes(folders[2] / "lighter.wav", "x");
  EXPECT_EQ(FindSoundFile(folders, kTossSoundName), folders[2] / "lighter.wav");
  WriteBytes(folders[1] / "lighter.wav", "x");
  EXPECT_EQ(FindSoundFile(folders, kTossSoundName), folders[1] / "lighter.wav");
  // A folder of that name is not a sound.
  fs::create_directory(folders[0] / "lighter.wav");
  EXPECT_EQ(FindSoundFile(folders, kTossSoundName), folders[1] / "lighter.wav");
}

TEST_F(SoundFileTest, LookUpSaysWhyNoneOfTheFoldersGaveAFile) {
  const std::vector<fs::path> folders = {"no-such-folder", dir / "a", dir / "b" / ".." / "a",
                                         dir / "c"};
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "c");
  const auto why = [&] {
    SoundFileProblem problem;
    EXPECT_FALSE(FindSoundFile(folders, kTossSoundName, &problem));
    return Describe(problem);
  };
  // Every folder once, as absolute paths: where a file would be found.
  const std::string a = (dir / "a").string();
  EXPECT_EQ(why(), "no lighter.wav in " + (fs::current_path() / "no-such-folder").string() + ", " +
                       a + " or " + (dir / "c").string() + "; the built-in sound plays instead");
  // Something of that name that cannot be played, in a later folder...
  fs::create_directory(dir / "c" / "lighter.wav");
  EXPECT_EQ(why(), (dir / "c").string() +
                       "/lighter.wav is not a regular file but a folder; the built-in sound plays "
                       "instead");
  // ...or in an earlier one, which is told first.
  ASSERT_EQ(mkfifo((dir / "a" / "lighter.wav").c_str(), 0600), 0);
  EXPECT_EQ(why(), a + "/lighter.wav is not a regular file but a named pipe; the built-in sound "
                       "plays instead");
  fs::remove(dir / "a" / "lighter.wav");
  fs::create_symlink("lighter.wav", dir / "a" / "lighter.wav");
  EXPECT_EQ(why(), "cannot read " + a +
                       "/lighter.wav: Too many levels of symbolic links; the built-in sound plays "
                       "instead");
  fs::remove(dir / "a" / "lighter.wav");
  fs::create_symlink("gone.wav", dir / "a" / "lighter.wav");
  EXPECT_EQ(why(), "cannot read " + a +
                       "/lighter.wav: No such file or directory; the built-in sound plays instead");
}

// Started from the menu, the current folder is the home folder, and a line
// that named "./lighter.wav" would not say which file it meant.
TEST_F(SoundFileTest, TheCurrentFoldersFileIsNamedByItsFullPath) {
  ScopedEnv noServer("PULSE_SERVER", "unix:" + (dir / "nobody-listens").string());
  struct InDir {
    explicit InDir(const fs::path& to) { fs::current_path(to); }
    ~InDir() { fs::current_path(before); }
    fs::path before = fs::current_path();
  } inDir(dir);
  const std::string file = (fs::current_path() / "lighter.wav").string();
  const struct {
    const char* name;
    std::function<void()> make;
    std::string says;
  } cases[] = {
      {"a folder", [&] { fs::create_directory(file); },
       file + " is not a regular file but a folder"},
      {"a link to nothing", [&] { fs::create_symlink("gone.wav", file); },
       "cannot read " + file + ": No such file or directory"},
      {"a WAV cut off", [&] { WriteBytes(file, BrokenFiles()[1].make(dir)); },
       file + " is not a WAV file Morvesta can read: its sound data is cut off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file);
    c.make();
    PlainLoop loop;
    TossSound sound = loop.Sound({"."});
    StderrCapture stderrText;
    loop.Toss(sound);
    EXPECT_NE(
        stderrText.Text().find("morvesta: " + c.says + "; the built-in sound plays instead\n"),
        std::string::npos)
        << stderrText.Text();
  }
}

// Root reads any file, and CI runs as root: there the file is opened by a
// child that has given up root for nobody.
std::string DescribedDecode(const fs::path& file) {
  const auto describe = [&file] {
    SoundFileProblem why;
    return DecodeWav(file, &why) ? std::string("decoded") : Describe(why);
  };
  if (geteuid() != 0) return describe();
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    const std::string text = setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0
                                 ? describe()
                                 : std::string("could not become nobody");
    const bool written =
        write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    _exit(written ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

TEST_F(SoundFileTest, UnreadableFileSaysTheSystemsReason) {
  const fs::path file = dir / "lighter.wav";
  WriteWav(file, Tone(100, 0.5));
  // The folder open to all, so that only the file's own bits refuse it.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(file, fs::perms::none);
  EXPECT_EQ(DescribedDecode(file), "cannot read " + file.string() +
                                       ": Permission denied; the built-in sound plays instead");
  fs::permissions(file, fs::perms::owner_read | fs::perms::others_read);
  EXPECT_EQ(DescribedDecode(file), "decoded");
}

// What each reason reads as, whoever found it.
TEST(SoundFileMessage, NamesThePathTheReasonAndTheSoundPlayedInstead) {
  using F = SoundFileFault;
  const fs::path file = "/srv/class/lighter.wav";
  const struct {
    SoundFileProblem problem;
    const char* says;
  } cases[] = {
      {{.fault = F::kNotFound,
        .path = "lighter.wav",
        .folders = {"/home/ada", "/usr/bin", "/usr/share/morvesta"}},
       "no lighter.wav in /home/ada, /usr/bin or /usr/share/morvesta; the built-in sound plays "
       "instead"},
      {{.fault = F::kNotFound, .path = "lighter.wav", .folders = {"/srv/class"}},
       "no lighter.wav in /srv/class; the built-in sound plays instead"},
      {{.fault = F::kNotReadable, .path = file, .detail = "Permission denied"},
       "cannot read /srv/class/lighter.wav: Permission denied; the built-in sound plays instead"},
      {{.fault = F::kNotRegularFile, .path = file, .type = fs::file_type::directory},
       "/srv/class/lighter.wav is not a regular file but a folder; the built-in sound plays "
       "instead"},
      {{.fault = F::kNotRegularFile, .path = file, .type = fs::file_type::character},
       "/srv/class/lighter.wav is not a regular file but a character device; the built-in sound "
       "plays instead"},
      // One frame over the cap still reads as over it.
      {{.fault = F::kTooLarge, .path = file, .decodedBytes = kMaxDecodedBytes + 4},
       "/srv/class/lighter.wav is too long to play: its samples would take 64.1 MiB decoded, more "
       "than the 64 MiB Morvesta holds; the built-in sound plays instead"},
      {{.fault = F::kTooLarge, .path = file, .decodedBytes = 0xFFFFFFC0},
       "/srv/class/lighter.wav is too long to play: its samples would take 4096 MiB decoded, more "
       "than the 64 MiB Morvesta holds; the built-in sound plays instead"},
      {{.fault = F::kNotWav, .path = file, .detail = "its sound data is cut off"},
       "/srv/class/lighter.wav is not a WAV file Morvesta can read: its sound data is cut off; the "
       "built-in sound plays instead"},
      {{.fault = F::kUnplayableFormat, .path = file, .format = {0x0055, 0, 2, 44100}},
       "/srv/class/lighter.wav is a WAV of a kind Morvesta does not play (MPEG Layer III, 2 "
       "channels, 44100 Hz): Morvesta does not decode MPEG Layer III; the built-in sound plays "
       "instead"},
      {{.fault = F::kUnplayableFormat, .path = file, .format = {0x0003, 32, 33, 48000}},
       "/srv/class/lighter.wav is a WAV of a kind Morvesta does not play (32-bit floating-point, "
       "33 channels, 48000 Hz): Morvesta plays 1 to 32 channels; the built-in sound plays "
       "instead"},
      {{.fault = F::kUnplayableFormat, .path = file, .format = {0x0007, 8, 1, 0}},
       "/srv/class/lighter.wav is a WAV of a kind Morvesta does not play (8-bit mu-law, 1 "
       "channel, 0 Hz): Morvesta plays rates of 1 to 384000 Hz; the built-in sound plays "
       "instead"},
      {{.fault = F::kNoMemory, .path = file, .decodedBytes = 60 * 1024 * 1024},
       "there is not enough free memory for the 60 MiB of samples of /srv/class/lighter.wav; the "
       "built-in sound plays instead"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.problem), c.says);
}

TEST_F(SoundFileTest, EachCauseIsToldOnceHoweverManyTossesMeetIt) {
  ScopedEnv noServer("PULSE_SERVER", "unix:" + (dir / "nobody-listens").string());
  PlainLoop loop;
  TossSound sound = loop.Sound({dir});
  const auto fileLines = [](const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start);
      if (line.find("lighter.wav") != std::string::npos) lines.push_back(line);
    }
    return lines;
  };
  const std::string missing =
      "morvesta: no lighter.wav in " + dir.string() + "; the built-in sound plays instead";
  const std::string folder = "morvesta: " + dir.string() +
                             "/lighter.wav is not a regular file but a folder; the built-in sound "
                             "plays instead";
  const std::string cutOff = "morvesta: " + dir.string() +
                             "/lighter.wav is not a WAV file Morvesta can read: its sound data is "
                             "cut off; the built-in sound plays instead";
  StderrCapture stderrText;
  for (int i = 0; i < 3; ++i) loop.Toss(sound);
  fs::create_directory(dir / "lighter.wav");
  for (int i = 0; i < 2; ++i) loop.Toss(sound);
  fs::remove(dir / "lighter.wav");
  loop.Toss(sound);  // missing again: told already
  // A broken file is decoded once and kept, and told of once, as it is.
  WriteBytes(dir / "lighter.wav", BrokenFiles()[1].make(dir));
  for (int i = 0; i < 2; ++i) loop.Toss(sound);
  EXPECT_EQ(fileLines(stderrText.Text()), (std::vector<std::string>{missing, folder, cutOff}));
}

TEST_F(SoundFileTest, DecodesSixteenBitWavExactlyAndOtherWavDepthsClosely) {
  const PcmSound tone = Tone(50, 0.5, 48000, 2);
  WriteWav(dir / "a.wav", tone);
  const auto decoded = DecodeWav(dir / "a.wav");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->rate, 48000);
  EXPECT_EQ(decoded->channels, 2);
  EXPECT_EQ(decoded->samples, tone.samples);

  // A float WAV, with a sample beyond full scale that must clip, not wrap.
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* out = sf_open((dir / "f.wav").c_str(), SFM_WRITE, &info);
  ASSERT_NE(out, nullptr);
  const float values[] = {0.5f, -0.25f, 1.5f};
  sf_writef_float(out, values, 3);
  sf_close(out);
  const auto floats = DecodeWav(dir / "f.wav");
  ASSERT_TRUE(floats);
  ASSERT_EQ(floats->samples.size(), 3u);
  EXPECT_NEAR(floats->samples[0], 16384, 2);
  EXPECT_NEAR(floats->samples[1], -8192, 2);
  EXPECT_GT(floats->samples[2], 32000);
}

// Other codings, each written from libsndfile's normalised floats: each
// keeps its level, and floating-point values beyond full scale clip rather
// than wrap.
struct CodingCase {
  const char* name;
  int format;
  std::vector<float> values;
  std::vector<int> expected;
  int tolerance;
};
void PrintTo(const CodingCase& c, std::ostream* out) {
  *out << c.name;
}

class CodingTest : public SoundFileTest, public ::testing::WithParamInterface<CodingCase> {};

TEST_P(CodingTest, DecodesAtTheFilesOwnLevel) {
  const CodingCase& c = GetParam();
  WriteWav(dir / "a.wav", 44100, 1, SF_FORMAT_WAV | c.format, c.values);
  const auto decoded = DecodeWav(dir / "a.wav");
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->samples.size(), c.expected.size());
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_NEAR(decoded->samples[i], c.expected[i], c.tolerance) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codings, CodingTest,
    ::testing::Values(
        CodingCase{
            "TwentyFourBit", SF_FORMAT_PCM_24, {0.5f, -0.25f, 0.999f}, {16384, -8192, 32735}, 2},
        CodingCase{"EightBitUnsigned", SF_FORMAT_PCM_U8, {0.5f, -0.25f}, {16384, -8192}, 256},
        // libsndfile, asked to scale floats to shorts itself, scales to the
        // file's peak: this one would come out at full scale.
        CodingCase{"QuietFloat", SF_FORMAT_FLOAT, {0.25f, -0.125f, 0.001f}, {8192, -4096, 33}, 1},
        CodingCase{"FloatBeyondFullScale",
                   SF_FORMAT_FLOAT,
                   {1.5f, -1.5f, 1.0f, -1.0f, 0.5f},
                   {32767, -32768, 32767, -32768, 16384},
                   0},
        CodingCase{"DoubleBeyondFullScale",
                   SF_FORMAT_DOUBLE,
                   {0.5f, 4.0f, -4.0f},
                   {16384, 32767, -32768},
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

// Sizes as a sparse file's header claims them, around the cap. A sound that
// is refused must be refused before its samples are allocated, and one that
// decodes needs no buffer beyond its samples.
struct SizeCase {
  const char* name;
  int rate;
  int channels;
  std::uint32_t dataBytes;
  bool decodes;
};
void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << c.name;
}

class DecodedSizeTest : public SoundFileTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(DecodedSizeTest, RefusesFromTheHeaderWhatWouldExceedTheCap) {
  const SizeCase& c = GetParam();
  const fs::path file = dir / "lighter.wav";
  WriteSparseWav(file, c.rate, c.channels, c.dataBytes);
  // Unless libsndfile takes the header as written, the cap is not what is
  // tested.
  SF_INFO info{};
  SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
  ASSERT_NE(in, nullptr);
  sf_close(in);
  ASSERT_EQ(info.frames, c.dataBytes / (2 * c.channels));

  std::optional<PcmSound> sound;
  SoundFileProblem why;
  std::size_t largest = 0;
  {
    WatchedAllocations watch;
    sound = DecodeWav(file, &why);
    largest = watch.Largest();
  }
  if (c.decodes) {
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->samples.size() * sizeof(std::int16_t), c.dataBytes);
    EXPECT_LE(largest, c.dataBytes);
  } else {
    EXPECT_FALSE(sound);
    EXPECT_LT(largest, kMaxDecodedBytes / 16);
    // The cap is on the decoded samples, which here are the data chunk.
    EXPECT_EQ(why.fault, SoundFileFault::kTooLarge);
    EXPECT_EQ(why.decodedBytes, c.dataBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DecodedSizeTest,
    ::testing::Values(SizeCase{"ExactlyTheCap", 44100, 2, kMaxDecodedBytes, true},
                      SizeCase{"OneFrameOverTheCap", 44100, 2, kMaxDecodedBytes + 4, false},
                      // Nearly the 4 GiB that a WAV's data chunk can claim
                      // at most, at the most channels the server takes.
                      SizeCase{"LargestDataChunk", 192000, 32, 0xFFFFFFC0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Several chunks long in each of the two ways a file is read: straight to
// shorts, or through floats.
class ChunkedTest : public SoundFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChunkedTest, DecodesInStepsTheSameAsAtOnce) {
  const PcmSound tone = Tone(10'000, 0.5, 44100, 2);
  const fs::path file = dir / "lighter.wav";
  if (GetParam() == SF_FORMAT_PCM_16) {
    WriteWav(file, tone);
  } else {
    // Every short is a float exactly, so this file too decodes bit for bit.
    std::vector<float> values(tone.samples.begin(), tone.samples.end());
    for (float& v : values) v /= 32768.0f;
    WriteWav(file, tone.rate, tone.channels, SF_FORMAT_WAV | GetParam(), values);
  }

  WavDecoding decoding(file);
  int steps = 1;
  while (!decoding.Step()) ++steps;
  EXPECT_GT(steps, 1);
  const auto stepped = decoding.Take();
  ASSERT_TRUE(stepped);
  EXPECT_EQ(stepped->samples, tone.samples);
  const auto atOnce = DecodeWav(file);
  ASSERT_TRUE(atOnce);
  EXPECT_EQ(atOnce->samples, tone.samples);

  // The cache keeps what a decode in steps gave, until the file changes.
  SoundCache cache;
  ASSERT_FALSE(cache.Find(file));
  const SoundCache::Samples kept = cache.Decoded(*atOnce);
  ASSERT_TRUE(kept);
  const auto found = cache.Find(file);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, kept);
}

INSTANTIATE_TEST_SUITE_P(Codings, ChunkedTest, ::testing::Values(SF_FORMAT_PCM_16, SF_FORMAT_FLOAT),
                         [](const auto& info) {
                           return std::string(info.param == SF_FORMAT_PCM_16 ? "SixteenBit"
                                                                             : "Float");
                         });

TEST_F(SoundFileTest, AllocationThatFailsGivesNothing) {
  const fs::path file = dir / "lighter.wav";
  WriteWav(file, Tone(1000, 0.5));
  std::optional<PcmSound> sound;
  SoundFileProblem why;
  std::shared_ptr<const PcmSound> cached;
  {
    WatchedAllocations watch(/*refuseAbove=*/16 * 1024);
    sound = DecodeWav(file, &why);
    cached = SoundCache().Get(file);
  }
  EXPECT_FALSE(sound);
  EXPECT_FALSE(cached);
  EXPECT_EQ(why.fault, SoundFileFault::kNoMemory);
  EXPECT_EQ(why.decodedBytes, 88200u);  // 1 s of 16-bit mono at 44100 Hz
  // And with the memory there, the same file plays.
  EXPECT_TRUE(DecodeWav(file));
}

class BrokenFileTest : public SoundFileTest, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(BrokenFileTest, DecodesToNothingAndSaysWhy) {
  const std::string bytes = GetParam().make(dir);
  if (std::string(GetParam().name) != "ZeroBytes") {
    ASSERT_FALSE(bytes.empty());
  }
  const fs::path file = dir / "lighter.wav";
  WriteBytes(file, bytes);
  SoundFileProblem why;
  EXPECT_FALSE(DecodeWav(file, &why));
  EXPECT_EQ(Describe(why), file.string() + GetParam().says);
  // The cache keeps the reason with the file it does not read again.
  SoundCache cache;
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(cache.Get(file));
    ASSERT_TRUE(cache.Problem());
    EXPECT_EQ(*cache.Problem(), why);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenFileTest, ::testing::ValuesIn(BrokenFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

// The fuzz target replays each of them; one added above, or written
// otherwise by another libsndfile, is to be written there too.
TEST_F(SoundFileTest, TheFuzzTargetReplaysEveryBrokenFile) {
  const fs::path committed = fs::path(MORVESTA_SOURCE_DIR) / "fuzz" / "regressions" / "sound_file";
  WriteFuzzInputs(dir);
  for (const BrokenFile& file : BrokenFiles()) {
    const std::string name = FuzzInputName(file);
    EXPECT_TRUE(fs::is_regular_file(committed / name) &&
                ReadBytes(committed / name) == ReadBytes(dir / name))
        << (committed / name).string() << " is missing or differs; write them anew with "
        << MORVESTA_BINARY_DIR << "/tests/sound/write_fuzz_inputs " << committed.string();
  }
}

TEST_F(SoundFileTest, CacheReadsAgainOnlyWhenSizeOrTimeChanges) {
  const fs::path file = dir / "lighter.wav";
  SoundCache cache;
  WriteWav(file, Tone(100, 0.5));
  const auto first = cache.Get(file);
  ASSERT_TRUE(first);
  const auto stamp = fs::last_write_time(file);

  // Same size, same time: the samples kept are used, the file is not read.
  WriteWav(file, Tone(100, 0.25));
  fs::last_write_time(file, stamp);
  EXPECT_EQ(cache.Get(file), first);

  // Only the time changes: read again, and the new samples are heard.
  fs::last_write_time(file, stamp + std::chrono::seconds(1));
  const auto second = cache.Get(file);
  ASSERT_TRUE(second);
  EXPECT_NE(second->samples, first->samples);

  // Only the size changes.
  WriteWav(file, Tone(150, 0.25));
  fs::last_write_time(file, stamp + std::chrono::seconds(1));
  const auto third = cache.Get(file);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->Frames(), 6615u);  // 150 ms at 44100 Hz

  // A broken file gives nothing, a good one again gives sound.
  WriteBytes(file, "broken");
  EXPECT_FALSE(cache.Get(file));
  WriteWav(file, Tone(100, 0.5));
  EXPECT_TRUE(cache.Get(file));
  fs::remove(file);
  EXPECT_FALSE(cache.Get(file));
}

// What the program ships and what it makes for itself: short, soft enough,
// and ending in silence so that the last frame is no click.
void ExpectFadesOut(const PcmSound& sound, double seconds, double ceilingDb) {
  const double length = std::chrono::duration<double>(sound.Length()).count();
  EXPECT_NEAR(length, seconds, 0.03);
  int peak = 0;
  for (auto s : sound.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 0);
  EXPECT_LE(20 * std::log10(peak / 32768.0), ceilingDb);
  // The last 5 ms stay below -60 dBFS and the very last frame is silent.
  const std::size_t tail = sound.rate / 200 * sound.channels;
  for (std::size_t i = sound.samples.size() - tail; i < sound.samples.size(); ++i) {
    ASSERT_LE(std::abs(sound.samples[i]), 33) << "frame " << i / sound.channels;
  }
  EXPECT_EQ(sound.samples.back(), 0);
}

TEST_F(SoundFileTest, CommittedSoundIsShortSixteenBitAndFadesOut) {
  SF_INFO info{};
  SNDFILE* in = sf_open(CommittedSound().c_str(), SFM_READ, &info);
  ASSERT_NE(in, nullptr);
  sf_close(in);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(info.samplerate, 44100);
  const auto sound = DecodeWav(CommittedSound());
  ASSERT_TRUE(sound);
  ExpectFadesOut(*sound, 0.3, -3.0);
  // And the build put a copy beside the program.
  EXPECT_EQ(ReadBytes(fs::path(MORVESTA_BINARY_DIR) / "lighter.wav"), ReadBytes(CommittedSound()));
}

TEST_F(SoundFileTest, BuiltInToneIsShortSoftAndFadesOut) {
  ExpectFadesOut(DefaultTone(), 0.2, -9.0);
}

}  // namespace
}  // namespace morvesta::testing

// Replaced for this program only, so that the tests above can see and refuse
// requests; everything else goes to malloc as usual. Never inlined: GCC,
// seeing free() called on what new returned, takes the pair for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  using namespace morvesta::testing;
  if (watchingAllocations) {
    std::size_t seen = largestAllocation;
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
    if (size > refuseAllocationsAbove) throw std::bad_alloc();
  }
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept {
  std::free(block);
}
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
