// Reads the real *.MSG netmail directories in the shared test data (written by GoldED,
// T-Mail, FMail, FastEcho and PointMaster, 1998 to 2002) completely, in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bases/FidoBase.h"
#include "config/Config.h"
#include "model/FtnDates.h"

namespace fs = std::filesystem;

namespace {

const std::string kRealMsgDir = std::string(RUNEL_TESTDATA_DIR) + "/real/bases/msg/";

std::string DateStr(DateTime t) {
    DateParts p = DecodeDateTime(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second);
    return buf;
}

// One expected message. The rows of a directory have to stand in numeric file order (9, 10, up to
// 18, then 255), because the test pairs the n-th row of a directory with the n-th entry of its
// base.
struct RealMsg {
    const char* dir;
    const char* file;
    const char* from;
    const char* to;
    const char* subject;
    // The value in memory, not the word in the file: 0x21 here is stored as 0x0101.
    uint16_t attr;
    const char* written;
    const char* arrived; ///< empty: no arrival stamp, so the time of reading
    // The body count includes the empty line after the last CR; the tail count is for control
    // lines found once the text has begun.
    size_t kludges, body, tail;
    const char* fromAddr;
    const char* toAddr;
};

// Values taken from hex dumps of the files: names and subject from the header, stamps at
// 176/180 decoded as DOS date/time (2-second steps), the date text where the stamp place
// holds zone numbers (3.msg and the 2002 files: 0x0309 = 777) or zeros (13.msg, 18.msg),
// addresses from the INTL/FMPT/TOPT kludges.
const RealMsg kReal[] = {
    {"pointmaster-1998-netmail", "1.msg", "Andrew Kornilov", "pm", "", 0x21, "1998-10-26 06:58:10",
     "", 1, 10, 3, "777:1998/34.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "2.msg", "Andrew Kornilov", "PointMaster", "", 0x21,
     "1998-07-22 05:53:08", "", 4, 10, 0, "777:1998/1.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "3.msg", "Andrew Kornilov", "pointmaster", "", 0x23,
     "1998-11-10 22:33:58", "", 4, 9, 1, "777:1998/1.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "4.msg", "Andrew Kornilov", "PointMaster", "", 0x21,
     "1998-08-24 21:17:24", "", 4, 9, 0, "777:1998/1.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "5.msg", "Andrew Kornilov", "PointMaster", "", 0x21,
     "1998-08-28 22:36:36", "", 4, 11, 0, "777:1998/1.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "6.msg", "Andrew Kornilov", "pm", "", 0x21, "1998-09-01 23:57:28",
     "", 4, 10, 0, "777:1998/1.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "7.msg", "Andrew Kornilov", "pm", "", 0x21, "1998-09-01 23:57:28",
     "", 4, 10, 0, "777:1998/1.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "8.msg", "Andrew Kornilov", "pm", "TEST", 0x21,
     "1998-10-20 01:28:36", "", 4, 11, 0, "777:1998/1.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "9.msg", "Andrew Kornilov", "pm", "TEST", 0x21,
     "1998-10-20 01:29:14", "", 4, 10, 0, "777:1998/1.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "10.msg", "Andrew Kornilov", "pm",
     "c:\\bp\\ultranet\\pntmast\\ver.009\\log\\test", 0x61, "1998-10-21 02:14:30", "", 4, 8, 0,
     "777:1998/1.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "11.msg", "Andrew Kornilov", "pm", "MAIN PASSWORd", 0x21,
     "1998-10-21 00:20:50", "", 4, 10, 0, "777:1998/1.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "12.msg", "Anton A. Arapov", "PointMaster", "", 0x00,
     "1999-05-09 12:36:06", "1999-05-09 20:04:52", 4, 18, 0, "777:1998/911.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "13.msg", "Dan Kovalchuk", "PointMaster",
     "Automatically generated message", 0x01, "1999-08-16 01:07:01", "1999-08-16 14:05:06", 2, 9, 2,
     "777:1998/17.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "14.msg", "Andrew Kornilov", "pm", "", 0x21, "1998-11-19 21:31:18",
     "", 5, 8, 0, "777:1998/1.111", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "15.msg", "Andrew Kornilov", "PointMaster", "", 0x21,
     "1999-08-12 14:41:44", "", 3, 10, 0, "777:1998/1.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "16.msg", "Andrew Kornilov", "pm", "", 0x21, "1999-08-20 02:47:02",
     "1999-08-20 02:47:08", 3, 9, 0, "777:1998/1.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "17.msg", "Andrew Kornilov", "pm", "", 0x21, "1999-08-20 02:43:50",
     "", 3, 9, 0, "777:1998/911.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail", "18.msg", "Dmitriy Izvekov", "Pointmaster", "opera", 0x01,
     "1999-02-02 00:30:38", "1999-02-02 01:08:34", 4, 5, 1, "911:1958/5.0", "911:1958/1.0"},
    {"pointmaster-1998-netmail", "255.msg", "Andrew Kornilov", "pm", "", 0x21,
     "1999-08-31 23:36:48", "", 3, 10, 0, "777:1998/0.0", "777:1998/1.0"},
    {"pointmaster-2002-out", "1.msg", "PointMaster", "Andrew Kornilov",
     "c:\\fido\\mail\\fileecho\\ultranet\\general\\pnt1998.zip", 0x71, "2002-02-15 14:21:52", "", 3,
     10, 0, "777:1998/1.0", "777:1998/1.0"},
    {"pointmaster-2002-out", "2.msg", "PointMaster", "Andrew Kornilov", "New pointlist notify",
     0x21, "2002-02-15 14:21:52", "", 4, 10, 0, "777:1998/1.0", "777:1998/1.999"},
    {"pointmaster-2002-out", "3.msg", "Log Analizer", "Andrew Kornilov", "Warnings statistic", 0x23,
     "2002-02-15 14:21:52", "", 3, 7, 0, "777:1998/1.0", "777:1998/1.0"},
};

// Binary mode keeps CR and LF bytes unchanged, which the byte comparison needs. A file that can't
// be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs each test with no current user. CurrentUser is a global, so its old value is put back in
// TearDown, which gtest calls even after a failed ASSERT.
class FidoRealTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = CurrentUser;
        CurrentUser = nullptr;
    }
    void TearDown() override { CurrentUser = saved_; }

    /// Opens `dir` as an area, the way the main window does, and waits for the scan thread.
    std::unique_ptr<FidoBase> Open(Area& echo, const std::string& dir) {
        echo.Path = kRealMsgDir + dir + "/";
        echo.AreaType = kAreaNetmail;
        auto base = std::make_unique<FidoBase>(&echo);
        base->LoadAll(1);
        base->Opened = true;
        base->ReadLastRead();
        // Without the wait a test could look at the messages while the scan thread is still at
        // work. The pointer is checked first because there may be no thread to wait for.
        if (base->ScanThread)
            base->ScanThread->WaitFor();
        return base;
    }

    Profile* saved_ = nullptr;
};

} // namespace

