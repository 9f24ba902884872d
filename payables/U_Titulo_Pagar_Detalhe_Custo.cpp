/*
 * Distributes the value of a payable title over cost lines, on a tab of the title's detail form
 * and in a modal editor for one line. The tab borrows the detail's line query and buttons, hangs
 * its handlers on them and creates the editor, which is bound to the same dataset. A button checks
 * the user's right, saves the title where needed and opens the editor; posting a line runs the
 * checks before it and may then ask for the invoice's distribution to be generated again. That
 * generation commits on its own, so inside a transaction it is only noted and runs after the save.
 */
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/C_Global_Form.h"
#include "frame/forms/U_PesquisaGlobal2.h"
#include "frame/forms/U_PesquisaGlobal5.h"
#include "payables/TituloPagarComum.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/db/Database.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/ui/Interaction.h"

#include <cmath>

// Set by the tab's constructor to the editor it creates and emptied by the destructor only while
// it still points there. With two tabs alive it names the editor of the one built last.
TF_Titulo_Pagar_Detalhe_Custo *F_Titulo_Pagar_Detalhe_Custo = nullptr;

namespace {

const QString kBase = QStringLiteral("Data_Base");
// Whether the line editor shows the history.
const QString kVisualizaHistorico = QStringLiteral("SELECT /*PRG #6101*/ h.valor_n visualiza"
                                                   "  FROM tolva_fis.parametro_contabil h"
                                                   " WHERE h.nome ='p$_visualiza_historico_titulo_pagar'");
const QString kMascaraValor = QStringLiteral("##,###,##0.00");

// Amounts are compared as whole cents, never as raw doubles.
qint64 Centavos(const QVariant &v) { return std::llround(v.toDouble() * 100.0); }
// The way back from Centavos: 3334 gives 33.34. Differences are taken between whole cents and only
// the result is divided, so the trace a sum of doubles leaves does not reach the screen or a
// field.
double DeCentavos(qint64 c) { return double(c) / 100.0; }

// Invalid, Null and blank text all count as empty, but a stored 0 does not. Where 0 and empty mean
// the same, OuZero is used instead.
bool Vazio(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty(); }
// A parameter named after the commitment or cost object takes 0 for an empty value.
double OuZero(const QVariant &v) { return Vazio(v) ? 0.0 : v.toDouble(); }

// First column of the first row; Null without a row. Values are bound by name.
QVariant Primeiro(const QString &sql, const QVariantMap &binds = {})
{
    db::TQuery q(kBase);
    q.SQL().SetText(sql);
    for (auto it = binds.begin(); it != binds.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.Open();
    // No row and a Null in the first column both come back as a Null value, so a caller cannot
    // tell them apart. An aggregate such as count(1) yields a row with 0 instead, and must be
    // compared with 0.
    return q.IsEmpty() ? QVariant() : q.Fields(0).Value();
}

// Fits queries that select a constant or a filled column. A count would make it true even for 0
// matches, because 0 is not Null.
bool Existe(const QString &sql, const QVariantMap &binds) { return !Primeiro(sql, binds).isNull(); }

// An SQL expression handed to the lookups in the place of a column name. It builds the same text
// as DESCRICAO_EMPENHO in the lines' query, for instance "(120) Energia", so a commitment just
// typed looks like one read from the database.
const QString kDescricaoEmpenho = QStringLiteral("  '('||trim(Codigo_Empenho)||') '||trim(Descricao) ");

void Executa(const QString &sql, const QVariantMap &binds) { titulopagar::Executa(sql, binds); }

// %1 takes the alias of the table to filter. A row passes if it belongs to the title's company or
// to a company that lists the title's company as its branch. The parameter occurs twice under one
// name and is bound once.
const QString kEmpresaOuMatriz =
    QStringLiteral(" (%1.codigo_empresa = :codigo_empresa OR %1.codigo_empresa IN (SELECT fl.codigo_empresa FROM "
                   "tolva_fis.filial fl WHERE fl.codigo_empresa_filial = :codigo_empresa)) ");

// Plain UTF-8 bytes with accents, so it is turned into a QString with fromUtf8 where it is shown;
// fromLatin1 would garble it. Both the post and the delete of a line refuse with it.
const char *const kMsgNotaEntrada =
    "Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados de Notas de Entrada, é "
    "necessário ajustar a Distribuição Financeira da Nota!";

QString Texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// The label sits 3 pixels below the given y, so a caller can pass the same y to a label and to the
// 22 pixel high edit beside it and the two texts line up.
ui::TLabel *Rotulo(QWidget *pai, const QString &nome, const QString &texto, int x, int y, int largura = 110)
{
    auto *l = new ui::TLabel(pai, nome, texto);
    l->SetBounds(x, y + 3, largura, 18);
    return l;
}

} // namespace

// ============================================================ cost tab

TTituloPagarDistribuicao::TTituloPagarDistribuicao(TF_Titulo_Pagar_Detalhe &detalhe)
    : QObject(&detalhe), Detalhe(detalhe), Q_Custo_Titulo_Pagar(detalhe.Q_Custo_Titulo_Pagar)
{
    setObjectName(QStringLiteral("Distribuicao"));
    db::TQuery &q = Q_Custo_Titulo_Pagar;
    // The query belongs to the detail and may have been opened before; it is closed before its
    // text and handlers are replaced.
    q.Close();
    q.DatabaseName = kBase;
    // The cost object and the history are outer joined, so a line without them still shows; the
    // commitment is inner joined, so a line needs one that exists. The DECODE gives Null for a
    // missing cost object, where the bare concatenation would give empty brackets.
    q.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #4044*/ CUSTO_TITULO_PAGAR.SEQUENCIAL_TITULO_PAGAR, CUSTO_TITULO_PAGAR.ID_CUSTO_TITULO_PAGAR,\n"
        "       CUSTO_TITULO_PAGAR.CODIGO_OBJETO_CUSTO, CUSTO_TITULO_PAGAR.VALOR, CUSTO_TITULO_PAGAR.CODIGO_EMPENHO,\n"
        "       CUSTO_TITULO_PAGAR.ORIGEM,\n"
        "       DECODE(OBJETO_CUSTO.CODIGO_OBJETO_CUSTO, NULL, NULL,\n"
        "              '('||TRIM(OBJETO_CUSTO.CODIGO_OBJETO_CUSTO)||') '||TRIM(OBJETO_CUSTO.DESCRICAO)) DESCRICAO_OBJETO_CUSTO,\n"
        "       '('||TRIM(EMPENHO.CODIGO_EMPENHO)||') '||TRIM(EMPENHO.DESCRICAO) DESCRICAO_EMPENHO,\n"
        "       CUSTO_TITULO_PAGAR.OBSERVACAO, CUSTO_TITULO_PAGAR.ID_HISTORICO,\n"
        "       HISTORICO.CODIGO_HISTORICO, HISTORICO.DESCRICAO DESCRICAO_HISTORICO\n"
        "  FROM TOLVA_FIN.CUSTO_TITULO_PAGAR CUSTO_TITULO_PAGAR\n"
        "  LEFT JOIN TOLVA_GER.OBJETO_CUSTO OBJETO_CUSTO\n"
        "    ON OBJETO_CUSTO.CODIGO_OBJETO_CUSTO = CUSTO_TITULO_PAGAR.CODIGO_OBJETO_CUSTO\n"
        "  JOIN TOLVA_GER.EMPENHO EMPENHO ON EMPENHO.CODIGO_EMPENHO = CUSTO_TITULO_PAGAR.CODIGO_EMPENHO\n"
        "  LEFT JOIN TOLVA_FIS.HISTORICO HISTORICO ON HISTORICO.ID_HISTORICO = CUSTO_TITULO_PAGAR.ID_HISTORICO\n"
        " WHERE CUSTO_TITULO_PAGAR.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
        " ORDER BY CUSTO_TITULO_PAGAR.CODIGO_OBJETO_CUSTO"));
    // With cached updates a post stays in memory until the updates are applied, and the three
    // statements below then write it. Until that moment a field's OldValue still holds what the
    // database has, which the comparisons of value and old value in this code rely on.
    q.SetCachedUpdates(true);
    q.UpdateObject = &Upd_Custo_Titulo_Pagar;
    Upd_Custo_Titulo_Pagar.Name = QStringLiteral("Upd_Custo_Titulo_Pagar");
    // An empty amount is stored as 0. ORIGEM is read with the lines but is written neither here
    // nor by the update, so the editor can test it without ever changing it.
    Upd_Custo_Titulo_Pagar.InsertSQL.SetText(QStringLiteral(
        "insert /*PRG #4044*/ into TOLVA_FIN.CUSTO_TITULO_PAGAR\n"
        "  (SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, ID_CUSTO_TITULO_PAGAR, OBSERVACAO,\n"
        "   ID_HISTORICO)\n"
        "values\n"
        "  (:SEQUENCIAL_TITULO_PAGAR, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, DECODE(:VALOR,NULL,0,:VALOR),\n"
        "   :ID_CUSTO_TITULO_PAGAR, :OBSERVACAO, :ID_HISTORICO)"));
    // The descriptions and CODIGO_HISTORICO are joined columns and are absent here: the editor may
    // fill them for display without their being stored. Of the history only ID_HISTORICO is kept.
    Upd_Custo_Titulo_Pagar.ModifySQL.SetText(QStringLiteral(
        "update /*PRG #4044*/ TOLVA_FIN.CUSTO_TITULO_PAGAR\n"
        "   set SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO,\n"
        "       CODIGO_EMPENHO = :CODIGO_EMPENHO, VALOR = :VALOR, OBSERVACAO = :OBSERVACAO, ID_HISTORICO = :ID_HISTORICO\n"
        " where ID_CUSTO_TITULO_PAGAR = :ID_CUSTO_TITULO_PAGAR"));
    // The OLD_ prefix asks for the key as it was read from the database, not as it may stand in
    // the buffer.
    Upd_Custo_Titulo_Pagar.DeleteSQL.SetText(QStringLiteral(
        "delete /*PRG #4044*/ from TOLVA_FIN.CUSTO_TITULO_PAGAR where ID_CUSTO_TITULO_PAGAR = :OLD_ID_CUSTO_TITULO_PAGAR"));
    // These handlers capture this, and the query is the detail's. Each one set here is taken off
    // again in the destructor; a handler added here needs the same there.
    q.AfterOpen = [this](db::TDataSet &d) { Q_Custo_Titulo_PagarAfterOpen(d); };
    q.AfterInsert = [this](db::TDataSet &d) { Q_Custo_Titulo_PagarAfterInsert(d); };
    q.BeforePost = [this](db::TDataSet &d) { Q_Custo_Titulo_PagarBeforePost(d); };
    q.AfterPost = [this](db::TDataSet &d) { Q_Custo_Titulo_PagarAfterPost(d); };
    q.BeforeDelete = [this](db::TDataSet &d) { Q_Custo_Titulo_PagarBeforeDelete(d); };
    q.AfterScroll = [this](db::TDataSet &d) { Q_Custo_Titulo_PagarAfterScroll(d); };
    DS_Custo_Titulo_Pagar.Name = QStringLiteral("DS_Custo_Titulo_Pagar");
    DS_Custo_Titulo_Pagar.SetDataSet(&q);

    Q_Total_Custo.Name = QStringLiteral("Q_Total_Custo");
    Q_Total_Custo.DatabaseName = kBase;
    // The grouping makes a title without lines return no row at all, not a row of zeros. Every
    // reader of these fields therefore has to test IsEmpty first and treat that case as nothing
    // distributed.
    Q_Total_Custo.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #4044*/ SUM(CUSTO_TITULO_PAGAR.VALOR)  VALOR_DISTRIBUIDO,\n"
        "       TITULO_PAGAR.VALOR - (SUM(CUSTO_TITULO_PAGAR.VALOR) ) A_DISTRIBUIR\n"
        "  FROM TOLVA_FIN.CUSTO_TITULO_PAGAR CUSTO_TITULO_PAGAR, TOLVA_FIN.TITULO_PAGAR TITULO_PAGAR\n"
        " WHERE CUSTO_TITULO_PAGAR.SEQUENCIAL_TITULO_PAGAR = TITULO_PAGAR.SEQUENCIAL_TITULO_PAGAR\n"
        "   AND TITULO_PAGAR.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
        " GROUP BY TITULO_PAGAR.VALOR"));
    Q_Total_Custo.AfterOpen = [this](db::TDataSet &d) { Q_Total_CustoAfterOpen(d); };
    DS_Total_Custo.Name = QStringLiteral("DS_Total_Custo");
    DS_Total_Custo.SetDataSet(&Q_Total_Custo);

    // ---- the tab: buttons of the detail on top, the lines, the footer and the sharing-table bar
    QWidget *aba = detalhe.TabSheet2;
    // The buttons are the detail's own; only their captions and click handlers are set by this
    // tab.
    detalhe.b_adiciona->SetCaption(QStringLiteral("A&diciona"));
    detalhe.b_modifica->SetCaption(QStringLiteral("M&odifica"));
    detalhe.b_exclui->SetCaption(QStringLiteral("E&xclui"));
    detalhe.b_adiciona->OnClick = [this](QObject *s) { b_adicionaClick(s); };
    detalhe.b_modifica->OnClick = [this](QObject *s) { b_modificaClick(s); };
    detalhe.b_exclui->OnClick = [this](QObject *s) { b_excluiClick(s); };

    // The sharing-table bar, shown with the unified chart of accounts only.
    Panel12 = new ui::TPanel(aba, QStringLiteral("Panel12"));
    Panel12->SetBounds(296, 4, 576, 30);
    Rotulo(Panel12, QStringLiteral("Label43"), QStringLiteral("Tabela"), 4, 4, 40);
    Edit2 = new ui::TEdit(Panel12, QStringLiteral("Edit2"));
    Edit2->SetBounds(46, 4, 70, 22);
    Edit2->OnKeyDown = [this](QObject *s, ui::Word &k, ui::TShiftState sh) { Edit2KeyDown(s, k, sh); };
    SpeedButton4 = new ui::TSpeedButton(Panel12, QStringLiteral("SpeedButton4"));
    SpeedButton4->SetCaption(QStringLiteral("..."));
    SpeedButton4->SetBounds(118, 4, 24, 22);
    SpeedButton4->OnClick = [this](QObject *s) { SpeedButton4Click(s); };
    SpeedButton5 = new ui::TSpeedButton(Panel12, QStringLiteral("SpeedButton5"));
    SpeedButton5->SetCaption(QStringLiteral("Aplicar"));
    SpeedButton5->SetBounds(144, 4, 60, 22);
    SpeedButton5->OnClick = [this](QObject *s) { SpeedButton5Click(s); };
    Label44 = Rotulo(Panel12, QStringLiteral("Label44"), QString(), 210, 4, 360);

    DBGrid2 = new ui::TDBGrid(aba, QStringLiteral("DBGrid2"));
    DBGrid2->SetBounds(8, 38, 860, 250);
    DBGrid2->ReadOnly = true;
    DBGrid2->SetDataSource(&DS_Custo_Titulo_Pagar);
    DBGrid2->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 110)->Alignment = Qt::AlignRight | Qt::AlignVCenter;
    DBGrid2->AddColumn(QStringLiteral("DESCRICAO_OBJETO_CUSTO"), QStringLiteral("Objeto Custo"), 300);
    // Third column, index 2: the lines' AfterOpen rewrites its caption by that position, so a
    // column added before it would get the wrong title.
    DBGrid2->AddColumn(QStringLiteral("DESCRICAO_EMPENHO"), QStringLiteral("Empenho"), 400);
    DBGrid2->OnDblClick = [this](QObject *s) { b_modificaClick(s); };

    const int yr = 296;
    Rotulo(aba, QStringLiteral("Label40"), QStringLiteral("Valor Título"), 8, yr, 80);
    L_Valor_Titulo = Rotulo(aba, QStringLiteral("L_Valor_Titulo"), QString(), 90, yr, 120);
    Rotulo(aba, QStringLiteral("Label41"), QStringLiteral("Distribuído"), 230, yr, 80);
    L_Distribuido = Rotulo(aba, QStringLiteral("L_Distribuido"), QString(), 312, yr, 120);
    Rotulo(aba, QStringLiteral("Label42"), QStringLiteral("A Distribuir"), 452, yr, 80);
    L_A_Distribuir = Rotulo(aba, QStringLiteral("L_A_Distribuir"), QString(), 534, yr, 120);
    for (ui::TLabel *l : {L_Valor_Titulo, L_Distribuido, L_A_Distribuir})
        l->SetFontBold(true);

    // The editor has to exist before the totals are first opened, because their AfterOpen writes
    // into two of its texts. It takes the lines' data source in its constructor, so that is set up
    // before this point.
    Editor = new TF_Titulo_Pagar_Detalhe_Custo(&detalhe, *this);
    F_Titulo_Pagar_Detalhe_Custo = Editor;
    // A regeneration asked for inside the title's save runs once it has committed.
    detalhe.AposGravar = [this] { GeraCustoPendente(); };
    // The detail reaches the tab through these hooks rather than by calling it directly. They are
    // emptied in the destructor, as is AposGravar.
    detalhe.GeraCustoTituloPagar = [this] { GeraCustoTituloPagar(); };
    detalhe.Verifica_Rateio = [this] { Verifica_Rateio(); };
}

