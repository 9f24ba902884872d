/*
 * Keeps the occurrences recorded against a title: a grid on the title's detail screen lists them,
 * and a separate form enters them. The tab object owns the query and its update statements, and
 * the form, made on first use, works on the same current row through the tab's data source. Adding
 * and deleting store a title under change first, and afterwards reload it and put it back into
 * edit. The query's own events fill new rows and refuse bad posts and deletions, whichever screen
 * starts them. In the form, leaving the code field reads the occurrence's type and prepares the
 * complement box, whose changes are copied to the row.
 */
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"

#include "payables/TituloPagarComum.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Ocorrencia.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/ui/Interaction.h"

#include <cmath>
#include <memory>

using titulopagar::Numero;
using titulopagar::Texto;
using titulopagar::Vazio;

namespace {

// The left join keeps occurrences that have no logistics record; their id_ocorrencia_logistica
// comes back null, which the deletion check relies on. observacao_mostrar is only the first 250
// characters, for display, while H.* still carries the whole note that the editor changes.
const char *const kSqlOcorrencias =
    "SELECT H.*, O.descricao descricao_ocorrencia, O.campo_modificacao,\n"
    "       substr(H.observacao, 1, 250) observacao_mostrar, OL.id_ocorrencia_logistica\n"
    "  FROM TOLVA_FIN.HISTORICO_OCORRENCIA H\n"
    "  JOIN TOLVA_FIN.OCORRENCIA_PAGAR O ON O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR\n"
    "  LEFT JOIN TOLVA_FIN.OCORRENCIA_LOGISTICA OL ON OL.ID_HISTORICO_OCORRENCIA = H.ID_HISTORICO_OCORRENCIA\n"
    " WHERE H.sequencial_titulo_pagar = :sequencial_titulo_pagar\n"
    " ORDER BY H.data_criacao, H.sequencial_titulo_pagar";

// Abort ends the current operation by an exception that shows no second message, so callers need
// no return after a refusal, and a refusal inside a BeforeDelete stops the deletion itself.
[[noreturn]] void Recusa(const QString &mensagem, ui::TMsgDlgType tipo)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    rtl::Abort();
}

// When existe is false the other members hold only their defaults, so permissao at 0 means a
// refusal only when existe is true.
struct Tipo {
    bool existe = false;
    QString tipoComplemento, descricao, campoModificacao;
    int temComplemento = 0, permissao = 0;
};

// Asks the database anew on each call, so the permission is the one in force at that moment. The
// package function is evaluated in the same select, which spares a second query.
Tipo LeTipo(const QVariant &id)
{
    Tipo t;
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q,
                          QStringLiteral("SELECT tipo_complemento, descricao, campo_modificacao, complemento tem_complemento,\n"
                                         "       tolva_fin.pkg_ocorrencia_pagar.permissao_usuario(id_ocorrencia_pagar) permissao\n"
                                         "  FROM tolva_fin.ocorrencia_pagar WHERE id_ocorrencia_pagar = :id_ocorrencia_pagar"),
                          {{QStringLiteral("id_ocorrencia_pagar"), id}});
    // A null code also ends here, since an SQL comparison with null matches no row.
    if (q->IsEmpty())
        return t;
    t.existe = true;
    t.tipoComplemento = Texto(q->FieldValues(QStringLiteral("TIPO_COMPLEMENTO")));
    t.descricao = Texto(q->FieldValues(QStringLiteral("DESCRICAO")));
    t.campoModificacao = Texto(q->FieldValues(QStringLiteral("CAMPO_MODIFICACAO")));
    t.temComplemento = int(Numero(q->FieldValues(QStringLiteral("TEM_COMPLEMENTO"))));
    t.permissao = int(Numero(q->FieldValues(QStringLiteral("PERMISSAO"))));
    return t;
}

// Groups the thousands and fixes two decimals: 1234567.5 becomes 1,234,567.50 and zero shows as
// 0.00, with the separators FormatFloat is set to use.
QString Dinheiro(const QVariant &v) { return rtl::FormatFloat(QStringLiteral("###,###,##0.00"), Numero(v)); }

} // namespace

// Used both when the code field is left and before the post, so that the two refusals read alike.
QString TTituloPagarOcorrencias::MensagemSemPermissao(const QString &descricao)
{
    return QStringLiteral("Operação não permitida! Usuário: \"") + U_TOLVA::RetornaUsuarioBanco() +
           QStringLiteral("\", não tem permissão na oocorrencia a pagar: \"") + descricao + QStringLiteral("\".  Por favor, verifique!");
}

