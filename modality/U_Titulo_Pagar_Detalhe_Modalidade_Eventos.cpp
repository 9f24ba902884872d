// The showing, the save, the paying bank and the handlers that re-run the
// field rules: payment-type combos, FGTS boxes, layout groups, radio groups.
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "banks/U_Banco.h"
#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal.h"
#include "modality/GruposModalidade.h"
#include "modality/RegrasCampos.h"
#include "modality/TrocaModalidade.h"
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Paginas.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Render.h"

using namespace modalidade;

namespace {

bool Vazio(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }
const QString Cnab240 = QStringLiteral("CNAB 240");
const QString TituloOpcao = QStringLiteral(".:: Opção Não Disponível ::.");

// The row's account columns a new row takes from its supplier, each read
// on its own (a column the supplier's table refuses leaves only that field).
const QList<QPair<const char *, const char *>> ContaDoFornecedor{
    {"codigo_banco_fornecedor", "codigo_banco"},       {"conta_corrente_fornecedor", "conta_corrente_fornecedor"},
    {"digito_conta_fornecedor", "digito_conta_corrente"}, {"codigo_agencia_fornecedor", "codigo_agencia"},
    {"digito_agencia_fornecedor", "digito_agencia"}};

// Builds the read of one supplier column by supplier code without running it. Table, key column
// and empty condition repeat the BuscaCampo call in FormShow; keep the two in step, so that what
// is read ahead is what the showing then asks for.
std::pair<QString, U_TOLVA::Binds> LeituraFornecedor(const char *coluna, const QVariant &fornecedor)
{
    return U_TOLVA::LeituraCampo(QStringLiteral("TOLVA_MAT.Fornecedor"), QString::fromLatin1(coluna),
                                 QStringLiteral("Codigo_Fornecedor"), {}, fornecedor);
}

// The bank counterpart of LeituraFornecedor. The condition is left empty for the favoured party's
// bank and is BancoComRemessa for the paying bank, matching the lookups made later by NomeBanco
// and DBEdit2Exit.
std::pair<QString, U_TOLVA::Binds> LeituraBanco(const char *coluna, const QVariant &banco, const QString &condicao = {})
{
    return U_TOLVA::LeituraCampo(QStringLiteral("TOLVA_FIN.BANCO"), QString::fromLatin1(coluna), QStringLiteral("CODIGO_BANCO"),
                                 condicao, banco);
}

// The paying bank's exit: its name and layout among the banks that send
// electronic payments.
const QString BancoComRemessa = QStringLiteral(" REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL ");

// Runs a control's exit or click handler by hand, without moving the focus. A missing control or
// an unassigned handler makes it do nothing. The sender is passed apart from the control because
// the two can differ: rg_Linha_Barra runs the exit of edBanco with itself as sender.
void Dispara(ui::TControl *c, bool exit, QObject *remetente)
{
    if (!c)
        return;
    const ui::TNotifyEvent &e = exit ? c->OnExit : c->OnClick;
    if (e)
        e(remetente);
}

} // namespace

// ---- rules resolved elsewhere, applied here

namespace {
// Carries out a rule set in a fixed order: first the column values, then the actions on controls,
// then the calls. The called routines therefore meet the row and the controls as the rule has just
// left them; moving the calls up would let them work on the old values.
void Executa(TF_Titulo_Pagar_Detalhe_Modalidade &f, const Regras &r)
{
    for (const Gravacao &g : r.gravacoes)
        f.Poe(g.coluna, g.valor);
    // The names AplicaRegras hands back are gathered instead of stopping the rule. The contains
    // test keeps one entry for a name, although the same rules run again with every change of
    // payment type.
    for (const QString &n : AplicaRegras(&f, r.acoes))
        if (!f.NomesDesconhecidos.contains(n))
            f.NomesDesconhecidos << n;
    // Three routine names are mapped to members here, and their argument is dropped. Whatever else
    // a rule names goes to ExecutaRotina together with its argument, so a new routine needs no
    // branch here if ExecutaRotina knows it.
    ExecutaChamadas(&f, r.chamadas, [&f](const QString &rotina, const QString &argumento) {
        if (rotina == QLatin1String("AjustaCamposModalidade"))
            f.AjustaCamposModalidade();
        else if (rotina == QLatin1String("BuscaBancoFavorecido"))
            f.BuscaBancoFavorecido();
        else if (rotina == QLatin1String("Q_Grid.Close"))
            f.Q_Grid.Close();
        else
            f.ExecutaRotina(rotina, argumento);
    });
}
} // namespace

// ---- the page layouts of the older Bradesco and HSBC tabs

namespace {

// Lays out the PagFor page of a payment type from the table behind PaginaPagforDe. A code without
// an entry returns before anything is touched, so the page shown before stays. The optional
// settings have three states: on, off, and absent, which leaves the control as it is.
void LeiautePagfor(TF_Titulo_Pagar_Detalhe_Modalidade &f, const QString &codigo)
{
    const PaginaPagfor *p = PaginaPagforDe(codigo);
    if (!p)
        return;
    f.C<ui::TPageControl>("PageControl2")->SetVisible(true);
    // Of the four sheets, the one whose name equals p->pagina gets its tab and the other three
    // lose theirs. The bound is written by hand and has to follow the length of PaginasPagfor.
    for (int i = 0; i < 4; ++i)
        f.C<ui::TTabSheet>(PaginasPagfor[i])->SetTabVisible(PaginasPagfor[i] == p->pagina);
    auto *pagina = f.C<ui::TTabSheet>(p->pagina);
    pagina->PageControl()->SetActivePage(pagina);
    // An entry without a caption leaves the one the sheet already has, which may come from an
    // earlier payment type.
    if (!p->legenda.isEmpty())
        pagina->SetCaption(p->legenda);
    if (p->limpaInstrucao)
        f.C<ui::TCustomEdit>("Edit1")->SetText({});
    if (p->valorEditavel)
        U_TOLVA::HabilitaCampoEdicao(f.C("DBEdit1"), *p->valorEditavel);
    // Shows or hides a label and its control as a pair, so neither is left alone on the page. An
    // absent setting changes neither of them.
    auto mostra = [&f](std::optional<bool> on, const char *a, const char *b) {
        if (on)
            for (const char *n : {a, b})
                ui::AsControl(f.C(n))->SetVisible(*on);
    };
    mostra(p->documento, "Label45", "AdrockRadioGroup5");
    mostra(p->horaSaldo, "Label3", "AdrockDBDateTimeEdit1");
    mostra(p->horaSaldoDoc, "Label2", "AdrockDBDateTimeEdit4");
    // The type group is enabled first and its click handler run, so CliqueTipoDocTed applies the
    // states that belong to the option now selected. Groups 3 and 4 are enabled after that, and so
    // end up enabled whatever the click's rules did to them.
    if (p->doc) {
        auto *tipo = f.C<ui::TCustomRadioGroup>("AdrockRadioGroup2");
        tipo->SetEnabled(true);
        Dispara(tipo, false, tipo);
        f.C<ui::TCustomRadioGroup>("AdrockRadioGroup3")->SetEnabled(true);
        f.C<ui::TCustomRadioGroup>("AdrockRadioGroup4")->SetEnabled(true);
    }
    // Type "01" gets document type "05" on a new row alone; a row opened for editing keeps the
    // value it was saved with.
    if (codigo == QLatin1String("01") && f.Inserindo())
        f.Poe(QStringLiteral("TIPO_DOCUMENTO"), QStringLiteral("05"));
    // An empty bank code converts to 0 and fails this test, so the exit of edBanco runs just for a
    // row that already names the favoured party's bank.
    if (p->exitBanco && f.Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).toDouble() > 0)
        Dispara(f.C<ui::TDBEdit>("edBanco"), true, f.C("edBanco"));
}

