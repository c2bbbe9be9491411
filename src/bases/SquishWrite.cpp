// The writing side of the Squish base: a message stored in a reused or appended frame, and a
// deleted message's frame moved to the free chain, both under the tossers' lock.
#include "bases/SquishBase.h"
#include "model/LittleEndian.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

#include "bases/SquishFiles.h"
#include "model/NameHash.h"
#include "bases/StoredText.h"
#include "model/FileStream.h"
#include "model/DateTime.h"
#include "model/Errors.h"
#include "model/FtnDates.h"

using squish_detail::Hex;
using squish_detail::IsMessageType;
using squish_detail::SameStoredHeader;
using squish_detail::SquishFile;
using squish_detail::SquishFrameSet;
using squish_detail::WarningHandler;

uint32_t SquishMessage::WriteData(Stream& stream) {
    RefuseNulInText(*this);
    LoadLevel = 2;
    uint8_t h[kSqXmsgSize] = {};
    PutTextField(h + kSqXmsgFrom, kSqNameSize, *this, HeaderField::FromName);
    PutTextField(h + kSqXmsgTo, kSqNameSize, *this, HeaderField::ToName);
    PutTextField(h + kSqXmsgSubject, kSqSubjectSize, *this, HeaderField::Subject);
    const FtnAddr* addrs[2] = {&FromAddr, &ToAddr};
    for (size_t k = 0; k < 2; ++k) {
        uint8_t* a = h + 148 + 8 * k;
        Put16(a, addrs[k]->zone);
        Put16(a + 2, addrs[k]->net);
        Put16(a + 4, addrs[k]->node);
        Put16(a + 6, addrs[k]->point);
    }
    Put32(h + 164, DateTimeToStamp(DateWritten));
    Put32(h + 168, DateTimeToStamp(DateArrived));
    // The machine's offset now, in minutes east of UTC.
    Put16(h + 172, static_cast<uint16_t>(UtcOffsetMinutes(Now())));
    Put32(h + 174, XmsgHeader.ReplyTo);
    for (size_t i = 0; i < 9; ++i)
        Put32(h + 178 + 4 * i, XmsgHeader.Replies[i]);
    Put32(h + kSqXmsgUmsgid, XmsgHeader.Umsgid);
    const std::string date = DateTimeToFtsDate(DateWritten);
    std::memcpy(h + 218, date.data(), std::min<size_t>(20, date.size()));
    XmsgHeader.Attr = AttrToSqAttr(Attr, XmsgHeader.Attr);
    Put32(h + kSqXmsgAttr, XmsgHeader.Attr);
    stream.WriteBuffer(h, sizeof h);

    const size_t kludges = Kludges.size();
    const StringList lines = PrepareLinesForWriting();
    uint32_t controlLength = 0;
    for (size_t i = 0; i < kludges && i < lines.size(); ++i) {
        stream.WriteString(lines[i]);
        controlLength += static_cast<uint32_t>(lines[i].size());
    }
    stream.WriteBuffer("", 1);
    ++controlLength;
    for (size_t i = kludges; i < lines.size(); ++i) {
        stream.WriteString(lines[i]);
        stream.WriteBuffer("\r", 1);
    }
    stream.WriteBuffer("", 1);
    return controlLength;
}

void SquishMessage::WriteTo(Stream& stream) {
    WriteData(stream);
}

// ---- SquishBase ------------------------------------------------------------------------------

void SquishBase::AddMessage(Message* msg) {
    auto* sq = dynamic_cast<SquishMessage*>(msg);
    if (sq == nullptr)
        throw EConvertError("Invalid class typecast");
    // Serialized before the data file is opened: a message that cannot be stored (a NUL
    // byte in its text) raises here, and nothing is written, not even the echo-scan log.
    StringStream buffer;
    const uint32_t controlLength = sq->WriteData(buffer);
    StoreFrame(buffer.Data, controlLength);
    Rescan();
    MessageBase::AddMessage(msg);
}

