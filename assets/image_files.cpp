/*
 * Builds BMP, ICO and PNG files byte by byte in memory. Each encoder first converts its source to
 * ARGB32, so that rows can be read as QRgb, then appends headers and pixel data to a QByteArray,
 * little-endian for BMP and ICO, big-endian for PNG's own fields. Sizes and offsets in the BMP and
 * ICO headers are computed ahead of the bytes they describe, so a change to a layout must change
 * both.
 */
#include "assets/image_files.h"

#include <array>
#include <cstdint>
#include <vector>

namespace morvesta::art {
namespace {

// Low byte first, and bits above the sixteenth are dropped: 0x1234 becomes 34 12.
void PutLe16(QByteArray& out, std::uint32_t v) {
  out.append(static_cast<char>(v & 0xff));
  out.append(static_cast<char>((v >> 8) & 0xff));
}
void PutLe32(QByteArray& out, std::uint32_t v) {
  PutLe16(out, v & 0xffff);
  PutLe16(out, v >> 16);
}
void PutBe32(QByteArray& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xff));
}

// BITMAPINFOHEADER; icons store twice the height, for the image and its mask.
void PutInfoHeader(QByteArray& out, int width, int height, int bits, std::uint32_t image_bytes,
                   int dots_per_metre) {
  PutLe32(out, 40);
  PutLe32(out, static_cast<std::uint32_t>(width));
  // A positive height declares the rows bottom-up, which is why both callers walk y downwards.
  PutLe32(out, static_cast<std::uint32_t>(height));
  PutLe16(out, 1);
  PutLe16(out, static_cast<std::uint32_t>(bits));
  PutLe32(out, 0);  // no compression
  PutLe32(out, image_bytes);
  PutLe32(out, static_cast<std::uint32_t>(dots_per_metre));
  PutLe32(out, static_cast<std::uint32_t>(dots_per_metre));
  PutLe32(out, 0);
  PutLe32(out, 0);
}

QImage AsArgb(const QImage& image) {
  return image.convertToFormat(QImage::Format_ARGB32);
}

// The Windows 16-colour palette, in its usual order.
constexpr std::array<QRgb, 16> kStandard16{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xc0c0c0,
    0x808080, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff,
};

// The table is built once, on the first call. Starting at `from` lets PutChunk checksum the tail
// of a file it is still appending to.
std::uint32_t Crc32(const QByteArray& bytes, qsizetype from) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xffffffffu;
  for (qsizetype i = from; i < bytes.size(); ++i)
    c = table[(c ^ static_cast<std::uint8_t>(bytes[i])) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

void PutChunk(QByteArray& out, const char* type, const QByteArray& data) {
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length field, because a PNG chunk's CRC covers its type and data but not its
  // length, and the length counts the data alone.
  const qsizetype start = out.size();
  out.append(type, 4);
  out.append(data);
  PutBe32(out, Crc32(out, start));
}

// A zlib stream of stored blocks: valid everywhere, and its bytes depend on
// nothing but the data.
QByteArray StoredZlib(const QByteArray& data) {
  QByteArray out;
  out.append('\x78');
  out.append('\x01');
  qsizetype at = 0;
  // The body runs at least once, so empty data still gets the final block a deflate stream needs.
  do {
    // A stored block has a 16-bit length, so longer data is split: 70000 bytes become blocks of
    // 65535 and 4465, and only the last has its final bit set.
    const qsizetype n = std::min<qsizetype>(65535, data.size() - at);
    out.append(at + n == data.size() ? '\x01' : '\x00');
    PutLe16(out, static_cast<std::uint32_t>(n));
    // The length's complement follows it, and a decoder rejects the block if the two disagree.
    PutLe16(out, static_cast<std::uint32_t>(~n & 0xffff));
    out.append(data.constData() + at, n);
    at += n;
  } while (at < data.size());
  // Adler-32 of the uncompressed data, which ends a zlib stream and is big-endian, unlike the
  // block lengths above.
  std::uint32_t a = 1, b = 0;
  for (char ch : data) {
    a = (a + static_cast<std::uint8_t>(ch)) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(out, (b << 16) | a);
  return out;
}

}  // namespace

QByteArray EncodeBmp(const QImage& source, int dots_per_metre) {
  const QImage image = AsArgb(source);
  const int w = image.width(), h = image.height();
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16.
  const int row_bytes = (w * 3 + 3) / 4 * 4;
  const auto pixel_bytes = static_cast<std::uint32_t>(row_bytes * h);
  QByteArray out;
  out.append("BM", 2);
  PutLe32(out, 14 + 40 + pixel_bytes);
  PutLe32(out, 0);
  PutLe32(out, 14 + 40);
  PutInfoHeader(out, w, h, 24, pixel_bytes, dots_per_metre);
  for (int y = h - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      out.append(static_cast<char>(qBlue(line[x])));
      out.append(static_cast<char>(qGreen(line[x])));
      out.append(static_cast<char>(qRed(line[x])));
    }
    out.append(QByteArray(row_bytes - w * 3, '\0'));
  }
  return out;
}

