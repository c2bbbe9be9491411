// The toolbar dock above the subject list: the navigation toolbar with its message buttons
// and the drop-down reply and forward menus, and the small toolbar of the hidden-info toggle.
#pragma once

#include <QWidget>

class QMenu;
class QToolBar;
class QToolButton;

class NavigationDock : public QWidget {
    Q_OBJECT
public:
    explicit NavigationDock(QWidget* parent = nullptr);

    QToolBar* navigationToolbar;
    QToolBar* hiddenInfoToolbar;
    QToolButton* newMessageButton;
    QToolButton* replyButton;
    QToolButton* forwardButton;
    QToolButton* writeToFileButton;
    QToolButton* attachFileButton;
    QToolButton* printButton;
    QToolButton* deleteMessageButton;
    QToolButton* previousMessageButton;
    QToolButton* nextMessageButton;
    QToolButton* hiddenInfoButton;
    /// Dropped down by replyButton and forwardButton; their items are added by the window.
    QMenu* replyMenu;
    QMenu* forwardMenu;

signals:
    /// The navigation toolbar's own close button was clicked.
    void CloseClicked();
};
