/*
 * Shows rows of data as a Qt table with sorting, grouping, in-cell editing and footers, and adds a
 * wrapper with band and footer strips, a record navigator and a grid of repeated panels. The table
 * stands between a TGridData, which holds the rows and the current record, and a TGridModel, which
 * maps view rows to data rows. Signals from the data reset or repaint the model, while cursor
 * moves in the view are sent back to the data, with flags that stop the two from answering each
 * other. Data rows and view rows differ once the grid is sorted, so code must convert with DataRow
 * and ModelRow.
 */
#include "platform/ui/Grids.h"

#include "platform/db/WaitHook.h"

#include "platform/rtl/NumberFormat.h"
#include "platform/ui/Application.h"
#include "platform/ui/CellPaint.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Forms.h"

#include "platform/rtl/FormatSettings.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>

namespace ui {

// ---- columns

TGridColumn::TGridColumn(TCustomGrid *grid, const QString &name, const QString &fieldName, const QString &caption)
    : QObject(grid), m_grid(grid), m_fieldName(fieldName), m_caption(caption)
{
    setObjectName(name);
    if (grid && !name.isEmpty()) {
        // A named column made on a grid is a declared one, and declared columns replace the
        // automatic ones. Those are set aside in m_spareColumns rather than deleted, so pointers
        // to them stay valid. ColumnsChanged has to be called from here: the child event Qt sends
        // from the QObject constructor comes before the object can be recognised as a column.
        grid->m_spareColumns += grid->m_autoColumns;
        grid->m_autoColumns.clear();
        grid->ColumnsChanged();
    }
}

void TGridColumn::SetFieldName(const QString &f) { m_fieldName = f; if (m_grid) m_grid->ColumnsChanged(); }
// An empty caption falls back to the field name, so clearing the caption does not leave a blank
// title.
QString TGridColumn::Caption() const { return m_caption.isEmpty() ? m_fieldName : m_caption; }

void TGridColumn::SetCaption(const QString &c)
{
    m_caption = c;
    // The notice covers the whole header instead of looking up this column's section. With no
    // columns the upper bound is held at 0, not -1.
    if (m_grid) emit m_grid->Model()->headerDataChanged(Qt::Horizontal, 0, std::max(0, m_grid->Model()->columnCount() - 1));
}

void TGridColumn::SetVisible(bool on) { m_visible = on; if (m_grid) m_grid->ColumnsChanged(); }

void TGridColumn::SetWidth(int w)
{
    m_width = w;
    if (!m_grid) return;
    // Header sections count visible columns only. A hidden column gets -1 here and just keeps the
    // width, which ColumnsChanged applies once it is shown.
    const int i = int(m_grid->VisibleColumns().indexOf(this));
    // SectionWidth may answer more than w, since a date or a footer total can need more room than
    // was asked for.
    if (i >= 0) m_grid->horizontalHeader()->resizeSection(i, m_grid->SectionWidth(this));
}

// Position among the columns in use, hidden ones included, so it can differ from the header
// section. A column without a grid gives -1.
int TGridColumn::Index() const { return m_grid ? int(m_grid->Columns().indexOf(const_cast<TGridColumn *>(this))) : -1; }

void TGridColumn::SetSortOrder(TSortOrder s)
{
    m_sort = s;
    // Sorts the whole grid again at once. Code that changes several columns sets m_sort directly
    // and calls this for the last one, as TitleClicked does.
    if (m_grid) m_grid->ApplySort();
}

bool TGridColumn::Focused() const
{
    // Both sides count visible columns. A hidden column gives -1, which SelectedIndex does not
    // return, so it is not reported as focused.
    return m_grid && m_grid->SelectedIndex() == m_grid->VisibleColumns().indexOf(const_cast<TGridColumn *>(this));
}

void TGridColumn::SetFocused()
{
    if (m_grid) m_grid->SetSelectedIndex(int(m_grid->VisibleColumns().indexOf(this)));
}

// ---- model

TGridModel::TGridModel(TCustomGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

int TGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_grid->Data()) return 0;
    // An empty m_order means the data's own order, with m_rows rows told to the view so far.
    // Otherwise the order has one entry for each view row, group captions included.
    return m_order.empty() ? m_rows : int(m_order.size());
}

bool TGridModel::canFetchMore(const QModelIndex &parent) const
{
    TGridData *d = m_grid->Data();
    // More can come in two ways: the data already holds rows the view has not been told of, or it
    // can read further. A sorted grid has read everything in ApplySort, so it asks for nothing.
    return !parent.isValid() && d && m_order.empty() && (d->RowCount() > m_rows || d->CanFetchMore());
}

void TGridModel::fetchMore(const QModelIndex &parent)
{
    TGridData *d = m_grid->Data();
    if (parent.isValid() || !d || !m_order.empty())
        return;
    // Qt asks when the last row is in view: one that reaches below the
    // viewport's bottom (the rows a dataset read for its first screen)
    // leaves nothing to fill until the user scrolls on.
    if (m_rows > 0 && d->RowCount() == m_rows) {
        const QRect last = m_grid->visualRect(index(m_rows - 1, 0));
        if (last.isValid() && last.bottom() >= m_grid->viewport()->height())
            return;
    }
    // Qt asks from its own events: nothing may escape into it.
    if (d->RowCount() == m_rows)
        Application()->Dispatch(m_grid, [d] { d->FetchMore(); });
    // Runs also when nothing was read just now, because the data may have been ahead of the model
    // already.
    Grow();
}

// Makes sure at least the given number of rows is there, for a viewport that has grown. Rows the
// data already holds are announced without another read.
void TGridModel::FillShown(int shown)
{
    TGridData *d = m_grid->Data();
    if (!d || !m_order.empty() || shown <= m_rows)
        return;
    if (d->RowCount() < shown && d->CanFetchMore())
        Application()->Dispatch(m_grid, [d, shown] { d->FetchShown(shown); });
    Grow();
}

// Tells the view about rows the data has gained since the last count. It only adds: going from 50
// to 80 rows announces 50 to 79. Fewer rows, or a changed order, need Rebuild or SetOrder, which
// reset the model. In a sorted grid it does nothing.
void TGridModel::Grow()
{
    TGridData *d = m_grid->Data();
    const int rows = d && m_order.empty() ? d->RowCount() : m_rows;
    if (rows <= m_rows)
        return;
    beginInsertRows(QModelIndex(), m_rows, rows - 1);
    m_rows = rows;
    endInsertRows();
}

int TGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_grid->VisibleColumns().size());
}

int TGridModel::DataRow(int row) const
{
    // Without an order the number passes through unchecked, so a row past the end comes back as it
    // is. With an order, a caption row and a row out of range both give -1.
    if (m_order.empty()) return row;
    const int entry = row >= 0 && row < int(m_order.size()) ? m_order[size_t(row)] : -1;
    return entry < 0 ? -1 : entry;
}

QString TGridModel::GroupCaption(int row) const
{
    // Captions are stored in the order as negative numbers counted from -1, as 0 is a real data
    // row. Entry -1 is caption 0 and entry -3 is caption 2.
    if (row < 0 || row >= int(m_order.size()) || m_order[size_t(row)] >= 0) return {};
    return m_groups.value(-m_order[size_t(row)] - 1);
}

