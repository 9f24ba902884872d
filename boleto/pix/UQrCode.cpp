/*
 * Encodes a text with libqrencode and paints the resulting module matrix into a QImage. The
 * encoder step picks the bytes and mode, returning null on failure; the drawing step turns that
 * null into an exception before it touches the caller's picture.
 */
#include "boleto/pix/UQrCode.h"
#include "platform/rtl/Exceptions.h"
#include <memory>
#include <qrencode.h>

namespace pix {

namespace {

struct QrDeleter {
    void operator()(QRcode *c) const { QRcode_free(c); }
    void operator()(QRinput *i) const { QRinput_free(i); }
};

QRcode *encode(const QString &texto, TQRCodeEncoding enc)
{
    // Level M recovers roughly 15% damage; version 0 in both paths lets the library pick the
    // smallest symbol that fits.
    const QRecLevel level = QR_ECLEVEL_M;
    if (enc == qrAuto) {
        const QByteArray data = texto.toUtf8();
        return QRcode_encodeString(data.constData(), 0, level, QR_MODE_8, 1);
    }
    QRencodeMode mode = QR_MODE_8;
    QByteArray data;
    switch (enc) {
    case qrNumeric: mode = QR_MODE_NUM; data = texto.toLatin1(); break;
    case qrAlphanumeric: mode = QR_MODE_AN; data = texto.toLatin1(); break;
    case qrISO88591: data = texto.toLatin1(); break;
    case qrUTF8BOM: data = QByteArray("\xEF\xBB\xBF") + texto.toUtf8(); break;
    default: data = texto.toUtf8(); break;
    }
    std::unique_ptr<QRinput, QrDeleter> input(QRinput_new2(0, level));
    if (!input)
        return nullptr;
    // The append fails when a byte does not belong to the mode, such as a letter under qrNumeric,
    // and the result is then null.
    if (!data.isEmpty()
        && QRinput_append(input.get(), mode, int(data.size()),
                          reinterpret_cast<const unsigned char *>(data.constData())) != 0)
        return nullptr;
    return QRcode_encodeInput(input.get());
}

} // namespace

void GerarQRCodeBitmap(const QString &Texto, QImage &Bitmap, TQRCodeEncoding Codificacao)
{
    std::unique_ptr<QRcode, QrDeleter> code(encode(Texto, Codificacao));
    if (!code)
        throw rtl::Exception(QStringLiteral("Não foi possível gerar o QR Code"));
    const int quiet = 1;
    // A 21-module symbol gives a 23-pixel side.
    const int side = code->width + 2 * quiet;
    QImage work(side, side, QImage::Format_RGB32);
    work.fill(0xFFFFFF);
    // Only the lowest bit of each libqrencode byte tells dark from light; the others describe the
    // module's role.
    for (int row = 0; row < code->width; ++row)
        for (int col = 0; col < code->width; ++col)
            if (code->data[row * code->width + col] & 1)
                work.setPixel(col + quiet, row + quiet, 0x000000);
    Bitmap = work;
}

void GerarQRCodePixBitmap(const QString &brCode, QImage &Bitmap)
{
    GerarQRCodeBitmap(brCode, Bitmap, qrUTF8NoBOM);
}

} // namespace pix
