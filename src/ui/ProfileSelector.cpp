// Choosing the active profile.
#include "ui/ProfileSelector.h"

#include <QFontDatabase>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "config/Config.h"
#include "ui/ProfileEditor.h"
#include "ui/QtText.h"

ProfileSelector* SharedProfileSelector = nullptr;

namespace {

constexpr int kUserRole = Qt::UserRole + 1;

} // namespace

ProfileSelector::ProfileSelector(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ProfileSelector"));
    setWindowTitle(QStringLiteral("Select User"));
    // No border icons: there is no close box, only OK.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(this);
    profileList = new QListWidget(this);
    profileList->setObjectName(QStringLiteral("profileList"));
    profileList->setSortingEnabled(false);
    profileList->setSelectionMode(QAbstractItemView::SingleSelection);
    profileList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    profileList->setUniformItemSizes(true);
    layout->addWidget(profileList);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    layout->addWidget(ok);
    resize(240, 220);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(profileList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

ProfileSelector::~ProfileSelector() {
    if (SharedProfileSelector == this)
        SharedProfileSelector = nullptr;
}

void ProfileSelector::FillList() {
    profileList->setUpdatesEnabled(false);
    profileList->clear();
    for (const auto& user : Users) {
        auto* item = new QListWidgetItem(Utf8ToQString(user->UserName), profileList);
        item->setData(kUserRole, QVariant::fromValue(static_cast<void*>(user.get())));
        // A line as high as the fixed-pitch font needs, at least the classic 15 pixels.
        item->setSizeHint(QSize(0, std::max(15, profileList->fontMetrics().height() + 2)));
    }
    profileList->setUpdatesEnabled(true);
    if (profileList->count() > 0)
        profileList->setCurrentRow(0);
}

bool ProfileSelector::ChooseSelected() {
    const QListWidgetItem* item = profileList->currentItem();
    if (!item || !item->isSelected())
        return false;
    auto* user = static_cast<Profile*>(item->data(kUserRole).value<void*>());
    // The list was filled at activation; take the profile only if it still exists.
    for (const auto& u : Users)
        if (u.get() == user) {
            CurrentUser = user;
            return true;
        }
    return false;
}

void ProfileSelector::done(int result) {
    // Every way of closing (OK, Esc, a double click) chooses; without a selection the
    // dialog stays.
    if (!ChooseSelected())
        return;
    QDialog::done(result == Rejected ? Accepted : result);
}

void ProfileSelector::showEvent(QShowEvent* event) {
    FillList();
    QDialog::showEvent(event);
}

bool SelectUser(QWidget* parent) {
    if (Users.empty()) {
        // A first start: a profile must exist before the main window can be used.
        std::unique_ptr<ProfileEditor> own;
        if (!SharedProfileEditor)
            own = std::make_unique<ProfileEditor>(parent);
        ProfileEditor& editor = SharedProfileEditor ? *SharedProfileEditor : *own;
        while (Users.empty()) {
            if (AddUserProfile(editor))
                break;
            // The loop repeats only for an answered Cancel; a modal loop that ended because
            // the application is quitting would otherwise spin for ever.
            if (!editor.Answered())
                break;
        }
        if (Users.empty())
            return false;
        CurrentUser = Users.front().get();
        return true;
    }
    if (Users.size() == 1) {
        CurrentUser = Users.front().get();
        return true;
    }
    if (SharedProfileSelector) {
        SharedProfileSelector->exec();
    } else {
        ProfileSelector dialog(parent);
        dialog.exec();
    }
    return CurrentUser != nullptr;
}
