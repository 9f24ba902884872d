// Entry of a boleto's barcode or typeable line on the boleto page of every
// bank tab: leaving the code edit checks it, Enter checks and splits it, and
// a code typed but never confirmed is checked and split before the save.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Boleto.h"

#include "modality/CodigoBarras.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

using namespace modalidade;

namespace {

void Foca(QWidget *w)
{
    if (ui::TControl *c = ui::AsControl(w); c && c->CanFocus())
        c->SetFocus();
}

int Leiaute(TF_Titulo_Pagar_Detalhe_Modalidade &f, const MembroBoleto &m)
{
    auto *g = f.C<ui::TCustomRadioGroup>(m.leiaute);
    return g ? g->ItemIndex() : -1;
}

// Enter in the code edit: split (the split checks the code first), then the
// barcode and line columns of the tabs that keep them.
void EntraCodigo(TF_Titulo_Pagar_Detalhe_Modalidade &f, const MembroBoleto &m)
{
    auto *edit = f.C<ui::TCustomEdit>(m.codigo);
    const QString codigo = m.aparaEnter ? edit->Text().trimmed() : edit->Text();
    if (codigo.isEmpty() || codigo == QLatin1String("!"))
        return;
    if (!SetarCodBarraBoleto(f) || !m.gravaCodigosEnter)
        return;
    const QString lido = edit->Text();
    f.Poe(QStringLiteral("LINHA_DIGITAVEL_BOLETO"), QVariant());
    f.Poe(QStringLiteral("CODIGO_BARRA_BOLETO"), QVariant());
    if (lido.size() == 44) {
        f.Poe(QStringLiteral("CODIGO_BARRA_BOLETO"), lido);
    } else if (lido.size() == 47 || lido.size() == 48) {
        f.Poe(QStringLiteral("LINHA_DIGITAVEL_BOLETO"), lido);
        f.Poe(QStringLiteral("CODIGO_BARRA_BOLETO"), CodBarDoCodigo(lido));
    }
}

void SaiCodigo(TF_Titulo_Pagar_Detalhe_Modalidade &f, const MembroBoleto &m)
{
    auto *edit = f.C<ui::TCustomEdit>(m.codigo);
    const QString codigo = edit->Text();
    if (m.exigeBanco && !codigo.trimmed().isEmpty()) {
        auto *banco = f.C<ui::TCustomEdit>(m.bancoFornecedor);
        if (banco && banco->Text().trimmed().isEmpty()) {
            ui::MessageBox(QStringLiteral("Informe o banco do fornecedor/pagamento para continuar!"),
                           QStringLiteral(".:: Advertência ::."), ui::MB_ICONWARNING | ui::MB_OK);
            Foca(banco);
            rtl::Abort();
        }
    }
    const bool linha = Leiaute(f, m) == 1;
    if (!codigo.isEmpty() && TipoBoleto(m, f.Modalidade())) {
        if (const auto recusa = RecusaCodigoBoleto(codigo, linha)) {
            ui::MessageDlg(*recusa, ui::mtError, ui::mbOK);
            Foca(edit);
            rtl::Abort();
        }
        if (m.gravaCodBarSaida)
            f.Poe(QStringLiteral("CODIGO_BARRA_BOLETO"), CodBarDoCodigo(codigo));
    }
    if (linha)
        EntraCodigo(f, m);
}

// Before the row is posted: the code of the row's boleto page, when the
// payment type pays a boleto and the code was not split as it stands now.
void ConfereCodigoPendente(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    if (!f.MainTable || !f.MainTable->Active())
        return;
    const MembroBoleto *m = MembroBoletoDoBanco(f.BancoModalidade(), f.leiautePagfor);
    if (!m || !TipoBoleto(*m, f.Modalidade()))
        return;
    auto *edit = f.C<ui::TCustomEdit>(m->codigo);
    if (!edit)
        return;
    const QString codigo = edit->Text();
    if (codigo.trimmed().isEmpty() || codigo == QLatin1String("!")
        || edit->property("modalidadeCodigoSeparado").toString() == codigo)
        return;
    if (m->gravaCodBarSaida) {
        if (const auto recusa = RecusaCodigoBoleto(codigo, Leiaute(f, *m) == 1)) {
            ui::MessageDlg(*recusa, ui::mtError, ui::mbOK);
            rtl::Abort();
        }
        f.Poe(QStringLiteral("CODIGO_BARRA_BOLETO"), CodBarDoCodigo(codigo));
    }
    EntraCodigo(f, *m);
}

void Liga(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    TF_Titulo_Pagar_Detalhe_Modalidade *pf = &f;
    AcrescentaPasso(f, QStringLiteral("ConfereCodigosPendentes"), [pf] { ConfereCodigoPendente(*pf); });
    for (const MembroBoleto &m : MembrosBoleto()) {
        auto *edit = f.C<ui::TCustomEdit>(m.codigo);
        if (!edit)
            continue;
        // A collection code's line has 48 digits.
        edit->SetMaxLength(48);
        edit->OnExit = [pf, &m](QObject *) { SaiCodigo(*pf, m); };
        edit->OnKeyDown = [pf, &m](QObject *, ui::Word &k, ui::TShiftState) {
            if (k == ui::VK_RETURN)
                EntraCodigo(*pf, m);
        };
        if (auto *limpa = f.C<ui::TSpeedButton>(m.limpa); limpa && !m.limpa.isEmpty())
            limpa->OnClick = [edit](QObject *) {
                edit->SetText({});
                Foca(edit);
            };
    }
}

const bool registrada = RegistraFamiliaModalidade(QStringLiteral("CodigoBarras"), Liga);

} // namespace
