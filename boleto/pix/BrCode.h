#pragma once
// BR Code payloads (EMV merchant-presented QR of the PIX arrangement).
#include "platform/rtl/Currency.h"
#include <QByteArray>
#include <QString>

namespace pix {

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection.
quint16 Crc16CcittFalse(const QByteArray &data);

// "Nome do Recebedor não informado" and "Cidade do Recebedor não informada",
// each with its line break, for the cleaned texts that are empty.
QString ErrosRecebedorBrCode(const QString &nome, const QString &cidade);

// Data shared by both kinds of code. The merchant texts are cleaned on
// building: reduced to printable ASCII, trimmed, name cut to 25 and city to
// 15 characters, postal code reduced to its digits. AsString hands out only
// a payload whose every field fits its layout; anything that cannot be
// written as the layout demands (no name or city, no key or location, an
// amount that is not positive or too wide, a URL over 77 characters, a
// static TXID over 25) raises EPxPixException.
struct TPxPIXQRCodeBase {
    QString NomeRecebedor;
    QString CidadeRecebedor;
    QString CEPRecebedor;
    int CodCategoriaComerciante = 0;  // 0: "0000"
    rtl::Currency Valor;              // 0: no amount field
    QString TxId;
};

struct TPxPIXQRCodeEstatico : TPxPIXQRCodeBase {
    QString ChavePix;
    QString infoAdicional;
    QString AsString() const;
};

struct TPxPIXQRCodeDinamico : TPxPIXQRCodeBase {
    QString URL;  // location, with or without "https://"
    QString AsString() const;
};

} // namespace pix
