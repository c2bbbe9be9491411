// The Squish message base: one data file (".sqd") of chained frames, an index (".sqi") of one
// 12-byte entry per message and a last-read file (".sql") of one UMSGID per user. All numbers
// in the three files are little-endian.
//
// Data file layout:
//   0    256  base header (SquishBaseHeader)
//   256  ...  frames: a 28-byte frame header (SquishFrameHeader), then frame-length bytes of data;
//             a message frame's data is the 238-byte message header, the control information
//             (kludges) and the text.
// Frames form two doubly linked chains: the messages and the free frames.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bases/BaseWarning.h"
#include "model/MessageBase.h"
#include "model/Message.h"
#include "model/Stream.h"

class SquishFileStream;
namespace base_files {
class ListingSource;
class WindowReader;
}

constexpr size_t kSqBaseHeaderSize = 256;
constexpr size_t kSqFrameHeaderSize = 28;
constexpr size_t kSqXmsgSize = 238;
constexpr size_t kSqIndexEntrySize = 12;
constexpr uint32_t kSqFrameId = 0xAFAE4453u;

/// Frame types.
enum : uint16_t {
    kSqFrameMessage = 0,
    kSqFrameFree = 1,
    kSqFrameCompressed = 2,
    kSqFrameUpdating = 3,     ///< a tosser is rewriting the frame
    kSqFrameInvalid = 0xFFFF, ///< in memory only: the frame header could not be read
};

/// Stored attribute bits that only other programs set; Runel keeps them unchanged.
constexpr uint32_t kSqAttrScanned = 0x00010000u;
constexpr uint32_t kSqAttrUmsgidValid = 0x00020000u;
constexpr uint32_t kSqAttrLocked = 0x40000000u;

/// The base header, the first 256 bytes of the data file.
///   OFFSET SIZE FIELD
///   0      2    length of this header (256)
///   2      2    reserved
///   4      4    number of messages
///   8      4    highest message number (equal to the number of messages)
///   12     4    messages to skip when purging
///   16     4    high-water mark
///   20     4    next UMSGID
///   24     80   base name
///   104    4    offset of the first frame
///   108    4    offset of the last frame
///   112    4    offset of the first free frame
///   116    4    offset of the last free frame
///   120    4    offset of the end of the file
///   124    4    maximum number of messages
///   128    2    days to keep
///   130    2    size of a frame header (28)
///   132    124  reserved
/// `Raw` keeps every byte; the named fields are decoded from it and encoded back into it.
struct SquishBaseHeader {
    std::array<uint8_t, kSqBaseHeaderSize> Raw{};
    uint32_t NumMsg = 0;
    uint32_t HighMsg = 0;
    uint32_t HighWater = 0; ///< the tossers' export mark, a UMSGID; left as it is
    uint32_t Uid = 0;
    uint32_t BeginFrame = 0;
    uint32_t LastFrame = 0;
    uint32_t FreeFrame = 0;
    uint32_t LastFreeFrame = 0;
    uint32_t EndFrame = 0;

    /// Decodes the named fields from 256 bytes.
    void Decode(const uint8_t* p);
    /// Raw with the named fields written into it.
    std::array<uint8_t, kSqBaseHeaderSize> Encode() const;
};

/// The frame header.
///   OFFSET SIZE FIELD
///   0      4    frame id (0xAFAE4453)
///   4      4    next frame offset (0 at the end)
///   8      4    previous frame offset (0 at the start)
///   12     4    frame length: data bytes after this header
///   16     4    message length: message header + control information + text
///   20     4    control information length
///   24     2    frame type
///   26     2    reserved
struct SquishFrameHeader {
    uint32_t Id = kSqFrameId;
    uint32_t Next = 0;
    uint32_t Prev = 0;
    uint32_t FrameLength = 0;
    uint32_t MsgLength = 0;
    uint32_t ControlLength = 0;
    uint16_t FrameType = kSqFrameMessage;
    uint16_t Reserved = 0;