// Undoes what the constructor hung on the detail and its query: hooks and dataset events capturing
// this, and the update object, which is a member of this class. Left in place, they would point
// into a destroyed object.
TTituloPagarDistribuicao::~TTituloPagarDistribuicao()
{
    Detalhe.AposGravar = nullptr;
    Detalhe.GeraCustoTituloPagar = nullptr;
    Detalhe.Verifica_Rateio = nullptr;
    // Another tab may have put its own editor here since, and that one must stay.
    if (F_Titulo_Pagar_Detalhe_Custo == Editor)
        F_Titulo_Pagar_Detalhe_Custo = nullptr;
    Q_Custo_Titulo_Pagar.AfterOpen = nullptr;
    Q_Custo_Titulo_Pagar.AfterInsert = nullptr;
    Q_Custo_Titulo_Pagar.BeforePost = nullptr;
    Q_Custo_Titulo_Pagar.AfterPost = nullptr;
    Q_Custo_Titulo_Pagar.BeforeDelete = nullptr;
    Q_Custo_Titulo_Pagar.AfterScroll = nullptr;
    Q_Custo_Titulo_Pagar.UpdateObject = nullptr;
}

// Dereferences the detail's table without a test, so it needs MainTable to be set.
// Q_Custo_Titulo_PagarAfterOpen tests for that first, because the lines can be opened while the
// title is not.
db::TQuery &TTituloPagarDistribuicao::T() const { return *Detalhe.MainTable; }
QVariant TTituloPagarDistribuicao::Chave() const { return T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")); }

// Being inserted, in edit, or with a value that differs from the stored one.
// In edit it holds with nothing changed: the detail keeps a shown title in
// edit, and a line is added only to a title open for change, which is saved
// first (its checks run); that save writes the title only if it changed.
bool TTituloPagarDistribuicao::TituloAlterado() const
{
    db::TField &valor = T().FieldByName(QStringLiteral("VALOR"));
    // The last comparison covers a title that is back in browse with a posted value not yet
    // applied. At cent precision 100.001 against 100.00 is no change, while 100.01 is one.
    return T().State() == db::dsInsert || T().State() == db::dsEdit || Centavos(valor.Value()) != Centavos(valor.OldValue());
}

// Does not return: after the message it raises EAbort, so no caller needs a return behind it.
// Raised inside a before-event it stops the post or the delete.
void TTituloPagarDistribuicao::Recusa(const QString &mensagem, ui::TMsgDlgType tipo)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    rtl::Abort();
}

// Returns true or raises; it has no false result, which is why the click handlers ignore what it
// returns. The action picks the verb of the message and, for Adicionar, whether the title's save
// is read ahead as well.
bool TTituloPagarDistribuicao::VerificaPermissaoDistribuicao(int acao)
{
    static const char *const palavras[] = {"adicionar", "alterar", "excluir"};
    const QString palavra = QString::fromLatin1(palavras[qBound(0, acao, 2)]);
    const QString direito = QStringLiteral("SELECT /*PRG #4050*/ PERMITE_EXCLUIR_DISTRIB_FIN FROM TOLVA_RH.FUNCIONARIO"
                                           " WHERE USERNAME = USER");
    // The approval setting waits for no answer of the right: both travel
    // together, and with them the user's rights, which the line's form
    // reads next in this click.
    QList<std::pair<QString, U_TOLVA::Binds>> juntas{{direito, {}}};
    // Both calls can add their own reads to the list. If neither did, only the right itself is
    // left in it, nothing is sent ahead and the plain read below fetches it.
    U_TOLVA::AntecipaConfiguracao(juntas);
    frame::AntecipaDireitos(juntas);
    // A line added saves the title first, and the title's edit after it.
    if (acao == Adicionar && TituloAlterado())
        Detalhe.AntecipaGravacaoAntesDaLinha(juntas, true);
    else if (juntas.size() > 1)
        U_TOLVA::AntecipaConsultas(juntas);
    const QVariant permite = Primeiro(direito);
    // A user without an employee row, or with an empty right, is refused just like one with 0.
    if (Vazio(permite) || permite.toDouble() == 0)
        Recusa(QStringLiteral("Usuário não possui permissão para ") + palavra + QStringLiteral(" a Distribuição Financeira !"),
               ui::mtInformation);
    // The second right matters only with this setting at 1, and then only for a title in situation
    // 'A' or 'V' whose origin is not 'P'. Each test below lets the user through as soon as one of
    // these conditions fails.
    if (U_TOLVA::BuscaConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO")).toDouble() != 1)
        return true;
    const QString situacao = Texto(T().FieldValues(QStringLiteral("SITUACAO_APROVACAO")));
    if (situacao != QLatin1String("A") && situacao != QLatin1String("V"))
        return true;
    if (Texto(T().FieldValues(QStringLiteral("ORIGEM"))) == QLatin1String("P"))
        return true;
    db::TQuery q(kBase);
    q.SQL().SetText(QStringLiteral("SELECT /*PRG #4044*/ ALTERAR_DISTRIBUICAO FROM TOLVA_RH.FUNCIONARIO WHERE USERNAME = USER"));
    q.Open();
    // The default is the opposite of the first right's: no row or an empty value lets the user
    // through, and only a stored 0 refuses.
    if (!q.IsEmpty() && !q.Fields(0).IsNull() && q.Fields(0).AsFloat() == 0)
        Recusa(QStringLiteral("Usuário não possui permissão para ") + palavra +
                   QStringLiteral(" a Distribuição Financeira de Títulos Aprovados ou Vistados !"),
               ui::mtInformation);
    return true;
}

// A title open for change is saved, gets its line and is put back into edit. A title in browse
// with an unchanged value gets no line from this click; it is only opened for edit, and the next
// click then finds it open.
void TTituloPagarDistribuicao::b_adicionaClick(QObject *)
{
    VerificaPermissaoDistribuicao(Adicionar);
    // Read before the save, since saving changes the state this answer depends on.
    const bool gravar = TituloAlterado();
    if (gravar) {
        Detalhe.GravaAntesDaLinha([this] { Detalhe.Gravar(T()); });
        if (ModoDevolucao()) {
            // Inserting fires Q_Custo_Titulo_PagarAfterInsert, which gives the line its key and
            // proposed amount before the editor shows. The normal branch hands the query to
            // NovoRegistro instead.
            Q_Custo_Titulo_Pagar.Insert();
            MostraEditor();
        } else {
            Editor->NovoRegistro(Q_Custo_Titulo_Pagar);
        }
    }
    // The save leaves the title in browse. It is reopened here so that the next Adiciona finds it
    // in edit, the state TituloAlterado looks for.
    if (T().State() == db::dsBrowse && !T().IsEmpty())
        T().Edit();
}

// Unlike adding, changing a line does not save a title that is merely in edit. It saves one that
// is being inserted, whose row the line needs, or one whose value differs from the stored value.
void TTituloPagarDistribuicao::b_modificaClick(QObject *)
{
    VerificaPermissaoDistribuicao(Alterar);
    if (!Detalhe.b_modifica->Enabled())
        return;
    // With no line there is nothing to open, and the title is not saved for it either.
    if (!Q_Custo_Titulo_Pagar.Active() || Q_Custo_Titulo_Pagar.IsEmpty())
        return;
    db::TField &valor = T().FieldByName(QStringLiteral("VALOR"));
    if (T().State() == db::dsInsert || Centavos(valor.Value()) != Centavos(valor.OldValue())) {
        Detalhe.Gravar(T());
        Q_Custo_Titulo_Pagar.Edit();
    }
    if (ModoDevolucao()) {
        // The line is already in edit when the title was saved just above; otherwise it is opened
        // here, since the return mode shows the editor on a line that is already open.
        if (Q_Custo_Titulo_Pagar.State() != db::dsEdit)
            Q_Custo_Titulo_Pagar.Edit();
        MostraEditor();
    } else {
        Editor->AlteraRegistro(Q_Custo_Titulo_Pagar);
    }
}

// Deletes the current line, then warns about what is left to distribute. The totals are read again
// whether the deletion went through or was refused.
void TTituloPagarDistribuicao::b_excluiClick(QObject *)
{
    VerificaPermissaoDistribuicao(Excluir);
    try {
        if (ModoDevolucao()) {
            if (!Q_Custo_Titulo_Pagar.Active() || Q_Custo_Titulo_Pagar.IsEmpty())
                return;
            titulopagar::ExcluiSemTransacao(Q_Custo_Titulo_Pagar);
        } else {
            Editor->ExcluiRegistro(Q_Custo_Titulo_Pagar);
        }
    } catch (const rtl::EAbort &) {
        // A refusal, such as that of the BeforeDelete handler, still leaves the footer and the
        // editor's texts freshly read. The exception is then passed on so that the click ends as
        // aborted.
        ReabreTotais();
        throw;
    }
    ReabreTotais();
    // In approval without the right to change the distribution no reminder is shown.
    if (Detalhe.aprovacao && !Detalhe.altera_distribuicao)
        return;
    // The totals have no row once the last line is gone, so the whole value of the title is
    // reported as missing.
    if (Q_Total_Custo.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Atenção! Faltam ") + rtl::FloatToStr(T().FieldValues(QStringLiteral("VALOR")).toDouble()) +
                           QStringLiteral(" a serem distribuídos na apuração dos custos!!!"),
                       ui::mtWarning, ui::mbOK);
        return;
    }
    // With a title of 100 and 60 left in its lines the warning names 40. A zero or negative
    // remainder passes without a message.
    const double resta = ADistribuir();
    if (resta > 0)
        ui::MessageDlg(QStringLiteral("Atenção! Faltam ") + rtl::FloatToStr(resta) +
                           QStringLiteral(" a serem distribuídos na apuração dos custos!!!"),
                       ui::mtWarning, ui::mbOK);
}

