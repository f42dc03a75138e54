#include "assets/coin_art.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace morvesta::art {
namespace {

// Every length below is in pixels of the 64 × 64 picture; the 128 × 128 one
// is the same drawing at twice the resolution, not an enlargement.
constexpr double kCentre = 32.0;
constexpr double kRadius = 25.0;      // pixels 7 to 56 inclusive
constexpr double kHighlightX = 18.5;  // centre of pixel (18, 13)
constexpr double kHighlightY = 13.5;
constexpr double kRimWidth = 1.9;     // the light ring along the edge
constexpr double kGrooveWidth = 0.7;  // the dark step just inside it
constexpr int kSamples = 8;           // per pixel and axis

// A colour with unrounded channels, so shading and averaging lose nothing;
// rounding to bytes happens once per pixel, in ToPixel.
struct Rgb {
  double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb a, double k) {
  return {a.r * k, a.g * k, a.b * k};
}

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// What tells heads from tails apart in colour; the disc, its light and its
// rim are the same for both and fixed above.
struct CoinStyle {
  Rgb body;     // the colour the disc settles to away from the light
  Rgb letters;  // the raised lettering
};

CoinStyle StyleOf(CoinPicture coin) {
  if (coin == CoinPicture::Heads) return {{102, 102, 157}, {222, 224, 246}};
  return {{147, 147, 85}, {248, 244, 196}};
}

// Lettering drawn as strokes along centre lines, so it needs no font and looks
// the same wherever the program is built; its shading is DrawFace's.
struct Lettering {
  QPainterPath lines;         // centre lines, stroked with round ends
  std::vector<QPointF> dots;  // round dots, such as the one on the i
  double width = 1.5;         // stroke width
  double dot_radius = 0.95;
};

Lettering Nippon() {
  Lettering t;
  t.width = 1.5;
  const double base = 35.3, x_height = 6.4, cap = 9.4, descender = 3.0;
  const double top = base - x_height;
  const double bowl = 4.6;  // width of o and of the bowl of p
  double x = 12.6;
  QPainterPath& p = t.lines;
  // N
  p.moveTo(x, base);
  p.lineTo(x, base - cap);
  p.lineTo(x + 5.2, base);
  p.lineTo(x + 5.2, base - cap);
  x += 5.2 + 3.0;
  // i
  p.moveTo(x, top);
  p.lineTo(x, base);
  t.dots.push_back({x, top - 2.1});
  x += 3.0;
  // p, p
  for (int k = 0; k < 2; ++k) {
    p.moveTo(x, top);
    p.lineTo(x, base + descender);
    p.addEllipse(QRectF(x, top, bowl, x_height));
    x += bowl + 3.0;
  }
  // o
  p.addEllipse(QRectF(x, top, bowl, x_height));
  x += bowl + 3.0;
  // n
  const double arch = 4.3;
  p.moveTo(x, top);
  p.lineTo(x, base);
  p.moveTo(x + arch, base);
  p.lineTo(x + arch, top + 2.2);
  p.arcTo(QRectF(x, top, arch, 4.4), 0, 180);
  return t;
}

Lettering Hundred() {
  Lettering t;
  t.width = 1.6;
  const double base = 40.2, height = 10.6, top = base - height;
  const double zero = 4.8;  // width of each 0
  QPainterPath& p = t.lines;
  double x = 35.2;
  // 1
  p.moveTo(x - 2.1, top + 2.3);
  p.lineTo(x, top);
  p.lineTo(x, base);
  x += 0.8 + 1.7 + 0.8;
  // 0, 0
  for (int k = 0; k < 2; ++k) {
    p.addEllipse(QRectF(x, top, zero, height));
    x += zero + 0.8 + 1.7 + 0.8;
  }
  return t;
}

// Lettering sampled kSamples times per pixel and axis, drawn without
// anti-aliasing so only geometry decides the samples; colour is DrawFace's.
class Mask {
 public:
  Mask(int scale, const Lettering& t, double grow, QPointF shift) : size_(64 * scale * kSamples) {
    QImage image(size_, size_, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.scale(scale * kSamples, scale * kSamples);
      painter.translate(shift);
      QPainterPathStroker stroker;
      stroker.setWidth(t.width + 2 * grow);
      stroker.setCapStyle(Qt::RoundCap);
      stroker.setJoinStyle(Qt::RoundJoin);
      painter.fillPath(stroker.createStroke(t.lines), Qt::white);
      const double r = t.dot_radius + grow;
      for (const QPointF& c : t.dots) {
        QPainterPath dot;
        dot.addEllipse(c, r, r);
        painter.fillPath(dot, Qt::white);
      }
    }
    bits_.resize(static_cast<size_t>(size_) * size_);
    for (int y = 0; y < size_; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < size_; ++x)
        bits_[static_cast<size_t>(y) * size_ + x] = qRed(line[x]) > 127;
    }
  }

