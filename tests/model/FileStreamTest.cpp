/*
 * Runs FileStream and BufferedStream against real files in a throwaway directory: open modes and
 * their error types, seeking, buffer refills, the line rules of ReadLn, and the moment buffered
 * writes reach the disk. The fixture makes the directory before a test and removes it afterwards.
 * MakeFile and Slurp go through the standard library, so input and results do not depend on the
 * classes under test. Tests that compare written files first end the stream's block or call Flush,
 * because pending bytes are not on disk before that. Several tests pick buffers of 3, 4 or 16
 * bytes so that reads and lines straddle a refill.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "model/FileStream.h"
#include "model/Errors.h"

namespace fs = std::filesystem;

namespace {

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The random suffix keeps test processes that run at the same time apart; with a shared
        // name, one TearDown would delete the other's files.
        dir_ = fs::temp_directory_path() / ("runel-stream-" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::string MakeFile(const std::string& name, const std::string& bytes) const {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the path is returned. An existing file is truncated, which lets ReadLnCases reuse
        // one name for all its cases.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }

    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened also gives an empty string here, so this does not tell a
        // missing file from an empty one.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
};

/// All lines ReadLn yields, in the callers' loop: repeat while AtEof is false.
std::vector<std::string> AllLines(BufferedStream& s) {
    std::vector<std::string> lines;
    // The flag is tested after the read, so even an empty file yields one line, the empty one.
    do {
        lines.push_back(s.ReadLn());
    } while (!s.AtEof);
    return lines;
}

} // namespace

TEST_F(FileStreamTest, OpenMissingFileNamesTheFile) {
    try {
        FileStream s(Path("missing.bin"), fmOpenRead);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.bin"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos);
    }
    // Read-write mode does not create a missing file either.
    EXPECT_THROW(FileStream(Path("missing.bin"), fmOpenReadWrite), EFOpenError);
}

TEST_F(FileStreamTest, CreateInMissingDirectoryIsACreateError) {
    EXPECT_THROW(FileStream(Path("no/such/dir/x"), fmCreate), EFCreateError);
}

TEST_F(FileStreamTest, CreateNewRefusesAnExistingFileAndLeavesItAlone) {
    std::string p = MakeFile("taken.msg", "original");
    EXPECT_THROW(FileStream(p, fmCreateNew), EFileExists);
    // The refusal must come before any truncation, so the old bytes are still there.
    EXPECT_EQ(Slurp(p), "original");
    {
        FileStream s(Path("new.msg"), fmCreateNew);
        s.WriteString("x");
    }
    EXPECT_EQ(Slurp(Path("new.msg")), "x");
}

TEST_F(FileStreamTest, CreateTruncatesAndReadWriteKeeps) {
    std::string p = MakeFile("f", "0123456789");
    {
        FileStream s(p, fmOpenReadWrite);
        EXPECT_EQ(s.Size(), 10);
        // The write replaces offsets 2 and 3 in place, so 0123456789 becomes 01ab456789 and the
        // length stays 10.
        s.Seek(2, SeekOrigin::Beginning);
        s.WriteString("ab");
    }
    EXPECT_EQ(Slurp(p), "01ab456789");
    {
        FileStream s(p, fmCreate);
        EXPECT_EQ(s.Size(), 0);
    }
    EXPECT_EQ(Slurp(p), "");
}

TEST_F(FileStreamTest, ReadOnlyStreamRejectsWrites) {
    FileStream s(MakeFile("f", "abc"), fmOpenRead);
    EXPECT_THROW(s.WriteString("x"), EWriteError);
}

TEST_F(FileStreamTest, ReadingADirectoryIsAReadError) {
    // Opening a directory for reading has to succeed here, since the constructor stands outside
    // the EXPECT_THROW; the error appears only at the first read.
    BufferedStream s(dir_.string(), 16, fmOpenRead);
    char c;
    EXPECT_THROW(s.Read(&c, 1), EReadError);
}

TEST_F(FileStreamTest, SeekBeforeTheStartIsAnError) {
    BufferedStream s(MakeFile("f", "abc"), 16, fmOpenRead);
    EXPECT_THROW(s.Seek(-1, SeekOrigin::Beginning), EFileError);
    // The rejected seek leaves the stream usable.
    EXPECT_EQ(s.Seek(0, SeekOrigin::End), 3);
}

TEST_F(FileStreamTest, BufferedReadOfTenBytesThroughFourByteBuffer) {
    BufferedStream s(MakeFile("f", "0123456789"), 4, fmOpenRead);
    char buf[100];
    // Ten bytes need at least three fills of a 4-byte buffer. Asking for more than the file holds
    // gives a short count, not an error.
    EXPECT_EQ(s.Read(buf, sizeof buf), 10u);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_TRUE(s.AtEof);
}

TEST_F(FileStreamTest, AtEofStaysAfterSeekBackUntilTheNextRefill) {
    BufferedStream s(MakeFile("f", "abcdef"), 4, fmOpenRead);
    char buf[8];
    s.Read(buf, 8);
    ASSERT_TRUE(s.AtEof);
    s.Seek(0, SeekOrigin::Beginning);
    // A seek alone does not clear the flag, so a caller must read before trusting AtEof again.
    EXPECT_TRUE(s.AtEof);
    EXPECT_EQ(s.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_FALSE(s.AtEof); // that read had to refill from offset 0
}

TEST_F(FileStreamTest, SeekRelativeThenReadGivesBytesFromThere) {
    // The bytes i * 7 modulo 256 repeat only after 256 positions, so a read from a slightly wrong
    // offset shows up: offset 190 holds 50, offset 180 holds 236.
    std::string data(400, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    BufferedStream s(MakeFile("f", data), 65536, fmOpenRead);
    EXPECT_EQ(s.Seek(190, SeekOrigin::Current), 190);
    char buf[10];
    // This read leaves the position at 200, although the buffer has room for all 400 bytes. The
    // next relative seek must count from 200, not from the end of the buffered data, to arrive at
    // 180.
    ASSERT_EQ(s.Read(buf, 10), 10u);
    EXPECT_EQ(std::string(buf, 10), data.substr(190, 10));
    // Inside the filled buffer, a seek back is served from memory.
    EXPECT_EQ(s.Seek(-20, SeekOrigin::Current), 180);
    ASSERT_EQ(s.Read(buf, 10), 10u);
    EXPECT_EQ(std::string(buf, 10), data.substr(180, 10));
    EXPECT_EQ(s.Seek(-5, SeekOrigin::End), 395);
    ASSERT_EQ(s.Read(buf, 10), 5u);
    EXPECT_EQ(std::string(buf, 5), data.substr(395));
}

// A CR ends a line and takes one directly following LF with it. A file ending in CR LF yields one
// more empty line, but one ending in a bare CR does not, because AtEof is already set when the
// call for that last line returns.
TEST_F(FileStreamTest, ReadLnCases) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\nb\rc", {"a", "b", "c"}},
        {"a\r\n", {"a", ""}},
        {"", {""}},
        {"a\nb\r", {"a\nb"}}, // a lone LF belongs to the line
        {"\r\r", {"", ""}},
        {"x\r\n\ny", {"x", "\ny"}}, // only one LF after the CR is skipped
    };
    for (const Case& c : cases) {
        BufferedStream s(MakeFile("f", c.bytes), 3, fmOpenRead);
        EXPECT_EQ(AllLines(s), c.lines) << testing::PrintToString(c.bytes);
        EXPECT_TRUE(s.AtEof);
    }
}

TEST_F(FileStreamTest, ReadLnReturnsLongLinesWhole) {
    std::string line600(600, 'q');
    std::string line255(255, 'w');
    // The 600-byte line spans about ten fills of 64 bytes, so ReadLn must join the pieces.
    BufferedStream s(MakeFile("f", line600 + "\r\n" + line255 + "\r" + "end"), 64, fmOpenRead);
    EXPECT_EQ(s.ReadLn(), line600);
    EXPECT_EQ(s.ReadLn(), line255);
    EXPECT_EQ(s.ReadLn(), "end");
    EXPECT_TRUE(s.AtEof);
}

TEST_F(FileStreamTest, ReadLnSkipsLfThatStartsTheNextBuffer) {
    // The CR is the last byte of the first buffer fill; its LF comes with the second.
    BufferedStream s(MakeFile("f", "abc\r\ndef"), 4, fmOpenRead);
    EXPECT_EQ(s.ReadLn(), "abc");
    EXPECT_EQ(s.ReadLn(), "def");
}

TEST_F(FileStreamTest, WritingMoreThanTheBufferKeepsEveryByte) {
    std::string data(70000, '\0');
    // The pattern length 251 is prime and fits neither the 1000-byte writes nor the buffer size,
    // so a lost, repeated or swapped block changes the result.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i % 251);
    {
        // After 65 writes 65000 bytes are pending and 536 are free, so the 66th write crosses the
        // end of the buffer.
        BufferedStream s(Path("out"), 65536, fmCreate);
        for (size_t i = 0; i < data.size(); i += 1000)
            EXPECT_EQ(s.Write(data.data() + i, 1000), 1000u);
    }
    EXPECT_EQ(Slurp(Path("out")), data);
}

TEST_F(FileStreamTest, FlushWritesPendingBytesAndSizeSeesThemOnlyThen) {
    BufferedStream s(Path("out"), 16, fmCreate);
    s.WriteString("hello");
    EXPECT_EQ(s.Size(), 0); // still in the buffer
    s.Flush();
    EXPECT_EQ(s.Size(), 5);
    EXPECT_EQ(Slurp(Path("out")), "hello");
}

TEST_F(FileStreamTest, ReadBackAfterWriteInTheSameBuffer) {
    BufferedStream s(Path("out"), 64, fmCreate);
    s.WriteString("0123456789");
    // Nothing was flushed explicitly, so the seek and the read must still find the ten pending
    // bytes.
    s.Seek(3, SeekOrigin::Beginning);
    char buf[4];
    ASSERT_EQ(s.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "3456");
}

TEST_F(FileStreamTest, LimitedBufferStillReadsTheWholeFile) {
    std::string data(1000, 'z');
    BufferedStream s(MakeFile("f", data), 65536, fmOpenRead);
    // At 190 bytes per fill the 1000 bytes take six fills instead of one; the limit may change the
    // number of reads but not the data.
    s.LimitBufSize(190);
    std::string got(1000, '\0');
    EXPECT_EQ(s.Read(got.data(), 1000), 1000u);
    EXPECT_EQ(got, data);
}