// The one place that opens the totals for good. The count goes up with each reading, and
// ReabreLinhas and the scroll handler compare it to learn whether someone has already read them.
void TTituloPagarDistribuicao::ReabreTotais()
{
    ++m_totaisLidos;
    PreparaTotais();
    Q_Total_Custo.Open();
}

// Closes and binds without opening, so that the caller can send the query ahead together with
// others and open it afterwards. The key is taken from the title at this moment.
void TTituloPagarDistribuicao::PreparaTotais()
{
    Q_Total_Custo.Close();
    Q_Total_Custo.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(Chave());
}

// Called after a routine in the database has written lines, when the rows held in memory are out
// of date. The query is closed first, because the new key only takes effect at the next opening.
void TTituloPagarDistribuicao::ReabreLinhas()
{
    Q_Custo_Titulo_Pagar.Close();
    Q_Custo_Titulo_Pagar.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(Chave());
    // The lines and the totals they read as they open go together.
    PreparaTotais();
    db::TQuery::OpenAhead({&Q_Custo_Titulo_Pagar, &Q_Total_Custo});
    // If the count was 4 and the opening made it 5, an event has already read the totals and they
    // are left alone. If it is still 4, they are read explicitly.
    const int lidos = m_totaisLidos;
    Q_Custo_Titulo_Pagar.Open();
    // Opening, the lines read the title's totals as they scrolled (or, with
    // no line, to show what is left to distribute): not twice.
    if (m_totaisLidos == lidos)
        ReabreTotais();
}

// What is left is the title's value as it stands on the form, saved or not, less the stored sum of
// the lines. For 100.00 with two lines of 33.33 that is 10000 - 6666 = 3334 cents, so 33.34.
// Without totals it is the whole value, and it turns negative when the lines exceed the title.
double TTituloPagarDistribuicao::ADistribuir()
{
    const QVariant valor = T().FieldValues(QStringLiteral("VALOR"));
    if (!Q_Total_Custo.Active() || Q_Total_Custo.IsEmpty())
        return DeCentavos(Centavos(valor));
    // The difference of the stored sum, to the cent: a sum of doubles can be off by a trace.
    return DeCentavos(Centavos(valor) - Centavos(Q_Total_Custo.FieldValues(QStringLiteral("VALOR_DISTRIBUIDO"))));
}

