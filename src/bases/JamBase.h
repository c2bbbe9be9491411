// The JAM message base: four files named by the base name with an extension each, all
// numbers little-endian:
//   .jhr  the 1024-byte base header, then one 76-byte message header per message, each
//         followed by its subfields (8-byte head: LoID, HiID, data length; then the data);
//   .jdt  the message texts, lines ended by CR;
//   .jdx  the index, one 8-byte slot per message number: the JAM CRC of the To name and the
//         offset of the message header in the .jhr;
//   .jlr  last-read records of 16 bytes, one per reader, found by the CRC of the name.
// Message number = BaseMsgNum + index slot; numbers never shift while messages are deleted.
// Kludges live in subfields, not in the text; reading puts them back in front of the text
// and the SEEN-BY, PATH and Via lines after it, as the tossers' own library does.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bases/BaseWarning.h"
#include "model/Message.h"
#include "model/MessageBase.h"
#include "model/Stream.h"

namespace base_files {
class FileReadStream;
class ListingSource;
class WindowReader;
}

constexpr size_t kJamBaseHeaderSize = 1024;
constexpr size_t kJamHeaderSize = 76;
constexpr size_t kJamSubfieldHeadSize = 8;
constexpr size_t kJamIndexEntrySize = 8;
constexpr size_t kJamLastReadSize = 16;
/// "no CRC", "no header" and "no password" alike.
constexpr uint32_t kJamNone = 0xFFFFFFFFu;

/// Stored attribute bits (header offset 52) that have no Message::Attr counterpart.
constexpr uint32_t kJamAttrTypeLocal = 0x00800000u;
constexpr uint32_t kJamAttrTypeEcho = 0x01000000u;
constexpr uint32_t kJamAttrTypeNet = 0x02000000u;
constexpr uint32_t kJamAttrDeleted = 0x80000000u;

/// Subfield codes (LoID).
enum : uint16_t {
    kJamOAddress = 0,
    kJamDAddress = 1,
    kJamSenderName = 2,
    kJamRecvrName = 3,
    kJamMsgId = 4,
    kJamReplyId = 5,
    kJamSubject = 6,
    kJamPid = 7,
    kJamTrace = 8, ///< a Via line without "Via "
    kJamFtsKludge = 2000,
    kJamSeenBy = 2001,
    kJamPath = 2002,
    kJamFlags = 2003,
    kJamTzUtc = 2004,
};

/// The base header, the first 1024 bytes of the .jhr.
///   OFFSET SIZE FIELD
///   0      4    signature "JAM\0"
///   4      4    date created
///   8      4    ModCounter: raised by every writer that changed the base
///   12     4    ActiveMsgs: messages not deleted (smapi writes it only when it closes)
///   16     4    password CRC (0xFFFFFFFF: none)
///   20     4    BaseMsgNum: the number of the message in index slot 0
///   24     4    reserved; the export mark of hpt (left as it is)
///   28     996  reserved
/// `Raw` keeps every byte; the named fields are decoded from it and encoded back into it.
struct JamBaseHeader {
    std::array<uint8_t, kJamBaseHeaderSize> Raw{};
    bool Signed = false; ///< the signature is there
    uint32_t DateCreated = 0;
    uint32_t ModCounter = 0;
    uint32_t ActiveMsgs = 0;
    uint32_t PasswordCrc = kJamNone;
    uint32_t BaseMsgNum = 1;

    void Decode(const uint8_t* p);
    std::array<uint8_t, kJamBaseHeaderSize> Encode() const;
};

