// Bills and taxes paid by their collection barcode: the barcode edit, the
// four blocks of the typeable line, the entry layout and the clear buttons of
// the six bills-and-taxes pages, one member per bank.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Boleto.h"

#include "frame/common/U_TOLVA.h"
#include "modality/CodigoBarras.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/PageControl.h"


using namespace modalidade;

namespace {

// One row per bank, holding the component names through which the shared handlers find that bank's
// controls. `blocos` must hold four names in block order, because the handlers index it from 0 to
// 3 and join the texts in list order.
struct MembroTributo {
    double banco;
    QString codigo;
    QStringList blocos;
    QString vencimento, valor, leiaute, limpaCodigo, limpaBlocos;
    bool focoNoCodigo = false;  // after a block refusal the focus goes to the barcode or block 1
    // When set, the amount read from the barcode goes to VALOR_DOCUMENTO as well as VALOR.
    bool gravaValorDocumento = false;
};

// The list is a function static, built on the first call and kept until the program ends. The
// handlers set in Liga hold references to its elements, so it must not become a temporary or a
// list that changes later.
const QList<MembroTributo> &Membros()
{
    // The first block's name is passed whole because its capitals can differ from the other three,
    // as in EdtLinDig1 beside edtLinDig2 on the 41 page.
    auto blocos = [](const QString &a, const QString &resto) {
        return QStringList{a, "edtLinDig2" + resto, "edtLinDig3" + resto, "edtLinDig4" + resto};
    };
    auto blocosE = [](const QString &resto) {
        return QStringList{"EdtLinDig1" + resto, "EdtLinDig2" + resto, "EdtLinDig3" + resto, "EdtLinDig4" + resto};
    };
    static const QList<MembroTributo> m{
        {33, "edtCodBarraSantanderCtaTriComCodigoBarra",
         blocos("edtLinDig1SantanderCtaTriComCodigoBarra", "SantanderCtaTriComCodigoBarra"),
         "edtDataVencimentoSantanderCtaTriComCodigoBarra", "edtValorSantanderCtaTriComCodigoBarra",
         "rgTipoLayoutSantanderCtaTriComCodigoBarra", "SpeedButton24", "SpeedButton28", false, true},
        {41, "EdtCodBarraBanrisulCtaTriComCodigoBarra",
         blocos("EdtLinDig1BanrisulCtaTriComCodigoBarra", "BanrisulCtaTriComCodigoBarra"),
         "edtDataVencimentoBanrisulCtaTriComCodigoBarra", "edtValorBanrisulCtaTriComCodigoBarra", "RdGTipoLayoutTributosBanrisul",
         "SpeedButton39", "btnBanrisulCodBrrasLimpaLinhaDigitavel", true, false},
        {237, "edtCodBarraBradescoCtaTriComCodigoBarra",
         blocos("edtLinDig1BradescoCtaTriComCodigoBarra", "BradescoCtaTriComCodigoBarra"), "edtDataVencimentoCtaTriComCodigoBarra",
         "edtValorCtaTriComCodigoBarra", "rgTipoLayoutBradescoCtaTriComCodigoBarra", "SpeedButton27", "SpeedButton13", false, false},
        {637, "EdtCodBarraSofisaCtaTriComCodigoBarra", blocosE("SofisaCtaTriComCodigoBarra"),
         "EdtDataVencimentoSofisaCtaTriComCodigoBarra", "edtValorSofisaCtaTriComCodigoBarra", "RdGTipoLayoutTributosSofisa",
         "btnCodBarraSofisaCtaTriComCodigoBarra", "btnSofisaCodBrrasLimpaLinhaDigitavel", true, false},
        {748, "EdtCodBarraSicrediCtaTriComCodigoBarra", blocosE("SicrediCtaTriComCodigoBarra"),
         "EdtDataVencimentoSicrediCtaTriComCodigoBarra", "edtValorSicrediCtaTriComCodigoBarra", "RdGTipoLayoutTributosSicredi",
         "Spb_CodBarraSicrediCtaTriComCodigoBarra", "Spb_SicrediCodBrrasLimpaLinhaDigitavel", false, false},
        {756, "EdtCodBarraSicoobCtaTriComCodigoBarra", blocosE("SicoobCtaTriComCodigoBarra"),
         "EdtDataVencimentoSicoobCtaTriComCodigoBarra", "edtValorSicoobCtaTriComCodigoBarra", "RdGTipoLayoutTributosSicoob",
         "SpeedButton30", "SpeedButton32", false, false},
    };
    return m;
}

// Exact comparison of doubles works here because the codes are small whole numbers. A bank without
// an entry gives nullptr, which callers take as nothing to do.
const MembroTributo *MembroDoBanco(double banco)
{
    for (const MembroTributo &m : Membros())
        if (m.banco == banco)
            return &m;
    return nullptr;
}

// A missing control, or one that cannot take the focus, is passed over, so a refusal still reaches
// its Abort.
void Foca(QWidget *w)
{
    if (ui::TControl *c = ui::AsControl(w); c && c->CanFocus())
        c->SetFocus();
}

// A missing, null or zero issue date becomes a null QDate, which is handed on as it is to the
// barcode readers.
QDate Emissao(const TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    const QVariant v = f.CampoTitulo(QStringLiteral("DATA_EMISSAO"));
    if (!v.isValid() || v.isNull())
        return {};
    const double d = rtl::VarToDateTime(v);
    return d == 0 ? QDate() : rtl::ToQDate(d);
}

// A missing control reads as empty text, so in SaiBloco the joined line stays short of 48 and no
// barcode is built.
QString Texto(const TF_Titulo_Pagar_Detalhe_Modalidade &f, const QString &nome)
{
    auto *e = f.C<ui::TCustomEdit>(nome);
    return e ? e->Text() : QString();
}

void SomenteLeitura(TF_Titulo_Pagar_Detalhe_Modalidade &f, const QString &nome, bool leitura)
{
    U_TOLVA::HabilitaCampoEdicao(f.C(nome), !leitura);
}

// The barcode checked and read into the row; a refusal changes nothing.
void SaiCodigo(TF_Titulo_Pagar_Detalhe_Modalidade &f, const MembroTributo &m, const QString &codigo)
{
    // Leaving an empty edit keeps what the row already holds; the clear button is what nulls the
    // barcode column.
    if (codigo.isEmpty())
        return;
    // The check comes before the first write, and Abort raises, so a refused code leaves the row
    // as it was.
    if (const auto recusa = RecusaCodBarTributo(codigo)) {
        ui::MessageDlg(*recusa, ui::mtError, ui::mbOK);
        rtl::Abort();
    }
    const TCodBarFEBRABAN r = LeCodBarTributo(codigo, Emissao(f));
    f.Poe(QStringLiteral("CODIGO_BARRA_BOLETO"), codigo);
    // A barcode that yields no due date leaves the row's own date in place.
    if (r.DataVencimento.isValid())
        f.Poe(QStringLiteral("DATA_VENCIMENTO_BOLETO"), QDateTime(r.DataVencimento, QTime(0, 0)));
    const QStringList blocos{r.linhaDigitavelBloco1, r.linhaDigitavelBloco2, r.linhaDigitavelBloco3, r.linhaDigitavelBloco4};
    // Columns are numbered from 1 and the list from 0. Block columns the row lacks are skipped,
    // while the whole line below is written without that test.
    for (int i = 0; i < 4; ++i)
        if (f.Campo(QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i + 1)))
            f.Poe(QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i + 1), blocos[i]);
    f.Poe(QStringLiteral("LINHA_DIGITAVEL_BOLETO"), r.Linha());
    f.Poe(QStringLiteral("VALOR"), r.Valor);
    if (m.gravaValorDocumento)
        f.Poe(QStringLiteral("VALOR_DOCUMENTO"), r.Valor);
    // The due date is locked when the barcode supplied it and left open for typing otherwise.
    SomenteLeitura(f, m.vencimento, r.DataVencimento.isValid());
}

