// GIF pictures as the indexed pictures they are: Qt decodes a GIF into 32-bit
// colour and has no GIF writer, so the palette is taken from the file here
// and GIF files are written here.
#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QList>

namespace vide {

// The palette of the file's first picture (its own table, else the file's)
// and its transparent index (-1: none). Nothing for a damaged file or one
// without a palette.
struct GifPalette {
  QList<QRgb> colors;
  int transparentIndex = -1;
};
std::optional<GifPalette> ReadGifPalette(const QByteArray& data);

// `decoded` (Qt's reading of `data`) put back on the file's palette; nothing
// when a pixel holds a colour the palette does not have.
std::optional<QImage> GifAsIndexed(const QByteArray& data, const QImage& decoded);

// Encodes a picture as a GIF: an indexed picture with its palette, any other
// reduced to 256 colours first. Empty for a picture GIF cannot hold (larger
// than 65535 pixels a side, or empty).
QByteArray WriteGif(const QImage& image);

}  // namespace vide
