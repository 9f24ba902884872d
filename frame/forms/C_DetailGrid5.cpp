/*
 * Runs a modal editor over a caller's query: an entry point checks the rights, puts the query into
 * insert or edit state and shows the form. Saving first leaves the focused control, so that its
 * text reaches the field, then posts and applies the cached updates in one transaction and clears
 * the cache only after that succeeded. Refusals and failures travel as exceptions, which keep the
 * form open and skip the steps that follow. Read-only mode is requested by flags before the show,
 * carried out at activation, and undone from recorded states by a later opening that allows
 * changes. The fifth generation at the end adds its policy, layout and translated texts.
 */
#include "frame/forms/C_DetailGrid5.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/C_EntryGrid5.h"

#include "platform/db/Database.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBControls.h"

#include <optional>

namespace frame {

namespace {

// The hook a save runs as it commits, until a screen sets its own.
void SemGancho(bool) {}

// A null dataset counts as not being edited, so callers may pass MainTable before an entry point
// has set it.
bool Editando(const db::TDataSet *d) { return d && (d->State() == db::dsEdit || d->State() == db::dsInsert); }

// The kinds read-only mode acts on: buttons and menu items are disabled,
// grids made read-only.
enum class TTipoSalvo { Nenhum, Botao, Item, Grade };
TTipoSalvo TipoDe(QObject *o)
{
    if (qobject_cast<ui::TMenuItem *>(o))
        return TTipoSalvo::Item;
    if (dynamic_cast<ui::TCustomGrid *>(o))
        return TTipoSalvo::Grade;
    // Check boxes and radio buttons are excluded, so read-only mode leaves them as they are. The
    // AsControl test matters to the callers, which use its result on a Botao without checking for
    // null.
    if (qobject_cast<QAbstractButton *>(o) && ui::AsControl(o) && !dynamic_cast<ui::TCheckBox *>(o)
        && !dynamic_cast<ui::TRadioButton *>(o))
        return TTipoSalvo::Botao;
    return TTipoSalvo::Nenhum;
}

} // namespace

TDetailGridCore::TDetailGridCore(QWidget *owner, const QString &name, const TPoliticaDetalhe &politica,
                                 const TLayoutDetalhe &layout)
    : ui::TForm(owner, name), m_politica(politica)
{
    SetCaption(QString::fromUtf8(layout.caption));
    SetBorderStyle(layout.border);
    KeyPreview = true;
    resize(560, 380);
    // Fills only the toolbar part of this object, and must come first because ToolBar1 is handed
    // to MontaBotoes next.
    static_cast<TToolbarStrip &>(*this) = MontaToolbarStrip(this, layout.buttonWidth, layout.buttonHeight);
    const auto b = MontaBotoes(ToolBar1, {
        {"B_Novo", "&Novo", layout.hintNovo},
        {"B_Grava", "&Grava", layout.hintGrava},
        {"", "", ""},
        {"B_Sair", "&Sair", layout.hintSair},
    });
    // The blank third row gives no entry in the result: B_Sair is the fourth row but b[2].
    B_Novo = b[0], B_Grava = b[1], B_Sair = b[2];

    PopupMenu1 = new ui::TPopupMenu(this, QStringLiteral("PopupMenu1"));
    PopupMenu = PopupMenu1;
    Novo1 = AdicionaItem(PopupMenu1, "Novo1", "&Novo", "Ins", B_Novo);
    Grava1 = AdicionaItem(PopupMenu1, "Grava1", "&Grava", "Ctrl+S", B_Grava);
    AdicionaItem(PopupMenu1, "N1", "-", {}, nullptr);
    Sair1 = AdicionaItem(PopupMenu1, "Sair1", "&Sair", "Esc", B_Sair);
    PopupMenu2 = new ui::TPopupMenu(this, QStringLiteral("PopupMenu2"));
    Adiciona1 = AdicionaItem(PopupMenu2, "Adiciona1", "&Adiciona", "Ins", nullptr);
    Modifica1 = AdicionaItem(PopupMenu2, "Modifica1", "&Modifica", QString::fromUtf8(layout.atalhoModifica), nullptr);
    Exclui1 = AdicionaItem(PopupMenu2, "Exclui1", "&Exclui", "Ctrl+Del", nullptr);

    // The lambdas call virtual methods, so a derived form changes a click by overriding the
    // method, without assigning OnClick again.
    B_Novo->OnClick = [this](QObject *s) { B_NovoClick(s); };
    B_Grava->OnClick = [this](QObject *s) { B_GravaClick(s); };
    B_Sair->OnClick = [this](QObject *s) { B_SairClick(s); };
    Novo1->OnClick = [this](QObject *s) { Novo1Click(s); };
    Grava1->OnClick = [this](QObject *s) { Grava1Click(s); };
    Sair1->OnClick = [this](QObject *s) { Sair1Click(s); };
}

// ---- rights and refusals

void TDetailGridCore::LeDireitosDoUsuario()
{
    LeDireitos(NO_Insert, NO_Update, NO_Delete);
}

// Abort leaves by an exception, so a caller needs no return after a refusal: nothing below the
// call runs.
void TDetailGridCore::Recusa(const QString &mensagem)
{
    ui::MessageDlg(mensagem, ui::mtWarning, ui::mbOK);
    rtl::Abort();
}

// ---- saved states of read-only mode

TSavedObject &TDetailGridCore::Entrada(int index)
{
    // Grows the list on demand: index 3 on a list of one entry makes it four long. Growing may
    // move the entries, so a returned reference is good only until the next call.
    if (int(SavedObjects.size()) <= index)
        SavedObjects.resize(size_t(index) + 1);
    return SavedObjects[size_t(index)];
}

// Puts back what AtivaSomenteLeitura recorded and empties the list. The zero count is what lets
// the next read-only opening record states afresh.
void TDetailGridCore::RestauraEstado()
{
    for (int i = 0; i < SavedObjectsCount && i < int(SavedObjects.size()); ++i) {
        const TSavedObject &e = SavedObjects[size_t(i)];
        if (i == 0) {
            // An empty saved handler does not overwrite one that has been set since.
            if (e.OnShow)
                OnShow = e.OnShow;
            continue;
        }
        // The pointer turns null when its object is destroyed, so a control removed since the
        // recording is skipped.
        QObject *o = e.SavedObject;
        if (!o)
            continue;
        switch (TipoDe(o)) {
        case TTipoSalvo::Item: static_cast<ui::TMenuItem *>(o)->Enabled = e.Enabled; break;
        case TTipoSalvo::Botao: ui::AsControl(o)->SetEnabled(e.Enabled); break;
        case TTipoSalvo::Grade: dynamic_cast<ui::TCustomGrid *>(o)->ReadOnly = e.ReadOnly; break;
        case TTipoSalvo::Nenhum: break;
        }
    }
    SavedObjects.clear();
    SavedObjectsCount = 0;
}

// Disables the form's buttons and menu items and locks its grids, leaving only the way out usable.
// Entry 0 holds the show handler and the components follow from 1: two buttons and a grid give
// entries 1 to 3 and a count of 4.
void TDetailGridCore::AtivaSomenteLeitura()
{
    // States are recorded only while nothing is saved: a second read-only
    // opening must not record the disabled states as the ones to restore.
    const bool grava = SavedObjectsCount == 0;
    if (grava) {
        Entrada(0).OnShow = OnShow;
        SavedObjectsCount = 1;
    }
    // The handler stays cleared while the form is read-only; AlteraRegistro takes it back from
    // entry 0 for the next show.
    OnShow = nullptr;
    for (QObject *o : Components()) {
        const TTipoSalvo tipo = TipoDe(o);
        if (tipo == TTipoSalvo::Nenhum || o == B_Sair || o == Sair1)
            continue;
        if (grava) {
            TSavedObject &e = Entrada(SavedObjectsCount++);
            e.SavedObject = o;
            e.SavedClass = ui::ClassNameOf(o);
            if (tipo == TTipoSalvo::Item)
                e.Enabled = static_cast<ui::TMenuItem *>(o)->Enabled;
            else if (tipo == TTipoSalvo::Botao)
                e.Enabled = ui::AsControl(o)->Enabled();
            else
                e.ReadOnly = dynamic_cast<ui::TCustomGrid *>(o)->ReadOnly;
        }
        if (tipo == TTipoSalvo::Item)
            static_cast<ui::TMenuItem *>(o)->Enabled = false;
        else if (tipo == TTipoSalvo::Botao)
            ui::AsControl(o)->SetEnabled(false);
        else
            dynamic_cast<ui::TCustomGrid *>(o)->ReadOnly = true;
    }
    // Must follow the loop, which has just disabled these three items, and precede the clearing of
    // the flags in FormActivate. A user denied only the update right gets Adiciona1 and Exclui1
    // enabled and Modifica1 disabled.
    if (m_politica.menusSeguemDireitos) {
        Adiciona1->Enabled = !SaveObjectsIns;
        Modifica1->Enabled = !SaveObjectsUpd;
        Exclui1->Enabled = !SaveObjectsDel;
    }
}

// ---- entry points

void TDetailGridCore::MostraModal()
{
    // The destructor also runs when ShowModal throws, so a row is not left in edit or insert state
    // in the caller's query.
    struct Cancela {
        TDetailGridCore *f;
        ~Cancela()
        {
            if (Editando(f->MainTable))
                f->MainTable->Cancel();
        }
    } cancela{this};
    ShowModal();
}

void TDetailGridCore::NovoRegistro(db::TQuery &MTable)
{
    MainTable = &MTable;
    LeDireitosDoUsuario();
    if (NO_Insert)
        Recusa(QStringLiteral("Usuário sem permissão para incluir registros."));
    // Undoes an earlier read-only opening before the insert; clearing the flags then keeps
    // FormActivate from entering that mode again.
    RestauraEstado();
    SaveObjectsNow = SaveObjectsIns = SaveObjectsUpd = SaveObjectsDel = false;
    Novo();
    MostraModal();
}

void TDetailGridCore::AlteraRegistro(db::TQuery &MTable)
{
    MainTable = &MTable;
    LeDireitosDoUsuario();
    // Nothing to change: an edit on an empty set would become an insert.
    if (!MTable.Active() || MTable.IsEmpty())
        rtl::Abort();
    // An earlier read-only opening cleared the handler. It is needed for this show even when the
    // user still lacks the update right and the other states stay as recorded.
    if (!OnShow && SavedObjectsCount > 0)
        OnShow = SavedObjects[0].OnShow;
    if (!NO_Update && SavedObjectsCount > 0)
        RestauraEstado();
    // These flags are only a request: FormActivate acts on them once the form is active. The row
    // is put into edit state even then, and MostraModal cancels it afterwards.
    SaveObjectsNow = NO_Update;
    SaveObjectsIns = NO_Insert;
    SaveObjectsUpd = NO_Update;
    SaveObjectsDel = NO_Delete;
    Altera();
    MostraModal();
}

void TDetailGridCore::ConsultaRegistro(db::TQuery &MTable)
{
    MainTable = &MTable;
    // Read before the four controls are disabled, since these values may be what is put back. The
    // dataset's state is left alone, so this entry point needs no cancel after the show.
    const bool grava = Grava1->Enabled, novo = Novo1->Enabled;
    B_Grava->SetEnabled(false);
    B_Novo->SetEnabled(false);
    Grava1->Enabled = false;
    Novo1->Enabled = false;
    struct Restaura {
        TDetailGridCore *f;
        bool grava, novo;
        ~Restaura()
        {
            f->B_Grava->SetEnabled(grava);
            f->Grava1->Enabled = grava;
            f->B_Novo->SetEnabled(novo);
            f->Novo1->Enabled = novo;
        }
    } restaura{this, m_politica.consultaReabilita || grava, m_politica.consultaReabilita || novo};
    ShowModal();
}

// Without a question the caller's `retorno` decides: mrYes deletes at once, and another value
// returns with nothing done. The right is checked before either, so an answer passed in cannot
// bypass it.
void TDetailGridCore::ExcluiRegistroCore(db::TQuery &MTable, bool pergunta, int retorno)
{
    LeDireitosDoUsuario();
    if (NO_Delete)
        Recusa(QStringLiteral("Usuário sem permissão para excluir registros."));
    if (pergunta)
        retorno = ui::MessageDlg(TextoExcluir(), ui::mtConfirmation, ui::mbYesNo);
    if (retorno != ui::mrYes)
        return;
    MainTable = &MTable;
    try {
        NaTransacao(*MTable.DatabaseObject(), [&] {
            MTable.Delete();
            MTable.ApplyUpdates();
            if (OnCommit)
                OnCommit(true);
        }, SemGanchoNoCommit());
    } catch (...) {
        // Drops the cached delete along with the other pending changes, so the query does not keep
        // a deletion that the database refused.
        MTable.CancelUpdates();
        throw;
    }
    // Reached only when the work and its commit went through; clearing the cache earlier would
    // leave nothing to cancel after a failure.
    MTable.CommitUpdates();
}

// The save's work in a transaction of its own, committed or rolled back
// here; inside a caller's transaction it joins it and leaves its end to the
// caller, who began it.
void TDetailGridCore::NaTransacao(db::TDatabase &base, const std::function<void()> &trabalho, bool juntoAoCommit)
{
    // Decided once before the work starts, because afterwards an open transaction no longer tells
    // who began it.
    const bool propria = !base.InTransaction();
    if (propria)
        base.StartTransaction();
    try {
        {
            // Lives only in this inner block, so it is gone before Commit or Rollback runs. A
            // joined transaction does not get one, as its commit does not follow here.
            std::optional<db::TDatabase::CommitFollows> commitFollows;
            if (propria && juntoAoCommit)
                commitFollows.emplace(base);
            trabalho();
        }
        // Tested again because the work may itself have ended the transaction.
        if (propria && base.InTransaction())
            base.Commit();
    } catch (...) {
        if (propria && base.InTransaction())
            base.Rollback();
        throw;
    }
}

// True for an empty hook, for the placeholder set by FormCreate, and for a hook registered through
// GanchoQueSoGrava. The last is recognised by its type: each lambda has a type of its own, so a
// different lambda assigned directly to OnCommit later does not inherit the promise.
bool TDetailGridCore::SemGanchoNoCommit() const
{
    auto *const gancho = OnCommit.target<void (*)(bool)>();
    return !OnCommit || (gancho && *gancho == &SemGancho) || (m_ganchoSoGrava && OnCommit.target_type() == *m_ganchoSoGrava);
}

// ---- the record

void TDetailGridCore::Novo() { MainTable->Insert(); }

void TDetailGridCore::Altera()
{
    if (!MainTable->IsEmpty())
        MainTable->Edit();
}

void TDetailGridCore::Cancela() { MainTable->CancelUpdates(); }

void TDetailGridCore::Grava()
{
    // Asked once, so that the exit runs either before the transaction or inside it, and not in
    // both places.
    const bool antecipada = GravacaoAntecipada();
    if (m_politica.gravaExecutaOnExit && !antecipada)
        ExecutaOnExit();
    try {
        NaTransacao(*MainTable->DatabaseObject(), [this, antecipada] {
            // Asked for only by a form whose exits only read: a refusal
            // there leaves the transaction with nothing written.
            if (antecipada) {
                AntecipaGravacao();
                if (m_politica.gravaExecutaOnExit)
                    ExecutaOnExit();
            }
            // The row may already be posted with its changes waiting in the cache; then only the
            // apply is needed.
            if (Editando(MainTable))
                MainTable->Post();
            MainTable->ApplyUpdates();
            if (OnCommit)
                OnCommit(false);
        }, SemGanchoNoCommit());
    } catch (...) {
        // The change stays in the cache; the record is open for correction.
        if (MainTable->State() == db::dsBrowse && !MainTable->IsEmpty())
            MainTable->Edit();
        throw;
    }
    // Comes after the transaction, so a failed save still has its changes in the cache for another
    // try.
    MainTable->CommitUpdates();
}

// Leaves the focused control as Tab would, then returns the focus to it. For a TDBEdit the exit
// handler is taken off first, so that leaving only writes the text, and is then run by itself.
// Another control keeps its handler, which runs as part of the leaving. A refusal aborts, and so
// stops the save or close that called this.
void TDetailGridCore::ExecutaOnExit()
{
    QWidget *ativo = ActiveControl();
    ui::TControl *controle = ui::AsControl(ativo);
    const bool dbEdit = dynamic_cast<ui::TDBEdit *>(ativo) != nullptr;
    // Any other data-aware control still holding what was typed into it is
    // left as Tab leaves it, its exit handler included: a key typed and saved
    // at once is checked as one left first, never written unchecked.
    auto *dados = dynamic_cast<ui::TDataAware *>(ativo);
    const bool pendente = dados && dados->Modified();
    // With onExitSoDBEdit a focused plain control is skipped, while a TDBEdit or a data-aware
    // control with unsaved typing goes on. Without it any focused control is left.
    if (!controle || (m_politica.onExitSoDBEdit && !dbEdit && !pendente))
        return;
    ui::TNotifyEvent saida;
    if (dbEdit)
        std::swap(saida, controle->OnExit);
    // Restores on every way out, exceptions included. The handler may destroy the control, so
    // nothing is touched once the guarded pointer is null. It must be declared after `saida`,
    // which it refers to and which therefore outlives it.
    struct Devolve {
        QPointer<QWidget> ativo;
        ui::TControl *controle;
        ui::TNotifyEvent &saida;
        bool dbEdit;
        TDetailGridCore *form;
        ~Devolve()
        {
            if (!ativo)
                return;
            if (dbEdit)
                controle->OnExit = saida;
            if (controle->CanFocus())
                form->SetActiveControl(ativo);
        }
    } devolve{ativo, controle, saida, dbEdit, this};
    // Leaving the control writes its text into the field; a refusal has
    // been shown already.
    if (!SetActiveControl(nullptr))
        rtl::Abort();
    // Empty for a control that is no TDBEdit, whose handler stayed in place, and for a TDBEdit
    // without a handler.
    if (!saida)
        return;
    // Run apart from the exit, the handler's refusal still leaves the field as it was.
    if (dados)
        dados->CheckExit([&] { saida(ativo); });
    else
        saida(ativo);
}

// ---- the record as shown

void TDetailGridCore::GuardaExibido()
{
    // Cleared first, so that an insert or a row not being edited leaves no snapshot and
    // AlteradoAposExibicao goes by what was read.
    m_exibidoEm = nullptr;
    m_exibido.clear();
    if (!MainTable || MainTable->State() != db::dsEdit)
        return;
    for (int i = 0; i < MainTable->FieldCount(); ++i)
        m_exibido << rtl::VarToStr(MainTable->Fields(i).Value());
    m_exibidoEm = MainTable;
    m_registroExibido = MainTable->GetBookmark();
}

// A field counts as the user's change when it differs from what was read
// and from what the show left; another record, or one that is no longer
// being edited, is judged by what was read alone.
bool TDetailGridCore::AlteradoAposExibicao() const
{
    if (!U_TOLVA::RegistroAlterado(MainTable))
        return false;
    // The snapshot serves only the same dataset, still editing the same record. The count is
    // compared too, since m_exibido is indexed by field number below.
    if (m_exibidoEm != MainTable || MainTable->State() != db::dsEdit || MainTable->GetBookmark() != m_registroExibido ||
        MainTable->FieldCount() != m_exibido.size())
        return true;
    for (int i = 0; i < MainTable->FieldCount(); ++i) {
        const db::TField &f = MainTable->Fields(i);
        const QString agora = rtl::VarToStr(f.Value());
        // A field read as empty and set to "10" by the show still equals its snapshot, so it is no
        // change. Typing "12" makes it one, and emptying it again matches what was read. Blobs go
        // by their modified flag instead of a text comparison.
        const bool lido = f.IsBlob() ? !f.Modified() : agora == rtl::VarToStr(f.OldValue());
        if (!lido && agora != m_exibido[i])
            return true;
    }
    return false;
}

// ---- handlers

void TDetailGridCore::FormCreate(QObject *)
{
    OnCommit = &SemGancho;
    OnCancel = [] {};
    SavedObjectsCount = 0;
    // Without an active control FirstTabField keeps its value, and FormShow then passes over a
    // null one.
    if (m_politica.firstTabFieldDoLayout && ActiveControl())
        FirstTabField = ActiveControl();
}

void TDetailGridCore::FormShow(QObject *)
{
    // A form shown anew; the save-and-insert runs the show on the active form.
    m_exibindo = ui::Application()->ActiveForm() != this;
    m_exibidoEm = nullptr;
    try {
        ui::TControl *c = ui::AsControl(FirstTabField);
        if (c && c->Enabled() && c->CanFocus())
            SetActiveControl(FirstTabField);
    } catch (...) {
    }
}

void TDetailGridCore::FormActivate(QObject *)
{
    // The activation that ends a show: every step of the show has run.
    if (m_exibindo) {
        // Cleared so that coming back from another window does not take a new snapshot over what
        // the user has typed since.
        m_exibindo = false;
        GuardaExibido();
    }
    if (!SaveObjectsNow)
        return;
    // Runs before the flags are cleared because it reads the three denials; clearing them makes
    // the request good for one activation only.
    AtivaSomenteLeitura();
    SaveObjectsNow = SaveObjectsIns = SaveObjectsUpd = SaveObjectsDel = false;
}

void TDetailGridCore::FormClose(QObject *, ui::TCloseAction &Action)
{
    if (!MainTable)
        return;
    // The right that goes with what is being closed: a new record needs the
    // insert right, a change the update right.
    const bool permitido = MainTable->State() == db::dsInsert ? !NO_Insert : !NO_Update;
    // Without the right nothing is asked or saved; the row still in edit is cancelled by
    // MostraModal once the form has closed.
    if (!permitido)
        return;
    const ui::TCloseAction pedida = Action;
    // Kept open while a step below fails (the focused field refusing its
    // text, a failing save).
    Action = ui::caNone;
    if (Editando(MainTable)) {
        // The typed text must reach the fields before the comparison below, or a change still in
        // the focused control would be missed.
        ExecutaOnExit();
        MainTable->UpdateRecord();
    }
    Action = pedida;
    // A query without cached updates closes without a question, as it has no cache to save or
    // discard here.
    if (!MainTable->CachedUpdates() || !(MainTable->UpdatesPending() || AlteradoAposExibicao()))
        return;
    switch (ui::MessageDlg(TextoGravar(), ui::mtConfirmation, ui::mbYesNoCancel)) {
    case ui::mrYes:
        // Closing is allowed again only after Grava returns; if it throws, the form stays open
        // with the record.
        Action = ui::caNone;
        Grava();
        Action = pedida;
        break;
    case ui::mrNo:
        // The open row is cancelled first, then the changes already posted to the cache are
        // dropped.
        if (Editando(MainTable))
            MainTable->Cancel();
        MainTable->CancelUpdates();
        break;
    default:
        Action = ui::caNone;
        break;
    }
}

void TDetailGridCore::FormKeyPress(QObject *, QChar &Key) { TrataEnter(*this, Key, RegraFilter); }

// Saves the current record and opens the next in the same window. A failed save throws before
// Novo, so the record being corrected is not replaced. The show handler then prepares the new
// record as it does on opening.
void TDetailGridCore::B_NovoClick(QObject *Sender)
{
    if (NO_Insert)
        Recusa(QStringLiteral("Usuário sem permissão para incluir registros."));
    // With gravaExecutaOnExit set, Grava does this itself; the test keeps the exit handler from
    // running twice.
    if (!m_politica.gravaExecutaOnExit)
        ExecutaOnExit();
    Grava();
    Novo();
    if (OnShow)
        OnShow(Sender);
}

void TDetailGridCore::B_GravaClick(QObject *)
{
    if (!m_politica.gravaExecutaOnExit)
        ExecutaOnExit();
    // A failing save throws, so the form closes only after one that succeeded.
    Grava();
    Close();
}

void TDetailGridCore::B_SairClick(QObject *) { Close(); }
void TDetailGridCore::Novo1Click(QObject *) { B_Novo->Click(); }
void TDetailGridCore::Grava1Click(QObject *) { B_Grava->Click(); }
void TDetailGridCore::Sair1Click(QObject *) { B_Sair->Click(); }

// ---- generation 5

namespace {
// Buttons run the exit handler for any focused control, the detail menu follows the rights in
// read-only mode, viewing brings back the earlier button states, and the laid-out active control
// becomes the first field.
const TPoliticaDetalhe kPolitica5{false, false, true, false, true};
const TLayoutDetalhe kLayout5{"F_DetailGrid5", ui::bsSingle, 70, 26, "Gravar e inserir um registro",
                              "Gravar e fechar a tela", "Fechar a janela", "Enter"};
} // namespace

TF_DetailGrid5::TF_DetailGrid5(QWidget *owner, const QString &name)
    : TDetailGridCore(owner, name, kPolitica5, kLayout5)
{
    siLang_F_DetailGrid5 = new ui::TsiLang(this, QStringLiteral("siLang_F_DetailGrid5"), &DispatcherPrincipal());
    const std::pair<QStringList, ui::TLangTexts> captions[] = {
        {{"B_Novo", "Novo1"}, {"&Novo", "&Nuevo", "&New"}},
        {{"B_Sair", "Sair1"}, {"&Sair", "&Salir", "E&xit"}},
        {{"Adiciona1"}, {"&Adiciona", "&Añade", "&Adds"}},
        {{"Exclui1"}, {"&Exclui", "&Borra", "&Delete"}},
    };
    // A button and its menu item share one entry, so their captions cannot differ in any language.
    for (const auto &[names, textos] : captions)
        for (const QString &n : names)
            siLang_F_DetailGrid5->SetCaptions(n, textos);
    siLang_F_DetailGrid5->SetString(QStringLiteral("IDS_0"),
                                    {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"});
    siLang_F_DetailGrid5->SetString(QStringLiteral("IDS_1"), {"Dados alterados. Deseja gravar o registro?",
                                                              "Desea gravar el registro?", "Do you save record?"});
}

QString TF_DetailGrid5::TextoExcluir() const { return siLang_F_DetailGrid5->GetText(QStringLiteral("IDS_0")); }
QString TF_DetailGrid5::TextoGravar() const { return siLang_F_DetailGrid5->GetText(QStringLiteral("IDS_1")); }

// With the defaults the user is asked. Passing false and mrYes deletes without a question, while
// false alone leaves mrNone and deletes nothing.
void TF_DetailGrid5::ExcluiRegistro(db::TQuery &MTable, bool Pergunta, int Retorno)
{
    ExcluiRegistroCore(MTable, Pergunta, Retorno);
}

// The query is found through the clicked column's own grid, so one handler can serve several
// grids.
void TF_DetailGrid5::CliqueTitulo(ui::TGridColumn *Column)
{
    OrdenaPorTitulo(QueryDaGrid(Column->Grid()), Column->FieldName(), QString(), TMarcaWhere::QuandoSemOrderBy);
}

} // namespace frame