/// The message header.
///   OFFSET SIZE FIELD
///   0      4    signature "JAM\0"
///   4      2    revision (1)
///   6      2    reserved
///   8      4    SubfieldLen: bytes of the subfields that follow
///   12     4    times read
///   16     4    JAM CRC of the MSGID subfield (0xFFFFFFFF: none)
///   20     4    JAM CRC of the REPLY subfield
///   24     4    ReplyTo: number of the parent (0: none)
///   28     4    Reply1st: number of the first reply
///   32     4    ReplyNext: number of the next reply to the same parent
///   36     4    date written (seconds since 1970 of the local wall-clock time)
///   40     4    date received (read by the addressee)
///   44     4    date processed (tossed or written)
///   48     4    message number
///   52     4    attribute
///   56     4    attribute 2
///   60     4    TxtOffset: where the text starts in the .jdt
///   64     4    TxtLen
///   68     4    password CRC
///   72     4    cost
struct JamHeader {
    bool Signed = false;
    uint16_t Revision = 1;
    uint16_t Reserved = 0;
    uint32_t SubfieldLen = 0;
    uint32_t TimesRead = 0;
    uint32_t MsgIdCrc = kJamNone;
    uint32_t ReplyCrc = kJamNone;
    uint32_t ReplyTo = 0;
    uint32_t Reply1st = 0;
    uint32_t ReplyNext = 0;
    uint32_t DateWritten = 0;
    uint32_t DateReceived = 0;
    uint32_t DateProcessed = 0;
    uint32_t MsgNum = 0;
    uint32_t Attribute = 0;
    uint32_t Attribute2 = 0;
    uint32_t TxtOffset = 0;
    uint32_t TxtLen = 0;
    uint32_t PasswordCrc = kJamNone;
    uint32_t Cost = 0;

    void Decode(const uint8_t* p);
    std::array<uint8_t, kJamHeaderSize> Encode() const;
    /// The fields a writer sets once and never changes in place (attributes, links, the text
    /// length of a deleted message do change): equal in two signed headers of one message.
    struct Identity {
        uint32_t SubfieldLen, MsgIdCrc, DateWritten, MsgNum, TxtOffset;
        bool operator==(const Identity&) const = default;
    };
    Identity Id() const { return {SubfieldLen, MsgIdCrc, DateWritten, MsgNum, TxtOffset}; }
    /// Whether both are signed or both not, with the same Id.
    bool SameMessage(const JamHeader& other) const;
};

/// The JAM CRC: CRC-32 (reflected, 0xEDB88320) of the bytes with A to Z lower-cased, started
/// at 0xFFFFFFFF and without the final inversion; 0xFFFFFFFF for an empty text.
uint32_t JamCrc(std::string_view bytes);

/// Stored attribute word to Message::Attr.
uint16_t JamAttrToAttr(uint32_t stored);
/// The stored attribute word for `attr`: the bits without a Message::Attr counterpart come
/// from `stored`, the others from `attr`.
uint32_t AttrToJamAttr(uint16_t attr, uint32_t stored);

/// A stored JAM date (local wall-clock seconds since 1970, no zone) as a date-time, and back
/// (0 before 1970, 0xFFFFFFFF after 2106).
DateTime JamDateToDateTime(uint32_t stamp);
uint32_t DateTimeToJamDate(DateTime value);

/// The file of the JAM base `areaPath` with the extension `ext` ("jhr", "jdt", "jdx" or
/// "jlr"): the area's path without a ".jhr" of its own, then the extension, in upper case
/// when the path's own extension was; the other case when only that file exists.
std::string JamFileName(const std::string& areaPath, const char* ext);

/// The bytes the blocks of JamMessage objects take from the system now.
size_t JamMessageBlockBytes();

/// Warnings about a damaged JAM base (BaseWarningHandler) read `<file>: <what is wrong and
/// where>`; every intact message is listed all the same, and each text is given once per
/// base object.

/// One message of a JAM base.
class JamMessage : public Message {
public:
    explicit JamMessage(MessageBase* base = nullptr);

    /// The objects live in blocks shared by every JamMessage (a base lists them by the
    /// hundred thousand); JamMessageBlockBytes tells what the blocks take.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;

    JamHeader Header;       ///< as last read; all defaults in a new message
    uint32_t HdrOffset = 0; ///< offset of the header in the .jhr; 0 when not stored
    uint32_t Number = 0;    ///< BaseMsgNum + index slot; 0 when not stored

    void DecodeAddresses() override;
    void Load(int level) override;

    /// Reads the 76-byte header and its subfields: names, subject, the addresses of the
    /// address subfields (unknown without them), dates and Attr. Leaves the stream just after
    /// the 76 bytes. Raises EReadError on a short read or a header without its signature.
    void ReadHeader(Stream& stream) override;
    /// Reads the subfields after the header (the stream stands there) and the text from the
    /// .jdt, then rebuilds Kludges, Body and Tail and decodes the addresses. A text that the
    /// .jdt does not hold whole is read as far as it goes, with a warning.
    void ReadText(Stream& stream) override;
    /// Writes the stored form: the header with its subfields, then the text. LoadLevel
    /// becomes 2. A NUL byte in Kludges, Body or Tail raises EWriteError first.
    void WriteTo(Stream& stream) override;