// Checks one block on leaving it, then, once the four blocks are complete, turns them into a
// barcode and hands it to SaiCodigo.
void SaiBloco(TF_Titulo_Pagar_Detalhe_Modalidade &f, const MembroTributo &m, const QString &bloco)
{
    auto *g = f.C<ui::TCustomRadioGroup>(m.leiaute);
    // Index 1 is the typeable-line layout; in any other the blocks are not checked.
    if (!g || g->ItemIndex() != 1)
        return;
    const QString texto = Texto(f, bloco);
    if (texto.isEmpty())
        return;
    // Besides refusing bad input, this guarantees that index 11 exists and is a digit for the
    // comparison further down.
    if (texto.size() != 12 || !SoDigitos(texto)) {
        ui::MessageDlg(MsgBloco12, ui::mtWarning, ui::mbOK);
        Foca(f.C(bloco));
        rtl::Abort();
    }
    const QString primeiro = Texto(f, m.blocos[0]);
    // The check digit of each block is computed with block 1 as well, so leaving block 2 while
    // block 1 is still incomplete is refused.
    if (primeiro.size() < 12) {
        ui::MessageDlg(MsgBloco1, ui::mtWarning, ui::mbOK);
        Foca(f.C(m.focoNoCodigo ? m.codigo : bloco));
        rtl::Abort();
    }
    // The twelfth character is the check digit: 123456789012 passes only if the calculation
    // returns 2.
    if (CalculaDigitoBloco(primeiro, texto) != texto[11].digitValue()) {
        ui::MessageDlg(MsgDvBloco, ui::mtError, ui::mbOK);
        Foca(f.C(m.focoNoCodigo ? m.blocos[0] : bloco));
        rtl::Abort();
    }
    QString linha;
    for (const QString &b : m.blocos)
        linha += Texto(f, b);
    // Four blocks of 12 make 48. With three filled the line has 36 characters, and the routine
    // ends quietly to wait for the rest.
    if (linha.size() != 48)
        return;
    // From here the typed line follows the same path as a typed barcode, so the row is filled by
    // the same rules.
    SaiCodigo(f, m, CodBarDaLinhaArrecadacao(linha));
}