namespace {

// Reads and checks the frame header at `offset`; raises EReadError saying where.
SquishFrameHeader ReadFrame(const SquishFile& file, uint64_t fileSize, uint32_t offset) {
    if (offset < kSqBaseHeaderSize)
        throw EReadError(file.Path() + ": frame at " + Hex(offset) +
                         " lies inside the base header; nothing was written");
    if (offset > fileSize || fileSize - offset < kSqFrameHeaderSize)
        throw EReadError(file.Path() + ": frame at " + Hex(offset) +
                         " runs past end of file; nothing was written");
    uint8_t p[kSqFrameHeaderSize];
    file.ReadExact(p, sizeof p, offset, "frame");
    SquishFrameHeader fh;
    fh.Decode(p);
    return fh;
}

// Refuses a change when the index holds a message entry behind the `numMsg` entries the base
// header counts: the header's count is too low, and the entry written or removed at the
// counted end would cut such a message out of the index for good. Padding entries
// {0, 0xFFFFFFFF, ...} that smapi leaves behind are no messages.
void CheckUncountedIndexEntry(const SquishFile& index, uint64_t indexSize, uint32_t numMsg,
                              const std::string& dataPath) {
    const uint64_t at = uint64_t(numMsg) * kSqIndexEntrySize;
    if (indexSize < at + kSqIndexEntrySize)
        return;
    uint8_t e[kSqIndexEntrySize];
    index.ReadExact(e, sizeof e, at, "index entry");
    if (Get32(e) != 0 && Get32(e + 4) != 0xFFFFFFFFu)
        throw EReadError(dataPath + ": the base header counts " + std::to_string(numMsg) +
                         " messages, its index holds more; nothing was written");
}

void WriteFrame(const SquishFile& file, uint32_t offset, const SquishFrameHeader& fh) {
    const auto b = fh.Encode();
    file.WriteAt(b.data(), b.size(), offset);
}

// Takes the frame `fh` out of its doubly linked chain: the neighbours `prev` and `next`
// (read before, and checked to point back at it) are linked to each other, or the chain's
// `head` / `tail` in the base header moves when the frame stood at an end.
void UnlinkFrame(const SquishFile& file, const SquishFrameHeader& fh, SquishFrameHeader& prev,
                 SquishFrameHeader& next, uint32_t& head, uint32_t& tail) {
    if (fh.Prev != 0) {
        prev.Next = fh.Next;
        WriteFrame(file, fh.Prev, prev);
    } else {
        head = fh.Next;
    }
    if (fh.Next != 0) {
        next.Prev = fh.Prev;
        WriteFrame(file, fh.Next, next);
    } else {
        tail = fh.Prev;
    }
}

} // namespace