int TGridModel::ModelRow(int dataRow) const
{
    // The reverse of DataRow. Unsorted, the number is returned without a range check, so callers
    // that need an existing view row compare it with rowCount. Sorted, it is a linear search,
    // which makes it costly inside a loop over many rows.
    if (m_order.empty()) return dataRow;
    const auto it = std::find(m_order.begin(), m_order.end(), dataRow);
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

void TGridModel::Rebuild()
{
    // Takes the row count from the data again and resets the view, which loses its current cell.
    // The sort order is left as it is; SetOrder replaces that.
    beginResetModel();
    m_rows = m_grid->Data() ? m_grid->Data()->RowCount() : 0;
    endResetModel();
}

void TGridModel::SetOrder(std::vector<int> order, QStringList groupCaptions)
{
    // Order and captions change inside one reset because the negative entries of the order point
    // into the captions; a view reading between the two would find the wrong titles.
    beginResetModel();
    m_order = std::move(order);
    m_groups = std::move(groupCaptions);
    m_rows = m_grid->Data() ? m_grid->Data()->RowCount() : 0;
    endResetModel();
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    // The view asks for many roles per cell; only these are served.
    if (role != Qt::DisplayRole && role != Qt::CheckStateRole && role != Qt::TextAlignmentRole && role != Qt::UserRole
        && role != Qt::FontRole)
        return {};
    TGridData *d = m_grid->Data();
    // This runs for each role of each painted cell, which is why VisibleColumns and FieldOf keep
    // their answers.
    const QList<TGridColumn *> cols = m_grid->VisibleColumns();
    if (!d || !index.isValid() || index.column() >= cols.size()) return {};
    TGridColumn *c = cols[index.column()];
    const int row = DataRow(index.row());
    // A caption row has text in its first column only; ApplySort spans that cell over the full
    // width. Its bold font comes from here, as the delegate leaves these rows to Qt's standard
    // painting.
    if (row < 0) {
        if (role == Qt::DisplayRole && index.column() == 0) return GroupCaption(index.row());
        if (role == Qt::FontRole) { QFont f; f.setBold(true); return f; }
        return {};
    }
    // No font is given for data rows, so the bold a style handler asks for in the delegate is not
    // overwritten by initStyleOption.
    if (role == Qt::FontRole) return {};
    const int field = m_grid->FieldOf(c);
    // Painting must never let an exception into Qt.
    try {
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == 0) ++m_grid->RowsDrawn;
            if (c->Kind == ckCheck || field < 0) return {};
            // A memo shows its first line only, since a row has the height of one line.
            if (c->Kind == ckMemo) return d->Text(row, field).section('\n', 0, 0);
            return d->Text(row, field);
        case Qt::CheckStateRole:
            if (c->Kind != ckCheck || field < 0) return {};
            // Compared as text, so a checked value of 1 matches the field whether the data gives a
            // number or a string. Anything else, null included, shows as unchecked.
            return d->Value(row, field).toString() == c->ValueChecked.toString() ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return int(m_grid->ColumnAlignment(c));
        case Qt::UserRole:
            // The raw value, which the delegate passes to the style handlers beside the formatted
            // text.
            return field < 0 ? QVariant() : d->Value(row, field);
        default:
            return {};
        }
    } catch (...) {
        return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
    const QList<TGridColumn *> cols = m_grid->VisibleColumns();
    return section < cols.size() ? cols[section]->Caption() : QVariant();
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const
{
    // A caption row cannot be selected, so it does not turn up among the rows of a
    // multi-selection.
    if (index.isValid() && DataRow(index.row()) < 0) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const QList<TGridColumn *> cols = m_grid->VisibleColumns();
    if (index.isValid() && index.column() < cols.size() && cols[index.column()]->Kind == ckCheck)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// The model refuses writes. Text goes through PostEditor and check boxes are switched in
// mousePressEvent; accepting here would let Qt's own handling of checkable items switch a box a
// second time.
bool TGridModel::setData(const QModelIndex &, const QVariant &, int) { return false; }

// ---- drawing

namespace {
// Paints one cell in steps: collect the cell's facts in a TGridDrawInfo, let DrawCell run the
// handlers on it, then carry their colours, bold and picture over to the style option. A colour
// left at clDefault means the handler had no wish, and the view's own colour stands.
class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TCustomGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QList<TGridColumn *> cols = m_grid->VisibleColumns();
        if (index.column() >= cols.size()) return;
        TGridDrawInfo info;
        info.Row = m_grid->Model()->DataRow(index.row());
        if (info.Row < 0) {  // a group row
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        info.Column = cols[index.column()];
        info.Value = index.data(Qt::UserRole);
        info.Text = index.data(Qt::DisplayRole).toString();
        info.Selected = option.state & QStyle::State_Selected;
        info.GridFocused = m_grid->hasFocus();
        m_grid->DrawCell(info);
        QStyleOptionViewItem opt = option;
        if (info.FontColor != clDefault) {
            opt.palette.setColor(QPalette::Text, ToQColor(info.FontColor));
            // The highlighted text colour is set as well, so the handler's colour also holds in a
            // selected cell.
            opt.palette.setColor(QPalette::HighlightedText, ToQColor(info.FontColor));
        }
        if (info.BrushColor != clDefault) {
            // Filled before the item is drawn, so that text and focus marks go on top.
            p->fillRect(option.rect, ToQColor(info.BrushColor));
            opt.backgroundBrush = ToQColor(info.BrushColor);
        }
        if (info.Bold) opt.font.setBold(true);
        initStyleOption(&opt, index);
        // PaintPlainCell gets the first try at the cell; when it returns false the widget's style
        // draws the item.
        if (!PaintPlainCell(p, opt)) {
            const QWidget *w = opt.widget;
            (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        }
        // The picture goes on last, over text and background, at an offset from the cell's top
        // left corner.
        if (!info.Picture.isNull()) p->drawPixmap(option.rect.topLeft() + info.PictureAt, info.Picture);
    }
private:
    TCustomGrid *m_grid;
};
} // namespace

void TCustomGrid::DrawCell(TGridDrawInfo &info) const
{
    auto *self = const_cast<TCustomGrid *>(this);
    // The view's row style runs first and the cell handler second on the same info, so the cell
    // handler sees the row's colours and can replace them. The const_cast is there because
    // handlers take a changeable sender while painting is const.
    if (RowStyle) Application()->Dispatch(self, [&] { RowStyle(self, info); });
    if (OnDrawColumnCell) Application()->Dispatch(self, [&] { OnDrawColumnCell(self, info); });
}

// ---- the grid

TCustomGrid::TCustomGrid(QWidget *parent, const QString &name) : Control<QTableView>(parent), m_model(new TGridModel(this))
{
    setObjectName(name);
    setModel(m_model);
    setItemDelegate(new TGridDelegate(this));
    // Qt's own editors stay off; ShowEditor opens a TInplaceEdit instead, which works with the
    // data's edit state.
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectItems);
    setSelectionMode(SingleSelection);
    // Tab moves on to the next control instead of the next cell.
    setTabKeyNavigation(false);
    // One line a row, as the platform's grids: a wrapped second line has no
    // room in a row this high, and a long text ends in an ellipsis instead.
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) { TitleClicked(s); });
    // Dragging a column's edge moves the cells, and an open editor has to follow its cell.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceEditor(); });
}

TCustomGrid::~TCustomGrid()
{
    // The data may live longer than the grid, so the callbacks that capture this grid are taken
    // out of it. OnUpdateData is set only while an editor is open, hence the test.
    if (m_data && m_editor)
        m_data->OnUpdateData = nullptr;
    if (m_data) {
        m_data->RowsShown = nullptr;
        m_data->FieldsShown = nullptr;
    }
    // Automatic and spare columns have no QObject parent, so nothing else deletes them. Declared
    // columns are children and go with the grid.
    qDeleteAll(m_autoColumns);
    qDeleteAll(m_spareColumns);
    delete m_ownData;
}

// Binding to a data source makes (and owns) the grid data over it.
template <class Owner>
static void BindDataSource(Owner *owner, TGridData *&own, db::TDataSource *source)
{
    auto *data = new TDataSetGridData(source);
    // The new data is handed over before the old is deleted, because SetData still disconnects
    // from the old one and, in the table grid, clears its callbacks.
    owner->SetData(data);
    delete own;
    own = data;
}

