/*
 * Builds a row of two toolbars: message commands with a close button, and the hidden-info button.
 * The constructor wires up just the close click, which it passes on as CloseClicked, and the menus
 * of the reply and forward buttons. The command buttons and the two menus are public members, so
 * the owner can connect and fill them.
 */
#include "ui/NavigationDock.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "ui/Glyphs.h"

namespace {

constexpr int kButtonSize = 31;

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

NavigationDock::NavigationDock(QWidget* parent) : QWidget(parent) {
    setObjectName(Q("navigationDock"));
    auto* navLayout = new QHBoxLayout(this);
    navLayout->setContentsMargins(2, 1, 2, 1);
    navLayout->setSpacing(4);
    navigationToolbar = new QToolBar(Q("Navigation Toolbar"));
    navigationToolbar->setObjectName(Q("navigationToolbar"));
    navigationToolbar->setMovable(false);
    navigationToolbar->setIconSize(QSize(24, 24));
    // Each call appends to the toolbar, so the order of the calls below is the order on screen.
    // The button is created without a parent because addWidget hands it to the toolbar.
    auto button = [this](const char* name, Glyph glyph, const char* hint) {
        auto* b = new QToolButton;
        b->setObjectName(Q(name));
        b->setIcon(GlyphIcon(glyph));
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(kButtonSize, kButtonSize);
        b->setToolTip(Q(hint));
        b->setAutoRaise(true);
        navigationToolbar->addWidget(b);
        return b;
    };
    newMessageButton = button("newMessageButton", Glyph::NewMsg, "Create new message      (Ins)");
    replyButton = button("replyButton", Glyph::Reply, "Reply to the message       (Q)");
    forwardButton =
        button("forwardButton", Glyph::Forward, "Forward, copy, move selected message       (M)");
    writeToFileButton = button("writeToFileButton", Glyph::WriteFile, "Write message to file");
    attachFileButton = button("attachFileButton", Glyph::Attach, "Attach file...");
    printButton = button("printButton", Glyph::Print, "Print this message");
    // Starts greyed out and stays so until code outside the constructor enables it.
    printButton->setEnabled(false);
    navigationToolbar->addSeparator();
    deleteMessageButton =
        button("deleteMessageButton", Glyph::Delete, "Delete selected message          (Del)");
    navigationToolbar->addSeparator();
    previousMessageButton = button("previousMessageButton", Glyph::Back, "Go to previous message");
    nextMessageButton = button("nextMessageButton", Glyph::Next, "Go to next message");
    // The toolbar's own close button, set apart from the commands.
    navigationToolbar->addSeparator();
    // Not made with the helper: it has a smaller icon and no fixed size. No member keeps it, but
    // it can be found by its object name.
    auto* closeNav = new QToolButton;
    closeNav->setObjectName(Q("navigationCloseButton"));
    closeNav->setIcon(GlyphIcon(Glyph::Close));
    closeNav->setIconSize(QSize(12, 12));
    closeNav->setAutoRaise(true);
    closeNav->setToolTip(Q("Close"));
    navigationToolbar->addWidget(closeNav);
    // The dock does not hide itself; it reports the click and leaves the reaction to the receiver.
    connect(closeNav, &QToolButton::clicked, this, &NavigationDock::CloseClicked);

    hiddenInfoToolbar = new QToolBar;
    hiddenInfoToolbar->setObjectName(Q("hiddenInfoToolbar"));
    hiddenInfoToolbar->setMovable(false);
    hiddenInfoButton = new QToolButton;
    hiddenInfoButton->setObjectName(Q("hiddenInfoButton"));
    hiddenInfoButton->setIcon(GlyphIcon(Glyph::HiddenInfo));
    hiddenInfoButton->setIconSize(QSize(24, 24));
    hiddenInfoButton->setFixedSize(kButtonSize, kButtonSize);
    hiddenInfoButton->setAutoRaise(true);
    hiddenInfoButton->setToolTip(Q("Hidden info (Kludges Ctrl-H)"));
    hiddenInfoToolbar->addWidget(hiddenInfoButton);

    navLayout->addWidget(navigationToolbar);
    navLayout->addWidget(hiddenInfoToolbar);
    navLayout->addStretch(1);

    // Parented to the dock, because setMenu does not take ownership of a menu.
    replyMenu = new QMenu(this);
    replyMenu->setObjectName(Q("replyMenu"));
    forwardMenu = new QMenu(this);
    forwardMenu->setObjectName(Q("forwardMenu"));
    for (QToolButton* b : {replyButton, forwardButton}) {
        // InstantPopup opens the menu on the press, and the button's own action is not triggered,
        // so commands belong on the menu items.
        b->setPopupMode(QToolButton::InstantPopup);
        b->setStyleSheet(Q("QToolButton::menu-indicator { image: none; width: 0px; }"));
    }
    replyButton->setMenu(replyMenu);
    forwardButton->setMenu(forwardMenu);
}