void SquishBase::StoreFrame(const std::string& data, uint32_t controlLength) {
    const std::string path = DataPath();
    SquishFile file(path, O_RDWR);
    file.LockForUpdate(LockWaitMs);
    const uint64_t fileSize = file.Size();
    uint8_t raw[kSqBaseHeaderSize];
    file.ReadExact(raw, sizeof raw, 0, "base header");
    SquishBaseHeader hdr;
    hdr.Decode(raw);

    // Everything is read and checked before the first byte is written, so that a damaged
    // base refuses the change instead of getting worse.
    // A base without messages may lack its index; one with messages must have it.
    SquishFile index(IndexPath(), hdr.NumMsg == 0 ? O_RDWR | O_CREAT : O_RDWR);
    const uint64_t indexSize = index.Size();
    if (indexSize < uint64_t(hdr.NumMsg) * kSqIndexEntrySize)
        throw EReadError(index.Path() + ": index holds fewer entries than the base header "
                                        "counts; nothing was written");
    CheckUncountedIndexEntry(index, indexSize, hdr.NumMsg, path);
    uint32_t uid = std::max<uint32_t>(hdr.Uid, 1);
    if (hdr.NumMsg > 0) {
        // The index must stay sorted by UMSGID: never hand out one at or below the last.
        uint8_t e[kSqIndexEntrySize];
        index.ReadExact(e, sizeof e, uint64_t(hdr.NumMsg - 1) * kSqIndexEntrySize, "index entry");
        const uint32_t lastUid = Get32(e + 4);
        if (lastUid != 0xFFFFFFFFu && uid <= lastUid)
            uid = lastUid + 1;
    }

    const uint32_t size = static_cast<uint32_t>(data.size());
    SquishFrameHeader last;
    if (hdr.LastFrame != 0) {
        last = ReadFrame(file, fileSize, hdr.LastFrame);
        if (last.Next != 0 || !IsMessageType(last.FrameType))
            throw EReadError(path + ": last frame at " + Hex(hdr.LastFrame) +
                             " does not end the message chain; nothing was written");
    } else if (hdr.BeginFrame != 0) {
        throw EReadError(path + ": message chain has a first frame but no last frame; "
                                "nothing was written");
    }

    // First fit on the free chain. A damaged free chain only costs its space: it is left
    // alone and the frame is appended.
    uint32_t frame = 0;
    SquishFrameHeader fh;
    {
        SquishFrameSet seen(fileSize);
        for (uint32_t f = hdr.FreeFrame; f != 0;) {
            if (f < kSqBaseHeaderSize || f > fileSize || fileSize - f < kSqFrameHeaderSize ||
                seen.Contains(f))
                break;
            seen.Insert(f);
            const SquishFrameHeader cand = ReadFrame(file, fileSize, f);
            if (cand.FrameType != kSqFrameFree)
                break;
            if (cand.FrameLength >= size &&
                uint64_t(f) + kSqFrameHeaderSize + cand.FrameLength <= fileSize) {
                frame = f;
                fh = cand;
                break;
            }
            f = cand.Next;
        }
    }
    SquishFrameHeader freePrev, freeNext;
    if (frame != 0) {
        if (fh.Prev != 0) {
            freePrev = ReadFrame(file, fileSize, fh.Prev);
            if (freePrev.Next != frame)
                frame = 0;
        }
        if (frame != 0 && fh.Next != 0) {
            freeNext = ReadFrame(file, fileSize, fh.Next);
            if (freeNext.Prev != frame)
                frame = 0;
        }
    }

    if (frame != 0) {
        UnlinkFrame(file, fh, freePrev, freeNext, hdr.FreeFrame, hdr.LastFreeFrame);
    } else {
        // Frames the header does not know of yet may lie behind its end offset (a tosser
        // stopped before updating it): never write over them.
        uint64_t end = std::max<uint64_t>(hdr.EndFrame, fileSize);
        end = std::max<uint64_t>(end, kSqBaseHeaderSize);
        if (end + kSqFrameHeaderSize + size > 0xFFFFFFFFu)
            throw EWriteError(path + ": the base is full; nothing was written");
        frame = static_cast<uint32_t>(end);
        fh = SquishFrameHeader();
        fh.FrameLength = size;
        hdr.EndFrame = static_cast<uint32_t>(end + kSqFrameHeaderSize + size);
    }

    // The stored header says which UMSGID it has, as the tossers' own messages do.
    std::string bytes = data;
    uint8_t* x = reinterpret_cast<uint8_t*>(bytes.data());
    Put32(x + kSqXmsgAttr, Get32(x + kSqXmsgAttr) | kSqAttrUmsgidValid);
    Put32(x + kSqXmsgUmsgid, uid);
    file.WriteAt(bytes.data(), bytes.size(), uint64_t(frame) + kSqFrameHeaderSize);

    fh.Id = kSqFrameId;
    fh.MsgLength = size;
    fh.ControlLength = controlLength;
    fh.FrameType = kSqFrameMessage;
    fh.Next = 0;
    fh.Prev = hdr.LastFrame;
    WriteFrame(file, frame, fh);
    if (hdr.LastFrame != 0) {
        last.Next = frame;
        WriteFrame(file, hdr.LastFrame, last);
    } else {
        hdr.BeginFrame = frame;
    }
    hdr.LastFrame = frame;
    hdr.NumMsg += 1;
    hdr.HighMsg = hdr.NumMsg;
    hdr.Uid = uid + 1;
    const auto h = hdr.Encode();
    file.WriteAt(h.data(), h.size(), 0);

    uint8_t e[kSqIndexEntrySize];
    Put32(e, frame);
    Put32(e + 4, uid);
    Put32(e + 8, SquishHash(std::string_view(
                     reinterpret_cast<const char*>(x + kSqXmsgTo),
                     std::find(x + kSqXmsgTo, x + kSqXmsgTo + kSqNameSize, 0) - (x + kSqXmsgTo))));
    index.WriteAt(e, sizeof e, uint64_t(hdr.NumMsg - 1) * kSqIndexEntrySize);
}

void SquishBase::DeleteMessage(Message* msg) {
    auto* sq = dynamic_cast<SquishMessage*>(msg);
    if (sq == nullptr)
        throw EConvertError("Invalid class typecast");
    if (const int i = IndexOf(sq); i >= 0) {
        MsgList[static_cast<size_t>(i)].release();
        MsgList.erase(MsgList.begin() + i);
        if (static_cast<size_t>(i) < Frames_.size())
            Frames_.erase(Frames_.begin() + i);
        ByOffsetList_ = nullptr;
    }
    if (sq->FrameOffset == 0)
        return; // never stored
    // The warning waits until the lock is released: a tosser must not wait for the user.
    if (FreeFrame(*sq) == FreeFrameResult::AlreadyFree) {
        const std::string text = " File \"" + DataPath() + "\" is DAMGED!!! Fix echobase, please.";
        if (WarningHandler())
            WarningHandler()(text);
        return;
    }
    Rescan();
}

