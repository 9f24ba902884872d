#pragma once
// Brazilian taxpayer numbers, PIX keys and amounts in words.
#include <QString>

namespace rtl {

// Digits with blanks, '-' and '.' (and '/' for CNPJ) between them; 11 (CPF)
// or 14 (CNPJ) digits with valid check digits. A text without digits passes.
bool CheckCPF(const QString &text);
bool CheckCNPJ(const QString &text);
// Check digits of the first 9 (CPF) or 12 (CNPJ) digits.
QString CPFCheckDigits(const QString &nineDigits);
QString CNPJCheckDigits(const QString &twelveDigits);
// Bare digits only: exactly 11 (14) with valid check digits, not all alike.
bool ValidarCPF(const QString &digits);
bool ValidarCNPJ(const QString &digits);

// The kind a PIX key has by its form (trimmed): an e-mail of at most 77
// characters, "+55" with 10 or 11 digits, a random key of the 8-4-4-4-12
// hexadecimal form, a valid CPF or CNPJ; anything else, and an empty key, is
// none.
enum class TPxPixTipoChave { tchNenhuma, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };
TPxPixTipoChave DetectarTipoChave(const QString &chave);

// Amount in Portuguese words with "real"/"reais" and "centavo"/"centavos";
// "" for 0, negatives, and amounts of a trillion or more.
QString ValorPorExtenso(double amount);

} // namespace rtl
