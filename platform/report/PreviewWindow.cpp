#include "platform/report/PreviewWindow.h"

#include "platform/report/Printing.h"
#include "platform/rtl/Exceptions.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

ReportViewer::ReportViewer(const PreparedReport &report, PreviewModel &model, QWidget *parent)
    : QAbstractScrollArea(parent), m_report(report), m_model(model)
{
    setObjectName(QStringLiteral("viewer"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(PreviewModel::kScrollStep);
    horizontalScrollBar()->setSingleStep(PreviewModel::kScrollStep);
    connect(&m_model, &PreviewModel::Changed, this, &ReportViewer::Sync);
    Sync();
}

void ReportViewer::Sync()
{
    m_syncing = true;
    horizontalScrollBar()->setRange(0, int(m_model.MaxScrollX()));
    verticalScrollBar()->setRange(0, int(m_model.MaxScrollY()));
    horizontalScrollBar()->setPageStep(int(m_model.Viewport().width()));
    verticalScrollBar()->setPageStep(int(m_model.Viewport().height()));
    horizontalScrollBar()->setValue(int(m_model.ScrollX()));
    verticalScrollBar()->setValue(int(m_model.ScrollY()));
    m_syncing = false;
    viewport()->update();
}

void ReportViewer::scrollContentsBy(int, int)
{
    if (!m_syncing)
        m_model.SetScroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->update();
}

void ReportViewer::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    m_model.SetViewport(viewport()->size());
}

void ReportViewer::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(128, 128, 128));
    if (m_report.PageCount() == 0)
        return;
    const double scale = m_model.Scale();
    const QSizeF page = m_model.PageSize() * scale;
    const QSizeF content = m_model.ContentSize();
    const QSizeF view = m_model.Viewport();
    // Narrower than the window: centred; wider: scrolled.
    const double x = content.width() < view.width() ? (view.width() - page.width()) / 2
                                                    : PreviewModel::kGap - m_model.ScrollX();
    const double y = content.height() < view.height() ? (view.height() - page.height()) / 2
                                                      : PreviewModel::kGap - m_model.ScrollY();
    const QRectF sheet(QPointF(x, y), page);
    p.fillRect(sheet.translated(3, 3), QColor(64, 64, 64));
    p.fillRect(sheet, Qt::white);
    p.translate(sheet.topLeft());
    p.setClipRect(QRectF(QPointF(0, 0), page));
    m_report.Paint(p, m_model.Page() - 1, scale);
}

bool PreviewKey(PreviewModel &model, int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_PageUp: model.PageUpKey(); return true;
    case Qt::Key_PageDown: model.PageDownKey(); return true;
    case Qt::Key_Home: ctrl ? model.First() : model.HomeKey(); return true;
    case Qt::Key_End: ctrl ? model.Last() : model.EndKey(); return true;
    case Qt::Key_Up: model.LineUp(); return true;
    case Qt::Key_Down: model.LineDown(); return true;
    case Qt::Key_Left: model.LineLeft(); return true;
    case Qt::Key_Right: model.LineRight(); return true;
    default: return false;
    }
}

void ReportViewer::keyPressEvent(QKeyEvent *e)
{
    if (!PreviewKey(m_model, e->key(), e->modifiers()))
        QAbstractScrollArea::keyPressEvent(e);
}

namespace {

QToolButton *Button(QWidget *parent, QHBoxLayout *bar, const char *name, const QString &text,
                    const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

// The page box goes to the page typed when Enter is pressed or it loses
// the focus, and passes the preview's keys on to the model.
class PageKeys : public QObject {
public:
    PageKeys(PreviewModel &model, QObject *parent) : QObject(parent), m_model(model) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() != Qt::Key_Up && k->key() != Qt::Key_Down
                && PreviewKey(m_model, k->key(), k->modifiers()))
                return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    PreviewModel &m_model;
};

} // namespace

