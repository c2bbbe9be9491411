/*
 * Turns address texts into FtnAddr records and back. Parsing first tries a strict digit-only
 * reader and falls back to a tolerant one that cuts the text apart from left to right at its
 * separators. The text forms build on each other: a shared digit writer produces the numeric part,
 * and the longer forms append point or domain to it. A zone of UnknownZone yields an empty text,
 * which the longer forms test before appending anything.
 */
#include "model/FtnAddr.h"

#include <charconv>

#include "model/TextUtils.h"

namespace {

uint16_t AddrPart(const std::string& text) {
    // Kept modulo 65536, so that "-1" as a zone gives UnknownZone.
    return static_cast<uint16_t>(static_cast<uint32_t>(StrToInt(text)));
}

} // namespace

namespace {

// "zone:net/node" or "zone:net/node.point" of plain digits (one to five each): what nearly
// every MSGID and address kludge holds, read without the general parse below (which gives
// the same for it).
bool PlainAddr(const std::string& text, FtnAddr& result) {
    uint32_t parts[4] = {0, 0, 0, 0};
    const char separators[3] = {':', '/', '.'};
    size_t i = 0, k = 0;
    for (;; ++k) {
        size_t digits = 0;
        uint32_t v = 0;
        // Reads up to six digits so that the check below can tell a number that is too long; v
        // thus stays at or below 999999 and cannot overflow.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 6) {
            v = v * 10 + uint32_t(text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 5)
            return false;
        parts[k] = v;
        if (i == text.size())
            break;
        // The test for the fourth number comes first, as separators has no entry for k = 3.
        if (k == 3 || text[i] != separators[k])
            return false;
        ++i;
    }
    // "2:5020" ends with k = 1 and is left to the general parse, while "2:5020/1042" ends with k =
    // 2 and keeps point 0. The result is written only after this check, so a refusal leaves it
    // untouched.
    if (k < 2)
        return false;
    result.zone = static_cast<uint16_t>(parts[0]);
    result.net = static_cast<uint16_t>(parts[1]);
    result.node = static_cast<uint16_t>(parts[2]);
    result.point = static_cast<uint16_t>(parts[3]);
    result.domain.clear();
    return true;
}

} // namespace

void StrToAddr(const std::string& text, FtnAddr& result) {
    if (PlainAddr(text, result))
        return;
    // Defaults come first because a missing part is simply skipped: "5020/1042" keeps the unknown
    // zone.
    result.zone = UnknownZone;
    result.net = 0;
    result.node = 0;
    result.point = 0;
    result.domain.clear();
    std::string r = ShortStr(text);

    // Each step removes what it has read, so the next search sees only the rest:
    // "2:5020/1042.7@net" shrinks to "5020/1042.7@net", "1042.7@net" and "7@net".
    size_t p = r.find(':');
    if (p != std::string::npos) {
        result.zone = AddrPart(r.substr(0, p));
        r.erase(0, p + 1);
    }
    p = r.find('/');
    if (p != std::string::npos) {
        result.net = AddrPart(r.substr(0, p));
        r.erase(0, p + 1);
    }
    const size_t dot = r.find('.');
    const size_t at = r.find('@');
    // A dot after the at sign belongs to the domain, not to a point number.
    const bool hasPoint = dot != std::string::npos && (at == std::string::npos || at > dot);
    if (hasPoint) {
        result.node = AddrPart(r.substr(0, dot));
        r.erase(0, dot + 1);
    }
    size_t end = r.find('@');
    if (end == std::string::npos) {
        // Lets a text that stops after a separator count as zero: "2:5020/" gives node 0, and
        // "2:5020/1." gives point 0.
        if (r.empty())
            r = "0";
        end = r.size();
    }
    if (hasPoint)
        result.point = AddrPart(r.substr(0, end));
    else
        result.node = AddrPart(r.substr(0, end));
    if (end < r.size()) {
        const std::string rest = r.substr(end + 1);
        // The domain ends at the first blank; without one, find returns npos and substr takes the
        // whole rest.
        result.domain = rest.substr(0, rest.find(' '));
    }
}

FtnAddr StrToAddr(const std::string& text) {
    FtnAddr a;
    StrToAddr(text, a);
    return a;
}

namespace {

// "zone:net/node", and ".point" with `point`, written digit by digit (a listing writes two
// addresses a message).
std::string AddrDigits(const FtnAddr& addr, bool point) {
    // Four numbers of at most five digits and three separators need 23 characters, so to_chars
    // cannot run out of room and its error code is not checked.
    char buf[64];
    char* p = buf;
    char* const end = buf + sizeof buf;
    auto number = [&](auto v) { p = std::to_chars(p, end, v).ptr; };
    number(addr.zone);
    *p++ = ':';
    number(addr.net);
    *p++ = '/';
    number(addr.node);
    if (point) {
        *p++ = '.';
        number(addr.point);
    }
    return std::string(buf, p);
}

} // namespace

std::string AddrToStr3D(const FtnAddr& addr) {
    if (addr.zone == UnknownZone)
        return std::string();
    return AddrDigits(addr, false);
}

std::string AddrToStr4D(const FtnAddr& addr) {
    if (addr.zone == UnknownZone)
        return std::string();
    return AddrDigits(addr, true);
}

std::string AddrToStr(const FtnAddr& addr) {
    std::string s = AddrToStr4D(addr);
    // An unknown address stays empty even if it carries a domain, rather than becoming a bare
    // "@domain".
    if (!s.empty() && !addr.domain.empty())
        s += "@" + addr.domain;
    return ShortStr(s);
}

std::string AddrToFtnStr(const FtnAddr& addr, bool withDomain) {
    std::string s = AddrToStr3D(addr);
    if (s.empty())
        return s;
    if (addr.point != 0)
        s += "." + std::to_string(addr.point);
    if (withDomain && !addr.domain.empty())
        s += "@" + addr.domain;
    return ShortStr(s);
}

FtnAddr MakeAddr(uint16_t zone, uint16_t net, uint16_t node, uint16_t point,
                 const std::string& domain) {
    FtnAddr a;
    a.zone = zone;
    a.net = net;
    a.node = node;
    a.point = point;
    a.domain = domain;
    return a;
}
