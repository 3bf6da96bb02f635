/*
 * Checks reading a GIF's palette, turning its decoded picture back into palette indices and
 * writing GIFs, with Qt's own GIF reader as the independent judge. Fixed byte strings go through
 * ReadGifPalette and GifAsIndexed, which takes the file together with the picture Qt decoded from
 * it. Pictures built in memory go the other way: through WriteGif and Qt's reader, then a
 * comparison pixel by pixel. Damaged files, foreign colours and pictures that cannot be stored
 * must give an empty result.
 */
#include "shell/viewers/gif.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace vide {
namespace {

// 4 × 2 pixels on a palette of red, green, yellow, blue, made by another encoder.
const QByteArray plainGif = QByteArray::fromHex(
    "474946383961040002 00f10000"
    "ff000000ff00ffff000000ff"
    "21f90400000000 00"
    "2c00000000040002 0000"
    "0204440609 5200 3b");
// 3 × 1: red, transparent (index 2), blue.
const QByteArray transparentGif = QByteArray::fromHex(
    "474946383961030001 00f10000"
    "ff00000000ff000000000000"
    "21f90401000002 00"
    "2c00000000030001 0000"
    "020284 5200 3b");

QImage QtDecoded(const QByteArray& gif) {
  QBuffer buffer;
  buffer.setData(gif);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  return reader.read();
}

// The same file with its palette moved from the file onto its picture.
QByteArray WithLocalPalette(const QByteArray& gif) {
  // The low three bits of byte 10 hold n for a table of 2 to the power n + 1 colours: 1 means 1 <<
  // 2 = 4 colours, so 12 bytes. The table starts after the 6-byte signature and the 7-byte screen
  // descriptor, hence the 13.
  const int tableBytes = 3 * (1 << ((uchar(gif[10]) & 7) + 1));
  const QByteArray table = gif.mid(13, tableBytes);
  QByteArray out = gif.left(13);
  out[10] = 0;
  QByteArray rest = gif.mid(13 + tableBytes);
  // Finds the picture's descriptor by its 0x2C marker; the search starts behind the table, whose
  // colour bytes could hold the same value. Byte 9 of the descriptor holds its flags: 0x80
  // announces a local table, which must follow the 10 descriptor bytes directly.
  const qsizetype descriptor = rest.indexOf(char(0x2C));
  rest[descriptor + 9] = char(0x80 | (uchar(gif[10]) & 7));
  rest.insert(descriptor + 10, table);
  return out + rest;
}

TEST(Gif, AnotherEncodersFileComesBackOnItsPalette) {
  const struct {
    const char* name;
    QByteArray data;
    QList<QRgb> palette;
    int transparent;
    std::vector<int> indices;
  } cases[] = {
      {"global palette", plainGif, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 255)}, -1,
       {0, 1, 3, 0, 0, 0, 0, 2}},
      {"the picture's own palette", WithLocalPalette(plainGif),
       {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 255)}, -1, {0, 1, 3, 0, 0, 0, 0, 2}},
      {"transparent index", transparentGif, {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 0, 0), qRgb(0, 0, 0)}, 2,
       {0, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto palette = ReadGifPalette(c.data);
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->colors, c.palette);
    EXPECT_EQ(palette->transparentIndex, c.transparent);
    const QImage decoded = QtDecoded(c.data);
    ASSERT_FALSE(decoded.isNull());
    const auto indexed = GifAsIndexed(c.data, decoded);
    ASSERT_TRUE(indexed);
    EXPECT_EQ(indexed->format(), QImage::Format_Indexed8);
    EXPECT_EQ(indexed->colorTable(), c.palette);
    std::vector<int> got;
    for (int y = 0; y < indexed->height(); ++y)
      for (int x = 0; x < indexed->width(); ++x) got.push_back(indexed->pixelIndex(x, y));
    EXPECT_EQ(got, c.indices);
  }
}

TEST(Gif, WrittenFilesDecodeToTheSamePixels) {
  auto random = [](int w, int h, int colors) {
    QImage image(w, h, QImage::Format_Indexed8);
    QList<QRgb> table;
    // The red value is i itself, so no two entries are alike and each colour leads back to one
    // index.
    for (int i = 0; i < colors; ++i) table.append(qRgb(i, (i * 7) & 0xff, 255 - i));
    image.setColorTable(table);
    QRandomGenerator gen(42);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixel(x, y, gen.bounded(colors));
    return image;
  };
  QImage flat(50, 30, QImage::Format_Indexed8);
  flat.setColorTable({qRgb(10, 20, 30)});
  flat.fill(0);
  QImage rgb(9, 5, QImage::Format_RGB888);
  rgb.fill(QColor(0, 128, 255));
  rgb.setPixel(4, 2, qRgb(255, 0, 0));
  const struct {
    const char* name;
    QImage image;
  } cases[] = {
      {"one pixel", random(1, 1, 2)},
      {"one colour, long runs", flat},
      {"two colours", random(7, 3, 2)},
      {"256 colours, the code table filled and cleared", random(300, 200, 256)},
      {"an odd palette size", random(17, 11, 5)},
      {"RGB reduced to its colours", rgb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray gif = WriteGif(c.image);
    ASSERT_TRUE(gif.startsWith("GIF89a"));
    const QImage decoded = QtDecoded(gif);
    ASSERT_EQ(decoded.size(), c.image.size());
    // The alpha byte is set on both sides, so only the colour is compared.
    for (int y = 0; y < decoded.height(); ++y)
      for (int x = 0; x < decoded.width(); ++x)
        ASSERT_EQ(decoded.pixel(x, y) | 0xFF000000u, c.image.pixel(x, y) | 0xFF000000u) << x << "," << y;
    const auto indexed = GifAsIndexed(gif, decoded);
    ASSERT_TRUE(indexed);
    if (c.image.format() == QImage::Format_Indexed8 && c.image.colorCount() > 1) {
      EXPECT_EQ(indexed->pixelIndex(0, 0), c.image.pixelIndex(0, 0));
    }
  }
}

TEST(Gif, DamagedFilesAndForeignPixelsGiveNothing) {
  QByteArray noPalette = plainGif;
  noPalette[10] = 0;  // neither the file nor the picture has a table
  noPalette.remove(13, 12);
  // The cut at 20 bytes falls inside the colour table, which takes up bytes 13 to 24; the cut at
  // 30 falls shortly after it.
  const QByteArray cases[] = {
      QByteArray(), QByteArray("GIF89a"), QByteArray("PNG89a0000000"), plainGif.left(20), plainGif.left(30),
      noPalette, QByteArray::fromHex("474946383961040002 0000 00 3b"),
  };
  for (const QByteArray& data : cases) EXPECT_FALSE(ReadGifPalette(data)) << data.toHex().toStdString();

  QImage foreign(4, 2, QImage::Format_RGB32);
  foreign.fill(qRgb(1, 2, 3));
  // A colour that is not in the file's palette is refused, not matched to the nearest entry.
  EXPECT_FALSE(GifAsIndexed(plainGif, foreign));
  EXPECT_TRUE(WriteGif(QImage()).isEmpty());
  // GIF stores width and height in 16 bits, so 65535 is the limit.
  EXPECT_TRUE(WriteGif(QImage(70000, 1, QImage::Format_Indexed8)).isEmpty());
}

}  // namespace
}  // namespace vide
