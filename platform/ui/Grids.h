#pragma once
// Grids: one engine (a Qt table view over a model reading TGridData) serves
// the platform's data grid and the DevExpress-style table and banded views.
// Only the rows on screen are read and drawn.
#include "platform/ui/Controls.h"
#include "platform/ui/GridData.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTableView>

namespace db {
class TDataSource;
}

namespace ui {

class TCustomGrid;
class TcxGridDBTableView;

// A cell's text before it is written: the handler may change it, and raises to refuse it.
using TGridValidateEvent = std::function<void(QObject *Sender, QString &Text)>;

enum class TColumnKind { ckText, ckCheck, ckHyperlink, ckMemo };
using enum TColumnKind;
enum class TSortOrder { soNone, soAscending, soDescending };
using enum TSortOrder;
enum class TSummaryKind { skNone, skSum, skCount, skMin, skMax, skAverage };
using enum TSummaryKind;

class TGridColumn : public QObject {
    Q_OBJECT
public:
    TGridColumn(TCustomGrid *grid, const QString &name, const QString &fieldName, const QString &caption = {});
    QString Name() const { return objectName(); }
    QString ClassName() const { return ClassNameOf(this); }
    TCustomGrid *Grid() const { return m_grid; }
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &f);
    // The title; empty shows the field's name.
    QString Caption() const;
    void SetCaption(const QString &c);
    bool Visible() const { return m_visible; }
    void SetVisible(bool on);
    int Width() const { return m_width; }
    void SetWidth(int w);
    int Index() const;
    TSortOrder SortOrder() const { return m_sort; }
    void SetSortOrder(TSortOrder s);
    bool Focused() const;
    void SetFocused();

    // None: by the field's kind, numbers to the right (see TCustomGrid::ColumnAlignment).
    Qt::Alignment Alignment;
    bool ReadOnly = false;
    TColumnKind Kind = ckText;
    QVariant ValueChecked = 1, ValueUnchecked = 0;
    // Footer: a sum or count of the column's rows, shown through FormatFloat.
    TSummaryKind FooterKind = skNone;
    QString FooterFormat;
    int BandIndex = 0;
    // Rows are grouped by the columns with a group index (0 first), all
    // groups expanded; the grouping column is usually hidden.
    int GroupIndex = -1;
    // Fired after a user changed the cell (check columns, and text cells once written).
    TNotifyEvent OnEditValueChanged;
    // Text cells: the editor's text on its way to the field.
    TGridValidateEvent OnValidate;
    // Hyperlink columns: the user clicked the link.
    TNotifyEvent OnStartClick;

private:
    friend class TCustomGrid;
    TCustomGrid *m_grid;
    QString m_fieldName, m_caption;
    bool m_visible = true;
    int m_width = 64;
    TSortOrder m_sort = soNone;
};

// The platform's data grid column.
class TColumn : public TGridColumn {
    Q_OBJECT
public:
    using TGridColumn::TGridColumn;
};
class TcxGridDBColumn : public TGridColumn {
    Q_OBJECT
public:
    using TGridColumn::TGridColumn;
};
class TcxGridDBBandedColumn : public TcxGridDBColumn {
    Q_OBJECT
public:
    using TcxGridDBColumn::TcxGridDBColumn;
};

// What a cell-drawing handler may change before the default drawing.
struct TGridDrawInfo {
    int Row = -1;  // dataset row
    TGridColumn *Column = nullptr;
    QVariant Value;
    QString Text;
    bool Selected = false;    // the current cell or row
    bool GridFocused = false; // the grid has the focus
    TColor FontColor = clDefault;
    TColor BrushColor = clDefault;
    bool Bold = false;
    QPixmap Picture;          // drawn after the text, at PictureAt inside the cell
    QPoint PictureAt{14, 2};
};
using TDrawCellEvent = std::function<void(QObject *Sender, TGridDrawInfo &Info)>;
using TColumnEvent = std::function<void(QObject *Sender, TGridColumn *Column)>;

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TGridModel(TCustomGrid *grid);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // Model row -> data row, through the sort order; -1 on a group row.
    int DataRow(int row) const;
    int ModelRow(int dataRow) const;
    // The caption of a group row, empty on a data row.
    QString GroupCaption(int row) const;
    void Rebuild();
    // Rows in display order: data rows, or -(k + 1) for group caption k.
    void SetOrder(std::vector<int> order, QStringList groupCaptions = {});
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Shows the rows the data read since the model last counted them.
    void Grow();
    // Reads the rows a grid grown to show `shown` rows uncovers.
    void FillShown(int shown);
