// The visible bar between the panes.

#include "frame/smartsplitter.h"

#include <QEvent>
#include <QPainter>
#include <QSplitterHandle>

namespace {
class CSplitterBar : public QSplitterHandle
{
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour follows underMouse, which is kept current by the WA_Hover that createHandle
        // sets and the repaint in event().
        painter.fillRect(rect(), underMouse() ? QColor(120, 140, 180) : QColor(170, 170, 170));
        // A grip of dots in the middle says it can be dragged.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(70, 70, 70));
        // Seven 2×2 dots, 6 pixels apart and centred; at a height of 100 they run from y = 32 to y
        // = 68, and at the 5-pixel width x = 1.
        const int x = width() / 2 - 1;
        for (int i = -3; i <= 3; ++i)
            painter.drawRect(x, height() / 2 + i * 6, 2, 2);
    }
    bool event(QEvent *e) override
    {
        // Entering or leaving changes underMouse, so the bar repaints to switch colour.
        if (e->type() == QEvent::Enter || e->type() == QEvent::Leave)
            update();
        return QSplitterHandle::event(e);
    }
};
} // namespace

QSplitterHandle *CSmartSplitterWnd::createHandle()
{
    auto *bar = new CSplitterBar(orientation(), this);
    bar->setAttribute(Qt::WA_Hover);
    return bar;
}
