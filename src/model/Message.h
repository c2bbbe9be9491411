// One FTN message in memory, independent of the base that stores it.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model/Charset.h"
#include "model/DateTime.h"
#include "model/FtnAddr.h"
#include "model/RareString.h"
#include "model/TextUtils.h"

class MessageBase;
class Stream;

/// Attribute bits of Message::Attr (and of an area's DefaultAttr).
enum : uint16_t {
    kAttrPrivate = 0x0001,
    kAttrKillSent = 0x0002,
    kAttrCrash = 0x0004,
    kAttrReceiptReq = 0x0008,
    kAttrHold = 0x0010,
    kAttrLocal = 0x0020,
    kAttrFileAttached = 0x0040,
    kAttrFileRequest = 0x0080,
    kAttrFileUpdateReq = 0x0100,
    kAttrReceived = 0x0200,
    kAttrSent = 0x0400,
    kAttrScanned = 0x0800, ///< kept in memory only
    kAttrOrphan = 0x1000,
    kAttrInTransit = 0x2000,
    kAttrAuditReq = 0x4000,
    kAttrIsReceipt = 0x8000,
};

/// The text fields of a stored message header.
enum class HeaderField : uint8_t { FromName, ToName, Subject };

/// A charset name held as one shared copy of each name (a base lists messages by the hundred
/// thousand, nearly all in the same charset): one pointer in the object. Reads as a
/// `const std::string&`; empty by default.
class SharedCharsetName {
public:
    SharedCharsetName();
    SharedCharsetName& operator=(const std::string& name);
    SharedCharsetName& operator=(const char* name) { return *this = std::string(name); }

    const std::string& str() const { return *Name_; }
    operator const std::string&() const { return *Name_; }
    bool empty() const { return Name_->empty(); }
    size_t size() const { return Name_->size(); }

    friend bool operator==(const SharedCharsetName& a, const SharedCharsetName& b) {
        return a.Name_ == b.Name_;
    }
    friend bool operator==(const SharedCharsetName& a, const std::string& b) {
        return a.str() == b;
    }
    friend bool operator==(const SharedCharsetName& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const std::string& a, const SharedCharsetName& b) {
        return a + b.str();
    }
    friend std::string operator+(const char* a, const SharedCharsetName& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const SharedCharsetName& s);

private:
    const std::string* Name_;
};

/// The lock of one message, recursive: 8 bytes where a std::recursive_mutex takes 40 (a base
/// lists messages by the hundred thousand). A waiting thread sleeps on the owner word.
class MessageMutex {
public:
    void lock();
    bool try_lock();
    void unlock();

private:
    std::atomic<uint32_t> Owner_{0}; ///< the number of the owning thread; 0 when free
    uint32_t Depth_ = 0;             ///< how often the owner holds it; the owner's alone
};

