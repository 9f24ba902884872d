#pragma once
// The payable-title screens as the contract detail drives them: the title
// browse, created unseen as holder of the title query, and the title detail
// it owns. The payables subsystem registers the real ones; the contract
// detail reaches them only through this.
#include <QString>
#include <functional>
#include <memory>

class QWidget;
namespace db {
class TQuery;
}
namespace ui {
class TForm;
}

namespace contratos {

class ITituloPagarContrato {
public:
    // Releasing it releases the browse, which frees the detail it owns.
    virtual ~ITituloPagarContrato() = default;
    // The browse's title query and company list.
    virtual db::TQuery &Q_TituloPagar() = 0;
    virtual db::TQuery &Q_Empresa() = 0;
    // The company list opened again, before the title query is.
    virtual void AbreEmpresas() = 0;
    virtual void SetSQL_INICIAL_Filtro(const QString &sql) = 0;
    // The title detail, whose controls are switched by name before it is shown.
    virtual ui::TForm &F_Titulo_Pagar_Detalhe() = 0;
    virtual void SetAtivaOuDesativa(bool ativa) = 0;
};

// Creates the title browse (owned by `owner`) into its global instance.
using FabricaTituloPagarContrato = std::function<std::unique_ptr<ITituloPagarContrato>(QWidget *owner)>;
void RegistraTituloPagarContrato(FabricaTituloPagarContrato fabrica);
// Raises when nothing is registered.
std::unique_ptr<ITituloPagarContrato> CriaTituloPagarContrato(QWidget *owner);

} // namespace contratos