void AjustaCamposLayoutTributo(TF_Titulo_Pagar_Detalhe_Modalidade &f, const QString &leiaute)
{
    if (!f.MainTable || !f.MainTable->Active())
        return;
    const MembroTributo *m = MembroDoBanco(f.BancoModalidade());
    if (!m)
        return;
    // "B" opens the barcode edit and locks the blocks; any other value does the reverse.
    const bool linha = leiaute != QLatin1String("B");
    SomenteLeitura(f, m->codigo, linha);
    for (const QString &b : m->blocos)
        SomenteLeitura(f, b, !linha);
    // Uses the barcode stored in the row, not the edit's text, to decide whether the due date is
    // derived and therefore locked.
    SomenteLeitura(f, m->vencimento,
                   VencimentoTributo(f.Valor(QStringLiteral("CODIGO_BARRA_BOLETO")).toString(), Emissao(f)).isValid());
    // The amount is locked in both layouts, since SaiCodigo fills it from the barcode.
    SomenteLeitura(f, m->valor, true);
}

// Climbs from the control through its parents and fails at the first tab sheet whose tab is
// hidden, so nested pages count too. A null widget gives true, which is why the caller tests the
// control first.
bool PaginaVisivel(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *p = qobject_cast<ui::TTabSheet *>(w); p && !p->TabVisible())
            return false;
    return w == nullptr;
}

// Before the row is posted: a barcode on the shown bills-and-taxes page that
// does not pass its checks is refused.
void ConfereCodigoPendente(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    if (!f.MainTable || !f.MainTable->Active())
        return;
    const MembroTributo *m = MembroDoBanco(f.BancoModalidade());
    if (!m || !f.C(m->codigo) || !PaginaVisivel(f.C(m->codigo)))
        return;
    // Reads the row rather than the edit, so the check covers the value about to be posted.
    const QString codigo = f.Valor(QStringLiteral("CODIGO_BARRA_BOLETO")).toString();
    if (codigo.isEmpty())
        return;
    if (const auto recusa = RecusaCodBarTributo(codigo)) {
        ui::MessageDlg(*recusa, ui::mtError, ui::mbOK);
        rtl::Abort();
    }
}

void Liga(TF_Titulo_Pagar_Detalhe_Modalidade &f)
{
    TF_Titulo_Pagar_Detalhe_Modalidade *pf = &f;
    f.Rotinas[QStringLiteral("AjustaCamposLayoutTributo")] = [pf](const QString &l) { AjustaCamposLayoutTributo(*pf, l); };
    AcrescentaPasso(f, QStringLiteral("ConfereCodigosPendentes"), [pf] { ConfereCodigoPendente(*pf); });
    // The loop variable must stay a reference: the handlers capture it, and a copy would be gone
    // after its turn of the loop.
    for (const MembroTributo &m : Membros()) {
        auto *codigo = f.C<ui::TCustomEdit>(m.codigo);
        if (!codigo)
            continue;
        codigo->OnExit = [pf, &m, codigo](QObject *) { SaiCodigo(*pf, m, codigo->Text()); };
        for (const QString &b : m.blocos)
            if (ui::TControl *c = ui::AsControl(f.C(b)))
                c->OnExit = [pf, &m, b](QObject *) { SaiBloco(*pf, m, b); };
        if (auto *g = f.C<ui::TCustomRadioGroup>(m.leiaute))
            g->OnClick = [pf, g](QObject *) {
                // Index 0 gives "B"; everything else, including no selection at -1, gives "L".
                AjustaCamposLayoutTributo(*pf, g->ItemIndex() == 0 ? QStringLiteral("B") : QStringLiteral("L"));
            };
        if (auto *b = f.C<ui::TSpeedButton>(m.limpaCodigo))
            b->OnClick = [pf, codigo](QObject *) {
                codigo->SetText({});
                Foca(codigo);
                // The edit is emptied in any state, but the row is written only while it is being
                // edited or inserted.
                if (pf->EditandoOuInserindo())
                    pf->Poe(QStringLiteral("CODIGO_BARRA_BOLETO"), QVariant());
            };
        if (auto *b = f.C<ui::TSpeedButton>(m.limpaBlocos))
            b->OnClick = [pf, &m](QObject *) {
                for (int i = 0; i < 4; ++i) {
                    if (auto *e = pf->C<ui::TCustomEdit>(m.blocos[i]))
                        e->SetText({});
                    // Each block column is nulled only if the row has it, matching how SaiCodigo
                    // fills them.
                    if (pf->EditandoOuInserindo() && pf->Campo(QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i + 1)))
                        pf->Poe(QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i + 1), QVariant());
                }
                if (pf->EditandoOuInserindo())
                    pf->Poe(QStringLiteral("LINHA_DIGITAVEL_BOLETO"), QVariant());
            };
    }
}

// The initialiser registers Liga under "Tributos" during static initialisation, with no explicit
// call elsewhere in this file.
const bool registrada = RegistraFamiliaModalidade(QStringLiteral("Tributos"), Liga);

} // namespace