PreviewWindow::PreviewWindow(const PreparedReport &report, PrintSettings settings,
                             const PreviewOptions &options, QWidget *parent)
    : QDialog(parent), m_report(report), m_settings(std::move(settings))
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(report.Title().isEmpty() ? QStringLiteral("Visualização") : report.Title());
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);

    QToolButton *first = Button(this, bar, "first", QStringLiteral("|<"), QStringLiteral("Primeira página"));
    QToolButton *prior = Button(this, bar, "prior", QStringLiteral("<"), QStringLiteral("Página anterior"));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("page"));
    m_pageBox->setToolTip(QStringLiteral("Ir para a página ..."));
    m_pageBox->setAlignment(Qt::AlignCenter);
    m_pageBox->setRange(1, std::max(1, report.PageCount()));
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->installEventFilter(new PageKeys(m_model, this));
    bar->addWidget(m_pageBox);
    QToolButton *next = Button(this, bar, "next", QStringLiteral(">"), QStringLiteral("Próxima página"));
    QToolButton *last = Button(this, bar, "last", QStringLiteral(">|"), QStringLiteral("Última página"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("zoom"));
    m_zoomBox->addItems(PreviewModel::ZoomChoices());
    bar->addWidget(m_zoomBox);
    QToolButton *print = Button(this, bar, "print", QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"));
    QToolButton *save = Button(this, bar, "savePdf", QStringLiteral("Salvar &PDF"), QStringLiteral("Salvar como PDF"));
    QToolButton *close = Button(this, bar, "close", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
    bar->addStretch();

    m_viewer = new ReportViewer(report, m_model, this);
    layout->addWidget(m_viewer, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    layout->addWidget(m_status);

    const QSizeF pageSize = report.PageCount() > 0 ? report.Page(0).Size() : A4SizePx(Orientation::Portrait);
    m_model.SetPages(report.PageCount(), pageSize);
    m_model.SetZoom(options.zoom, options.percent);
    m_zoomBox->setCurrentIndex(std::max(0, m_model.ZoomChoice()));
    m_status->setText(m_model.StatusText());

    connect(first, &QToolButton::clicked, &m_model, &PreviewModel::First);
    connect(prior, &QToolButton::clicked, &m_model, &PreviewModel::Prior);
    connect(next, &QToolButton::clicked, &m_model, &PreviewModel::Next);
    connect(last, &QToolButton::clicked, &m_model, &PreviewModel::Last);
    connect(m_pageBox, &QSpinBox::valueChanged, &m_model, &PreviewModel::GoTo);
    connect(&m_model, &PreviewModel::PageChanged, m_pageBox, [this](int page) {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(page);
    });
    connect(&m_model, &PreviewModel::StatusChanged, m_status, &QLabel::setText);
    connect(&m_model, &PreviewModel::Changed, m_zoomBox, [this] {
        if (m_model.ZoomChoice() >= 0 && !m_model.IsZoomChoice(m_zoomBox->currentIndex()))
            m_zoomBox->setCurrentIndex(m_model.ZoomChoice());
    });
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        m_model.SetZoomChoice(index);
        m_pageBox->setFocus();
    });
    connect(print, &QToolButton::clicked, this, &PreviewWindow::PrintReport);
    connect(save, &QToolButton::clicked, this, &PreviewWindow::SavePdf);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);

    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this, [this] { PrintReport(); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this, [this] { m_pageBox->setFocus(); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this, [this] { m_zoomBox->setFocus(); });

    AskPdfPath = [](QWidget *parent, const QString &suggested) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Salvar como PDF"), suggested,
                                            QStringLiteral("Arquivo PDF (*.pdf)"));
    };

    if (options.geometry) {
        setGeometry(*options.geometry);
    } else {
        resize(900, 700);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    m_pageBox->setFocus();
}

void PreviewWindow::PrintReport()
{
    try {
        PrinterSystem::Current().Print(m_report, m_settings);
    } catch (const rtl::Exception &e) {
        QMessageBox::warning(this, windowTitle(), e.Message());
    }
}

void PreviewWindow::SavePdf()
{
    QString name = m_report.Title().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("relatorio");
    // A title is no path: separators and reserved characters do not reach the name.
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : name)
        if (reserved.contains(c) || c.unicode() < 32)
            c = QChar('_');
    const QString path = AskPdfPath(this, QDir::home().filePath(name + QStringLiteral(".pdf")));
    if (path.isEmpty())
        return;
    try {
        m_report.ExportPdf(path);
    } catch (const rtl::Exception &e) {
        QMessageBox::warning(this, windowTitle(), e.Message());
    }
}

} // namespace report