void TCustomGrid::SetDataSource(db::TDataSource *source)
{
    m_source = source;
    BindDataSource(this, m_ownData, source);
}

void TCustomGrid::SetData(TGridData *data)
{
    // Must come while m_data is still the old data, so that the editor's callback is removed from
    // the right object. Text not yet written is dropped.
    CloseEditor();
    if (m_data) {
        disconnect(m_data, nullptr, this, nullptr);
        m_data->RowsShown = nullptr;
        m_data->FieldsShown = nullptr;
    }
    m_data = data;
    if (data) {
        // Lets the data ask how many rows fit on screen, so that it can size its reads. An unshown
        // grid answers 0.
        data->RowsShown = [this] { return VisibleRowCount(); };
        // Lists the fields whose text the grid paints. Check columns are left out, as they show a
        // box and no text.
        data->FieldsShown = [this] {
            QList<int> fields;
            for (TGridColumn *c : VisibleColumns())
                if (c->Kind != ckCheck)
                    fields << FieldOf(c);
            return fields;
        };
        connect(data, &TGridData::Reset, this, [this] { DataReset(); });
        connect(data, &TGridData::RowChanged, this, [this](int row) {
            const int r = m_model->ModelRow(row);
            // Only the one row is repainted. It keeps its place in a sorted grid even if its sort
            // value changed; the order is worked out again at the next reset.
            if (r >= 0) emit m_model->dataChanged(m_model->index(r, 0), m_model->index(r, m_model->columnCount() - 1));
            // Any changed value can alter a total, so all footers are dropped and worked out again
            // when next painted.
            m_footerCache.clear();
            emit FooterChanged();
        });
        connect(data, &TGridData::CurrentChanged, this, [this](int row) { FollowDataCurrent(row); });
    }
    DataReset();
}

QList<TGridColumn *> TCustomGrid::Columns() const
{
    QList<TGridColumn *> out;
    // Declared columns are the grid's children, in the order they were made, and that is the
    // display order. The automatic ones are used only when there is no declared column at all.
    for (QObject *o : children())
        if (auto *c = qobject_cast<TGridColumn *>(o))
            out.append(c);
    return out.isEmpty() ? m_autoColumns : out;
}

QList<TGridColumn *> TCustomGrid::VisibleColumns() const
{
    // A separate flag marks the list as known, because an empty list is a valid answer too.
    if (m_shownKnown) return m_shown;
    QList<TGridColumn *> out;
    for (TGridColumn *c : Columns())
        if (c->Visible()) out.append(c);
    m_shown = out;
    m_shownKnown = true;
    return out;
}

void TCustomGrid::ForgetColumns() const
{
    // The three caches go together: a kept list or field entry could otherwise point to a column
    // that has been deleted.
    m_shownKnown = false;
    m_shown.clear();
    m_fieldOf.clear();
}

// A column made, deleted or moved to another grid changes what is shown.
void TCustomGrid::childEvent(QChildEvent *e)
{
    ForgetColumns();
    Control<QTableView>::childEvent(e);
}

TGridColumn *TCustomGrid::AddColumn(const QString &fieldName, const QString &caption, int width)
{
    // The name must not be empty, or the constructor would not treat the column as declared. An
    // unbound column is numbered by the columns in use: with two declared ones it becomes Column2,
    // while on a grid still showing five automatic ones it becomes Column5.
    auto *c = new TColumn(this, fieldName.isEmpty() ? QString("Column%1").arg(Columns().size()) : fieldName, fieldName, caption);
    c->SetWidth(width);
    return c;
}

