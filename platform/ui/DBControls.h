#pragma once
// Data-aware controls: bound to a data source and a field name, they show
// the current record, follow the dataset's state, put the dataset into edit
// when the user changes them and write what was typed into the field before
// the exit handler runs and whenever the record is posted.
//
// An exit handler that refuses the value (an abort, or any error) leaves the
// field as it was before the control wrote it; the control keeps showing what
// was refused, for correction, and a post of the record started meanwhile is
// refused with the message the handler gave.
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Interaction.h"

#include <functional>
#include <optional>

namespace ui {

// The link every data-aware control owns. Data loads never fire the
// control's change handlers; only user changes do.
class TDataAware {
public:
    virtual ~TDataAware() = default;
    db::TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(db::TDataSource *source);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString &field);
    // The bound field; nullptr while unbound or the dataset is closed.
    db::TField *Field() const;
    db::TDataSet *DataSet() const;
    bool Editing() const;
    // The user may change the value: a writable field of a modifiable dataset.
    bool CanModifyData() const;
    // A change typed or picked but not yet in the field.
    bool Modified() const { return m_modified; }
    // Writes a pending change into the field (raises when the field refuses
    // it, or when the exit handler refused what the control holds).
    void UpdateRecord();
    // Re-reads the field.
    void Reload();
    // The exit handler refused what the control holds, and the user has not
    // changed it since.
    bool Refused() const { return m_refusal.has_value(); }
    // Runs an exit handler of the control from code, after the control's exit
    // wrote the field without it (a save running the focused edit's handler
    // itself): a refusal acts as one inside the exit does.
    void CheckExit(const std::function<void()> &handler);

protected:
    TDataAware();
    virtual void LoadFromField(db::TField *field) = 0;  // nullptr: show empty
    virtual void StoreToField(db::TField &field) = 0;
    virtual QWidget *DataWidget() = 0;
    // The text a text control shows; a control that shows no text of its
    // own (a box, a choice) has none and writes whenever it was changed.
    virtual std::optional<QString> ShownText() const { return std::nullopt; }
    // Focused for typing (editing, or a first key would start it): the
    // control shows the field's edit text. Not while the focus is leaving,
    // when it goes back to the display text.
    bool ShowsEditText() const;
    // The platform's enter and exit of a data-aware control.
    void EnterData();
    void ExitData(const std::function<void()> &baseExit);
    void Bind(db::TDataSource *source, const QString &field);
    // A user change begins: the dataset goes into edit. False refuses it.
    bool BeginUserChange();
    // The same for typing, which marks the control modified.
    bool BeginTyping();
    // A user change: it also lifts a refusal of what the control held.
    void MarkModified()
    {
        m_modified = true;
        m_refusal.reset();
    }
    bool m_dataLoading = false;

private:
    class Link : public db::TDataLink {
    public:
        explicit Link(TDataAware *owner) : m_owner(owner) {}
        void ActiveChanged() override { m_owner->Reload(); }
        void DataSetChanged() override { m_owner->Reload(); }
        void DataSetScrolled() override { m_owner->Reload(); }
        void RecordChanged(db::TField *f) override;
        void StateChanged() override { m_owner->StateChanged(); }
        void UpdateData() override { m_owner->UpdateRecord(); }
    private:
        TDataAware *m_owner;
    };
    void StateChanged();
    // Selection and caret of a text control, put back after a reload that
    // showed the same text.
    struct Caret {
        QString text;
        int anchor = 0, position = 0;
        bool valid = false;
        static Caret Of(QWidget *w);
        void Restore(QWidget *w) const;
    };
    // How a refusal was told: the handler's own dialog, or the error it raised.
    struct Refusal {
        std::optional<ShownDialog> dialog;
        QString error;
    };
    // Whether UpdateRecord will write: a pending change whose text differs
    // from the one loaded.
    bool Writes() const;
    // The exit handler refused: the field gets `before` back (what it held
    // before the control wrote it), the control keeps what it shows.
    void Refuse(const std::exception &e, int dialogsBefore, const std::optional<QVariant> &before);
    [[noreturn]] void TellRefusal() const;
    void ShowTyped(const std::optional<QString> &typed);
    Link m_link;
    QString m_dataField;
    std::optional<QString> m_loadedText;
    std::optional<Refusal> m_refusal;
    // What the field held before the last exit wrote it, for CheckExit.
    std::optional<QVariant> m_beforeExit;
    bool m_modified = false;
    bool m_storing = false;
    bool m_exiting = false;
    bool m_inExit = false;
};

