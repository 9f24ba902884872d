#pragma once
// Navigation and zoom of a preview, kept apart from the widgets so that it
// can be driven and checked without a screen. Sizes are screen pixels; a
// page at 100 % is its size in design pixels.
#include "platform/report/Report.h"

#include <QObject>
#include <QSizeF>
#include <QStringList>

namespace report {

class PreviewModel : public QObject {
    Q_OBJECT
public:
    static constexpr double kGap = 10;        // grey border around the page
    static constexpr int kScrollStep = 20;    // one step of a scroll bar
    static constexpr int kPageSteps = 10;     // Page Up / Page Down

    explicit PreviewModel(QObject *parent = nullptr) : QObject(parent) {}

    void SetPages(int count, QSizeF pageSize);
    int PageCount() const { return m_count; }
    int Page() const { return m_page; }       // 1-based
    QSizeF PageSize() const { return m_pageSize; }

    void First() { GoTo(1); }
    void Prior() { GoTo(m_page - 1); }
    void Next() { GoTo(m_page + 1); }
    void Last() { GoTo(m_count); }
    // Clamped to the pages there are.
    void GoTo(int page);

    // The zoom list of the preview, in its order.
    static QStringList ZoomChoices();
    void SetZoomChoice(int index);
    // The first entry of the list that gives the current zoom, or -1.
    int ZoomChoice() const;
    bool IsZoomChoice(int index) const;
    void SetZoom(ZoomMode mode, int percent = 100);
    ZoomMode Zoom() const { return m_zoom; }
    // Screen pixels per design pixel.
    double Scale() const;
    int ZoomPercent() const;

    void SetViewport(QSizeF size);
    QSizeF Viewport() const { return m_viewport; }
    QSizeF ContentSize() const;
    double ScrollX() const { return m_x; }
    double ScrollY() const { return m_y; }
    double MaxScrollX() const;
    double MaxScrollY() const;
    void SetScroll(double x, double y);

    // Keys of the preview.
    void LineUp() { SetScroll(m_x, m_y - kScrollStep); }
    void LineDown() { SetScroll(m_x, m_y + kScrollStep); }
    void LineLeft() { SetScroll(m_x - kScrollStep, m_y); }
    void LineRight() { SetScroll(m_x + kScrollStep, m_y); }
    void PageUpKey();
    void PageDownKey();
    void HomeKey() { SetScroll(m_x, 0); }
    void EndKey() { SetScroll(m_x, MaxScrollY()); }

    QString StatusText() const;

signals:
    void PageChanged(int page);
    void StatusChanged(const QString &status);
    void Changed();

private:
    void Show(int page, double y);

    int m_count = 0;
    int m_page = 1;
    QSizeF m_pageSize{A4SizePx(Orientation::Portrait)};
    ZoomMode m_zoom = ZoomMode::PageWidth;
    int m_percent = 100;
    QSizeF m_viewport{800, 600};
    double m_x = 0, m_y = 0;
};

} // namespace report
