#pragma once
// The file operations the rule classes of banks 104, 341 and 653 publish as
// "GerarRemessa" and "LerRetorno". Each fills the line list of a remittance
// from the collection's titles, or the collection from a return's lines, and
// raises an rtl::Exception that names the title or the line on any failure.
// A failed read leaves the collection's Titulos empty.
#include "platform/rtl/StringList.h"

namespace bo {
class TboCobranca;
}

namespace bo::cnab {

// CNAB 400 of Itaú and of Indusval (one layout, two bank codes).
bool GerarRemessa341(TboCobranca &ACobranca, rtl::TStringList &Remessa);
bool LerRetorno341(TboCobranca &ACobranca, rtl::TStringList &Retorno);
bool GerarRemessa653(TboCobranca &ACobranca, rtl::TStringList &Remessa);
bool LerRetorno653(TboCobranca &ACobranca, rtl::TStringList &Retorno);

// Caixa: the remittance layout by the collection's LayoutArquivo (False for
// laOutro), the return layout by the length of its first line.
bool GerarRemessa104(TboCobranca &ACobranca, rtl::TStringList &Remessa);
bool LerRetorno104(TboCobranca &ACobranca, rtl::TStringList &Retorno);

// Caixa's two layouts on their own.
bool GerarRemessaCNAB240(TboCobranca &ACobranca, rtl::TStringList &Remessa);
bool LerRetornoCNAB240(TboCobranca &ACobranca, rtl::TStringList &Retorno);
bool GerarRemessaCNAB400(TboCobranca &ACobranca, rtl::TStringList &Remessa);
bool LerRetornoCNAB400(TboCobranca &ACobranca, rtl::TStringList &Retorno);

class TSaidaRegistros;

// The remittances above with each record handed to ASaida as it is built, so
// a file is written without its lines held.
bool Remessa341(TboCobranca &ACobranca, TSaidaRegistros &ASaida);
bool Remessa653(TboCobranca &ACobranca, TSaidaRegistros &ASaida);
bool Remessa104(TboCobranca &ACobranca, TSaidaRegistros &ASaida);
bool RemessaCNAB240(TboCobranca &ACobranca, TSaidaRegistros &ASaida);
bool RemessaCNAB400(TboCobranca &ACobranca, TSaidaRegistros &ASaida);

using TRemessaDireta = bool (*)(TboCobranca &ACobranca, TSaidaRegistros &ASaida);
// The form above of a published remittance operation; nullptr for an
// operation that only fills a line list.
TRemessaDireta RemessaDireta(bool (*AOperacao)(TboCobranca &, rtl::TStringList &));

class TLinhasRetorno;

// The returns of 341 and 653 read a line at a time, so a file is read
// without its lines held.
bool Retorno341(TboCobranca &ACobranca, TLinhasRetorno &ALinhas);
bool Retorno653(TboCobranca &ACobranca, TLinhasRetorno &ALinhas);

using TRetornoDireto = bool (*)(TboCobranca &ACobranca, TLinhasRetorno &ALinhas);
// The form above of a published return operation; nullptr for an operation
// that reads a line list.
TRetornoDireto RetornoDireto(bool (*AOperacao)(TboCobranca &, rtl::TStringList &));

// For the rule classes of banks without collection files: the first two
// raise "... não está disponível para o banco %s - %s" with the bank's code
// and name, the third writes and reads nothing and says so with False.
bool RemessaIndisponivel(TboCobranca &ACobranca, rtl::TStringList &Remessa);
bool RetornoIndisponivel(TboCobranca &ACobranca, rtl::TStringList &Retorno);
bool SemArquivos(TboCobranca &ACobranca, rtl::TStringList &Linhas);

} // namespace bo::cnab