QByteArray EncodeIco16(const QImage& source) {
  const QImage image = AsArgb(source);
  const int w = image.width(), h = image.height();
  if (w > 256 || h > 256) throw EncodeError("icon larger than 256 pixels");
  // Both the 4-bit colour rows and the 1-bit mask rows are padded to 32 bits. At 32 × 32 they take
  // 16 and 4 bytes, so image_bytes is 20 × 32 = 640.
  const int colour_row = (w * 4 + 31) / 32 * 4;
  const int mask_row = (w + 31) / 32 * 4;
  const auto image_bytes = static_cast<std::uint32_t>((colour_row + mask_row) * h);

  QByteArray colours, mask;
  for (int y = h - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QByteArray crow(colour_row, '\0'), mrow(mask_row, '\0');
    for (int x = 0; x < w; ++x) {
      int index = 0;
      // A transparent pixel sets its mask bit and keeps index 0, black, since the colour is
      // combined by XOR with the background the mask preserves.
      if (qAlpha(line[x]) == 0) {
        mrow[x / 8] = static_cast<char>(mrow[x / 8] | (0x80 >> (x % 8)));
      } else {
        index = -1;
        for (int i = 0; i < 16; ++i)
          if (qAlpha(line[x]) == 255 && (line[x] & 0xffffff) == kStandard16[i]) index = i;
        if (index < 0) throw EncodeError("icon pixel outside the 16-colour palette");
      }
      // Two pixels share a byte, the left one in the high half.
      crow[x / 2] = static_cast<char>(crow[x / 2] | (x % 2 ? index : index << 4));
    }
    colours.append(crow);
    mask.append(mrow);
  }

  QByteArray out;
  PutLe16(out, 0);  // ICONDIR: reserved, type icon, one image
  PutLe16(out, 1);
  PutLe16(out, 1);
  out.append(static_cast<char>(w & 0xff));  // 256 is written as 0
  out.append(static_cast<char>(h & 0xff));
  out.append(static_cast<char>(16));  // colours
  out.append('\0');
  PutLe16(out, 1);  // planes
  PutLe16(out, 4);  // bits per pixel
  // Counts the info header, the palette and both bitmaps, 744 bytes at 32 × 32. The next field is
  // their offset, just past the 6-byte directory and its one 16-byte entry.
  PutLe32(out, 40 + 16 * 4 + image_bytes);
  PutLe32(out, 6 + 16);
  PutInfoHeader(out, w, 2 * h, 4, image_bytes, 0);
  for (QRgb c : kStandard16) {
    out.append(static_cast<char>(qBlue(c)));
    out.append(static_cast<char>(qGreen(c)));
    out.append(static_cast<char>(qRed(c)));
    out.append('\0');
  }
  out.append(colours);
  out.append(mask);
  return out;
}

QByteArray EncodePalettePng(const QImage& source) {
  const QImage image = AsArgb(source);
  const int w = image.width(), h = image.height();
  // Entry 0 is the transparent one; the others follow in the order the
  // pixels first show them, so the palette depends only on the image.
  std::vector<QRgb> palette{0};
  QByteArray raw;
  raw.reserve((w + 1) * h);
  for (int y = 0; y < h; ++y) {
    raw.append('\0');  // filter: none
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      // Transparent pixels may still carry colour bits; reducing them all to 0 makes them share
      // entry 0.
      const QRgb c = qAlpha(line[x]) == 0 ? 0 : line[x];
      size_t i = 0;
      while (i < palette.size() && palette[i] != c) ++i;
      if (i == palette.size()) {
        // An index has to fit one byte. Entry 0 counts even when no pixel is transparent, which
        // leaves room for 255 other colours.
        if (palette.size() == 256) throw EncodeError("more than 256 colours for a palette PNG");
        palette.push_back(c);
      }
      raw.append(static_cast<char>(i));
    }
  }

  QByteArray header;
  PutBe32(header, static_cast<std::uint32_t>(w));
  PutBe32(header, static_cast<std::uint32_t>(h));
  header.append('\x08');   // bits per index
  header.append('\x03');   // palette colour
  header.append(3, '\0');  // deflate, adaptive filtering, no interlace
  // Readers take palette entries beyond the end of tRNS as opaque, so trailing 255s are cut:
  // alphas 0, 255, 255 shrink to the single 0.
  QByteArray plte, trns;
  for (QRgb c : palette) {
    plte.append(static_cast<char>(qRed(c)));
    plte.append(static_cast<char>(qGreen(c)));
    plte.append(static_cast<char>(qBlue(c)));
    trns.append(static_cast<char>(qAlpha(c)));
  }
  while (!trns.isEmpty() && static_cast<std::uint8_t>(trns.back()) == 255) trns.chop(1);

  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  // PNG fixes this order: the palette must come before tRNS, and both before IDAT.
  PutChunk(out, "IHDR", header);
  PutChunk(out, "PLTE", plte);
  if (!trns.isEmpty()) PutChunk(out, "tRNS", trns);
  PutChunk(out, "IDAT", StoredZlib(raw));
  PutChunk(out, "IEND", {});
  return out;
}

}  // namespace morvesta::art