// ---- tab

TTituloPagarOcorrencias::TTituloPagarOcorrencias(TF_Titulo_Pagar_Detalhe &detalhe) : QObject(&detalhe), Detalhe(detalhe)
{
    setObjectName(QStringLiteral("TituloPagarOcorrencias"));
    Q_HistoricoOcorrencia.Name = QStringLiteral("Q_HistoricoOcorrencia");
    Q_HistoricoOcorrencia.DatabaseName = QStringLiteral("Data_Base");
    Q_HistoricoOcorrencia.SQL().SetText(QString::fromLatin1(kSqlOcorrencias));
    Q_HistoricoOcorrencia.DeclareFieldType(QStringLiteral("DATA"), db::ftDate);
    Q_HistoricoOcorrencia.DeclareFieldType(QStringLiteral("DATA_CRIACAO"), db::ftDateTime);
    // With cached updates a post changes the row in memory only; the statements below run when the
    // updates are applied.
    Q_HistoricoOcorrencia.SetCachedUpdates(true);
    Upd_HistoricoOcorrencia.Name = QStringLiteral("Upd_HistoricoOcorrencia");
    // Only columns of the history table are written. The joined description and the shortened note
    // exist for display and must stay out of these statements.
    Upd_HistoricoOcorrencia.InsertSQL.SetText(QStringLiteral(
        "INSERT INTO TOLVA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR, SEQUENCIAL_TITULO_PAGAR,\n"
        "       DATA, USUARIO, COMPLEMENTO, OBSERVACAO, DATA_CRIACAO)\n"
        "VALUES (:ID_HISTORICO_OCORRENCIA, :ID_OCORRENCIA_PAGAR, :SEQUENCIAL_TITULO_PAGAR, :DATA, :USUARIO, :COMPLEMENTO,\n"
        "       :OBSERVACAO, :DATA_CRIACAO)"));
    // DATA_CRIACAO is left out on purpose of the update: the deletion order is judged by it, so a
    // later edit must not move an occurrence in that order. The OLD_ parameter carries the key as
    // it was read, before any change to the row.
    Upd_HistoricoOcorrencia.ModifySQL.SetText(QStringLiteral(
        "UPDATE TOLVA_FIN.HISTORICO_OCORRENCIA\n"
        "   SET ID_OCORRENCIA_PAGAR = :ID_OCORRENCIA_PAGAR, SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, DATA = :DATA,\n"
        "       USUARIO = :USUARIO, COMPLEMENTO = :COMPLEMENTO, OBSERVACAO = :OBSERVACAO\n"
        " WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA"));
    Upd_HistoricoOcorrencia.DeleteSQL.SetText(QStringLiteral(
        "DELETE FROM TOLVA_FIN.HISTORICO_OCORRENCIA WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA"));
    Q_HistoricoOcorrencia.UpdateObject = &Upd_HistoricoOcorrencia;
    // The handlers ignore the data set they are given and work on Q_HistoricoOcorrencia directly,
    // so they cannot be attached to another query as they stand.
    Q_HistoricoOcorrencia.AfterInsert = [this](db::TDataSet &d) { Q_HistoricoOcorrenciaAfterInsert(d); };
    Q_HistoricoOcorrencia.BeforePost = [this](db::TDataSet &d) { Q_HistoricoOcorrenciaBeforePost(d); };
    Q_HistoricoOcorrencia.AfterPost = [this](db::TDataSet &d) { Q_HistoricoOcorrenciaAfterPost(d); };
    Q_HistoricoOcorrencia.BeforeDelete = [this](db::TDataSet &d) { Q_HistoricoOcorrenciaBeforeDelete(d); };
    DS_HistoricoOcorrencia.Name = QStringLiteral("DS_HistoricoOcorrencia");
    DS_HistoricoOcorrencia.SetDataSet(&Q_HistoricoOcorrencia);

    ui::TTabSheet *tab = detalhe.TabSheet5;
    DBGrid4 = new ui::TDBGrid(tab, QStringLiteral("DBGrid4"));
    DBGrid4->SetBounds(8, 40, 870, 300);
    DBGrid4->ReadOnly = true;
    // The destructor reaches the grid through this second reference.
    m_grade = DBGrid4;
    DBGrid4->SetDataSource(&DS_HistoricoOcorrencia);
    const struct {
        const char *campo, *titulo;
        int largura;
    } colunas[] = {{"ID_HISTORICO_OCORRENCIA", "Id", 50},     {"DATA", "Data", 80},
                   {"USUARIO", "Usuário", 90},                {"ID_OCORRENCIA_PAGAR", "Ocorrência", 70},
                   {"DESCRICAO_OCORRENCIA", "Descrição", 200}, {"COMPLEMENTO", "Complemento", 110},
                   {"OBSERVACAO_MOSTRAR", "Observação", 250}};
    // The titles hold accented letters and must be decoded as UTF-8; the field names are plain
    // ASCII.
    for (const auto &c : colunas)
        DBGrid4->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
    DBGrid4->OnCellClick = [this](QObject *s, ui::TGridColumn *c) { DBGrid4CellClick(s, c); };

    PopupMenu4 = new ui::TPopupMenu(tab, QStringLiteral("PopupMenu4"));
    Adiciona2 = frame::AdicionaItem(PopupMenu4, QStringLiteral("Adiciona2"), QStringLiteral("Adiciona"), QStringLiteral("Ins"),
                                    detalhe.b_add_ocorrencia);
    Exclui2 = frame::AdicionaItem(PopupMenu4, QStringLiteral("Exclui2"), QStringLiteral("Exclui"), QStringLiteral("Ctrl+Del"),
                                  detalhe.b_del_ocorrencia);
    Adiciona2->OnClick = [this](QObject *s) { Adiciona2Click(s); };
    Exclui2->OnClick = [this](QObject *s) { Exclui2Click(s); };
    DBGrid4->PopupMenu = PopupMenu4;
    // The buttons belong to the detail screen, but their clicks are handled here.
    detalhe.b_add_ocorrencia->OnClick = [this](QObject *s) { b_add_ocorrenciaClick(s); };
    detalhe.b_del_ocorrencia->OnClick = [this](QObject *s) { b_del_ocorrenciaClick(s); };
}

