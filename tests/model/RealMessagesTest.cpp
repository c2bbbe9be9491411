// The model's routines on messages written by other FTN software (the *.MSG netmail folders
// of the shared test data): their 20-byte date texts, their DOS stamps and their kludges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ModelFixtures.h"
#include "model/FtnDates.h"

namespace fs = std::filesystem;

namespace {

const fs::path kMsgDir = fs::path(RUNEL_TESTDATA_DIR) / "real" / "bases" / "msg";
constexpr size_t kFidoHeaderSize = 190;
constexpr size_t kDateTextOffset = 144;
constexpr size_t kWrittenStampOffset = 176;

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

uint32_t Get32(const std::string& data, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(data[at + static_cast<size_t>(i)]);
    return v;
}

std::vector<fs::path> RealMessages() {
    std::vector<fs::path> files;
    if (fs::exists(kMsgDir))
        for (const auto& entry : fs::recursive_directory_iterator(kMsgDir))
            if (entry.path().extension() == ".msg")
                files.push_back(entry.path());
    return files;
}

TEST(RealMessages, DateTextsReadBackAndAgreeWithTheirStamps) {
    const auto files = RealMessages();
    ASSERT_GE(files.size(), 20u) << kMsgDir;
    int crossChecked = 0;
    for (const auto& file : files) {
        const std::string data = ReadFile(file);
        ASSERT_GE(data.size(), kFidoHeaderSize) << file;
        const std::string text = data.substr(kDateTextOffset, 20);
        const DateTime fromText = FtsDateToDateTime(text);
        // Every text here is FTS-0001 form, so formatting gives the same 19 characters.
        EXPECT_EQ(DateTimeToFtsDate(fromText).substr(0, 19), text.substr(0, 19)) << file;
        const DateParts p = DecodeDateTime(fromText);
        EXPECT_TRUE(p.Year >= 1998 && p.Year <= 2002) << file << " read as " << p.Year;

        // Some writers leave the stamp 0 or put zone and point there; only a stamp of the
        // same day is one.
        DateTime fromStamp;
        try {
            fromStamp = StampToDateTime(Get32(data, kWrittenStampOffset));
        } catch (const EConvertError&) {
            continue;
        }
        if (DecodeDateTime(fromStamp).Year != p.Year)
            continue;
        ++crossChecked;
        // The stamp keeps only even seconds.
        EXPECT_NEAR((fromText - fromStamp) * 86400.0, 0.0, 1.001) << file;
    }
    EXPECT_GE(crossChecked, 15);
}

struct RealAddrCase {
    const char* file;
    const char* from;
    const char* to;
};

// Decoded by hand from each file's INTL, FMPT and TOPT lines.
const RealAddrCase kRealAddrCases[] = {
    // INTL decides over MSGID, and there is no FMPT: the point of the MSGID is not used.
    {"pointmaster-1998-netmail/1.msg", "777:1998/34.0", "777:1998/1.0"},
    {"pointmaster-1998-netmail/14.msg", "777:1998/1.111", "777:1998/1.0"},
    {"pointmaster-1998-netmail/18.msg", "911:1958/5.0", "911:1958/1.0"},
    {"pointmaster-1998-netmail/255.msg", "777:1998/0.0", "777:1998/1.0"},
    {"pointmaster-2002-out/2.msg", "777:1998/1.0", "777:1998/1.999"},
};

TEST(RealMessages, AddressesFromKludges) {
    for (const auto& c : kRealAddrCases) {
        const std::string data = ReadFile(kMsgDir / c.file);
        ASSERT_GT(data.size(), kFidoHeaderSize) << c.file;
        std::string text = data.substr(kFidoHeaderSize);
        text = text.substr(0, text.find('\0'));
        TestMessage msg;
        msg.BeginText();
        std::string line;
        for (char ch : text) {
            if (ch == '\r') {
                msg.AddTextLine(line);
                line.clear();
            } else if (ch != '\n') {
                line += ch;
            }
        }
        msg.DecodeAddresses();
        EXPECT_FALSE(msg.Kludges.empty()) << c.file;
        EXPECT_EQ(AddrToStr(msg.FromAddr), c.from) << c.file;
        EXPECT_EQ(AddrToStr(msg.ToAddr), c.to) << c.file;
    }
}

} // namespace