void TTituloPagarDistribuicao::Q_Custo_Titulo_PagarAfterOpen(db::TDataSet &)
{
    Q_Custo_Titulo_Pagar.FieldByName(QStringLiteral("VALOR")).SetDisplayFormat(kMascaraValor);
    // The setting changes both the share-table bar and the caption of the third column; the
    // column's data stays the same.
    const bool unificado = Detalhe.plano_contas_unificado == 1;
    Panel12->SetVisible(unificado);
    DBGrid2->Columns().at(2)->SetCaption(unificado ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
    // Lines read the totals as they scroll; with no line nothing scrolls, and
    // the footer shows the title's value still to be distributed.
    if (Q_Custo_Titulo_Pagar.IsEmpty() && Detalhe.MainTable && Detalhe.MainTable->Active())
        ReabreTotais();
}

bool TTituloPagarDistribuicao::ModoDevolucao() const { return Detalhe.ModoDevolucao(); }

// Return mode: the editor shown on the line put into insert or edit here.
void TTituloPagarDistribuicao::MostraEditor()
{
    // NovoRegistro and AlteraRegistro receive the query as an argument; this path goes round both,
    // so the editor is told its dataset here before it is shown.
    Editor->MainTable = &Q_Custo_Titulo_Pagar;
    titulopagar::MostraNaLinha(Q_Custo_Titulo_Pagar, [this] { Editor->ShowModal(); });
}

// Fills in what a new line needs before anyone types. The order counts: the key of the title goes
// in first, then the totals are read, and only then is the amount derived from them.
void TTituloPagarDistribuicao::Q_Custo_Titulo_PagarAfterInsert(db::TDataSet &)
{
    db::TQuery &q = Q_Custo_Titulo_Pagar;
    const QString sequencia = QStringLiteral("TOLVA_FIN.SQ_CUSTO_TITULO_PAGAR");
    // The line's key, the totals its value comes from and the history's
    // setting the editor's show then reads go together.
    PreparaTotais();
    // The text built by TextoProximoValor and the history query are the same ones asked for later
    // on; a change to either has to be made through the shared function or constant so that both
    // places agree.
    U_TOLVA::AntecipaConsultas({{U_TOLVA::TextoProximoValor(sequencia), {}}, {kVisualizaHistorico, {}}}, {&Q_Total_Custo});
    // The number is drawn as soon as the insertion starts, not when the line is saved, so a
    // cancelled line leaves a gap in the sequence.
    q.FieldByName(QStringLiteral("ID_CUSTO_TITULO_PAGAR")).SetValue(U_TOLVA::ProximoValorSequence(sequencia));
    q.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(Chave());
    ReabreTotais();
    // Marks this reading as the insertion's own. The scroll handler compares the mark with the
    // current count and skips its reading while the two are equal.
    m_totaisDaInsercao = m_totaisLidos;
    // Proposes the rest: for a title of 100 with 70 distributed the new line starts at 30. The
    // user can still change it.
    q.FieldByName(QStringLiteral("VALOR")).SetAsFloat(ADistribuir());
}

// Say the insertion left both counters at 7: the scroll that follows it reads nothing. Any other
// reading raises m_totaisLidos to 8, and from then on scrolling reads again, even during an
// insertion.
void TTituloPagarDistribuicao::Q_Custo_Titulo_PagarAfterScroll(db::TDataSet &)
{
    // A new line's insertion read them a moment ago, and wrote nothing since.
    if (Q_Custo_Titulo_Pagar.State() == db::dsInsert && m_totaisLidos == m_totaisDaInsercao)
        return;
    ReabreTotais();
}

// Writes the totals into the tab's labels and the editor's texts itself instead of binding them to
// the query, because without lines there is no row to show and the screen must still read zero
// distributed.
void TTituloPagarDistribuicao::Q_Total_CustoAfterOpen(db::TDataSet &)
{
    // The title can carry its own number mask; without one the two-decimal default applies to all
    // three amounts.
    QString mascara = Texto(T().FieldValues(QStringLiteral("MASCARA")));
    if (mascara.isEmpty())
        mascara = kMascaraValor;
    if (!Q_Total_Custo.IsEmpty()) {
        Q_Total_Custo.FieldByName(QStringLiteral("VALOR_DISTRIBUIDO")).SetDisplayFormat(mascara);
        Q_Total_Custo.FieldByName(QStringLiteral("A_DISTRIBUIR")).SetDisplayFormat(mascara);
    }
    const double valor = T().FieldValues(QStringLiteral("VALOR")).toDouble();
    const double distribuido = Q_Total_Custo.IsEmpty() ? 0.0 : Q_Total_Custo.FieldValues(QStringLiteral("VALOR_DISTRIBUIDO")).toDouble();
    // Taken from ADistribuir and not from the query's A_DISTRIBUIR, so that a value typed on the
    // title but not yet saved already counts.
    const QString resta = rtl::FormatFloat(mascara, ADistribuir());
    L_Valor_Titulo->SetCaption(rtl::FormatFloat(mascara, valor));
    L_Distribuido->SetCaption(rtl::FormatFloat(mascara, distribuido));
    L_A_Distribuir->SetCaption(resta);
    // The editor gets the finished captions, which keeps its figures equal to those in the footer.
    Editor->DBText12->SetCaption(L_Distribuido->Caption());
    Editor->DBText13->SetCaption(resta);
}

// A purchase invoice of origin 'M' entered on or after the configured date
// carries its own distribution: its titles' lines follow the invoice.
bool TTituloPagarDistribuicao::NotaComCustoPropria() const
{
    const QVariant nota = T().FieldValues(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    // Both origins must be 'M': that of the title, tested here without a query, and that of the
    // invoice, tested once it has been read.
    if (Vazio(nota) || Texto(T().FieldValues(QStringLiteral("ORIGEM"))) != QLatin1String("M"))
        return false;
    db::TQuery q(kBase);
    q.SQL().SetText(QStringLiteral(" select /*PRG #1754*/ n.origem, n.data_entrada from tolva_mat.nota_entrada n "
                                   "where n.sequencial_nota_entrada = :sequencial_nota_entrada "));
    q.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(nota);
    q.Open();
    if (q.IsEmpty() || Texto(q.FieldValues(QStringLiteral("ORIGEM"))) != QLatin1String("M"))
        return false;
    const QVariant desde = U_TOLVA::BuscaConfiguracao(QStringLiteral("Data_Sistema_Custo_NE"));
    const QVariant entrada = q.FieldValues(QStringLiteral("DATA_ENTRADA"));
    // Dates are compared as whole days. A start of 45000.0 and an entry at 45000.6 both floor to
    // 45000, so an entry on the first day counts. If either date is missing the answer is no.
    return !Vazio(desde) && !Vazio(entrada) && std::floor(desde.toDouble()) <= std::floor(entrada.toDouble());
}

namespace {
// What a cost line's save checks; each waits for no other's answer.
// The user's cost objects beside every account of the unified chart.
const QString kObjetosDoUsuarioPorConta = QStringLiteral(
    "  FROM TOLVA_GER.Objeto_Custo O\n"
    "  JOIN TOLVA_GER.Objeto_Custo_Funcionario C ON C.Codigo_Objeto_Custo = O.Codigo_Objeto_Custo\n"
    "  JOIN TOLVA_RH.Funcionario F ON F.Id_Funcionario = C.Id_Funcionario\n"
    "  JOIN tolva_fis.conta_contabil cc ON 1 = 1\n"
    "  JOIN tolva_ger.empenho EM ON EM.codigo_empenho = cc.conta\n"
    "  LEFT JOIN TOLVA_FIS.Conta_Contabil_Objeto_Custo E\n"
    "    ON E.Codigo_Objeto_Custo = O.Codigo_Objeto_Custo AND E.Codigo_Conta_Contabil = cc.Codigo_Conta_Contabil\n");
// The joined text pairs each cost object of the user with each account, and its outer join filters
// nothing. The count thus says that the account exists and that the user has an active cost
// object; whether account and object are linked is asked by kContaDoObjeto.
const QString kContaDoUsuarioUnificado = QStringLiteral("SELECT /*PRG #4044*/ count(1) contador\n") + kObjetosDoUsuarioPorConta +
                                         QStringLiteral(" WHERE F.Username = user AND O.Ativo = 1\n"
                                                        "   AND nvl(EM.Codigo_Empenho,:Empenho) = :Empenho");
// Without the unified chart a commitment is allowed through a cost object: the user must have at
// least one that is linked to the commitment in the title's company.
const QString kEmpenhoDoUsuario = QStringLiteral(
    "SELECT /*PRG #4044*/ count(1) contador\n"
    "  FROM tolva_ger.objeto_custo_funcionario o, tolva_ger.empenho_conta e,\n"
    "       tolva_ger.empenho p, tolva_rh.funcionario f\n"
    " WHERE o.codigo_objeto_custo = e.codigo_objeto_custo\n"
    "   AND e.codigo_empresa = :empresa\n"
    "   AND e.codigo_empenho = p.codigo_empenho\n"
    "   AND o.id_funcionario = f.id_funcionario\n"
    "   AND f.username = user\n"
    "   AND e.codigo_empenho = :empenho");
// Asks about one cost object: active, assigned to the user and linked to the account of the
// commitment. The joins after the outer one need its row, so an object without a linked account is
// not counted.
const QString kObjetoDoUsuarioUnificado = QStringLiteral(
    "SELECT /*PRG #4044*/ count(1) contador\n"
    "  FROM TOLVA_GER.Objeto_Custo O\n"
    "  JOIN TOLVA_GER.Objeto_Custo_Funcionario C ON C.Codigo_Objeto_Custo = O.Codigo_Objeto_Custo\n"
    "  JOIN TOLVA_RH.Funcionario F ON F.Id_Funcionario = C.Id_Funcionario\n"
    "  LEFT JOIN TOLVA_FIS.Conta_Contabil_Objeto_Custo E ON E.Codigo_Objeto_Custo = O.Codigo_Objeto_Custo\n"
    "  JOIN TOLVA_FIS.conta_contabil CC ON CC.Codigo_Conta_Contabil = E.Codigo_Conta_Contabil\n"
    "  JOIN tolva_ger.empenho EM ON EM.codigo_empenho = cc.conta\n"
    " WHERE O.Codigo_Objeto_Custo = :Objeto AND F.Username = user AND O.Ativo = 1\n"
    "   AND nvl(EM.Codigo_Empenho,:Codigo_Empenho) = :Codigo_Empenho");
// The same question without the unified chart, where the link between object and commitment is
// kept for each company. That is why the company is a parameter here and not in the query above.
const QString kObjetoDoUsuario = QStringLiteral(
    "SELECT /*PRG #4044*/ count(1) contador\n"
    "  FROM TOLVA_GER.Objeto_Custo O, TOLVA_GER.Objeto_Custo_Funcionario C,\n"
    "       TOLVA_RH.Funcionario F, TOLVA_GER.Empenho_Conta E\n"
    " WHERE O.Codigo_Objeto_Custo = C.Codigo_Objeto_Custo\n"
    "   AND O.Codigo_Objeto_Custo = E.Codigo_Objeto_Custo\n"
    "   AND F.Id_Funcionario = C.Id_Funcionario\n"
    "   AND F.Username = user\n"
    "   AND O.Codigo_Objeto_Custo = :objeto\n"
    "   AND E.Codigo_Empenho = :Codigo_Empenho\n"
    "   AND E.Codigo_Empresa = :Codigo_Empresa");
// Selects a constant, so a row means yes and Existe can be used. It looks only at the link between
// object and account; the user plays no part.
const QString kContaDoObjeto = QStringLiteral(
    "SELECT /*PRG #4044*/ 1\n"
    "  FROM TOLVA_FIS.Conta_Contabil_Objeto_Custo E, tolva_fis.conta_contabil cc, tolva_ger.empenho EM\n"
    " WHERE e.Codigo_Objeto_Custo = :objeto_custo\n"
    "   AND E.Codigo_Conta_Contabil = cc.Codigo_Conta_Contabil\n"
    "   AND cc.conta = em.codigo_empenho\n"
    "   AND EM.Codigo_Empenho = :Codigo_Empenho");
// Besides the link in the company, the commitment itself must be active and have
// tipo_empenho_financeiro at 1.
const QString kEmpenhoDoObjeto = QStringLiteral(
    "SELECT /*PRG #4044*/ 1\n"
    "  FROM TOLVA_GER.Empenho_Conta EC, TOLVA_GER.Empenho E\n"
    " WHERE EC.Codigo_Empenho = E.Codigo_Empenho\n"
    "   AND E.ativo = 1 AND E.tipo_empenho_financeiro = 1\n"
    "   AND EC.Codigo_Empenho = :Codigo_Empenho\n"
    "   AND EC.Codigo_Empresa = :Codigo_Empresa\n"
    "   AND EC.Codigo_Objeto_Custo = :objeto_custo");
const QString kObjetoDaContaDoUsuario =
    QStringLiteral("SELECT /*PRG #4044*/ 1\n") + kObjetosDoUsuarioPorConta +
    QStringLiteral(" WHERE O.Codigo_Objeto_Custo = :Objeto_Custo AND F.Username = user AND O.Ativo = 1\n"
                   "   AND nvl(EM.Codigo_Empenho,:Codigo_Empenho) = :Codigo_Empenho");
const QString kObjetoDoEmpenhoDoUsuario = QStringLiteral(
    "SELECT /*PRG #4044*/ 1\n"
    "  FROM TOLVA_GER.Objeto_Custo O, TOLVA_GER.Objeto_Custo_Funcionario C,\n"
    "       TOLVA_GER.Empenho_Conta E, TOLVA_RH.Funcionario F\n"
    " WHERE O.Codigo_Objeto_Custo = C.Codigo_Objeto_Custo\n"
    "   AND O.Codigo_Objeto_Custo = E.Codigo_Objeto_Custo\n"
    "   AND E.Codigo_Empenho = :Codigo_Empenho\n"
    "   AND E.Codigo_Empresa = :Codigo_Empresa\n"
    "   AND C.Codigo_Objeto_Custo = :objeto_custo\n"
    "   AND F.Id_Funcionario = C.Id_Funcionario\n"
    "   AND F.Username = user");
// Returns a row only for a commitment whose group is of type 'D' or 'I'; a commitment of another
// group and an unknown one both give nothing, and step 4 refuses both.
const QString kGrupoDoEmpenho = QStringLiteral(
    "select /*PRG #4044*/ g.tipo from tolva_ger.empenho e, tolva_ger.grupo_empenho g "
    " where g.codigo_grupo_empenho = e.codigo_grupo_empenho "
    "   and e.codigo_empenho = :codigo_empenho "
    "   and g.tipo in ('D','I') ");
// The aggregate gives one row even when nothing matches, and nvl turns that into -1. So -1 means
// that the commitment has no minimum of its own, while 0 is a real setting that switches the
// minimum off.
const QString kMinimoDoEmpenho = QStringLiteral(
    "SELECT /*PRG #4044*/ nvl(min(e.dias_minimo_vencimento),-1) dias_minimo_vencimento\n"
    "  FROM tolva_fin.parametros_empenho e, tolva_fin.parametros p, tolva_fin.titulo_pagar t\n"
    " WHERE t.sequencial_titulo_pagar = :sequencial\n"
    "   AND p.codigo_empresa = t.codigo_empresa\n"
    "   AND p.id_parametro = e.id_parametro\n"
    "   AND :codigo_empenho = e.codigo_empenho");
} // namespace

namespace {
// Asks for the exact pair: an active cost object with this code that is linked to this account.
const QString kObjetoDaConta = QStringLiteral(
    "SELECT /*PRG #1754*/ O.CODIGO_OBJETO_CUSTO FROM TOLVA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1 "
    "AND EXISTS (SELECT 1 FROM tolva_fis.conta_contabil_objeto_custo co WHERE "
    "co.codigo_objeto_custo = o.codigo_objeto_custo "
    "AND co.codigo_conta_contabil = :codigo_conta_contabil) "
    "AND O.codigo_objeto_custo = :codigo_objeto_custo");
// The commitment must be active, of a permitted group and joined to an account of the title's
// company or of a company that has it as a branch.
QString kEmpenhoVisivel()
{
    return QStringLiteral("SELECT /*PRG #1754*/ E.CODIGO_EMPENHO\n"
                          "  FROM TOLVA_GER.EMPENHO E, TOLVA_GER.GRUPO_EMPENHO G, TOLVA_FIS.CONTA_CONTABIL CC\n"
                          " WHERE E.CODIGO_GRUPO_EMPENHO = G.CODIGO_GRUPO_EMPENHO\n"
                          "   AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND G.TIPO IN ('D','I')\n"
                          "   AND CC.CONTA = E.CODIGO_EMPENHO\n"
                          "   AND") +
           kEmpresaOuMatriz.arg(QStringLiteral("CC")) +
           QStringLiteral("\n"
                          "   AND TOLVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0\n"
                          "   AND E.CODIGO_EMPENHO = :CODIGO_EMPENHO");
}
// Shared by the read sent ahead and by the lookup in step 8, so both ask for the same thing.
const QString kHistorico = QStringLiteral("TOLVA_FIS.HISTORICO");
const QString kCodigoHistorico = QStringLiteral("Codigo_Historico");
} // namespace

// Goes through the numbered checks in order, and the first refusal raises and ends the post. Steps
// 1 to 3 judge the account as the editor last read it. Step 6 reads it again and may set or clear
// the cost object, which decides what step 7 then compares with the stored line.
void TTituloPagarDistribuicao::Q_Custo_Titulo_PagarBeforePost(db::TDataSet &)
{
    db::TQuery &l = Q_Custo_Titulo_Pagar;
    const bool unificado = Detalhe.plano_contas_unificado == 1;
    // The editor's own query, in the state its last reading left it. It may be closed or empty, so
    // contaAtiva is asked before a field is touched.
    auto conta = [this]() -> db::TQuery & { return Editor->Q_ContaContabil; };
    auto contaAtiva = [&] { return conta().Active() && !conta().IsEmpty(); };
    // In the unified chart the refusals of steps 1 to 3 hold only for an account with more than
    // one cost object. An account with one or none leaves no real choice, and
    // verifica_conta_contabil and step 6 deal with it.
    auto varios = [&] { return contaAtiva() && conta().FieldValues(QStringLiteral("POSSUI_OBJETO_CUSTO")).toDouble() > 1; };
    const QVariant empresa = T().FieldValues(QStringLiteral("CODIGO_EMPRESA"));
    const double empenho = OuZero(l.FieldValues(QStringLiteral("CODIGO_EMPENHO")));
    // A function and not a value like empenho above: verifica_conta_contabil can replace the
    // object in step 6, and the checks after it must see the new one.
    auto objeto = [&] { return OuZero(l.FieldValues(QStringLiteral("CODIGO_OBJETO_CUSTO"))); };
    auto temObjeto = [&] { return !Vazio(l.FieldValues(QStringLiteral("CODIGO_OBJETO_CUSTO"))); };
    auto objetoDaConta = [&] {
        return QVariantMap{{QStringLiteral("codigo_conta_contabil"), conta().FieldValues(QStringLiteral("CODIGO_CONTA_CONTABIL"))},
                           {QStringLiteral("codigo_objeto_custo"), objeto()}};
    };
    // Used for the read sent ahead and again in step 6, so that both carry the same values.
    const QVariantMap empenhoVisivel{{QStringLiteral("codigo_empresa"), empresa}, {QStringLiteral("CODIGO_EMPENHO"), empenho}};
    {
        // The checks' reads that wait for no other's answer travel
        // together; those of a check the configuration or a refusal skips
        // go unused.
        const QVariantMap doObjeto{{QStringLiteral("objeto_custo"), objeto()}, {QStringLiteral("Codigo_Empenho"), empenho}};
        const QVariantMap daEmpresa{{QStringLiteral("objeto_custo"), objeto()},
                                    {QStringLiteral("Codigo_Empenho"), empenho},
                                    {QStringLiteral("Codigo_Empresa"), empresa}};
        // Each entry repeats the text and the values of a check further down. When a check
        // changes, its entry has to change with it, or the answer read ahead is no longer the one
        // asked for.
        QList<std::pair<QString, U_TOLVA::Binds>> leituras{
            unificado ? std::pair<QString, U_TOLVA::Binds>{kContaDoUsuarioUnificado, {{QStringLiteral("Empenho"), empenho}}}
                      : std::pair<QString, U_TOLVA::Binds>{kEmpenhoDoUsuario,
                                                           {{QStringLiteral("empresa"), empresa}, {QStringLiteral("empenho"), empenho}}},
            {unificado ? kContaDoObjeto : kEmpenhoDoObjeto, unificado ? doObjeto : daEmpresa},
            {kGrupoDoEmpenho, {{QStringLiteral("codigo_empenho"), empenho}}},
            {kMinimoDoEmpenho, {{QStringLiteral("sequencial"), l.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))},
                                {QStringLiteral("codigo_empenho"), empenho}}}};
        U_TOLVA::AntecipaConfiguracao(leituras);
        U_TOLVA::AntecipaParametros(leituras, T().FieldValues(QStringLiteral("CODIGO_EMPRESA_LOCAL")));
        // The unified chart's checks (6.) with the account as it was last
        // read: read again, one that changed reads afresh.
        if (Editor->plano_contas_unificado == 1) {
            if (contaAtiva())
                leituras.append({kObjetoDaConta, objetoDaConta()});
            if (!Vazio(l.FieldValues(QStringLiteral("CODIGO_EMPENHO"))))
                leituras.append({kEmpenhoVisivel(), empenhoVisivel});
        }
        const QVariant codigoHistorico = l.FieldValues(QStringLiteral("CODIGO_HISTORICO"));
        if (!Vazio(codigoHistorico))
            leituras.append(U_TOLVA::LeituraCampo(kHistorico, QStringLiteral("ID_HISTORICO"), kCodigoHistorico, QString(), codigoHistorico));
        // The two reads about the user's cost object are sent only for a line that has one, just
        // as steps 1 and 3 ask them only then.
        if (temObjeto()) {
            leituras.append(unificado ? std::pair<QString, U_TOLVA::Binds>{kObjetoDoUsuarioUnificado,
                                                                           {{QStringLiteral("Objeto"), objeto()},
                                                                            {QStringLiteral("Codigo_Empenho"), empenho}}}
                                      : std::pair<QString, U_TOLVA::Binds>{kObjetoDoUsuario,
                                                                           {{QStringLiteral("objeto"), objeto()},
                                                                            {QStringLiteral("Codigo_Empenho"), empenho},
                                                                            {QStringLiteral("Codigo_Empresa"), empresa}}});
            leituras.append({unificado ? kObjetoDaContaDoUsuario : kObjetoDoEmpenhoDoUsuario,
                             unificado ? QVariantMap{{QStringLiteral("Objeto_Custo"), objeto()}, {QStringLiteral("Codigo_Empenho"), empenho}}
                                       : daEmpresa});
        }
        // Goes through the editor so that, with the unified chart, the account query of step 6 can
        // join the others.
        Editor->AntecipaComConta(empenho, leituras);
    }

    // 1. The user's commitment and cost object.
    if (U_TOLVA::BuscaConfiguracao(QStringLiteral("calculo_faturamento")).toString() != QLatin1String("METODO_C")) {
        // One number for either chart: how many matches make the account or commitment permitted
        // to the user. The whole of step 1 is left out under the setting tested above; the later
        // steps still run.
        const double n = unificado
            ? Primeiro(kContaDoUsuarioUnificado,
                       {{QStringLiteral("Empenho"), empenho}})
                  .toDouble()
            : Primeiro(kEmpenhoDoUsuario,
                       {{QStringLiteral("empresa"), empresa}, {QStringLiteral("empenho"), empenho}})
                  .toDouble();
        // Without the unified chart a count of 0 refuses outright. With it, the next test refuses
        // only if the account has several cost objects.
        if (n == 0 && !unificado)
            Recusa(QStringLiteral("Empenho Inexistente ou não permitido para o usuário!"), ui::mtWarning);
        if (n == 0 && unificado && varios())
            Recusa(QStringLiteral("Conta Contábil Inexistente ou não permitida para o usuário!"), ui::mtWarning);
        if (temObjeto()) {
            const double m = unificado
                ? Primeiro(kObjetoDoUsuarioUnificado,
                           {{QStringLiteral("Objeto"), objeto()}, {QStringLiteral("Codigo_Empenho"), empenho}})
                      .toDouble()
                : Primeiro(kObjetoDoUsuario,
                           {{QStringLiteral("objeto"), objeto()},
                            {QStringLiteral("Codigo_Empenho"), empenho},
                            {QStringLiteral("Codigo_Empresa"), empresa}})
                      .toDouble();
            // An account with one cost object or none lets this pass, since its object is not
            // chosen by the user.
            if (m == 0 && unificado && varios())
                Recusa(QStringLiteral("Objeto Custo não permitido para o usuário ou Objeto de Custo não configurado para a "
                                      "conta, verifique no Plano de Contas Unificado, aba Objeto Custo!"),
                       ui::mtWarning);
            if (m == 0 && !unificado)
                Recusa(QStringLiteral("Objeto Custo Inexistente ou não permitido para o usuário!"), ui::mtWarning);
        }
    }

    // 2. Commitment and cost object belong together.
    const bool juntos = unificado
        ? Existe(kContaDoObjeto,
                 {{QStringLiteral("objeto_custo"), objeto()}, {QStringLiteral("Codigo_Empenho"), empenho}})
        : Existe(kEmpenhoDoObjeto,
                 {{QStringLiteral("objeto_custo"), objeto()},
                  {QStringLiteral("Codigo_Empenho"), empenho},
                  {QStringLiteral("Codigo_Empresa"), empresa}});
    // An empty cost object is asked for as 0. Without the unified chart a line that has none is
    // therefore refused here, unless an object 0 is linked to the commitment.
    if (!juntos && !unificado)
        Recusa(QStringLiteral("Empenho não cadastrado ou não permitido para o objeto de custo!"), ui::mtWarning);
    if (!juntos && unificado && varios())
        Recusa(QStringLiteral("Conta Contábil não cadastrada ou não permitida para o objeto de custo!"), ui::mtWarning);

    // 3. The user's cost object for this commitment.
    if (temObjeto()) {
        // Joins what steps 1 and 2 asked separately: user, cost object and commitment in one
        // query. A line without a cost object skips it.
        const bool doUsuario = unificado
            ? Existe(kObjetoDaContaDoUsuario,
                     {{QStringLiteral("Objeto_Custo"), objeto()}, {QStringLiteral("Codigo_Empenho"), empenho}})
            : Existe(kObjetoDoEmpenhoDoUsuario,
                     {{QStringLiteral("objeto_custo"), objeto()},
                      {QStringLiteral("Codigo_Empenho"), empenho},
                      {QStringLiteral("Codigo_Empresa"), empresa}});
        if (!doUsuario && (!unificado || varios()))
            Recusa(QStringLiteral("Objeto Custo não cadastrado ou não permitido para o usuário!"), ui::mtWarning);
    }

    // 4. Commitment group.
    if (!Existe(kGrupoDoEmpenho,
                {{QStringLiteral("codigo_empenho"), empenho}}))
        Recusa(QStringLiteral("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"),
               ui::mtError);

    // 5. Minimum term of the title.
    {
        const QVariant vencimento = T().FieldValues(QStringLiteral("DATA_VENCIMENTO"));
        const QVariant emissao = T().FieldValues(QStringLiteral("DATA_EMISSAO"));
        const QVariant minimoEmpresa =
            U_TOLVA::BuscaParametro(QStringLiteral("dias_minimo_vencimento"), T().FieldValues(QStringLiteral("CODIGO_EMPRESA_LOCAL")));
        // The company's minimum counts only while the title has no settlement date; with one the
        // check starts from 0.
        double minimo = Vazio(T().FieldValues(QStringLiteral("DATA_BAIXA"))) ? OuZero(minimoEmpresa) : 0.0;
        const double doEmpenho =
            Primeiro(kMinimoDoEmpenho,
                     {{QStringLiteral("sequencial"), l.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))},
                      {QStringLiteral("codigo_empenho"), empenho}})
                .toDouble();
        // The commitment's own minimum wins over the company's, also when it is smaller. With 10
        // days for the company, a commitment at 5 gives 5, one at 0 gives no minimum, and -1 keeps
        // the 10.
        if (doEmpenho >= 0)
            minimo = doEmpenho;
        // Whole days between issue and due date: 45010.0 less 45000.7 counts as 10. If either date
        // is missing the term is 0, which is short of any positive minimum.
        const double dias = Vazio(vencimento) || Vazio(emissao)
            ? 0.0
            : std::floor(vencimento.toDouble()) - std::floor(emissao.toDouble());
        // The release is looked up only for a term that is too short, because the tests before it
        // end the expression otherwise. A term equal to the minimum passes, and a result other
        // than 0 lets a shorter one through.
        if (minimo > 0 && dias < minimo &&
            U_TOLVA::VerificaLiberacaoVencimentoPagar(T().FieldValues(QStringLiteral("CODIGO_EMPRESA")).toDouble(),
                                                      T().FieldValues(QStringLiteral("CODIGO_FORNECEDOR")).toDouble(),
                                                      Texto(T().FieldValues(QStringLiteral("NUMERO_TITULO"))),
                                                      U_TOLVA::RetornaUsuarioBanco().trimmed().toUpper(),
                                                      vencimento.toDouble()) == 0)
            Recusa(QStringLiteral("O prazo de vencimento deve ser maior que ") + rtl::FloatToStr(minimo) + QStringLiteral(" dias!"),
                   ui::mtInformation);
    }

    // 6. Unified chart: the account of the commitment decides the cost object.
    if (Editor->plano_contas_unificado == 1) {
        // Opens the account for this commitment and may write the cost object of the line, so
        // contaAtiva, objeto and temObjeto can answer differently from here on than in steps 1 to
        // 3.
        Editor->verifica_conta_contabil(empenho);
        const double objetosDaConta = contaAtiva() ? conta().FieldValues(QStringLiteral("POSSUI_OBJETO_CUSTO")).toDouble() : 0;
        // An account with no cost objects listed accepts what the line has; one with at least one
        // listed accepts only those.
        if (objetosDaConta >= 1 &&
            !Existe(kObjetoDaConta, objetoDaConta()))
            Recusa(QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "),
                   ui::mtError);
        if (contaAtiva() && conta().FieldValues(QStringLiteral("POSSUI_CENTRO_CUSTO")).toDouble() == 0 && temObjeto())
            l.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).Clear();
        // Only a line that names a commitment is tested. The same text and values were sent ahead
        // above.
        if (!Vazio(l.FieldValues(QStringLiteral("CODIGO_EMPENHO"))) &&
            !Existe(kEmpenhoVisivel(), empenhoVisivel))
            Recusa(QStringLiteral("Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no "
                                  "cadastro de Plano de Contas! "),
                   ui::mtError);
    }

    // 7. Lines of a purchase invoice with its own distribution: amounts, notes and histories only.
    if (NotaComCustoPropria()) {
        const bool nova = l.State() == db::dsInsert;
        // Compares as numbers with empty taken as 0, so a field that goes from Null to 0 has not
        // changed.
        auto mudou = [&](const char *campo) {
            db::TField &f = l.FieldByName(QString::fromLatin1(campo));
            return OuZero(f.Value()) != OuZero(f.OldValue());
        };
        // A new line is refused as well, whatever it holds. A cost object replaced in step 6
        // counts as a change here, though the user did not type it.
        if (nova || mudou("CODIGO_EMPENHO") || mudou("CODIGO_OBJETO_CUSTO"))
            Recusa(QString::fromUtf8(kMsgNotaEntrada), ui::mtError);
    }

    // 8. The history by its code.
    const QVariant codigoHistorico = l.FieldValues(QStringLiteral("CODIGO_HISTORICO"));
    // Only the id is stored, so the typed code is resolved at each post. An empty code empties the
    // id too, which removes a history the line had before.
    l.FieldByName(QStringLiteral("ID_HISTORICO"))
        .SetValue(Vazio(codigoHistorico) ? QVariant()
                                         : U_TOLVA::BuscaCampo(kHistorico, QStringLiteral("ID_HISTORICO"), kCodigoHistorico, QString(),
                                                               codigoHistorico));
}