// Copies the bytes of each file, opens both directories, compares each message with its row, and
// at the end reads the files again to prove that opening and loading wrote nothing to the shared
// data.
TEST_F(FidoRealTest, EveryMessageReadsCompletely) {
    std::map<std::string, std::string> before;
    for (const RealMsg& r : kReal)
        before[std::string(r.dir) + "/" + r.file] = ReadAll(kRealMsgDir + r.dir + "/" + r.file);

    // Lower bound for messages without an arrival stamp, which get the moment of reading. It is
    // taken before Open, since headers may be read there already, and moved back by one second
    // (1.0 / 86400 of a day).
    DateTime start = Now() - 1.0 / 86400;
    std::map<std::string, std::unique_ptr<FidoBase>> bases;
    std::map<std::string, std::unique_ptr<Area>> echos;
    for (const char* dir : {"pointmaster-1998-netmail", "pointmaster-2002-out"}) {
        echos[dir] = std::make_unique<Area>();
        bases[dir] = Open(*echos[dir], dir);
    }
    // These equal the number of rows per directory, so a file missing from the table or from the
    // base's list shows up here.
    EXPECT_EQ(bases["pointmaster-1998-netmail"]->Count(), 19);
    EXPECT_EQ(bases["pointmaster-2002-out"]->Count(), 3);

    // A counter per directory that starts at 0 on first use: after the 19 rows of the 1998
    // directory, the first 2002 row gets index 0 again.
    std::map<std::string, int> position;
    for (const RealMsg& r : kReal) {
        SCOPED_TRACE(std::string(r.dir) + "/" + r.file);
        FidoBase& base = *bases[r.dir];
        int i = position[r.dir]++; // the table is in the list's numeric order
        // This check and the next have to be fatal: a wrong index would read past the list, and a
        // wrong name would compare the row with another file.
        ASSERT_LT(i, base.Count());
        ASSERT_EQ(base.Files[i].Name, r.file);
        Message* m = base.GetMessage(i);
        // The text has to be loaded before lines and addresses are compared, as zone and point
        // come from the kludges.
        m->Load(2);
        ASSERT_EQ(m->LoadLevel, 2);
        EXPECT_EQ(m->FromName, r.from);
        EXPECT_EQ(m->ToName, r.to);
        EXPECT_EQ(m->Subject, r.subject);
        EXPECT_EQ(m->Attr, r.attr);
        EXPECT_EQ(DateStr(m->DateWritten), r.written);
        if (*r.arrived)
            EXPECT_EQ(DateStr(m->DateArrived), r.arrived);
        else
            EXPECT_GE(m->DateArrived, start);
        EXPECT_EQ(m->Kludges.size(), r.kludges);
        EXPECT_EQ(m->Body.size(), r.body);
        EXPECT_EQ(m->Tail.size(), r.tail);
        EXPECT_EQ(AddrToStr(m->FromAddr), r.fromAddr);
        EXPECT_EQ(AddrToStr(m->ToAddr), r.toAddr);
        // CR and LF are used up while the text is split, so neither may be left inside a line.
        for (const auto* list : {&m->Kludges, &m->Body, &m->Tail})
            for (const std::string& line : *list)
                EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_EQ(m->Body.back(), ""); // every file ends its last line with CR
    }
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(ReadAll(kRealMsgDir + name), bytes) << name;
}

