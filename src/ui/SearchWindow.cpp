/*
 * Searches message bases on a worker thread and lists the hits as they are found. StartSearch
 * builds the matcher and private copies of the chosen areas, then starts the worker. The worker
 * never touches a widget: it posts progress and hits to the window's thread, where AddHit adds the
 * rows and Finished closes the run. An area is known on both sides by its number, so the copies
 * must stay in the same order as Searched_. Stop_ is the flag both threads share, and each run
 * gets a new one.
 */
#include "ui/SearchWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/AreaBase.h"
#include "model/Area.h"
#include "model/DateTime.h"
#include "model/Errors.h"
#include "model/Message.h"
#include "model/MessageBase.h"
#include "model/MessageSearch.h"
#include "ui/QtText.h"

namespace {

// Called on the search thread, so it must stay free of widgets. Parts that form no valid date give
// an empty text.
QString ShortDate(DateTime t) {
    const DateParts p = DecodeDateTime(t);
    return QLocale().toString(
        QDateTime(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second)),
        QLocale::ShortFormat);
}

// What the background search reads: copies of the areas with bases of their own, so that it
// never touches the objects the window shows.
struct SearchJob {
    std::vector<std::unique_ptr<Area>> Areas;
};

} // namespace

SearchWindow::SearchWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SearchWindow"));
    setWindowTitle(QStringLiteral("Search"));
    setSizeGripEnabled(true);

    scopeBox = new QComboBox(this);
    scopeBox->setObjectName(QStringLiteral("scopeBox"));
    // The order must match the Scope enum, because StartSearch casts the current index to it.
    scopeBox->addItems({QStringLiteral("Open area"), QStringLiteral("Folder"),
                        QStringLiteral("All areas")});
    fromEdit = new QLineEdit(this);
    fromEdit->setObjectName(QStringLiteral("fromEdit"));
    toEdit = new QLineEdit(this);
    toEdit->setObjectName(QStringLiteral("toEdit"));
    subjectEdit = new QLineEdit(this);
    subjectEdit->setObjectName(QStringLiteral("subjectEdit"));
    textEdit = new QLineEdit(this);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    regexCheck = new QCheckBox(QStringLiteral("Regular expression"), this);
    regexCheck->setObjectName(QStringLiteral("regexCheck"));
    caseCheck = new QCheckBox(QStringLiteral("Match case"), this);
    caseCheck->setObjectName(QStringLiteral("caseCheck"));
    searchButton = new QPushButton(QStringLiteral("&Search"), this);
    searchButton->setObjectName(QStringLiteral("searchButton"));
    searchButton->setDefault(true);
    stopButton = new QPushButton(QStringLiteral("S&top"), this);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    stopButton->setEnabled(false);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    resultList = new QTreeWidget(this);
    resultList->setObjectName(QStringLiteral("resultList"));
    resultList->setRootIsDecorated(false);
    resultList->setUniformRowHeights(true);
    resultList->setHeaderLabels({QStringLiteral("Area"), QStringLiteral("#"),
                                 QStringLiteral("From"), QStringLiteral("Subject"),
                                 QStringLiteral("Date")});

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Search &in:"), scopeBox);
    form->addRow(QStringLiteral("&From:"), fromEdit);
    form->addRow(QStringLiteral("T&o:"), toEdit);
    form->addRow(QStringLiteral("Su&bject:"), subjectEdit);
    form->addRow(QStringLiteral("Te&xt:"), textEdit);
    auto* checks = new QHBoxLayout;
    checks->addWidget(regexCheck);
    checks->addWidget(caseCheck);
    checks->addStretch(1);
    checks->addWidget(searchButton);
    checks->addWidget(stopButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(checks);
    layout->addWidget(progressBar);
    layout->addWidget(statusLabel);
    layout->addWidget(resultList, 1);
    resize(640, 480);

    connect(searchButton, &QPushButton::clicked, this, &SearchWindow::StartSearch);
    connect(stopButton, &QPushButton::clicked, this, &SearchWindow::StopSearch);
    connect(resultList, &QTreeWidget::itemActivated, this, &SearchWindow::OpenResult);
}

// The worker must have ended before the members go. Calls it has queued for this window are
// dropped by Qt along with the window.
SearchWindow::~SearchWindow() {
    if (Worker_) {
        Stop_->store(true);
        Worker_->wait();
    }
}