TGridColumn *TCustomGrid::ColumnByField(const QString &fieldName) const
{
    for (TGridColumn *c : Columns())
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

void TCustomGrid::ClearColumns()
{
    // Deletes declared columns only; Columns returns a copy, so deleting while walking it is fine.
    // Automatic columns were set aside when the first declared one was made, and DataReset brings
    // them back.
    for (TGridColumn *c : Columns())
        if (!m_autoColumns.contains(c)) delete c;
    ColumnsChanged();
}

int TCustomGrid::FieldOf(TGridColumn *c) const
{
    if (!m_data) return -1;
    // A field kept from before is taken only while the data still has it there.
    const auto kept = m_fieldOf.constFind(c);
    if (kept != m_fieldOf.constEnd() && *kept < m_data->FieldCount()
        && m_data->FieldName(*kept).compare(c->FieldName(), Qt::CaseInsensitive) == 0)
        return *kept;
    // A field that is not found is not remembered, so a column whose field appears later starts
    // working without a reset of the cache.
    const int field = m_data->FieldIndex(c->FieldName());
    if (field >= 0) m_fieldOf.insert(c, field);
    return field;
}

// The widest of three needs wins: the width that was set, the widest footer text so far and, for a
// date field, a full date.
int TCustomGrid::SectionWidth(TGridColumn *c) const
{
    const int field = FieldOf(c);
    if (field < 0 || !m_data->FieldIsDate(field))
        return std::max(c->Width(), m_footerWidth.value(c));
    // The cell's text margins on both sides, as the view draws them.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
    return std::max({c->Width(), m_footerWidth.value(c), fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + margin});
}

Qt::Alignment TCustomGrid::ColumnAlignment(TGridColumn *c) const
{
    // The two directions are filled in separately, so a column that sets only one of them still
    // gets the default for the other. Numbers go right, text and columns without a field go left.
    Qt::Alignment a = c->Alignment;
    if (!(a & Qt::AlignHorizontal_Mask)) {
        const int field = FieldOf(c);
        const bool number = field >= 0 && m_data->FieldEditKind(field) != TGridData::EditKind::Text;
        a |= number ? Qt::AlignRight : Qt::AlignLeft;
    }
    if (!(a & Qt::AlignVertical_Mask))
        a |= Qt::AlignVCenter;
    return a;
}

// The common end of every change to the columns. The caches go first, because the model counts its
// columns through them. Widths are set by position after the reset, since section i may now show
// another column. The editor comes last and closes if its column is gone.
void TCustomGrid::ColumnsChanged()
{
    ForgetColumns();
    m_footerCache.clear();
    m_model->Rebuild();
    const QList<TGridColumn *> cols = VisibleColumns();
    for (int i = 0; i < cols.size(); ++i) horizontalHeader()->resizeSection(i, SectionWidth(cols[i]));
    emit FooterChanged();
    PlaceEditor();
}

// Opened, closed or changed: automatic columns follow the fields.
void TCustomGrid::DataReset()
{
    // A change notice that leaves the rows as they were (controls enabled
    // again after a walk) keeps a multi-selection.
    ForgetColumns();
    // Remembered as data rows, since view rows lose their meaning in the reset. They are selected
    // again below only if the row count is the same as before.
    const QList<int> selecionadas = MultiSelect() ? SelectedRows() : QList<int>();
    const int linhasAntes = m_model->rowCount();
    bool declared = false;
    // Looks at the children directly, as Columns would answer with the automatic ones when nothing
    // is declared.
    for (QObject *o : children())
        if (qobject_cast<TGridColumn *>(o)) declared = true;
    if (!declared) {
        // A reopened dataset gets back the columns of the fields it had, so
        // that a column a handler holds across Close and Open stays valid.
        QList<TGridColumn *> old = m_autoColumns + m_spareColumns;
        m_autoColumns.clear();
        if (m_data)
            for (int f = 0; f < m_data->FieldCount(); ++f) {
                const QString name = m_data->FieldName(f);
                TGridColumn *c = nullptr;
                for (int i = 0; i < old.size() && !c; ++i)
                    if (old[i]->FieldName() == name) c = old.takeAt(i);
                if (c) {
                    c->m_caption = m_data->FieldLabel(f);
                } else {
                    // Made without parent and name and given its grid afterwards. With the grid as
                    // parent it would count as declared and push the other automatic columns
                    // aside.
                    c = new TColumn(nullptr, {}, name, m_data->FieldLabel(f));
                    c->m_grid = this;
                }
                m_autoColumns.append(c);
            }
        // Columns without a field now are kept rather than deleted, ready for a dataset that has
        // the field again.
        m_spareColumns = old;
        ForgetColumns();
    }
    m_footerCache.clear();
    bool sorted = false;
    for (TGridColumn *c : Columns()) sorted |= c->SortOrder() != soNone || c->GroupIndex >= 0;
    // A record posted or cancelled by code ends the cell edit (a post has
    // written the editor's text already).
    if (m_editor && (!m_data || !m_data->InEdit(m_editRow))) CloseEditor();
    // ApplySort ends in ColumnsChanged itself, so either way the model is rebuilt.
    if (sorted) ApplySort();
    else ColumnsChanged();
    if (!selecionadas.isEmpty() && m_model->rowCount() == linhasAntes)
        for (int row : selecionadas)
            if (const int r = m_model->ModelRow(row); r >= 0)
                selectionModel()->select(m_model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (m_data) FollowDataCurrent(m_data->CurrentRow());
}

void TCustomGrid::FollowDataCurrent(int row)
{
    // While this is set, currentChanged does not send the move back to the data, which is where it
    // came from.
    m_syncing = true;
    // The dataset may have read on to reach the row.
    m_model->Grow();
    const int r = m_model->ModelRow(row);
    // A model reset forgets the current cell: the column stays the one the user was in.
    const int col = currentIndex().isValid() ? currentIndex().column()
                                             : std::clamp(m_column, 0, std::max(0, m_model->columnCount() - 1));
    if (r >= 0 && r < m_model->rowCount()) {
        // The dataset moving keeps the rows a multi-selection holds, as the
        // platform's bookmarks do.
        if (MultiSelect()) {
            selectionModel()->setCurrentIndex(m_model->index(r, col), QItemSelectionModel::NoUpdate);
        } else {
            setCurrentIndex(m_model->index(r, col));
            // Without multi-selection the selection is put on the current cell explicitly, so the
            // two cannot drift apart.
            selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
        }
    }
    m_syncing = false;
}

void TCustomGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Set while the cursor is being put back after a refusal; without it the return move would try
    // to post the same editor again and be refused again.
    if (m_reverting) {
        QTableView::currentChanged(current, previous);
        return;
    }
    // The cell being left writes its editor first; a refusal puts the cursor back.
    if (m_editor && !Application()->Dispatch(this, [this] { PostEditor(); })) {
        m_reverting = true;
        selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
        m_reverting = false;
        if (m_editor) m_editor->setFocus();
        return;
    }
    QTableView::currentChanged(current, previous);
    if (current.isValid()) m_column = current.column();
    // After a model reset there is no previous cell, so the column events do not fire for the
    // cursor merely being restored.
    if (current.isValid() && previous.isValid() && current.column() != previous.column()) {
        if (OnColExit) Application()->Dispatch(this, [this] { OnColExit(this); });
        if (OnColEnter) Application()->Dispatch(this, [this] { OnColEnter(this); });
    }
    // The data is told only of a move to another row made in the view. Moves between columns, and
    // moves that follow the data, stop here.
    if (m_syncing || !m_data || !current.isValid() || current.row() == previous.row()) return;
    const int row = m_model->DataRow(current.row());
    Application()->Dispatch(this, [&] { m_data->SetCurrentRow(row); });
    // The dataset may have refused to move.
    if (m_data && m_data->CurrentRow() != row) FollowDataCurrent(m_data->CurrentRow());
}

int TCustomGrid::SelectedIndex() const { return currentIndex().isValid() ? currentIndex().column() : 0; }

void TCustomGrid::SetSelectedIndex(int column)
{
    if (column < 0 || column >= m_model->columnCount()) return;
    // Changing the column must not move the data, even if the grid has no current cell yet and
    // takes its row from the data here.
    m_syncing = true;
    const int row = currentIndex().isValid() ? currentIndex().row() : std::max(0, m_model->ModelRow(m_data ? m_data->CurrentRow() : 0));
    setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

QString TCustomGrid::SelectedField() const
{
    const QList<TGridColumn *> cols = VisibleColumns();
    const int i = SelectedIndex();
    return i < cols.size() ? cols[i]->FieldName() : QString();
}

int TCustomGrid::CurrentRow() const { return m_data ? m_data->CurrentRow() : -1; }

void TCustomGrid::SetMultiSelect(bool on)
{
    // A multi-selection works on whole rows. This matters to SelectedRows too, as Qt lists a row
    // there only when all its columns are selected.
    setSelectionMode(on ? ExtendedSelection : SingleSelection);
    setSelectionBehavior(on ? SelectRows : SelectItems);
}

QList<int> TCustomGrid::SelectedRows() const
{
    QList<int> out;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        out.append(m_model->DataRow(i.row()));
    // Returned as data rows in ascending order, which in a sorted grid is not the order on screen.
    std::sort(out.begin(), out.end());
    return out;
}

void TCustomGrid::TitleClicked(int section)
{
    const QList<TGridColumn *> cols = VisibleColumns();
    if (section >= cols.size()) return;
    TGridColumn *c = cols[section];
    if (SortByTitleClick) {
        // Worked out before the loop clears the old order. Repeated clicks go ascending,
        // descending, ascending; there is no way back to unsorted by clicking.
        const TSortOrder next = c->SortOrder() == soAscending ? soDescending : soAscending;
        // Written straight to the member, since SetSortOrder would sort the grid once for each
        // column.
        for (TGridColumn *o : Columns()) o->m_sort = soNone;
        c->SetSortOrder(next);
    }
    if (OnTitleClick) Application()->Dispatch(this, [&] { OnTitleClick(this, c); });
}

void TCustomGrid::mousePressEvent(QMouseEvent *e)
{
    // The cell is looked up before the base class acts, because the press can move the cursor and
    // scroll, and the point would then lie over another cell.
    const QModelIndex index = indexAt(e->position().toPoint());
    QTableView::mousePressEvent(e);
    if (m_editor) return;  // the cell being edited refused to be left
    const QList<TGridColumn *> cols = VisibleColumns();
    if (!index.isValid() || index.column() >= cols.size() || !m_data) return;
    TGridColumn *c = cols[index.column()];
    const int row = m_model->DataRow(index.row());
    Application()->Dispatch(this, [&] {
        if (c->Kind == ckCheck && !c->ReadOnly && m_data->CanModify()) {
            const int field = FieldOf(c);
            const bool on = m_data->Value(row, field).toString() == c->ValueChecked.toString();
            // A check box switches on the press itself, without an editor. The value goes to the
            // data at once and the column's handler runs after it.
            m_data->SetValue(row, field, on ? c->ValueUnchecked : c->ValueChecked);
            if (c->OnEditValueChanged) c->OnEditValueChanged(c);
        }
        if (c->Kind == ckHyperlink && c->OnStartClick) c->OnStartClick(c);
        if (OnCellClick) OnCellClick(this, c);
    });
}

void TCustomGrid::mouseReleaseEvent(QMouseEvent *e) { QTableView::mouseReleaseEvent(e); }

namespace {
bool Printable(const QKeyEvent *e)
{
    const QString t = e->text();
    // Ctrl and Alt combinations are commands and not typing, so they do not open an editor.
    return !t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// The characters a number field takes, as the platform's fields tell them.
bool FieldTakes(TGridData::EditKind kind, const QString &typed)
{
    for (QChar c : typed) {
        if (kind == TGridData::EditKind::Text || c.isDigit() || c == '-' || c == '+')
            continue;
        // Amounts are typed as they are shown, thousands separators included.
        if (kind == TGridData::EditKind::Float &&
            (c == rtl::Settings().DecimalSeparator || c == rtl::Settings().ThousandSeparator || c == 'e' || c == 'E'))
            continue;
        return false;
    }
    return true;
}
} // namespace

void TCustomGrid::keyPressEvent(QKeyEvent *e)
{
    // These keys count only while no editor is open. F2 opens the cell with its text selected, a
    // typed character opens it with that character in place of the text, and Esc cancels the
    // changes of the record.
    if (!m_editor) {
        if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
            ShowEditor();
            return;
        }
        if (Printable(e) && currentIndex().isValid()) {
            const QList<TGridColumn *> cols = VisibleColumns();
            const int col = currentIndex().column();
            if (col < cols.size() && ColumnEditable(cols[col])) {
                ShowEditor(e->text());  // a character the field does not take opens nothing
                return;
            }
        }
        if (e->key() == Qt::Key_Escape && m_data && m_data->EditModified()) {
            Application()->Dispatch(this, [this] { m_data->CancelEdit(); });
            return;
        }
    }
    // Ctrl+End goes to the last record, as the dataset's Last does.
    if (e->key() == Qt::Key_End && (e->modifiers() & Qt::ControlModifier) && m_data) {
        Application()->Dispatch(this, [this] { m_data->FetchAll(); });
        // The new rows must be known to the view before the base class handles the key, or it
        // would stop at the last row read so far.
        m_model->Grow();
    }
    QTableView::keyPressEvent(e);
}

void TCustomGrid::selectAll()
{
    if (m_data) {
        // Everything is read first, so the selection also covers rows that had not been on screen
        // yet.
        Application()->Dispatch(this, [this] { m_data->FetchAll(); });
        m_model->Grow();
    }
    QTableView::selectAll();
}

void TCustomGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Footers and bands are drawn by other widgets from the column positions, so they need a
    // repaint only for sideways scrolling. The editor has to follow in both directions.
    if (dx) emit FooterChanged();
    PlaceEditor();
}

int TCustomGrid::VisibleRowCount() const
{
    const int row = verticalHeader()->defaultSectionSize();
    if (!isVisible() || row <= 0) return 0;
    // Rounded up to count a row that is cut off: a viewport 100 high with rows of 18 gives 117 /
    // 18 = 6, five full rows and a part of the sixth.
    return (viewport()->height() + row - 1) / row;
}

void TCustomGrid::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    // The rows a grown grid uncovers are read before it paints, not after a
    // paint with an empty foot and a turn of the event loop.
    m_model->FillShown(VisibleRowCount());
    emit FooterChanged();
    PlaceEditor();
}

