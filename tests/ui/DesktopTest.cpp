// The window's place on the desktop, the panes' proportions and printing.
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "model/FtnAddr.h"
#include "model/Message.h"
#include "ui/MessagePrinting.h"
#include "ui/WindowPlacement.h"

TEST(WindowPlacement, AFrameIsMovedAndShrunkIntoTheUsableArea) {
    // The usable area spans x 0 to 1919 and y 32 to 1079, so the lower limit for a frame is 32 +
    // 1048 = 1080, not 1048.
    const QRect screen(0, 32, 1920, 1048); // a panel above
    struct Case {
        QRect Frame;
        QRect Fitted;
    };
    // A frame is moved first and shrunk where it exceeds the area. In the third case 1500 + 800
    // passes 1920, so x becomes 1920 - 800 = 1120, and y becomes 1080 - 600 = 480 with the size
    // kept.
    const Case cases[] = {
        {{100, 100, 800, 600}, {100, 100, 800, 600}},   // inside: unchanged
        {{100, -20, 800, 600}, {100, 32, 800, 600}},    // title bar off the top
        {{1500, 900, 800, 600}, {1120, 480, 800, 600}}, // past the right and the bottom
        {{-50, 0, 2400, 1400}, {0, 32, 1920, 1048}},    // larger than the screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitInto(c.Frame, screen), c.Fitted) << c.Frame.x() << "," << c.Frame.y();
}

TEST(WindowPlacement, TheFirstStartTakesAGoodShareOfTheScreen) {
    // The expected share is three quarters of the width and four fifths of the height: 1920 * 3/4
    // = 1440 and 1080 * 4/5 = 864.
    EXPECT_EQ(FirstStartSize(QRect(0, 0, 1920, 1080)), QSize(1440, 864));
    // At 200 % a 3840 x 2160 screen has 1920 x 1080 device-independent pixels.
    EXPECT_EQ(FirstStartSize(QRect(0, 0, 1920, 1050)), QSize(1440, 840));
}

TEST(ProportionalSplitter, PanesKeepTheirSharesWhenTheSplitterGrows) {
    ProportionalSplitter splitter(Qt::Vertical);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.resize(400, 500);
    splitter.show();
    // The share is set once the splitter has a size and is visible. Panes have whole pixel
    // heights, hence the tolerance of 0.01.
    splitter.SetFirstShare(0.4);
    EXPECT_NEAR(splitter.FirstShare(), 0.4, 0.01);
    // The heights go up, down and up again without setting the share anew, so rounding errors that
    // added up from one resize to the next would show.
    for (const int height : {1000, 300, 800}) {
        splitter.resize(400, height);
        EXPECT_NEAR(splitter.FirstShare(), 0.4, 0.01) << height;
    }
}

namespace {

// The empty overrides keep streams and files out of the test; the fields are filled directly.
class PlainMessage : public Message {
public:
    void Load(int) override {}
    void ReadHeader(Stream&) override {}
    void ReadText(Stream&) override {}
    void WriteTo(Stream&) override {}
};

} // namespace

TEST(MessagePrinting, TheDocumentHoldsTheHeaderAndTheTextAndPrintsToPdf) {
    PlainMessage msg;
    msg.FromName = "Ann Sender";
    msg.FromAddr = StrToAddr("2:5020/1");
    msg.ToName = "All";
    msg.Subject = "Printed";
    // The hex escape ends at M because M is no hex digit; a name starting with A to F would be
    // swallowed by it.
    msg.Kludges = {"\x01MSGID: 2:5020/1 12345678"};
    msg.Body = {"First line.", "Second line."};
    const QString plain = MessageDocument(msg, QStringLiteral("DEMO.TALK"), false)->toPlainText();
    const std::string from = "Ann Sender (" + AddrToStr(msg.FromAddr) + ")";
    for (const char* part : {"DEMO.TALK", from.c_str(), "All", "Printed",
                             "Written:", "Arrived:", "First line.", "Second line."})
        EXPECT_TRUE(plain.contains(QString::fromLatin1(part))) << part;
    EXPECT_FALSE(plain.contains(QStringLiteral("MSGID")));
    // With the last argument true the kludge line appears, its control character 0x01 written as
    // @.
    EXPECT_TRUE(MessageDocument(msg, QString(), true)
                    ->toPlainText()
                    .contains(QStringLiteral("@MSGID: 2:5020/1 12345678")));

    // Declared before the printer and the file, the directory is destroyed after them and takes
    // the PDF with it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("message.pdf")));
    PrintMessage(printer, msg, QStringLiteral("DEMO.TALK"), false);
    QFile pdf(printer.outputFileName());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
    EXPECT_GT(pdf.size(), 1000);
}
