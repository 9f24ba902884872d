/*
 * Lists, edits and opens the files attached to a payable title, and shows in one grid the files of
 * a purchase invoice together with those of its titles. On the tab, the buttons save the title
 * when needed and put the list query in insert or edit; the editor works on that same row through
 * the shared data source, and the query's post events check it, apply it and then load the picked
 * file into the blob column. The list does not carry file contents: a click on a file name reads
 * them by key and passes them to the functions that write a copy to disk and start a program on
 * it. The tab owns the editor, whose picked path is the only link between choosing a file and
 * storing it. That path therefore has to be empty whenever a new editing begins.
 */
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"

#include "payables/TituloPagarComum.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "frame/U_DataModule_Library.h"
#include "frame/common/U_TOLVA.h"
#include "platform/rtl/Environment.h"
#include "platform/rtl/Exceptions.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

using titulopagar::Numero;
using titulopagar::Texto;

namespace anexos {

// Held in a variable, so it can be replaced or left empty; AbreCopia tests for both an empty
// function and a false result. fromLocalFile is needed because a plain path parsed as a URL would
// lose characters such as # that have a meaning there.
std::function<bool(const QString &)> AbreNoShell = [](const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
};

// Works character by character, so the result has the length of the input. The dot is in the list
// too: "NF 12/3.pdf" gives "NF_12_3_pdf". A caller that wants to keep an extension has to split it
// off first, as NomeCopia does.
QString LimpaNomeArquivo(const QString &texto)
{
    static const QString trocados = QStringLiteral(" \"%*,./:<>?\\|");
    QString r = texto;
    for (QChar &c : r)
        if (trocados.contains(c))
            c = QLatin1Char('_');
    return r;
}

// Splits at the last dot before cleaning, since cleaning turns dots into underscores. For
// "docs/nota 1.2.pdf" the name is "nota 1.2.pdf", the extension "pdf" and the base "nota 1.2",
// which becomes "nota_1_2"; the result is "nota_1_2.pdf". A name without a dot is all base and
// gets no dot added.
QString NomeCopia(const QString &nomeArquivo)
{
    const QString nome = rtl::ExtractFileName(nomeArquivo);
    const int ponto = nome.lastIndexOf(QLatin1Char('.'));
    const QString extensao = ponto >= 0 ? nome.mid(ponto + 1) : QString();
    QString base = ponto >= 0 ? U_TOLVA::SubstituiTexto(nome, QLatin1Char('.') + extensao, QString()) : nome;
    base = rtl::CleanFileName(LimpaNomeArquivo(base));
    // A name such as ".pdf" has nothing before its dot, so the copy gets a fixed base and becomes
    // "anexo.pdf".
    if (base.isEmpty())
        base = QStringLiteral("anexo");
    const QString ext = rtl::CleanFileName(LimpaNomeArquivo(extensao));
    return ext.isEmpty() ? base : base + QLatin1Char('.') + ext;
}

QString PastaCopias()
{
    return U_TOLVA::DiretorioTemporarioUsuario();
}

// Refuses by exception instead of returning an empty path, so a caller that gets a path back knows
// the write went through. The folder must end with its separator, because the name is appended
// directly and the test below compares against the path with its separator.
QString GravaCopia(const QString &pasta, const QString &nomeArquivo, const QByteArray &conteudo)
{
    // Tested first because an empty folder plus a bare name is a relative path, which would put
    // the copy in the process's working directory.
    if (pasta.isEmpty())
        throw rtl::EInOutError(QStringLiteral("a pasta particular de cópias não pôde ser criada ou não pertence ao usuário"));
    const QString nome = NomeCopia(nomeArquivo);
    // cleanPath resolves any ".." before the comparison, so the folder test sees where the file
    // would really land. The folder itself must already be in that clean form or the comparison
    // fails.
    const QString caminho = QDir::cleanPath(pasta + nome);
    // With folder "/tmp/u/" and name "a.pdf" the path part is "/tmp/u/" and matches. With
    // "/tmp/u", lacking the last separator, the file would be "/tmp/ua.pdf", whose path part
    // "/tmp/" differs, so it is refused.
    if (nome.contains(QLatin1Char('/')) || rtl::ExtractFilePath(caminho) != pasta)
        throw rtl::EInOutError(QStringLiteral("o nome \"%1\" sai da pasta de cópias").arg(nomeArquivo));
    rtl::WriteFileBytes(caminho, conteudo);
    return caminho;
}

// Only EInOutError is turned into a warning; other exceptions go on to the caller. Writing and
// opening are reported apart, because after a failed opening the copy is still on disk and the
// message gives its path.
void AbreCopia(const QString &nomeArquivo, const QByteArray &conteudo)
{
    QString caminho;
    try {
        caminho = GravaCopia(PastaCopias(), nomeArquivo, conteudo);
    } catch (const rtl::EInOutError &e) {
        ui::MessageDlg(QStringLiteral("Não foi possível gravar a cópia do anexo: ") + e.Message(), ui::mtWarning, ui::mbOK);
        return;
    }
    // The empty test must come first, since calling an empty std::function throws.
    if (!AbreNoShell || !AbreNoShell(caminho))
        ui::MessageDlg(QStringLiteral("Não foi possível abrir o anexo \"%1\": nenhum programa associado o abriu.").arg(caminho),
                       ui::mtWarning, ui::mbOK);
}

} // namespace anexos

