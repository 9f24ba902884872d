#pragma once
// Bank rule classes: one class "TboBanco" + three-digit code per bank, found
// by name, each publishing its operations by name. The engine asks for an
// operation by its name only, so adding a bank is adding one rule unit and
// one line of the class table (boleto/banks/boBancos.cpp).
#include "boleto/boCobranca.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Exceptions.h"

#include <QString>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace bo {

class TboCobranca;  // the remittance and return file of boleto/cnab

// Signatures of the published operations; rule classes hold no state, so the
// operations are plain functions.
using TGetNomeBanco = QString (*)();
using TCalcularDigitoNossoNumero = QString (*)(const TboTitulo &ATitulo);
using TGetCampoLivreCodigoBarra = QString (*)(const TboTitulo &ATitulo);
using TFormatarBoleto = void (*)(const TboTitulo &ATitulo, QString &AAgenciaCodigoCedente,
                                 QString &ANossoNumero, QString &ACarteira,
                                 QString &AEspecieDocumento, QString &AUsoBanco);
using TGerarRemessa = bool (*)(TboCobranca &ACobranca, rtl::TStringList &Remessa);
using TLerRetorno = bool (*)(TboCobranca &ACobranca, rtl::TStringList &Retorno);
using TDataJuliano = int (*)(rtl::TDateTime DT);

// Operations of equal signature share one alternative; the name tells them apart.
static_assert(std::is_same_v<TCalcularDigitoNossoNumero, TGetCampoLivreCodigoBarra>);
static_assert(std::is_same_v<TGerarRemessa, TLerRetorno>);
using TMetodoPublicado = std::variant<TGetNomeBanco, TCalcularDigitoNossoNumero, TFormatarBoleto,
                                      TGerarRemessa, TDataJuliano>;

struct TMetodo {
    const char *Nome;
    TMetodoPublicado Endereco;
};

// A rule class: its name and its published-method table.
struct TboClasseBanco {
    QString ClassName;
    std::vector<TMetodo> Metodos;
};

// An instance of a rule class; it exists only to reach the method table
// and is freed by the dispatch on every path.
class TboRegraBanco {
public:
    explicit TboRegraBanco(std::shared_ptr<const TboClasseBanco> AClasse);
    ~TboRegraBanco();
    TboRegraBanco(const TboRegraBanco &) = delete;
    TboRegraBanco &operator=(const TboRegraBanco &) = delete;

    const QString &ClassName() const { return FClasse->ClassName; }
    // nullptr when the class does not publish an operation of that exact name
    // and signature.
    template <class Fn>
    Fn MethodAddress(const QString &ANome) const
    {
        for (const TMetodo &m : FClasse->Metodos)
            if (ANome == QLatin1String(m.Nome))
                if (const Fn *fn = std::get_if<Fn>(&m.Endereco)) return *fn;
        return nullptr;
    }

    // Instances alive at this moment (the dispatch leaves none behind).
    static int InstanciasVivas();

private:
    std::shared_ptr<const TboClasseBanco> FClasse;
};

using TRegistroClassesBanco = rtl::TClassRegistry<TboRegraBanco>;

// The registry, filled with the rule classes of every supported bank on
// first use and unchanged after, except by RegistrarClasseBanco.
TRegistroClassesBanco &ClassesBanco();
// Registers a further class, replacing one of the same name; tests use it to
// reach the messages of a class that lacks an operation.
void RegistrarClasseBanco(TboClasseBanco AClasse);
void RemoverClasseBanco(const QString &AClassName);

// The three-digit code under which a bank's rules are looked up.
QString CodigoRegraBanco(const QString &ACodigoBanco);

// Creates the rule object of a bank, nullptr when the bank has no rules.
std::unique_ptr<TboRegraBanco> CriarRegraBanco(const QString &ACodigoBanco);

// Runs operation AOperacao of the bank's rules. Raises rtl::Exception with
// ASemClasse or ASemOperacao, "%s" replaced by the three-digit code, when the
// bank has no rules or the rules lack the operation.
template <class Fn, class... Args>
auto ChamarOperacaoBanco(const QString &ACodigoBanco, const QString &AOperacao,
                         const QString &ASemClasse, const QString &ASemOperacao, Args &&...AArgs)
{
    const QString codigo = CodigoRegraBanco(ACodigoBanco);
    std::unique_ptr<TboRegraBanco> regra = CriarRegraBanco(codigo);
    if (!regra) throw rtl::Exception(QString(ASemClasse).replace(QLatin1String("%s"), codigo));
    Fn fn = regra->template MethodAddress<Fn>(AOperacao);
    if (!fn) throw rtl::Exception(QString(ASemOperacao).replace(QLatin1String("%s"), codigo));
    return fn(std::forward<Args>(AArgs)...);
}

// The same, without messages: false when the bank has no rules or lacks the
// operation (the printed boleto then keeps its prepared texts).
template <class Fn, class... Args>
bool TentarOperacaoBanco(const QString &ACodigoBanco, const QString &AOperacao, Args &&...AArgs)
{
    std::unique_ptr<TboRegraBanco> regra = CriarRegraBanco(ACodigoBanco);
    if (!regra) return false;
    Fn fn = regra->template MethodAddress<Fn>(AOperacao);
    if (!fn) return false;
    fn(std::forward<Args>(AArgs)...);
    return true;
}

} // namespace bo
