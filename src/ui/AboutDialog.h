// The About dialog and the machine memory figures it shows.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QToolButton;
class ScrollPanel;

/// Physical memory of the machine, in KB, as the system reports it.
struct MemoryStatus {
    bool Valid = false;
    uint64_t TotalKB = 0;
    uint64_t AvailKB = 0;
};

/// Reads the MemTotal and MemAvailable lines of a /proc/meminfo text (MemFree when there is
/// no MemAvailable). Invalid when MemTotal is missing or zero.
MemoryStatus ParseMemInfo(const std::string& text);
/// ParseMemInfo of the file at `path`; invalid when it cannot be read.
MemoryStatus ReadMemoryStatus(const std::string& path = "/proc/meminfo");
/// Per cent of physical memory in use, 0 to 100.
int MemoryLoad(const MemoryStatus& status);
/// "65,536 KB": total KB with the locale's digit grouping; empty when invalid.
QString FormatPhysicalMemory(const MemoryStatus& status);
/// "41,000 KB": the memory available to programs (the kernel's MemAvailable) with the
/// locale's digit grouping; empty when invalid.
QString FormatAvailableMemory(const MemoryStatus& status);
/// "37 %"; empty when invalid.
QString FormatMemoryLoad(const MemoryStatus& status);

/// Caption "About Runel": version, Qt version, licence, memory figures, scrolling credits,
/// web page button.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    /// Fills the memory labels from `status` (FillFigures uses the system's figures).
    void SetMemoryStatus(const MemoryStatus& status);
    /// The credits scroll while the dialog is shown.
    void StartCredits();
    void StopCredits();
    void HomePageClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillFigures();

    QLabel* versionLabel = nullptr;
    QLabel* availableMemoryLabel = nullptr;
    QLabel* qtVersionLabel = nullptr;
    QLabel* licenceLabel = nullptr;
    QLabel* memoryLoadLabel = nullptr;
    QToolButton* homePageButton = nullptr;
    ScrollPanel* creditsPanel = nullptr;
};

/// The program's one About dialog, created by the program entry; null until then.
extern AboutDialog* SharedAboutDialog;

/// Shows the About dialog modally (SharedAboutDialog, or a temporary one when it does not exist).
void ShowAboutBox(QWidget* parent);