// ---- in-cell editing


// Keys of the editor: Enter writes, Esc drops, rows are changed by the grid.
class TInplaceEdit : public QLineEdit {
public:
    // The viewport is the parent, so the rectangle visualRect gives fits without conversion and
    // the editor is clipped at the grid's edges.
    TInplaceEdit(TCustomGrid *grid, TGridData::EditKind kind) : QLineEdit(grid->viewport()), m_grid(grid), m_kind(kind)
    {
        setFrame(false);
    }
protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_grid->EditorEnter();
            return;
        case Qt::Key_Escape:
            m_grid->CancelEditor();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            e->ignore();  // to the grid, which moves and so writes
            return;
        default:
            break;
        }
        if (Printable(e) && !FieldTakes(m_kind, e->text())) {
            // Accepted although nothing is done with it, so that the refused key does not travel
            // on to the grid.
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
private:
    TCustomGrid *m_grid;
    TGridData::EditKind m_kind;
};

// Editing needs the permission of both the grid and its view.
bool TcxGridSite::AllowsEditing() const { return !ReadOnly && m_view && m_view->Editing; }

bool TCustomGrid::ColumnEditable(TGridColumn *c) const
{
    // Only text columns open an editor; check boxes switch on a click. The data has the last word
    // through CanEditField.
    if (!c || c->Kind != ckText || c->ReadOnly || !AllowsEditing() || !m_data)
        return false;
    const int field = FieldOf(c);
    return field >= 0 && m_data->CanEditField(field);
}