private:
    TCustomGrid *m_grid;
    int m_rows = 0;  // data rows shown, in data order
    std::vector<int> m_order;  // empty: data order
    QStringList m_groups;
};

class TCustomGrid : public Control<QTableView> {
    Q_OBJECT
public:
    explicit TCustomGrid(QWidget *parent = nullptr, const QString &name = {});
    ~TCustomGrid() override;

    // Bind to a dataset through its data source, or to any grid data.
    void SetDataSource(db::TDataSource *source);
    db::TDataSource *DataSource() const { return m_source; }
    void SetData(TGridData *data);
    TGridData *Data() const { return m_data; }

    // Declared columns; with none the grid shows one per field, titled by field name.
    QList<TGridColumn *> Columns() const;
    TGridColumn *AddColumn(const QString &fieldName, const QString &caption = {}, int width = 64);
    TGridColumn *ColumnByField(const QString &fieldName) const;
    void ClearColumns();
    // The columns shown, in order.
    QList<TGridColumn *> VisibleColumns() const;

    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    QString SelectedField() const;
    // The dataset row under the cursor, -1 when none.
    int CurrentRow() const;
    bool ReadOnly = false;
    bool MultiSelect() const { return selectionMode() == ExtendedSelection; }
    void SetMultiSelect(bool on);
    QList<int> SelectedRows() const;

    TDrawCellEvent OnDrawColumnCell;
    TColumnEvent OnTitleClick, OnCellClick;

    // Footer summaries.
    bool ShowFooter() const { return m_showFooter; }
    void SetShowFooter(bool on);
    QString FooterText(TGridColumn *column);
    // The text a painted footer shows now: a total the database must work
    // out over rows not yet read is worked out once the screen is painted,
    // and shows empty until then (never as a partial sum).
    QString FooterTextShown(TGridColumn *column);
    // Sorting and grouping of the rows by the columns' SortOrder and
    // GroupIndex (done in the grid, not the query).
    void ApplySort();
    bool SortByTitleClick = false;

    TGridModel *Model() const { return m_model; }
    // Rows that cover the grid's viewport, the last one perhaps in part; 0
    // while the grid is not on screen.
    int VisibleRowCount() const;
    // Rows the view asked to draw (for tests that show the grid reads lazily).
    mutable int RowsDrawn = 0;

    // Row styles of a view, before OnDrawColumnCell.
    TDrawCellEvent RowStyle;

    // Used by the model and columns.
    int FieldOf(TGridColumn *c) const;
    // Where the column's texts sit: its own alignment, else by the field's
    // kind (numbers to the right, the rest to the left), centred vertically.
    Qt::Alignment ColumnAlignment(TGridColumn *c) const;
    // The column's width on screen: a date column is never narrower than a
    // whole date, nor a column than its footer's total, so neither shows cut.
    int SectionWidth(TGridColumn *c) const;
    void ColumnsChanged();
    void DrawCell(TGridDrawInfo &info) const;

