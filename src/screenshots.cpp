// Renders the pictures of the README: the main window on a demo home with a message open, and
// the composer answering it, each into a PNG file. Run by scripts/screenshots.sh under the
// offscreen platform; it opens the real windows and draws them as they are.
#include <cstdio>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>

#include "compose/Template.h"
#include "config/Config.h"
#include "config/Home.h"
#include "model/DateTime.h"
#include "ui/Application.h"
#include "ui/AreaTreeView.h"
#include "ui/Composer.h"
#include "ui/MainWindow.h"
#include "ui/QtText.h"
#include "ui/SubjectList.h"

namespace {

/// The node of the area named `name` in `tree`, searched depth first; null when none.
const AreaNode* FindAreaNode(const AreaNodeList& tree, const std::string& name) {
    for (const auto& node : tree) {
        if (node->IsFolder) {
            if (const AreaNode* found = FindAreaNode(node->Children, name))
                return found;
        } else if (node->Echo && node->Echo->Name == name) {
            return node.get();
        }
    }
    return nullptr;
}

bool Save(QWidget& window, const QString& file) {
    QApplication::processEvents();
    if (!window.grab().save(file, "PNG")) {
        std::fprintf(stderr, "runel-screenshots: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: runel-screenshots HOME DIR\n"
                   "Draws the main window on the Runel home HOME (a demo home) and the composer\n"
                   "into DIR/main-window.png and DIR/composer.png.\n",
                   stderr);
        return 1;
    }
    Randomize();
    QApplication app(argc, argv);
    SetUpApplication();
    static QtDateFormatter dateFormatter;
    SetDateFormatter(&dateFormatter);
    SetRunelHome(QFile::encodeName(QString::fromLocal8Bit(argv[1])).toStdString());
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);

    int status = 0;
    {
        // The demo's one profile, as "-U1" names it.
        MainWindow window({QStringLiteral("runel"), QStringLiteral("-U1")});
        window.show();
        // After the first show, which fits the window into the screen it opens on.
        window.resize(1100, 780);
        const AreaNode* talk =
            CurrentUser ? FindAreaNode(CurrentUser->AreaTree, "DEMO.TALK") : nullptr;
        if (!talk) {
            std::fputs("runel-screenshots: the home has no area DEMO.TALK (make it with "
                       "runel-cli demo)\n",
                       stderr);
            return 2;
        }
        window.areaTree->expandAll();
        window.areaTree->SelectNode(talk);
        window.subjectList->SelectRow(7);
        window.subjectList->setFocus();
        if (!Save(window, out + QStringLiteral("/main-window.png")))
            status = 2;

        window.ReplyToSenderClick();
        QApplication::processEvents();
        Composer* composer = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<Composer*>(w); c && c->isVisible())
                composer = c;
        if (!composer) {
            std::fputs("runel-screenshots: the reply opened no composer\n", stderr);
            return 2;
        }
        composer->resize(900, 640);
        if (!Save(*composer, out + QStringLiteral("/composer.png")))
            status = 2;
        // Thrown away unasked: the demo home is the script's scratch copy.
        delete composer;
    }
    SetDateFormatter(nullptr);
    return status;
}
