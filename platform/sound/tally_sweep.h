// The tally heard as a graph: one slot of sound for each row from 0 heads
// up to the number of coins, left to right, a note whose pitch rises with
// the row's count, or a dull click for an empty row so that its slot is
// still heard. Plain data and a synthesis, with no server: whoever plays
// the sweep plays it as any other sound.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/sound/pcm_sound.h"

namespace morvesta {

// One row's slot: the MIDI note of its count, or none for an empty row.
struct SweepSlot {
  int row = 0;
  std::optional<int> note;
  bool operator==(const SweepSlot&) const = default;
};

// The lowest note (A3, 220 Hz) and how far above it the largest count
// sounds (two octaves, A5, 880 Hz).
inline constexpr int kSweepLowestNote = 57;
inline constexpr int kSweepSpan = 24;

// The first note is to be heard some 300 ms after the sweep is asked for,
// once a screen reader's echo of the key is over. A sound server takes
// part of that to start a new stream (some 60 ms on PipeWire as Debian
// installs it), so the sound itself begins with less silence.
inline constexpr std::chrono::milliseconds kSweepHeardLead{300};
inline constexpr std::chrono::milliseconds kSweepLead{260};  // of silence, before the first slot
inline constexpr std::chrono::milliseconds kSweepSlot{250};
inline constexpr std::chrono::milliseconds kSweepNote{200};  // then silence to the slot's end
inline constexpr std::chrono::milliseconds kSweepClick{40};
inline constexpr int kSweepRate = 44100;

// Rows 0 to `coins` of `tally` (slot k: trials with k heads); nothing when
// they hold no trial at all. A row's note is kSweepLowestNote plus
// kSweepSpan times its share of the largest count, to the nearest
// semitone.
std::vector<SweepSlot> SweepSlots(std::span<const std::int16_t> tally, int coins);

// The theory's sweep: rows 0 to `coins`, each at the note of its expected
// count (`expected` slot k: the trials the theory gives row k), on the
// tally's own scale: the larger of the tally's largest count and the
// largest expected count sounds kSweepSpan above the lowest note, so that
// one note means one count in both sweeps. Nothing when both are 0.
std::vector<SweepSlot> TheorySweepSlots(std::span<const std::int16_t> tally, int coins,
                                        std::span<const double> expected);

// How a sweep's notes sound: the tally's plucked and dying away, the
// theory's bowed, rising softly and held, with the even harmonics that
// the plucked note lacks, so that the one is not taken for the other.
enum class SweepTimbre { kPlucked, kBowed };

// How fast a sweep goes: its slot, of which the note takes 80 % and
// silence the rest, and its lead of silence before the first slot. A
// pupil chooses the slot among kSweepSlots, in steps of about √2.
struct SweepPace {
  std::chrono::milliseconds slot = kSweepSlot;
  std::chrono::milliseconds lead = kSweepLead;
  std::chrono::milliseconds note() const { return slot * 4 / 5; }
};
inline constexpr std::chrono::milliseconds kSweepSlots[] = {
    std::chrono::milliseconds{125}, std::chrono::milliseconds{177}, std::chrono::milliseconds{250},
    std::chrono::milliseconds{354}, std::chrono::milliseconds{500}, std::chrono::milliseconds{707},
    std::chrono::milliseconds{1000}};

// The frequency of a MIDI note, equal-tempered on A4 = 440 Hz.
double NoteHz(int note);

// The sweep as stereo sound at kSweepRate: the pace's lead of silence,
// then a slot for each of `slots` from `from` on, each where it stands in
// the whole sweep, moving mildly from left to right.
PcmSound SweepSound(const std::vector<SweepSlot>& slots, SweepTimbre timbre = SweepTimbre::kPlucked,
                    SweepPace pace = {}, std::size_t from = 0);

// One row of `slots` heard alone, at once, as it sounds in the sweep: its
// note or its click, where it stands between left and right, and no lead
// nor silence after. `row` past the last slot is an empty row at the
// right.
PcmSound SweepStep(const std::vector<SweepSlot>& slots, int row, SweepPace pace = {});

}  // namespace morvesta
