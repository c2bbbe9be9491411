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
    setObjectName(Q("NavigationDock"));
    auto* navLayout = new QHBoxLayout(this);
    navLayout->setContentsMargins(2, 1, 2, 1);
    navLayout->setSpacing(4);
    TBNavigation = new QToolBar(Q("Navigation Toolbar"));
    TBNavigation->setObjectName(Q("TBNavigation"));
    TBNavigation->setMovable(false);
    TBNavigation->setIconSize(QSize(24, 24));
    auto button = [this](const char* name, Glyph glyph, const char* hint) {
        auto* b = new QToolButton;
        b->setObjectName(Q(name));
        b->setIcon(GlyphIcon(glyph));
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(kButtonSize, kButtonSize);
        b->setToolTip(Q(hint));
        b->setAutoRaise(true);
        TBNavigation->addWidget(b);
        return b;
    };
    NewMSG = button("NewMSG", Glyph::NewMsg, "Create new message      (Ins)");
    ReplyMSG = button("ReplyMSG", Glyph::Reply, "Reply to the message       (Q)");
    ForwardMSG =
        button("ForwardMSG", Glyph::Forward, "Forward, copy, move selected message       (M)");
    WriteMSG = button("WriteMSG", Glyph::WriteFile, "Write message to file");
    AttachFile = button("AttachFile", Glyph::Attach, "Attach file...");
    PrintMSG = button("PrintMSG", Glyph::Print, "Print this message");
    PrintMSG->setEnabled(false);
    TBNavigation->addSeparator();
    DelMSG = button("DelMSG", Glyph::Delete, "Delete selected messge          (Del)");
    TBNavigation->addSeparator();
    BackMSG = button("BackMSG", Glyph::Back, "Go to previous message");
    NextMSG = button("NextMSG", Glyph::Next, "Go to next message");
    // The toolbar's own close button, set apart from the commands.
    TBNavigation->addSeparator();
    auto* closeNav = new QToolButton;
    closeNav->setObjectName(Q("TBNavigationCloseButton"));
    closeNav->setIcon(GlyphIcon(Glyph::Close));
    closeNav->setIconSize(QSize(12, 12));
    closeNav->setAutoRaise(true);
    closeNav->setToolTip(Q("Close"));
    TBNavigation->addWidget(closeNav);
    connect(closeNav, &QToolButton::clicked, this, &NavigationDock::CloseClicked);

    TBHiddenInfo = new QToolBar;
    TBHiddenInfo->setObjectName(Q("TBHiddenInfo"));
    TBHiddenInfo->setMovable(false);
    ToolbarButton971 = new QToolButton;
    ToolbarButton971->setObjectName(Q("ToolbarButton971"));
    ToolbarButton971->setIcon(GlyphIcon(Glyph::HiddenInfo));
    ToolbarButton971->setIconSize(QSize(24, 24));
    ToolbarButton971->setFixedSize(kButtonSize, kButtonSize);
    ToolbarButton971->setAutoRaise(true);
    ToolbarButton971->setToolTip(Q("Hidden info (Kludges Ctrl-H)"));
    TBHiddenInfo->addWidget(ToolbarButton971);

    navLayout->addWidget(TBNavigation);
    navLayout->addWidget(TBHiddenInfo);
    navLayout->addStretch(1);

    ReplyMenu = new QMenu(this);
    ReplyMenu->setObjectName(Q("ReplyMenu"));
    ForwardMenu = new QMenu(this);
    ForwardMenu->setObjectName(Q("ForwardMenu"));
    for (QToolButton* b : {ReplyMSG, ForwardMSG}) {
        b->setPopupMode(QToolButton::InstantPopup);
        b->setStyleSheet(Q("QToolButton::menu-indicator { image: none; width: 0px; }"));
    }
    ReplyMSG->setMenu(ReplyMenu);
    ForwardMSG->setMenu(ForwardMenu);
}