namespace {

// The query must have selected ARQUIVO. The grids' own queries leave it out, so this serves the
// one-row reads made on a click.
QByteArray Conteudo(db::TQuery &q) { return q.FieldByName(QStringLiteral("ARQUIVO")).AsBytes(); }

// Quotes a value as an Oracle quoted identifier, doubling inner quotes: a"b becomes "a""b". It is
// used where the statement's grammar takes no bind variable.
QString ComoIdentificador(const QString &s)
{
    // replace changes the string in place, hence the temporary copy of the constant argument.
    return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

// ---- tab

TTituloPagarAnexos::TTituloPagarAnexos(TF_Titulo_Pagar_Detalhe &detalhe) : QObject(&detalhe), Detalhe(detalhe)
{
    // The base class receives the detail as parent, so Qt destroys this object along with it; the
    // reference kept in Detalhe relies on that.
    setObjectName(QStringLiteral("TituloPagarAnexos"));
    Q_TituloPagarAnexos.Name = QStringLiteral("Q_TituloPagarAnexos");
    Q_TituloPagarAnexos.DatabaseName = QStringLiteral("Data_Base");
    // ARQUIVO is left out on purpose of reach: listing a title's attachments does not fetch their
    // contents. Ordering by the sequence key shows them in the order the keys were drawn.
    Q_TituloPagarAnexos.SQL().SetText(QStringLiteral("SELECT ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO\n"
                                                     "  FROM TOLVA_FIN.TITULO_PAGAR_ANEXOS\n"
                                                     " WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
                                                     " ORDER BY ID_TITULO_PAGAR_ANEXOS"));
    // With cached updates a Post stays in memory until ApplyUpdates, which sends it through the
    // statements of the update object below. Q_TituloPagarAnexosAfterPost does this right after
    // each post.
    Q_TituloPagarAnexos.SetCachedUpdates(true);
    UPD_TituloPagarAnexos.Name = QStringLiteral("UPD_TituloPagarAnexos");
    // None of these statements touches ARQUIVO; the contents go in a separate update after the row
    // exists.
    UPD_TituloPagarAnexos.InsertSQL.SetText(QStringLiteral(
        "INSERT INTO TOLVA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO)\n"
        "VALUES (:ID_TITULO_PAGAR_ANEXOS, :SEQUENCIAL_TITULO_PAGAR, :DESCRICAO, :NOME_ARQUIVO)"));
    // The OLD_ parameter carries the key as it was read, so the row is found by the value stored
    // in the table and not by the one being written.
    UPD_TituloPagarAnexos.ModifySQL.SetText(QStringLiteral(
        "UPDATE TOLVA_FIN.TITULO_PAGAR_ANEXOS\n"
        "   SET ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR,\n"
        "       DESCRICAO = :DESCRICAO, NOME_ARQUIVO = :NOME_ARQUIVO\n"
        " WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS"));
    UPD_TituloPagarAnexos.DeleteSQL.SetText(QStringLiteral(
        "DELETE FROM TOLVA_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS"));
    Q_TituloPagarAnexos.UpdateObject = &UPD_TituloPagarAnexos;
    // The events are connected before anything opens the query, so the first Open already sets the
    // buttons.
    Q_TituloPagarAnexos.AfterOpen = [this](db::TDataSet &d) { Q_TituloPagarAnexosAfterOpen(d); };
    Q_TituloPagarAnexos.AfterInsert = [this](db::TDataSet &d) { Q_TituloPagarAnexosAfterInsert(d); };
    Q_TituloPagarAnexos.BeforePost = [this](db::TDataSet &d) { Q_TituloPagarAnexosBeforePost(d); };
    Q_TituloPagarAnexos.AfterPost = [this](db::TDataSet &d) { Q_TituloPagarAnexosAfterPost(d); };
    DS_TituloPagarAnexos.Name = QStringLiteral("DS_TituloPagarAnexos");
    DS_TituloPagarAnexos.SetDataSet(&Q_TituloPagarAnexos);

    ui::TTabSheet *tab = detalhe.tabAnexos;
    B_AdicionaAnexos = new ui::TSpeedButton(tab, QStringLiteral("B_AdicionaAnexos"));
    B_ModificaAnexos = new ui::TSpeedButton(tab, QStringLiteral("B_ModificaAnexos"));
    B_ExcluiAnexos = new ui::TSpeedButton(tab, QStringLiteral("B_ExcluiAnexos"));
    const struct {
        ui::TSpeedButton *b;
        const char *caption, *hint;
    } botoes[] = {{B_AdicionaAnexos, "&Adiciona", "Adiciona Anexo"},
                  {B_ModificaAnexos, "&Modifica", "Modifica Anexo"},
                  {B_ExcluiAnexos, "E&xclui", "Exclui Anexo"}};
    // Each button is 90 wide and the step is 92, which leaves a gap of 2: they start at 8, 100 and
    // 192.
    int x = 8;
    for (const auto &b : botoes) {
        b.b->SetCaption(QString::fromUtf8(b.caption));
        b.b->SetHint(QString::fromUtf8(b.hint));
        b.b->SetBounds(x, 8, 90, 24);
        x += 92;
    }
    B_AdicionaAnexos->OnClick = [this](QObject *s) { B_AdicionaAnexosClick(s); };
    B_ModificaAnexos->OnClick = [this](QObject *s) { B_ModificaAnexosClick(s); };
    B_ExcluiAnexos->OnClick = [this](QObject *s) { B_ExcluiAnexosClick(s); };

    cxGridAnexos = new ui::TDBGrid(tab, QStringLiteral("cxGridAnexos"));
    cxGridAnexos->SetBounds(8, 40, 870, 300);
    cxGridAnexos->ReadOnly = true;
    // A guarded pointer to the same grid: it turns null when the grid is destroyed, while the
    // plain cxGridAnexos would dangle. The destructor goes by this one.
    m_grade = cxGridAnexos;
    cxGridAnexos->SetDataSource(&DS_TituloPagarAnexos);
    cxGridAnexos->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 520);
    cxGridAnexos->AddColumn(QStringLiteral("NOME_ARQUIVO"), QStringLiteral("Arquivo"), 320);
    // Only the file name column acts as a link, and the column pointer can be null. Clicks
    // elsewhere just select the row.
    cxGridAnexos->OnCellClick = [this](QObject *s, ui::TGridColumn *c) {
        if (c && c->FieldName() == QLatin1String("NOME_ARQUIVO"))
            cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(s);
    };
    cxGridAnexos->OnDblClick = [this](QObject *s) { cxGridAnexosDBTVDblClick(s); };

    PopupMenuAnexos = new ui::TPopupMenu(tab, QStringLiteral("PopupMenuAnexos"));
    Adiciona3 = frame::AdicionaItem(PopupMenuAnexos, QStringLiteral("Adiciona3"), QStringLiteral("&Adiciona"), QStringLiteral("Ins"),
                                    B_AdicionaAnexos);
    Modifica3 = frame::AdicionaItem(PopupMenuAnexos, QStringLiteral("Modifica3"), QStringLiteral("&Modifica"),
                                    QStringLiteral("Alt+Enter"), B_ModificaAnexos);
    Exclui3 = frame::AdicionaItem(PopupMenuAnexos, QStringLiteral("Exclui3"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"),
                                  B_ExcluiAnexos);
    // The menu runs the buttons' own handlers. These test the button's Enabled state first, so a
    // shortcut cannot do what the disabled button forbids.
    Adiciona3->OnClick = [this](QObject *s) { B_AdicionaAnexosClick(s); };
    Modifica3->OnClick = [this](QObject *s) { B_ModificaAnexosClick(s); };
    Exclui3->OnClick = [this](QObject *s) { B_ExcluiAnexosClick(s); };
    cxGridAnexos->PopupMenu = PopupMenuAnexos;
}

// The editor was created without an owner, so it must be freed here, and before the members go,
// since it keeps a pointer to DS_TituloPagarAnexos. The grid may outlive this object and is
// detached from that data source for the same reason.
TTituloPagarAnexos::~TTituloPagarAnexos()
{
    if (Editor)
        Editor->Free();
    if (m_grade)
        m_grade->SetDataSource(nullptr);
}

// In this mode the tab is for reading only: adding, changing and deleting are disabled, and a
// double click opens the file instead of the editor.
bool TTituloPagarAnexos::TelaAprovacao() const { return Detalhe.tela_aprovacao_titulo_chamou == QLatin1String("SIM"); }

bool TTituloPagarAnexos::TituloEmEdicao() const
{
    const db::TQuery &t = *Detalhe.MainTable;
    return t.State() == db::dsEdit || t.State() == db::dsInsert;
}

// Saves the title so that attachments can refer to it, by one of two routines depending on
// utiliza_devolucao. After Grava the title is put back in edit, because B_AdicionaAnexosClick does
// nothing when the title is in browse state.
void TTituloPagarAnexos::GravaTitulo()
{
    db::TQuery &t = *Detalhe.MainTable;
    if (Detalhe.Browse && Detalhe.Browse->utiliza_devolucao != 0) {
        Detalhe.Gravar(t);
        return;
    }
    Detalhe.Grava();
    if (t.State() == db::dsBrowse && !t.IsEmpty())
        t.Edit();
}

// The editor is created on first use and then kept, so values such as arquivoAnexado live on
// between editings until they are cleared.
TF_Titulo_Pagar_Detalhe_Anexos &TTituloPagarAnexos::Edita()
{
    if (!Editor)
        Editor = ui::TForm::Create<TF_Titulo_Pagar_Detalhe_Anexos>(nullptr, &DS_TituloPagarAnexos);
    return *Editor;
}

// The query is closed first so that the new key takes effect; reopening runs the AfterOpen event,
// which sets the buttons for the new rows. Calling it again is also how the handlers refresh the
// list.
void TTituloPagarAnexos::Abre()
{
    Q_TituloPagarAnexos.Close();
    Q_TituloPagarAnexos.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))
        .SetValue(Detalhe.MainTable->FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    Q_TituloPagarAnexos.Open();
}

void TTituloPagarAnexos::tabAnexosShow(QObject *)
{
    const bool livre = !TelaAprovacao();
    // The tab can be shown before the list was opened, so Active is tested ahead of IsEmpty.
    const bool temLinhas = Q_TituloPagarAnexos.Active() && !Q_TituloPagarAnexos.IsEmpty();
    B_AdicionaAnexos->SetEnabled(livre);
    Adiciona3->Enabled = livre;
    for (ui::TSpeedButton *b : {B_ModificaAnexos, B_ExcluiAnexos})
        b->SetEnabled(livre && temLinhas);
    Modifica3->Enabled = Exclui3->Enabled = livre && temLinhas;
}

// Adding does not depend on there being rows, so only the other two buttons follow the list here.
void TTituloPagarAnexos::Q_TituloPagarAnexosAfterOpen(db::TDataSet &)
{
    const bool temLinhas = !Q_TituloPagarAnexos.IsEmpty() && !TelaAprovacao();
    B_ModificaAnexos->SetEnabled(temLinhas);
    B_ExcluiAnexos->SetEnabled(temLinhas);
}

// The key is drawn at insert time rather than by the database at post, because AfterPost needs it
// to find the row for the blob. An insert that is cancelled just leaves a gap in the sequence.
void TTituloPagarAnexos::Q_TituloPagarAnexosAfterInsert(db::TDataSet &)
{
    Q_TituloPagarAnexos.FieldByName(QStringLiteral("ID_TITULO_PAGAR_ANEXOS"))
        .SetAsFloat(U_TOLVA::ProximoValorSequence(QStringLiteral("TOLVA_FIN.SQ_TITULO_PAGAR_ANEXOS")));
    Q_TituloPagarAnexos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))
        .SetValue(Detalhe.MainTable->FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
}