    // ---- in-cell editing of text and number columns
    // Typing or F2 opens an editor on the current cell and puts the dataset
    // into edit; Enter, another cell, Tab or leaving the grid write the text
    // through the field (the record is posted when its row is left); Esc
    // drops the text and, when nothing else of the record changed, the edit.
    // A refused text keeps the editor open and goes to the exception handler.
    // A cell edits unless its column, the grid (or a view without Editing)
    // or its field is read-only; check, memo and link columns do not.
    bool ColumnEditable(TGridColumn *c) const;
    bool EditorMode() const { return !m_editor.isNull(); }
    // Opens the editor on the current cell; typed text replaces the value.
    bool ShowEditor(const QString &typed = QString());
    // Writes the editor's text and closes it; raises when refused.
    void PostEditor();
    // Drops the editor's text (Esc).
    void CancelEditor();
    QLineEdit *InplaceEditor() const { return m_editor; }
    // The current column changed (the previous one's value is written first).
    TNotifyEvent OnColEnter, OnColExit;
    // Leaving the grid writes an open editor first; a refusal keeps the focus.
    void DoExit() override;

signals:
    void FooterChanged();

protected:
    virtual bool AllowsEditing() const { return !ReadOnly; }
    void focusInEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void childEvent(QChildEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void selectAll() override;

private:
    friend class TGridColumn;
    friend class TGridModel;
    void DataReset();
    void FollowDataCurrent(int row);
    void TitleClicked(int section);
    QList<TGridColumn *> m_autoColumns;
    QList<TGridColumn *> m_spareColumns;  // of fields the data no longer has
    // Painting asks for the columns shown and each one's field cell by
    // cell: both are kept until the columns or the data's fields change.
    void ForgetColumns() const;
    mutable QList<TGridColumn *> m_shown;
    mutable bool m_shownKnown = false;
    mutable QHash<const TGridColumn *, int> m_fieldOf;
    TGridModel *m_model;
    QPointer<TGridData> m_data;
    TGridData *m_ownData = nullptr;
    db::TDataSource *m_source = nullptr;
    QHash<TGridColumn *, QString> m_footerCache;
    QHash<const TGridColumn *, int> m_footerWidth;  // what each column's total needs
    bool m_showFooter = false;
    bool m_footerPending = false;  // totals asked for by a paint, worked out after it
    void WorkOutFooters();
    bool m_syncing = false;
    int m_column = 0;

    friend class TInplaceEdit;
    void CloseEditor();
    void PlaceEditor();
    void EditorEnter();
    QPointer<QLineEdit> m_editor;
    QPointer<TGridColumn> m_editColumn;
    int m_editRow = -1;
    QString m_editOriginal;
    bool m_editFromBrowse = false;
    bool m_reverting = false;
};

class TDBGrid : public TCustomGrid {
    Q_OBJECT
public:
    using TCustomGrid::TCustomGrid;
};

// The focusable inside of a DevExpress grid; its cells edit when the view's Editing is on.
class TcxGridSite : public TCustomGrid {
    Q_OBJECT
public:
    using TCustomGrid::TCustomGrid;
    TcxGridDBTableView *View() const { return m_view; }
protected:
    bool AllowsEditing() const override;
private:
    friend class TcxGridDBTableView;
    TcxGridDBTableView *m_view = nullptr;
};

class TcxGrid;

// DevExpress table view: a named component over the grid site; options as the views use them.
class TcxGridDBTableView : public QObject {
    Q_OBJECT
public:
    TcxGridDBTableView(TcxGrid *grid, const QString &name);
    QString Name() const { return objectName(); }
    QString ClassName() const { return ClassNameOf(this); }
    TcxGridSite *Site() const { return m_site; }
    void SetDataSource(db::TDataSource *source) { m_site->SetDataSource(source); }
    db::TDataSource *DataSource() const { return m_site->DataSource(); }
    TcxGridDBColumn *CreateColumn(const QString &name, const QString &fieldName, const QString &caption = {},
                                  int width = 64);
    QList<TGridColumn *> Columns() const { return m_site->Columns(); }
    TGridColumn *ColumnByName(const QString &name) const;
    int ColumnCount() const { return int(Columns().size()); }
    // Visible rows: the data controller's record count.
    int RecordCount() const { return m_site->Model()->rowCount(); }
    bool Editing = false, Inserting = false, Deleting = false, GroupByBox = false;
    void SetFooter(bool on) { m_site->SetShowFooter(on); }
    // Row styles: set the info's colours and font for a whole row.
    TDrawCellEvent OnGetContentStyle;
    // Double click on a row.
    TNotifyEvent OnDblClick;
protected:
    TcxGridSite *m_site;
};

struct TcxGridBand {
    QString Caption;
    int Width = 0;  // 0: the sum of its columns
};

class TcxGridDBBandedTableView : public TcxGridDBTableView {
    Q_OBJECT
public:
    TcxGridDBBandedTableView(TcxGrid *grid, const QString &name);
    QList<TcxGridBand> Bands;
    void AddBand(const QString &caption) { Bands.append({caption, 0}); m_site->ColumnsChanged(); }
    QString BandCaption(int i) const { return Bands.value(i).Caption; }
};

class TcxGrid : public Control<QWidget> {
    Q_OBJECT
public:
    explicit TcxGrid(QWidget *parent = nullptr, const QString &name = {});
    template <class View = TcxGridDBTableView>
    View *CreateView(const QString &name)
    {
        auto *v = new View(this, name);
        SetActiveView(v);
        return v;
    }
    TcxGridDBTableView *ActiveView() const { return m_view; }
    void SetActiveView(TcxGridDBTableView *view);
protected:
    void resizeEvent(QResizeEvent *e) override;
private:
    void Place();
    TcxGridDBTableView *m_view = nullptr;
    QMetaObject::Connection m_viewConnection;
    QWidget *m_bands = nullptr;
    QWidget *m_footer = nullptr;
};

// Navigator: the buttons it shows act on the dataset; delete asks first.
enum TNavigateBtn : unsigned { nbFirst = 1, nbPrior = 2, nbNext = 4, nbLast = 8, nbInsert = 16, nbDelete = 32,
                               nbEdit = 64, nbPost = 128, nbCancel = 256, nbRefresh = 512 };
class TDBNavigator : public Control<QWidget> {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget *parent = nullptr, const QString &name = {});
    void SetDataSource(db::TDataSource *source) { m_source = source; }
    void SetData(TGridData *data) { m_data = data; }
    unsigned VisibleButtons() const { return m_visible; }
    void SetVisibleButtons(unsigned buttons);
    bool ConfirmDelete = true;
    // What a click on the button does.
    void BtnClick(TNavigateBtn button);
    std::function<void(QObject *Sender, TNavigateBtn Button)> OnClick;
    QToolButton *Button(TNavigateBtn b) const;
private:
    db::TDataSource *m_source = nullptr;
    QPointer<TGridData> m_data;
    unsigned m_visible = nbInsert | nbDelete;
    QList<QPair<TNavigateBtn, QToolButton *>> m_buttons;
};

// A grid of N panels, one per record, from the current page of rows; the
// panel of the current record holds the live controls laid on Panel, the
// others show the fields' texts at the same places. Clicking a panel makes
// its record current.
class TDBCtrlGrid : public Control<QWidget> {
    Q_OBJECT
public:
    explicit TDBCtrlGrid(QWidget *parent = nullptr, const QString &name = {});
    ~TDBCtrlGrid() override;
    void SetDataSource(db::TDataSource *source);
    void SetData(TGridData *data);
    int RowCount() const { return m_rows; }
    void SetRowCount(int n);
    // The template panel; put the data-aware controls on it.
    TPanel *Panel() const { return m_panel; }
    int PanelIndex() const;
    void SetPanelIndex(int i);
    int TopRow() const { return m_top; }
protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
private:
    void Follow();
    int PanelHeight() const;
    TPanel *m_panel;
    QPointer<TGridData> m_data;
    TGridData *m_ownData = nullptr;
    int m_rows = 3;
    int m_top = 0;
};

} // namespace ui
