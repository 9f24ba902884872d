#include "platform/ui/DBControls.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/ui/Application.h"

#include <cmath>

namespace ui {

// ---- the link

TDataAware::TDataAware() : m_link(this) {}

void TDataAware::Bind(db::TDataSource *source, const QString &field)
{
    m_dataField = field;
    SetDataSource(source);
}

bool TDataAware::BeginTyping()
{
    if (!BeginUserChange())
        return false;
    MarkModified();
    return true;
}

void TDataAware::SetDataSource(db::TDataSource *source)
{
    m_link.SetDataSource(source);
    Reload();
}

void TDataAware::SetDataField(const QString &field)
{
    m_dataField = field;
    Reload();
}

db::TDataSet *TDataAware::DataSet() const
{
    return DataSource() ? DataSource()->DataSet() : nullptr;
}

db::TField *TDataAware::Field() const
{
    db::TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || m_dataField.isEmpty())
        return nullptr;
    return ds->FindField(m_dataField);
}

bool TDataAware::Editing() const
{
    db::TDataSet *ds = DataSet();
    return ds && (ds->State() == db::dsEdit || ds->State() == db::dsInsert);
}

bool TDataAware::CanModifyData() const
{
    db::TField *f = Field();
    return f && !f->ReadOnly() && f->FieldKind() == db::fkData && DataSet()->CanModify() && DataSource()->Enabled;
}

bool TDataAware::BeginUserChange()
{
    if (!CanModifyData())
        return false;
    if (Editing())
        return true;
    db::TDataSource *source = DataSource();
    if (!source->AutoEdit)
        return false;
    // Going into edit re-reads the field; what the user is working on (the
    // selection a key will replace, the caret) stays where it was when the
    // text did not change. Edit's own events may refuse (an abort in BeforeEdit).
    const Caret caret = Caret::Of(DataWidget());
    Application()->Dispatch(DataWidget(), [source] { source->Edit(); });
    caret.Restore(DataWidget());
    return Editing();
}

TDataAware::Caret TDataAware::Caret::Of(QWidget *w)
{
    Caret c;
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        c.text = e->displayText();
        c.anchor = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        c.position = e->hasSelectedText() ? e->selectionEnd() : e->cursorPosition();
        if (e->hasSelectedText() && e->cursorPosition() == e->selectionStart())
            std::swap(c.anchor, c.position);
        c.valid = true;
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        c.text = m->toPlainText();
        c.anchor = m->textCursor().anchor();
        c.position = m->textCursor().position();
        c.valid = true;
    }
    return c;
}

void TDataAware::Caret::Restore(QWidget *w) const
{
    if (!valid)
        return;
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        if (e->displayText() != text)
            return;
        if (anchor == position)
            e->setCursorPosition(position);
        else
            e->setSelection(anchor, position - anchor);
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        if (m->toPlainText() != text)
            return;
        QTextCursor cursor = m->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        m->setTextCursor(cursor);
    }
}

bool TDataAware::ShowsEditText() const
{
    const TControl *c = AsControl(const_cast<TDataAware *>(this)->DataWidget());
    if (!c || !c->Focused() || m_exiting)
        return false;
    return Editing() || (CanModifyData() && DataSource()->AutoEdit);
}

void TDataAware::EnterData()
{
    m_beforeExit.reset();
    if (!CanModifyData())
        return;
    // Tab selects the whole text of an edit; it stays selected in the edit text.
    auto *e = qobject_cast<QLineEdit *>(DataWidget());
    const bool all = e && e->hasSelectedText() && e->selectedText() == e->text();
    Reload();
    if (all)
        e->selectAll();
}

void TDataAware::ExitData(const std::function<void()> &baseExit)
{
    m_beforeExit.reset();
    std::optional<QVariant> before;
    if (Writes())
        before = Field()->Value();
    const std::optional<QString> typed = ShownText();
    const int dialogs = DialogsShown();
    // Leaving runs the exit handler again on what the control holds, refused
    // before or not: what it checks may have changed since.
    m_inExit = true;
    try {
        UpdateRecord();
        m_inExit = false;
        m_exiting = true;
        Reload();
        baseExit();
    } catch (const std::exception &e) {
        m_inExit = m_exiting = false;
        Refuse(e, dialogs, before);
        ShowTyped(typed);
        throw;
    } catch (...) {
        m_inExit = m_exiting = false;
        throw;
    }
    m_exiting = false;
    m_beforeExit = before;
}

