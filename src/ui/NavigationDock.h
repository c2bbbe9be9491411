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

    QToolBar* TBNavigation;
    QToolBar* TBHiddenInfo;
    QToolButton* NewMSG;
    QToolButton* ReplyMSG;
    QToolButton* ForwardMSG;
    QToolButton* WriteMSG;
    QToolButton* AttachFile;
    QToolButton* PrintMSG;
    QToolButton* DelMSG;
    QToolButton* BackMSG;
    QToolButton* NextMSG;
    QToolButton* ToolbarButton971;
    /// Dropped down by ReplyMSG and ForwardMSG; their items are added by the window.
    QMenu* ReplyMenu;
    QMenu* ForwardMenu;

signals:
    /// The navigation toolbar's own close button was clicked.
    void CloseClicked();
};
