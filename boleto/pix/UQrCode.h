#pragma once
// A text drawn as a QR code, one pixel per module, with a one-module quiet zone.
#include <QImage>
#include <QString>

namespace pix {

enum TQRCodeEncoding { qrAuto = 0, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM };

// Black (0) dark modules, white (0xFFFFFF) light ones. On failure Bitmap
// keeps its previous picture and the error is raised.
void GerarQRCodeBitmap(const QString &Texto, QImage &Bitmap, TQRCodeEncoding Codificacao);

// The BR Code of a PIX charge as printed: the payload bytes exactly, no
// byte-order mark in front of "000201".
void GerarQRCodePixBitmap(const QString &brCode, QImage &Bitmap);

} // namespace pix
