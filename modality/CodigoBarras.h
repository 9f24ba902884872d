#pragma once
// Boleto and collection (arrecadação) barcodes and typeable lines as the
// payment-modality form reads them: the checks a code passes before any of
// it reaches the payment instruction, and the conversions between forms.
#include <QDate>
#include <QString>
#include <optional>

namespace modalidade {

// A collection barcode read for a tax or utility payment.
struct TCodBarFEBRABAN {
    QString codigoBarra;
    QString linhaDigitavelBloco1, linhaDigitavelBloco2, linhaDigitavelBloco3, linhaDigitavelBloco4;
    QDate DataVencimento;  // invalid when the code carries none
    double Valor = 0;
    QString Linha() const { return linhaDigitavelBloco1 + linhaDigitavelBloco2 + linhaDigitavelBloco3 + linhaDigitavelBloco4; }
};

extern const QString MsgQtdCodBarra, MsgQtdLinha, MsgDvCodBarra, MsgDvLinha, MsgDvTributo, MsgDvBloco, MsgBloco12,
    MsgBloco1, MsgCodBarTributoInvalido;

bool SoDigitos(const QString &s);
// Collection codes start with the product identification 8.
inline bool EhArrecadacao(const QString &codigo) { return codigo.startsWith(QLatin1Char('8')); }
// The modulus of a collection code's digits, by its kind of value (third character).
int ModuloArrecadacao(const QString &codigo);

// The check digit of a block of a collection line, under the modulus that
// the first block's kind of value gives.
int CalculaDigitoBloco(const QString &primeiroBloco, const QString &bloco);

// A 47-digit boleto line as its 44-digit barcode; empty for any other length.
QString LinhaDigitavelParaCodBar(const QString &linha);
// The same rearrangement of whatever it gets.
QString MontaCodBarDaLinhaDigitavel(const QString &linha);
// The 44-digit barcode of a 48-digit collection line (four blocks of 11 digits and their digit).
QString CodBarDaLinhaArrecadacao(const QString &linha);

// Why a code typed on a boleto page is refused (the message), nothing when
// it is sound: a boleto barcode (44 digits) or line (47), or a collection
// barcode (44) or line (48) when it starts with 8.
std::optional<QString> RecusaCodigoBoleto(const QString &codigo, bool linhaDigitavel);
// The 44-digit barcode of a code that RecusaCodigoBoleto accepts.
QString CodBarDoCodigo(const QString &codigo);

// Why a collection barcode is refused: 44 digits, product 8, a known
// segment and kind of value, and its general digit.
std::optional<QString> RecusaCodBarTributo(const QString &codigo);
// The blocks, amount and due date of a collection barcode; the due date
// counts only when the title was not issued after it.
TCodBarFEBRABAN LeCodBarTributo(const QString &codigo, const QDate &emissao);
// The due date the free field of a 44-character code carries; invalid when none.
QDate VencimentoTributo(const QString &codigo, const QDate &emissao);

} // namespace modalidade