    void Decode(const uint8_t* p);
    std::array<uint8_t, kSqFrameHeaderSize> Encode() const;
};

/// One index entry.
///   OFFSET SIZE FIELD
///   0      4    frame offset of the message
///   4      4    UMSGID
///   8      4    SquishHash of the To name (bit 31 may be a "read" mark of other programs)
struct SquishIndexEntry {
    uint32_t Offset = 0;
    uint32_t Umsgid = 0;
    uint32_t Hash = 0;
};

/// The message header fields kept between reading and writing. The from, to and subject
/// fields live in FromName, ToName and Subject (WriteTo always rewrites them from there), so
/// they are not kept twice.
///   OFFSET SIZE FIELD
///   0      4    attributes
///   4      36   from (OEM, NUL-filled; written with at most 35 bytes so that a NUL ends it,
///               read whole when another program filled all 36)
///   40     36   to
///   76     72   subject (at most 71 bytes written)
///   148    8    origin address: zone, net, node, point (16-bit each)
///   156    8    destination address
///   164    4    date written (DOS date in the low word, time in the high word)
///   168    4    date arrived
///   172    2    offset from UTC in minutes east (signed; written as the machine's current one)
///   174    4    reply-to UMSGID
///   178    36   UMSGIDs of 9 replies
///   214    4    UMSGID
///   218    20   date text
struct SquishXmsg {
    uint32_t Attr = 0;
    std::array<uint16_t, 4> Orig{};
    std::array<uint16_t, 4> Dest{};
    uint32_t DateWritten = 0;
    uint32_t DateArrived = 0;
    int16_t UtcOffset = 0;
    uint32_t ReplyTo = 0;
    std::array<uint32_t, 9> Replies{};
    uint32_t Umsgid = 0;
    std::array<char, 20> DateText{};
};

/// Offsets inside the message header.
constexpr size_t kSqXmsgAttr = 0;
constexpr size_t kSqXmsgFrom = 4;
constexpr size_t kSqXmsgTo = 40;
constexpr size_t kSqXmsgSubject = 76;
constexpr size_t kSqXmsgUmsgid = 214;
constexpr size_t kSqNameSize = 36;
constexpr size_t kSqSubjectSize = 72;

/// Stored attribute word to Message::Attr (the scanned bit reads as sent).
uint16_t SqAttrToAttr(uint32_t stored);
/// The stored attribute word for `attr`: bit 0x0400 and bits 0x10000 and up of `stored` are
/// kept, every other low bit comes from `attr`.
uint32_t AttrToSqAttr(uint16_t attr, uint32_t stored);

/// The name of the index (`letter` 'i') or last-read file ('l') of the data file `dataPath`:
/// its last character replaced, upper case when the extension of `dataPath` is upper case.
std::string SquishCompanionName(const std::string& dataPath, char letter);

/// Warnings about a damaged Squish base (BaseWarningHandler) are either
///   ` File "<Path>" is DAMGED!!! Fix echobase, please.` (DeleteMessage of a free frame), or
///   `<Path>: <what is wrong and where>` (Rescan found damage; every readable message is
///   listed all the same; reported once per base object and distinct text).

/// One message of a Squish base.
class SquishMessage : public Message {
public:
    explicit SquishMessage(MessageBase* base = nullptr);

    SquishXmsg XmsgHeader;                ///< all zero in a new message
    uint32_t MsgLength = 0;               ///< the frame's message length, from the last frame read
    uint32_t FrameOffset = 0;             ///< offset of the frame header; 0 when not stored
    uint32_t ControlLength = 0;           ///< the frame's control information length
    uint16_t FrameType = kSqFrameMessage; ///< the frame's type, from the last frame read

    void DecodeAddresses() override;
    void Load(int level) override;
    /// Reads the header when needed and the frame's control information, not the text.
    void LoadControl(bool keepKludges) override;