template <class Base>
class DataAware : public Base, public TDataAware {
public:
    using Base::Base;
    // The platform's enter: a field the user may change shows its edit text.
    void DoEnter() override
    {
        EnterData();
        Base::DoEnter();
    }
    // The platform's exit: write the field first; a refusal keeps the focus.
    void DoExit() override { ExitData([this] { Base::DoExit(); }); }
protected:
    QWidget *DataWidget() override { return this; }
};

class TDBEdit : public DataAware<TCustomEdit> {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                     const QString &field = {});
protected:
    void LoadFromField(db::TField *f) override;
    void StoreToField(db::TField &f) override;
    std::optional<QString> ShownText() const override { return text(); }
    int EffectiveMaxLength() const override;
    bool BeforeUserEdit() override { return BeginTyping(); }
};

// Masked data-aware edit (the field's edit mask or its own).
class TDBMaskEdit : public DataAware<TMaskEdit> {
    Q_OBJECT
public:
    explicit TDBMaskEdit(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                         const QString &field = {});
protected:
    void LoadFromField(db::TField *f) override;
    void StoreToField(db::TField &f) override;
    std::optional<QString> ShownText() const override { return displayText(); }
    bool BeforeUserEdit() override { return BeginTyping(); }
};

class TDBMemo : public DataAware<TMemo> {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                     const QString &field = {});
protected:
    void LoadFromField(db::TField *f) override;
    void StoreToField(db::TField &f) override;
    std::optional<QString> ShownText() const override { return toPlainText(); }
    int EffectiveMaxLength() const override;
    bool BeforeUserEdit() override { return BeginTyping(); }
};

// DevExpress memo: Properties.MaxLength and Properties.ReadOnly are MaxLength and ReadOnly.
class TcxDBMemo : public TDBMemo {
    Q_OBJECT
public:
    using TDBMemo::TDBMemo;
};

class TDBText : public DataAware<TLabel> {
    Q_OBJECT
public:
    explicit TDBText(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                     const QString &field = {});
protected:
    void LoadFromField(db::TField *f) override;
    void StoreToField(db::TField &) override {}
};

// Selecting the item equal to the field (a data load) fires no OnChange.
class TDBComboBox : public DataAware<TComboBox> {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                         const QString &field = {});
protected:
    void LoadFromField(db::TField *f) override;
    void StoreToField(db::TField &f) override;
    void UserSelected(int index) override;
};

class TcxDBComboBox : public TDBComboBox {
    Q_OBJECT
public:
    using TDBComboBox::TDBComboBox;
};

// Lookup combo: the field holds the key; the list shows ListField of the
// rows of ListSource; picking writes the key at once.
class TDBLookupComboBox : public DataAware<TComboBox> {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                               const QString &field = {});
    db::TDataSource *ListSource = nullptr;
    QString KeyField, ListField;
    QVariant KeyValue() const { return m_keyValue; }
    void SetKeyValue(const QVariant &key);
    // Re-reads the list (done on binding and on every drop-down).
    void RefreshList();
    QVariantList Keys() const { return m_keys; }
protected:
    void LoadFromField(db::TField *f) override;
    void StoreToField(db::TField &f) override;
    void UserSelected(int index) override;
    void showPopup() override;
private:
    void ShowKey();
    QVariantList m_keys;
    QVariant m_keyValue;
};

// The RxLib lookup combo: LookupSource / LookupField / LookupDisplay.
class TRxDBLookupCombo : public TDBLookupComboBox {
    Q_OBJECT
public:
    using TDBLookupComboBox::TDBLookupComboBox;
    void SetLookup(db::TDataSource *lookupSource, const QString &lookupField, const QString &lookupDisplay)
    {
        ListSource = lookupSource;
        KeyField = lookupField;
        ListField = lookupDisplay;
        RefreshList();
    }
};