// The form was created without an owner, so it is freed here, while the data source its controls
// point to still exists. The grid was created on the tab sheet and not on this object, so it is
// detached before the data source, a member, goes away.
TTituloPagarOcorrencias::~TTituloPagarOcorrencias()
{
    if (Editor)
        Editor->Free();
    if (m_grade)
        m_grade->SetDataSource(nullptr);
}

// Creates the form at the first request and hands out the same one afterwards. What one use leaves
// in it is therefore still there at the next, and FormShow has to clear it.
TF_Titulo_Pagar_Detalhe_Ocorrencia &TTituloPagarOcorrencias::Edita()
{
    if (!Editor)
        Editor = ui::TForm::Create<TF_Titulo_Pagar_Detalhe_Ocorrencia>(nullptr, this);
    return *Editor;
}

// The query is closed before the key changes, so that opening it runs the select again for the
// title now current.
void TTituloPagarOcorrencias::Abre()
{
    Q_HistoricoOcorrencia.Close();
    Q_HistoricoOcorrencia.ParamByName(QStringLiteral("sequencial_titulo_pagar"))
        .SetValue(Detalhe.MainTable->FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    Q_HistoricoOcorrencia.Open();
}

// A title not settled and being changed is stored first, a new one always,
// so that the occurrence refers to a stored title.
void TTituloPagarOcorrencias::GravaTitulo()
{
    db::TQuery &t = *Detalhe.MainTable;
    const bool novo = t.State() == db::dsInsert;
    // A title in edit whose DATA_BAIXA is filled counts as settled and is not stored here; one in
    // browse has nothing pending.
    const bool alterando = t.State() == db::dsEdit && Vazio(t.FieldValues(QStringLiteral("DATA_BAIXA")));
    if (!novo && !alterando)
        return;
    // With utiliza_devolucao other than zero the title goes through Gravar and is left in whatever
    // state that gives; only the other path puts it back into edit here.
    if (Detalhe.Browse && Detalhe.Browse->utiliza_devolucao != 0) {
        Detalhe.Gravar(t);
        return;
    }
    Detalhe.Grava();
    // An empty data set has no row to edit, and one still in edit or insert needs no second call.
    if (t.State() == db::dsBrowse && !t.IsEmpty())
        t.Edit();
}

// The order matters: the title is stored first because a new occurrence copies its key, and the
// list is reopened last because Abre takes the key from the reloaded title. An exception while
// storing means the editor does not open.
void TTituloPagarOcorrencias::b_add_ocorrenciaClick(QObject *)
{
    GravaTitulo();
    Edita().NovoRegistro(Q_HistoricoOcorrencia);
    Detalhe.RecarregaTitulo();
    db::TQuery &t = *Detalhe.MainTable;
    if (t.State() == db::dsBrowse && !t.IsEmpty())
        t.Edit();
    Abre();
}

// The menu item has a shortcut of its own, so it asks the button's state; otherwise the key would
// work while the button is disabled.
void TTituloPagarOcorrencias::Adiciona2Click(QObject *Sender)
{
    if (Detalhe.b_add_ocorrencia->Enabled())
        b_add_ocorrenciaClick(Sender);
}

void TTituloPagarOcorrencias::Exclui2Click(QObject *Sender)
{
    if (Detalhe.b_del_ocorrencia->Enabled())
        b_del_ocorrenciaClick(Sender);
}

// Both rights are checked before GravaTitulo, so a user who may not delete leaves the title
// unstored. An exception at any step skips the reload at the end.
void TTituloPagarOcorrencias::b_del_ocorrenciaClick(QObject *)
{
    if (!Q_HistoricoOcorrencia.Active() || Q_HistoricoOcorrencia.IsEmpty())
        return;
    std::unique_ptr<db::TQuery> direito;
    // One row answers two questions: whether the employee may delete occurrences at all, and
    // whether this type is open to the user. A database login with no employee row is refused like
    // one without the right.
    U_TOLVA::AbreConsulta(direito,
                          QStringLiteral("SELECT  PERMITE_EXCLUIR_OCORRENCIA,\n"
                                         "        TOLVA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(:ID_OCORRENCIA_PAGAR) PERMISSAO_USUARIO\n"
                                         "  FROM TOLVA_RH.FUNCIONARIO WHERE USERNAME = TRIM(USER)"),
                          {{QStringLiteral("ID_OCORRENCIA_PAGAR"), Q_HistoricoOcorrencia.FieldValues(QStringLiteral("ID_OCORRENCIA_PAGAR"))}});
    if (direito->IsEmpty() || Numero(direito->FieldValues(QStringLiteral("PERMITE_EXCLUIR_OCORRENCIA"))) == 0)
        Recusa(QStringLiteral("Usuário não possui permissão para excluir a Ocorrência !"), ui::mtInformation);
    if (Numero(direito->FieldValues(QStringLiteral("PERMISSAO_USUARIO"))) == 0)
        Recusa(QStringLiteral("Operação não permitida! Usuário: \"") + U_TOLVA::RetornaUsuarioBanco() +
                   QStringLiteral("\", não tem permissão na Ocorrência à pagar.  Por favor, verifique!"),
               ui::mtError);
    GravaTitulo();
    // Null here means that the left join found no logistics record. The id is turned into a whole
    // number for the message, because QString::number would show a double such as 12345678 as
    // 1.23457e+07.
    const double logistica = Numero(Q_HistoricoOcorrencia.FieldValues(QStringLiteral("ID_OCORRENCIA_LOGISTICA")));
    if (logistica > 0)
        Recusa(QStringLiteral("Operação não permitida! A Ocorrência pertence a Ocorrência de Logística (") +
                   QString::number(qint64(logistica)) +
                   QStringLiteral("). Por favor, efetue a exclusão pela tela de Ocorrência de Logística."),
               ui::mtInformation);
    // The direct deletion fires Q_HistoricoOcorrenciaBeforeDelete, which may still refuse it by
    // aborting.
    if (Detalhe.Browse && Detalhe.Browse->utiliza_devolucao != 0)
        Q_HistoricoOcorrencia.Delete();
    else
        Edita().ExcluiRegistro(Q_HistoricoOcorrencia);
    Detalhe.RecarregaTitulo();
    db::TQuery &t = *Detalhe.MainTable;
    if (t.State() == db::dsBrowse && !t.IsEmpty())
        t.Edit();
}

// Only a click on the description column shows the note, and it shows the shortened text of at
// most 250 characters. An empty note opens nothing.
void TTituloPagarOcorrencias::DBGrid4CellClick(QObject *, ui::TGridColumn *Column)
{
    if (!Column || Column->FieldName() != QLatin1String("DESCRICAO_OCORRENCIA") || Q_HistoricoOcorrencia.IsEmpty())
        return;
    const QString texto = Texto(Q_HistoricoOcorrencia.FieldValues(QStringLiteral("OBSERVACAO_MOSTRAR")));
    if (texto.isEmpty())
        return;
    // The destructor puts the row into edit when the function is left, even if showing the note
    // ends in an exception.
    struct Depois {
        db::TQuery &q;
        ~Depois()
        {
            if (q.State() == db::dsBrowse && !q.IsEmpty())
                q.Edit();
        }
    } depois{Q_HistoricoOcorrencia};
    MostraObservacaoOcorrencia(texto);
}

void TTituloPagarOcorrencias::Q_HistoricoOcorrenciaAfterInsert(db::TDataSet &)
{
    db::TQuery &q = Q_HistoricoOcorrencia;
    // The clock is read once, so both dates come from the same instant. For 45000.75 DATA receives
    // 45000, the day alone, and DATA_CRIACAO keeps the time that orders the rows.
    const double agora = U_TOLVA::DataHoraServidor();
    q.FieldByName(QStringLiteral("ID_HISTORICO_OCORRENCIA"))
        .SetAsFloat(U_TOLVA::ProximoValorSequence(QStringLiteral("tolva_fin.sq_historico_ocorrencia")));
    // Needs the title's key to be final already, which is why GravaTitulo runs before the editor
    // opens.
    q.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(Detalhe.MainTable->FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    q.FieldByName(QStringLiteral("USUARIO")).SetAsString(U_TOLVA::RetornaUsuarioBanco());
    q.FieldByName(QStringLiteral("DATA")).SetAsDateTime(std::floor(agora));
    q.FieldByName(QStringLiteral("DATA_CRIACAO")).SetAsDateTime(agora);
}

void TTituloPagarOcorrencias::Q_HistoricoOcorrenciaBeforePost(db::TDataSet &)
{
    db::TQuery &q = Q_HistoricoOcorrencia;
    // The post may come when the form was never created or its field cannot take the focus, so
    // both are tested.
    const auto foca = [this] {
        if (Editor && Editor->DBEdit1->CanFocus())
            U_TOLVA::FocaControle(Editor->DBEdit1);
    };
    // The type is read again although leaving the code field has checked it, since a post can also
    // come without that exit.
    const Tipo tipo = LeTipo(q.FieldValues(QStringLiteral("ID_OCORRENCIA_PAGAR")));
    if (tipo.existe && tipo.permissao == 0) {
        ui::MessageDlg(MensagemSemPermissao(tipo.descricao), ui::mtError, ui::mbOK);
        foca();
        rtl::Abort();
    }
    // Types that take no complement pass this test because DBEdit1Exit has put a full stop in the
    // field; removing that filler would make them impossible to post.
    if (Texto(q.FieldValues(QStringLiteral("COMPLEMENTO"))).isEmpty()) {
        ui::MessageDlg(QStringLiteral("Por Favor informe o Complemento!"), ui::mtWarning, ui::mbOK);
        foca();
        rtl::Abort();
    }
}

// Composes a summary of the title, not of the occurrence, and leaves it in the browse screen's
// Log_Tolva. It takes the title's values as they stand at the post, and replaces the former text.
void TTituloPagarOcorrencias::Q_HistoricoOcorrenciaAfterPost(db::TDataSet &)
{
    if (!Detalhe.Browse)
        return;
    db::TQuery &t = *Detalhe.MainTable;
    const auto texto = [&t](const char *campo) { return t.FieldByName(QString::fromLatin1(campo)).DisplayText(); };
    Detalhe.Browse->Log_Tolva = QStringLiteral("Chave: ") + texto("SEQUENCIAL_TITULO_PAGAR") + QStringLiteral("; Emissao: ") +
                                texto("DATA_EMISSAO") + QStringLiteral("; Vencimento: ") + texto("DATA_VENCIMENTO") +
                                QStringLiteral("; Valor: ") + Dinheiro(t.FieldValues(QStringLiteral("VALOR"))) +
                                QStringLiteral("; Baixa: ") + texto("DATA_BAIXA") + QStringLiteral("; Valor Pago: ") +
                                Dinheiro(t.FieldValues(QStringLiteral("VALOR_PAGO"))) + QStringLiteral("; Local de cobrança: ") +
                                texto("CODIGO_EMPRESA_LOCAL");
}

void TTituloPagarOcorrencias::Q_HistoricoOcorrenciaBeforeDelete(db::TDataSet &)
{
    db::TQuery &q = Q_HistoricoOcorrencia;
    // All three signs must be present: a linked entry invoice, origin A, and a note whose first
    // five characters are (CVF). An occurrence that merely starts its note that way is not held
    // back by this test.
    if (!Vazio(q.FieldValues(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))) &&
        Texto(q.FieldValues(QStringLiteral("ORIGEM"))) == QLatin1String("A") &&
        Texto(q.FieldValues(QStringLiteral("OBSERVACAO"))).left(5) == QLatin1String("(CVF)"))
        Recusa(QStringLiteral("Operação não Permitida. A Ocorrência foi gerada automaticamente conforme Regra de Vencimento em "
                              "dias Fixo. Por favor verifique."),
               ui::mtError);
    const QVariant tipo = q.FieldValues(QStringLiteral("ID_OCORRENCIA_PAGAR"));
    // Only types that update the title are bound to an order of deletion; the rest may go at once.
    if (Numero(titulopagar::Valor(QStringLiteral("SELECT /*PRG #4044*/ atualiza_titulo FROM tolva_fin.ocorrencia_pagar "
                                                 "WHERE id_ocorrencia_pagar = :id_ocorrencia"),
                                  {{QStringLiteral("id_ocorrencia"), tipo}})) != 1)
        return;
    // The latest creation is sought among this title's updating occurrences alone. With three
    // created at 10:00, 11:00 and 12:00, only the one of 12:00 passes; once it is gone from the
    // table, the one of 11:00 does. A plain occurrence created at 13:00 does not block them, and
    // two with the same time may go in either order.
    const QVariant ultima = titulopagar::Valor(
        QStringLiteral("SELECT MAX(H.DATA_CRIACAO) FROM TOLVA_FIN.HISTORICO_OCORRENCIA H, TOLVA_FIN.OCORRENCIA_PAGAR O\n"
                       " WHERE O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR AND O.ATUALIZA_TITULO = 1\n"
                       "   AND H.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"),
        {{QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), q.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))}});
    if (Numero(ultima) != Numero(q.FieldValues(QStringLiteral("DATA_CRIACAO"))))
        Recusa(QStringLiteral("Exclusão Não Permitida! As instruções que estão configuradas para atualizar dados do titulo devem "
                              "ser excluídas de acordo com a ordem de criação das mesmas, a última criada deverá ser a primeira a "
                              "ser excluída."),
               ui::mtError);
}

