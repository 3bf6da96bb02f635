// PCX pictures, which Qt's image formats do not cover: 1-, 4- and 8-bit
// indexed and 24-bit RGB files, run-length encoded.
#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vide {

// The data begins like a PCX file (maker 10, run-length encoding).
bool LooksLikePcx(const QByteArray& data);
// Decodes a PCX file; a damaged one gives nothing and `error` says why.
std::optional<QImage> ReadPcx(const QByteArray& data, QString* error);
// Encodes an indexed picture as 8-bit with its palette, anything else as 24-bit RGB.
QByteArray WritePcx(const QImage& image);

}  // namespace vide