class Message {
public:
    /// An empty message of `base` (may be null): both addresses unknown, Attr the area's
    /// DefaultAttr when the base has an area, else 0.
    explicit Message(MessageBase* base = nullptr);
    virtual ~Message() = default;
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    std::string Subject;  ///< UTF-8, at most 255 bytes
    std::string ToName;   ///< UTF-8, at most 255 bytes
    std::string FromName; ///< UTF-8, at most 255 bytes
    FtnAddr FromAddr;
    FtnAddr ToAddr;
    uint16_t Attr = 0;
    uint8_t LoadLevel = 0; ///< 0 nothing read, 1 header, 2 header and text
    /// MsgIdValue and ReplyValue were read (see below).
    bool ControlRead = false;
    DateTime DateWritten = 0;
    DateTime DateArrived = 0;
    StringList Tail;       ///< SEEN-BY and control lines after the text
    StringList Body;       ///< text lines, tearline and origin included
    StringList Kludges;    ///< control lines (starting with 0x01) before the text
    MessageMutex Guard;
    MessageBase* Base = nullptr; ///< not owned
    /// For a reply being written: the MSGID value of the message it answers, exactly as it
    /// stands there ("2:5020/2 6a1b0002"); the send kludges copy it into REPLY. Empty for a new
    /// message, a forward and every stored message. Neither stored nor copied by Assign.
    RareString ReplyMsgId;
    /// The charset (canonical name) the stored bytes were read in; for a message being written,
    /// the charset it is to be stored in (empty: the area's). Header fields, kludges, text and
    /// tail are all UTF-8 in memory.
    SharedCharsetName Charset;
    /// The CHRS or CODEPAGE name of the stored message when Runel did not know it (the text
    /// was then read in the area's charset); empty otherwise.
    RareString UnknownCharset;
    /// The reader's choice of charset for this message, over every kludge; empty when none.
    RareString UserCharset;
    /// The values of the MSGID and REPLY kludges as GetKludge gives them, read with the
    /// control information (LoadControl, or a text load), so that threads are built from the
    /// headers alone. Empty when the message has none; ControlRead: they were read.
    std::string_view MsgIdValue() const;
    std::string_view ReplyValue() const;
    /// Keeps both values (in one piece of memory beside the object; none when both are empty).
    void SetControlValues(std::string_view msgId, std::string_view reply);

    /// The property setters: plain stores, texts cut to 255 bytes on whole characters.
    void SetSubject(const std::string& s) { Subject = ShortText(s); }
    void SetToName(const std::string& s) { ToName = ShortText(s); }
    void SetFromName(const std::string& s) { FromName = ShortText(s); }
    /// `s` cut to at most 255 bytes of whole UTF-8 characters.
    static std::string ShortText(const std::string& s);

    /// The charset the message is stored in: Charset, else the base's DefaultCharset, else
    /// kProgramDefaultCharset (canonical).
    std::string WriteCharset() const;
    /// The bytes a header field is stored as, in WriteCharset(): the bytes it was read from
    /// while the field and the charset are as read, else the field encoded (best fit).
    std::string StoredField(HeaderField field) const;

    /// The value of the first kludge whose name starts with `name` (ASCII case ignored),
    /// trimmed of blanks and control characters; empty when none.
    std::string GetKludge(const std::string& name) const;

    /// Sets FromAddr and ToAddr from the kludges and the origin line; never fails.
    virtual void DecodeAddresses();
    /// Reads through the base until LoadLevel >= level (1 or 2). Read errors leave LoadLevel 0
    /// and are not passed on; a failure to open the stream is.
    virtual void Load(int level) = 0;
    /// Reads the message again, header and text, in `charset` (the reader's choice; empty:
    /// as its kludges say). Nothing is written back.
    void LoadInCharset(const std::string& charset);
    /// Copies the content (names, addresses, subject, dates, lists, Attr, the charset and the
    /// stored bytes read) of `source`, so that a copy of an unchanged message is stored in
    /// exactly the bytes it was read from.
    virtual void Assign(const Message& source);
    virtual void Lock() { Guard.lock(); }
    virtual void Unlock() { Guard.unlock(); }
    /// Stores the message through its base's AddMessage; raises EWriteError without a base.
    virtual void Save();
    /// Reads the header and the control information, never more of the text than a format
    /// needs to find the control lines: MsgIdValue, ReplyValue and ControlRead are set, and
    /// with `keepKludges` Kludges holds the control lines as a text load would give them
    /// (Body and Tail stay as they were). Read errors leave ControlRead false; a failure to
    /// open the stream passes on. This body loads the whole message (level 2).
    virtual void LoadControl(bool keepKludges);
    /// The header, and the addresses exactly as a text load decodes them, reading the text
    /// only when the control lines do not name the sender (the origin line then does).
    /// Errors as Load. A format whose header holds the addresses reads the header only.
    virtual void LoadForListing();
    /// Forgets the text read (Kludges, Body and Tail) and goes back to header level, so that
    /// a listing or a search over a large area keeps one text at a time.
    void ReleaseText();

