// Notices new mail: the files of the watched areas' bases are watched, and a change is
// reported, for the areas it touched, once the files have been quiet for a moment; besides,
// every area is reported after each autorescan interval, for file systems that cannot be
// watched.
#pragma once

#include <functional>
#include <set>
#include <vector>

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class Area;

class BaseWatcher : public QObject {
    Q_OBJECT
public:
    explicit BaseWatcher(QObject* parent = nullptr);

    /// Watches the base files of `areas` (not owned, and never looked into after this call:
    /// the areas reported are only compared by the receiver with the ones it knows): a Squish base's data and index files, a *.MSG base's
    /// directory. Nothing while watching is off.
    void Watch(const std::vector<Area*>& areas);
    /// Watching on or off ("Watch bases for new mail").
    void SetWatching(bool on);
    /// Every `minutes` minutes all watched areas are reported; 0 turns it off.
    void SetRescanMinutes(int minutes);
    /// How long the files must be quiet before a change is reported.
    void SetQuietMs(int ms) { Quiet_.setInterval(ms); }
    bool Watching() const { return Watching_; }

    /// The areas whose files changed (or every area, after an autorescan interval).
    std::function<void(const std::vector<Area*>&)> OnChanged;

private:
    void PathChanged(const QString& path);
    void Report();
    void Rewatch();

    QFileSystemWatcher* Files_;
    QTimer Quiet_;
    QTimer Rescan_;
    bool Watching_ = true;
    std::vector<std::pair<Area*, QStringList>> Areas_; ///< each with its paths
    std::set<Area*> Pending_;
};
