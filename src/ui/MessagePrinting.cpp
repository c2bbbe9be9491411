/*
 * Turns a message into a text document, a borderless table of header lines followed by the text,
 * and prints it. PrintMessage builds the document through MessageDocument on each call, so the
 * same layout can be had without a printer.
 */
#include "ui/MessagePrinting.h"

#include <QFont>
#include <QFontDatabase>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableFormat>

#include "model/FtnAddr.h"
#include "model/Message.h"
#include "ui/QtText.h"

namespace {

// An address that formats to empty text leaves the name alone, with no empty brackets; otherwise
// the result reads like "Ann Lee (2:5020/1)".
QString WithAddress(const std::string& name, const FtnAddr& addr) {
    const std::string text = AddrToStr(addr);
    return text.empty() ? Utf8ToQString(name)
                        : Utf8ToQString(name) + QStringLiteral(" (") + Utf8ToQString(text) +
                              QStringLiteral(")");
}

} // namespace

std::unique_ptr<QTextDocument> MessageDocument(const Message& msg, const QString& areaName,
                                               bool hidden) {
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor cursor(doc.get());
    const QList<QPair<QString, QString>> header = {
        {QStringLiteral("Area:"), areaName},
        {QStringLiteral("From:"), WithAddress(msg.FromName, msg.FromAddr)},
        {QStringLiteral("To:"), WithAddress(msg.ToName, msg.ToAddr)},
        {QStringLiteral("Subject:"), Utf8ToQString(msg.Subject)},
        {QStringLiteral("Written:"), DateTimeToQString(msg.DateWritten)},
        {QStringLiteral("Arrived:"), DateTimeToQString(msg.DateArrived)},
    };
    QTextTableFormat tableFormat;
    tableFormat.setBorder(0);
    tableFormat.setCellPadding(2);
    QTextTable* table = cursor.insertTable(static_cast<int>(header.size()), 2, tableFormat);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int row = 0; row < header.size(); ++row) {
        table->cellAt(row, 0).firstCursorPosition().insertText(header[row].first, bold);
        table->cellAt(row, 1).firstCursorPosition().insertText(header[row].second);
    }
    // insertTable left the cursor in the first cell; without this move the message text would go
    // into the table.
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    QTextCharFormat text;
    text.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto line = [&](const std::string& l) {
        QString shown = Utf8ToQString(l);
        // A control line starts with character 1, which has no visible form, so "\x01PID: x"
        // prints as "@PID: x". An empty line fails the test, so index 0 exists where it is
        // replaced.
        if (shown.startsWith(QChar(1)))
            shown[0] = u'@';
        cursor.insertBlock();
        cursor.insertText(shown, text);
    };
    // Control lines keep to their two places: Kludges above the body, Tail below it.
    if (hidden)
        for (const std::string& k : msg.Kludges)
            line(k);
    for (const std::string& l : msg.Body)
        line(l);
    if (hidden)
        for (const std::string& t : msg.Tail)
            line(t);
    return doc;
}

void PrintMessage(QPrinter& printer, const Message& msg, const QString& areaName, bool hidden) {
    MessageDocument(msg, areaName, hidden)->print(&printer);
}