// Does for the two HSBC sheets what LeiautePagfor does for the PagFor ones, with the same early
// return for an unlisted code. The caption is written here without a test for empty, which is why
// AplicaTroca puts an item's own caption on afterwards.
void LeiauteHsbc(TF_Titulo_Pagar_Detalhe_Modalidade &f, const QString &codigo)
{
    const PaginaHsbc *p = PaginaHsbcDe(codigo);
    if (!p)
        return;
    f.C<ui::TPageControl>("PageControl3")->SetVisible(true);
    for (const char *n : {"TabSheet1", "TabSheet2"})
        f.C<ui::TTabSheet>(n)->SetTabVisible(p->pagina == QLatin1String(n));
    auto *pagina = f.C<ui::TTabSheet>(p->pagina);
    pagina->PageControl()->SetActivePage(pagina);
    pagina->SetCaption(p->legenda);
    // Switches a group of edits between writable and read-only and keeps the colour in step:
    // clWindow when writable, clMenu when not. With an absent setting both the state and the
    // colour stay as they were.
    auto edita = [&f](std::optional<bool> on, std::initializer_list<const char *> nomes) {
        if (!on)
            return;
        for (const char *n : nomes) {
            auto *e = f.C<ui::TCustomEdit>(n);
            e->SetReadOnly(!*on);
            e->SetColor(*on ? ui::clWindow : ui::clMenu);
        }
    };
    if (p->finalidade)
        f.C<ui::TCustomRadioGroup>("AdrockDBRadioGroup12")->SetReadOnly(!*p->finalidade);
    edita(p->agencia, {"DBEdit7", "DBEdit9"});
    edita(p->conta, {"DBEdit8", "DBEdit10"});
    edita(p->valor, {"DBEdit3"});
    if (p->previdencia)
        for (const char *n : {"Label17", "DBEdit11", "DBText4", "SpeedButton9"})
            ui::AsControl(f.C(n))->SetVisible(*p->previdencia);
    if (p->exitBanco && f.Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).toDouble() > 0)
        Dispara(f.C<ui::TDBEdit>("DBEdit13"), true, f.C("DBEdit13"));
}

} // namespace

// ---- showing

void TF_Titulo_Pagar_Detalhe_Modalidade::PreparaEmpresaLocal()
{
    // The query is closed before its parameter changes, so a result of an earlier title is not
    // taken for this one's. It is prepared here but not opened; the code that needs the company,
    // or the read-ahead, runs it.
    Q_EmpresaLocal.Close();
    Q_EmpresaLocal.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(CampoTitulo(QStringLiteral("CODIGO_EMPRESA_LOCAL")).toDouble());
}

void TF_Titulo_Pagar_Detalhe_Modalidade::PreparaPerifericos(qint64 empresa)
{
    // Closed before rebinding, as in PreparaEmpresaLocal, and likewise left unopened. The terminal
    // name is put in upper case before it is bound to ESTACAO.
    Q_ParametroPerifericos.Close();
    Q_ParametroPerifericos.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(empresa);
    Q_ParametroPerifericos.ParamByName(QStringLiteral("ESTACAO")).SetAsString(U_TOLVA::NomeTerminal().toUpper());
}