    /// The stored form in parts, as AddMessage writes it.
    struct Record {
        JamHeader Header;      ///< MsgNum, TxtOffset and TxtLen are set by the writer
        std::string Subfields; ///< SubfieldLen bytes
        std::string Text;      ///< lines ended by CR
        std::string StoredTo;  ///< the To name as stored, for the index CRC
    };
    /// Builds the record as hpt stores a message: the kludges and the SEEN-BY, PATH and Via
    /// lines as subfields (INTL, FMPT and TOPT dropped: the address subfields carry them,
    /// written unless `echo`), only the text lines in the text; attributes mapped, LOCAL and
    /// the type bit of the area set. Raises EWriteError for a NUL byte in the text.
    Record BuildRecord(bool echo, uint32_t typeBit);

private:
    friend class JamBase;
    /// Takes the header `hdr` and what its `n` bytes of subfields at `sub` say; false when
    /// the subfields do not fill those bytes exactly by their stated lengths.
    bool TakeHeader(const JamHeader& hdr, const uint8_t* sub, size_t n);
    /// The names, subject and addresses from the subfields in `p`; false as for TakeHeader.
    bool TakeHeaderSubfields(const uint8_t* p, size_t n);
public:
    /// The header holds the names, the addresses, MSGID and REPLY: a listing reads nothing
    /// more.
    void LoadControl(bool keepKludges) override;
    void LoadForListing() override;
private:
    /// Decodes the stored names and subject in Charset, each cut to the core's 255 bytes on
    /// whole characters.
    void DecodeStoredFields(std::string_view from, std::string_view to, std::string_view subject);
    bool HeaderRead_ = false;
};

/// A JAM base over the files named by the area's Path.
class JamBase : public MessageBase {
public:
    /// A base of the area `echo` (not owned); touches no file.
    explicit JamBase(Area* echo);
    ~JamBase() override;

    std::vector<std::unique_ptr<JamMessage>> MsgList; ///< by message number
    JamBaseHeader Header;                             ///< as read by the last Rescan
    uint32_t LastReadNum = 0;                         ///< the reader's mark, a message number
    /// How long a change waits for a tosser's lock on the .jhr before it fails.
    int LockWaitMs = 5000;

    /// In a base read for listing, the object is made from its header here, on the first call.
    Message* GetMessage(int index) override;
    int IndexOf(const Message* msg) override;
    bool ReadsConcurrently() const override { return ForListing; }
    /// In a base read for listing: frees the object of the message at `index`; the next
    /// GetMessage makes it again from its header. Elsewhere nothing happens.
    void ReleaseMessage(int index) override;
    /// Numbered above the reader's mark (the mark's message itself is read).
    bool IsUnread(int index) override;
    int UnreadCount() override;
    /// The mark moves to the highest listed number.
    void MarkAllRead() override;
    /// Releases the files kept open between loads; the next load opens them again.
    void CloseFiles() override;
    /// The message the header's ReplyTo names, by its number; -1 when none is listed.
    int StoredReplyParent(int index) override;
    int Count() override;
    /// As for every base; level 1 right after a Rescan that read every header it listed
    /// touches no message again.
    void LoadAll(int level) override;
    void SetLastRead(Message* msg) override;
    /// The first listed message numbered at or above the mark (which moves to it); the last
    /// one, the mark kept, when the mark lies above them all; null for an empty list.
    Message* GetLastRead() override;
    /// Stores a JamMessage (anything else raises EConvertError) as a new message at the end
    /// of the base, under the tossers' lock (held by someone else past LockWaitMs: EFOpenError,
    /// nothing written): text, header, index slot, then the base header with ActiveMsgs and
    /// ModCounter raised. A damaged base is refused with EReadError; a failed write cuts the
    /// files back to their old sizes. Then Rescan and the echo-scan log; the caller keeps
    /// the object.
    void AddMessage(Message* msg) override;
    /// Lists every message of the index that is not deleted (damage: see the warnings
    /// above). Objects whose stored header is unchanged stay. When neither ModCounter nor the
    /// size and time of the .jhr and .jdx changed since the last Rescan, the list stays as it
    /// is. The headers of a large index are checked, and the objects made, on several
    /// threads; the list and its warnings are those of one walk in index order. A base read
    /// for listing (ForListing) checks every header and its subfields but makes a message's
    /// object only when it is asked for, through a window over the .jhr kept open for it.
    /// Raises EFOpenError when the .jhr cannot be opened and EReadError when it holds no base
    /// header.
    void Rescan() override;
    std::unique_ptr<Message> NewMessage() override;
    /// The .jhr positioned at the message header of `msg` (a JamMessage), else null. The
    /// base's streams are held for the calling thread until CloseMessageStream, and stay
    /// open for the next load until Rescan, a change or CloseFiles.
    Stream* OpenMessageStream(Message* msg) override;
    void CloseMessageStream(Stream* stream) override;
    /// The mark of the record whose CRC is that of ReaderName; 0 when none.
    void ReadLastRead() override;
    /// Rewrites the reader's record (HighRead raised to the mark when below it) or appends
    /// one; nothing without a reader or a base.
    void WriteLastRead() override;
    /// Unlists `msg` and marks it deleted as smapi does, under the tossers' lock: deleted bit
    /// and TxtLen 0 in its header, index slot all ones, ActiveMsgs lowered, ModCounter raised.
    /// A message already deleted, or replaced by another since it was read, is left alone.
    void DeleteMessage(Message* msg) override;

