// The payable-title screens as the contract detail reaches them.
#include "contracts/ITituloPagarContrato.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

namespace titulopagar {
// Registers the browse and detail with the contract screens (done at load).
void RegistraTelasContrato();
}

namespace {

class TTituloPagarContrato : public contratos::ITituloPagarContrato {
public:
    explicit TTituloPagarContrato(QWidget *owner)
    {
        // Only one browse exists at a time, so an earlier one is released first. The global is
        // cleared before Free, so nothing reaches the old form through it while it is being
        // released.
        if (F_Titulo_Pagar) {
            auto *antigo = F_Titulo_Pagar;
            F_Titulo_Pagar = nullptr;
            antigo->Free();
        }
        F_Titulo_Pagar = ui::TForm::Create<TF_Titulo_Pagar>(owner);
        m_browse = F_Titulo_Pagar;
    }
    ~TTituloPagarContrato() override
    {
        // `m_browse` is a QPointer and turns null if the owner has already deleted the form, which
        // prevents a second release. The global is cleared only while it still points to this
        // browse, so that another one put there later is left alone.
        if (m_browse) {
            if (F_Titulo_Pagar == m_browse)
                F_Titulo_Pagar = nullptr;
            m_browse->Free();
        }
    }
    db::TQuery &Q_TituloPagar() override { return m_browse->Q_TituloPagar; }
    db::TQuery &Q_Empresa() override { return m_browse->Q_Empresa; }
    void AbreEmpresas() override { m_browse->AbreEmpresas(); }
    void SetSQL_INICIAL_Filtro(const QString &sql) override { m_browse->SQL_INICIAL_Filtro = sql; }
    ui::TForm &F_Titulo_Pagar_Detalhe() override { return *::F_Titulo_Pagar_Detalhe; }
    void SetAtivaOuDesativa(bool ativa) override { ::F_Titulo_Pagar_Detalhe->AtivaOuDesativa = ativa; }

private:
    QPointer<TF_Titulo_Pagar> m_browse;
};

// The constant exists for its initialiser, which makes the registration run during static
// initialisation.
const bool registrado = [] {
    titulopagar::RegistraTelasContrato();
    return true;
}();

} // namespace

void titulopagar::RegistraTelasContrato()
{
    contratos::RegistraTituloPagarContrato(
        [](QWidget *owner) -> std::unique_ptr<contratos::ITituloPagarContrato> {
            return std::make_unique<TTituloPagarContrato>(owner);
        });
}