void SearchWindow::StartSearch() {
    // The old run is closed completely before Searched_ changes. Its queued hits carry area
    // numbers of the old list and would otherwise be shown under the wrong areas. This happens
    // even when the new query is then refused.
    if (Worker_) {
        StopSearch();
        Worker_->wait();
        Finished(true);
    }
    SearchQuery query;
    query.From = QStringToUtf8(fromEdit->text());
    query.To = QStringToUtf8(toEdit->text());
    query.Subject = QStringToUtf8(subjectEdit->text());
    query.Text = QStringToUtf8(textEdit->text());
    query.Regex = regexCheck->isChecked();
    query.CaseSensitive = caseCheck->isChecked();
    if (query.Empty()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Nothing to search for."));
        return;
    }
    // Built before anything of the old result is cleared, so a pattern that is refused leaves the
    // list as it was. The worker shares ownership and keeps the matcher alive for its whole run.
    std::shared_ptr<MessageMatcher> matcher;
    try {
        matcher = std::make_shared<MessageMatcher>(query);
    } catch (const EConvertError& e) {
        QMessageBox::warning(this, windowTitle(), Utf8ToQString(e.what()));
        return;
    }
    // Without AreasOf the list is empty; the worker then ends at once and the run reports no hits.
    Searched_ = AreasOf ? AreasOf(static_cast<Scope>(scopeBox->currentIndex()))
                        : std::vector<Area*>();
    // The bases are made here, on the window's thread, from the configuration; the search
    // thread only reads through them.
    auto job = std::make_shared<SearchJob>();
    for (Area* a : Searched_) {
        auto copy = std::make_unique<Area>();
        copy->Name = a->Name;
        copy->Tag = a->Tag;
        copy->Path = a->Path;
        copy->BaseType = a->BaseType;
        copy->AreaType = a->AreaType;
        CreateBase(*copy);
        // A copy without a base is still added to the job. Leaving it out would shift the numbers
        // of all later areas against Searched_.
        if (copy->Base)
            copy->Base->ForListing = true;
        job->Areas.push_back(std::move(copy));
    }
    resultList->clear();
    Hits_ = 0;
    progressBar->setValue(0);
    statusLabel->setText(QStringLiteral("Searching..."));
    searchButton->setEnabled(false);
    stopButton->setEnabled(true);
    // A new flag for each run: resetting the old one could revive a worker that was told to stop.
    // The worker holds it by shared pointer, so it outlives a change of Stop_.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    Stop_ = stop;
    QPointer<SearchWindow> self(this);
    Worker_ = QThread::create([job, matcher, stop, self] {
        const int areas = static_cast<int>(job->Areas.size());
        for (int a = 0; a < areas && !stop->load(); ++a) {
            MessageBase* base = job->Areas[static_cast<size_t>(a)]->Base.get();
            if (!base)
                continue;
            // Rescan fails by exception; the area is then skipped and the search goes on with the
            // next.
            try {
                base->Rescan();
            } catch (const std::exception&) {
                continue; // a base the tosser has not made yet holds nothing to find
            }
            SearchProgress report;
            report.Stop = stop.get();
            report.OnProgress = [&](int done, int total) {
                // Every area counts the same, whatever its size. With 4 areas, the second one (a =
                // 1) at 50 of 200 messages gives (100 + 25) / 4 = 31 percent. A total of 0 must
                // not reach the division.
                const int percent =
                    total > 0 ? (100 * a + 100 * done / total) / std::max(1, areas) : 0;
                QMetaObject::invokeMethod(self, [self, percent] {
                    if (self)
                        self->progressBar->setValue(percent);
                });
            };
            report.OnHit = [&](int index, Message& m) {
                // The texts are converted here and travel by value, so the window's thread does
                // not need the message, which belongs to the worker's base.
                Hit hit{a, index, Utf8ToQString(m.FromName), Utf8ToQString(m.Subject),
                        ShortDate(m.DateWritten)};
                // Called from another thread, this queues the lambda for the window's thread. Hits
                // arrive in the order they were found.
                QMetaObject::invokeMethod(self, [self, hit] {
                    if (self)
                        self->AddHit(hit);
                });
            };
            SearchBase(*base, *matcher, report);
        }
    });
    // The signal crosses threads and may arrive after a newer search has begun. Comparing the
    // flags recognises such a late signal and keeps it from ending the new run.
    connect(Worker_, &QThread::finished, this, [this, stop] {
        if (Stop_ == stop)
            Finished(stop->load());
    });
    Worker_->start();
}

// Only sets the flag and returns at once; Worker_ stays set until Finished has run, so Running()
// remains true meanwhile.
void SearchWindow::StopSearch() {
    if (Stop_)
        Stop_->store(true);
}

void SearchWindow::AddHit(const Hit& hit) {
    // The number is checked because it indexes Searched_, which belongs to the window and not to
    // the worker that sent the hit.
    if (hit.AreaNumber < 0 || hit.AreaNumber >= static_cast<int>(Searched_.size()))
        return;
    auto* item = new QTreeWidgetItem(resultList);
    item->setText(0, Utf8ToQString(Searched_[static_cast<size_t>(hit.AreaNumber)]->Tag));
    // Shown counted from 1, while the item data below keeps the base position counted from 0 that
    // OpenMessage expects.
    item->setText(1, QString::number(hit.Index + 1));
    item->setText(2, hit.From);
    item->setText(3, hit.Subject);
    item->setText(4, hit.Date);
    item->setData(0, Qt::UserRole, hit.AreaNumber);
    item->setData(1, Qt::UserRole, hit.Index);
    ++Hits_;
}

// Reached through the thread's finished signal or directly from StartSearch. Worker_ is null
// before SearchEnded goes out, so a receiver already sees Running() as false.
void SearchWindow::Finished(bool stopped) {
    if (Worker_) {
        // The finished signal comes slightly before the thread has really ended, and a QThread
        // must not be destroyed while it runs.
        Worker_->wait();
        Worker_->deleteLater();
        Worker_ = nullptr;
    }
    // Hits still queued behind the end are shown before the count.
    QCoreApplication::sendPostedEvents(this);
    // Skipped areas report no progress, so a complete run may have left the bar below 100.
    if (!stopped)
        progressBar->setValue(100);
    statusLabel->setText(QStringLiteral("%1 message(s) found%2")
                             .arg(resultList->topLevelItemCount())
                             .arg(stopped ? QStringLiteral(", stopped") : QString()));
    searchButton->setEnabled(true);
    stopButton->setEnabled(false);
    emit SearchEnded();
}

// Takes the current row and maps its area number to the window's own area, not to the searched
// copy. The pointers date from the start of the search, so those areas must still exist.
void SearchWindow::OpenResult() {
    QTreeWidgetItem* item = resultList->currentItem();
    if (!item || !OpenMessage)
        return;
    const int area = item->data(0, Qt::UserRole).toInt();
    if (area < 0 || area >= static_cast<int>(Searched_.size()))
        return;
    OpenMessage(Searched_[static_cast<size_t>(area)], item->data(1, Qt::UserRole).toInt());
}
