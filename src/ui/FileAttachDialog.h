// The file attach dialog: files sent to another FTN system, one netmail message per file in
// the netmail outbound area, each carrying the file's path as its subject.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QToolButton;
class ShadowRadioGroup;

/// Caption "File Attach". Meant to be made once and shown modally each time (the choices
/// keep their states from one use to the next); every showing refills the origin list from
/// Akas and selects the first. The embedded file chooser's "&Ok" sends the chosen files and
/// closes the dialog (exec() returns Accepted); an origin or destination that cannot be read
/// is reported and keeps it open. Needs NetmailOut and CurrentUser.
class FileAttachDialog : public QDialog {
    Q_OBJECT
public:
    explicit FileAttachDialog(QWidget* parent = nullptr);

    /// The routing choices of the " Attributes " group.
    enum SentFileAction { kKeepSentFile = 0, kTruncateSentFile = 1, kKillSentFile = 2 };
    /// The choices of the " Routing " group.
    enum Routing { kRouteDirect = 0, kRouteTransit = 1 };

    /// Refills the origin list from Akas and selects the first address.
    void FillOrigins();
    /// Writes one message per file, in order, into NetmailOut. False, nothing written, after
    /// "Origin address not valid !!!" or "Destination address not valid !!!"; false after a
    /// store error was shown (the messages of the earlier files stay stored).
    bool SendFiles(const QStringList& files);

    /// The recipient name of every file-attach message.
    static const char* const kRecipientName;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* originCombo = nullptr;
    QLineEdit* destinationEdit = nullptr;
    QToolButton* destinationButton = nullptr;
    QFileDialog* fileChooser = nullptr;
    ShadowRadioGroup* sentFileGroup = nullptr;
    QCheckBox* immediateCheck = nullptr;
    QCheckBox* crashCheck = nullptr;
    QCheckBox* holdCheck = nullptr;
    ShadowRadioGroup* routingGroup = nullptr;
};