  bool At(int x, int y) const {
    if (x < 0 || y < 0 || x >= size_ || y >= size_) return false;
    return bits_[static_cast<size_t>(y) * size_ + x] != 0;
  }

 private:
  int size_;
  std::vector<unsigned char> bits_;
};

double Clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

// The bare metal at (x, y): the light falls from the upper left, a small
// white spot where it strikes, fading into the body colour; a raised rim,
// lighter than the face, with a dark step inside it, makes the disc a coin.
Rgb Metal(const CoinStyle& style, double x, double y) {
  const double dx = x - kHighlightX, dy = y - kHighlightY;
  const double d = std::sqrt(dx * dx + dy * dy);
  const double broad = 1.0 - Clamp01(d / 36.0);
  const double spot = 1.0 - Clamp01(d / 5.5);
  const double glow = 0.8 * broad * broad * broad;
  const double shine = 1.0 - (1.0 - glow) * (1.0 - spot * spot);
  Rgb face = Mix(style.body, kWhite, shine);

  const double cx = x - kCentre, cy = y - kCentre;
  const double r = std::sqrt(cx * cx + cy * cy);
  const double rim_inner = kRadius - kRimWidth;
  if (r >= rim_inner) {
    // The rim catches light all round, most where it faces the light;
    // its outer edge rolls off a little so the disc does not look cut out.
    const double facing = Clamp01(0.5 - 0.5 * (cx + cy) / (r * std::sqrt(2.0)));
    const double across = (r - rim_inner) / kRimWidth;  // 0 inside .. 1 outside
    const double roll = 1.0 - 0.35 * across * across;
    Rgb rim = Mix(style.body, kWhite, 0.5 + 0.35 * facing);
    return Scale(Mix(face, rim, 0.85), roll);
  }
  if (r >= rim_inner - kGrooveWidth) {
    const double across = (r - (rim_inner - kGrooveWidth)) / kGrooveWidth;
    // Where the light strikes, the step shines too.
    const double depth = (0.22 + 0.1 * std::sin(across * 3.14159265358979)) * (1.0 - shine);
    return Scale(face, 1.0 - depth);
  }
  return face;
}

QRgb ToPixel(Rgb c) {
  auto channel = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 255.0) + 0.5); };
  return qRgb(channel(c.r), channel(c.g), channel(c.b));
}

