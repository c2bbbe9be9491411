// Small concrete message, stream and base types for the model tests: the shared logic of
// Message and MessageBase runs unchanged on top of them.
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Errors.h"
#include "model/MessageBase.h"
#include "model/Message.h"
#include "model/Stream.h"

/// A stream over a byte string; can be told to deliver only the first `Limit` bytes.
class MemoryStream : public Stream {
public:
    explicit MemoryStream(std::string data = std::string()) : Data(std::move(data)) {}
    std::string Data;
    size_t Limit = std::string::npos;

    size_t Read(void* dest, size_t count) override {
        const size_t end = std::min(Data.size(), Limit);
        const size_t n = Pos_ >= end ? 0 : std::min(count, end - Pos_);
        std::memcpy(dest, Data.data() + Pos_, n);
        Pos_ += n;
        return n;
    }
    size_t Write(const void* src, size_t count) override {
        if (Data.size() < Pos_ + count)
            Data.resize(Pos_ + count);
        std::memcpy(Data.data() + Pos_, src, count);
        Pos_ += count;
        return count;
    }
    int64_t Seek(int64_t offset, SeekOrigin origin) override {
        const int64_t base = origin == SeekOrigin::Beginning ? 0
                             : origin == SeekOrigin::Current ? static_cast<int64_t>(Pos_)
                                                             : static_cast<int64_t>(Data.size());
        Pos_ = static_cast<size_t>(base + offset);
        return static_cast<int64_t>(Pos_);
    }
    int64_t Size() override { return static_cast<int64_t>(Data.size()); }

private:
    size_t Pos_ = 0;
};

/// A stored message of the test format: a 4-byte header (Attr, little-endian, and a 16-bit
/// number), then OEM lines each ended by CR.
class TestMessage : public Message {
public:
    static constexpr size_t kHeaderSize = 4;
    using Message::Message;

    uint16_t StoredNumber = 0; ///< a field of the stored header, not of the message content
    std::string Stored;        ///< the stored bytes this message is read from
    int HeaderReads = 0;
    int TextReads = 0;
    std::function<void()> OnReadText; ///< runs inside ReadText, before the lines are read

    void Load(int level) override { LoadFrom(level, kHeaderSize); }

    void ReadHeader(Stream& stream) override {
        ++HeaderReads;
        unsigned char h[kHeaderSize];
        stream.ReadBuffer(h, sizeof h);
        Attr = static_cast<uint16_t>(h[0] | (h[1] << 8));
        StoredNumber = static_cast<uint16_t>(h[2] | (h[3] << 8));
    }

    void ReadText(Stream& stream) override {
        ++TextReads;
        if (OnReadText)
            OnReadText();
        std::string rest;
        char c;
        while (stream.Read(&c, 1) == 1)
            rest += c;
        if (rest.empty())
            throw EReadError("no text");
        BeginText();
        std::string line;
        for (char ch : rest) {
            if (ch == '\r') {
                AddTextLine(line);
                line.clear();
            } else {
                line += ch;
            }
        }
        if (!line.empty())
            AddTextLine(line);
        EndText();
        DecodeAddresses();
    }

    void WriteTo(Stream& stream) override {
        const unsigned char h[kHeaderSize] = {static_cast<unsigned char>(Attr & 0xFF),
                                              static_cast<unsigned char>(Attr >> 8),
                                              static_cast<unsigned char>(StoredNumber & 0xFF),
                                              static_cast<unsigned char>(StoredNumber >> 8)};
        stream.WriteBuffer(h, sizeof h);
        for (const std::string& line : PrepareLinesForWriting())
            stream.WriteString(line + "\r");
        LoadLevel = 2;
    }

    using Message::AddTextLine;
    using Message::BeginText;
    using Message::EndText;
    using Message::PrepareLinesForWriting;
};

/// A second kind of message, to show that Assign crosses formats.
class OtherMessage : public TestMessage {
public:
    using TestMessage::TestMessage;
    std::string OtherHeaderField = "other";
};

/// A base holding its messages in memory. Counts every stream it opens.
class TestBase : public MessageBase {
public:
    explicit TestBase(Area* echo = nullptr) : MessageBase(echo) {}
    ~TestBase() override { StopScanThread(); }

    std::vector<std::unique_ptr<TestMessage>> List;
    std::vector<std::string> Disk; ///< what Rescan lists: one stored message per entry
    std::atomic<int> Opens{0};
    std::atomic<int> Closes{0};
    int Rescans = 0;
    bool FailOpen = false;
    const Message* FailOpenMsg = nullptr; ///< this one message cannot be opened
    bool NullStream = false;
    bool AdoptOnAdd = true;
    bool FailAfterAdopt = false;
    int CountOverride = -1; ///< a Count larger than the list, as a shrinking list looks

    /// The stored bytes of a message in the test format.
    static std::string StoredMessage(uint16_t attr, const std::string& text) {
        std::string s;
        s += static_cast<char>(attr & 0xFF);
        s += static_cast<char>(attr >> 8);
        s += '\0';
        s += '\0';
        return s + text;
    }

    Message* GetMessage(int index) override {
        return index >= 0 && index < static_cast<int>(List.size()) ? List[index].get() : nullptr;
    }
    int Count() override {
        return CountOverride >= 0 ? CountOverride : static_cast<int>(List.size());
    }
    void SetLastRead(Message*) override {}
    Message* GetLastRead() override { return nullptr; }
    void AddMessage(Message* msg) override {
        if (AdoptOnAdd)
            List.emplace_back(static_cast<TestMessage*>(msg));
        if (FailAfterAdopt)
            throw EWriteError("disk full");
        MessageBase::AddMessage(msg);
    }
    void Rescan() override {
        ++Rescans;
        Scanned = false;
        if (Opened)
            return;
        StopScanThread();
        LoadedLevel = 0;
        List.clear();
        for (const std::string& stored : Disk) {
            auto msg = std::make_unique<TestMessage>(this);
            msg->Stored = stored;
            List.push_back(std::move(msg));
        }
        Scanned = true;
    }
    std::unique_ptr<Message> NewMessage() override { return std::make_unique<TestMessage>(this); }
    Stream* OpenMessageStream(Message* msg) override {
        if (FailOpen || msg == FailOpenMsg)
            throw EFOpenError("cannot open");
        if (NullStream)
            return nullptr;
        ++Opens;
        return new MemoryStream(static_cast<TestMessage*>(msg)->Stored);
    }
    void CloseMessageStream(Stream* stream) override {
        ++Closes;
        delete stream;
    }
    void ReadLastRead() override {}
    void WriteLastRead() override {}
    void DeleteMessage(Message*) override {}

    using MessageBase::StopScanThread;
};
