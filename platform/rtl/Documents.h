#pragma once
// Brazilian taxpayer numbers and amounts in words.
#include <QString>

namespace rtl {

// Digits with blanks, '-' and '.' (and '/' for CNPJ) between them; 11 (CPF)
// or 14 (CNPJ) digits with valid check digits. A text without digits passes.
bool CheckCPF(const QString &text);
bool CheckCNPJ(const QString &text);
// Check digits of the first 9 (CPF) or 12 (CNPJ) digits.
QString CPFCheckDigits(const QString &nineDigits);
QString CNPJCheckDigits(const QString &twelveDigits);

// Amount in Portuguese words with "real"/"reais" and "centavo"/"centavos";
// "" for 0, negatives, and amounts of a trillion or more.
QString ValorPorExtenso(double amount);

} // namespace rtl