// Ticked when the field's text equals ValueChecked; NULL is unticked.
class TDBCheckBox : public DataAware<TCheckBox> {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                         const QString &field = {}, const QString &caption = {});
    QString ValueChecked = "True", ValueUnchecked = "False";
    // Post the record as soon as the box is changed.
    bool ImmediatePost = false;
    // Fired on user changes only.
    TNotifyEvent OnPropertiesChange;
    void SetChecked(bool on);
protected:
    void LoadFromField(db::TField *f) override;
    void StoreToField(db::TField &f) override;
    void UserClicked() override;
    void UserToggled();
};

class TcxDBCheckBox : public TDBCheckBox {
    Q_OBJECT
public:
    explicit TcxDBCheckBox(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                           const QString &field = {}, const QString &caption = {});
};

// Radio groups bound to a field. Item values (or Values, or the captions)
// are what the field holds; -1 when it holds none of them.
//  - TDBRadioGroup and TAdrockDBRadioGroup: ItemIndex := from code fires
//    OnClick and writes the field, as the platform's group does;
//  - TcxDBRadioGroup: ItemIndex := writes the field as a click would;
//    Properties.OnChange fires on user changes only.
class TDBRadioGroup : public DataAware<TCustomRadioGroup> {
    Q_OBJECT
public:
    explicit TDBRadioGroup(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                           const QString &field = {});
    QStringList Values;
    void SetItemIndex(int i) override;
    QVariant ItemValue(int i) const;
protected:
    void LoadFromField(db::TField *f) override;
    void StoreToField(db::TField &f) override;
    void UserPicked(int i) override;
    bool m_writeNow = false;
};

class TAdrockDBRadioGroup : public TDBRadioGroup {
    Q_OBJECT
public:
    using TDBRadioGroup::TDBRadioGroup;
};

class TcxDBRadioGroup : public TDBRadioGroup {
    Q_OBJECT
public:
    explicit TcxDBRadioGroup(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                             const QString &field = {});
};

// Date edits bound to a date field: empty text is a NULL field.
class TDBDateEdit : public DataAware<TCustomDateEdit> {
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                         const QString &field = {});
    bool ImmediatePost = false;
protected:
    TDBDateEdit(QWidget *parent, const QString &name, db::TDataSource *source, const QString &field, double nullDate,
                const QString &emptyText);
    void LoadFromField(db::TField *f) override;
    void StoreToField(db::TField &f) override;
    std::optional<QString> ShownText() const override { return displayText(); }
    bool BeforeUserEdit() override { return BeginTyping(); }
};

// DevExpress date edit: the pack's null date, text "" when empty.
class TcxDBDateEdit : public TDBDateEdit {
    Q_OBJECT
public:
    explicit TcxDBDateEdit(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                           const QString &field = {});
};

// Time of day ("hh:mm") of a date-time field.
class TAdrockDBDateTimeEdit : public DataAware<TMaskEdit> {
    Q_OBJECT
public:
    explicit TAdrockDBDateTimeEdit(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                                   const QString &field = {});
protected:
    void LoadFromField(db::TField *f) override;
    void StoreToField(db::TField &f) override;
    std::optional<QString> ShownText() const override { return displayText(); }
    bool BeforeUserEdit() override { return BeginTyping(); }
};

// Numbers bound to a field: Decimals places (0 = whole), empty = NULL.
class TDBNumEdit : public DataAware<TNumEdit> {
    Q_OBJECT
public:
    explicit TDBNumEdit(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                        const QString &field = {});
protected:
    void LoadFromField(db::TField *f) override;
    void StoreToField(db::TField &f) override;
    std::optional<QString> ShownText() const override { return text(); }
    bool BeforeUserEdit() override { return BeginTyping(); }
};

class TcxDBCalcEdit : public TDBNumEdit {
    Q_OBJECT
public:
    explicit TcxDBCalcEdit(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                           const QString &field = {});
};
class TAdrockDBCalcEdit : public TcxDBCalcEdit {
    Q_OBJECT
public:
    using TcxDBCalcEdit::TcxDBCalcEdit;
};

class TcxDBSpinEdit : public DataAware<TSpinEdit> {
    Q_OBJECT
public:
    explicit TcxDBSpinEdit(QWidget *parent = nullptr, const QString &name = {}, db::TDataSource *source = nullptr,
                           const QString &field = {});
protected:
    void LoadFromField(db::TField *f) override;
    void StoreToField(db::TField &f) override;
};

} // namespace ui
