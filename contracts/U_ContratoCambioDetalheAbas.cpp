// Plugs the tabs of the applied values, the discount and interest, the
// payable titles and the financial-product fields into the contract detail.
#include "contracts/U_ContratoCambioDetalheAbas.h"

#include "contracts/U_ContratoCambioDesagio.h"
#include "contracts/U_ContratoCambioDetalhe.h"
#include "contracts/U_ContratoCambioTitulosPagar.h"
#include "contracts/U_ContratoCambioValoresAplicados.h"

#include "frame/common/U_TOLVA.h"

namespace {

// Hands the detail form's events to three tab helpers that share one context. Opening queries,
// computing interest and filling product fields happen in the helpers; only the check on the
// discount amount is done here.
class TAbasContratoCambio : public TExtensaoContratoCambioDetalhe {
public:
    explicit TAbasContratoCambio(TF_ContratoCambioDetalhe &detalhe) : m_detalhe(detalhe)
    {
        // The helpers reach the form through this context. Grava captures the form by reference,
        // so it must not be called once the form is gone.
        contratos::TContratoCambioContexto ctx;
        ctx.Detalhe = &detalhe;
        ctx.Contrato = &detalhe.Contrato();
        ctx.DS_Contrato = detalhe.DS_Contrato;
        ctx.Grava = [&detalhe] { detalhe.Grava(); };
        m_valores = new TContratoCambioValoresAplicados(detalhe.TabValoresAplicados, ctx);
        m_desagio = new TContratoCambioDesagio(detalhe.PanelProdutoFinanceiro, detalhe.tabDesagio, ctx);
        m_desagio->EditBanco = detalhe.DBEditCODIGO_BANCO;
        m_desagio->EditConta = detalhe.DBEditCONTA_CORRENTE;
        m_desagio->EditDataContrato = detalhe.cxDBDateEditDATA_CONTRATO;
        m_titulos = new TContratoCambioTitulosPagar(detalhe.TabTitulosPagarDesagio, ctx);
    }

    void Mostra() override
    {
        // The helper has its own NomeArquivoXls, so a name set on the form after construction
        // reaches it only through this copy at each show.
        m_desagio->NomeArquivoXls = m_detalhe.NomeArquivoXls;
        m_valores->AbreValoresAplicados();
        m_desagio->AbreDesagio();
        m_desagio->EstadoControlesProduto();
    }
    void AbaAtivada(ui::TTabSheet *aba) override
    {
        // The values and titles tabs run their opening call again on each activation, while the
        // discount tab only recalculates interest. Other tabs match no branch and nothing happens.
        if (aba == m_detalhe.TabValoresAplicados)
            m_valores->AbreValoresAplicados();
        else if (aba == m_detalhe.tabDesagio)
            m_desagio->CalculaJuros();
        else if (aba == m_detalhe.TabTitulosPagarDesagio)
            m_titulos->AbreTitulos();
    }
    void alimentaInformacoesProduto() override { m_desagio->alimentaInformacoesProduto(); }
    void LimpaCamposProdutoFinanceiro() override { m_desagio->LimpaCamposProdutoFinanceiro(); }
    void ValorTotalAlterado() override { m_valores->AbreValoresAplicados(); }
    void atribuirCifraMoeda(const QString &sufixo) override { m_valores->atribuirCifraMoeda(sufixo); }
    void ValorDesagioAlterado() override
    {
        // A new contract, or a stored one whose discount differs from what was read.
        db::TQuery &c = m_detalhe.Contrato();
        db::TField &desagio = c.FieldByName(QStringLiteral("VALOR_DESAGIO"));
        // The two amounts are compared as text. A stored 100 changed to 120 updates the bank
        // movement values, 100 typed again does not, and outside insert and edit nothing happens.
        if (c.State() == db::dsInsert
            || (c.State() == db::dsEdit && rtl::VarToStr(desagio.Value()) != rtl::VarToStr(desagio.OldValue())))
            m_detalhe.atualizaValoresMovimentoBancario();
    }

private:
    TF_ContratoCambioDetalhe &m_detalhe;
    TContratoCambioValoresAplicados *m_valores;
    TContratoCambioDesagio *m_desagio;
    TContratoCambioTitulosPagar *m_titulos;
};

} // namespace

void RegistraAbasContratoCambio()
{
    // A local static is initialised once, so a second call finds it set and does not register the
    // factory again.
    static const bool registrado = [] {
        RegistraExtensaoContratoCambioDetalhe(
            [](TF_ContratoCambioDetalhe &d) { return std::make_unique<TAbasContratoCambio>(d); });
        return true;
    }();
    (void)registrado;
}

namespace {
// The comma expression makes the call during static initialisation and then yields true for the
// constant.
const bool naCarga = (RegistraAbasContratoCambio(), true);
} // namespace
