/*
 * Computes rectangles within a screen's usable area and applies them to windows. PlaceOver centres
 * a window and passes it to KeepInsideScreen, which gets the area from UsableArea, fits the whole
 * frame with FitInto and touches the window only when the result differs. Separately,
 * ProportionalSplitter reads the first pane's share before a resize and sets it again afterwards.
 * Nothing is remembered between calls.
 */
#include "ui/WindowPlacement.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

QSize FirstStartSize(const QRect& available) {
    return QSize(available.width() * 3 / 4, available.height() * 4 / 5);
}

QRect FitInto(const QRect& frame, const QRect& available) {
    QRect r = frame;
    r.setWidth(std::min(r.width(), available.width()));
    r.setHeight(std::min(r.height(), available.height()));
    // The size is cut first, so these moves can bring every edge inside. With an area of x 0 to
    // 999, a frame 100 wide at 950 ends at 1049 and is moved back to 900.
    if (r.right() > available.right())
        r.moveRight(available.right());
    if (r.bottom() > available.bottom())
        r.moveBottom(available.bottom());
    if (r.left() < available.left())
        r.moveLeft(available.left());
    if (r.top() < available.top())
        r.moveTop(available.top());
    return r;
}

QRect UsableArea(const QWidget* w) {
    const QScreen* screen = w ? w->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void KeepInsideScreen(QWidget* w) {
    const QRect available = UsableArea(w);
    if (available.isEmpty() || w->isMaximized() || w->isFullScreen())
        return;
    // The frame holds the title bar and the borders around the client area.
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    const QMargins border(client.left() - frame.left(), client.top() - frame.top(),
                          frame.right() - client.right(), frame.bottom() - client.bottom());
    const QRect fitted = FitInto(frame, available);
    if (fitted == frame)
        return;
    // resize() takes the size without the frame but move() takes the frame's corner, so the
    // borders are taken off for the size only.
    const QRect inner = fitted.marginsRemoved(border);
    w->resize(inner.size());
    w->move(fitted.topLeft());
}

void PlaceOver(QWidget* w, const QWidget* over) {
    if (over && over->isVisible()) {
        QRect r = w->frameGeometry();
        r.moveCenter(over->frameGeometry().center());
        w->move(r.topLeft());
    }
    KeepInsideScreen(w);
}

double ProportionalSplitter::FirstShare() const {
    const QList<int> s = sizes();
    if (s.size() != 2 || s[0] <= 0 || s[1] <= 0)
        return 0;
    return static_cast<double>(s[0]) / (s[0] + s[1]);
}

void ProportionalSplitter::SetFirstShare(double share) {
    const QList<int> s = sizes();
    if (s.size() != 2)
        return;
    int total = s[0] + s[1];
    if (total <= 0)
        total = (orientation() == Qt::Horizontal ? width() : height()) - handleWidth();
    // The second pane gets the remainder, so rounding loses no pixel: 0.3 of 201 gives 60 and 141.
    const int first = static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * total));
    setSizes({first, total - first});
}

void ProportionalSplitter::resizeEvent(QResizeEvent* e) {
    // Read before the base handler, which shares out the new room in its own way. A share of 0
    // means there is no proportion to restore.
    const double share = FirstShare();
    QSplitter::resizeEvent(e);
    if (share > 0)
        SetFirstShare(share);
}
