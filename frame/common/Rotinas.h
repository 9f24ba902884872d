#pragma once
// Blanks, zero padding, the boleto barcode and typeable-line check digits,
// modulo 10/11 digits and rounding to n places.
#include <QString>

namespace Rotinas {

QString TiraEspacos(const QString &s);
QString TiraEspacosEsquerda(const QString &s);
QString TiraEspacosDireita(const QString &s);
QString ReplicaCaractere(QChar c, int count);
QString PreencheZerosEsquerda(const QString &s, int width);

// Missing positions of a shorter text count as 0; a longer text is read up to
// its 44th (47th) character. A character that is not a digit raises the
// run time's integer-conversion error.
bool ValidaDVCodigoBarras(const QString &codigoBarras);
bool ValidaLinhaDigitavel(const QString &linhaDigitavel);

QString CalculaDVModulo11Peso7(const QString &digitos);
int CalculaDigitoModulo(const QString &texto, int modulo);
double ArredondaCasas(int casas, double valor);

} // namespace Rotinas
