// Reading the toss sound: where it is found, which files decode and which
// are refused, when the cache reads again, and the committed file itself.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "platform/sound/default_tone.h"
#include "platform/sound/sound_cache.h"
#include "platform/sound/sound_file_lookup.h"
#include "platform/sound/wav_decoder.h"
#include "tests/sound/private_server.h"
#include "tests/sound/wav_files.h"

namespace morvesta::testing {
namespace {

namespace fs = std::filesystem;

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

class BrokenFileTest : public SoundFileTest, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(BrokenFileTest, DecodesToNothing) {
  const std::string bytes = GetParam().make(dir);
  if (std::string(GetParam().name) != "ZeroBytes") {
    ASSERT_FALSE(bytes.empty());
  }
  WriteBytes(dir / "lighter.wav", bytes);
  EXPECT_FALSE(DecodeWav(dir / "lighter.wav"));
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenFileTest, ::testing::ValuesIn(BrokenFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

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
  EXPECT_EQ(third->Frames(), 44100u * 150 / 1000);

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
