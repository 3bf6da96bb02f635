/*
 * Reads the palette of a GIF's first picture, puts a decoded picture back on that palette, and
 * encodes a picture as a GIF with one frame. The reading helpers share a position that they
 * advance past what they consumed. GifAsIndexed builds on ReadGifPalette for the colours and the
 * transparent index. Writing runs from a padded colour table through Lzw and its CodeWriter to
 * data sub-blocks.
 */
#include "shell/viewers/gif.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace vide {

namespace {

std::optional<QList<QRgb>> ColorTable(const QByteArray& d, qsizetype* at, int packed) {
  // The low three bits hold the exponent less one: 0 means 2 colours, 7 means 256 colours in 768
  // bytes.
  const qsizetype count = qsizetype(1) << ((packed & 7) + 1);
  if (*at + 3 * count > d.size()) return std::nullopt;
  QList<QRgb> colors;
  colors.reserve(count);
  for (qsizetype i = 0; i < count; ++i, *at += 3) colors.append(qRgb(uchar(d[*at]), uchar(d[*at + 1]), uchar(d[*at + 2])));
  return colors;
}

// Steps over the data sub-blocks that follow an extension's label.
bool SkipSubBlocks(const QByteArray& d, qsizetype* at) {
  // A length of 0 ends the chain. One that points past the data moves the position beyond the end,
  // which stops the loop and reports failure.
  while (*at < d.size()) {
    const int size = uchar(d[(*at)++]);
    if (size == 0) return true;
    *at += size;
  }
  return false;
}

}  // namespace

std::optional<GifPalette> ReadGifPalette(const QByteArray& d) {
  if (d.size() < 13 || !(d.startsWith("GIF87a") || d.startsWith("GIF89a"))) return std::nullopt;
  // The signature takes 6 bytes and the screen descriptor 7, so the first table or block starts at
  // 13.
  qsizetype at = 13;
  const int screenFlags = uchar(d[10]);
  std::optional<QList<QRgb>> global;
  if (screenFlags & 0x80) {
    global = ColorTable(d, &at, screenFlags);
    if (!global) return std::nullopt;
  }
  GifPalette palette;
  while (at < d.size()) {
    const int block = uchar(d[at++]);
    if (block == 0x21) {  // extension
      if (at >= d.size()) return std::nullopt;
      const int label = uchar(d[at++]);
      // The graphic control extension before the first picture names its transparent index.
      if (label == 0xF9 && at + 5 <= d.size() && uchar(d[at]) >= 4 && (uchar(d[at + 1]) & 1))
        palette.transparentIndex = uchar(d[at + 4]);
      // The transparent index was read without moving the position, which still stands on the
      // first length byte, as SkipSubBlocks expects.
      if (!SkipSubBlocks(d, &at)) return std::nullopt;
    } else if (block == 0x2C) {  // the first picture
      if (at + 9 > d.size()) return std::nullopt;
      const int imageFlags = uchar(d[at + 8]);
      at += 9;
      std::optional<QList<QRgb>> local;
      if (imageFlags & 0x80) local = ColorTable(d, &at, imageFlags);
      if (local) palette.colors = *local;
      else if (global) palette.colors = *global;
      else return std::nullopt;
      // An index outside the table names no colour, so it counts as none.
      if (palette.transparentIndex >= palette.colors.size()) palette.transparentIndex = -1;
      return palette;
    } else {
      return std::nullopt;  // the trailer or damage before any picture
    }
  }
  return std::nullopt;
}

std::optional<QImage> GifAsIndexed(const QByteArray& data, const QImage& decoded) {
  const std::optional<GifPalette> palette = ReadGifPalette(data);
  if (!palette || decoded.isNull()) return std::nullopt;
  QHash<QRgb, int> indexOf;
  // Going down from the last entry lets the lowest index win for a repeated colour: one held at 3
  // and 7 maps to 3.
  for (int i = int(palette->colors.size()) - 1; i >= 0; --i) indexOf[palette->colors[i] | 0xFF000000u] = i;
  const QImage source = decoded.convertToFormat(QImage::Format_ARGB32);
  QImage out(source.size(), QImage::Format_Indexed8);
  out.setColorTable(palette->colors);
  QRgb lastColor = 0;
  int lastIndex = -1;
  for (int y = 0; y < source.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    uchar* line = out.scanLine(y);
    for (int x = 0; x < source.width(); ++x) {
      const QRgb c = in[x];
      if (qAlpha(c) == 0 && palette->transparentIndex >= 0) {
        line[x] = uchar(palette->transparentIndex);
        continue;
      }
      // Runs of one colour reuse the last lookup instead of searching the hash for every pixel.
      if (lastIndex < 0 || c != lastColor) {
        const auto found = indexOf.constFind(c | 0xFF000000u);
        // Partly transparent pixels have no place in a palette, nor have fully transparent ones
        // when the file names no transparent index.
        if (found == indexOf.constEnd() || qAlpha(c) != 0xFF) return std::nullopt;
        lastColor = c;
        lastIndex = *found;
      }
      line[x] = uchar(lastIndex);
    }
  }
  return out;
}