void TTituloPagarAnexos::Q_TituloPagarAnexosBeforePost(db::TDataSet &)
{
    // Abort raises a silent exception, which cancels the post after the message. So the function
    // does not return, and when both fields are missing only the file is complained about.
    const auto recusa = [](const QString &m) {
        ui::MessageDlg(m, ui::mtError, ui::mbOK);
        rtl::Abort();
    };
    // Both values are trimmed, so a text of spaces counts as missing.
    if (Texto(Q_TituloPagarAnexos.FieldValues(QStringLiteral("NOME_ARQUIVO"))).trimmed().isEmpty())
        recusa(QStringLiteral("OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique."));
    if (Texto(Q_TituloPagarAnexos.FieldValues(QStringLiteral("DESCRICAO"))).trimmed().isEmpty())
        recusa(QStringLiteral("OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por favor verifique."));
}

// Stores an attachment in two steps: the row through the cached updates, then the file's bytes by
// an update of their own.
void TTituloPagarAnexos::Q_TituloPagarAnexosAfterPost(db::TDataSet &)
{
    const QVariant chave = Q_TituloPagarAnexos.FieldValues(QStringLiteral("ID_TITULO_PAGAR_ANEXOS"));
    // The row must reach the table first, or for a new attachment the update below would match
    // nothing. CommitUpdates then empties the cache so the same change is not sent again.
    Q_TituloPagarAnexos.ApplyUpdates();
    Q_TituloPagarAnexos.CommitUpdates();
    // No file picked means only the description was changed, and the stored contents stay as they
    // are.
    if (!Editor || Editor->arquivoAnexado.isEmpty())
        return;
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().SetText(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR_ANEXOS\n"
                                   "   SET ARQUIVO = :ARQUIVO\n"
                                   "WHERE ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS"));
    // The file is read only now, not when it was picked, so it must still be at that path when the
    // row is posted.
    q.ParamByName(QStringLiteral("ARQUIVO")).LoadFromFile(Editor->arquivoAnexado, db::ftBlob);
    q.ParamByName(QStringLiteral("ID_TITULO_PAGAR_ANEXOS")).SetValue(chave);
    q.ExecSQL();
    // Cleared so that another post in the same editing does not load the file again.
    Editor->arquivoAnexado.clear();
}

