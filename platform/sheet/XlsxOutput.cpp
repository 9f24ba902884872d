// Writing the workbook through libxlsxwriter: it lays out the XLSX parts, we
// hand it the cells, the formulas with the results we computed, and the names.
#include "platform/sheet/WorkbookData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace sheet {

namespace {

constexpr int MaxCellText = 32767;  // Excel's limit for a cell's text

// Owns one libxlsxwriter workbook from construction to close. A failed cell, sheet or name does
// not stop the writing: check notes it and close raises it, so a caller that leaves out close
// never hears of it.
class Writer {
public:
    Writer(const QString &fileName, SheetExists exists) : m_fileName(fileName), m_exists(std::move(exists))
    {
        // Checked here too, so that the library does not complain on stderr.
        const QFileInfo info(fileName);
        if (fileName.isEmpty() || !info.absoluteDir().exists() || info.isDir())
            throw rtl::EInOutError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
        m_book = workbook_new(fileName.toUtf8().constData());
        if (!m_book)
            throw rtl::EInOutError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
    }
    // The book is still open here when an exception came before close; closing it releases what
    // the library holds.
    ~Writer()
    {
        if (m_book)
            workbook_close(m_book);
    }

    void check(lxw_error e, const QString &what)
    {
        // Keeps the first failure and ignores later ones, so the message names the place where the
        // trouble began.
        if (e != LXW_NO_ERROR && m_failure.isEmpty())
            m_failure = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(lxw_strerror(e)));
    }

    lxw_format *format(const QColor &color)
    {
        if (!color.isValid())
            return nullptr;
        // The alpha part is masked off, so colours that differ only in transparency share one
        // format.
        const QRgb rgb = color.rgb() & 0xFFFFFF;
        // A reference to the map's own slot: a colour not seen before gives a null slot, and
        // assigning f below fills it. A thousand red cells thus use a single format.
        lxw_format *&f = m_formats[rgb];
        if (!f) {
            f = workbook_add_format(m_book);
            format_set_font_color(f, lxw_color_t(rgb));
        }
        return f;
    }

    void sheet(const SheetData &s)
    {
        lxw_worksheet *ws = workbook_add_worksheet(m_book, s.name.toUtf8().constData());
        // The cells of a refused sheet are skipped, and the failure noted here still makes close
        // throw.
        if (!ws) {
            check(LXW_ERROR_PARAMETER_VALIDATION, QStringLiteral("sheet '%1'").arg(s.name));
            return;
        }
        for (const auto &[key, cell] : s.cells)
            write(ws, lxw_row_t(key.first), lxw_col_t(key.second), cell);
    }

    void write(lxw_worksheet *ws, lxw_row_t row, lxw_col_t col, const CellData &c)
    {
        lxw_format *f = format(c.color);
        lxw_error e;
        if (c.formula) {
            const QByteArray formula = RenderFormula(*c.formula, m_exists).toUtf8();
            // The result is stored beside the formula for programs that show a file without
            // calculating it. It is current because SaveToFile calls ensureCalculated first.
            const Value &r = c.cached;
            if (r.IsNumber() || r.IsBoolean())
                e = worksheet_write_formula_num(ws, row, col, formula.constData(), f, r.number());
            else
                e = worksheet_write_formula_str(ws, row, col, formula.constData(), f,
                                                r.ToString().left(MaxCellText).toUtf8().constData());
        } else {
            const Value &v = c.constant;
            switch (v.kind()) {
            case Value::Kind::Number: e = worksheet_write_number(ws, row, col, v.number(), f); break;
            case Value::Kind::Boolean: e = worksheet_write_boolean(ws, row, col, v.boolean(), f); break;
            case Value::Kind::Text:
                // Cut to the limit because the library refuses a longer string, and that one error
                // would fail the whole save.
                e = worksheet_write_string(ws, row, col, v.text().left(MaxCellText).toUtf8().constData(), f);
                break;
            default:
                // A blank cell is written only when it carries a format.
                e = f ? worksheet_write_blank(ws, row, col, f) : LXW_NO_ERROR;
                break;
            }
        }
        // Gives the position in the usual notation: row 0 and column 1 are reported as cell B1.
        check(e, QStringLiteral("cell %1%2").arg(ColumnLetter(int(col))).arg(row + 1));
    }

    void name(const NameData &n)
    {
        // The "=" added here is the byte that MaxDefinitionBytes leaves room for.
        const QByteArray formula = (QLatin1Char('=') + RenderFormula(*n.definition, m_exists)).toUtf8();
        check(workbook_define_name(m_book, n.name.toUtf8().constData(), formula.constData()),
              QStringLiteral("name %1").arg(n.name));
    }

    void close()
    {
        // The library puts the file together in this call, so a full disk shows up here and not in
        // the calls before.
        const lxw_error e = workbook_close(m_book);
        // Cleared before the throw below, or the destructor would close the same workbook a second
        // time.
        m_book = nullptr;
        check(e, QStringLiteral("file \"%1\"").arg(m_fileName));
        if (!m_failure.isEmpty())
            throw rtl::EInOutError(QStringLiteral("Cannot write the workbook: %1").arg(m_failure));
    }

private:
    QString m_fileName;
    SheetExists m_exists;
    lxw_workbook *m_book = nullptr;
    std::map<QRgb, lxw_format *> m_formats;
    QString m_failure;
};

} // namespace

void Workbook::SaveToFile(const QString &fileName) const
{
    d->ensureCalculated();
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || info.isDir())
        throw rtl::EInOutError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
    // Written under a private name of our own beside the file (0600, created
    // exclusively), then renamed over it: nobody reads half a workbook, and a
    // link planted at the name is replaced, never written through.
    QByteArray partial = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    // Replaces the Xs in partial with a unique ending. The descriptor is closed at once because
    // the library opens the file by its name.
    const int fd = ::mkstemp(partial.data());
    if (fd < 0)
        throw rtl::EInOutError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
    ::close(fd);
    try {
        // If something below throws, w is destroyed before the handler runs, so the library has
        // let go of the file when it is unlinked.
        Writer w(QFile::decodeName(partial), [this](const QString &sheet) { return d->sheetIndex(sheet) >= 0; });
        for (const auto &s : d->sheets)
            w.sheet(*s);
        for (const auto &n : d->names)
            w.name(n);
        // Has to precede the rename: until it returns, the file is incomplete and the noted
        // failures have not been raised.
        w.close();
        if (std::rename(partial.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0)
            throw rtl::EInOutError(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
    } catch (...) {
        ::unlink(partial.constData());
        throw;
    }
}

} // namespace sheet
