// One FTN message in memory, independent of the base that stores it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "model/DateTime.h"
#include "model/FtnAddr.h"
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

class Message {
public:
    /// An empty message of `base` (may be null): both addresses unknown, Attr the area's
    /// DefaultAttr when the base has an area, else 0.
    explicit Message(MessageBase* base = nullptr);
    virtual ~Message() = default;
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    std::string Subject;  ///< ANSI, at most 255 bytes
    std::string ToName;   ///< ANSI, at most 255 bytes
    std::string FromName; ///< ANSI, at most 255 bytes
    FtnAddr FromAddr;
    FtnAddr ToAddr;
    uint16_t Attr = 0;
    DateTime DateWritten = 0;
    DateTime DateArrived = 0;
    StringList Tail;       ///< SEEN-BY and control lines after the text
    StringList Body;       ///< text lines, tearline and origin included
    StringList Kludges;    ///< control lines (starting with 0x01) before the text
    uint8_t LoadLevel = 0; ///< 0 nothing read, 1 header, 2 header and text
    std::recursive_mutex Guard;
    MessageBase* Base = nullptr; ///< not owned
    /// For a reply being written: the MSGID value of the message it answers, exactly as it
    /// stands there ("2:5020/2 6a1b0002"); the send kludges copy it into REPLY. Empty for a new
    /// message, a forward and every stored message. Neither stored nor copied by Assign.
    std::string ReplyMsgId;
    /// The values of the MSGID and REPLY kludges as GetKludge gives them, read with the
    /// control information (LoadControl, or a text load), so that threads are built from the
    /// headers alone. Empty when the message has none; ControlRead: they were read.
    std::string MsgIdValue;
    std::string ReplyValue;
    bool ControlRead = false;

    /// The property setters: plain stores, texts cut to 255 bytes.
    void SetSubject(const std::string& s) { Subject = ShortStr(s); }
    void SetToName(const std::string& s) { ToName = ShortStr(s); }
    void SetFromName(const std::string& s) { FromName = ShortStr(s); }

    /// The value of the first kludge whose name starts with `name` (ASCII case ignored),
    /// trimmed of blanks and control characters; empty when none.
    std::string GetKludge(const std::string& name) const;

    /// Sets FromAddr and ToAddr from the kludges and the origin line; never fails.
    virtual void DecodeAddresses();
    /// Reads through the base until LoadLevel >= level (1 or 2). Read errors leave LoadLevel 0
    /// and are not passed on; a failure to open the stream is.
    virtual void Load(int level) = 0;
    /// Copies the content (names, addresses, subject, dates, lists, Attr) of `source`.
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
    /// Errors as Load.
    void LoadForListing();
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

protected:
    /// MsgIdValue and ReplyValue from Kludges; ControlRead set.
    void TakeControlValues();

    /// Splitting a stored text: clears the three lists; then AddTextLine for every line
    /// read (OEM, without terminator); then the caller runs DecodeAddresses.
    void BeginText();
    void AddTextLine(const std::string& oemLine);

    /// Deletes trailing blank Body lines, then returns Kludges, Body and Tail in order, each
    /// line converted with AnsiToOemText; the Body lines pass through FixLookalikes first when
    /// ReplaceLookalikes is on (the control lines and the Tail never do).
    StringList PrepareLinesForWriting();

private:
    bool TextStarted_ = false;
    /// Set by DecodeAddresses: the control lines named the sender (no origin line needed).
    bool SenderFromKludges_ = false;
};