    std::string HeaderPath() const { return JamFileName(AreaPath(), "jhr"); }
    std::string TextPath() const { return JamFileName(AreaPath(), "jdt"); }
    std::string IndexPath() const { return JamFileName(AreaPath(), "jdx"); }
    std::string LastReadPath() const { return JamFileName(AreaPath(), "jlr"); }

    /// Up to `len` bytes of the .jdt at `offset` (fewer when the file ends first; a warning
    /// names the file then).
    std::string ReadStoredText(uint32_t number, uint32_t offset, uint32_t len);
    void Warn(const std::string& text);

private:
    /// Where a listed message's header is.
    struct ListedHeader {
        uint32_t Number = 0;
        uint32_t Offset = 0;
    };
    /// In a base read for listing, the header of every listed message (MsgList holds null
    /// until a message is asked for); empty otherwise.
    std::vector<ListedHeader> Listed_;
    /// The .jhr the objects are made from.
    std::unique_ptr<base_files::ListingSource> Listing_;
    /// A listed message's object, made from its header when it has none yet (through the
    /// calling thread's window: threads of a listing make objects of their own at once).
    JamMessage* Listed(size_t index);
    uint32_t NumberAt(size_t index) const;
    /// The first list position whose number is `number` or above.
    int PositionOf(uint32_t number);
    /// A message object for the header at `at`, read through `reader` with its subfields;
    /// `whole` (when given) tells whether the subfields fill their stated length exactly.
    std::unique_ptr<JamMessage> MakeListed(const ListedHeader& at,
                                           base_files::WindowReader& reader,
                                           bool* whole = nullptr);

    std::string AreaPath() const;
    /// The CRC of the reader's name as stored, or nothing when there is no reader.
    bool ReaderCrc(uint32_t& crc) const;

    /// What the last Rescan saw of the files; equal stamps mean an unchanged base.
    struct FilesStamp {
        bool Valid = false;
        uint32_t ModCounter = 0;
        uint64_t HeaderSize = 0, IndexSize = 0;
        int64_t HeaderTime = 0, IndexTime = 0; ///< modification times in nanoseconds
        bool operator==(const FilesStamp&) const = default;
    };
    FilesStamp Stamp_;
    /// Every listed message was read to level 1 by the last Rescan and none was opened since.
    std::atomic<bool> HeadersRead_{false};

    std::unique_ptr<base_files::FileReadStream> HeaderStream_;
    std::unique_ptr<base_files::FileReadStream> TextStream_;
    /// Held from OpenMessageStream to CloseMessageStream.
    std::recursive_mutex StreamMutex_;
    std::vector<std::string> Reported_;
    std::mutex WarnMutex_;
};
