#pragma once
// The report preview: a viewer of prepared pages driven by a PreviewModel,
// and the window around it with page buttons, zoom, print and save as PDF.
#include "platform/report/PreviewModel.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Report.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;

namespace report {

class ReportViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    ReportViewer(const PreparedReport &report, PreviewModel &model, QWidget *parent = nullptr);
    PreviewModel &Model() const { return m_model; }
    const PreparedReport &Prepared() const { return m_report; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void scrollContentsBy(int, int) override;

private:
    void Sync();

    const PreparedReport &m_report;
    PreviewModel &m_model;
    bool m_syncing = false;
};

// Handles the keys of a preview on the model: Page Up/Down across pages,
// Ctrl+Home/End, Home/End, arrows. True when the key was one of them.
bool PreviewKey(PreviewModel &model, int key, Qt::KeyboardModifiers modifiers);

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(const PreparedReport &report, PrintSettings settings,
                  const PreviewOptions &options = {}, QWidget *parent = nullptr);

    PreviewModel &Model() { return m_model; }
    ReportViewer *Viewer() const { return m_viewer; }

    // Where "save as PDF" writes; a file dialog with PDF preselected unless
    // replaced. An empty answer cancels.
    std::function<QString(QWidget *parent, const QString &suggested)> AskPdfPath;

    void PrintReport();
    void SavePdf();

private:
    const PreparedReport &m_report;
    PrintSettings m_settings;
    PreviewModel m_model;
    ReportViewer *m_viewer;
    QSpinBox *m_pageBox;
    QComboBox *m_zoomBox;
    QLabel *m_status;
};

} // namespace report