void TTituloPagarDistribuicao::Q_Custo_Titulo_PagarAfterPost(db::TDataSet &)
{
    // Runs after each post of a line. If the save holds a transaction open, nothing is generated
    // yet and the request waits for GeraCustoPendente.
    GeraCustoTituloPagar();
    // The editor's close after its save reads the totals again, on values
    // known now: they travel with the save's commit.
    if (Editor->FechaAposGravar()) {
        // A separate query with the same text and key is sent, so that the totals on the screen
        // stay open and readable until the closing form reads them again.
        db::TQuery totais(Q_Total_Custo.DatabaseName);
        totais.SQL().SetText(Q_Total_Custo.SQL().Text());
        totais.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(Chave());
        U_TOLVA::AntecipaAposCommit({}, {&totais});
    }
}

// Refuses before the row is removed. The exception reaches b_excluiClick, which reads the totals
// again and passes it on.
void TTituloPagarDistribuicao::Q_Custo_Titulo_PagarBeforeDelete(db::TDataSet &)
{
    if (NotaComCustoPropria())
        Recusa(QString::fromUtf8(kMsgNotaEntrada), ui::mtError);
}

// Demands that the stored lines add up to the title's value, to the cent. It returns quietly when
// the rule does not apply: flag off, value zero, a kind of title that does not require the
// distribution, or approval without the right to change it.
void TTituloPagarDistribuicao::Verifica_Rateio()
{
    if (!Detalhe.AtivaOuDesativa)
        return;
    const QVariant valor = T().FieldValues(QStringLiteral("VALOR"));
    if (Centavos(valor) == 0)
        return;
    if (U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIN.ESPECIE_TITULO"), QStringLiteral("obrigatorio_rateio_custo_pagar"),
                            QStringLiteral("Codigo_especie"), QString(), T().FieldValues(QStringLiteral("CODIGO_ESPECIE")))
            .toDouble() != 1)
        return;
    if (Detalhe.aprovacao && !Detalhe.altera_distribuicao)
        return;
    // Summed afresh in the database and not taken from the footer, which may have been read
    // earlier. A title without lines gives Null, counts as 0 and fails the comparison below.
    const QVariant soma = Primeiro(QStringLiteral("SELECT /*PRG #4044*/ SUM(VALOR) TOTAL FROM TOLVA_FIN.CUSTO_TITULO_PAGAR "
                                                  " WHERE SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo "),
                                   {{QStringLiteral("sequencial_titulo"), Chave()}});
    // Too much is as wrong as too little: for a title of 100.00, lines of 99.99 and of 100.01 are
    // both refused.
    if (Centavos(soma) == Centavos(valor))
        return;
    // Done before the refusal because nothing behind Recusa runs: the title is left open for
    // correction when the exception goes out.
    if (T().State() == db::dsBrowse && !T().IsEmpty())
        T().Edit();
    const QString mascara = QStringLiteral("##,###,###,##0.00");
    Recusa(QStringLiteral("O total do rateio custo ( ") + rtl::FormatFloat(mascara, soma.toDouble()) +
               QStringLiteral(" ) não confere com o \nvalor do título ( ") + rtl::FormatFloat(mascara, valor.toDouble()) +
               QStringLiteral(" ) !"),
           ui::mtError);
}

// Decides whether the invoice's routine has to write the lines again. That needs a title with an
// invoice and either no line yet or a value that differs from the stored one, and then an issue
// date not before the configured start.
void TTituloPagarDistribuicao::GeraCustoTituloPagar()
{
    if (Vazio(T().FieldValues(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))))
        return;
    db::TField &valor = T().FieldByName(QStringLiteral("VALOR"));
    // A closed query counts as having no lines, so the value need not have changed for the
    // generation to go ahead.
    const bool semLinhas = !Q_Custo_Titulo_Pagar.Active() || Q_Custo_Titulo_Pagar.IsEmpty();
    if (!semLinhas && Centavos(valor.Value()) == Centavos(valor.OldValue()))
        return;
    const QVariant desde = U_TOLVA::BuscaConfiguracao(QStringLiteral("Data_Sistema_Custo_NE"));
    const QVariant emissao = T().FieldValues(QStringLiteral("DATA_EMISSAO"));
    // The same configured start as in NotaComCustoPropria, but held against the title's issue date
    // and not the invoice's entry date. A missing date means no generation.
    if (Vazio(desde) || Vazio(emissao) || std::floor(desde.toDouble()) > std::floor(emissao.toDouble()))
        return;
    // The block commits: inside a save it would commit the save half-way.
    db::TDatabase *base = Q_Custo_Titulo_Pagar.DatabaseObject();
    if (base && base->InTransaction()) {
        // Keeps the decision, because after the commit the value equals the stored one and asking
        // again would say no. GeraCustoPendente takes it up, called by the detail after its save
        // or by the editor after its own.
        m_pendente = true;
        return;
    }
    Regenera();
}