void TDataAware::CheckExit(const std::function<void()> &handler)
{
    // Taken now: a handler giving the control the focus back before it refuses enters it again.
    const std::optional<QVariant> before = m_beforeExit;
    const int dialogs = DialogsShown();
    try {
        handler();
    } catch (const std::exception &e) {
        Refuse(e, dialogs, before);
        throw;
    }
}

void TDataAware::Refuse(const std::exception &e, int dialogsBefore, const std::optional<QVariant> &before)
{
    // Out of editing there is no row to keep the value from.
    if (!Editing())
        return;
    db::TField *f = Field();
    if (before && f && f->Value() != *before) {
        m_storing = true;
        try {
            f->SetValue(*before);
        } catch (...) {
            m_storing = false;
            throw;
        }
        m_storing = false;
    }
    // Still a change not in the field: the control keeps it on screen, and a
    // reload while the record is edited leaves it there.
    m_modified = true;
    m_loadedText.reset();
    Refusal r;
    if (dynamic_cast<const rtl::EAbort *>(&e)) {
        // The silent abort after the handler's own message: the message is the refusal's.
        if (DialogsShown() > dialogsBefore)
            r.dialog = LastDialogShown();
    } else {
        const auto *ex = dynamic_cast<const rtl::Exception *>(&e);
        r.error = ex ? ex->Message() : QString::fromUtf8(e.what());
    }
    m_refusal = r;
}

void TDataAware::TellRefusal() const
{
    const Refusal r = *m_refusal;
    if (!r.dialog)
        throw rtl::Exception(r.error.isEmpty() ? QStringLiteral("Operation aborted") : r.error);
    // A question's answer belongs to the moment it was asked: only a message is told again.
    if (r.dialog->buttons == mbOK)
        ShowAgain(*r.dialog);
    rtl::Abort();
}

// The field's text shown before the exit handler ran goes back to what was
// typed: the refused value is corrected where the clerk left it.
void TDataAware::ShowTyped(const std::optional<QString> &typed)
{
    if (!m_refusal || !typed || ShownText() == typed)
        return;
    QWidget *w = DataWidget();
    if (auto *e = qobject_cast<TCustomEdit *>(w); e && e->inputMask().isEmpty())
        e->SetText(*typed);
    else if (auto *m = qobject_cast<TMemo *>(w))
        m->SetText(*typed);
}

bool TDataAware::Writes() const
{
    // Only a text that was changed goes back to the field: looking is not changing.
    return m_modified && Field() && Editing() && !(m_loadedText && ShownText() == m_loadedText);
}

void TDataAware::UpdateRecord()
{
    if (!m_modified)
        return;
    if (m_refusal && !m_inExit && Editing()) {
        // A refused value never reaches the field; posting the record is refused as the exit was.
        if (DataSet()->Posting())
            TellRefusal();
        return;
    }
    db::TField *f = Field();
    if (!Writes()) {
        m_modified = false;
        return;
    }
    m_storing = true;
    try {
        StoreToField(*f);
    } catch (...) {
        m_storing = false;
        throw;
    }
    m_storing = false;
    m_modified = false;
}

void TDataAware::Reload()
{
    if (m_storing)
        return;
    // A change the user has not finished stays on screen while the record is edited.
    if (m_modified && Editing())
        return;
    m_modified = false;
    m_refusal.reset();
    m_dataLoading = true;
    LoadFromField(Field());
    m_dataLoading = false;
    m_loadedText = ShownText();
}

void TDataAware::StateChanged()
{
    if (!Editing())
        m_modified = false;
    Reload();
}

void TDataAware::Link::RecordChanged(db::TField *f)
{
    // Code writing the field over a refused value: what it wrote is what the control shows.
    if (f && f == m_owner->Field() && m_owner->m_refusal && !m_owner->m_storing) {
        m_owner->m_refusal.reset();
        m_owner->m_modified = false;
    }
    if (!f || f == m_owner->Field())
        m_owner->Reload();
}

// ---- edits

TDBEdit::TDBEdit(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field)
    : DataAware<TCustomEdit>(parent, name)
{
    Bind(source, field);
}