// Adding needs the title in edit or insert. With utiliza_devolucao set, the title is saved by
// Gravar and the insert is made here before showing the editor; otherwise the editor's
// NovoRegistro is given the query.
void TTituloPagarAnexos::B_AdicionaAnexosClick(QObject *)
{
    if (!B_AdicionaAnexos->Enabled() || !TituloEmEdicao())
        return;
    db::TQuery &t = *Detalhe.MainTable;
    if (Detalhe.Browse && Detalhe.Browse->utiliza_devolucao != 0) {
        Detalhe.Gravar(t);
        Q_TituloPagarAnexos.Insert();
        Edita().ShowModal();
    } else {
        // A title still being inserted has no stored row for the attachment to refer to, so it is
        // saved first. One already in edit is left as it is.
        if (t.State() == db::dsInsert)
            GravaTitulo();
        Edita().NovoRegistro(Q_TituloPagarAnexos);
    }
    // Saving may have left the title in browse; it returns to edit so the user can go on, unless
    // v_nota_entrada_fechado is set.
    if (!Detalhe.v_nota_entrada_fechado && t.State() == db::dsBrowse && !t.IsEmpty())
        t.Edit();
    // Rereads the list whether or not the editor saved, so the grid shows what is stored.
    Abre();
}

// Unlike adding, this accepts a title in browse state, and saves it whenever it is in edit or
// insert. The list is not reopened, so the grid stays on the same row.
void TTituloPagarAnexos::B_ModificaAnexosClick(QObject *)
{
    if (!B_ModificaAnexos->Enabled() || Q_TituloPagarAnexos.IsEmpty())
        return;
    db::TQuery &t = *Detalhe.MainTable;
    if (Detalhe.Browse && Detalhe.Browse->utiliza_devolucao != 0) {
        Detalhe.Gravar(t);
        Q_TituloPagarAnexos.Edit();
        Edita().ShowModal();
    } else {
        if (TituloEmEdicao())
            GravaTitulo();
        // GravaTitulo already returns the title to edit; this covers a title that was in browse
        // when the button was clicked.
        if (t.State() == db::dsBrowse && !t.IsEmpty())
            t.Edit();
        Edita().AlteraRegistro(Q_TituloPagarAnexos);
    }
}

