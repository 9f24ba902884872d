// The checks run on digits only: a code with any other character is refused
// for its length before a check digit is read.
#include "modality/CodigoBarras.h"

#include "frame/common/Rotinas.h"

namespace modalidade {

const QString MsgQtdCodBarra = QStringLiteral("Atenção! Quantidade de dígitos do Código de Barra Incorreta!");
const QString MsgQtdLinha = QStringLiteral("Atenção! Quantidade de dígitos da Linha Digitável Incorreta!");
const QString MsgDvCodBarra =
    QStringLiteral("Atenção! Código de Barra Incorreto!\rDígito verificador do Código de Barras não confere!");
const QString MsgDvLinha = QStringLiteral("Atenção! Linha Digitável Incorreta!\rDac´s da Linha Digitável não conferem!");
const QString MsgDvTributo = QStringLiteral("Atenção! Dígito Verificador não confere!");
const QString MsgDvBloco = QStringLiteral("Atenção! Dígito Verificardo não confere!");
const QString MsgBloco12 = QStringLiteral("Atenção! O Bloco da Linha digitável deverá conter 12 dígitos. Por favor verifique.");
const QString MsgBloco1 =
    QStringLiteral("Atenção! O Bloco 1 deve ser preenchido antes de preencher os demais blocos. Por favor verifique.");
const QString MsgCodBarTributoInvalido =
    QStringLiteral("Atenção! Código de Barra Incorreto!\rO código não é de arrecadação (produto, segmento ou tipo de valor).");

// Accepts ASCII 0 to 9 only, so digits of other scripts fail too. An empty text passes, which is
// why callers test the length as well.
bool SoDigitos(const QString &s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A third character of 6 or 7 gives modulus 10; anything else, including a code shorter than three
// characters, gives 11. A barcode, a whole line and a first block share their first three
// characters, so each of them can be passed here.
int ModuloArrecadacao(const QString &codigo)
{
    const QChar k = codigo.size() > 2 ? codigo[2] : QChar();
    return k == QLatin1Char('6') || k == QLatin1Char('7') ? 10 : 11;
}

int CalculaDigitoBloco(const QString &primeiroBloco, const QString &bloco)
{
    // Only the first 11 characters count, so the block may come with or without its own digit. The
    // modulus comes from the first block because later blocks do not hold the kind of value.
    return Rotinas::CalculaDigitoModulo(bloco.left(11), ModuloArrecadacao(primeiroBloco));
}

QString MontaCodBarDaLinhaDigitavel(const QString &linha)
{
    // Positions 9, 20 and 31, the digits of the three fields, are left out, and the general digit
    // at 32 moves to index 4 of the result: 4+1+4+10+5+10+10 = 44. A short line yields a shorter
    // text, not an error, since mid() stops at the end.
    return linha.mid(0, 4) + linha.mid(32, 1) + linha.mid(33, 4) + linha.mid(37, 10) + linha.mid(4, 5) + linha.mid(10, 10)
           + linha.mid(21, 10);
}

QString LinhaDigitavelParaCodBar(const QString &linha)
{
    return linha.size() == 47 ? MontaCodBarDaLinhaDigitavel(linha) : QString();
}

QString CodBarDaLinhaArrecadacao(const QString &linha)
{
    QString c;
    for (int b = 0; b < 4; ++b)
        c += linha.mid(12 * b, 11);
    return c;
}

namespace {

// The general digit of a collection barcode: over positions 1-3 and 5-44.
bool DigitoGeralArrecadacao(const QString &codigo)
{
    // The digit at index 3 is left out of its own calculation, so 43 digits are summed. The caller
    // must have checked the length, because codigo[3] is indexed directly.
    const int d = Rotinas::CalculaDigitoModulo(codigo.left(3) + codigo.mid(4), ModuloArrecadacao(codigo));
    return codigo[3].digitValue() == d;
}

// Needs all 48 digits, as the last index read is 12*3+11 = 47.
bool BlocosArrecadacao(const QString &linha)
{
    for (int b = 0; b < 4; ++b)
        if (CalculaDigitoBloco(linha, linha.mid(12 * b, 12)) != linha[12 * b + 11].digitValue())
            return false;
    return true;
}

} // namespace

std::optional<QString> RecusaCodBarTributo(const QString &codigo)
{
    if (codigo.size() != 44 || !SoDigitos(codigo))
        return MsgQtdCodBarra;
    // Indexing is possible only after the length test above. Since the characters are known to be
    // digits, valor below 6 leaves 6 to 9 as the accepted kinds, and segments 0 and 8 are refused.
    const QChar segmento = codigo[1], valor = codigo[2];
    if (codigo[0] != QLatin1Char('8') || segmento == QLatin1Char('0') || segmento == QLatin1Char('8')
        || valor < QLatin1Char('6'))
        return MsgCodBarTributoInvalido;
    if (!DigitoGeralArrecadacao(codigo))
        return MsgDvTributo;
    return std::nullopt;
}

std::optional<QString> RecusaCodigoBoleto(const QString &codigo, bool linhaDigitavel)
{
    // The leading 8 is tested before any length, because it decides whether a typed line must have
    // 48 digits or 47.
    if (EhArrecadacao(codigo)) {
        if (!linhaDigitavel)
            return RecusaCodBarTributo(codigo);
        if (codigo.size() != 48 || !SoDigitos(codigo))
            return MsgQtdLinha;
        if (!BlocosArrecadacao(codigo))
            return MsgDvBloco;
        // The block digits cover only their own 11 digits; the rebuilt barcode still has to pass
        // the product, segment and general digit checks.
        return RecusaCodBarTributo(CodBarDaLinhaArrecadacao(codigo));
    }
    if (!linhaDigitavel) {
        if (codigo.size() != 44 || !SoDigitos(codigo))
            return MsgQtdCodBarra;
        if (!Rotinas::ValidaDVCodigoBarras(codigo))
            return MsgDvCodBarra;
        return std::nullopt;
    }
    if (codigo.size() != 47 || !SoDigitos(codigo))
        return MsgQtdLinha;
    // The line's general digit is the barcode's: a line that passes its field
    // digits but not this one gives a wrong barcode.
    if (!Rotinas::ValidaLinhaDigitavel(codigo) || !Rotinas::ValidaDVCodigoBarras(LinhaDigitavelParaCodBar(codigo)))
        return MsgDvLinha;
    return std::nullopt;
}

QString CodBarDoCodigo(const QString &codigo)
{
    // Length alone picks the conversion and nothing is verified here. A 44-digit barcode is
    // returned as it is, and so is a text of any other length.
    switch (codigo.size()) {
    case 47: return LinhaDigitavelParaCodBar(codigo);
    case 48: return CodBarDaLinhaArrecadacao(codigo);
    default: return codigo;
    }
}

QDate VencimentoTributo(const QString &codigo, const QDate &emissao)
{
    if (codigo.size() != 44)
        return {};
    // The free field starts at index 23 for segment 6 and at 19 for the others; a date, if there
    // is one, is its first eight characters.
    const QString livre = codigo[1] == QLatin1Char('6') ? codigo.mid(23) : codigo.mid(19);
    const QString data = livre.left(8);
    // Only the length was checked so far, and the free field may hold something other than a date.
    if (!SoDigitos(data))
        return {};
    // Read as year, month, day: "20240315" is 15 March 2024, while "00000000" gives an invalid
    // date and so no due date.
    const QDate d(data.left(4).toInt(), data.mid(4, 2).toInt(), data.mid(6, 2).toInt());
    // A due date equal to the issue date is kept; without a valid issue date, only the calendar
    // decides.
    if (!d.isValid() || (emissao.isValid() && emissao > d))
        return {};
    return d;
}

// Splits without validating, so refusal belongs to RecusaCodBarTributo beforehand.
TCodBarFEBRABAN LeCodBarTributo(const QString &codigo, const QDate &emissao)
{
    TCodBarFEBRABAN r;
    r.codigoBarra = codigo;
    // Taken once from the whole code, since only its first 11 digits contain the kind of value.
    const int modulo = ModuloArrecadacao(codigo);
    QString *blocos[]{&r.linhaDigitavelBloco1, &r.linhaDigitavelBloco2, &r.linhaDigitavelBloco3, &r.linhaDigitavelBloco4};
    for (int b = 0; b < 4; ++b) {
        const QString onze = codigo.mid(11 * b, 11);
        *blocos[b] = onze + QString::number(Rotinas::CalculaDigitoModulo(onze, modulo));
    }
    bool ok = false;
    // Indexes 4 to 14 are the amount in cents: "00000012345" becomes 12345 and then 123.45. Text
    // that is no number leaves the amount at 0.
    const qlonglong centavos = codigo.mid(4, 11).toLongLong(&ok);
    r.Valor = ok ? double(centavos) / 100.0 : 0;
    r.DataVencimento = VencimentoTributo(codigo, emissao);
    return r;
}

} // namespace modalidade