// ---- editor

TF_Titulo_Pagar_Detalhe_Ocorrencia::TF_Titulo_Pagar_Detalhe_Ocorrencia(QWidget *owner, TTituloPagarOcorrencias *ocorrencias)
    : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Ocorrencia")), Ocorrencias(ocorrencias)
{
    SetCaption(QStringLiteral("Detalhes Ocorrências"));
    SetClientSize(540, 300);
    // The form has no query of its own: its controls edit the tab's current row, so the tab must
    // outlive the form.
    db::TDataSource *ds = &ocorrencias->DS_HistoricoOcorrencia;
    auto *p = new ui::TPanel(this, QStringLiteral("PanelOcorrencia"));
    p->SetAlign(ui::alClient);
    const auto rotulo = [p](const char *nome, const char *texto, int x, int y) {
        (new ui::TLabel(p, QString::fromLatin1(nome), QString::fromUtf8(texto)))->SetBounds(x, y, 100, 16);
    };
    rotulo("Label1", "Data", 12, 8);
    AdrockDBDateTimeEdit1 = new ui::TAdrockDBDateTimeEdit(p, QStringLiteral("AdrockDBDateTimeEdit1"), ds, QStringLiteral("DATA"));
    AdrockDBDateTimeEdit1->SetBounds(12, 26, 100, 22);
    rotulo("Label2", "Ocorrência", 124, 8);
    DBEdit1 = new ui::TDBEdit(p, QStringLiteral("DBEdit1"), ds, QStringLiteral("ID_OCORRENCIA_PAGAR"));
    DBEdit1->SetBounds(124, 26, 70, 22);
    b_ocorrencia = new ui::TSpeedButton(p, QStringLiteral("b_ocorrencia"));
    b_ocorrencia->SetCaption(QStringLiteral("..."));
    b_ocorrencia->SetBounds(196, 26, 24, 22);
    DBText3 = new ui::TDBText(p, QStringLiteral("DBText3"), ds, QStringLiteral("DESCRICAO_OCORRENCIA"));
    DBText3->SetBounds(226, 28, 300, 18);
    rotulo("Label3", "Complemento", 12, 54);
    // Unlike its neighbours this box is not bound to a field, because its mask and content depend
    // on the type. AdrockMaskEdit1Change carries its text to COMPLEMENTO.
    AdrockMaskEdit1 = new ui::TMaskEdit(p, QStringLiteral("AdrockMaskEdit1"));
    AdrockMaskEdit1->SetBounds(12, 72, 182, 22);
    rotulo("Label4", "Observação", 12, 100);
    DBMemo1 = new ui::TDBMemo(p, QStringLiteral("DBMemo1"), ds, QStringLiteral("OBSERVACAO"));
    DBMemo1->SetBounds(12, 118, 514, 120);
    DBMemo1->MaxLength = 1024;

    b_ocorrencia->OnClick = [this](QObject *s) { b_ocorrenciaClick(s); };
    DBEdit1->OnKeyDown = [this](QObject *s, ui::Word &k, ui::TShiftState sh) { DBEdit1KeyDown(s, k, sh); };
    DBEdit1->OnExit = [this](QObject *s) { DBEdit1Exit(s); };
    AdrockMaskEdit1->OnChange = [this](QObject *s) { AdrockMaskEdit1Change(s); };
    FirstTabField = AdrockDBDateTimeEdit1;
}