    /// Reads the 238-byte message header: names, subject, both addresses (empty domains) and
    /// the kept fields, and the dates and Attr as far as the stamps give them (ReadText sets
    /// them again, failing on a date it cannot read), so that a list shows and sorts them
    /// from the header alone. The control information after it (up to 4 KB of it) is read as
    /// well, through ReadControlInfo, for the charset the names and the subject are decoded in;
    /// the stream is left at the end of the header. Raises EReadError on a short read or when
    /// the frame is not a readable message frame.
    void ReadHeader(Stream& stream) override;
    /// Reads the dates, Attr and the MsgLength - 238 bytes after the header, splits them into
    /// Kludges, Body and Tail (the control information by ControlLength), then decodes the
    /// addresses. Raises EReadError when the frame holds fewer bytes than it claims.
    void ReadText(Stream& stream) override;
    /// Writes message header, control information and text; LoadLevel becomes 2. Names and
    /// subject are cut to 35 and 71 stored bytes. A NUL byte in Kludges, Body or Tail raises
    /// EWriteError before anything is written.
    void WriteTo(Stream& stream) override;
    /// WriteTo, returning the control information length (1 with no kludges).
    uint32_t WriteData(Stream& stream);

private:
    friend class SquishBase;
    /// What the header read takes from the frame's control information (`control`, its
    /// leading bytes as stored): the charset kludges, into `hints`.
    void ReadControlInfo(std::string_view control, CharsetHints& hints);
    void SplitText(const uint8_t* p, size_t n, size_t controlLength);
    /// DateWritten, DateArrived and Attr from XmsgHeader; a date that cannot be read stays.
    void SetHeaderDates();
    /// True once ReadHeader filled XmsgHeader from a stored frame.
    bool HeaderRead_ = false;
    /// Rescan put the control lines into Kludges (a base read for listing).
    bool KludgesKept_ = false;
};

/// A Squish base over the data file named by the area's Path.
class SquishBase : public MessageBase {
public:
    /// A base of the area `echo` (not owned); touches no file.
    explicit SquishBase(Area* echo);
    ~SquishBase() override;

    std::vector<std::unique_ptr<SquishMessage>> MsgList; ///< chain order
    SquishBaseHeader Header;                             ///< as read by the last Rescan
    std::vector<SquishIndexEntry> IndexBuffer;           ///< the index entries of the last Rescan
    bool HasIndex = false;                               ///< false when there is no index copy
    int32_t LastReadUid = 0;
    /// How long a change waits for a tosser's lock on the data file before it fails.
    int LockWaitMs = 5000;

    /// In a base read for listing, the object is made from its frame here, on the first call.
    Message* GetMessage(int index) override;
    int Count() override;
    int IndexOf(const Message* msg) override;
    bool ReadsConcurrently() const override { return ForListing; }
    /// In a base read for listing: frees the object of the message at `index`; the next
    /// GetMessage makes it again from its frame. Elsewhere nothing happens.
    void ReleaseMessage(int index) override;
    void SetLastRead(Message* msg) override;
    Message* GetLastRead() override;
    /// Stores a SquishMessage (anything else raises EConvertError), attributes as given, as a new
    /// frame: a free frame that fits is reused, else one is appended. A NUL byte in its text
    /// raises EWriteError and writes nothing. Takes the tossers' lock; held by someone else
    /// past LockWaitMs it raises EFOpenError and writes nothing; so does a damaged base (for
    /// one, an index with more messages than the base header counts) with EReadError. Then
    /// Rescan and the echo-scan log. The caller keeps the object. A base file that is not a
    /// regular file (a FIFO, a device) is refused with EFOpenError, here and in every other
    /// operation, before anything is read.
    void AddMessage(Message* msg) override;
    /// Walks the message chain and lists every readable message (damage: see
    /// BaseWarningHandler). A listed object stays when its frame still holds the message it
    /// was read from. A base read for listing (ForListing) keeps the frames it walked and
    /// makes each message's object when it is asked for, through one window over the data
    /// file kept open for it. Raises EFOpenError when the data file cannot be opened and EReadError
    /// when it is shorter than its base header.
    void Rescan() override;
    std::unique_ptr<Message> NewMessage() override;
    /// The data file positioned at the message header of `msg` (a SquishMessage), else null.
    /// The stream is the base's one: it is held for the calling thread until
    /// CloseMessageStream.
    Stream* OpenMessageStream(Message* msg) override;
    void CloseMessageStream(Stream* stream) override;
    void ReadLastRead() override;
    void WriteLastRead() override;
    /// Unlists `msg` and moves its frame to the free chain, under the tossers' lock. A frame
    /// already free gives the DAMGED warning and changes nothing; a frame that another
    /// program has filled with another message since `msg` was read is left alone.
    void DeleteMessage(Message* msg) override;