QImage DrawFace(CoinPicture coin, int scale) {
  const CoinStyle style = StyleOf(coin);
  const Lettering text = coin == CoinPicture::Heads ? Nippon() : Hundred();
  // The letters stand up from the face: a lit upper-left bevel, a shaded
  // lower-right one, and a dark edge that falls further to the lower right.
  const Mask fill(scale, text, 0.0, {0, 0});
  const Mask edge(scale, text, 0.55, {0.35, 0.35});
  const int bevel = std::max(1, scale * kSamples * 2 / 5);

  const int size = 64 * scale;
  const double unit = 1.0 / (scale * kSamples);  // picture pixels per sample
  const Rgb dark = Scale(style.body, 0.32);
  QImage image(size, size, QImage::Format_RGB32);
  for (int py = 0; py < size; ++py) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(py));
    for (int px = 0; px < size; ++px) {
      Rgb sum{0, 0, 0};
      for (int sy = py * kSamples; sy < (py + 1) * kSamples; ++sy) {
        for (int sx = px * kSamples; sx < (px + 1) * kSamples; ++sx) {
          const double x = (sx + 0.5) * unit, y = (sy + 0.5) * unit;
          const double cx = x - kCentre, cy = y - kCentre;
          Rgb c = kBlack;
          if (cx * cx + cy * cy < kRadius * kRadius) {
            c = Metal(style, x, y);
            if (fill.At(sx, sy)) {
              const Rgb lit = Mix(style.letters, kWhite, 0.5 * Clamp01(1.0 - y / 40.0));
              if (!fill.At(sx - bevel, sy - bevel)) {
                c = Mix(lit, kWhite, 0.55);
              } else if (!fill.At(sx + bevel, sy + bevel)) {
                c = Scale(lit, 0.8);
              } else {
                c = lit;
              }
            } else if (edge.At(sx, sy)) {
              c = dark;
            }
          }
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
        }
      }
      line[px] = ToPixel(Scale(sum, 1.0 / (kSamples * kSamples)));
    }
  }
  return image;
}

}  // namespace

QImage DrawCoinPicture(CoinPicture picture, int scale) {
  if (picture != CoinPicture::Blank) return DrawFace(picture, scale);
  QImage image(64 * scale, 64 * scale, QImage::Format_RGB32);
  image.fill(qRgb(1, 1, 1));
  return image;
}

namespace {

// One bar of the icon on the 32-pixel design grid.
struct Bar {
  int column;  // leftmost column on the 32-pixel grid
  int top;     // top row there; every bar ends on row 30
  QRgb colour;
};

constexpr QRgb kYellow = 0xffffff00, kRed = 0xffff0000, kCyan = 0xff00ffff;
constexpr QRgb kBlue = 0xff0000ff, kGreen = 0xff00ff00;

constexpr std::array<Bar, 9> kBars{{
    {4, 28, kYellow},
    {7, 25, kRed},
    {10, 20, kCyan},
    {13, 14, kBlue},
    {16, 6, kCyan},
    {19, 14, kRed},
    {22, 20, kYellow},
    {25, 25, kGreen},
    {28, 28, kCyan},
}};

// Where the bars go at one icon size, in whole pixels so nothing blurs; their
// colours and order stay those of kBars.
struct Grid {
  int first, pitch, width;
  int bottom;    // the row below the bars
  int num, den;  // bar heights are design heights times num / den, halves up

  int Height(int design) const { return (num * design + den / 2) / den; }
};

Grid GridFor(int size) {
  // Half and one and a half times the design cannot keep its 2-pixel bars
  // and 1-pixel gaps, so these two sizes space the bars on their own.
  if (size == 16) return {4, 1, 1, 15, 1, 2};
  if (size == 48) return {3, 5, 3, 47, 3, 2};
  // Multiples of 32 repeat each design pixel k × k times.
  const int k = size / 32;
  return {4 * k, 3 * k, 2 * k, 31 * k, k, 1};
}

}  // namespace

QImage DrawIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  const Grid grid = GridFor(size);
  QPainter painter(&image);
  for (size_t i = 0; i < kBars.size(); ++i) {
    const int h = grid.Height(31 - kBars[i].top);
    const int left = grid.first + static_cast<int>(i) * grid.pitch;
    painter.fillRect(QRect(left, grid.bottom - h, grid.width, h),
                     QColor::fromRgba(kBars[i].colour));
  }
  return image;
}

}  // namespace morvesta::art