// The title's state does not matter here. The list is reopened afterwards so that the buttons go
// off when the last attachment is gone.
void TTituloPagarAnexos::B_ExcluiAnexosClick(QObject *)
{
    if (!B_ExcluiAnexos->Enabled() || Q_TituloPagarAnexos.IsEmpty())
        return;
    Edita().ExcluiRegistro(Q_TituloPagarAnexos, true);
    Abre();
}

void TTituloPagarAnexos::cxGridAnexosDBTVDblClick(QObject *Sender)
{
    if (!TelaAprovacao())
        B_ModificaAnexosClick(Sender);
    else if (!Q_TituloPagarAnexos.IsEmpty() && !Texto(Q_TituloPagarAnexos.FieldValues(QStringLiteral("NOME_ARQUIVO"))).isEmpty())
        cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(Sender);
}

// Runs at each opening of the attachment connection, because an Oracle role is enabled per session
// and what the main connection did does not carry over.
void TTituloPagarAnexos::DB_AnexosAfterConnect(db::TDatabase &Sender)
{
    // The statement carries a secret: it is run, never logged or shown.
    db::TQuery q(Sender.DatabaseName());
    // SET ROLE takes no bind variables, so the password goes into the text, quoted so that its own
    // quotes cannot end it early.
    q.SQL().SetText(QStringLiteral("SET ROLE TOLVA_USER IDENTIFIED BY ") + ComoIdentificador(frame::SenhaPapelInstalacao()));
    q.ExecSQL();
    q.SQL().SetText(QStringLiteral("BEGIN\nTOLVA.SET_NLS_PARAMETERS;\nEND;"));
    q.ExecSQL();
}

