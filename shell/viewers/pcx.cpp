/*
 * Turns PCX bytes into a QImage and a QImage back into PCX bytes, all in memory. Reading checks
 * the header and its limits, expands the run-length data into one buffer of scan lines and then
 * turns each line into RGB or palette indices. A scan line holds its colour planes one after
 * another, each bytesPerLine long, in both directions. An indexed 8-bit picture has its palette at
 * the end of the data, where writing puts it and reading looks for it.
 */
#include "shell/viewers/pcx.h"

#include <cstdint>
#include <vector>

#include "shell/translate.h"

namespace vide {

namespace {

uint16_t U16(const QByteArray& d, int at) { return uint8_t(d[at]) | uint16_t(uint8_t(d[at + 1]) << 8); }

void PutU16(QByteArray& d, int at, int v) {
  d[at] = char(v & 0xff);
  d[at + 1] = char((v >> 8) & 0xff);
}

constexpr int kHeader = 128;
// Larger pictures are refused before anything is allocated, as Qt's own readers do.
constexpr int kMaxSide = 32768;
constexpr qint64 kMaxBytes = qint64(256) << 20;

}  // namespace

// The size test comes first and covers the whole header, so ReadPcx can read its fields and the 16
// colours at offset 16 without further checks.
bool LooksLikePcx(const QByteArray& data) {
  return data.size() >= kHeader && uint8_t(data[0]) == 10 && uint8_t(data[2]) == 1;
}

std::optional<QImage> ReadPcx(const QByteArray& data, QString* error) {
  auto fail = [&](const QString& why) -> std::optional<QImage> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (!LooksLikePcx(data)) return fail(tr("it is not a PCX picture"));
  const int bits = uint8_t(data[3]);
  const int planes = uint8_t(data[65]);
  const int bytesPerLine = U16(data, 66);
  const int xmin = U16(data, 4), ymin = U16(data, 6), xmax = U16(data, 8), ymax = U16(data, 10);
  if (xmax < xmin || ymax < ymin) return fail(tr("its size is damaged"));
  const int w = xmax - xmin + 1, h = ymax - ymin + 1;
  if (w > kMaxSide || h > kMaxSide) return fail(tr("it is too large"));
  const bool indexed8 = bits == 8 && planes == 1;
  const bool rgb24 = bits == 8 && planes == 3;
  const bool planar = bits == 1 && planes >= 1 && planes <= 4;
  const bool packed4 = bits == 4 && planes == 1;
  if (!indexed8 && !rgb24 && !planar && !packed4)
    return fail(tr("its kind (%1 bits, %2 planes) is not supported").arg(bits).arg(planes));
  // bytesPerLine counts one plane: 10 pixels at 4 bits need 40 bits, so at least 5 bytes. Without
  // this test the pixel loops would read past their line.
  if (bytesPerLine * 8 < w * (planar ? 1 : bits)) return fail(tr("its line length is damaged"));

  // Decode the run-length stream into whole scan lines.
  const qsizetype lineBytes = qsizetype(bytesPerLine) * planes;
  // A small file can declare huge sides, so both the decoded lines and the finished image are
  // bounded, in 64-bit arithmetic.
  if (qint64(lineBytes) * h > kMaxBytes || qint64(w) * h * (rgb24 ? 3 : 1) > kMaxBytes)
    return fail(tr("it is too large"));
  std::vector<uint8_t> pixels(size_t(lineBytes) * h);
  qsizetype in = kHeader;
  size_t out = 0;
  // The last 769 bytes of an 8-bit file are the marker 12 and 256 colours of 3 bytes; they are
  // kept out of the run-length data.
  const qsizetype end = indexed8 && data.size() >= kHeader + 769 ? data.size() - 769 : data.size();
  while (out < pixels.size()) {
    if (in >= end) return fail(tr("its picture data ends early"));
    uint8_t b = uint8_t(data[in++]);
    size_t count = 1;
    // With both top bits set, the low six bits are a count and the next byte is the value: 0xC5
    // 0x20 gives five bytes of 0x20. A count of 0 writes nothing.
    if ((b & 0xC0) == 0xC0) {
      count = b & 0x3F;
      if (in >= end) return fail(tr("its picture data ends early"));
      b = uint8_t(data[in++]);
    }
    // A run may pass from one line or plane into the next, but is cut off at the end of the
    // buffer.
    for (; count && out < pixels.size(); --count) pixels[out++] = b;
  }

  if (rgb24) {
    QImage image(w, h, QImage::Format_RGB888);
    if (image.isNull()) return fail(tr("there is not enough memory for it"));
    for (int y = 0; y < h; ++y) {
      const uint8_t* line = pixels.data() + size_t(y) * lineBytes;
      uchar* dst = image.scanLine(y);
      for (int x = 0; x < w; ++x) {
        dst[3 * x] = line[x];
        dst[3 * x + 1] = line[bytesPerLine + x];
        dst[3 * x + 2] = line[2 * bytesPerLine + x];
      }
    }
    return image;
  }

  QImage image(w, h, QImage::Format_Indexed8);
  if (image.isNull()) return fail(tr("there is not enough memory for it"));
  QList<QRgb> palette;
  if (indexed8) {
    if (data.size() < kHeader + 769 || uint8_t(data[data.size() - 769]) != 12)
      return fail(tr("its palette is missing"));
    for (int i = 0; i < 256; ++i) {
      const qsizetype at = data.size() - 768 + 3 * i;
      palette.append(qRgb(uint8_t(data[at]), uint8_t(data[at + 1]), uint8_t(data[at + 2])));
    }
  } else {
    const int colours = planar ? 1 << planes : 16;
    for (int i = 0; i < colours; ++i)
      palette.append(qRgb(uint8_t(data[16 + 3 * i]), uint8_t(data[17 + 3 * i]), uint8_t(data[18 + 3 * i])));
    if (planar && planes == 1) palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  }
  image.setColorTable(palette);
  for (int y = 0; y < h; ++y) {
    const uint8_t* line = pixels.data() + size_t(y) * lineBytes;
    uchar* dst = image.scanLine(y);
    for (int x = 0; x < w; ++x) {
      int index;
      if (indexed8) {
        index = line[x];
      } else if (packed4) {
        index = (line[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
      } else {
        // Plane p supplies bit p of the index, the leftmost pixel in the top bit: x = 10 reads bit
        // 5 of byte 1 in each plane.
        index = 0;
        for (int p = 0; p < planes; ++p)
          index |= ((line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p;
      }
      dst[x] = uchar(index < palette.size() ? index : 0);
    }
  }
  return image;
}

static void EncodeLine(QByteArray& out, const uint8_t* line, int n) {
  for (int i = 0; i < n;) {
    int run = 1;
    while (i + run < n && run < 63 && line[i + run] == line[i]) ++run;
    // A lone byte with both top bits set would read as a count, so it is written as a run of one:
    // 0xC5 becomes 0xC1 0xC5.
    if (run > 1 || (line[i] & 0xC0) == 0xC0) out.append(char(0xC0 | run));
    out.append(char(line[i]));
    i += run;
  }
}

QByteArray WritePcx(const QImage& source) {
  const bool indexed = source.format() == QImage::Format_Indexed8;
  const QImage image = indexed ? source : source.convertToFormat(QImage::Format_RGB888);
  const int w = image.width(), h = image.height();
  const int bytesPerLine = w + (w & 1);  // even, as readers expect
  const int planes = indexed ? 1 : 3;
  QByteArray out(kHeader, '\0');
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  PutU16(out, 8, w - 1);
  PutU16(out, 10, h - 1);
  PutU16(out, 12, 72);
  PutU16(out, 14, 72);
  out[65] = char(planes);
  PutU16(out, 66, bytesPerLine);
  PutU16(out, 68, indexed ? 1 : 1);
  std::vector<uint8_t> line(size_t(bytesPerLine) * planes);
  for (int y = 0; y < h; ++y) {
    std::fill(line.begin(), line.end(), 0);
    const uchar* src = image.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      if (indexed) {
        line[x] = src[x];
      } else {
        for (int p = 0; p < 3; ++p) line[size_t(p) * bytesPerLine + x] = src[3 * x + p];
      }
    }
    // Runs never cross a plane's end.
    for (int p = 0; p < planes; ++p) EncodeLine(out, line.data() + size_t(p) * bytesPerLine, bytesPerLine);
  }
  if (indexed) {
    out.append(char(12));
    const QList<QRgb> palette = image.colorTable();
    for (int i = 0; i < 256; ++i) {
      // Missing entries become black, so the block is 769 bytes long whatever the palette's size;
      // ReadPcx counts back from the end.
      const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
      out.append(char(qRed(c)));
      out.append(char(qGreen(c)));
      out.append(char(qBlue(c)));
    }
  }
  return out;
}

}  // namespace vide
