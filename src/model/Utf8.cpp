/*
 * Reads, writes, measures and case-folds UTF-8 held in plain byte strings. DecodeUtf8At alone
 * decides what is well formed. The walks either call it directly or go through Utf8CharLength, and
 * they step over a malformed byte as a character of its own, so bad input never stalls a loop;
 * IsValidUtf8 stops at the first such byte instead. Case work on whole strings runs each decoded
 * character through LowerChar or UpperChar and writes the result back with AppendUtf8. Non-ASCII
 * characters are classified and mapped through one shared locale handle, made on first use.
 */
#include "model/Utf8.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace {

// The C library's case tables of every script; the process's own locale may be "C", whose
// tables know ASCII only.
locale_t UnicodeCaseLocale() {
    // Initialised once, even when several threads arrive together, and kept for the life of the
    // process, so callers must not free the handle.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l != static_cast<locale_t>(nullptr)
                   ? l
                   : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

// `map` must keep ASCII within ASCII, because its result for such a byte is stored as a single
// char. Malformed bytes are copied without being mapped. The result may differ in length from `s`:
// U+023A takes two bytes, its lower-case form U+2C65 three.
template <typename Map>
std::string MapText(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += static_cast<char>(map(b));
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t len = DecodeUtf8At(s, i, cp);
        if (len == 0) {
            out += s[i++];
            continue;
        }
        AppendUtf8(out, map(cp));
        i += len;
    }
    return out;
}

} // namespace

size_t DecodeUtf8At(std::string_view s, size_t i, char32_t& cp) {
    if (i >= s.size())
        return 0;
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len;
    char32_t value;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        value = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        value = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        value = b0 & 0x07;
        min = 0x10000;
    } else {
        // Continuation bytes end up here, as do C0 and C1, which could only start overlong forms,
        // and F5 to FF, which would exceed U+10FFFF.
        return 0;
    }
    // Must precede the loop, which reads s[i + k] without a bounds check of its own.
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: D0 9D starts as 0x10 and becomes 0x10 << 6 | 0x1D
        // = 0x41D.
        value = (value << 6) | (b & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 9F BF decodes to 0x7FF, below the three-byte
    // minimum of 0x800, and F4 90 80 80 to 0x110000.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    cp = value;
    return len;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // Keeps the output well formed whatever number is passed in; the replacement itself takes
    // three bytes.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacementCharacter;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Never returns 0, not even at the end of `s`, so a loop adding it always advances but must test
// `i` against the size itself.
size_t Utf8CharLength(std::string_view s, size_t i) {
    char32_t cp = 0;
    const size_t len = DecodeUtf8At(s, i, cp);
    return len == 0 ? 1 : len;
}

size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += Utf8CharLength(s, i))
        ++n;
    return n;
}

bool IsValidUtf8(std::string_view s) {
    char32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t len = DecodeUtf8At(s, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string ValidUtf8(std::string_view s) {
    if (IsValidUtf8(s))
        return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    char32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t len = DecodeUtf8At(s, i, cp);
        if (len == 0) {
            // One replacement per bad byte, not per broken sequence: a truncated E2 82 gives two,
            // growing from two bytes to six.
            AppendUtf8(out, kReplacementCharacter);
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

size_t Utf8PrefixBytes(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes)
        return s.size();
    size_t i = 0;
    while (i < s.size()) {
        const size_t len = Utf8CharLength(s, i);
        // A character that would cross the limit is dropped whole: with a limit of 2, an ASCII
        // letter followed by a two-byte character gives 1.
        if (i + len > maxBytes)
            break;
        i += len;
    }
    return i;
}

size_t Utf8CharsBytes(std::string_view s, size_t chars) {
    size_t i = 0;
    for (size_t n = 0; n < chars && i < s.size(); ++n)
        i += Utf8CharLength(s, i);
    return i;
}

bool IsLetterChar(char32_t cp) {
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    return iswalpha_l(static_cast<wint_t>(cp), UnicodeCaseLocale()) != 0;
}

char32_t LowerChar(char32_t cp) {
    if (cp < 0x80)
        return cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), UnicodeCaseLocale()));
}

char32_t UpperChar(char32_t cp) {
    if (cp < 0x80)
        return cp >= 'a' && cp <= 'z' ? cp - ('a' - 'A') : cp;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), UnicodeCaseLocale()));
}

std::string LowerText(std::string_view s) {
    return MapText(s, LowerChar);
}

std::string UpperText(std::string_view s) {
    return MapText(s, UpperChar);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // Two positions are needed, as characters that match may differ in length between the strings.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t ca = 0, cb = 0;
        size_t la = DecodeUtf8At(a, i, ca);
        size_t lb = DecodeUtf8At(b, j, cb);
        if (la == 0 || lb == 0) {
            // A malformed byte matches only the same byte.
            if (la != lb || a[i] != b[j])
                return false;
            la = lb = 1;
        } else if (ca != cb && LowerChar(ca) != LowerChar(cb)) {
            return false;
        }
        i += la;
        j += lb;
    }
    return i == a.size() && j == b.size();
}

size_t FindIgnoringCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty())
        return 0;
    const std::string h = LowerText(haystack);
    const std::string n = LowerText(needle);
    // Lower-casing may change a character's length, so the match is found in the folded
    // text and mapped back character by character.
    const size_t at = h.find(n);
    if (at == std::string::npos)
        return std::string::npos;
    // `hi` counts bytes of the folded text and `si` the bytes of `haystack` they came from. For
    // U+023A followed by "b", searching "b" gives at = 3; one step brings hi to 3 and si to 2, the
    // position returned.
    size_t hi = 0, si = 0;
    while (hi < at && si < haystack.size()) {
        const size_t len = Utf8CharLength(haystack, si);
        hi += LowerText(haystack.substr(si, len)).size();
        si += len;
    }
    return si;
}