// Collects, without running them, the reads the showing is about to make. Statements with their
// binds go into leituras; the form's own queries go into proprias as pointers, which stay valid
// because those queries are members. A change in what FormShow or the steps under it read should
// be followed here.
void TF_Titulo_Pagar_Detalhe_Modalidade::LeiturasDaExibicao(QList<std::pair<QString, U_TOLVA::Binds>> &leituras,
                                                            std::vector<db::TQuery *> &proprias)
{
    // A form over a row at rest refuses the show's first change: it reads none of these.
    if (!MainTable || (MainTable->State() != db::dsEdit && MainTable->State() != db::dsInsert))
        return;
    // Itaú's favoured party's panel is never hidden, only its page: the
    // favoured party's steps read the paying company on every bank's page,
    // twice, the supplier's bank named between them. A read the show then
    // leaves goes stale with the action.
    PreparaEmpresaLocal();
    proprias.push_back(&Q_EmpresaLocal);
    // With no supplier bank on the row there is no name to look up, and the read is left out.
    if (const QVariant codigo = Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR")); !Vazio(codigo))
        leituras.append(LeituraBanco("NOME", codigo));
    proprias.push_back(&Q_EmpresaLocal);
    U_TOLVA::AntecipaEmpresaSessao(leituras);
    // A new row's account columns still empty now; one the show fills
    // meanwhile is not read, its answer going stale with the action.
    if (Inserindo()) {
        const QVariant fornecedor = CampoTitulo(QStringLiteral("Codigo_Fornecedor"));
        // Uses the same column list and the same test for empty text as the loop in FormShow. A
        // new row with two of the five columns already filled yields three supplier reads.
        for (const auto &[coluna, doFornecedor] : ContaDoFornecedor)
            if (Valor(QString::fromLatin1(coluna)).toString().isEmpty())
                leituras.append(LeituraFornecedor(doFornecedor, fornecedor));
    }
    // The company of the session may not be known yet; then the optional is empty and the
    // peripherals query is not read ahead.
    if (const std::optional<double> empresa = U_TOLVA::EmpresaProvavelSessao()) {
        PreparaPerifericos(qint64(*empresa));
        proprias.push_back(&Q_ParametroPerifericos);
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AntecipaExibicao()
{
    QList<std::pair<QString, U_TOLVA::Binds>> leituras;
    std::vector<db::TQuery *> proprias;
    LeiturasDaExibicao(leituras, proprias);
    if (!leituras.isEmpty() || !proprias.empty())
        U_TOLVA::AntecipaConsultas(leituras, proprias);
}

// Prepares the form for the current row, and the order counts. MainTable and leiautePagfor are set
// before MostraTabBanco runs; the page layouts follow the inherited showing; the supplier's
// account fills a new row before the PIX types clear theirs. The locks come after the last routine
// that may change a control's state, so nothing here enables again what they closed.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormShow(QObject *Sender)
{
    FirstTabField = DBEdit2;
    // The table is borrowed from the detail form. When the screen is opened on its own there is no
    // detail and MainTable stays as it was, which is why the steps below test it for null.
    if (m_detalhe)
        MainTable = &m_detalhe->Q_Titulo_Modalidade;
    if (MainTable && DS_Titulo_Modalidade.DataSet() != MainTable)
        DS_Titulo_Modalidade.SetDataSet(MainTable);
    // A lock left by a closed invoice shown before is lifted; the rules below set the states again.
    if (m_travado)
        Trava(false);
    // The button and its menu item go together: new rows can be started only while
    // UtilizaDevolucao() is 0. This has to come after Trava(false), which enables both.
    B_Novo->SetEnabled(UtilizaDevolucao() == 0);
    Novo1->Enabled = UtilizaDevolucao() == 0;
    // A row in edit brings its stored layout with it. For a new row leiautePagfor is not touched
    // here; DBEdit2Exit sets it once a paying bank is given.
    if (MainTable && MainTable->State() == db::dsEdit)
        if (db::TField *l = Campo(QStringLiteral("LEIAUTE_PAGFOR")))
            leiautePagfor = l->AsString();
    C<ui::TPanel>("pnlPagadorItau")->SetVisible(false);
    AntecipaExibicao();
    MostraTabBanco();
    TF_DetailGrid2::FormShow(Sender);
    Q_Grid.Close();
    const QString tipo = Modalidade();
    // Left out for "45" and "47", the two types whose bank and account columns may be cleared
    // further down.
    if (tipo != QLatin1String("45") && tipo != QLatin1String("47") && !C<ui::TCustomEdit>("DBEdit19")->Text().isEmpty())
        Dispara(C<ui::TDBEdit>("DBEdit19"), true, C("DBEdit19"));
    // The form can be shown again for another row, so the barcode boxes are emptied; otherwise the
    // digits typed for the earlier instruction would still stand in them.
    for (const char *n : {"ed_Codigo_Barra", "edtCodBarHSBC", "edtCodBarBB", "edtCodBarReal", "edtCodBarUnb", "edtCodBarCtb",
                          "edtCodBarItau", "edtCodBarSantander", "edtCodBarBradesco"})
        C<ui::TCustomEdit>(n)->SetText({});
    // The layout groups go back to their first option for the same reason.
    for (const char *n : {"rg_Linha_Barra", "rgTipoLayoutHSBC", "rgTipoLayoutBB", "rgTipoLayoutReal", "rgTipoLayoutUnb",
                          "rgTipoLayoutCtb", "rgTipoLayoutItau", "rgTipoLayoutSantander", "rgTipoLayoutBradesco",
                          "RdGTipoLayoutSicoob", "RdGTipoLayoutTributosSicoob", "rgTipoLayoutSantanderCtaTriComCodigoBarra",
                          "rgTipoLayoutBradescoCtaTriComCodigoBarra"})
        C<ui::TCustomRadioGroup>(n)->SetItemIndex(0);
    // The PagFor pages belong to the Bradesco tab only while the layout is not "CNAB 240". At most
    // one of the two older layouts is applied in a showing.
    if (C<ui::TTabSheet>("TabBradesco")->TabVisible() && leiautePagfor != Cnab240)
        LeiautePagfor(*this, Modalidade());
    else if (C<ui::TTabSheet>("TabHSBC")->TabVisible())
        LeiauteHsbc(*this, Modalidade());
    C<ui::TTabSheet>("TabPix")->SetTabVisible(false);
    // Acts only for bank 1 and a row being edited or inserted. It goes first because it may write
    // columns, and AjustaCamposModalidade should then work on those values.
    AjustaModalidadeBrasil();
    AjustaCamposModalidade();

    if (Inserindo()) {
        for (const auto &[coluna, doFornecedor] : ContaDoFornecedor) {
            try {
                // Tested column by column, so a value the steps above have already put in the row
                // wins over the supplier's.
                if (Valor(coluna).toString().isEmpty()) {
                    const QVariant v = U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_MAT.Fornecedor"), doFornecedor,
                                                           QStringLiteral("Codigo_Fornecedor"), {},
                                                           CampoTitulo(QStringLiteral("Codigo_Fornecedor")));
                    // A null answer is written as an empty value; anything else goes in as text,
                    // so a numeric bank code of 237 reaches Poe as "237".
                    Poe(coluna, v.isNull() ? QVariant() : QVariant(v.toString()));
                }
            } catch (...) {
                // A supplier column that cannot be read leaves the field as it is.
            }
        }
    }
    // Read again instead of reusing tipo, because the rules run since then may have changed the
    // payment type.
    const QString tipoFinal = Modalidade();
    // A Banrisul transfer of kind "Dados Bancários" pays to the account itself: it keeps it.
    const bool pagaNaConta = BancoModalidade() == 41 && Valor(QStringLiteral("TIPO_CHAVE")).toString() == QLatin1String("05");
    // Type "45" drops the account on new and edited rows alike, except for bank 41 with key kind
    // "05". Type "47" drops it only in edit, so a new "47" row keeps the supplier's account filled
    // in just above.
    if ((tipoFinal == QLatin1String("45") && !pagaNaConta) ||
        (tipoFinal == QLatin1String("47") && MainTable->State() == db::dsEdit)) {
        QStringList limpa{"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                          "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"};
        // The two types also drop each other's data: "45" clears the QR code and keeps the key,
        // "47" clears the key and its kind and keeps the QR code. Columns the table lacks are
        // passed over by the Campo test below.
        limpa << (tipoFinal == QLatin1String("45") ? QStringList{"PIX_QRCODE"} : QStringList{"TIPO_CHAVE", "CHAVE_PIX"});
        for (const QString &c : limpa)
            if (Campo(c))
                Poe(c, QVariant());
    }
    const QVariant favorecido = CampoTitulo(QStringLiteral("CODIGO_FAVORECIDO"));
    // A null, empty or zero favoured party code all mean that the title pays its own supplier's
    // account, and only then is the button enabled. AjustaAtualizaFornecedor runs next and may
    // still change that.
    B_AtualizaCadForn->SetEnabled(Vazio(favorecido) || favorecido.toDouble() == 0);
    ExecutaRotina(QStringLiteral("AjustaAtualizaFornecedor"));
    ExecutaRotina(QStringLiteral("ConfiguraLeitorCodBar"));
    if (NotaEntradaFechada())
        Trava(true);
    if (favorecido.toDouble() > 0)
        TravaFavorecido();
    // Taken at the very end, so that it holds the bank as the showing leaves it, after defaults
    // and clearing. An empty bank gives 0.
    NovoCodBanco = Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).toDouble();
}

// The instruction of a closed purchase invoice is shown, not changed: its
// controls, combos, buttons and shortcuts are locked.
void TF_Titulo_Pagar_Detalhe_Modalidade::Trava(bool trava)
{
    // Remembered for two later steps: the next FormShow lifts the lock if it is set, and FormClose
    // cancels the row instead of letting it be saved.
    m_travado = trava;
    // Sheet by sheet: the walk does not enter a page control's pages by itself.
    for (ui::TTabSheet *folha : PageControl1->findChildren<ui::TTabSheet *>())
        U_TOLVA::HabilitaControles(folha, !trava);
    // Combos are made read-only in a second pass. findChildren goes down through every level, so
    // this one walk reaches the combos of all pages.
    for (QWidget *w : PageControl1->findChildren<QWidget *>())
        if (auto *cb = qobject_cast<ui::TComboBox *>(w))
            cb->SetReadOnly(trava);
    // These are named one by one. Unlocking enables the whole list without looking at other
    // conditions, so the caller has to apply those afterwards, as FormShow does for B_Novo and
    // Novo1.
    for (ui::TControl *c : std::initializer_list<ui::TControl *>{DBEdit2, SpeedButton6, SpeedButton7, B_Novo, B_Grava,
                                                                  B_AtualizaCadForn, B_Leitor})
        c->SetEnabled(!trava);
    Novo1->Enabled = !trava;
    Grava1->Enabled = !trava;
}

void TF_Titulo_Pagar_Detalhe_Modalidade::FormClose(QObject *Sender, ui::TCloseAction &Action)
{
    // Nothing of a locked instruction is saved: closing drops what the showing defaulted.
    if (m_travado && MainTable && (MainTable->State() == db::dsEdit || MainTable->State() == db::dsInsert))
        MainTable->Cancel();
    // The inherited close comes after the cancel, so for a locked instruction it finds the table
    // in neither edit nor insert state.
    TF_DetailGrid2::FormClose(Sender, Action);
}

// When the title names a favoured party, the bank search buttons are disabled and the fields
// describing that party become read-only on every bank's page. The fields are found by bound
// column instead of by control name, so an edit added later on one of these columns is caught as
// well.
void TF_Titulo_Pagar_Detalhe_Modalidade::TravaFavorecido()
{
    for (const char *n : {"SpeedButton29", "SpeedButton2", "SpeedButton8", "psqBancoBB1", "psqBancoReal1", "psqBancoUnb1",
                          "psqBancoCtb1", "psqBancoItau1", "psqBancoSantander1", "psqBancoBradesco"})
        ui::AsControl(C(n))->SetEnabled(false);
    static const QStringList colunas{"CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                                     "DIGITO_CONTA_FORNECEDOR", "RAZAO_SOCIAL_FAVORECIDO", "CONTA_CORRENTE_FORNECEDOR",
                                     "CNPJ_CPF_FAVORECIDO"};
    const QList<QWidget *> todos = findChildren<QWidget *>();
    for (auto it = todos.crbegin(); it != todos.crend(); ++it) {
        QWidget *w = *it;
        ui::TControl *c = ui::AsControl(w);
        if (!c)
            continue;
        // The class name is compared whole, and the cast below rests on that comparison. A control
        // that reports another class name is passed over, even if it is bound to one of the
        // columns.
        if (c->ClassName() == QLatin1String("TDBEdit")) {
            auto *e = static_cast<ui::TDBEdit *>(w);
            if (colunas.contains(e->DataField(), Qt::CaseInsensitive))
                e->SetReadOnly(true);
            // Colours every read-only edit of this class, including those that were read-only for
            // another reason before this walk.
            if (e->ReadOnly())
                e->SetColor(ui::clBtnFace);
        } else if (c->ClassName() == QLatin1String("TcxDBRadioGroup")) {
            auto *g = static_cast<ui::TcxDBRadioGroup *>(w);
            if (g->DataField().compare(QLatin1String("TIPO_PESSOA_FAVORECIDO"), Qt::CaseInsensitive) == 0)
                g->SetReadOnly(true);
        }
    }
}

// ---- the paying bank

void TF_Titulo_Pagar_Detalhe_Modalidade::PreparaBancoDoFavorecido(db::TQuery &q) const
{
    // Takes the first bank found in three places: the instruction's own row, the supplier, then
    // one active account of the supplier's entity. The left join keeps the title's row when the
    // instruction is not stored yet, so the supplier's bank still comes out. If the instruction
    // has no bank and the supplier has 341, the answer is 341; if all three are empty, the row
    // comes back with a null.
    q.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #6018 */ NVL(M.CODIGO_BANCO_FORNECEDOR,\n"
        "       NVL(F.CODIGO_BANCO, (SELECT C.CODIGO_BANCO FROM TOLVA_FIN.CONTA_CORRENTE_ENTIDADE C\n"
        "                             WHERE C.ID_ENTIDADE = F.ID_ENTIDADE AND C.ATIVA = 1 AND ROWNUM = 1))) CODIGO_BANCO_FORNECEDOR\n"
        "  FROM TOLVA_FIN.TITULO_PAGAR T\n"
        "  JOIN TOLVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
        "  LEFT JOIN TOLVA_FIN.TITULO_PAGAR_MODALIDADE M ON M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
        "       AND M.ID_TITULO_PAGAR_MODALIDADE = :titulo_modalidade\n"
        " WHERE T.SEQUENCIAL_TITULO_PAGAR = :titulo"));
    q.ParamByName(QStringLiteral("titulo")).SetAsString(Valor(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).toString());
    q.ParamByName(QStringLiteral("titulo_modalidade")).SetAsString(Valor(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE")).toString());
}

// No row and a null bank both come back as an invalid variant, so callers need to test isValid()
// alone.
QVariant TF_Titulo_Pagar_Detalhe_Modalidade::BancoDoFavorecido() const
{
    db::TQuery q(QStringLiteral("Data_Base"));
    PreparaBancoDoFavorecido(q);
    q.Open();
    if (q.IsEmpty())
        return {};
    const QVariant v = q.FieldValues(QStringLiteral("CODIGO_BANCO_FORNECEDOR"));
    return v.isNull() ? QVariant() : v;
}

namespace {
// Gives an empty text when there is no code or no bank meets the condition. Callers write that
// result to the row, so an old name is cleared instead of staying beside a new code.
QString NomeBanco(const QVariant &banco, const QString &condicao = {})
{
    if (Vazio(banco))
        return {};
    const QVariant v = U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIN.BANCO"), QStringLiteral("NOME"), QStringLiteral("CODIGO_BANCO"),
                                           condicao, banco);
    return v.isNull() ? QString() : v.toString();
}
} // namespace

// Reads ahead what DBEdit2Exit asks for next. The local query is built by
// PreparaBancoDoFavorecido, as is the one BancoDoFavorecido opens afterwards, so statement and
// binds agree.
void TF_Titulo_Pagar_Detalhe_Modalidade::AntecipaSaidaBanco(const QVariant &banco)
{
    QList<std::pair<QString, U_TOLVA::Binds>> leituras;
    db::TQuery favorecido(QStringLiteral("Data_Base"));
    std::vector<db::TQuery *> proprias;
    LeiturasDaSaidaBanco(banco, leituras, proprias, favorecido);
    U_TOLVA::AntecipaConsultas(leituras, proprias);
}

// The list receives a pointer to favorecido, so the caller owns that query and must keep it alive
// for as long as proprias is in use. Both callers declare it beside the list.
void TF_Titulo_Pagar_Detalhe_Modalidade::LeiturasDaSaidaBanco(const QVariant &banco, QList<std::pair<QString, QVariantMap>> &leituras,
                                                              std::vector<db::TQuery *> &proprias, db::TQuery &favorecido)
{
    // The exit looks for the favoured party's bank only while the row is being changed, and the
    // same condition is kept here.
    if (EditandoOuInserindo()) {
        PreparaBancoDoFavorecido(favorecido);
        proprias.push_back(&favorecido);
        // The favoured party's bank is most likely the one the row shows.
        if (const QVariant doFornecedor = Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR"));
            Campo(QStringLiteral("BANCO_CREDITO")) && !Vazio(doFornecedor))
            leituras.append(LeituraBanco("NOME", doFornecedor));
    }
    // Name and layout are read with the condition the exit uses for the paying bank, not with the
    // plain lookup used for the favoured party's.
    leituras.append(LeituraBanco("NOME", banco, BancoComRemessa));
    leituras.append(LeituraBanco("LEIAUTE_PAGFOR", banco, BancoComRemessa));
    // A page laid out anew reads the paying company for its favoured party.
    if (!MainTable || !MainTable->Active() || PaginaDoBanco(banco.toDouble(), leiautePagfor) != m_paginaMostrada) {
        // The test above mirrors the one at the end of DBEdit2Exit, but it works with
        // leiautePagfor as it stands now, before the exit has read the layout of the new bank.
        PreparaEmpresaLocal();
        proprias.push_back(&Q_EmpresaLocal);
    }
}

// The save runs the focused edit's exit again: the paying bank's, when it
// has the focus, reads as it read when the clerk left it, and the row's
// checks read beside it.
bool TF_Titulo_Pagar_Detalhe_Modalidade::GravacaoAntecipada() const
{
    // AntecipaGravacao uses m_detalhe without testing it; this answer is what makes that possible,
    // so the two belong together.
    return m_detalhe && m_detalhe->MainTable && m_detalhe->MainTable->Active();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AntecipaGravacao()
{
    QList<std::pair<QString, U_TOLVA::Binds>> leituras;
    db::TQuery favorecido(QStringLiteral("Data_Base"));
    std::vector<db::TQuery *> proprias;
    const QVariant banco = Valor(QStringLiteral("CODIGO_BANCO_MODALIDADE"));
    if (ActiveControl() == DBEdit2 && !Vazio(banco) && banco.toDouble() != 0)
        LeiturasDaSaidaBanco(banco, leituras, proprias, favorecido);
    m_detalhe->LeiturasDaGravacaoDaLinha(leituras);
    U_TOLVA::AntecipaConsultas(leituras, proprias);
}

// Writes the bank over whatever the row holds, unlike DBEdit2Exit, which spares a filled code on a
// new row. When no bank is found, both the code and the name stay untouched.
void TF_Titulo_Pagar_Detalhe_Modalidade::BuscaBancoFavorecido()
{
    const QVariant banco = BancoDoFavorecido();
    if (!banco.isValid())
        return;
    Poe(QStringLiteral("CODIGO_BANCO_FORNECEDOR"), banco);
    if (Campo(QStringLiteral("BANCO_CREDITO")))
        Poe(QStringLiteral("BANCO_CREDITO"), NomeBanco(banco));
}

// Takes in a change of paying bank: reads ahead, refreshes the favoured party's bank, looks up the
// paying bank's name and layout, then shows the page that bank and layout call for. An empty or
// zero bank skips the lookups and goes straight to the page test.
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit2Exit(QObject *)
{
    const QVariant banco = Valor(QStringLiteral("CODIGO_BANCO_MODALIDADE"));
    if (!Vazio(banco) && banco.toDouble() != 0) {
        AntecipaSaidaBanco(banco);
        if (EditandoOuInserindo()) {
            const QVariant favorecido = BancoDoFavorecido();
            if (favorecido.isValid()) {
                db::TField *f = Campo(QStringLiteral("CODIGO_BANCO_FORNECEDOR"));
                // On a new row a bank already filled in stays: with 237 in the row and 341 found,
                // 237 remains. On a row in edit, 341 replaces it. A read-only field is left alone
                // in both cases.
                if (f && !f->ReadOnly() && (!Inserindo() || f->AsString().isEmpty()))
                    f->SetValue(favorecido);
                // The name is looked up from the code now in the row, not from the one just found,
                // because the line above may have kept the old code.
                if (Campo(QStringLiteral("BANCO_CREDITO")))
                    Poe(QStringLiteral("BANCO_CREDITO"), NomeBanco(Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR"))));
            }
        }
        const QString &condicao = BancoComRemessa;
        // A bank that does not send electronic payments fails the condition and gives an empty
        // name. That is written to the row before the layout test below turns the bank down.
        const QString nome = NomeBanco(banco, condicao);
        if (Campo(QStringLiteral("BANCO_MODALIDADE")))
            Poe(QStringLiteral("BANCO_MODALIDADE"), nome);
        const QVariant leiaute = U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIN.BANCO"), QStringLiteral("LEIAUTE_PAGFOR"),
                                                     QStringLiteral("CODIGO_BANCO"), condicao, banco);
        leiautePagfor = leiaute.isNull() ? QString() : leiaute.toString();
        // A blank layout covers three cases alike: an unknown code, a bank outside the condition,
        // and a bank with no layout recorded. The tabs of all listed banks are hidden first,
        // because Abort leaves the method and the page choice below is not reached.
        if (leiautePagfor.trimmed().isEmpty()) {
            ui::MessageDlg(QStringLiteral("Banco não Localizado! Por favor, verifique!"), ui::mtError, ui::mbOK);
            for (const AbaBanco &a : AbasDosBancos())
                C<ui::TTabSheet>(a.aba)->SetTabVisible(false);
            rtl::Abort();
        }
    }
    // If bank and layout lead to the page already shown, it is not laid out again. This has to
    // follow the lookup above, which may have just changed leiautePagfor.
    if (MainTable && MainTable->Active() && PaginaDoBanco(BancoModalidade(), leiautePagfor) == m_paginaMostrada)
        return;
    MostraTabBanco();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton6Click(QObject *)
{
    DBEdit2->SetFocus();
    F_PesquisaGlobal->Query.SQL().SetText(QStringLiteral("SELECT /*PRG #6018 */ Nome \"Nome\", Codigo_Banco \"Código\"\n"
                                                         "  FROM Tolva_Fin.Banco\n"
                                                         " WHERE REMESSA_PAGAMENTO_ELETRONICO is not null and Nome like :wordsearch "));
    // The search returns the second column of the SELECT, the bank code; the order of its columns
    // and this number have to change together.
    F_PesquisaGlobal->ResultField = 2;
    F_PesquisaGlobal->WordSearch = true;
    const QVariant r = F_PesquisaGlobal->Open();
    // Closing the search without a choice leaves the row and the page as they were.
    if (r.isNull() || !r.isValid())
        return;
    Poe(QStringLiteral("CODIGO_BANCO_MODALIDADE"), r);
    // The code was written to the row by program, with the edit still focused, so no exit follows
    // by itself. It is run by hand to bring in the name, the layout and the page.
    DBEdit2Exit(DBEdit2);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AtalhoPesquisaF3(ui::Word Key, ui::TSpeedButton *botao)
{
    // ClickIfEnabled makes the key respect the locks: a search button disabled by Trava or
    // TravaFavorecido does not answer to F3 either.
    if (Key == ui::VK_F3 && botao)
        botao->ClickIfEnabled();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AbreCadastroBanco()
{
    // When a CadastroBanco callback is assigned it takes the place of the bank form, and nothing
    // below runs.
    if (CadastroBanco) {
        CadastroBanco();
        return;
    }
    F_Banco = ui::TForm::Create<TF_Banco>(nullptr);
    // Deletes the form and resets the global pointer on leaving the scope, also when ShowModal
    // ends in an exception, so F_Banco is not left pointing to a deleted form.
    struct Libera {
        ~Libera()
        {
            delete F_Banco;
            F_Banco = nullptr;
        }
    } libera;
    F_Banco->ShowModal();
}

// ---- saving

void TF_Titulo_Pagar_Detalhe_Modalidade::Grava()
{
    // Bank 41 has conditions of its own before the save; the other banks go straight to the
    // inherited one. Each refusal ends in Abort, which leaves the method before that inherited
    // save is reached.
    if (BancoModalidade() == 41) {
        const QString tipo = Modalidade();
        auto *camara = C<ui::TCustomRadioGroup>("rgpBanrisulCamaraCompensacao");
        // Option 2 of the clearing house group is PIX, which is accepted only together with
        // payment type "45".
        if (camara->ItemIndex() == 2 && tipo != QLatin1String("45")) {
            ui::MessageBox(QStringLiteral("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\""),
                           TituloOpcao, ui::MB_ICONINFORMATION);
            rtl::Abort();
        }
        if (tipo == QLatin1String("45")) {
            // An index below 0 means that no option is selected.
            const int tipoChave = C<ui::TCustomRadioGroup>("ckb_Banrisul_tipo_chave_pix")->ItemIndex();
            if (tipoChave < 0) {
                ui::MessageBox(QStringLiteral("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo "
                                              "\"Tipo PIX\" prenchido! Por favor verifique"),
                               TituloOpcao, ui::MB_ICONINFORMATION);
                rtl::Abort();
            }
            // Options 0 to 3 need a key, and spaces alone do not count as one. A later option
            // passes without it.
            if (tipoChave <= 3 && C<ui::TMemo>("edt_Banrisul_chave_pix")->Text().trimmed().isEmpty()) {
                ui::MessageBox(QStringLiteral("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo "
                                              "\"CHAVE PIX\" prenchido! Por favor verifique"),
                               TituloOpcao, ui::MB_ICONINFORMATION);
                rtl::Abort();
            }
        }
    }
    TF_DetailGrid2::Grava();
}

// Runs the exit of the PIX key memo before saving, so that its work on the key is already done
// when Grava reads the row. With UtilizaDevolucao() at 0 the inherited click takes over from
// there.
void TF_Titulo_Pagar_Detalhe_Modalidade::B_GravaClick(QObject *Sender)
{
    auto *chave = C<ui::TMemo>("DBM_chave_pix");
    if (Modalidade() == QLatin1String("45"))
        Dispara(chave, true, chave);
    if (UtilizaDevolucao() != 0) {
        // The detail put the row into insert or edit itself; the save is the
        // same as in the normal mode, only the form is closed here.
        Dispara(chave, true, chave);
        // If Grava refuses with Abort, Close is not reached and the form stays open for the
        // correction.
        Grava();
        Close();
        return;
    }
    TF_DetailGrid2::B_GravaClick(Sender);
}

// ---- payment-type change of the older tabs

void TF_Titulo_Pagar_Detalhe_Modalidade::AplicaTroca(const QString &combo)
{
    // Gathers the state of the form into EntradaTroca, lets TrocaModalidade decide, and then
    // applies the answer: warnings, values and control actions, the page of the new type, and last
    // the calls.
    auto *cb = C<ui::TComboBox>(combo);
    EntradaTroca e;
    e.banco = BancoModalidade();
    e.leiaute = leiautePagfor;
    // Without a combo or a selected item the index is -1 and the caption stays empty.
    e.item = cb ? cb->ItemIndex() : -1;
    if (cb && e.item >= 0)
        e.legenda = cb->itemText(e.item);
    e.inserindo = Inserindo();
    e.editando = MainTable && MainTable->State() == db::dsEdit;
    // The two callbacks let the rules ask for the columns they need. A supplier column thus costs
    // a read only when a rule asks for it.
    e.coluna = [this](const QString &c) { return Valor(c); };
    e.fornecedor = [this](const QString &c) {
        return U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_MAT.Fornecedor"), c, QStringLiteral("Codigo_Fornecedor"), {},
                                   CampoTitulo(QStringLiteral("Codigo_Fornecedor")));
    };
    if (TF_Titulo_Pagar *t = Titulo(); t && t->MainTable && t->MainTable->Active())
        if (db::TField *f = t->MainTable->FindField(QStringLiteral("OBSERVACAO_PAGFOR")))
            e.observacaoPagfor = f->AsString();
    // Only the combo that belongs to the current bank and layout may act. A change in the combo of
    // another bank's page ends here, before a warning is shown or a value written.
    if (ComboModalidade(e.banco, e.leiaute) != combo)
        return;
    Troca t = TrocaModalidade(e);
    for (const Aviso &a : t.avisos) {
        if (a.titulo.isEmpty())
            ui::MessageDlg(a.texto, ui::mtWarning, ui::mbOK);
        else
            ui::MessageBox(a.texto, a.titulo, ui::MB_ICONINFORMATION);
    }
    // The copy takes just the rule part of t. Its calls are set aside and run after the page has
    // been laid out; run together with the values, they would work on the page of the previous
    // type.
    Regras r = t;
    QList<Chamada> chamadas = r.chamadas;
    r.chamadas.clear();
    Executa(*this, r);
    if (t.codigo && combo == QLatin1String("DBComboBox1")) {
        LeiautePagfor(*this, *t.codigo);
        auto *dda = C<ui::TTabSheet>("TabDDA");
        // Type "30" has its own sheet: PageControl2 is shown and, of the PagFor sheets, the one
        // named TabDDA keeps its tab. For other types that sheet is hidden again.
        if (*t.codigo == QLatin1String("30")) {
            C<ui::TPageControl>("PageControl2")->SetVisible(true);
            for (const QString &p : PaginasPagfor)
                C<ui::TTabSheet>(p)->SetTabVisible(p == dda->objectName());
            dda->PageControl()->SetActivePage(dda);
            dda->SetCaption(QStringLiteral("Rastreamento de Titulos (DDA)"));
            const QVariant f = Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR"));
            // The panel appears when the favoured party's bank is known and is not 237: an empty
            // code hides it, 237 hides it, 341 shows it.
            C<ui::TPanel>("Panel14")->SetVisible(!Vazio(f) && f.toDouble() != 237);
        } else {
            dda->SetTabVisible(false);
        }
    } else if (t.codigo && combo == QLatin1String("DBComboBox2")) {
        LeiauteHsbc(*this, *t.codigo);
        // The item's own caption of the sheet comes after the showing's.
        for (const Acao &a : t.acoes)
            if (a.propriedade == Propriedade::Legenda)
                AplicaRegras(this, {a});
    }
    // The calls set aside above run now, in a rule set that holds nothing else.
    Regras so;
    so.chamadas = chamadas;
    Executa(*this, so);
    // The page the change brought to the front is laid out to its size.
    if (t.ajustaCampos)
        AjustaCamposModalidade();
    else
        Rearranja();
}

// Applies the payment-type rules of bank 1 and does nothing for another bank or for a row not
// being edited or inserted. Both callers run AjustaCamposModalidade right afterwards.
void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaModalidadeBrasil()
{
    if (BancoModalidade() != 1 || !EditandoOuInserindo())
        return;
    auto *cb = C<ui::TComboBox>("dbFormaLancamento");
    EntradaTroca e;
    e.banco = 1;
    e.item = cb->ItemIndex();
    if (e.item >= 0)
        e.legenda = cb->itemText(e.item);
    e.inserindo = Inserindo();
    e.editando = MainTable->State() == db::dsEdit;
    e.coluna = [this](const QString &c) { return Valor(c); };
    Troca t = TrocaModalidade(e);
    // The calls of the rules are dropped here, so what remains is the column values and the
    // control actions.
    t.chamadas.clear();
    Executa(*this, t);
}

// ---- handlers bound by name

void TF_Titulo_Pagar_Detalhe_Modalidade::LigaEventos()
{
    // Handlers are attached to controls by name. A control renamed on the form has to be renamed
    // in these lists too, as the compiler does not check the strings.
    DBEdit2->OnExit = [this](QObject *s) { DBEdit2Exit(s); };
    DBEdit2->OnKeyDown = [this](QObject *, ui::Word &k, ui::TShiftState) {
        if (k == ui::VK_F3)
            SpeedButton6->ClickIfEnabled();
    };
    SpeedButton6->OnClick = [this](QObject *s) { SpeedButton6Click(s); };
    PageControl1->OnChange = [this](QObject *s) { PageControl1Change(s); };

    for (const char *n : {"cadBanco", "SpeedButton15", "SpeedButton17", "SpeedButton19", "SpeedButton21", "SpeedButton14",
                          "SpeedButton25", "SpeedButton7", "SpeedButton5", "SpeedButton11", "SpeedButton31", "SpeedButton35",
                          "SpeedButton36", "btnCadastraBancoSafra", "SpeedButton37"})
        C<ui::TSpeedButton>(n)->OnClick = [this](QObject *) { AbreCadastroBanco(); };

    // The two combos of the PAGFOR and HSBC tabs change by mouse only.
    for (const char *n : {"DBComboBox1", "DBComboBox2"}) {
        auto *cb = C<ui::TComboBox>(n);
        // Setting the key to 0, and the character to a null one below, swallows the keystroke, so
        // neither arrows nor typed letters change the payment type by accident.
        cb->OnKeyDown = [](QObject *, ui::Word &k, ui::TShiftState) { k = 0; };
        cb->OnKeyPress = [](QObject *, QChar &k) { k = QChar(); };
    }
    for (const char *n : {"DBComboBox1", "DBComboBox2", "dbFormaLancamentoReal", "dbFormaLancamentoUnb", "dbFormaLancamentoCtb",
                          "dbFormaLancamentoItau", "dbFormaLancamentoSantander", "DBCBFormaLancamentoBradesco"}) {
        // Copied into a string and captured by value, because the handler runs long after this
        // loop has ended.
        const QString combo = QString::fromLatin1(n);
        C<ui::TComboBox>(combo)->OnChange = [this, combo](QObject *) { AplicaTroca(combo); };
    }
    // The bank 1 combo does not go through AplicaTroca: its rules run first, then the fields are
    // adjusted to the values they wrote.
    C<ui::TComboBox>("dbFormaLancamento")->OnChange = [this](QObject *) {
        AjustaModalidadeBrasil();
        AjustaCamposModalidade();
    };

    C<ui::TTabSheet>("TabBrasil")->OnShow = [this](QObject *) { C<ui::TCustomRadioGroup>("rgTipoPessoaBB")->SetFontBold(false); };
    C<ui::TTabSheet>("TabReal")->OnShow = [this](QObject *) { C<ui::TCustomRadioGroup>("rgTipoPessoaReal")->SetFontBold(false); };
    for (const char *n : {"TabCreditoCCBB", "TabCreditoCCReal", "TabCreditoCCUnb", "TabCreditoCCItau", "TabCreditoCCSantander",
                          "TabCreditoCCBradesco"})
        C<ui::TTabSheet>(n)->OnShow = [this](QObject *) {
            C<ui::TCustomRadioGroup>("rgCamaraCompensacaoReal")->SetFontBold(false);
            C<ui::TCustomRadioGroup>("rgTipoServicoReal")->SetFontBold(false);
        };

    // The payment types of the newer tabs come from their lists.
    for (const char *n : {"cmbBanrisulModalidade", "cmbSafraModalidade", "cmbSofisaModalidade", "DBLkC_ModalidadeSicoob",
                          "LkCSicrediModalidade"}) {
        auto *cb = C<ui::TComboBox>(n);
        // The chosen text goes into the row only while it is being edited or inserted. The fields
        // are adjusted either way, so the page follows the combo even for a row at rest.
        cb->OnChange = [this, cb](QObject *) {
            if (EditandoOuInserindo())
                Poe(QStringLiteral("DESCRICAO_MODALIDADE"), cb->Text());
            AjustaCamposModalidade();
        };
    }
    for (const char *n : {"ckPagFGTSBB", "ckPagFGTSReal", "CkBPgtoFGTSSicoob", "cxDBCheckBox1", "cxDBCheckBox2",
                          "CkBPgtoFGTSSicredi"})
        C<ui::TDBCheckBox>(n)->OnPropertiesChange = [this](QObject *) {
            // MudancaFgts may return nothing, and then no rule is applied. An empty PAGAMENTO_FGTS
            // converts to 0 and counts as unchecked.
            if (const auto r = MudancaFgts(EditandoOuInserindo(), Inserindo(), Valor(QStringLiteral("PAGAMENTO_FGTS")).toInt()))
                Executa(*this, *r);
        };
    for (const char *n : {"rgTipoLayoutBB", "rgTipoLayoutReal", "rgTipoLayoutUnb", "rgTipoLayoutCtb", "rgTipoLayoutSantander",
                          "rgTipoLayoutItau", "rgTipoLayoutBradesco", "rgTipoLayoutHSBC", "rgpBanrisulTipoLayout",
                          "rgpSafraTipoLayout", "rgpSofisaTipoLayout", "RdGTipoLayoutSicoob", "RdGTipoLayoutSicredi",
                          "rg_Linha_Barra"}) {
        auto *g = C<ui::TCustomRadioGroup>(n);
        const QString nome = QString::fromLatin1(n);
        g->OnClick = [this, g, nome](QObject *) {
            // The Bradesco CNAB 240 group shares the Itau handler: it reads the Itau group.
            auto *lido = nome == QLatin1String("rgTipoLayoutBradesco") ? C<ui::TCustomRadioGroup>("rgTipoLayoutItau") : g;
            // Copies the text of the selected option to the label tied to the group. A group
            // without a label, or one with nothing selected, leaves the captions alone.
            if (auto *rotulo = C<ui::TLabel>(RotuloDoLeiaute(nome)); rotulo && lido->ItemIndex() >= 0)
                rotulo->SetCaption(lido->Items().value(lido->ItemIndex()));
            // For rg_Linha_Barra with a favoured party's bank in the row, the exit of edBanco runs
            // again, with the group as sender. In the other cases the grid of slip fields is
            // refreshed.
            if (nome == QLatin1String("rg_Linha_Barra") && !Vazio(Valor(QStringLiteral("CODIGO_BANCO_FORNECEDOR"))))
                Dispara(C<ui::TDBEdit>("edBanco"), true, g);
            else
                ExecutaRotina(QStringLiteral("AtualizaGridCamposBoleto"));
        };
    }
    for (const char *n : {"rgpBanrisulCamaraCompensacao", "rgpSafraCamaraCompensacao"})
        C<ui::TCustomRadioGroup>(n)->OnClick = [this](QObject *) {
            auto *g = C<ui::TCustomRadioGroup>("rgpBanrisulCamaraCompensacao");
            const CliqueCamara r = CliqueCamaraBanrisul(g->Enabled(), g->ItemIndex(), Modalidade(), EditandoOuInserindo());
            // The rules are applied before the refusal is announced: Abort leaves the handler, so
            // anything placed after the message would be skipped.
            Executa(*this, r);
            if (r.recusa) {
                ui::MessageBox(SomentePixTransferencia, TituloOpcaoIndisponivel, ui::MB_ICONINFORMATION);
                rtl::Abort();
            }
        };

    auto *tipoDocTed = C<ui::TCustomRadioGroup>("AdrockRadioGroup2");
    // The click decides from the selected option, while the exit below decides from the stored
    // FINALIDADE_DOC column and from whether the next group is visible.
    tipoDocTed->OnClick = [this, tipoDocTed](QObject *) { Executa(*this, CliqueTipoDocTed(tipoDocTed->ItemIndex())); };
    tipoDocTed->OnExit = [this](QObject *) {
        Executa(*this, SaidaTipoDocTed(Valor(QStringLiteral("FINALIDADE_DOC")),
                                       C<ui::TCustomRadioGroup>("AdrockRadioGroup3")->Visible()));
    };
    C<ui::TCustomRadioGroup>("AdrockRadioGroup3")->OnExit = [this](QObject *) {
        Executa(*this, SaidaFinalidadeDoc(Valor(QStringLiteral("TIPO_CONTA"))));
    };
    C<ui::TCustomRadioGroup>("cxDBRadioGroup10")->OnExit = [this](QObject *) {
        Executa(*this, SaidaTipoContaDda(Valor(QStringLiteral("TIPO_DOCUMENTO")),
                                         C<ui::TCustomRadioGroup>("cxDBRadioGroup18")->Visible()));
    };
    C<ui::TCustomRadioGroup>("AdrockDBRadioGroup6")->OnExit = [this](QObject *) {
        Executa(*this, SaidaTipoContaHsbc(Valor(QStringLiteral("FINALIDADE_DOC"))));
    };
}

// ---- registration

void RegistraFormularioModalidade()
{
    // Hands the detail a way to create this form through the ITituloPagarModalidade interface, so
    // the detail does not need to know the class. The form is created for the detail given, and
    // the caller receives it in a unique_ptr.
    titulopagar::RegistraModalidade([](QWidget *detalhe) -> std::unique_ptr<titulopagar::ITituloPagarModalidade> {
        return std::unique_ptr<titulopagar::ITituloPagarModalidade>(
            ui::TForm::Create<TF_Titulo_Pagar_Detalhe_Modalidade>(detalhe));
    });
}

namespace {
// The constant exists so that its initializer runs when the program loads and registers both the
// factory and the screen before either is asked for. This happens only if the object file is
// linked in; a linker may leave it out of a static library when nothing refers to it.
const bool naCarga = [] {
    RegistraFormularioModalidade();
    ui::RegisterScreen(QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade"),
                       [] { return ui::TForm::Create<TF_Titulo_Pagar_Detalhe_Modalidade>(nullptr); });
    return true;
}();
} // namespace