// Reads the attachment by key over a second connection, closes it, and only then opens the copy.
// The connection is made anew on each click.
void TTituloPagarAnexos::cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(QObject *)
{
    if (!Q_TituloPagarAnexos.Active() || Q_TituloPagarAnexos.IsEmpty())
        return;
    const QVariant chave = Q_TituloPagarAnexos.FieldValues(QStringLiteral("ID_TITULO_PAGAR_ANEXOS"));
    db::TDatabase *base = db::TDatabase::Find(QStringLiteral("Data_Base"));
    if (!base)
        return;
    // Its own connection, so a copy is read while the title's save holds the main one.
    DB_Anexos = base->CreateIndependent(QStringLiteral("Data_Anexos"));
    // Must be set before Open, or the session would read without its role.
    DB_Anexos->AfterConnect = [this](db::TDatabase &d) { DB_AnexosAfterConnect(d); };
    // Kept outside the try block so the contents outlive the query and the connection.
    QString nome;
    QByteArray conteudo;
    try {
        DB_Anexos->Open();
        db::TQuery q(QStringLiteral("Data_Anexos"));
        q.SQL().SetText(QStringLiteral("SELECT NOME_ARQUIVO, ARQUIVO FROM TOLVA_FIN.TITULO_PAGAR_ANEXOS "
                                       "WHERE ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS"));
        q.ParamByName(QStringLiteral("ID_TITULO_PAGAR_ANEXOS")).SetValue(chave);
        q.Open();
        // The row may have been deleted by another user since the list was read; nome then stays
        // empty and nothing is opened.
        if (!q.IsEmpty()) {
            nome = Texto(q.FieldValues(QStringLiteral("NOME_ARQUIVO")));
            conteudo = Conteudo(q);
        }
        q.Close();
    } catch (...) {
        // Closes the connection on any failure and lets the error go on to be shown by the
        // caller's usual means.
        DB_Anexos->Close();
        throw;
    }
    // Closed before the copy is opened, since AbreCopia can stop at a message and would hold the
    // session meanwhile.
    DB_Anexos->Close();
    if (!nome.isEmpty())
        anexos::AbreCopia(nome, conteudo);
}

// ---- editor

