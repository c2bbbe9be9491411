// The Fido *.MSG base: a directory of numbered message files, each an FTS-0001 stored-message
// header followed by the text, and a "LASTREAD" file of per-user last-read numbers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/MessageBase.h"
#include "model/Message.h"

class Area;
class FidoBase;

/// Size of the stored-message header of a *.MSG file.
constexpr size_t kFidoHeaderSize = 190;

// FidoMsgHeader, little-endian:
//   OFFSET SIZE FIELD
//        0   36 from user name (OEM, NUL-padded; written with at most 35 bytes, so that a
//                 NUL ends it; read whole when another program filled all 36)
//       36   36 to user name
//       72   72 subject       (at most 71 bytes written)
//      144   20 date text ("05 Mar 99  07:04:09" NUL)
//      164    2 times read          (kept)
//      166    2 destination node
//      168    2 origin node
//      170    2 cost                (kept)
//      172    2 origin net
//      174    2 destination net
//      176    4 date written stamp  (DOS date low word, time high word)
//      180    4 date arrived stamp
//      184    2 reply to            (kept; the tossers' high-water mark in 1.msg)
//      186    2 attribute word
//      188    2 next reply          (kept)
namespace fido {
constexpr size_t kFromNameOfs = 0, kFromNameLen = 36;
constexpr size_t kToNameOfs = 36, kToNameLen = 36;
constexpr size_t kSubjectOfs = 72, kSubjectLen = 72;
constexpr size_t kDateTextOfs = 144, kDateTextLen = 20;
constexpr size_t kDestNodeOfs = 166;
constexpr size_t kOrigNodeOfs = 168;
constexpr size_t kOrigNetOfs = 172;
constexpr size_t kDestNetOfs = 174;
constexpr size_t kDateWrittenOfs = 176;
constexpr size_t kDateArrivedOfs = 180;
constexpr size_t kReplyToOfs = 184;
constexpr size_t kAttrOfs = 186;
static_assert(kAttrOfs + 2 + 2 == kFidoHeaderSize);

/// Stored attribute bit i of the attribute word corresponds to kAttrMap[i] of Message::Attr
/// (0: the stored bit has no Attr meaning and is written as 0).
constexpr std::array<uint16_t, 16> kAttrMap = {
    kAttrPrivate,       // stored 0x0001
    kAttrCrash,         // stored 0x0002
    kAttrReceived,      // stored 0x0004
    kAttrSent,          // stored 0x0008
    kAttrFileAttached,  // stored 0x0010
    kAttrInTransit,     // stored 0x0020
    kAttrOrphan,        // stored 0x0040
    kAttrKillSent,      // stored 0x0080
    kAttrLocal,         // stored 0x0100
    kAttrHold,          // stored 0x0200
    0,                  // stored 0x0400
    kAttrFileRequest,   // stored 0x0800
    kAttrReceiptReq,    // stored 0x1000
    kAttrIsReceipt,     // stored 0x2000
    kAttrAuditReq,      // stored 0x4000
    kAttrFileUpdateReq, // stored 0x8000
};

/// Attr from the stored attribute word.
uint16_t StoredToAttr(uint16_t stored);
/// The stored attribute word from Attr (Attr bit 0x0800, scanned, is not stored).
uint16_t AttrToStored(uint16_t attr);
} // namespace fido

/// One message of a *.MSG base. The stored header is kept so that the fields the program
/// does not interpret are written back unchanged; all 0 in a new message.
class FidoMessage : public Message {
public:
    explicit FidoMessage(MessageBase* base = nullptr);

    std::array<uint8_t, kFidoHeaderSize> FidoMsgHeader{};

    /// Reads to `level` (1 header, 2 header and text) through the base; see Message::Load.
    void Load(int level) override;
    /// Reads the 190-byte header and sets names, subject, net/node addresses (zone 0), dates
    /// and Attr. The names and the subject are decoded in the charset that the control lines
    /// at the start of the text (at most 1 KB of it is looked at) and the base choose; the
    /// stream is left where the text begins. Raises EReadError on a short file,
    /// EConvertError on an unreadable date.
    void ReadHeader(Stream& stream) override;
    /// Reads the text up to a NUL or the end of the stream into Kludges, Body and Tail, decoded
    /// in the charset its control lines choose (the header fields again from their stored
    /// bytes when that is another than ReadHeader's), then decodes the addresses.
    void ReadText(Stream& stream) override;
    /// Writes header and text (each line followed by CR, then one NUL); LoadLevel becomes 2.
    /// Names and subject are cut to 35 and 71 stored bytes. A NUL byte in Kludges, Body or
    /// Tail raises EWriteError before anything is written.
    void WriteTo(Stream& stream) override;
    /// Reads the header when needed and the control lines at the start of the text, up to
    /// the first line that is none.
    void LoadControl(bool keepKludges) override;

private:
    friend class FidoBase;
    /// Decodes names and subject from the kept stored header in Charset.
    void DecodeStoredFields();
    /// The file name in the base's list ("12.msg"); empty while not listed.
    std::string ListedName_;
    /// The level the running Load asks for, so that the base can size the stream's buffer.
    int PendingLevel_ = 0;
};

