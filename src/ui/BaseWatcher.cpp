/*
 * Gathers file system signals into batches of areas. PathChanged adds the areas that own a changed
 * path to Pending_ and restarts the single-shot Quiet_ timer; when that runs out, Report passes
 * the batch to OnChanged. The repeating Rescan_ timer marks all areas and calls Report at once.
 * Rewatch rebuilds the system watches from Areas_ whenever the list or the switch changes, and
 * again before each report.
 */
#include "ui/BaseWatcher.h"

#include <QFileInfo>

#include "model/Area.h"
#include "bases/SquishBase.h"

namespace {

constexpr int kDefaultQuietMs = 1000;

QString Native(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

// The paths whose change means new mail for `area`.
QStringList WatchedPaths(const Area& area) {
    QStringList paths;
    if (area.Path.empty())
        return paths;
    if (area.BaseType == kBaseSquish) {
        // Not the directory: the last-read file lies there, and the window writes it itself
        // whenever it closes the area.
        paths << Native(area.Path) << Native(SquishCompanionName(area.Path, 'i'));
    } else {
        paths << Native(area.Path);
    }
    return paths;
}

} // namespace

BaseWatcher::BaseWatcher(QObject* parent)
    : QObject(parent), Files_(new QFileSystemWatcher(this)) {
    Quiet_.setSingleShot(true);
    Quiet_.setInterval(kDefaultQuietMs);
    connect(&Quiet_, &QTimer::timeout, this, &BaseWatcher::Report);
    connect(Files_, &QFileSystemWatcher::fileChanged, this, &BaseWatcher::PathChanged);
    connect(Files_, &QFileSystemWatcher::directoryChanged, this, &BaseWatcher::PathChanged);
    connect(&Rescan_, &QTimer::timeout, this, [this] {
        for (const auto& watched : Areas_)
            Pending_.insert(watched.first);
        Report();
    });
}

void BaseWatcher::Watch(const std::vector<Area*>& areas) {
    Areas_.clear();
    for (Area* area : areas)
        Areas_.emplace_back(area, WatchedPaths(*area));
    // These pointers came from the former list and may not be in the new one.
    Pending_.clear();
    Rewatch();
}

void BaseWatcher::SetWatching(bool on) {
    Watching_ = on;
    Rewatch();
}

void BaseWatcher::SetRescanMinutes(int minutes) {
    if (minutes <= 0) {
        Rescan_.stop();
        return;
    }
    Rescan_.start(minutes * 60 * 1000);
}

void BaseWatcher::Rewatch() {
    const QStringList old = Files_->files() + Files_->directories();
    if (!old.isEmpty())
        Files_->removePaths(old);
    if (!Watching_)
        return;
    QStringList paths;
    // Two areas may share a path, and a missing file cannot be watched; a later Rewatch picks it
    // up once it exists.
    for (const auto& watched : Areas_)
        for (const QString& p : watched.second)
            if (!paths.contains(p) && QFileInfo::exists(p))
                paths << p;
    if (!paths.isEmpty())
        Files_->addPaths(paths);
}

void BaseWatcher::PathChanged(const QString& path) {
    for (const auto& watched : Areas_)
        if (watched.second.contains(path))
            Pending_.insert(watched.first);
    // Starting a running timer restarts it: at 1000 ms, changes at 0, 600 and 1200 ms give one
    // report at 2200 ms.
    Quiet_.start();
}

void BaseWatcher::Report() {
    // A tosser that replaced a file (a packer writes a new one) ended the watch on it.
    if (Watching_)
        Rewatch();
    if (Pending_.empty())
        return;
    std::vector<Area*> changed;
    for (const auto& watched : Areas_)
        if (Pending_.count(watched.first))
            changed.push_back(watched.first);
    // Emptied before the callback, so that areas marked during it wait for the next report.
    Pending_.clear();
    if (OnChanged && !changed.empty())
        OnChanged(changed);
}
