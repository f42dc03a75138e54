// The tally heard as a graph, in the window: the sweep of its rows played
// (tally_sweep.h has its sound), the bar of the row that sounds marked for
// whoever watches, and the row with the most trials told in words when the
// sweep has played to its end, for whoever listens with a screen reader.
// The theory's sweep plays the same way, its bars marked at the theory's
// lengths and its end told in the words it is handed.
#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/binomial_theory.h"
#include "platform/controls.h"
#include "platform/sound/sweep_player.h"
#include "platform/sound/tally_sweep.h"
#include "window/accessibility/announcer.h"

namespace morvesta {

class PictureBox;

class TallySounding final : public QObject {
 public:
  using Bars = std::array<PictureBox*, kTallyRows>;

  // `bars` in the order of their rows; the words are `window`'s, each kept
  // for `keep`. `heard` is called each time a sweep has played to its end
  // and its words are said; whether one sounds is the window's state's to
  // know (form_state.h), not this.
  TallySounding(QWidget& window, Bars bars, SweepPlayer& player, std::function<void()> heard,
                std::chrono::milliseconds keep = Announcer::kKeep);
  ~TallySounding() override;

  // Sounds rows 0 to `coins` of `tally` (slot k: trials with k heads) and
  // returns at once. With nothing tallied nothing plays, that is said
  // instead, and the answer is false.
  bool Play(std::span<const std::int16_t> tally, int coins);

  // Sounds the theory's sweep for `coins` coins (tally_sweep.h): rows 0 to
  // `coins` at their expected counts for the trials of `tally`, or at their
  // shares with nothing tallied, each row's bar marked at the length of its
  // share as it sounds; returns at once. `ending` is said once it has
  // played to its end, then `heard` is called.
  void PlayTheory(std::span<const std::int16_t> tally, int coins, QString ending);

  // Sounds row `row` alone, at once, as it sounds in the sweep of rows 0
  // to `coins` of `tally`, cutting whatever sounds; its bar is marked
  // while it sounds. Nothing is said when it ends.
  void PlayStep(std::span<const std::int16_t> tally, int coins, int row);

  // Silences the sweep at once and unmarks its bar; nothing is said and
  // `heard` is not called. Does nothing when nothing sounds.
  void Stop();

  // The slot of every sweep and step from now on, and of a sweep under way
  // from its next slot.
  void SetPace(std::chrono::milliseconds slot);
  SweepPace pace() const { return pace_; }

 private:
  // Marks the bar of the slot whose time has come, and waits for the next.
  void NextSlot();
  void Unmark();
  void Heard();
  // Plays `sweep`, whose first slot is slot `first` of the sweep and is
  // heard `heardAfter` from now, and keeps the bars' light in time with it.
  void Start(PcmSound sweep, std::chrono::milliseconds heardAfter, std::size_t first);
  // When slot `slot` is heard.
  std::chrono::steady_clock::time_point Due(std::size_t slot) const;

  Bars bars_;
  SweepPlayer& player_;
  Announcer announcer_;
  QTimer slots_;

  // The sweep under way.
  std::vector<SweepSlot> playing_;
  std::array<std::int16_t, kTallyRows> tally_{};
  SweepTimbre timbre_ = SweepTimbre::kPlucked;
  SweepPace pace_;
  std::chrono::steady_clock::time_point heardFrom_{};
  std::size_t first_ = 0;
  std::size_t next_ = 0;
  std::function<void()> heard_;
  // Of the theory's sweep: the shares its bars are marked at, and what is
  // said at its end.
  std::optional<BinomialTheory> theory_;
  QString ending_;
  // Of a step's note: its row.
  std::optional<int> step_;
};

}  // namespace morvesta