bool TCustomGrid::ShowEditor(const QString &typed)
{
    // Already open counts as success, and the typed text is then ignored.
    if (m_editor) return true;
    const QModelIndex index = currentIndex();
    const QList<TGridColumn *> cols = VisibleColumns();
    if (!index.isValid() || index.column() >= cols.size()) return false;
    TGridColumn *c = cols[index.column()];
    const int row = m_model->DataRow(index.row());
    if (row < 0 || !ColumnEditable(c)) return false;
    const int field = FieldOf(c);
    const TGridData::EditKind kind = m_data->FieldEditKind(field);
    if (!FieldTakes(kind, typed)) return false;
    // Must be read before BeginEdit. CancelEditor uses it to decide whether Esc should also end
    // the record's edit.
    const bool fromBrowse = !m_data->EditModified();
    const int top = std::max(0, rowAt(0));
    // rowAt gives -1 below the last row, and then the last row of the model is the bottom one. The
    // data rows on screen are collected for Prefetch, without the caption rows.
    const int bottom = rowAt(viewport()->height() - 1) < 0 ? m_model->rowCount() - 1 : rowAt(viewport()->height() - 1);
    QList<int> shown;
    for (int r = top; r <= bottom; ++r)
        if (const int d = m_model->DataRow(r); d >= 0) shown.append(d);
    bool began = false;
    Application()->Dispatch(this, [&] {
        m_data->Prefetch(shown);
        began = m_data->BeginEdit(row);
    });
    // Going into edit may have run handlers that closed or moved the data.
    if (!began || !m_data || !m_data->InEdit(row)) return false;
    auto *editor = new TInplaceEdit(this, kind);
    m_editor = editor;
    m_editColumn = c;
    m_editRow = row;
    m_editFromBrowse = fromBrowse;
    // The text before editing is kept even if a typed character replaces it, so PostEditor can
    // tell when the user ended up with the same text.
    m_editOriginal = m_data->EditText(row, field);
    editor->setAlignment(kind == TGridData::EditKind::Text ? (ColumnAlignment(c) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter
                                                           : Qt::AlignRight | Qt::AlignVCenter);
    // Zero or less means no limit. It is set before the text, so typed text is held to it from the
    // start.
    if (const int max = m_data->FieldMaxLength(field); max > 0) editor->setMaxLength(max);
    if (typed.isEmpty()) {
        editor->setText(m_editOriginal);
        editor->selectAll();
    } else {
        editor->setText(typed);
    }
    // Lets the data fetch the pending text by itself when it needs the record complete, for
    // instance when code posts while the editor is still open.
    m_data->OnUpdateData = [this] { PostEditor(); };
    PlaceEditor();
    editor->show();
    // A grid on a form takes the focus into the editor only if it has it already, so opening the
    // editor from code does not pull the user out of another control.
    if (hasFocus() || !FormOf(this)) editor->setFocus();
    return true;
}

// Writes the editor's text to the data. Validation and SetEditText run while the editor is still
// open, so an exception from either leaves it there with the user's text, and currentChanged then
// keeps the cursor in the cell. Unchanged text is not written and runs no handlers.
void TCustomGrid::PostEditor()
{
    if (!m_editor) return;
    TGridColumn *c = m_editColumn;
    const int field = c && m_data ? FieldOf(c) : -1;
    QString text = m_editor->text();
    if (field < 0 || text == m_editOriginal) {
        CloseEditor();
        return;
    }
    if (c->OnValidate) c->OnValidate(c, text);
    m_data->SetEditText(m_editRow, field, text);
    CloseEditor();
    // Comes after the editor is closed, so the handler finds the value written and may move the
    // data or open another editor.
    if (c->OnEditValueChanged) Application()->Fire(this, [c] { c->OnEditValueChanged(c); });
}

void TCustomGrid::CancelEditor()
{
    if (!m_editor) return;
    // Esc in the first cell touched also cancels the record, as only the editor had put it in
    // edit. If another cell of the record was changed before, only this text is dropped.
    const bool cancelRecord = m_editFromBrowse && m_data && !m_data->EditModified();
    CloseEditor();
    if (cancelRecord) Application()->Dispatch(this, [this] { if (m_data) m_data->CancelEdit(); });
}

// Called from a key event, so the post runs inside Dispatch; if it is refused, the editor stays
// open.
void TCustomGrid::EditorEnter() { Application()->Dispatch(this, [this] { PostEditor(); }); }

void TCustomGrid::CloseEditor()
{
    if (!m_editor) return;
    QLineEdit *editor = m_editor;
    // Cleared before anything else, because taking the focus back runs focusInEvent, which would
    // otherwise hand the focus straight to the editor again.
    m_editor = nullptr;
    m_editColumn = nullptr;
    m_editRow = -1;
    if (m_data) m_data->OnUpdateData = nullptr;
    // The grid takes the focus back before the editor hides, or Qt would
    // hand it to the next control.
    if (editor->hasFocus()) setFocus(Qt::OtherFocusReason);
    editor->hide();
    // Deleted later and not now, since the call may come from the editor's own key handler, which
    // is still running.
    editor->deleteLater();
}

void TCustomGrid::PlaceEditor()
{
    if (!m_editor) return;
    // The column pointer turns null if the column is deleted. That, a hidden column or a row no
    // longer in the model closes the editor without writing.
    const int col = int(VisibleColumns().indexOf(m_editColumn.data()));
    const int row = m_model->ModelRow(m_editRow);
    if (!m_editColumn || col < 0 || row < 0 || row >= m_model->rowCount()) {
        CloseEditor();
        return;
    }
    m_editor->setGeometry(visualRect(m_model->index(row, col)));
}

void TCustomGrid::focusInEvent(QFocusEvent *e)
{
    QTableView::focusInEvent(e);
    // Focus given to the grid while a cell is being edited belongs to the editor.
    if (m_editor) m_editor->setFocus();
}

void TCustomGrid::DoExit()
{
    // The text is written before the exit is carried out. An exception here passes to the caller
    // and skips the base class's part.
    PostEditor();
    TControl::DoExit();
}

void TCustomGrid::SetShowFooter(bool on)
{
    m_showFooter = on;
    // The signal makes the surrounding TcxGrid lay itself out again, with or without the footer
    // strip.
    emit FooterChanged();
}

// Sums and counts come from the data's totals of every row, the rows not
// read included, and are kept until the data changes.
QString TCustomGrid::FooterText(TGridColumn *c)
{
    if (!c || c->FooterKind == skNone || !m_data) return {};
    auto it = m_footerCache.find(c);
    if (it != m_footerCache.end()) return *it;
    const int field = FieldOf(c);
    // The other footers' totals come in the same pass.
    QList<int> along;
    for (TGridColumn *other : VisibleColumns())
        if (other != c && other->FooterKind != skNone && !m_footerCache.contains(other) && FieldOf(other) >= 0)
            along << FieldOf(other);
    // Smallest and largest are asked for only when the column shows one of them. A column without
    // a field gets empty totals, so its footer shows zero.
    const TGridData::Totals t =
        field >= 0 ? m_data->FieldTotals(field, c->FooterKind == skMin || c->FooterKind == skMax, along) : TGridData::Totals{};
    // Data that had to read every row for them shows them.
    m_model->Grow();
    double value = 0;
    switch (c->FooterKind) {
    case skSum: value = t.sum; break;
    case skCount: value = double(t.rows); break;
    case skMin: value = t.min; break;
    case skMax: value = t.max; break;
    // The average divides by t.values, not by t.rows: a sum of 30 over 3 values gives 10, however
    // many rows there are. With no values it is 0.
    case skAverage: value = t.values ? t.sum / double(t.values) : 0; break;
    default: break;
    }
    const QString text = rtl::FormatFloat(c->FooterFormat.isEmpty() ? QString(",0.00") : c->FooterFormat, value);
    m_footerCache.insert(c, text);
    // A total is never shown cut: its column widens to hold it, and keeps
    // that width when the columns are laid out again.
    const int needed = fontMetrics().horizontalAdvance(text) + 8;
    if (needed > m_footerWidth.value(c)) {
        m_footerWidth.insert(c, needed);
        const int section = VisibleColumns().indexOf(c);
        if (section >= 0 && horizontalHeader()->sectionSize(section) < needed)
            horizontalHeader()->resizeSection(section, needed);
    }
    return text;
}

// The variant for painting: it gives the text only if it is known or the data has the totals
// ready. Otherwise it returns nothing and starts the work for later; FooterChanged then brings the
// next paint.
QString TCustomGrid::FooterTextShown(TGridColumn *c)
{
    if (!c || c->FooterKind == skNone || !m_data) return {};
    if (m_footerCache.contains(c)) return m_footerCache.value(c);
    const int field = FieldOf(c);
    if (field < 0 || m_data->TotalsAtHand(field, c->FooterKind == skMin || c->FooterKind == skMax))
        return FooterText(c);
    // A paint that waited for a pass over every row would hold the first
    // screen back by as much as the list is long.
    if (!m_footerPending) {
        m_footerPending = true;
        QTimer::singleShot(0, this, [this] { WorkOutFooters(); });
    }
    return {};
}

void TCustomGrid::WorkOutFooters()
{
    // Not from inside another statement's wait for the server, which lets
    // posted events run: the footer comes once that statement is over.
    if (db::WaitShown()) {
        // m_footerPending stays set while waiting, so paints in between do not start a second
        // timer.
        QTimer::singleShot(50, this, [this] { WorkOutFooters(); });
        return;
    }
    // Cleared before the early return, or a grid hidden at this moment could not ask for its
    // footers again.
    m_footerPending = false;
    // A grid no longer on screen asks again when it is painted next.
    if (!m_showFooter || !m_data || !isVisible()) return;
    // Run from the event loop, not from a handler: a failure reading the
    // totals is shown as a handler's would be.
    bool any = false;
    Application()->Dispatch(this, [&] {
        for (TGridColumn *c : VisibleColumns())
            if (c->FooterKind != skNone && !m_footerCache.contains(c)) {
                FooterText(c);
                any = true;
            }
    });
    // Sent only if a text was made, so a run that finds everything in the cache causes no further
    // repaint.
    if (any) emit FooterChanged();
}

// Groups first (by group index), then the sort columns; a caption row
// opens each group.
void TCustomGrid::ApplySort()
{
    QList<TGridColumn *> groups, keys;
    for (TGridColumn *c : Columns()) {
        if (c->GroupIndex >= 0) groups.append(c);
        else if (c->SortOrder() != soNone) keys.append(c);
    }
    std::stable_sort(groups.begin(), groups.end(), [](TGridColumn *a, TGridColumn *b) { return a->GroupIndex < b->GroupIndex; });
    // Groups are the leading sort keys, so the rows of a group end up next to each other whatever
    // the other columns say. A group without a sort order of its own sorts ascending.
    keys = groups + keys;
    // The spans belong to caption rows of the old order and would otherwise cover ordinary rows in
    // the new one.
    clearSpans();
    if (keys.isEmpty() || !m_data) {
        m_model->SetOrder({});
        ColumnsChanged();
        return;
    }
    // Sorting needs every row, so a large dataset is read to its end here.
    m_data->FetchAll();
    const int rows = m_data->RowCount();
    std::vector<int> order;
    order.resize(size_t(rows));
    // Key values are read once in advance, because the sort compares each row many times.
    std::vector<std::vector<QVariant>> values(size_t(keys.size()));
    for (int k = 0; k < keys.size(); ++k) {
        const int field = FieldOf(keys[k]);
        values[size_t(k)].reserve(size_t(rows));
        for (int r = 0; r < rows; ++r) values[size_t(k)].push_back(m_data->Value(r, field));
    }
    for (int r = 0; r < rows; ++r) order[size_t(r)] = r;
    auto less = [](const QVariant &a, const QVariant &b) {
        const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
        // Nulls come before everything else and equal one another, so they stand first ascending
        // and last descending.
        if (an || bn) return an && !bn;
        bool okA = false, okB = false;
        const double da = a.toDouble(&okA), db = b.toDouble(&okB);
        // Numbers compare as numbers, but strings compare as text even if they look like numbers:
        // "10" comes before "9". Upper and lower case count as equal.
        if (okA && okB && a.typeId() != QMetaType::QString) return da < db;
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
    };
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        for (int k = 0; k < keys.size(); ++k) {
            const QVariant &a = values[size_t(k)][size_t(x)], &b = values[size_t(k)][size_t(y)];
            const bool desc = keys[k]->SortOrder() == soDescending;
            if (less(a, b)) return !desc;
            if (less(b, a)) return desc;
        }
        // Rows with the same keys stay in the data's order, in a descending sort too, as the
        // stable sort leaves equal rows alone.
        return false;
    });
    QStringList captions;
    if (!groups.isEmpty()) {
        std::vector<int> shown;
        shown.reserve(order.size() + 16);
        QString last;
        // Puts a caption entry before each run of rows with the same caption. Rows 4, 2, 7 with
        // captions A, A, B become -1, 4, 2, -2, 7. The caption joins all group columns, so a
        // change in any of them opens a new caption row.
        for (size_t i = 0; i < order.size(); ++i) {
            QStringList parts;
            for (int g = 0; g < groups.size(); ++g)
                parts << groups[g]->Caption() + " : " + m_data->Text(order[i], FieldOf(groups[g]));
            const QString caption = parts.join("  ");
            if (i == 0 || caption != last) {
                captions << caption;
                // Taken after the caption is added, so the first one is -1 and does not clash with
                // data row 0.
                shown.push_back(-int(captions.size()));
                last = caption;
            }
            shown.push_back(order[i]);
        }
        order.swap(shown);
    }
    m_model->SetOrder(std::move(order), captions);
    ColumnsChanged();
    // Done after the model has its final rows and columns. With a single column there is nothing
    // to span.
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->DataRow(r) < 0 && m_model->columnCount() > 1) setSpan(r, 0, 1, m_model->columnCount());
    // The resets lost the current cell, so the cursor is put back on the data's record at its new
    // place.
    FollowDataCurrent(m_data->CurrentRow());
}