void TDBEdit::LoadFromField(db::TField *f)
{
    // Numbers sit to the right, as in the grids; a field's own alignment wins.
    if (f && (f->Alignment() || f->DataType() == db::ftFloat || f->DataType() == db::ftInteger))
        setAlignment(f->Alignment() ? Qt::Alignment(f->Alignment()) : Qt::AlignRight | Qt::AlignVCenter);
    if (f && MaxLength() == 0 && f->DataType() == db::ftString && f->Size() > 0)
        SetMaxLength(f->Size());
    SyncMaxLength();
    SetText(!f ? QString() : ShowsEditText() ? f->EditText() : f->DisplayText());
}

namespace {
// A text column holds at most its declared length, whatever the screen asked.
int ColumnLimit(int own, const db::TField *f)
{
    const int size = f && f->DataType() == db::ftString ? f->Size() : 0;
    return own > 0 && size > 0 ? std::min(own, size) : std::max(own, size);
}
} // namespace

int TDBEdit::EffectiveMaxLength() const { return ColumnLimit(MaxLength(), Field()); }

void TDBEdit::StoreToField(db::TField &f) { f.SetText(Text()); }

TDBMaskEdit::TDBMaskEdit(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field)
    : DataAware<TMaskEdit>(parent, name)
{
    Bind(source, field);
}

void TDBMaskEdit::LoadFromField(db::TField *f)
{
    if (f && EditMask().isEmpty() && !f->EditMask().isEmpty())
        SetEditMask(f->EditMask());
    SetText(f ? f->AsString() : QString());
}

void TDBMaskEdit::StoreToField(db::TField &f) { f.SetText(Text()); }

TDBMemo::TDBMemo(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field)
    : DataAware<TMemo>(parent, name)
{
    Bind(source, field);
}

void TDBMemo::LoadFromField(db::TField *f) { SetText(f ? f->AsString() : QString()); }
void TDBMemo::StoreToField(db::TField &f) { f.SetText(Text()); }
int TDBMemo::EffectiveMaxLength() const { return ColumnLimit(MaxLength, Field()); }

TDBText::TDBText(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field)
    : DataAware<TLabel>(parent, name)
{
    SetAutoSize(false);  // the data-aware label keeps its bounds, as the platform's does
    Bind(source, field);
}

void TDBText::LoadFromField(db::TField *f) { setText(f ? f->DisplayText() : QString()); }

// ---- combos

TDBComboBox::TDBComboBox(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field)
    : DataAware<TComboBox>(parent, name)
{
    Bind(source, field);
}

void TDBComboBox::LoadFromField(db::TField *f) { SetText(f ? f->AsString() : QString()); }
void TDBComboBox::StoreToField(db::TField &f) { f.SetAsString(Text()); }

void TDBComboBox::UserSelected(int index)
{
    const QString picked = Text();
    if (!BeginUserChange()) {
        Reload();
        return;
    }
    SetText(picked);  // going into edit re-read the field
    MarkModified();
    TComboBox::UserSelected(index);
}

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent, const QString &name, db::TDataSource *source,
                                     const QString &field)
    : DataAware<TComboBox>(parent, name)
{
    SetStyle(csDropDownList);
    Bind(source, field);
}

// Walks the list dataset once, keeping its position and telling no control.
void TDBLookupComboBox::RefreshList()
{
    QStringList captions;
    m_keys.clear();
    db::TDataSet *ds = ListSource ? ListSource->DataSet() : nullptr;
    if (ds && ds->Active() && !KeyField.isEmpty() && !ListField.isEmpty() && ds->State() == db::dsBrowse) {
        const db::TBookmark mark = ds->GetBookmark();
        ds->DisableControls();
        try {
            for (ds->First(); !ds->Eof(); ds->Next()) {
                m_keys.append(ds->FieldByName(KeyField).Value());
                captions.append(ds->FieldByName(ListField).DisplayText());
            }
            if (ds->BookmarkValid(mark))
                ds->GotoBookmark(mark);
        } catch (...) {
            ds->EnableControls();
            throw;
        }
        ds->EnableControls();
    }
    m_loading = true;
    SetItems(captions);
    m_loading = false;
    ShowKey();
}

void TDBLookupComboBox::ShowKey()
{
    int index = -1;
    for (int i = 0; i < m_keys.size(); ++i)
        if (!m_keyValue.isNull() && m_keyValue.isValid() && m_keys[i].toString() == m_keyValue.toString()) { index = i; break; }
    SetItemIndex(index);
}