namespace {

// Variable-length codes packed from the lowest bit up, as GIF stores them.
class CodeWriter {
 public:
  // Fewer than 8 bits wait between calls, so codes of up to 12 bits fit the buffer. Putting 4, 1
  // and 5 at 3 bits each gives 0x14C: byte 0x4C goes out and one bit waits.
  void Put(int code, int bits) {
    buffer_ |= quint32(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      bytes_.append(char(buffer_ & 0xFF));
      buffer_ >>= 8;
      count_ -= 8;
    }
  }
  QByteArray Finish() {
    // The last bits go out as a byte filled up with zeros.
    if (count_ > 0) bytes_.append(char(buffer_ & 0xFF));
    return bytes_;
  }

 private:
  QByteArray bytes_;
  quint32 buffer_ = 0;
  int count_ = 0;
};

QByteArray Lzw(const QImage& image, int tableBits, int minCodeSize) {
  const int clear = 1 << minCodeSize, end = clear + 1;
  constexpr int maxCodes = 4096;
  // next[code * 256 + pixel]: the code of that string followed by the pixel; 0 for none.
  std::vector<quint16> next(size_t(maxCodes) * 256, 0);
  CodeWriter out;
  int codeSize = minCodeSize + 1;
  // New strings are numbered from end + 1, so 0 is free to mean "none" in the table.
  int lastCode = end;
  out.Put(clear, codeSize);
  int current = -1;
  const int limit = (1 << tableBits) - 1;  // an index past the palette stays inside the table
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      const int pixel = std::min<int>(line[x], limit);
      if (current < 0) {
        current = pixel;
        continue;
      }
      quint16& follow = next[size_t(current) * 256 + size_t(pixel)];
      if (follow) {
        current = follow;
        continue;
      }
      out.Put(current, codeSize);
      follow = quint16(++lastCode);
      // With a minimum size of 2, codes start 3 bits wide, and the entry numbered 8 widens them to
      // 4.
      if (lastCode >= (1 << codeSize)) ++codeSize;
      if (lastCode == maxCodes - 1) {
        // The table is full at 4095, so codes never need 13 bits. The clear code still goes out at
        // the old width, before the reset.
        out.Put(clear, codeSize);
        std::fill(next.begin(), next.end(), 0);
        codeSize = minCodeSize + 1;
        lastCode = end;
      }
      current = pixel;
    }
  }
  if (current >= 0) out.Put(current, codeSize);
  out.Put(end, codeSize);
  return out.Finish();
}

// Low byte first, as GIF stores numbers: 300 becomes 0x2C, 0x01.
void Put16(QByteArray& d, int v) {
  d.append(char(v & 0xFF));
  d.append(char((v >> 8) & 0xFF));
}

}  // namespace

QByteArray WriteGif(const QImage& image) {
  if (image.isNull() || image.width() > 0xFFFF || image.height() > 0xFFFF) return {};
  const QImage indexed = image.format() == QImage::Format_Indexed8
                             ? image
                             : image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8,
                                                                                            Qt::AutoColor);
  QList<QRgb> colors = indexed.colorTable();
  if (colors.isEmpty()) colors.append(qRgb(0, 0, 0));
  // Table sizes are powers of two, at least 2: five colours give tableBits 3 and are padded with
  // black to 8.
  int tableBits = 1;
  while ((1 << tableBits) < colors.size()) ++tableBits;
  while (colors.size() < (1 << tableBits)) colors.append(qRgb(0, 0, 0));

  QByteArray d("GIF89a");
  Put16(d, indexed.width());
  Put16(d, indexed.height());
  d.append(char(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));  // a global table of 2^tableBits colours
  d.append('\0');                                                   // background index
  d.append('\0');                                                   // square pixels
  for (QRgb c : colors) {
    d.append(char(qRed(c)));
    d.append(char(qGreen(c)));
    d.append(char(qBlue(c)));
  }
  d.append(char(0x2C));
  Put16(d, 0);
  Put16(d, 0);
  Put16(d, indexed.width());
  Put16(d, indexed.height());
  d.append('\0');  // no table of its own, not interlaced
  // GIF asks for at least 2 here, even when the table holds only two colours.
  const int minCodeSize = std::max(2, tableBits);
  d.append(char(minCodeSize));
  const QByteArray codes = Lzw(indexed, tableBits, minCodeSize);
  // A length byte can count to 255 at most, so 600 bytes of codes go out as 255, 255 and 90.
  for (qsizetype at = 0; at < codes.size(); at += 255) {
    const qsizetype n = std::min<qsizetype>(255, codes.size() - at);
    d.append(char(n));
    d.append(codes.constData() + at, n);
  }
  // The empty sub-block ends the picture data, and 0x3B after it ends the file.
  d.append('\0');
  d.append(char(0x3B));
  return d;
}

}  // namespace vide
