/*
 * Checks the PCX writer and reader against each other: what WritePcx encodes, ReadPcx must return
 * with the same pixels. The damaged files start from such good bytes, cut short or with a few
 * bytes changed. For those the reader must return nothing and give the matching reason.
 */
#include "shell/viewers/pcx.h"

#include <gtest/gtest.h>

namespace vide {
namespace {

QImage Gradient(QImage::Format format) {
  QImage image(37, 9, QImage::Format_RGB32);  // odd width: lines are padded
  // Red and green stay below 256 (36 * 7 = 252, 8 * 28 = 224); blue needs the mask, as 36 * 8 =
  // 288 becomes 32.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 7, y * 28, (x * y) & 0xff));
  return format == QImage::Format_Indexed8 ? image.convertToFormat(format) : image.convertToFormat(format);
}

TEST(Pcx, RoundTripsIndexedAndRgbPictures) {
  for (QImage::Format format : {QImage::Format_Indexed8, QImage::Format_RGB888}) {
    // The converted picture is the reference, so colours lost in the reduction to a palette are no
    // error.
    const QImage in = Gradient(format);
    const QByteArray bytes = WritePcx(in);
    ASSERT_TRUE(LooksLikePcx(bytes));
    QString error;
    auto out = ReadPcx(bytes, &error);
    ASSERT_TRUE(out) << error.toStdString();
    ASSERT_EQ(out->size(), in.size());
    EXPECT_EQ(out->format(), format);
    for (int y = 0; y < in.height(); ++y)
      for (int x = 0; x < in.width(); ++x) ASSERT_EQ(out->pixel(x, y), in.pixel(x, y)) << x << "," << y;
  }
}

TEST(Pcx, RunsOfBytesWithTheTopBitsSetSurvive) {
  QImage in(70, 2, QImage::Format_RGB888);  // runs longer than 63 and bytes >= 0xC0
  in.fill(QColor(0xC5, 0xFF, 0xC0));
  auto out = ReadPcx(WritePcx(in), nullptr);
  ASSERT_TRUE(out);
  // A line of 70 equal bytes needs more than one run, and a wrong count would shift what follows,
  // so the last pixel is compared.
  EXPECT_EQ(out->pixel(69, 1), in.pixel(69, 1));
}

TEST(Pcx, RefusesDamagedFiles) {
  const QByteArray good = WritePcx(Gradient(QImage::Format_Indexed8));
  QByteArray badKind = good;
  badKind[3] = 3;  // three bits per pixel
  QByteArray huge = good;
  huge[8] = char(0xff);
  huge[9] = char(0xff);  // 65536 pixels wide
  huge[66] = char(0xff);
  huge[67] = char(0xff);
  QByteArray claimsHuge = good.left(200);  // 30000 × 30000 pixels in a file of 200 bytes
  claimsHuge[8] = char(30000 & 0xff);
  claimsHuge[9] = char(30000 >> 8);
  claimsHuge[10] = char(30000 & 0xff);
  claimsHuge[11] = char(30000 >> 8);
  claimsHuge[66] = char(30002 & 0xff);
  claimsHuge[67] = char(30002 >> 8);
  QByteArray noPalette = good;
  // The palette fills the last 769 bytes: one marker byte, then 256 * 3 colour bytes.
  noPalette[noPalette.size() - 769] = 0;
  QByteArray inverted = good;
  inverted[4] = 50;  // xmin beyond xmax
  // The header takes 128 bytes: a cut at 100 falls inside it, a cut at 200 in the data after it.
  const struct {
    QByteArray data;
    const char* why;
  } cases[] = {{good.left(100), "not a PCX"},  {good.left(200), "ends early"}, {badKind, "not supported"},
               {huge, "too large"}, {claimsHuge, "too large"},            {noPalette, "palette"},      {inverted, "size"}};
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(ReadPcx(c.data, &error)) << c.why;
    EXPECT_TRUE(error.contains(c.why)) << c.why << ": " << error.toStdString();
  }
}

}  // namespace
}  // namespace vide