void TDBLookupComboBox::SetKeyValue(const QVariant &key)
{
    m_keyValue = key;
    ShowKey();
}

void TDBLookupComboBox::LoadFromField(db::TField *f)
{
    if (m_keys.isEmpty())
        RefreshList();
    // Unbound, the combo is a plain key chooser: its key is its own value.
    if (f || !DataField().isEmpty())
        m_keyValue = f ? f->Value() : QVariant();
    ShowKey();
}

void TDBLookupComboBox::StoreToField(db::TField &f) { f.SetValue(m_keyValue); }

void TDBLookupComboBox::UserSelected(int index)
{
    if (index < 0 || index >= m_keys.size())
        return;
    if (!DataField().isEmpty()) {
        if (!BeginUserChange()) {
            Reload();
            return;
        }
        m_keyValue = m_keys[index];
        MarkModified();
        UpdateRecord();
    } else {
        m_keyValue = m_keys[index];
    }
    TComboBox::UserSelected(index);
}

void TDBLookupComboBox::showPopup()
{
    if (ReadOnly())
        return;
    RefreshList();
    TComboBox::showPopup();
}

// ---- check boxes

TDBCheckBox::TDBCheckBox(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field,
                         const QString &caption)
    : DataAware<TCheckBox>(parent, name, caption)
{
    Bind(source, field);
}

TcxDBCheckBox::TcxDBCheckBox(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field,
                             const QString &caption)
    : TDBCheckBox(parent, name, source, field, caption)
{
    ImmediatePost = true;
}

void TDBCheckBox::LoadFromField(db::TField *f)
{
    setChecked(f && !f->IsNull() && f->AsString().compare(ValueChecked, Qt::CaseInsensitive) == 0);
}

void TDBCheckBox::StoreToField(db::TField &f) { f.SetAsString(isChecked() ? ValueChecked : ValueUnchecked); }

void TDBCheckBox::UserToggled()
{
    const bool wanted = isChecked();
    if (!BeginUserChange()) {
        Reload();
        return;
    }
    setChecked(wanted);
    MarkModified();
    UpdateRecord();
    if (ImmediatePost && Editing())
        DataSet()->Post();
}

void TDBCheckBox::SetChecked(bool on)
{
    if (on == isChecked())
        return;
    setChecked(on);
    UserToggled();
    Click();
}

// A user click: the field, then the user-change handler, then OnClick.
void TDBCheckBox::UserClicked()
{
    Application()->Fire(this, [this] {
        UserToggled();
        if (OnPropertiesChange) OnPropertiesChange(this);
    });
    Click();
}

// ---- radio groups

TDBRadioGroup::TDBRadioGroup(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field)
    : DataAware<TCustomRadioGroup>(parent, name)
{
    Bind(source, field);
}

TcxDBRadioGroup::TcxDBRadioGroup(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field)
    : TDBRadioGroup(parent, name, source, field)
{
    m_clickOnCodeChange = false;
}

QVariant TDBRadioGroup::ItemValue(int i) const
{
    if (i < 0 || i >= RadioItems().size())
        return {};
    if (i < Values.size())
        return Values[i];
    const TRadioItem &item = RadioItems()[i];
    return item.Value.isValid() ? item.Value : QVariant(item.Caption);
}

void TDBRadioGroup::LoadFromField(db::TField *f)
{
    int index = -1;
    if (f && !f->IsNull()) {
        const QString text = f->AsString();
        for (int i = 0; i < RadioItems().size(); ++i) {
            const QVariant v = ItemValue(i);
            const bool numeric = v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
            if (numeric ? f->AsFloat() == v.toDouble() : v.toString() == text) { index = i; break; }
        }
    }
    SetIndexQuiet(index);
}

void TDBRadioGroup::StoreToField(db::TField &f)
{
    const QVariant v = ItemValue(ItemIndex());
    if (!v.isValid()) f.Clear();
    else f.SetValue(v);
}

// From code: the field is written as a click would write it.
void TDBRadioGroup::SetItemIndex(int i)
{
    if (i == ItemIndex())
        return;
    if (!DataField().isEmpty() && Field()) {
        if (!BeginUserChange())
            return;
        SetIndexQuiet(i);
        MarkModified();
        UpdateRecord();
        if (m_clickOnCodeChange)
            Click();
        return;
    }
    TCustomRadioGroup::SetItemIndex(i);
}