// Stores the title's value, lets the routine write the lines and reads them back. It must not be
// called inside a transaction, since the block it runs commits.
void TTituloPagarDistribuicao::Regenera()
{
    // Lowered before anything else: the save below can lead back to GeraCustoPendente, which
    // starts no second run while the flag is down.
    m_pendente = false;
    db::TField &valor = T().FieldByName(QStringLiteral("VALOR"));
    // The routine reads the stored value: a posted change not yet applied is written first too.
    const bool emEdicao = T().State() == db::dsEdit;
    // Both an open edit and a posted but unapplied change mean that the database may still hold
    // the old value.
    if (emEdicao || T().UpdatesPending())
        Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET VALOR = :VALOR WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"),
                {{QStringLiteral("VALOR"), valor.Value()}, {QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), Chave()}});
    // The direct update wrote only the value; this saves the rest of what is open on the title.
    // The state was noted beforehand so that the two steps follow the same answer.
    if (emEdicao)
        Detalhe.Gravar(T());
    try {
        // The due date is passed without its time of day. The routine receives only keys and this
        // date; anything else it needs has to be in the database already.
        Executa(QStringLiteral("BEGIN "
                               "  TOLVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:SEQUENCIAL_NOTA_ENTRADA,:SEQUENCIAL_TITULO_PAGAR,:DATA_VENCIMENTO); "
                               "  COMMIT; "
                               "END; "),
                {{QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), T().FieldValues(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))},
                 {QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), Chave()},
                 {QStringLiteral("DATA_VENCIMENTO"), std::floor(T().FieldValues(QStringLiteral("DATA_VENCIMENTO")).toDouble())}});
    } catch (const rtl::EAbort &) {
        // An abort ends the whole action and the lines are not read again. Any other error is
        // shown, and the lines are then reopened all the same, so the screen shows what the
        // database holds.
        throw;
    } catch (const std::exception &e) {
        ui::ShowMessage(QStringLiteral("Erro ao atualizar a Distribuição Financeira. (") + QString::fromUtf8(e.what()) +
                        QStringLiteral(")"));
    }
    ReabreLinhas();
}

// The decision was taken inside the save, while the value still differed from the stored one.
void TTituloPagarDistribuicao::GeraCustoPendente()
{
    // Does nothing unless a generation is waiting and no transaction is open. If one still is, the
    // flag stays up for a later call.
    db::TDatabase *base = Q_Custo_Titulo_Pagar.DatabaseObject();
    if (m_pendente && !(base && base->InTransaction()))
        Regenera();
}

void TTituloPagarDistribuicao::Edit2KeyDown(QObject *, ui::Word &Key, ui::TShiftState)
{
    // Key 114 presses the search button, here and on the editor's three code fields.
    if (Key == 114)
        SpeedButton4->Click();
}

void TTituloPagarDistribuicao::SpeedButton4Click(QObject *)
{
    Edit2->SetFocus();
    const QVariant id = F_PesquisaGlobal5->Open(QStringLiteral("SELECT /*PRG #4044*/ t.id_tabela_rateio \"Tabela\", "
                                                               "t.descricao \"Descrição\" FROM tolva_ger.tabela_rateio t"),
                                                1, 2, 1, pgWordSearch, QString());
    // Leaving the search without a choice gives an empty value, and both the number and the name
    // then stay as they were.
    if (!Vazio(id)) {
        Edit2->SetText(Texto(id));
        Label44->SetCaption(Texto(U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_GER.TABELA_RATEIO"), QStringLiteral("DESCRICAO"),
                                                      QStringLiteral("ID_TABELA_RATEIO"), QString(), id)));
    }
}

// Fills the title's lines from the sharing table typed or chosen in Edit2, after a confirmation.
// The right is checked and the title saved first, then a routine in the database writes the lines
// and they are read back.
void TTituloPagarDistribuicao::SpeedButton5Click(QObject *)
{
    // Writing lines from a table is adding lines: the same right as Adiciona.
    VerificaPermissaoDistribuicao(Adicionar);
    bool noInsert = false, noUpdate = false, noDelete = false;
    // A second gate after the distribution right: the user's general right to insert records.
    frame::LeDireitos(noInsert, noUpdate, noDelete);
    if (noInsert) {
        ui::MessageDlg(QStringLiteral("Usuário sem permissão para incluir registros."), ui::mtWarning, ui::mbOK);
        rtl::Abort();
    }
    db::TField &valor = T().FieldByName(QStringLiteral("VALOR"));
    // The routine gets only the title's key, so the title has to be stored before it runs. A new
    // title or a changed value is saved in any case; an edit with an unchanged value only while
    // the title has no settlement date.
    if (T().State() == db::dsInsert || Centavos(valor.Value()) != Centavos(valor.OldValue()) ||
        (T().State() == db::dsEdit && Vazio(T().FieldValues(QStringLiteral("DATA_BAIXA"))))) {
        if (ModoDevolucao()) {
            Detalhe.Gravar(T());
        } else {
            Detalhe.Grava();
            // The normal save leaves the title in browse; it goes back into edit, as after adding
            // a line.
            if (T().State() == db::dsBrowse && !T().IsEmpty())
                T().Edit();
        }
    }
    const QString texto = Edit2->Text().trimmed();
    if (texto.isEmpty())
        return;
    bool ok = false;
    const double tabela = texto.toDouble(&ok);
    if (!ok)
        throw rtl::Exception(QStringLiteral("'") + texto + QStringLiteral("' is not a valid integer value"));
    // The label is filled by the search. For a number typed by hand on an empty label the name is
    // fetched here, so that the question can show it.
    QString nome = Label44->Caption();
    if (nome.isEmpty())
        nome = Texto(U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_GER.TABELA_RATEIO"), QStringLiteral("DESCRICAO"),
                                         QStringLiteral("ID_TABELA_RATEIO"), QString(), tabela));
    if (ui::MessageDlg(QStringLiteral("Deseja incluir a Distribuição Financeira com base na Tabela ") + nome + QStringLiteral("?"),
                       ui::mtConfirmation, ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    // The block commits what it wrote, so closing the detail without saving does not take these
    // lines back.
    Executa(QStringLiteral(" begin     "
                           "   tolva_ger.pkg_tabela_rateio_item.incluir_custo_titulo_pagar(:p_id_tabela_rateio, :p_sequencial_titulo_pagar); "
                           "   commit; "
                           " end;      "),
            {{QStringLiteral("p_id_tabela_rateio"), tabela}, {QStringLiteral("p_sequencial_titulo_pagar"), Chave()}});
    ReabreLinhas();
}

// ============================================================ line editor

TF_Titulo_Pagar_Detalhe_Custo::TF_Titulo_Pagar_Detalhe_Custo(QWidget *owner, TTituloPagarDistribuicao &distribuicao)
    : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Custo")), Distribuicao(distribuicao)
{
    SetCaption(QStringLiteral("Distribuição Financeira"));
    SetClientSize(640, 360);
    db::TDataSource *ds = &distribuicao.DS_Custo_Titulo_Pagar;
    auto *p = new ui::TPanel(this, QStringLiteral("Panel1"));
    p->SetAlign(ui::alClient);
    Rotulo(p, QStringLiteral("Label1"), QStringLiteral("Valor"), 10, 8, 60);
    DBEdit1 = new ui::TDBEdit(p, QStringLiteral("DBEdit1"), ds, QStringLiteral("VALOR"));
    DBEdit1->SetBounds(80, 8, 120, 22);
    Rotulo(p, QStringLiteral("Label5"), QStringLiteral("Distribuído"), 220, 8, 80);
    // The totals' query has no row while the title has no line: both totals
    // are written by the tab when it reads them, so that 0,00 shows then.
    DBText12 = new ui::TDBText(p, QStringLiteral("DBText12"));
    DBText12->SetBounds(300, 11, 100, 18);
    Rotulo(p, QStringLiteral("Label6"), QStringLiteral("A Distribuir"), 420, 8, 80);
    DBText13 = new ui::TDBText(p, QStringLiteral("DBText13"));
    DBText13->SetBounds(500, 11, 110, 18);

    GroupBox1 = new ui::TGroupBox(p, QStringLiteral("GroupBox1"));
    GroupBox1->SetCaption(QStringLiteral("Destino"));
    GroupBox1->SetBounds(8, 40, 620, 300);
    QWidget *g = GroupBox1;
    // Builds one row of the group: code edit, search button and description, all placed from the
    // same y. The widgets come back through the reference parameters, because the handlers below
    // and FormShow need them.
    auto linha = [&](int y, const char *edit, const char *campo, ui::TDBEdit *&e, const char *botao, ui::TSpeedButton *&b,
                     const char *texto, const char *campoTexto, ui::TDBText *&t) {
        e = new ui::TDBEdit(g, QString::fromLatin1(edit), ds, QString::fromLatin1(campo));
        e->SetBounds(120, y, 90, 22);
        b = new ui::TSpeedButton(g, QString::fromLatin1(botao));
        b->SetCaption(QStringLiteral("..."));
        b->SetBounds(212, y, 24, 22);
        t = new ui::TDBText(g, QString::fromLatin1(texto), ds, QString::fromLatin1(campoTexto));
        t->SetBounds(242, y + 3, 370, 18);
    };
    // Kept in a member because FormShow renames it according to the chart in use.
    Label3 = Rotulo(g, QStringLiteral("Label3"), QStringLiteral("Empenho"), 10, 24);
    linha(24, "DBEdit3", "CODIGO_EMPENHO", DBEdit3, "b_empenho", b_empenho, "DBText2", "DESCRICAO_EMPENHO", DBText2);
    Rotulo(g, QStringLiteral("Label2"), QStringLiteral("Objeto Custo"), 10, 52);
    linha(52, "DBEdit2", "CODIGO_OBJETO_CUSTO", DBEdit2, "b_objeto", b_objeto, "DBText1", "DESCRICAO_OBJETO_CUSTO", DBText1);
    L_Conta_Contabil = Rotulo(g, QStringLiteral("L_Conta_Contabil"), QString(), 120, 78, 490);
    Rotulo(g, QStringLiteral("Label4"), QStringLiteral("Observaçâo"), 10, 104);
    DBMemo1 = new ui::TDBMemo(g, QStringLiteral("DBMemo1"), ds, QStringLiteral("OBSERVACAO"));
    DBMemo1->SetBounds(120, 104, 490, 110);
    // A typed observation is held to 500 characters.
    DBMemo1->MaxLength = 500;
    Panelhistorico = new ui::TPanel(g, QStringLiteral("Panelhistorico"));
    Panelhistorico->SetBounds(4, 222, 612, 30);
    Rotulo(Panelhistorico, QStringLiteral("Label7"), QStringLiteral("Histórico Contábil"), 6, 2);
    DBEdit4 = new ui::TDBEdit(Panelhistorico, QStringLiteral("DBEdit4"), ds, QStringLiteral("CODIGO_HISTORICO"));
    DBEdit4->SetBounds(116, 2, 90, 22);
    btn_historico = new ui::TSpeedButton(Panelhistorico, QStringLiteral("btn_historico"));
    btn_historico->SetCaption(QStringLiteral("..."));
    btn_historico->SetBounds(208, 2, 24, 22);
    DBText4 = new ui::TDBText(Panelhistorico, QStringLiteral("DBText4"), ds, QStringLiteral("DESCRICAO_HISTORICO"));
    DBText4->SetBounds(238, 5, 370, 18);
    FirstTabField = DBEdit1;

    DBEdit3->OnExit = [this](QObject *s) { DBEdit3Exit(s); };
    DBEdit2->OnExit = [this](QObject *s) { DBEdit2Exit(s); };
    DBEdit4->OnExit = [this](QObject *s) { DBEdit4Exit(s); };
    b_empenho->OnClick = [this](QObject *s) { b_empenhoClick(s); };
    b_objeto->OnClick = [this](QObject *s) { b_objetoClick(s); };
    btn_historico->OnClick = [this](QObject *s) { btn_historicoClick(s); };
    const std::pair<ui::TDBEdit *, ui::TSpeedButton *> f3[] = {{DBEdit3, b_empenho}, {DBEdit2, b_objeto}, {DBEdit4, btn_historico}};
    // Each handler copies its button into the closure, since the loop's names are gone by the time
    // a key is pressed. ClickIfEnabled keeps the key from opening a search whose button is
    // disabled.
    for (const auto &[edit, botao] : f3)
        edit->OnKeyDown = [botao = botao](QObject *, ui::Word &key, ui::TShiftState) {
            if (key == 114)
                botao->ClickIfEnabled();
        };

    Q_ContaContabil.Name = QStringLiteral("Q_ContaContabil");
    Q_ContaContabil.DatabaseName = kBase;
    // Finds the account whose number equals the commitment's code. possui_objeto_custo counts the
    // cost objects linked to it, and codigo_objeto_custo is filled only if that count is exactly
    // 1; the max merely picks that single one. With none or several it is Null, and the outer join
    // then leaves the description empty too.
    Q_ContaContabil.SQL().SetText(
        QStringLiteral("SELECT /*PRG #4046*/ X.codigo_empenho, X.possui_centro_custo, X.possui_objeto_custo,\n"
                       "       X.codigo_objeto_custo, X.codigo_conta_contabil, X.conta, o.descricao\n"
                       "  FROM (SELECT e.codigo_empenho, c.possui_centro_custo,\n"
                       "               (SELECT count(1) FROM tolva_fis.conta_contabil_objeto_custo co\n"
                       "                 WHERE co.codigo_conta_contabil = c.codigo_conta_contabil) possui_objeto_custo,\n"
                       "               CASE WHEN (SELECT count(1) FROM tolva_fis.conta_contabil_objeto_custo co\n"
                       "                           WHERE co.codigo_conta_contabil = c.codigo_conta_contabil) = 1\n"
                       "                    THEN (SELECT max(co.codigo_objeto_custo) FROM tolva_fis.conta_contabil_objeto_custo co\n"
                       "                           WHERE co.codigo_conta_contabil = c.codigo_conta_contabil) END codigo_objeto_custo,\n"
                       "               c.codigo_conta_contabil, c.conta\n"
                       "          FROM tolva_ger.empenho e, tolva_fis.conta_contabil c\n"
                       "         WHERE e.codigo_empenho = c.conta\n"
                       "           AND e.codigo_empenho = :codigo_empenho\n"
                       "           AND") +
        kEmpresaOuMatriz.arg(QStringLiteral("c")) +
        QStringLiteral(") X\n"
                       "  LEFT JOIN tolva_ger.objeto_custo o ON o.codigo_objeto_custo = X.codigo_objeto_custo"));
    // Read here so that the setting has a value before the first show; FormShow reads it again
    // each time.
    plano_contas_unificado = U_TOLVA::BuscaConfiguracao(QStringLiteral("plano_contas_unificado")).toInt();
}

QVariant TF_Titulo_Pagar_Detalhe_Custo::Empresa() const
{
    return Distribuicao.Detalhe.MainTable->FieldValues(QStringLiteral("CODIGO_EMPRESA"));
}

// Fields can be written only in edit or insert. A line already in either state is left as it is.
void TF_Titulo_Pagar_Detalhe_Custo::EmEdicao()
{
    if (L().State() != db::dsEdit && L().State() != db::dsInsert)
        L().Edit();
}

// Leaves the query closed with its parameters set. It serves the editor's own query as well as a
// copy, which first takes over the database name and the text so that both ask exactly the same.
void TF_Titulo_Pagar_Detalhe_Custo::PreparaContaContabil(db::TQuery &q, double codigo_empenho) const
{
    q.Close();
    if (&q != &Q_ContaContabil) {
        q.DatabaseName = Q_ContaContabil.DatabaseName;
        q.SQL().SetText(Q_ContaContabil.SQL().Text());
    }
    q.ParamByName(QStringLiteral("codigo_empenho")).SetAsFloat(codigo_empenho);
    q.ParamByName(QStringLiteral("codigo_empresa")).SetValue(Empresa());
}

void TF_Titulo_Pagar_Detalhe_Custo::AntecipaComConta(double codigo_empenho, const QList<std::pair<QString, QVariantMap>> &leituras) const
{
    // A copy: the account read last stays open for the checks that look at it first.
    db::TQuery conta;
    // Holds pointers to the local query above, which is alive until the call below returns.
    // Without the unified chart the list stays empty and only the given reads are sent.
    std::vector<db::TQuery *> proprias;
    if (plano_contas_unificado == 1) {
        PreparaContaContabil(conta, codigo_empenho);
        proprias.push_back(&conta);
    }
    U_TOLVA::AntecipaConsultas(leituras, proprias);
}

// Lets the commitment's account decide the line's cost object. With cost centre 1 and one object,
// that object is written and locked; with cost centre 1 and three objects, or none, the user may
// choose; with cost centre 0, or no account at all, the object is cleared and locked.
void TF_Titulo_Pagar_Detalhe_Custo::verifica_conta_contabil(double codigo_empenho)
{
    PreparaContaContabil(Q_ContaContabil, codigo_empenho);
    Q_ContaContabil.Open();
    // Called before the fields are written. As a result, this check puts a line into edit even
    // when it ends up changing nothing, which matters to a caller that only wants to look.
    EmEdicao();
    const bool linha = !Q_ContaContabil.IsEmpty();
    const double centro = linha ? Q_ContaContabil.FieldValues(QStringLiteral("POSSUI_CENTRO_CUSTO")).toDouble() : 0;
    const double objetos = linha ? Q_ContaContabil.FieldValues(QStringLiteral("POSSUI_OBJETO_CUSTO")).toDouble() : 0;
    // The account leaves no choice, so code and description come from it and overwrite what the
    // line had.
    if (centro == 1 && objetos == 1) {
        L().FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetValue(Q_ContaContabil.FieldValues(QStringLiteral("CODIGO_OBJETO_CUSTO")));
        L().FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).SetValue(Q_ContaContabil.FieldValues(QStringLiteral("DESCRICAO")));
        b_objeto->SetEnabled(false);
        DBEdit2->SetReadOnly(true);
    } else if (centro != 0) {
        // A line of origin 'A' keeps its controls as they are: FormShow has disabled them, and
        // this must not open them again.
        if (Texto(L().FieldValues(QStringLiteral("ORIGEM"))) != QLatin1String("A")) {
            b_objeto->SetEnabled(true);
            DBEdit2->SetReadOnly(false);
        }
    } else {
        // Code and description are cleared together so that no name remains beside an empty code.
        L().FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).Clear();
        L().FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).Clear();
        b_objeto->SetEnabled(false);
        DBEdit2->SetReadOnly(true);
    }
}

