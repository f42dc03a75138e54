/*
 * Keeps the window's layout as constant tables, so that moving or adding a control is mostly a
 * matter of data. BuildForm walks the control rows from top to bottom and looks up a row's
 * container among the widgets it has already made, so a frame's row must stand above the rows that
 * name it. Positions and sizes are in twips, measured from the container's corner, not the
 * window's. SetCaptions then uses the caption pairs on the finished widgets. Compile-time checks
 * tie the number of rows to the array sizes that other code loops over.
 */
#include "window/layout_table.h"

namespace morvesta::layout {
namespace {

// Leaves the colour to the widget: SetColours skips a palette role whose entry is this value, and
// with both entries at it the palette is not touched at all. A picture box also gets its back
// entry through its constructor.
constexpr Colour kDef = kDefaultColour;
// Not the same as kDef in the fore column: this sets the text colour outright, so the figures on
// yellow and light green stay dark even where the desktop's own text colour is light.
constexpr Colour kBlack = 0x00000000;
constexpr Colour kWhite = 0x00FFFFFF;
// Colours hold red in the lowest byte, then green, then blue. Here red and green are FF and blue
// is 00, which gives yellow; read in the web's order of red, green, blue, the same digits would be
// cyan.
constexpr Colour kYellow = 0x0000FFFF;
// Red and blue are both 80, so this value reads the same in either byte order and is no guide to
// which one the table uses.
constexpr Colour kLightGreen = 0x0080FF80;
// The 80 stands in the blue byte, the third from the right. In the web's order it would be a dark
// red.
constexpr Colour kDarkBlue = 0x00800000;

using K = Kind;
// The picture an image box starts with, if any.
struct S {
  // MakeWidget looks at the picture column for image boxes alone, so in rows of other kinds this
  // merely fills the column. An image box given it would start without a picture and paint nothing
  // until SetPicture is called.
  static constexpr std::optional<CoinPicture> None{};
  static constexpr std::optional<CoinPicture> Heads{CoinPicture::Heads};
  static constexpr std::optional<CoinPicture> Tails{CoinPicture::Tails};
  // Starts the ten coin boxes and the third sample. That sample's top is at 6360 twips, far below
  // the lowest edge of the other controls at 4575, so BuildForm hides it; its picture can still be
  // read through picture().
  static constexpr std::optional<CoinPicture> Blank{CoinPicture::Blank};
};
using N = ControlName;

// clang-format off
constexpr ControlRow kControls[] = {
    // kind         container  address          left  top width height text                  back     fore         flags                        tab picture
    {K::Frame,      kOnForm,   {N::Frame3},          120, 1260, 7035, 3255, "",                    kDef,    kDef,        0,                            11, S::None},
    {K::PictureBox, N::Frame3, {N::CounterBar, 0},  1860,  480, 4900,  180, "",                    kWhite,  kDef,        0,                            22, S::None},
    {K::PictureBox, N::Frame3, {N::CounterBar, 1},  1860,  720, 4900,  180, "",                    kWhite,  kDef,        0,                            21, S::None},
    {K::PictureBox, N::Frame3, {N::CounterBar, 2},  1860,  960, 4900,  180, "",                    kWhite,  kDef,        0,                            20, S::None},
    {K::PictureBox, N::Frame3, {N::CounterBar, 3},  1860, 1200, 4900,  180, "",                    kWhite,  kDef,        0,                            19, S::None},
    {K::PictureBox, N::Frame3, {N::CounterBar, 4},  1860, 1440, 4900,  180, "",                    kWhite,  kDef,        0,                            18, S::None},
    {K::PictureBox, N::Frame3, {N::CounterBar, 5},  1860, 1680, 4900,  180, "",                    kWhite,  kDef,        0,                            17, S::None},
    {K::PictureBox, N::Frame3, {N::CounterBar, 6},  1860, 1920, 4900,  180, "",                    kWhite,  kDef,        0,                            16, S::None},
    {K::PictureBox, N::Frame3, {N::CounterBar, 7},  1860, 2160, 4900,  180, "",                    kWhite,  kDef,        0,                            15, S::None},
    {K::PictureBox, N::Frame3, {N::CounterBar, 8},  1860, 2400, 4900,  180, "",                    kWhite,  kDef,        0,                            14, S::None},
    {K::PictureBox, N::Frame3, {N::CounterBar, 9},  1860, 2640, 4900,  180, "",                    kWhite,  kDef,        0,                            13, S::None},
    {K::PictureBox, N::Frame3, {N::CounterBar, 10}, 1860, 2880, 4900,  180, "",                    kWhite,  kDef,        0,                            12, S::None},
    {K::Label,      N::Frame3, {N::Label5},          240,  240,  720,  180, "表の枚数",                kDef,    kDef,        kAutoSize,                    57, S::None},
    {K::Label,      N::Frame3, {N::CountText, 0},    720,  480,  495,  195, "0",                   kBlack,  kYellow,     kRightAligned | kGothicBold,  56, S::None},
    {K::Label,      N::Frame3, {N::Label3, 0},       180,  480,  495,  195, "0枚：",                 kDef,    kDef,        kRightAligned,                55, S::None},
    {K::Label,      N::Frame3, {N::CountText, 1},    720,  720,  495,  195, "0",                   kBlack,  kYellow,     kRightAligned | kGothicBold,  54, S::None},
    {K::Label,      N::Frame3, {N::Label3, 1},       180,  720,  495,  195, "1枚：",                 kDef,    kDef,        kRightAligned,                53, S::None},
    {K::Label,      N::Frame3, {N::CountText, 2},    720,  960,  495,  195, "0",                   kBlack,  kYellow,     kRightAligned | kGothicBold,  52, S::None},
    {K::Label,      N::Frame3, {N::Label3, 2},       180,  960,  495,  195, "2枚：",                 kDef,    kDef,        kRightAligned,                51, S::None},
    {K::Label,      N::Frame3, {N::CountText, 3},    720, 1200,  495,  195, "0",                   kBlack,  kYellow,     kRightAligned | kGothicBold,  50, S::None},
    {K::Label,      N::Frame3, {N::Label3, 3},       180, 1200,  495,  195, "3枚：",                 kDef,    kDef,        kRightAligned,                49, S::None},
    {K::Label,      N::Frame3, {N::CountText, 4},    720, 1440,  495,  195, "0",                   kBlack,  kYellow,     kRightAligned | kGothicBold,  48, S::None},
    {K::Label,      N::Frame3, {N::Label3, 4},       180, 1440,  495,  195, "4枚：",                 kDef,    kDef,        kRightAligned,                47, S::None},
    {K::Label,      N::Frame3, {N::CountText, 5},    720, 1680,  495,  195, "0",                   kBlack,  kYellow,     kRightAligned | kGothicBold,  46, S::None},
    {K::Label,      N::Frame3, {N::Label3, 5},       180, 1680,  495,  195, "5枚：",                 kDef,    kDef,        kRightAligned,                45, S::None},
    {K::Label,      N::Frame3, {N::CountText, 6},    720, 1920,  495,  195, "0",                   kBlack,  kYellow,     kRightAligned | kGothicBold,  44, S::None},
    {K::Label,      N::Frame3, {N::Label3, 6},       180, 1920,  495,  195, "6枚：",                 kDef,    kDef,        kRightAligned,                43, S::None},
    {K::Label,      N::Frame3, {N::CountText, 7},    720, 2160,  495,  195, "0",                   kBlack,  kYellow,     kRightAligned | kGothicBold,  42, S::None},
    {K::Label,      N::Frame3, {N::Label3, 7},       180, 2160,  495,  195, "7枚：",                 kDef,    kDef,        kRightAligned,                41, S::None},
    {K::Label,      N::Frame3, {N::CountText, 8},    720, 2400,  495,  195, "0",                   kBlack,  kYellow,     kRightAligned | kGothicBold,  40, S::None},
    {K::Label,      N::Frame3, {N::Label3, 8},       180, 2400,  495,  195, "8枚：",                 kDef,    kDef,        kRightAligned,                39, S::None},
    {K::Label,      N::Frame3, {N::CountText, 9},    720, 2640,  495,  195, "0",                   kBlack,  kYellow,     kRightAligned | kGothicBold,  38, S::None},
    {K::Label,      N::Frame3, {N::Label3, 9},       180, 2640,  495,  195, "9枚：",                 kDef,    kDef,        kRightAligned,                37, S::None},
    {K::Label,      N::Frame3, {N::CountText, 10},   720, 2880,  495,  195, "0",                   kBlack,  kYellow,     kRightAligned | kGothicBold,  36, S::None},
    {K::Label,      N::Frame3, {N::Label3, 10},      180, 2880,  495,  195, "10枚：",                kDef,    kDef,        kRightAligned,                35, S::None},
    {K::Label,      N::Frame3, {N::ProbBox, 0},     1260,  480,  555,  195, "0.00",                kBlack,  kLightGreen, kRightAligned | kGothicBold,  34, S::None},
    {K::Label,      N::Frame3, {N::ProbBox, 1},     1260,  720,  555,  195, "0.00",                kBlack,  kLightGreen, kRightAligned | kGothicBold,  33, S::None},
    {K::Label,      N::Frame3, {N::ProbBox, 2},     1260,  960,  555,  195, "0.00",                kBlack,  kLightGreen, kRightAligned | kGothicBold,  32, S::None},
    {K::Label,      N::Frame3, {N::ProbBox, 3},     1260, 1200,  555,  195, "0.00",                kBlack,  kLightGreen, kRightAligned | kGothicBold,  31, S::None},
    {K::Label,      N::Frame3, {N::ProbBox, 4},     1260, 1440,  555,  195, "0.00",                kBlack,  kLightGreen, kRightAligned | kGothicBold,  30, S::None},
    {K::Label,      N::Frame3, {N::ProbBox, 5},     1260, 1680,  555,  195, "0.00",                kBlack,  kLightGreen, kRightAligned | kGothicBold,  29, S::None},
    {K::Label,      N::Frame3, {N::ProbBox, 6},     1260, 1920,  555,  195, "0.00",                kBlack,  kLightGreen, kRightAligned | kGothicBold,  28, S::None},
    {K::Label,      N::Frame3, {N::ProbBox, 7},     1260, 2160,  555,  195, "0.00",                kBlack,  kLightGreen, kRightAligned | kGothicBold,  27, S::None},
    {K::Label,      N::Frame3, {N::ProbBox, 8},     1260, 2400,  555,  195, "0.00",                kBlack,  kLightGreen, kRightAligned | kGothicBold,  26, S::None},
    {K::Label,      N::Frame3, {N::ProbBox, 9},     1260, 2640,  555,  195, "0.00",                kBlack,  kLightGreen, kRightAligned | kGothicBold,  25, S::None},
    {K::Label,      N::Frame3, {N::ProbBox, 10},    1260, 2880,  555,  195, "0.00",                kBlack,  kLightGreen, kRightAligned | kGothicBold,  24, S::None},
    {K::Label,      N::Frame3, {N::Label7},         1320,  240,  360,  180, "確率",                  kDef,    kDef,        kAutoSize,                    23, S::None},
    {K::Frame,      kOnForm,   {N::Frame2},          120,    0, 9705, 1170, "",                    kDef,    kDef,        0,                             4, S::None},
    {K::ImageBox,   N::Frame2, {N::CoinPic, 0},       45,  135,  960,  960, "",                    kDef,    kDef,        0,                            -1, S::Blank},
    {K::ImageBox,   N::Frame2, {N::CoinPic, 1},     1005,  135,  960,  960, "",                    kDef,    kDef,        0,                            -1, S::Blank},
    {K::ImageBox,   N::Frame2, {N::CoinPic, 2},     1965,  135,  960,  960, "",                    kDef,    kDef,        0,                            -1, S::Blank},
    {K::ImageBox,   N::Frame2, {N::CoinPic, 3},     2925,  135,  960,  960, "",                    kDef,    kDef,        0,                            -1, S::Blank},
    {K::ImageBox,   N::Frame2, {N::CoinPic, 4},     3885,  135,  960,  960, "",                    kDef,    kDef,        0,                            -1, S::Blank},
    {K::ImageBox,   N::Frame2, {N::CoinPic, 5},     4845,  135,  960,  960, "",                    kDef,    kDef,        0,                            -1, S::Blank},
    {K::ImageBox,   N::Frame2, {N::CoinPic, 6},     5805,  135,  960,  960, "",                    kDef,    kDef,        0,                            -1, S::Blank},
    {K::ImageBox,   N::Frame2, {N::CoinPic, 7},     6765,  135,  960,  960, "",                    kDef,    kDef,        0,                            -1, S::Blank},
    {K::ImageBox,   N::Frame2, {N::CoinPic, 8},     7725,  135,  960,  960, "",                    kDef,    kDef,        0,                            -1, S::Blank},
    {K::ImageBox,   N::Frame2, {N::CoinPic, 9},     8685,  135,  960,  960, "",                    kDef,    kDef,        0,                            -1, S::Blank},
    {K::Frame,      kOnForm,   {N::Frame1},         7620, 2280, 2190, 2010, "",                    kDef,    kDef,        0,                             1, S::None},
    {K::TextBox,    N::Frame1, {N::AutoTrialNum},   1320, 1080,  675,  285, "100",                 kDef,    kDef,        0,                             9, S::None},
    {K::TextBox,    N::Frame1, {N::maisu},          1560,  720,  435,  300, "10",                  kDef,    kDef,        0,                             7, S::None},
    {K::Button,     N::Frame1, {N::ExitButton},      180, 1500, 1800,  375, "終了",                  kDef,    kDef,        0,                             3, S::None},
    {K::Button,     N::Frame1, {N::StartButton},     180,  240, 1800,  375, "スタート",                kDef,    kDef,        0,                             2, S::None},
    {K::Label,      N::Frame1, {N::Label3, 11},      240, 1140,  930,  180, "試行回数 ： ",             kDef,    kDef,        kAutoSize,                    10, S::None},
    {K::Label,      N::Frame1, {N::Label1},          240,  840, 1050,  180, "硬貨の枚数 ：",             kDef,    kDef,        kAutoSize,                     8, S::None},
    {K::Label,      kOnForm,   {N::Label2, 1},      9540, 1980,  255,  255, "裏",                   kDef,    kDef,        0,                             6, S::None},
    {K::Label,      kOnForm,   {N::Label2, 0},      8880, 1980,  255,  255, "表",                   kDef,    kDef,        0,                             5, S::None},
    {K::ImageBox,   kOnForm,   {N::CoinSample, 1},  9240, 1440,  480,  480, "",                    kDef,    kDef,        kStretch,                     -1, S::Tails},
    {K::ImageBox,   kOnForm,   {N::CoinSample, 0},  8580, 1440,  480,  480, "",                    kDef,    kDef,        kStretch,                     -1, S::Heads},
    {K::Label,      kOnForm,   {N::Label6},         7440, 4380, 2355,  195, "© 2026 Morvesta",     kDef,    kDarkBlue,   0,                             0, S::None},
    {K::ImageBox,   kOnForm,   {N::CoinSample, 2},   180, 6360,  615,  615, "",                    kDef,    kDef,        kStretch,                     -1, S::Blank},
};
// clang-format on

// The table holds a control for each element of the window's arrays.
constexpr int Elements(ControlName name) {
  int count = 0;
  // The comparison adds 1 for a match and 0 otherwise. Only the name is compared, not the index,
  // so indices 0 to 9 and 11 would count as 11 just as 0 to 10 do: number new elements without
  // gaps. A repeated index passes here too, but BuildForm throws std::logic_error on it.
  for (const ControlRow& row : kControls) count += row.address.name == name;
  return count;
}
// Ten boxes, each 960 twips wide and starting where the one before ends: 45, 1005, 1965 and so on
// to 8685, whose right edge at 9645 still fits the frame's 9705. TwipsToPixels rounds edges, not
// widths, so no gap opens between them.
static_assert(Elements(N::CoinPic) == kCoinBoxes);
// Eleven rows for ten coins, because a toss can show from 0 to 10 heads. Row i starts at 480 + 240
// * i, so row 10 is at 2880. Label3 is left out of these checks: it has twelve elements, the
// twelfth being the caption of the trial box.
static_assert(Elements(N::CountText) == kTallyRows);
// A tally row's parts share one top and sit 45 twips apart: the label ends at 675, the count runs
// from 720 to 1215, this box from 1260 to 1815, and the bar starts at 1860. Widening one column
// means shifting those to its right.
static_assert(Elements(N::ProbBox) == kTallyRows);
// The bars' tab numbers are 22 less the index, so those that accept Tab focus are visited from row
// 10 up to row 0, after the buttons (2 and 3) and the text boxes (7 and 9).
static_assert(Elements(N::CounterBar) == kTallyRows);

// Label first, then text box; SetCaptions asks for exactly those classes, and a swapped or unknown
// address throws std::out_of_range. For the second pair it strips a blank, the colon and another
// blank from the end, leaving 試行回数 as the box's accessible name.
constexpr CaptionRow kCaptions[] = {
    {{N::Label1}, {N::maisu}},
    {{N::Label3, 11}, {N::AutoTrialNum}},
};

// The visible controls reach 9825 twips across and 4575 down, just inside the 9960 by 4680 given
// here. Shrinking these numbers can cut controls off, and BuildForm hides one that falls wholly
// outside.
constexpr FormRow kForm{"Morvesta", 1110, 1395, 9960, 4680, 0x00C0C0C0};

}  // namespace

// The form needs its size before BuildForm runs, since that compares each control with its
// container's current rectangle to decide whether to hide it.
const FormRow& Form1Row() {
  return kForm;
}

std::span<const ControlRow> Form1Controls() {
  // The span takes its length from the array, so an added row reaches BuildForm with no count to
  // update. It points into static storage and stays valid as long as the program runs.
  return kControls;
}

// To be applied after BuildForm, as both widgets of a pair must exist and the name is taken from
// the text the label shows at that moment.
std::span<const CaptionRow> Form1Captions() {
  return kCaptions;
}

}  // namespace morvesta::layout
