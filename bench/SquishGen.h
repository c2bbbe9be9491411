// Writes a Squish area of N echomail messages directly in the format, the way a tosser lays
// it out (frames in chain order, no NUL after the control information, index sorted by
// UMSGID). Shared by the generator program and the benchmark.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model/NameHash.h"
#include "bases/SquishBase.h"

namespace sqgen {

// Stores the low byte first whatever the host's byte order. The string must already reach past at
// + 1, because indexing does not grow it.
inline void Put16(std::string& s, size_t at, uint16_t v) {
    s[at] = char(v);
    s[at + 1] = char(v >> 8);
}
// Same low-byte-first layout for four bytes, so the caller sizes the buffer beforehand.
inline void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = char(v >> (8 * i));
}

/// Writes `dataPath` and its index with `count` messages; returns false on an I/O error. With
/// `replies`, two messages of three answer (REPLY) one of the 50 before them.
inline bool WriteSquishArea(const std::string& dataPath, uint32_t count, bool replies = false) {
    std::FILE* d = std::fopen(dataPath.c_str(), "wb");
    std::FILE* x = std::fopen(SquishCompanionName(dataPath, 'i').c_str(), "wb");
    std::FILE* l = std::fopen(SquishCompanionName(dataPath, 'l').c_str(), "wb");
    if (d == nullptr || x == nullptr || l == nullptr)
        return false;
    // The draws below use rnd() % 6 for this table and rnd() % 10 for the next, so a change in
    // either length needs the same change there.
    static const char* const kNames[] = {"Ivan Petrov",       "Sergey Kaluzhskiy", "All",
                                         "Alexander Polozov", "Maxim Gribanov",    "Sysop"};
    static const char* const kWords[] = {"linux", "kernel", "module",  "fidonet", "question",
                                         "disk",  "mount",  "network", "driver",  "problem"};
    std::string header(kSqBaseHeaderSize, '\0');
    std::fwrite(header.data(), 1, header.size(), d); // rewritten at the end
    // `offset` is where the next frame will start and `prev` where the last one started. Zero
    // means no frame, which gives the first frame an empty back link.
    uint64_t offset = kSqBaseHeaderSize, prev = 0;
    // A fixed seed makes repeated runs of one build produce the same area, so timings stay
    // comparable.
    uint32_t seed = 12345;
    // Steps a linear congruential generator modulo 2^32 and returns bits 16 to 30 (0 to 32767),
    // since the low bits of such a generator repeat quickly.
    auto rnd = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    std::string index;
    index.reserve(size_t(count) * kSqIndexEntrySize);
    for (uint32_t i = 0; i < count; ++i) {
        // Ids rise with the write order, so index entries appended in the loop are already sorted.
        const uint32_t uid = i + 1;
        // The literal is split before CHRS because C is a hex digit and would be read as part of
        // the \x01 escape. Address and serial depend on i alone, so a reply can rebuild its
        // parent's MSGID.
        std::string kludges = "\x01MSGID: 2:5020/" + std::to_string(100 + i % 900) + " " +
                              std::to_string(10000000 + i) +
                              "\x01"
                              "CHRS: CP866 2\x01TID: hpt/lnx 1.4.0";
        if (replies && i > 0 && i % 3 != 0) {
            // The parent is always an earlier message: i = 4 gives 0 to 3, i = 100 gives 50 to 99.
            // The i > 0 test above keeps the modulus from being zero.
            const uint32_t parent = i - 1 - rnd() % std::min<uint32_t>(i, 50);
            kludges += "\x01REPLY: 2:5020/" + std::to_string(100 + parent % 900) + " " +
                       std::to_string(10000000 + parent);
        }
        std::string text = "Hello, All!\r\r";
        const uint32_t lines = 10 + rnd() % 40;
        for (uint32_t k = 0; k < lines; ++k) {
            std::string line;
            // The longest word with its blank is 9 characters, so a line ends up 60 to 68 long.
            while (line.size() < 60)
                line += std::string(kWords[rnd() % 10]) + " ";
            text += line + "\r";
        }
        text += "--- Bench 1.0\r * Origin: Bench (2:5020/1)\rSEEN-BY: 5020/1 2 3\r"
                "\x01PATH: 5020/1\r";
        // Counts the message header, control information and text, but not the frame header, which
        // is added wherever a file position is computed.
        const uint32_t msgLength =
            static_cast<uint32_t>(kSqXmsgSize + kludges.size() + text.size());
        // Frames lie back to back, so the forward link is known before the next frame exists. The
        // last frame gets 0.
        const uint64_t next = i + 1 < count ? offset + kSqFrameHeaderSize + msgLength : 0;
        std::string frame(kSqFrameHeaderSize + kSqXmsgSize, '\0');
        Put32(frame, 0, kSqFrameId);
        Put32(frame, 4, static_cast<uint32_t>(next));
        Put32(frame, 8, static_cast<uint32_t>(prev));
        // Frame length and message length are equal because each frame is cut exactly to its
        // message.
        Put32(frame, 12, msgLength);
        Put32(frame, 16, msgLength);
        Put32(frame, 20, static_cast<uint32_t>(kludges.size()));
        const size_t h = kSqFrameHeaderSize;
        Put32(frame, h, kSqAttrUmsgidValid);
        const std::string from = kNames[rnd() % 6], to = kNames[rnd() % 6];
        const std::string subject = std::string("Re: ") + kWords[rnd() % 10] + " " +
                                    kWords[rnd() % 10] + " and " + kWords[rnd() % 10];
        // Each replacement swaps equal lengths, so later fields do not move, and the zero bytes
        // left behind a text end it.
        frame.replace(h + kSqXmsgFrom, from.size(), from);
        frame.replace(h + kSqXmsgTo, to.size(), to);
        frame.replace(h + kSqXmsgSubject, subject.size(), subject);
        // Zone, net, node and point of the sender, then of the recipient. The sender's node
        // matches the one in MSGID.
        const uint16_t addr[8] = {2, 5020, uint16_t(100 + i % 900), 0, 2, 5020, 9696, 0};
        for (int k = 0; k < 8; ++k)
            Put16(frame, h + 148 + 2 * k, addr[k]);
        Put32(frame, h + 164, 0x9e614093);
        Put32(frame, h + 168, 0xb0454093);
        Put32(frame, h + kSqXmsgUmsgid, uid);
        // The count must equal the text's length, or every byte after it would shift.
        frame.replace(h + 218, 19, "19 Apr 12  19:51:02");
        std::fwrite(frame.data(), 1, frame.size(), d);
        std::fwrite(kludges.data(), 1, kludges.size(), d);
        std::fwrite(text.data(), 1, text.size(), d);
        std::string e(kSqIndexEntrySize, '\0');
        Put32(e, 0, static_cast<uint32_t>(offset));
        Put32(e, 4, uid);
        // The hash is taken from the same recipient name that went into the frame.
        Put32(e, 8, SquishHash(to));
        index += e;
        prev = offset;
        // Must advance by the same sum as `next` above, or the links would miss the frames.
        offset += kSqFrameHeaderSize + msgLength;
    }
    Put16(header, 0, 256);
    Put32(header, 4, count);
    Put32(header, 8, count);
    // The next free id: three messages use 1 to 3, so this holds 4.
    Put32(header, 20, count + 1);
    Put32(header, 104, count > 0 ? kSqBaseHeaderSize : 0);
    // With no messages `prev` is still 0, so the first and last links are both empty.
    Put32(header, 108, static_cast<uint32_t>(prev));
    Put32(header, 120, static_cast<uint32_t>(offset));
    Put16(header, 130, kSqFrameHeaderSize);
    std::fseek(d, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), d);
    std::fwrite(index.data(), 1, index.size(), x);
    const std::string mark(4, '\0');
    std::fwrite(mark.data(), 1, mark.size(), l);
    bool ok = std::ferror(d) == 0 && std::ferror(x) == 0;
    // Closing flushes buffered data, so a full disk may show only here. fclose stands first in the
    // condition so that it runs even after an earlier error.
    ok = (std::fclose(d) == 0) && ok;
    ok = (std::fclose(x) == 0) && ok;
    std::fclose(l);
    return ok;
}

} // namespace sqgen