// One text for the search and for checking a typed code, so that the check accepts what the search
// offers. The code is the second column, and b_empenhoClick asks for the result by that position.
// Without the unified chart only commitments linked to the user's cost objects appear.
QString TF_Titulo_Pagar_Detalhe_Custo::SqlEmpenhos(bool comCodigo) const
{
    QString sql = plano_contas_unificado == 1
        ? QStringLiteral("SELECT /*PRG #4046*/ DISTINCT p.descricao \"Descrição\", p.codigo_empenho \"Conta Contábil\"\n"
                         "  FROM tolva_ger.empenho p, tolva_ger.grupo_empenho g, tolva_fis.conta_contabil cc\n"
                         " WHERE g.codigo_grupo_empenho = p.codigo_grupo_empenho AND g.tipo IN ('D','I')\n"
                         "   AND p.ativo = 1 AND p.tipo_empenho_financeiro = 1\n"
                         "   AND cc.conta = p.codigo_empenho\n"
                         "   AND") +
              kEmpresaOuMatriz.arg(QStringLiteral("cc")) +
              QStringLiteral("\n   AND tolva_fis.pkg_conta_contabil.possui_filhos(cc.codigo_conta_contabil) = 0")
        : QStringLiteral("SELECT /*PRG #4046*/ DISTINCT p.descricao \"Descrição\", p.codigo_empenho \"Código Empenho\"\n"
                         "  FROM tolva_ger.objeto_custo_funcionario o, tolva_ger.empenho_conta e, tolva_ger.empenho p,\n"
                         "       tolva_ger.grupo_empenho g, tolva_rh.funcionario f\n"
                         " WHERE o.codigo_objeto_custo = e.codigo_objeto_custo\n"
                         "   AND e.codigo_empresa = :codigo_empresa\n"
                         "   AND p.codigo_empenho = e.codigo_empenho\n"
                         "   AND g.codigo_grupo_empenho = p.codigo_grupo_empenho AND g.tipo IN ('D','I')\n"
                         "   AND o.id_funcionario = f.id_funcionario AND f.username = user\n"
                         "   AND p.ativo = 1 AND p.tipo_empenho_financeiro = 1");
    // The filter is added at the end of the WHERE clause, so both variants above must end in a
    // condition that can take another AND.
    if (comCodigo)
        sql += plano_contas_unificado == 1 ? QStringLiteral("\n   AND p.codigo_empenho = :codigo_empenho")
                                           : QStringLiteral("\n   AND e.codigo_empenho = :codigo_empenho");
    return sql;
}

// The cost objects the user may choose. Description first and code second: DBEdit2Exit reads the
// first column as the description, and the search returns the second.
QString TF_Titulo_Pagar_Detalhe_Custo::SqlObjetos(bool comCodigo) const
{
    QString sql = QStringLiteral("SELECT O.Descricao \"Descrição\", O.Codigo_Objeto_Custo \"Código\"\n"
                                 "  FROM TOLVA_GER.Objeto_Custo O, TOLVA_GER.Objeto_Custo_Funcionario C, TOLVA_RH.Funcionario F");
    if (plano_contas_unificado != 1)
        sql += QStringLiteral(", TOLVA_GER.Empenho_Conta E");
    sql += QStringLiteral("\n WHERE C.Codigo_Objeto_Custo = O.Codigo_Objeto_Custo AND F.Id_Funcionario = C.Id_Funcionario\n"
                          "   AND F.Username = user AND O.Ativo = 1");
    // With the unified chart the list narrows to the account's own objects only if it has more
    // than one; otherwise each active object of the user is offered. This depends on the account
    // last read, so b_objetoClick has it read first.
    if (plano_contas_unificado != 1)
        sql += QStringLiteral("\n   AND E.Codigo_Objeto_Custo = O.Codigo_Objeto_Custo AND E.Codigo_Empenho = :codigo_empenho\n"
                              "   AND E.Codigo_Empresa = :codigo_empresa");
    else if (Q_ContaContabil.Active() && !Q_ContaContabil.IsEmpty() &&
             Q_ContaContabil.FieldValues(QStringLiteral("POSSUI_OBJETO_CUSTO")).toDouble() > 1)
        sql += QStringLiteral("\n and exists (select 1 from tolva_fis.conta_contabil_objeto_custo co, tolva_fis.conta_contabil cc,tolva_ger.empenho em "
                              " where co.codigo_objeto_custo = O.codigo_objeto_custo and co.codigo_conta_contabil = :Codigo_Conta"
                              "   and cc.codigo_conta_contabil = co.codigo_conta_contabil"
                              "   and em.codigo_empenho = :codigo_empenho and em.codigo_empenho = cc.conta)");
    if (comCodigo)
        sql += QStringLiteral("\n   AND O.codigo_objeto_custo = :objeto_custo");
    return sql;
}

namespace {
// Only the names the text uses are bound.
QVariantMap Usados(const QString &sql, const QVariantMap &todos)
{
    QVariantMap binds;
    // Looks for a colon followed by the name, ignoring case, anywhere in the text. The match does
    // not check where a name ends, so no name in the map should be the beginning of another
    // parameter's name.
    for (auto it = todos.begin(); it != todos.end(); ++it)
        if (sql.contains(QLatin1Char(':') + it.key(), Qt::CaseInsensitive))
            binds.insert(it.key(), it.value());
    return binds;
}
} // namespace

// Prepares the controls for the line just opened. The order matters: the base form goes first,
// then the controls are set by origin, then the line's checks run, which look at those controls,
// and the lock for a closed invoice comes last and overrides them all.
void TF_Titulo_Pagar_Detalhe_Custo::FormShow(QObject *Sender)
{
    FirstTabField = DBEdit1;
    TF_DetailGrid2::FormShow(Sender);
    B_Grava->SetEnabled(true);
    Grava1->Enabled = true;
    // Saving and adding another is the normal mode's only.
    B_Novo->SetEnabled(!Distribuicao.ModoDevolucao());
    plano_contas_unificado = U_TOLVA::BuscaConfiguracao(QStringLiteral("plano_contas_unificado")).toInt();
    const bool livre = Texto(L().FieldValues(QStringLiteral("ORIGEM"))) != QLatin1String("A");
    // Set before DBEdit2Exit is called below, since that handler behaves differently for a
    // disabled field: it then only shows the account.
    for (ui::TControl *c : std::initializer_list<ui::TControl *>{DBEdit3, DBEdit2, b_objeto, b_empenho})
        c->SetEnabled(livre);
    if (L().State() == db::dsInsert)
        L_Conta_Contabil->SetCaption(QString());
    else {
        // The stored object is checked and its account shown; the line keeps
        // the description it was read with, so a line only looked at is
        // left unchanged.
        const QVariant objeto = L().FieldValues(QStringLiteral("CODIGO_OBJETO_CUSTO"));
        const QVariant descricao = L().FieldValues(QStringLiteral("DESCRICAO_OBJETO_CUSTO"));
        // Runs the exit handler as if the user had left the field. If it refuses, its message has
        // been shown, but the abort is swallowed so that the form still opens and the line can be
        // corrected.
        try {
            DBEdit2Exit(DBEdit2);
        } catch (const rtl::EAbort &) {
        }
        // Restored only if the object is still the same one. If the check replaced it, the new
        // description belongs to it and stays.
        if (L().FieldValues(QStringLiteral("CODIGO_OBJETO_CUSTO")) == objeto &&
            L().FieldValues(QStringLiteral("DESCRICAO_OBJETO_CUSTO")) != descricao)
            L().FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).SetValue(descricao);
    }
    // Sets the lock of the cost object for a line being changed. A new line has no commitment yet,
    // and gets this check when the commitment field is left.
    if (L().State() == db::dsEdit && plano_contas_unificado == 1)
        verifica_conta_contabil(OuZero(L().FieldValues(QStringLiteral("CODIGO_EMPENHO"))));
    Label3->SetCaption(plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
    L_Conta_Contabil->SetVisible(plano_contas_unificado != 1);
    // The same text that the insertion sent ahead. A missing parameter hides the history panel
    // just as any value other than 1 does.
    const QVariant visualiza = Primeiro(kVisualizaHistorico);
    Panelhistorico->SetVisible(!visualiza.isNull() && visualiza.toDouble() == 1);
    // Stands at the end so that nothing above can enable a control again, neither the save button
    // set near the top nor the cost object opened by verifica_conta_contabil.
    if (Distribuicao.Detalhe.v_nota_entrada_fechado) {
        U_TOLVA::HabilitaControles(GroupBox1, false);
        DBEdit1->SetEnabled(false);
        B_Novo->SetEnabled(false);
        B_Grava->SetEnabled(false);
        Grava1->Enabled = false;
    }
}

