// The header pane of the message view: sender, recipient, their addresses, subject, dates,
// the position in the list, the attributes and the charset of the message on screen.
#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class Message;

class MessageHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit MessageHeaderView(QWidget* parent = nullptr);

    /// Shows `msg` (loaded as far as it could be) as item `position` (1-based) of `count`.
    void ShowMessage(const Message& msg, int position, int count);
    /// What charsetLabel shows for `msg`.
    static QString CharsetText(const Message& msg);
    /// Empties the nine fields.
    void ClearFields();

    /// Personal marks: a name field equal to the active profile's UserName (case ignored)
    /// draws itself and its address field purple, otherwise navy (each in a shade that reads
    /// on the palette's field background).
    void UpdateFromLineColor();
    void UpdateToLineColor();
    /// The colour a name field and its address field have now.
    QColor FromLineColor() const;
    QColor ToLineColor() const;

    QLineEdit* fromNameField;
    QLineEdit* fromAddressField;
    QLineEdit* toNameField;
    QLineEdit* toAddressField;
    QLineEdit* subjectField;
    QLabel* writtenCaption;
    QLabel* writtenLabel;
    QLabel* positionLabel;
    QLabel* arrivedCaption;
    QLabel* arrivedLabel;
    QLabel* attributesLabel;
    /// The charset the message was read in when it is not the area's or the reader chose it
    /// ("Charset: LATIN-1"), or the name a kludge gave that Runel did not know ("Unknown
    /// charset: X-FOO"); empty otherwise.
    QLabel* charsetLabel;
    QToolButton* copySenderButton;
    QToolButton* copyRecipientButton;

    /// Characters typed in a field (the command letters); true consumes.
    std::function<bool(QChar)> OnKeyPress;
    /// A double click on the sender name or either address field.
    std::function<void()> OnNodeInfo;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void MarkLine(QLineEdit* name, QLineEdit* addr, bool personal);
};