void TDBRadioGroup::UserPicked(int i)
{
    if (!DataField().isEmpty() && Field()) {
        if (!BeginUserChange()) {
            Reload();
            return;
        }
        SetIndexQuiet(i);
        MarkModified();
        if (!Application()->Fire(this, [this] { UpdateRecord(); })) {
            Reload();
            return;
        }
    }
    TCustomRadioGroup::UserPicked(i);
}

// ---- dates and numbers

TDBDateEdit::TDBDateEdit(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field)
    : TDBDateEdit(parent, name, source, field, 0.0, "  /  /    ")
{
}

TDBDateEdit::TDBDateEdit(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field,
                         double nullDate, const QString &emptyText)
    : DataAware<TCustomDateEdit>(parent, name, nullDate, emptyText)
{
    Bind(source, field);
}

TcxDBDateEdit::TcxDBDateEdit(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field)
    : TDBDateEdit(parent, name, source, field, cxNullDate, QString())
{
}

void TDBDateEdit::LoadFromField(db::TField *f)
{
    if (!f || f->IsNull()) SetText({});
    else SetDate(std::floor(f->AsDateTime()));
}

void TDBDateEdit::StoreToField(db::TField &f)
{
    // An incomplete or impossible date raises here: the field keeps its value.
    if (TextEmpty()) f.Clear();
    else f.SetAsDateTime(TypedDate());
    if (ImmediatePost && Editing()) DataSet()->Post();
}

TAdrockDBDateTimeEdit::TAdrockDBDateTimeEdit(QWidget *parent, const QString &name, db::TDataSource *source,
                                             const QString &field)
    : DataAware<TMaskEdit>(parent, name, "!90:00;1; ")
{
    Bind(source, field);
}

void TAdrockDBDateTimeEdit::LoadFromField(db::TField *f)
{
    if (!f || f->IsNull()) {
        SetText({});
        return;
    }
    int h = 0, m = 0, s = 0, ms = 0;
    rtl::DecodeTime(f->AsDateTime(), h, m, s, ms);
    SetText(QString("%1:%2").arg(h, 2, 10, QChar('0')).arg(m, 2, 10, QChar('0')));
}

void TAdrockDBDateTimeEdit::StoreToField(db::TField &f)
{
    const QStringList parts = EditText().split(':');
    bool okH = false, okM = false;
    const int h = parts.value(0).trimmed().toInt(&okH), m = parts.value(1).trimmed().toInt(&okM);
    if (!okH && !okM) {
        f.Clear();
        return;
    }
    f.SetAsDateTime(rtl::DateOf(f.IsNull() ? 0.0 : f.AsDateTime()) + rtl::EncodeTime(h, m, 0));
}

TDBNumEdit::TDBNumEdit(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field)
    : DataAware<TNumEdit>(parent, name)
{
    Bind(source, field);
}

TcxDBCalcEdit::TcxDBCalcEdit(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field)
    : TDBNumEdit(parent, name, source, field)
{
    Decimals = 2;
}

void TDBNumEdit::LoadFromField(db::TField *f)
{
    if (!f || f->IsNull()) {
        SetText({});
        return;
    }
    // Out of editing, the edit's own format, else its field's, as the field's other controls show it.
    const QString formato = DisplayFormat.isEmpty() ? f->DisplayFormat() : DisplayFormat;
    if (!formato.isEmpty() && !ShowsEditText())
        SetText(rtl::FormatFloat(formato, f->AsFloat()));
    else
        SetValue(f->AsFloat());
}

void TDBNumEdit::StoreToField(db::TField &f)
{
    // The edit's own places count too: its field may have no format of its own.
    CheckTyped();
    f.SetText(text());
}

TcxDBSpinEdit::TcxDBSpinEdit(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field)
    : DataAware<TSpinEdit>(parent, name)
{
    Bind(source, field);
    connect(this, qOverload<int>(&QSpinBox::valueChanged), this, [this] {
        if (m_dataLoading) return;
        if (BeginUserChange()) {
            MarkModified();
            Application()->Fire(this, [this] { UpdateRecord(); });
        }
    });
}

void TcxDBSpinEdit::LoadFromField(db::TField *f) { setValue(f && !f->IsNull() ? int(f->AsInteger()) : 0); }
void TcxDBSpinEdit::StoreToField(db::TField &f) { f.SetAsInteger(value()); }

} // namespace ui