// Checks a typed commitment and fetches its description. With the unified chart the account is
// read first, so the cost object is settled before the commitment itself is accepted.
void TF_Titulo_Pagar_Detalhe_Custo::DBEdit3Exit(QObject *)
{
    // An empty field may be left freely; B_GravaClick is what insists on a commitment.
    if (!DBEdit3->Enabled() || DBEdit3->Text().trimmed().isEmpty())
        return;
    const double empenho = OuZero(L().FieldValues(QStringLiteral("CODIGO_EMPENHO")));
    const QString sql = SqlEmpenhos(true);
    const QVariantMap binds = Usados(sql, {{QStringLiteral("codigo_empresa"), Empresa()}, {QStringLiteral("codigo_empenho"), empenho}});
    const auto descricao = U_TOLVA::LeituraCampo(QStringLiteral("TOLVA_GER.Empenho"), kDescricaoEmpenho, QStringLiteral("Codigo_Empenho"),
                                                 QString(), empenho);
    // The account's checks and the account's name wait for no other's answer.
    AntecipaComConta(empenho, {{sql, binds}, descricao});
    if (plano_contas_unificado == 1)
        verifica_conta_contabil(empenho);
    if (!Existe(sql, binds)) {
        ui::MessageDlg(plano_contas_unificado == 1
                           ? QStringLiteral("Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar "
                                            "marcada como visível para o módulo financeiro! Verifique o cadastro de Conta Contábil!")
                           : QStringLiteral("Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode "
                                            "não estar ativo ou não ser um empenho financeiro! Verifique no cadastro de empenho!"),
                       ui::mtWarning, ui::mbOK);
        // The focus goes back first, because the abort ends the handler.
        DBEdit3->SetFocus();
        rtl::Abort();
    }
    EmEdicao();
    // A display field only: the update statement does not write it, and the next opening of the
    // lines brings it from the join.
    L().FieldByName(QStringLiteral("DESCRICAO_EMPENHO"))
        .SetValue(U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_GER.Empenho"), kDescricaoEmpenho, QStringLiteral("Codigo_Empenho"), QString(),
                                      empenho));
}

void TF_Titulo_Pagar_Detalhe_Custo::MostraContaContabil(bool verificado)
{
    const auto [sql, binds] = LeituraContaContabil(verificado);
    L_Conta_Contabil->SetCaption(Texto(Primeiro(sql, binds)));
}

// Returns text and values without running them, so that DBEdit2Exit can send the query ahead and
// MostraContaContabil can ask it later in the same form.
std::pair<QString, QVariantMap> TF_Titulo_Pagar_Detalhe_Custo::LeituraContaContabil(bool verificado) const
{
    const QVariantMap binds{{QStringLiteral("codigo_empenho"), OuZero(L().FieldValues(QStringLiteral("CODIGO_EMPENHO")))},
                            {QStringLiteral("codigo_empresa"), Empresa()},
                            {QStringLiteral("objeto_custo"), OuZero(L().FieldValues(QStringLiteral("CODIGO_OBJETO_CUSTO")))}};
    // A pair already checked needs only the account that the database function finds for it. An
    // unchecked pair must also be linked in the company, otherwise no row comes back and the label
    // stays empty.
    const QString sql = verificado
        ? QStringLiteral("SELECT /*PRG #4046*/ CC.Conta || ' - ' ||CC.Descricao Conta_Contabil"
                         "  FROM TOLVA_FIS.conta_contabil CC"
                         " WHERE CC.Conta = TOLVA_FIN.PROCURA_CONTA_EMPENHO(:codigo_empenho,:codigo_empresa,:objeto_custo)")
        : QStringLiteral("SELECT /*PRG #4046*/ CC.Conta || ' - ' ||CC.Descricao Conta_Contabil"
                         "  FROM TOLVA_GER.Objeto_Custo O, TOLVA_FIS.conta_contabil cc, TOLVA_GER.Empenho_Conta E"
                         " WHERE O.Codigo_Objeto_Custo = E.Codigo_Objeto_Custo"
                         "   AND E.Codigo_Empenho = :codigo_empenho AND E.Codigo_Empresa = :codigo_empresa"
                         "   AND CC.Conta             = TOLVA_FIN.PROCURA_CONTA_EMPENHO(e.codigo_empenho,:codigo_empresa,:objeto_custo)"
                         "   AND O.Codigo_Objeto_Custo = :objeto_custo");
    return {sql, binds};
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit2Exit(QObject *)
{
    // A locked field has nothing to check, but its account is still shown. FormShow counts on this
    // for lines of origin 'A'.
    const bool habilitado = DBEdit2->Enabled() && !DBEdit2->ReadOnly();
    if (!habilitado) {
        MostraContaContabil(false);
        return;
    }
    // An empty cost object is not refused on leaving the field; whether the line may do without
    // one is decided when it is posted.
    if (DBEdit2->Text().trimmed().isEmpty())
        return;
    const double empenho = OuZero(L().FieldValues(QStringLiteral("CODIGO_EMPENHO")));
    const QString sql = SqlObjetos(true);
    const QVariantMap todos = ValoresDaLinha();
    // With the line as it is: a check that changes the object reads again.
    AntecipaComConta(empenho, {{sql, Usados(sql, todos)}, LeituraContaContabil(true)});
    if (plano_contas_unificado == 1)
        verifica_conta_contabil(empenho);
    // One read does two jobs: Null means that the object is not permitted, and anything else is
    // the description to show.
    const QVariant descricao = Primeiro(sql, Usados(sql, todos));
    if (descricao.isNull()) {
        ui::MessageDlg(plano_contas_unificado == 1
                           ? QStringLiteral("Este objeto de custo pode não estar cadastrado ou então não permitido para o usuário, "
                                            "pode não estar ativo ou não pertencer a esta conta contábil! Verifique no cadastro de Conta Contábil!")
                           : QStringLiteral("Este objeto de custo pode não estar cadastrado ou então não permitido para o usuário, "
                                            "pode não estar ativo ou não pertencer a este empenho! Verifique no cadastro de empenho!"),
                       ui::mtWarning, ui::mbOK);
        DBEdit2->SetFocus();
        rtl::Abort();
    }
    EmEdicao();
    L().FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).SetValue(descricao);
    // The pair has just passed the check, so the shorter form of the account query is enough, the
    // one sent ahead above.
    MostraContaContabil(true);
}

// Fills only the description shown beside the code. An unknown code is not refused here; the
// stored id is looked up separately, in Escolhe and before the post.
void TF_Titulo_Pagar_Detalhe_Custo::DBEdit4Exit(QObject *)
{
    const QVariant codigo = L().FieldValues(QStringLiteral("CODIGO_HISTORICO"));
    EmEdicao();
    // Clearing the code also removes the name that belonged to it.
    if (Vazio(codigo)) {
        L().FieldByName(QStringLiteral("DESCRICAO_HISTORICO")).Clear();
        return;
    }
    const QString tabela = QStringLiteral("TOLVA_FIS.HISTORICO"), campo = QStringLiteral("DESCRICAO"),
                  chave = QStringLiteral("CODIGO_HISTORICO");
    // A lookup read whole.
    U_TOLVA::AntecipaConsultas({U_TOLVA::LeituraCampo(tabela, campo, chave, QString(), codigo)});
    L().FieldByName(QStringLiteral("DESCRICAO_HISTORICO")).SetValue(U_TOLVA::BuscaCampo(tabela, campo, chave, QString(), codigo));
}

// Opens the lookup on `edit`'s behalf; a chosen code goes into `campo` and the edit's exit runs.
void TF_Titulo_Pagar_Detalhe_Custo::Escolhe(ui::TDBEdit *edit, const QString &sql, int resultado, int campoPadrao,
                                            int operador, const QVariantMap &valores, const QString &campo)
{
    edit->SetFocus();
    const QVariant codigo = F_PesquisaGlobal2->Open(sql, resultado, campoPadrao, operador, pgWordSearch, Usados(sql, valores));
    // No choice was made: the line is neither changed nor put into edit.
    if (Vazio(codigo))
        return;
    EmEdicao();
    L().FieldByName(campo).SetValue(codigo);
    // The history is the one field where the search also fills the id, since the code itself is
    // not a column of the lines' table.
    if (edit == DBEdit4)
        L().FieldByName(QStringLiteral("ID_HISTORICO"))
            .SetValue(U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIS.HISTORICO"), QStringLiteral("ID_HISTORICO"),
                                          QStringLiteral("CODIGO_HISTORICO"), QString(), codigo));
    // Writing the field from code does not leave the edit, so its exit handler is called by hand:
    // a chosen code passes the same checks as a typed one and gets its description. The edit must
    // have a handler, as the three used here do.
    edit->OnExit(edit);
}

// Holds the values for both search texts at once, more than either uses; Usados picks out the ones
// needed. The account's code is 0 while no account has been read.
QVariantMap TF_Titulo_Pagar_Detalhe_Custo::ValoresDaLinha() const
{
    return {{QStringLiteral("codigo_empenho"), OuZero(L().FieldValues(QStringLiteral("CODIGO_EMPENHO")))},
            {QStringLiteral("codigo_empresa"), Empresa()},
            {QStringLiteral("objeto_custo"), OuZero(L().FieldValues(QStringLiteral("CODIGO_OBJETO_CUSTO")))},
            {QStringLiteral("Codigo_Conta"), Q_ContaContabil.Active() && !Q_ContaContabil.IsEmpty()
                                                 ? Q_ContaContabil.FieldValues(QStringLiteral("CODIGO_CONTA_CONTABIL"))
                                                 : QVariant(0)}};
}

void TF_Titulo_Pagar_Detalhe_Custo::b_empenhoClick(QObject *)
{
    // The 2 is the position of the code in the SELECT, which has the description first. Changing
    // the order of the columns in SqlEmpenhos means changing this number.
    Escolhe(DBEdit3, SqlEmpenhos(false), 2, 1, 1, ValoresDaLinha(), QStringLiteral("CODIGO_EMPENHO"));
}

void TF_Titulo_Pagar_Detalhe_Custo::b_objetoClick(QObject *)
{
    // Read first because SqlObjetos looks at the account to decide how far to narrow the list. It
    // can also set or clear the cost object before the search opens.
    if (plano_contas_unificado == 1)
        verifica_conta_contabil(OuZero(L().FieldValues(QStringLiteral("CODIGO_EMPENHO"))));
    Escolhe(DBEdit2, SqlObjetos(false), 2, 1, 1, ValoresDaLinha(), QStringLiteral("CODIGO_OBJETO_CUSTO"));
}

void TF_Titulo_Pagar_Detalhe_Custo::btn_historicoClick(QObject *)
{
    // Here the code is the first column, so the result position is 1. The text has no parameters,
    // hence the empty map.
    Escolhe(DBEdit4,
            QStringLiteral("SELECT /*PRG #6101*/ codigo_historico \"Código\", descricao \"Descrição\" FROM tolva_fis.historico "
                           "ORDER BY descricao"),
            1, 2, 3, {}, QStringLiteral("CODIGO_HISTORICO"));
}

// Saves the line, then runs a generation that waited for the commit. If the save is refused, the
// exception leaves before that call and the generation does not run.
void TF_Titulo_Pagar_Detalhe_Custo::B_GravaClick(QObject *Sender)
{
    if (DBEdit3->Text().trimmed().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Cadastre um empenho válido!"), ui::mtInformation, ui::mbOK);
        DBEdit3->SetFocus();
        rtl::Abort();
    }
    // In return mode the steps are made one by one, because the base form's save is not used:
    // save, generate, close. The close comes last, so the totals it reads include the generated
    // lines.
    if (Distribuicao.ModoDevolucao()) {
        titulopagar::GravaSemTransacao(L());
        Distribuicao.GeraCustoPendente();
        Close();
        return;
    }
    {
        // Raises the flag for the duration of the base save and lowers it at the end of the block,
        // also if the save throws. Q_Custo_Titulo_PagarAfterPost asks for it through
        // FechaAposGravar, and sends the closing form's totals ahead only then.
        const titulopagar::TLigadoEnquanto fecha(m_fechaAposGravar);
        TF_DetailGrid2::B_GravaClick(Sender);
    }
    // The regeneration waits for the save's commit.
    Distribuicao.GeraCustoPendente();
}

void TF_Titulo_Pagar_Detalhe_Custo::FormClose(QObject *Sender, ui::TCloseAction &Action)
{
    // The destructor of this local reads the totals again on each way out, after the question
    // about saving has been answered, so the footer matches what was kept or dropped. It is
    // declared before the branches so that it runs after them.
    struct Totais {
        TTituloPagarDistribuicao &d;
        ~Totais() { d.ReabreTotais(); }
    } totais{Distribuicao};
    if (Distribuicao.ModoDevolucao())
        titulopagar::PerguntaGravarSemTransacao(L(), TextoGravar(), Action);
    else
        TF_DetailGrid2::FormClose(Sender, Action);
}