TF_Titulo_Pagar_Detalhe_Anexos::TF_Titulo_Pagar_Detalhe_Anexos(QWidget *owner, db::TDataSource *fonte)
    : TF_DetailGrid5(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos")), m_fonte(fonte)
{
    SetCaption(QStringLiteral("Título Pagar Detalhe Anexos"));
    SetClientSize(520, 250);
    auto *p = new ui::TPanel(this, QStringLiteral("PanelAnexo"));
    p->SetAlign(ui::alClient);
    (new ui::TLabel(p, QStringLiteral("Label1"), QStringLiteral("Arquivo")))->SetBounds(12, 8, 100, 16);
    edtArquivo = new ui::TDBEdit(p, QStringLiteral("edtArquivo"), fonte, QStringLiteral("NOME_ARQUIVO"));
    edtArquivo->SetBounds(12, 26, 460, 22);
    // The name is not typed but comes from B_AnexoClick, which sets it together with the path, so
    // the two speak of the same file.
    edtArquivo->SetReadOnly(true);
    edtArquivo->SetColor(ui::clMenu);
    edtArquivo->OnKeyDown = [this](QObject *s, ui::Word &key, ui::TShiftState) {
        if (key == ui::VK_F3)
            B_AnexoClick(s);
    };
    B_Anexo = new ui::TSpeedButton(p, QStringLiteral("B_Anexo"));
    B_Anexo->SetCaption(QStringLiteral("..."));
    B_Anexo->SetBounds(476, 26, 28, 22);
    B_Anexo->OnClick = [this](QObject *s) { B_AnexoClick(s); };
    (new ui::TLabel(p, QStringLiteral("Label2"), QStringLiteral("Descrição")))->SetBounds(12, 54, 100, 16);
    edtDescricao = new ui::TcxDBMemo(p, QStringLiteral("edtDescricao"), fonte, QStringLiteral("DESCRICAO"));
    edtDescricao->SetBounds(12, 72, 492, 110);
    edtDescricao->MaxLength = 250;
    OpenDialogAnexo.Name = QStringLiteral("OpenDialogAnexo");
    OpenDialogAnexo.Filter = QStringLiteral("*.*");
    FirstTabField = edtArquivo;
}

void TF_Titulo_Pagar_Detalhe_Anexos::FormShow(QObject *Sender)
{
    // The editor is reused, so a path picked in an editing that was cancelled would still be here.
    // Without this, the next post would store that file under another attachment.
    arquivoAnexado.clear();
    U_TOLVA::FocaControle(edtArquivo);
    TF_DetailGrid5::FormShow(Sender);
}

void TF_Titulo_Pagar_Detalhe_Anexos::B_AnexoClick(QObject *)
{
    if (!OpenDialogAnexo.Execute())
        return;
    db::TDataSet *q = m_fonte->DataSet();
    // The pick is dropped when the row is not in edit or insert, as the field could not be written
    // and the path would be left waiting for a later post.
    if (!q || (q->State() != db::dsEdit && q->State() != db::dsInsert))
        return;
    arquivoAnexado = OpenDialogAnexo.FileName;
    U_TOLVA::FocaControle(edtDescricao);
    // Only the name goes to the table: "/tmp/nota.pdf" is kept whole in arquivoAnexado and stored
    // as "nota.pdf".
    q->FieldByName(QStringLiteral("NOME_ARQUIVO")).SetAsString(rtl::ExtractFileName(arquivoAnexado));
}

void TF_Titulo_Pagar_Detalhe_Anexos::B_NovoClick(QObject *Sender)
{
    U_TOLVA::FocaControle(edtArquivo);
    TF_DetailGrid5::B_NovoClick(Sender);
}

// ---- purchase-invoice list

namespace {

// TIPO tells which table ID_ANEXO belongs to, as the two keys are independent. A title comes in by
// its own invoice column, only when the invoice has no rows in VENCIMENTOS_NOTA and the title none
// in ACERTO_FORMA_PAGAMENTO; or through VENCIMENTOS_NOTA; or through an ACERTO of the invoice. The
// three are joined by OR, so an attachment matched twice is listed once. Inside the last subquery
// the alias A means ACERTO, not the attachments.
const char *const kSqlAnexosNota =
    "SELECT 'N' TIPO, 'Nota Entrada' ORIGEM, A.ID_NOTA_ENTRADA_ANEXOS ID_ANEXO, A.DESCRICAO, A.NOME_ARQUIVO\n"
    "  FROM TOLVA_MAT.NOTA_ENTRADA_ANEXOS A\n"
    " WHERE A.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    "UNION ALL\n"
    "SELECT 'T' TIPO, 'Título' || ' - ' || TP.NUMERO_TITULO ORIGEM, A.ID_TITULO_PAGAR_ANEXOS ID_ANEXO, A.DESCRICAO, A.NOME_ARQUIVO\n"
    "  FROM TOLVA_FIN.TITULO_PAGAR_ANEXOS A, TOLVA_FIN.TITULO_PAGAR TP\n"
    " WHERE TP.SEQUENCIAL_TITULO_PAGAR = A.SEQUENCIAL_TITULO_PAGAR\n"
    "   AND ((TP.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    "         AND NOT EXISTS (SELECT 1 FROM TOLVA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)\n"
    "         AND NOT EXISTS (SELECT 1 FROM TOLVA_PEC.ACERTO_FORMA_PAGAMENTO FP\n"
    "                          WHERE FP.SEQUENCIAL_TITULO_PAGAR = TP.SEQUENCIAL_TITULO_PAGAR))\n"
    "        OR TP.SEQUENCIAL_TITULO_PAGAR IN (SELECT V.SEQUENCIAL_TITULO_PAGAR FROM TOLVA_MAT.VENCIMENTOS_NOTA V\n"
    "                                           WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)\n"
    "        OR TP.SEQUENCIAL_TITULO_PAGAR IN (SELECT FP.SEQUENCIAL_TITULO_PAGAR\n"
    "                                            FROM TOLVA_PEC.ACERTO A, TOLVA_PEC.ACERTO_NOTA_FISCAL AN,\n"
    "                                                 TOLVA_PEC.ACERTO_FORMA_PAGAMENTO FP\n"
    "                                           WHERE AN.ID_ACERTO = A.ID_ACERTO AND FP.ID_ACERTO = A.ID_ACERTO\n"
    "                                             AND AN.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA))";

} // namespace

TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(QWidget *owner)
    : TF_Single_Form(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada"))
{
    SetCaption(QStringLiteral("Titulo Pagar Detalhe Anexos Nota Entrada"));
    SetClientSize(700, 320);
    // The query is only prepared here; its parameter and opening are left to
    // AbreAnexosNotaEntrada.
    Q_NotaEntradaAnexos.Name = QStringLiteral("Q_NotaEntradaAnexos");
    Q_NotaEntradaAnexos.DatabaseName = QStringLiteral("Data_Base");
    Q_NotaEntradaAnexos.SQL().SetText(QString::fromUtf8(kSqlAnexosNota));
    DS_NotaEntradaAnexos.SetDataSet(&Q_NotaEntradaAnexos);
    cxGridAnexos = new ui::TDBGrid(this, QStringLiteral("cxGridAnexos"));
    cxGridAnexos->SetAlign(ui::alClient);
    cxGridAnexos->ReadOnly = true;
    cxGridAnexos->SetDataSource(&DS_NotaEntradaAnexos);
    cxGridAnexos->AddColumn(QStringLiteral("ORIGEM"), QStringLiteral("Origem"), 180);
    cxGridAnexos->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 300);
    cxGridAnexos->AddColumn(QStringLiteral("NOME_ARQUIVO"), QStringLiteral("Arquivo"), 200);
    cxGridAnexos->OnCellClick = [this](QObject *s, ui::TGridColumn *c) {
        if (c && c->FieldName() == QLatin1String("NOME_ARQUIVO"))
            cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(s);
    };
}

// Reads over the main connection, unlike the tab, and picks the table by TIPO, since the same
// number may exist as a key in both.
void TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(QObject *)
{
    if (!Q_NotaEntradaAnexos.Active() || Q_NotaEntradaAnexos.IsEmpty())
        return;
    const bool daNota = Texto(Q_NotaEntradaAnexos.FieldValues(QStringLiteral("TIPO"))) == QLatin1String("N");
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().SetText(daNota ? QStringLiteral("SELECT NOME_ARQUIVO, ARQUIVO FROM TOLVA_MAT.NOTA_ENTRADA_ANEXOS WHERE ID_NOTA_ENTRADA_ANEXOS = :ID_ANEXO")
                           : QStringLiteral("SELECT NOME_ARQUIVO, ARQUIVO FROM TOLVA_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :ID_ANEXO"));
    q.ParamByName(QStringLiteral("ID_ANEXO")).SetValue(Q_NotaEntradaAnexos.FieldValues(QStringLiteral("ID_ANEXO")));
    q.Open();
    if (!q.IsEmpty())
        anexos::AbreCopia(Texto(q.FieldValues(QStringLiteral("NOME_ARQUIVO"))), Conteudo(q));
}

// The window is created without an owner, so it is freed here on both the normal and the failing
// path. It is created even when it will not be shown, because its query is what tells whether
// there is anything to list.
void AbreAnexosNotaEntrada(const QVariant &sequencialNotaEntrada)
{
    auto *lista = ui::TForm::Create<TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada>(nullptr);
    try {
        lista->Q_NotaEntradaAnexos.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetValue(sequencialNotaEntrada);
        lista->Q_NotaEntradaAnexos.Open();
        if (lista->Q_NotaEntradaAnexos.IsEmpty())
            ui::MessageDlg(QStringLiteral("ATENÇÃO! A Nota Fiscal selecionada não possue anexos."), ui::mtWarning, ui::mbOK);
        else
            lista->ShowModal();
    } catch (...) {
        lista->Free();
        throw;
    }
    lista->Free();
}