// Clears what the former use left in the shared form. The date is disabled after the base class
// has shown the form, so the day given by the insert stands.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::FormShow(QObject *Sender)
{
    FirstTabField = AdrockDBDateTimeEdit1;
    TF_DetailGrid2::FormShow(Sender);
    AdrockDBDateTimeEdit1->SetEnabled(false);
    AdrockMaskEdit1->SetEditMask(QString());
    AdrockMaskEdit1->Clear();
    // Without this, an occurrence of the same type as the last one prepared would count as ready,
    // and its complement box would be left blank and without a mask.
    m_tipoPreparado = QVariant();
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::B_NovoClick(QObject *Sender)
{
    // Moving the focus first lets the control being left finish its exit on the old row before the
    // base class goes on to the new one.
    if (DBEdit1->CanFocus())
        U_TOLVA::FocaControle(DBEdit1);
    TF_DetailGrid2::B_NovoClick(Sender);
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::DBEdit1KeyDown(QObject *Sender, ui::Word &Key, ui::TShiftState)
{
    if (Key == ui::VK_F3)
        b_ocorrenciaClick(Sender);
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::b_ocorrenciaClick(QObject *Sender)
{
    U_TOLVA::FocaControle(DBEdit1);
    // The search offers only types the user has permission for, so a code picked here normally
    // passes the check on exit; a typed one may not.
    F_PesquisaGlobal->Query.SQL().SetText(
        QStringLiteral("SELECT descricao \"Descrição\", id_ocorrencia_pagar \"Código\"\n"
                       "  FROM tolva_fin.ocorrencia_pagar\n"
                       " WHERE descricao like :wordsearch\n"
                       "   AND tolva_fin.pkg_ocorrencia_pagar.permissao_usuario(id_ocorrencia_pagar) = 1"));
    // The result is the query's second column, the code; reordering the select means changing this
    // number too.
    F_PesquisaGlobal->ResultField = 2;
    F_PesquisaGlobal->WordSearch = true;
    const rtl::Variant r = F_PesquisaGlobal->Open();
    // A null result means nothing was chosen, and the row is left as it was, not even put into
    // edit.
    if (r.isNull())
        return;
    db::TQuery &q = Ocorrencias->Q_HistoricoOcorrencia;
    if (q.State() != db::dsEdit && q.State() != db::dsInsert)
        q.Edit();
    q.FieldByName(QStringLiteral("ID_OCORRENCIA_PAGAR")).SetValue(r);
    // Setting the field from code is no exit from the control, so the check and the preparation of
    // the complement are called here.
    DBEdit1Exit(Sender);
}

// Checks the code and prepares the complement according to the type. It runs on a real exit and
// after a search, and does nothing unless the row is in edit or insert, so passing through the
// field changes no stored row.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::DBEdit1Exit(QObject *)
{
    db::TQuery &q = Ocorrencias->Q_HistoricoOcorrencia;
    if (q.State() != db::dsEdit && q.State() != db::dsInsert)
        return;
    const QVariant id = q.FieldValues(QStringLiteral("ID_OCORRENCIA_PAGAR"));
    const Tipo tipo = LeTipo(id);
    // Protects what the user has typed: after code 7 is prepared and its complement filled,
    // leaving the field again with 7 returns below, while changing it to 9 prepares the box
    // afresh. A lost permission still goes on to the refusal.
    const bool mesmoTipo = tipo.existe && !m_tipoPreparado.isNull() && Numero(m_tipoPreparado) == Numero(id);
    if (tipo.existe && mesmoTipo && tipo.permissao != 0)
        return;
    if (tipo.existe) {
        // The former type's mask goes first, since a full stop or a title number would not fit a
        // date mask.
        q.FieldByName(QStringLiteral("COMPLEMENTO")).SetEditMask(QString());
        AdrockMaskEdit1->SetEditMask(QString());
        if (tipo.permissao == 0) {
            ui::MessageDlg(TTituloPagarOcorrencias::MensagemSemPermissao(tipo.descricao), ui::mtError, ui::mbOK);
            U_TOLVA::FocaControle(DBEdit1);
            rtl::Abort();
        }
        const auto habilita = [this](bool on, ui::TColor cor) {
            AdrockMaskEdit1->SetEnabled(on);
            AdrockMaskEdit1->SetColor(cor);
        };
        // The full stop stands for no complement and satisfies the test before the post; the box
        // is locked so that it stays.
        if (tipo.temComplemento != 1) {
            AdrockMaskEdit1->SetText(QStringLiteral("."));
            q.FieldByName(QStringLiteral("COMPLEMENTO")).SetAsString(QStringLiteral("."));
            habilita(false, ui::clMenu);
        } else {
            habilita(true, ui::clWindow);
            if (tipo.tipoComplemento == QLatin1String("D")) {
                // In this mask notation the 0 after the first semicolon leaves the slashes out of
                // the text, so 25/12/2024 reaches COMPLEMENTO as 25122024.
                AdrockMaskEdit1->SetEditMask(QStringLiteral("!99/99/0000;0;"));
            } else if (tipo.tipoComplemento == QLatin1String("C")) {
                // A text complement starts from the title's present value: U offers NUMERO_TITULO
                // and R offers NUMERO_TITULO_BANCO, both open to change. G takes the locked full
                // stop, and any other letter leaves the box's text as it is.
                db::TQuery &t = *Ocorrencias->Detalhe.MainTable;
                if (tipo.campoModificacao == QLatin1String("U"))
                    AdrockMaskEdit1->SetText(Texto(t.FieldValues(QStringLiteral("NUMERO_TITULO"))));
                else if (tipo.campoModificacao == QLatin1String("R"))
                    AdrockMaskEdit1->SetText(Texto(t.FieldValues(QStringLiteral("NUMERO_TITULO_BANCO"))));
                else if (tipo.campoModificacao == QLatin1String("G")) {
                    AdrockMaskEdit1->SetText(QStringLiteral("."));
                    habilita(false, ui::clBtnFace);
                }
            } else if (tipo.tipoComplemento == QLatin1String("V")) {
                AdrockMaskEdit1->SetText(QStringLiteral("."));
                q.FieldByName(QStringLiteral("COMPLEMENTO")).SetAsString(QStringLiteral("."));
                AdrockMaskEdit1->SetEnabled(false);
            }
            // Called by hand so that COMPLEMENTO receives the prepared text even when setting the
            // box raised no change, as when it already held the same text.
            AdrockMaskEdit1Change(AdrockMaskEdit1);
        }
        // Recorded only after the preparation is complete; a refused or unknown code leaves the
        // former value here.
        m_tipoPreparado = id;
    }
    // Refreshes the description beside the code at once, without reopening the query, and blanks
    // it for an unknown code. The field is absent from the update statements, so this is never
    // written to the database.
    q.FieldByName(QStringLiteral("DESCRICAO_OCORRENCIA")).SetValue(tipo.existe ? QVariant(tipo.descricao) : QVariant());
}

// The box also changes while the form is being cleared, when the row may be only in browse;
// writing to the field then would fail, so the change is ignored.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::AdrockMaskEdit1Change(QObject *)
{
    db::TQuery &q = Ocorrencias->Q_HistoricoOcorrencia;
    if (q.State() != db::dsEdit && q.State() != db::dsInsert)
        return;
    q.FieldByName(QStringLiteral("COMPLEMENTO")).SetAsString(AdrockMaskEdit1->Text());
}