// ---- DevExpress views

TcxGridDBTableView::TcxGridDBTableView(TcxGrid *grid, const QString &name) : QObject(grid)
{
    setObjectName(name);
    // The site is the actual table and a child of the TcxGrid; the view only holds settings and
    // handlers and passes the table's events on with itself as the sender. The handlers are looked
    // up at each call, so they can be assigned at any time.
    m_site = new TcxGridSite(grid, name + "_Site");
    m_site->SortByTitleClick = true;
    m_site->m_view = this;
    m_site->OnDblClick = [this](QObject *) { if (OnDblClick) OnDblClick(this); };
    m_site->RowStyle = [this](QObject *, TGridDrawInfo &info) { if (OnGetContentStyle) OnGetContentStyle(this, info); };
}

TcxGridDBColumn *TcxGridDBTableView::CreateColumn(const QString &name, const QString &fieldName, const QString &caption,
                                                  int width)
{
    // The kind of view decides the kind of column. The site is the parent, which makes the column
    // a declared one.
    TcxGridDBColumn *c = qobject_cast<TcxGridDBBandedTableView *>(this)
                             ? new TcxGridDBBandedColumn(m_site, name, fieldName, caption)
                             : new TcxGridDBColumn(m_site, name, fieldName, caption);
    c->SetWidth(width);
    return c;
}

TGridColumn *TcxGridDBTableView::ColumnByName(const QString &name) const
{
    for (TGridColumn *c : Columns())
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

TcxGridDBBandedTableView::TcxGridDBBandedTableView(TcxGrid *grid, const QString &name) : TcxGridDBTableView(grid, name) {}

namespace {
// Band titles above the column titles, and summaries below the rows.
class TGridStrip : public QWidget {
public:
    TGridStrip(TcxGrid *grid, bool footer) : QWidget(grid), m_grid(grid), m_footer(footer) {}
protected:
    void paintEvent(QPaintEvent *) override
    {
        TcxGridDBTableView *view = m_grid->ActiveView();
        if (!view) return;
        TcxGridSite *site = view->Site();
        QPainter p(this);
        p.fillRect(rect(), QColor(240, 240, 240));
        p.setPen(QColor(160, 160, 160));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        const QList<TGridColumn *> cols = site->VisibleColumns();
        // Turns a section position of the table into one of this strip. The section positions
        // already include scrolling: a column at 120 with the table scrolled by 50 is drawn at 70.
        const int x0 = site->x() + site->frameWidth() - x();
        if (m_footer) {
            for (int i = 0; i < cols.size(); ++i) {
                // The text may still be missing while the totals are being worked out; the column
                // stays empty until FooterChanged repaints the strip.
                const QString t = site->FooterTextShown(cols[i]);
                if (t.isEmpty()) continue;
                const QRect r(x0 + site->horizontalHeader()->sectionViewportPosition(i), 0,
                              site->horizontalHeader()->sectionSize(i), height());
                p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, t);
            }
            return;
        }
        auto *banded = qobject_cast<TcxGridDBBandedTableView *>(view);
        if (!banded) return;
        for (int b = 0; b < banded->Bands.size(); ++b) {
            // A band reaches from the left edge of its first visible column to the right edge of
            // its last: columns at 0 and 80 with widths 80 and 60 give 0 to 140. The start values
            // leave left above right when no column belongs to the band, and it is then skipped.
            int left = INT_MAX, right = INT_MIN;
            for (int i = 0; i < cols.size(); ++i) {
                if (cols[i]->BandIndex != b) continue;
                const int pos = x0 + site->horizontalHeader()->sectionViewportPosition(i);
                left = std::min(left, pos);
                right = std::max(right, pos + site->horizontalHeader()->sectionSize(i));
            }
            if (left > right) continue;
            const QRect r(left, 0, right - left, height());
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.drawText(r, Qt::AlignCenter, banded->Bands[b].Caption);
        }
    }
private:
    TcxGrid *m_grid;
    bool m_footer;
};
} // namespace

TcxGrid::TcxGrid(QWidget *parent, const QString &name) : Control<QWidget>(parent)
{
    setObjectName(name);
    m_bands = new TGridStrip(this, false);
    m_footer = new TGridStrip(this, true);
}

void TcxGrid::SetActiveView(TcxGridDBTableView *view)
{
    m_view = view;
    // The previous view's table must not go on triggering the layout of this grid.
    disconnect(m_viewConnection);
    if (view) m_viewConnection = connect(view->Site(), &TCustomGrid::FooterChanged, this, [this] { Place(); });
    Place();
}

