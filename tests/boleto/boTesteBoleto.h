#pragma once
// Test-side helpers for boleto tests: independent checks of a barcode and its
// typeable line (written from the FEBRABAN layout, not from the engine), an
// interleaved 2 of 5 reader, and a title builder.
#include "boleto/boCobranca.h"
#include "platform/rtl/DateTime.h"
#ifdef BOLETO_TESTS_WITH_FRAME_VALIDATORS
#include "frame/common/Rotinas.h"
#endif

#include <QImage>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace teste {

// Mod 10 with weights 2,1 from the right, digit sums of the products.
inline int Mod10(const QString &s)
{
    int soma = 0;
    for (int i = 0; i < s.size(); ++i) {
        int p = (s[s.size() - 1 - i].unicode() - '0') * (i % 2 == 0 ? 2 : 1);
        soma += p > 9 ? p - 9 : p;
    }
    return (10 - soma % 10) % 10;
}

// The barcode's general digit: weights 2..9 from the right; 0, 1 and 10 give 1.
inline int DigitoGeral(const QString &codigo44)
{
    const QString s = codigo44.left(4) + codigo44.mid(5);
    int soma = 0;
    for (int i = 0; i < s.size(); ++i) soma += (s[s.size() - 1 - i].unicode() - '0') * (2 + i % 8);
    const int d = 11 - soma % 11;
    return (d == 0 || d == 10 || d == 11) ? 1 : d;
}

// Checks a 44-digit code and its 54-character line against each other.
inline void ConferirCodigoELinha(const QString &codigo, const QString &linha)
{
    ASSERT_EQ(codigo.size(), 44) << codigo.toStdString();
    for (QChar c : codigo) ASSERT_TRUE(c.isDigit()) << codigo.toStdString();
    EXPECT_EQ(codigo[4].unicode() - '0', DigitoGeral(codigo)) << codigo.toStdString();
    ASSERT_EQ(linha.size(), 54) << linha.toStdString();
    QString digitos = linha;
    digitos.remove(u'.').remove(u' ');
    ASSERT_EQ(digitos.size(), 47);
    const QString c1 = digitos.mid(0, 9), c2 = digitos.mid(10, 10), c3 = digitos.mid(21, 10);
    EXPECT_EQ(digitos[9].unicode() - '0', Mod10(c1)) << linha.toStdString();
    EXPECT_EQ(digitos[20].unicode() - '0', Mod10(c2)) << linha.toStdString();
    EXPECT_EQ(digitos[31].unicode() - '0', Mod10(c3)) << linha.toStdString();
    // The line rearranges the code: bank+currency, free field, digit, factor+value.
    EXPECT_EQ(c1.left(4) + digitos.mid(32, 1) + digitos.mid(33, 14) + c1.mid(4) + c2 + c3, codigo);
#ifdef BOLETO_TESTS_WITH_FRAME_VALIDATORS
    EXPECT_TRUE(Rotinas::ValidaDVCodigoBarras(codigo)) << codigo.toStdString();
    EXPECT_TRUE(Rotinas::ValidaLinhaDigitavel(digitos)) << linha.toStdString();
#endif
}

// Reads an interleaved 2 of 5 element string ('1' wide, '0' narrow, start
// 0000, stop 100) back into its digits; "?" on a malformed pattern.
inline QString LerIntercalado2de5(const QString &padrao)
{
    static const char *const tabela[10] = {"00110", "10001", "01001", "11000", "00101",
                                           "10100", "01100", "00011", "10010", "01010"};
    auto digito = [](const QString &cinco) -> int {
        for (int d = 0; d < 10; ++d)
            if (cinco == QLatin1String(tabela[d])) return d;
        return -1;
    };
    if (!padrao.startsWith(QLatin1String("0000")) || !padrao.endsWith(QLatin1String("100"))) return "?";
    const QString corpo = padrao.mid(4, padrao.size() - 7);
    if (corpo.size() % 10 != 0) return "?";
    QString out;
    for (int i = 0; i < corpo.size(); i += 10) {
        QString barras, espacos;
        for (int k = 0; k < 10; k += 2) {
            barras += corpo[i + k];
            espacos += corpo[i + k + 1];
        }
        const int a = digito(barras), b = digito(espacos);
        if (a < 0 || b < 0) return "?";
        out += QString::number(a) + QString::number(b);
    }
    return out;
}

// The elements of a bar image, read along its middle row: runs of black and
// white, 1 pixel narrow and 3 wide.
inline QString ElementosDaImagem(const QImage &img)
{
    QString out;
    const int y = img.height() / 2;
    int x = 0;
    while (x < img.width()) {
        const bool preto = qGray(img.pixel(x, y)) < 128;
        int n = 0;
        while (x < img.width() && (qGray(img.pixel(x, y)) < 128) == preto) ++x, ++n;
        // Two neighbouring elements of the same colour cannot occur: bars and
        // spaces alternate.
        if (n == 1) out += u'0';
        else if (n == 3) out += u'1';
        else return "?";
    }
    return out;
}

inline rtl::TDateTime Data(int a, int m, int d) { return rtl::EncodeDate(a, m, d); }

} // namespace teste
