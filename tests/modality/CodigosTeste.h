#pragma once
// Codes for the tests of the modality form, built apart from the form's
// code: boletos by the project's boleto engine, collection (arrecadação)
// codes by the FEBRABAN collection layout read on its own here.
#include "boleto/boCobranca.h"
#include "platform/rtl/DateTime.h"

#include <QDate>
#include <QString>

namespace codigosteste {

// Itaú, branch 0057, account 12345, portfolio 109, number 12345678, 150.00.
inline QString BoletoCodigo()
{
    bo::TboTitulo t;
    t.Cedente->ContaBancaria.Banco.SetCodigo("341");
    t.Cedente->ContaBancaria.CodigoAgencia = "57";
    t.Cedente->ContaBancaria.NumeroConta = "12345";
    t.Carteira = "109";
    t.NossoNumero = "12345678";
    t.DataVencimento = rtl::EncodeDate(2025, 3, 5);
    t.ValorDocumento = rtl::Currency(150);
    return t.CodigoBarra()->Codigo;
}
inline QString BoletoLinha()
{
    bo::TboCobCodBar c;
    c.Codigo = BoletoCodigo();
    return c.LinhaDigitavel().remove(u'.').remove(u' ');
}

// FEBRABAN collection digits: modulo 10 (weights 2,1 from the right, the
// digits of each product added) for kinds of value 6 and 7, else modulo 11
// (weights 2..9 from the right; remainders 0 and 1 give 0).
inline int DigitoArrecadacao(const QString &s, int modulo)
{
    int soma = 0;
    for (int i = 0; i < s.size(); ++i) {
        const int d = s[s.size() - 1 - i].digitValue();
        if (modulo == 10) {
            const int p = d * (i % 2 == 0 ? 2 : 1);
            soma += p / 10 + p % 10;
        } else {
            soma += d * (2 + i % 8);
        }
    }
    if (modulo == 10)
        return (10 - soma % 10) % 10;
    const int r = soma % 11;
    return r <= 1 ? 0 : 11 - r;
}

// A collection barcode: product 8, the segment, the kind of value, the
// amount in cents, the company id and a free field that may start with a
// date YYYYMMDD.
inline QString Arrecadacao(QChar segmento, QChar valor, qint64 centavos, const QString &livre)
{
    const QString empresa = segmento == u'6' ? QStringLiteral("12345678") : QStringLiteral("0101");
    QString resto = QString::number(centavos).rightJustified(11, u'0') + empresa + livre;
    resto = resto.leftJustified(40, u'0').left(40);
    const QString sem = QStringLiteral("8") + segmento + valor;
    const int modulo = valor == u'6' || valor == u'7' ? 10 : 11;
    return sem + QString::number(DigitoArrecadacao(sem + resto, modulo)) + resto;
}
inline QString LinhaArrecadacao(const QString &codigo)
{
    const int modulo = codigo[2] == u'6' || codigo[2] == u'7' ? 10 : 11;
    QString l;
    for (int b = 0; b < 4; ++b) {
        const QString onze = codigo.mid(11 * b, 11);
        l += onze + QString::number(DigitoArrecadacao(onze, modulo));
    }
    return l;
}
// The same code with its digit at `pos` (0-based) changed.
inline QString Troca(QString c, int pos)
{
    c[pos] = QChar(u'0' + (c[pos].digitValue() + 1) % 10);
    return c;
}

} // namespace codigosteste
