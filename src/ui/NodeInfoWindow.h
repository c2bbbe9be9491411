// The node and point information window: the sender of the message on screen in large type.
#pragma once

#include <QDialog>

class ShadowLabel;

/// Caption "Node & Point information". Shows the sender address and name it was given and,
/// when the node index lists that address, every field of its nodelist line: system name,
/// location, sysop, phone, speed and flags.
class NodeInfoWindow : public QDialog {
    Q_OBJECT
public:
    explicit NodeInfoWindow(QWidget* parent = nullptr);
    ~NodeInfoWindow() override;

    /// The texts FillLabels shows: the main window's sender address and sender name
    /// fields as they read at the moment (the sender's even when the recipient address field
    /// was double-clicked).
    void SetSender(const QString& senderAddr, const QString& senderName);
    /// Fills the labels.
    void FillLabels();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString FSenderAddr;
    QString FSenderName;
    ShadowLabel* addressLabel = nullptr;
    ShadowLabel* bbsNameLabel = nullptr;
    ShadowLabel* sysopNameLabel = nullptr;
    ShadowLabel* locationLabel = nullptr;
    ShadowLabel* phoneLabel = nullptr;
    ShadowLabel* speedLabel = nullptr;
    ShadowLabel* flagsLabel = nullptr;
};

/// The program's one instance, created by the program entry; null until then.
extern NodeInfoWindow* SharedNodeInfoWindow;

/// Shows the window modally for the given sender texts (SharedNodeInfoWindow, or a temporary
/// window). The caller does nothing when the sender name field is empty.
void ShowNodeInfo(QWidget* parent, const QString& senderAddr, const QString& senderName);
