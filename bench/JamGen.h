// Writes a JAM echo area of N messages directly in the format, laid out as hpt tosses it:
// the headers one after another in the .jhr (subfields SENDERNAME, RECVRNAME, SUBJECT,
// MSGID, PID, the other kludges, then one SEEN-BY and one PATH subfield), the texts in the
// .jdt without kludges, one index slot per message. Shared by the generator program and the
// benchmark.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "bases/JamBase.h"

namespace jamgen {

inline void Put16(std::string& s, uint16_t v) {
    s.push_back(char(v));
    s.push_back(char(v >> 8));
}
inline void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back(char(v >> (8 * i)));
}
inline void Subfield(std::string& s, uint16_t id, const std::string& data) {
    Put16(s, id);
    Put16(s, 0);
    Put32(s, uint32_t(data.size()));
    s += data;
}

/// Writes the base `basePath` (.jhr, .jdt, .jdx) with `count` messages; false on an I/O error.
inline bool WriteJamArea(const std::string& basePath, uint32_t count) {
    std::FILE* h = std::fopen((basePath + ".jhr").c_str(), "wb");
    std::FILE* d = std::fopen((basePath + ".jdt").c_str(), "wb");
    std::FILE* x = std::fopen((basePath + ".jdx").c_str(), "wb");
    if (h == nullptr || d == nullptr || x == nullptr)
        return false;
    static const char* const kNames[] = {"Ivan Petrov",       "Sergey Kaluzhskiy", "All",
                                         "Alexander Polozov", "Maxim Gribanov",    "Sysop"};
    static const char* const kWords[] = {"linux", "kernel", "module",  "fidonet", "question",
                                         "disk",  "mount",  "network", "driver",  "problem"};
    std::string base(kJamBaseHeaderSize, '\0');
    base.replace(0, 4, std::string("JAM\0", 4));
    std::string fields;
    Put32(fields, 1700000000);
    Put32(fields, 2);     // ModCounter
    Put32(fields, count); // ActiveMsgs
    Put32(fields, kJamNone);
    Put32(fields, 1); // BaseMsgNum
    base.replace(4, fields.size(), fields);
    std::fwrite(base.data(), 1, base.size(), h);
    uint64_t hdrOffset = kJamBaseHeaderSize, txtOffset = 0;
    uint32_t seed = 12345;
    auto rnd = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    std::string index;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string from = kNames[rnd() % 6];
        const std::string to = kNames[rnd() % 6];
        std::string subject = "Re: ";
        for (int k = 0; k < 3; ++k)
            subject += std::string(kWords[rnd() % 10]) + (k < 2 ? " " : "");
        const std::string msgid =
            "2:5020/" + std::to_string(100 + i % 900) + " " + std::to_string(10000000 + i);
        std::string sub;
        Subfield(sub, kJamSenderName, from);
        Subfield(sub, kJamRecvrName, to);
        Subfield(sub, kJamSubject, subject);
        Subfield(sub, kJamMsgId, msgid);
        Subfield(sub, kJamPid, "GED+LNX 1.1.5");
        Subfield(sub, kJamFtsKludge, "CHRS: CP866 2");
        Subfield(sub, kJamTzUtc, "0300");
        Subfield(sub, kJamSeenBy, "5020/1 2 3");
        Subfield(sub, kJamPath, "5020/1");
        std::string text = "Hello, All!\r\r";
        const uint32_t lines = 10 + rnd() % 40;
        for (uint32_t k = 0; k < lines; ++k) {
            std::string line;
            while (line.size() < 60)
                line += std::string(kWords[rnd() % 10]) + " ";
            text += line + "\r";
        }
        text += "--- Bench 1.0\r * Origin: Bench (2:5020/1)\r";
        JamHeader jh;
        jh.SubfieldLen = uint32_t(sub.size());
        jh.MsgIdCrc = JamCrc(msgid);
        jh.DateWritten = 1700000000 + i * 60;
        jh.DateProcessed = jh.DateWritten + 30;
        jh.MsgNum = i + 1;
        jh.Attribute = kJamAttrTypeEcho;
        jh.TxtOffset = uint32_t(txtOffset);
        jh.TxtLen = uint32_t(text.size());
        const auto raw = jh.Encode();
        std::fwrite(raw.data(), 1, raw.size(), h);
        std::fwrite(sub.data(), 1, sub.size(), h);
        std::fwrite(text.data(), 1, text.size(), d);
        Put32(index, JamCrc(to));
        Put32(index, uint32_t(hdrOffset));
        hdrOffset += kJamHeaderSize + sub.size();
        txtOffset += text.size();
    }
    std::fwrite(index.data(), 1, index.size(), x);
    const bool ok = std::ferror(h) == 0 && std::ferror(d) == 0 && std::ferror(x) == 0;
    return (std::fclose(h) == 0) & (std::fclose(d) == 0) & (std::fclose(x) == 0) & ok;
}

} // namespace jamgen
