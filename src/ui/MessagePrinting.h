// Printing a message: its header and text laid out as a page document, printed through Qt's
// print support (to a printer or a PDF file).
#pragma once

#include <memory>

#include <QString>

class Message;
class QPrinter;
class QTextDocument;

/// The document of a message as it is printed: the area, From, To, Subject, "Written" and
/// "Arrived" lines, then the text in a fixed-width font (control lines only with `hidden`).
std::unique_ptr<QTextDocument> MessageDocument(const Message& msg, const QString& areaName,
                                               bool hidden);
/// Prints the message on `printer` (a PDF file when the printer is set to one).
void PrintMessage(QPrinter& printer, const Message& msg, const QString& areaName, bool hidden);
