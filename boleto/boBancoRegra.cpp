#include "boleto/boBancoRegra.h"

#include "boleto/banks/boBancos.h"

#include <algorithm>
#include <atomic>

namespace bo {

namespace {

std::atomic<int> instanciasVivas{0};

void Registrar(TRegistroClassesBanco &ARegistro, TboClasseBanco AClasse)
{
    auto classe = std::make_shared<const TboClasseBanco>(std::move(AClasse));
    ARegistro.RegisterClass(classe->ClassName, [classe] { return std::make_unique<TboRegraBanco>(classe); });
}

} // namespace

TboRegraBanco::TboRegraBanco(std::shared_ptr<const TboClasseBanco> AClasse) : FClasse(std::move(AClasse))
{
    ++instanciasVivas;
}

TboRegraBanco::~TboRegraBanco()
{
    --instanciasVivas;
}

int TboRegraBanco::InstanciasVivas()
{
    return instanciasVivas.load();
}

TRegistroClassesBanco &ClassesBanco()
{
    // Filled on first use, so the classes are there however the library is
    // linked (no reliance on static initialisers of unreferenced units).
    static TRegistroClassesBanco registro = [] {
        TRegistroClassesBanco r;
        for (TboClasseBanco &classe : ClassesBancoSuportadas()) Registrar(r, std::move(classe));
        return r;
    }();
    return registro;
}

void RegistrarClasseBanco(TboClasseBanco AClasse)
{
    Registrar(ClassesBanco(), std::move(AClasse));
}

void RemoverClasseBanco(const QString &AClassName)
{
    ClassesBanco().UnregisterClass(AClassName);
}

QString CodigoRegraBanco(const QString &ACodigoBanco)
{
    // A stored bank code is already three digits.
    if (ACodigoBanco.size() == 3 && std::all_of(ACodigoBanco.begin(), ACodigoBanco.end(), [](QChar c) {
            return c.unicode() >= u'0' && c.unicode() <= u'9';
        }))
        return ACodigoBanco;
    return FormatarCampo(ACodigoBanco, 3);
}

std::unique_ptr<TboRegraBanco> CriarRegraBanco(const QString &ACodigoBanco)
{
    return ClassesBanco().Create(QLatin1String("TboBanco") + CodigoRegraBanco(ACodigoBanco));
}

} // namespace bo