SquishBase::FreeFrameResult SquishBase::FreeFrame(const SquishMessage& msg) {
    const std::string path = DataPath();
    const uint32_t offset = msg.FrameOffset;
    {
        SquishFile file(path, O_RDWR);
        file.LockForUpdate(LockWaitMs);
        const uint64_t fileSize = file.Size();
        uint8_t raw[kSqBaseHeaderSize];
        file.ReadExact(raw, sizeof raw, 0, "base header");
        SquishBaseHeader hdr;
        hdr.Decode(raw);
        SquishFrameHeader fh = ReadFrame(file, fileSize, offset);
        SquishFile index(IndexPath(), O_RDWR);
        const uint64_t indexSize = index.Size();
        if (fh.FrameType == kSqFrameFree)
            return FreeFrameResult::AlreadyFree;
        if (!IsMessageType(fh.FrameType))
            throw EReadError(path + ": frame at " + Hex(offset) +
                             " is being changed by another program; nothing was written");
        CheckUncountedIndexEntry(index, indexSize, hdr.NumMsg, path);
        if (msg.HeaderRead_) {
            // A tosser may have purged the message and stored another one in its frame
            // since the list was read: that one must stay.
            uint8_t h[kSqXmsgSize];
            if (fh.FrameType != kSqFrameMessage || fh.MsgLength < kSqXmsgSize ||
                file.ReadAt(h, sizeof h, uint64_t(offset) + kSqFrameHeaderSize) != sizeof h ||
                !SameStoredHeader(msg.XmsgHeader, h))
                return FreeFrameResult::Gone;
        }

        // The message's number is its position in the index.
        std::vector<uint8_t> bytes(static_cast<size_t>(indexSize));
        bytes.resize(index.ReadAt(bytes.data(), bytes.size(), 0));
        const size_t counted = std::min<size_t>(hdr.NumMsg, bytes.size() / kSqIndexEntrySize);
        size_t found = 0;
        while (found < counted && Get32(bytes.data() + found * kSqIndexEntrySize) != offset)
            ++found;

        // The neighbours must point back at this frame, or unlinking it would cut the chain.
        SquishFrameHeader prev, next;
        const auto broken = [&] {
            return EReadError(path + ": frame at " + Hex(offset) +
                              " is not properly linked in the message chain; nothing was "
                              "written");
        };
        if (fh.Prev != 0) {
            prev = ReadFrame(file, fileSize, fh.Prev);
            if (prev.Next != offset)
                throw broken();
        } else if (hdr.BeginFrame != offset) {
            throw broken();
        }
        if (fh.Next != 0) {
            next = ReadFrame(file, fileSize, fh.Next);
            if (next.Prev != offset)
                throw broken();
        } else if (hdr.LastFrame != offset) {
            throw broken();
        }
        // A damaged free chain tail only costs space: start a new free chain then.
        SquishFrameHeader lastFree;
        bool linkFree = false;
        if (hdr.LastFreeFrame != 0 && hdr.LastFreeFrame != offset &&
            hdr.LastFreeFrame >= kSqBaseHeaderSize && hdr.LastFreeFrame <= fileSize &&
            fileSize - hdr.LastFreeFrame >= kSqFrameHeaderSize) {
            lastFree = ReadFrame(file, fileSize, hdr.LastFreeFrame);
            linkFree = lastFree.FrameType == kSqFrameFree && lastFree.Next == 0;
        }

        UnlinkFrame(file, fh, prev, next, hdr.BeginFrame, hdr.LastFrame);
        if (linkFree) {
            lastFree.Next = offset;
            WriteFrame(file, hdr.LastFreeFrame, lastFree);
            fh.Prev = hdr.LastFreeFrame;
        } else {
            hdr.FreeFrame = offset;
            fh.Prev = 0;
        }
        hdr.LastFreeFrame = offset;
        fh.Next = 0;
        fh.FrameType = kSqFrameFree;
        WriteFrame(file, offset, fh);
        if (hdr.NumMsg > 0)
            hdr.NumMsg -= 1;
        hdr.HighMsg = hdr.NumMsg;
        const auto h = hdr.Encode();
        file.WriteAt(h.data(), h.size(), 0);

        if (found < counted) {
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(found * kSqIndexEntrySize),
                        bytes.begin() +
                            static_cast<std::ptrdiff_t>((found + 1) * kSqIndexEntrySize));
            index.WriteAt(bytes.data(), bytes.size(), 0);
            index.Truncate(bytes.size());
        }
    }
    return FreeFrameResult::Freed;
}