void TcxGrid::Place()
{
    if (!m_view) return;
    // With a font 14 high a strip takes 20 pixels, so a banded view with a footer in a grid 300
    // high leaves 260 for the table.
    const int strip = fontMetrics().height() + 6;
    const bool banded = qobject_cast<TcxGridDBBandedTableView *>(m_view) != nullptr;
    const bool footer = m_view->Site()->ShowFooter();
    const int top = banded ? strip : 0, bottom = footer ? strip : 0;
    m_bands->setVisible(banded);
    m_footer->setVisible(footer);
    m_bands->setGeometry(0, 0, width(), top);
    // A changed size makes the table emit FooterChanged, which calls this method again from
    // inside. It ends there, because setting the same geometry a second time sends no resize
    // event.
    m_view->Site()->setGeometry(0, top, width(), height() - top - bottom);
    m_footer->setGeometry(0, height() - bottom, width(), bottom);
    m_bands->update();
    m_footer->update();
}

void TcxGrid::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    Place();
}

// ---- navigator

TDBNavigator::TDBNavigator(QWidget *parent, const QString &name) : Control<QWidget>(parent)
{
    setObjectName(name);
    const QList<QPair<TNavigateBtn, QString>> all = {{nbFirst, "|<"}, {nbPrior, "<"}, {nbNext, ">"}, {nbLast, ">|"},
        {nbInsert, "+"}, {nbDelete, "-"}, {nbEdit, "^"}, {nbPost, "v"}, {nbCancel, "x"}, {nbRefresh, "@"}};
    for (const auto &[b, text] : all) {
        auto *button = new QToolButton(this);
        button->setText(text);
        // Without focus on the buttons, a click leaves the focus in the control the user was
        // working in.
        button->setFocusPolicy(Qt::NoFocus);
        // The button code is copied into the lambda, as the loop variable is gone by the time of
        // the click.
        connect(button, &QToolButton::clicked, this, [this, b = b] { Application()->Dispatch(this, [&] { BtnClick(b); }); });
        m_buttons.append({b, button});
    }
    SetVisibleButtons(m_visible);
}

void TDBNavigator::SetVisibleButtons(unsigned buttons)
{
    m_visible = buttons;
    int x = 0;
    for (auto &[b, button] : m_buttons) {
        // The value is a set of bits, one for each button. Visible buttons close up from the left,
        // so three of them stand at 0, 24 and 48 in the fixed order of the list.
        button->setVisible(buttons & b);
        if (buttons & b) { button->setGeometry(x, 0, 24, 24); x += 24; }
    }
}

QToolButton *TDBNavigator::Button(TNavigateBtn b) const
{
    for (const auto &[k, button] : m_buttons)
        if (k == b) return button;
    return nullptr;
}

void TDBNavigator::BtnClick(TNavigateBtn button)
{
    // A dataset behind the data source takes precedence. Without one, grid data given directly
    // serves insert and delete only, and the other buttons do nothing to the data.
    db::TDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    TGridData *data = m_data;
    switch (button) {
    case nbInsert:
        if (ds) ds->Insert(); else if (data) data->Insert();
        break;
    case nbDelete:
        // Anything but OK, closing the dialog included, leaves the record alone.
        if (ConfirmDelete && MessageDlg("Delete record?", mtConfirmation, mbOKCancel) != mrOk) break;
        if (ds) ds->Delete(); else if (data) data->Delete();
        break;
    case nbFirst: if (ds) ds->First(); break;
    case nbPrior: if (ds) ds->Prior(); break;
    case nbNext: if (ds) ds->Next(); break;
    case nbLast: if (ds) ds->Last(); break;
    case nbEdit: if (ds) ds->Edit(); break;
    case nbPost: if (ds) ds->Post(); break;
    case nbCancel: if (ds) ds->Cancel(); break;
    case nbRefresh: if (ds) { ds->Close(); ds->Open(); } break;
    }
    // Runs after the action, also when the delete was declined. An exception from the action skips
    // it.
    if (OnClick) OnClick(this, button);
}

// ---- control grid

TDBCtrlGrid::TDBCtrlGrid(QWidget *parent, const QString &name) : Control<QWidget>(parent), m_panel(new TPanel(this, name + "_Panel"))
{
    setObjectName(name);
    m_panel->setFrameShape(QFrame::Box);
}

TDBCtrlGrid::~TDBCtrlGrid() { delete m_ownData; }

void TDBCtrlGrid::SetDataSource(db::TDataSource *source) { BindDataSource(this, m_ownData, source); }

void TDBCtrlGrid::SetData(TGridData *data)
{
    if (m_data) disconnect(m_data, nullptr, this, nullptr);
    m_data = data;
    if (data) {
        connect(data, &TGridData::Reset, this, [this] { Follow(); });
        connect(data, &TGridData::CurrentChanged, this, [this] { Follow(); });
        connect(data, &TGridData::RowChanged, this, [this] { update(); });
    }
    Follow();
}

void TDBCtrlGrid::SetRowCount(int n)
{
    // At least one, since PanelHeight divides by it.
    m_rows = std::max(1, n);
    Follow();
}

int TDBCtrlGrid::PanelHeight() const { return height() / m_rows; }

int TDBCtrlGrid::PanelIndex() const
{
    const int cur = m_data ? m_data->CurrentRow() : -1;
    // Follow keeps the current record within the shown ones, so this lies between 0 and m_rows -
    // 1. Without a current record the live panel stays at the top.
    return cur < 0 ? 0 : cur - m_top;
}

void TDBCtrlGrid::SetPanelIndex(int i)
{
    if (!m_data || i < 0 || i >= m_rows) return;
    const int row = m_top + i;
    // A panel below the last record is ignored. The panel itself moves when the data answers with
    // CurrentChanged.
    if (row < m_data->RowCount()) m_data->SetCurrentRow(row);
}

// Keeps the current record on screen and the live panel on it.
void TDBCtrlGrid::Follow()
{
    // Scrolls by as little as needed. With four panels and the first showing record 2, moving to
    // record 7 makes 4 the first record and puts the live panel in the last place; moving to
    // record 1 makes 1 the first.
    const int cur = m_data ? m_data->CurrentRow() : -1;
    if (cur >= 0) {
        if (cur < m_top) m_top = cur;
        if (cur >= m_top + m_rows) m_top = cur - m_rows + 1;
    } else {
        m_top = 0;
    }
    m_panel->setGeometry(0, PanelIndex() * PanelHeight(), width(), PanelHeight());
    update();
}

void TDBCtrlGrid::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    Follow();
}

void TDBCtrlGrid::mousePressEvent(QMouseEvent *e)
{
    // A height of 100 with three panels gives 33 each, so a click at 99 gives 3, which
    // SetPanelIndex refuses. The divisor is held at 1 for a grid lower than its row count.
    const int i = int(e->position().y()) / std::max(1, PanelHeight());
    Application()->Dispatch(this, [&] { SetPanelIndex(i); });
}

void TDBCtrlGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int h = PanelHeight();
    if (!m_data) return;
    for (int i = 0; i < m_rows; ++i) {
        const int row = m_top + i;
        const QRect panel(0, i * h, width(), h);
        p.setPen(QColor(160, 160, 160));
        p.drawRect(panel.adjusted(0, 0, -1, -1));
        // The current record is shown by the live panel with its real controls, so nothing is
        // painted under it. Places past the last record keep only their frame.
        if (i == PanelIndex() || row >= m_data->RowCount()) continue;
        p.setPen(Qt::black);
        // The other records are pictures of the live panel: each data-bound control that is not
        // hidden is drawn as text at its own position, moved down by the panel's offset. Controls
        // without a data binding, such as plain labels, do not appear there.
        for (QObject *o : m_panel->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            auto *bound = dynamic_cast<TDataAware *>(o);
            if (!w || !bound || w->isHidden()) continue;
            const int field = m_data->FieldIndex(bound->DataField());
            const QRect r = w->geometry().translated(0, i * h);
            if (w->inherits("QLineEdit")) p.drawRect(r.adjusted(0, 0, -1, -1));
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, field < 0 ? QString() : m_data->Text(row, field));
        }
    }
}

} // namespace ui