    /// Format operations, called by Load and by the bases only.
    virtual void ReadHeader(Stream& stream) = 0;
    virtual void ReadText(Stream& stream) = 0;
    virtual void WriteTo(Stream& stream) = 0;

protected:
    /// The shared Load of both formats; `headerSize` is the stored header's size. Holds the
    /// lock throughout. Opening the stream (no base, OpenMessageStream raising or returning
    /// null: EFOpenError) fails before anything changes and passes on; any error while
    /// reading sets LoadLevel 0 and is swallowed. The stream is always closed again.
    void LoadFrom(int level, size_t headerSize);
    /// The base's stream at the stored header (OpenMessageStream), to be given back with
    /// CloseMessageStream; EFOpenError without a base or when the base does not hold the message.
    Stream& OpenStoredMessage();
    /// Reads the header when LoadLevel is 0, else passes its `headerSize` bytes; LoadLevel is 1
    /// afterwards.
    void ReadOrSkipHeader(Stream& stream, size_t headerSize);

protected:
    /// The hints every message starts from: the reader's choice (UserCharset) and the base's
    /// DefaultCharset; the caller adds what the stored message says.
    CharsetHints BaseCharsetHints() const;
    /// Sets Charset and UnknownCharset by ChooseCharset(hints).
    void ChooseReadCharset(const CharsetHints& hints);
    /// Sets FromName, ToName and Subject from their stored bytes in Charset. The bytes of a
    /// field that an encode would not give back (bytes invalid in the charset) are kept for
    /// StoredField.
    void DecodeHeaderFields(std::string_view from, std::string_view to, std::string_view subject);
    /// MsgIdValue and ReplyValue from Kludges; ControlRead set.
    void TakeControlValues();

    /// Splitting a stored text: clears the three lists; then AddTextLine for every line
    /// read (stored bytes, without terminator); then EndText, then the caller runs
    /// DecodeAddresses.
    void BeginText();
    void AddTextLine(const std::string& storedLine);
    /// Chooses the charset from BaseCharsetHints and the CODEPAGE/CHRS/CHARSET control lines
    /// read, and decodes every line in it (keeping the bytes of lines an encode would not
    /// give back). True when that charset is not the one the header fields were decoded in:
    /// the caller then decodes them again from their stored bytes.
    bool EndText();

    /// Deletes trailing blank Body lines, then returns Kludges, Body and Tail in order, each
    /// line in the bytes of WriteCharset() (a line still as read: the bytes read); the Body
    /// lines pass through FixLookalikes first when ReplaceLookalikes is on (the control lines
    /// and the Tail never do).
    StringList PrepareLinesForWriting();

private:
    /// A piece of the message whose stored bytes an encode of its text would not give back.
    struct StoredPiece {
        uint8_t Part;   ///< 0 Kludges, 1 Body, 2 Tail, 3 + HeaderField
        uint32_t Index; ///< the line's position in its list
        std::string Text;
        std::string Bytes;
    };
    void DecodeLine(std::string& line, uint8_t part, uint32_t index);
    std::string Encode(const std::string& text, uint8_t part, uint32_t index,
                       const std::string& charset) const;
    void DropPieces(bool text);

    /// The charset the header fields (and, after EndText, the text) were decoded in: that of
    /// Stored_. One shared copy of each name (a message of a large area holds a pointer).
    const std::string* ReadCharset_;
    /// The pieces kept; null while there are none (nearly every message).
    std::unique_ptr<std::vector<StoredPiece>> Stored_;
    bool TextStarted_ = false;
    /// Whether ASCII bytes read as they stand in the charset ChooseReadCharset chose.
    bool AsciiReads_ = true;
    /// Set by DecodeAddresses: the control lines named the sender (no origin line needed).
    bool SenderFromKludges_ = false;
    /// MsgIdValue and ReplyValue: the two lengths (uint32_t each), then the bytes of both.
    std::unique_ptr<char[]> ControlValues_;
};
