// Where the windows open and how their panes share the room: the first-start size, keeping a
// window inside the screen's usable area, placing a window over another, and a splitter
// whose panes keep their proportions when it grows or shrinks.
#pragma once

#include <QRect>
#include <QSplitter>

class QWidget;

/// The size of the main window on its first start: a good share of the usable area (three
/// quarters of its width, four fifths of its height), never more than the area.
QSize FirstStartSize(const QRect& available);
/// `frame` moved (and, when larger, shrunk) so that it lies wholly inside `available`.
QRect FitInto(const QRect& frame, const QRect& available);
/// The usable area (without panels and docks) of the screen that shows `w`, or of the
/// primary screen.
QRect UsableArea(const QWidget* w);
/// Moves and, where needed, shrinks the top-level window `w` so that its frame, title bar
/// included, lies inside the usable area of its screen.
void KeepInsideScreen(QWidget* w);
/// Centres the top-level window `w` over `over` (when given and visible), then keeps it
/// inside the screen.
void PlaceOver(QWidget* w, const QWidget* over);

/// A splitter whose panes keep their shares of the room when the splitter is resized (a
/// plain splitter gives all the change to the stretching pane).
class ProportionalSplitter : public QSplitter {
    Q_OBJECT
public:
    using QSplitter::QSplitter;
    /// The first pane's share of the room of the two panes (0 to 1); 0 while a pane is hidden
    /// or there is no room.
    double FirstShare() const;
    /// Gives the first pane `share` of the room (clamped to 0..1).
    void SetFirstShare(double share);

protected:
    void resizeEvent(QResizeEvent* event) override;
};