TEST_F(FidoRealTest, TextOfAGoldedNetmailLineByLine) {
    Area echo;
    auto base = Open(echo, "pointmaster-1998-netmail");
    Message* m = base->GetMessage(1); // 2.msg
    // Index 1 is the second file in numeric order; the name check ties the expected text to the
    // right message.
    ASSERT_EQ(base->Files[1].Name, "2.msg");
    m->Load(2);
    // Kludges stay in file order and keep their leading 0x01. CHRS is split from its 0x01 because
    // C is a hex digit and would join the escape.
    EXPECT_EQ(m->Kludges, (StringList{"\x01INTL 777:1998/1 777:1998/1",
                                      "\x01MSGID: 777:1998/1@UltraNet 35b57e65",
                                      "\x01PID: GEDW32 3.0.b4 6168OS4",
                                      "\x01"
                                      "CHRS: IBMPC 2"}));
    // Counts blank lines too, and stops the test before Body[8] is used if the text came out
    // shorter.
    ASSERT_EQ(m->Body.size(), 10u);
    // CP866 in the file, CP1251 in memory.
    EXPECT_EQ(m->Body[0], std::string(27, ' ') +
                              "Салам алейкyм, PointMaster!");
    EXPECT_EQ(m->Body[2], "%help");
    // Latin H and p stand inside the Russian words, and a literal retyped in pure Cyrillic would
    // not match.
    EXPECT_EQ(m->Body[7], "--- Hовый Pentium с 3.00-х литpовым двигателем");
    EXPECT_EQ(m->Body[8].substr(0, 11), " * Origin: ");
    EXPECT_EQ(m->Body[8].substr(m->Body[8].size() - 12), "(777:1998/1)");
    // The result is the value alone, without the 0x01, the name or the space after it.
    EXPECT_EQ(m->GetKludge("MSGID:"), "777:1998/1@UltraNet 35b57e65");
}

// A line with a leading 0x01 counts as a kludge only until the text starts; later ones go to the
// tail. The three messages show this for lines at the end of the text and for one whose text
// starts too early.
TEST_F(FidoRealTest, ControlLinesAfterTheTextGoToTheTail) {
    Area echo;
    auto base = Open(echo, "pointmaster-1998-netmail");
    Message* forwarded = base->GetMessage(2); // 3.msg, no final NUL
    forwarded->Load(2);
    // With no NUL in the file, the end of the data has to close the text without losing this line.
    EXPECT_EQ(forwarded->Tail, StringList{"\x01"
                                          "Forwarded by T-Mail 2606.NT 777:1998/1@UltraNet, "
                                          "10 Nov 98  22:34:23"});
    Message* fmail = base->GetMessage(12); // 13.msg
    ASSERT_EQ(base->Files[12].Name, "13.msg");
    fmail->Load(2);
    ASSERT_EQ(fmail->Tail.size(), 2u);
    EXPECT_EQ(fmail->Tail[0], "\x01Via 777:1998/17 @19990816.010708 FMail/Win32 1.48");
    EXPECT_EQ(fmail->Body[0], "Hi, PointMaster!");
    // 1.msg lost the 0x01 of its FMPT line: that line starts the text.
    Message* first = base->GetMessage(0);
    first->Load(2);
    // A line without 0x01 begins the text, so the MSGID line behind it already belongs to the
    // tail. With FMPT not recognised, the table expects the sender as 777:1998/34.0, although the
    // MSGID names point 234.
    EXPECT_EQ(first->Body[0], "FMPT 234");
    EXPECT_EQ(first->Tail[0], "\x01MSGID: 777:1998/34.234@UltraNet 36341d9e");
}
