#pragma once
// BR Code payloads (EMV merchant-presented QR of the PIX arrangement).
#include "platform/rtl/Currency.h"
#include <QByteArray>
#include <QString>

namespace pix {

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection.
quint16 Crc16CcittFalse(const QByteArray &data);

// Data shared by both kinds of code. The merchant texts are cleaned on
// building: trimmed, name cut to 25 and city to 15 characters, accents
// removed, postal code reduced to its digits.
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
