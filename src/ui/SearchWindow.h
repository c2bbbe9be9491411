// The search window: finds messages by sender, recipient, subject and text in the open area,
// a folder or every area of the profile, in the background, and opens a message found in its
// area.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <QDialog>

class Area;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTreeWidget;

class SearchWindow : public QDialog {
    Q_OBJECT
public:
    /// The scopes of the "Search in" box, in its order.
    enum Scope { OpenAreaScope, FolderScope, AllAreasScope };

    explicit SearchWindow(QWidget* parent = nullptr);
    /// Stops a running search and waits for it.
    ~SearchWindow() override;

    /// The areas of a scope, in tree order (set by the window that owns the search).
    std::function<std::vector<Area*>(Scope)> AreasOf;
    /// Opens message `index` (base position) of `area` in its area.
    std::function<void(Area* area, int index)> OpenMessage;

    /// Starts a search with what the fields hold; a running one is stopped first. Reports a
    /// bad regular expression or an empty query in a message box and starts nothing.
    void StartSearch();
    /// Asks a running search to stop; the hits found so far stay.
    void StopSearch();
    bool Running() const { return Worker_ != nullptr; }

    QComboBox* scopeBox;
    QLineEdit* fromEdit;
    QLineEdit* toEdit;
    QLineEdit* subjectEdit;
    QLineEdit* textEdit;
    QCheckBox* regexCheck;
    QCheckBox* caseCheck;
    QPushButton* searchButton;
    QPushButton* stopButton;
    QProgressBar* progressBar;
    QLabel* statusLabel;
    QTreeWidget* resultList;

signals:
    /// The background search ended (finished or stopped).
    void SearchEnded();

private:
    struct Hit {
        int AreaNumber;
        int Index;
        QString From, Subject, Date;
    };
    void AddHit(const Hit& hit);
    void Finished(bool stopped);
    void OpenResult();

    std::vector<Area*> Searched_;
    QThread* Worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> Stop_;
    int Hits_ = 0;
};