/// The file names of a *.MSG directory in numeric order, each with its message object.
/// Names are compared after left-padding with "0" to 12 characters, ignoring case, so that
/// "2.msg" sorts before "10.msg"; names equal under that comparison are ordered by their
/// bytes, so every file of the directory gets its own entry.
class MsgFileList {
public:
    struct Entry {
        std::string Name;
        std::unique_ptr<FidoMessage> Msg;
    };

    /// Bisecting search: true when `name` is present; `index` is where it is or would go.
    bool Find(const std::string& name, int& index) const;
    /// Sorted insertion; returns the position. An equal name already present is replaced
    /// nowhere: the caller checks Find first.
    int Add(const std::string& name, std::unique_ptr<FidoMessage> msg);
    /// Removes entry `index` and hands its object to the caller.
    std::unique_ptr<FidoMessage> Extract(int index);
    void Delete(int index) { Extract(index); }
    void Clear() { Items.clear(); }
    int Count() const { return static_cast<int>(Items.size()); }
    Entry& operator[](int index) { return Items[static_cast<size_t>(index)]; }
    const Entry& operator[](int index) const { return Items[static_cast<size_t>(index)]; }

    /// The ordering of Find: negative, 0 or positive.
    static int CompareNames(const std::string& a, const std::string& b);

    std::vector<Entry> Items;
};

/// The message base of a *.MSG area. The area's Path is the directory (with a trailing '/').
class FidoBase : public MessageBase {
public:
    /// A base of `echo` (not owned, may be null); touches no file.
    explicit FidoBase(Area* echo);
    /// Stops the scan thread, then frees every listed message.
    ~FidoBase() override;

    MsgFileList Files;
    uint16_t LastReadNumber = 0;

    Message* GetMessage(int index) override;
    int Count() override;
    int IndexOf(const Message* msg) override;

    /// Makes a listed message's number the mark; anything else changes nothing. Raises
    /// EConvertError when its name does not start with a number.
    void SetLastRead(Message* msg) override;
    /// The first listed message numbered at or above the mark (the mark moves to it), or
    /// null with the mark unchanged.
    Message* GetLastRead() override;
    /// Mark = the current user's slot (UserId * 2) of "LASTREAD"; 0 without a user, a file or
    /// a slot. An error opening an existing file is passed on.
    void ReadLastRead() override;
    /// Writes the mark into the current user's slot, zero-filling up to it; errors pass on.
    void WriteLastRead() override;

    /// Stores a FidoMessage (anything else raises std::bad_cast), attributes as given, as a new
    /// numbered file that never replaces an existing one, numbered above the highest listed
    /// file and above the tossers' high-water mark in 1.msg, never as 1.msg. The file is
    /// written whole and flushed under a hidden temporary name, then linked to its number, so
    /// that no incomplete N.msg ever exists. On success the base lists and owns the object;
    /// on failure it does not, nothing is left on disk, and the error passes on (a NUL byte
    /// in the text: EWriteError). Then the netmail flag and the echo-scan log line. A number
    /// taken in any letter case is skipped; a listed message stored again becomes the new
    /// file's object, its old file gets a new one.
    void AddMessage(Message* msg) override;
    /// Unlists a listed message (the caller owns it afterwards) and deletes its file, unless
    /// the file now holds another message than the one read from it; errors are ignored.
    void DeleteMessage(Message* msg) override;
    /// Lists the directory's "*.msg" entries (any case; one that is no regular file is listed
    /// and loads as unreadable), keeping the objects of files still present, and starts the
    /// scan thread. The tossers' high-water mark (1.msg from and to "-=|smapi internal|=-")
    /// is not listed. Only clears Scanned while Opened.
    void Rescan() override;
    std::unique_ptr<Message> NewMessage() override;

    /// A buffered read stream over the message's file at offset 0, or null when the message
    /// is not listed here. Raises EFOpenError when the file cannot be opened; a name that
    /// belongs to no regular file gives a stream whose reads fail (never one that waits). A
    /// message whose file now holds another header is set back to level 0, so that it is
    /// read whole.
    Stream* OpenMessageStream(Message* msg) override;
    void CloseMessageStream(Stream* stream) override;

    /// A higher file number than the mark's.
    bool IsUnread(int index) override;
    void MarkAllRead() override;
    /// The listed message numbered as the stored header's reply-to word.
    int StoredReplyParent(int index) override;

    /// The directory with its trailing '/' (empty when the base has no area).
    std::string Dir() const;

    /// The file created (when missing) after every message stored here, for the mailer to
    /// pack netmail (not owned; null or blank: none). Set by whoever creates the base.
    const std::string* NetmailFlag = nullptr;

private:
    /// Stops the scan thread for a change of the list; true when it had not finished.
    bool PauseScan();
    void StartScan();
    /// The number a new file gets: above the last listed number and 1.msg's mark, at least 2.
    uint32_t FirstCandidateNumber();
    void RaiseNetmailFlag();
};