    bool IsUnread(int index) override;
    int UnreadCount() override;
    void MarkAllRead() override;
    /// The listed message whose UMSGID is the header's reply-to UMSGID.
    int StoredReplyParent(int index) override;
    /// Closes the data file that loads read through.
    void CloseFiles() override;

    /// The data file name (the area's Path), the index name and the last-read name.
    std::string DataPath() const;
    std::string IndexPath() const;
    std::string LastReadPath() const;

private:
    /// What the chain walk saw of a listed frame.
    struct ListedFrame {
        uint32_t Offset = 0;
        uint32_t MsgLength = 0;
        uint32_t ControlLength = 0;
        uint16_t FrameType = kSqFrameMessage;
    };
    /// In a base read for listing, the frame of every listed message (MsgList holds null
    /// until a message is asked for); empty otherwise.
    std::vector<ListedFrame> Frames_;
    /// The data file the objects are made from.
    std::unique_ptr<base_files::ListingSource> Listing_;
    /// A listed message's object, made from its frame when it has none yet (through the
    /// calling thread's window: threads of a listing make objects of their own at once).
    SquishMessage* Listed(size_t index);
    uint32_t FrameOffsetAt(size_t index) const;
    /// A message object for the frame `frame`, its header (and, in a base read for listing,
    /// its control lines) read through `reader` when the frame holds a message.
    std::unique_ptr<SquishMessage> MakeListed(const ListedFrame& frame,
                                              base_files::WindowReader& reader);

    /// The listed positions ordered by frame offset, kept from one GetLastRead to the next
    /// (the tree asks on every repaint) until the list changes.
    const std::vector<std::pair<uint32_t, int>>& ListedByOffset();
    std::vector<std::pair<uint32_t, int>> ByOffset_;
    const void* ByOffsetList_ = nullptr;
    size_t ByOffsetCount_ = 0;

    /// The UMSGID of every listed message, in list order (the index's, else the header's),
    /// and the positions ordered by UMSGID; rebuilt when the list changes.
    void RefreshUids();
    std::vector<uint32_t> UidAt_;
    std::vector<std::pair<uint32_t, int>> PosByUid_;
    const void* UidList_ = nullptr;
    size_t UidCount_ = 0;
    size_t UidIndexCount_ = 0;

    void Warn(const std::string& text);
    void StoreFrame(const std::string& data, uint32_t controlLength);
    enum class FreeFrameResult { Freed, AlreadyFree, Gone };
    /// Moves the message's frame to the free chain under the lock. AlreadyFree: the frame
    /// was free; Gone: it now holds another message (nothing written in either case).
    FreeFrameResult FreeFrame(const SquishMessage& msg);

    std::unique_ptr<SquishFileStream> DataStream_;
    /// Held from OpenMessageStream to CloseMessageStream.
    std::recursive_mutex StreamMutex_;
    std::vector<std::string> Reported_;
    std::mutex WarnMutex_;
};
