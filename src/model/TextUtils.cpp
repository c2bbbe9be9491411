/*
 * Gathers the text helpers of the model: conversions between OEM, ANSI and UTF-8, strict number
 * parsing, ASCII case handling, and the quoting, wrapping and escaping of message lines. OEM and
 * ANSI texts hold one byte per character and go through 256-entry tables, while UTF-8 needs
 * decoding, so limits stated in characters are turned into byte positions before a string is cut.
 * WrapLines builds on QuotePrefixLength to repeat a quote mark on continued lines.
 */
#include "model/TextUtils.h"

#include "model/Utf8.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "model/Errors.h"

namespace {

using ByteTable = std::array<unsigned char, 256>;

// Windows' best-fit results for CP866 -> CP1251: letters map straight, the box-drawing
// characters become look-alikes ('-', '¦', '+', '¬', 'L', 'T', '=').
ByteTable MakeOemToAnsi() {
    static const unsigned char kB0[16] = {0x2D, 0x2D, 0x2D, 0xA6, 0x2B, 0xA6, 0xA6, 0xAC,
                                          0xAC, 0xA6, 0xA6, 0xAC, 0x2D, 0x2D, 0x2D, 0xAC};
    static const unsigned char kC0[16] = {0x4C, 0x2B, 0x54, 0x2B, 0x2D, 0x2B, 0xA6, 0xA6,
                                          0x4C, 0xE3, 0xA6, 0x54, 0xA6, 0x3D, 0x2B, 0xA6};
    static const unsigned char kD0[16] = {0xA6, 0x54, 0x54, 0x4C, 0x4C, 0x2D, 0xE3, 0x2B,
                                          0x2B, 0x2D, 0x2D, 0x2D, 0x2D, 0xA6, 0xA6, 0x2D};
    static const unsigned char kF0[16] = {0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xA1, 0xA2,
                                          0xB0, 0x95, 0xB7, 0x76, 0xB9, 0xA4, 0xA6, 0xA0};
    ByteTable t{};
    for (int i = 0; i < 0x80; ++i)
        t[i] = static_cast<unsigned char>(i);
    // The Cyrillic letters lie in two blocks in CP866 but in one in CP1251: 0x80 to 0xAF go to
    // 0xC0 to 0xEF, and the loop below sends 0xE0 to 0xEF on to 0xF0 to 0xFF.
    for (int i = 0x80; i <= 0xAF; ++i)
        t[i] = static_cast<unsigned char>(i - 0x80 + 0xC0);
    for (int i = 0xE0; i <= 0xEF; ++i)
        t[i] = static_cast<unsigned char>(i - 0xE0 + 0xF0);
    // The four rows cover the codes that the straight ranges leave out, indexed by the low nibble,
    // so that no entry of the table stays unset.
    for (int i = 0; i < 16; ++i) {
        t[0xB0 + i] = kB0[i];
        t[0xC0 + i] = kC0[i];
        t[0xD0 + i] = kD0[i];
        t[0xF0 + i] = kF0[i];
    }
    return t;
}

// Windows' best-fit results for CP1251 -> CP866: what 866 lacks becomes '?' or a look-alike.
ByteTable MakeAnsiToOem() {
    static const unsigned char k80[64] = {
        0x3F, 0x3F, 0x27, 0x3F, 0x22, 0x3A, 0xC5, 0xD8, 0x3F, 0x25, 0x3F, 0x3C, 0x3F,
        0x3F, 0x3F, 0x3F, 0x3F, 0x27, 0x27, 0x22, 0x22, 0x07, 0x2D, 0x2D, 0x3F, 0x54,
        0x3F, 0x3E, 0x3F, 0x3F, 0x3F, 0x3F, 0xFF, 0xF6, 0xF7, 0x3F, 0xFD, 0x3F, 0xB3,
        0x15, 0xF0, 0x63, 0xF2, 0x3C, 0xBF, 0x2D, 0x52, 0xF4, 0xF8, 0x2B, 0x3F, 0x3F,
        0x3F, 0xE7, 0x14, 0xFA, 0xF1, 0xFC, 0xF3, 0x3E, 0x3F, 0x3F, 0x3F, 0xF5};
    ByteTable t{};
    for (int i = 0; i < 0x80; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 64; ++i)
        t[0x80 + i] = k80[i];
    // The letter ranges undo those of MakeOemToAnsi: 0xC0 becomes 0x80 and 0xF0 becomes 0xE0.
    // Letters therefore survive a round trip, while look-alikes do not, since several OEM bytes
    // share one.
    for (int i = 0xC0; i <= 0xDF; ++i)
        t[i] = static_cast<unsigned char>(i - 0xC0 + 0x80);
    for (int i = 0xE0; i <= 0xEF; ++i)
        t[i] = static_cast<unsigned char>(i - 0xE0 + 0xA0);
    for (int i = 0xF0; i <= 0xFF; ++i)
        t[i] = static_cast<unsigned char>(i - 0xF0 + 0xE0);
    return t;
}

// Filled during static initialization: an initializer of a global in another source file must not
// convert text, as the tables may still be zero then.
const ByteTable kOemToAnsi = MakeOemToAnsi();
const ByteTable kAnsiToOem = MakeAnsiToOem();

// Each byte gives exactly one byte, so the length stays the same. The cast to unsigned char keeps
// bytes from 0x80 up from becoming negative indexes where char is signed.
std::string MapBytes(const std::string& s, const ByteTable& table) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
}

constexpr char32_t kReplacementChar = 0xFFFD;

// CP1251 0x80 to 0xBF; 0x98 is the one byte the page leaves undefined.
constexpr char32_t kAnsiHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E,           0x2026, 0x2020, 0x2021, 0x20AC, 0x2030,
    0x0409, 0x2039, 0x040A, 0x040C, 0x040B,           0x040F, 0x0452, 0x2018, 0x2019, 0x201C,
    0x201D, 0x2022, 0x2013, 0x2014, kReplacementChar, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C,
    0x045B, 0x045F, 0x00A0, 0x040E, 0x045E,           0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC,           0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1,
    0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,           0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457};

// Characters after which WrapLines may cut. An opening bracket is not among them, so it is not
// left at the end of a piece by choice.
bool IsBreakChar(unsigned char c) {
    switch (c) {
    case ' ':
    case '!':
    case '"':
    case '\'':
    case ')':
    case ',':
    case '.':
    case ':':
    case ';':
    case '>':
    case '?':
    case ']':
    case '}':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string ShortStr(const std::string& s) {
    return s.size() > kShortStringMax ? s.substr(0, Utf8PrefixBytes(s, kShortStringMax)) : s;
}

// Accepts leading spaces, one sign and then digits up to the very end: " -12" gives -12, while "12
// ", "+" and an empty string raise EConvertError.
int32_t StrToInt(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const size_t digits = i;
    int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // Stopping at the first value past the limit keeps the 64-bit sum from overflowing however
        // many digits follow; the range check below then rejects it.
        if (value > 2147483648LL)
            break;
    }
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (i == digits || i != s.size() || value > (negative ? 2147483648LL : 2147483647LL))
        throw EConvertError("'" + s + "' is not a valid integer value");
    return static_cast<int32_t>(negative ? -value : value);
}

std::string Trim(const std::string& s) {
    return std::string(TrimView(s));
}

// Drops control characters as well as spaces at both ends. The result points into the caller's
// text and must not outlive it. Compared as signed chars, bytes from 0x80 up would count as below
// a space and be cut off.
std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

std::string OemToAnsiText(const std::string& oem) {
    return MapBytes(oem, kOemToAnsi);
}

std::string AnsiToOemText(const std::string& ansi) {
    return MapBytes(ansi, kAnsiToOem);
}

bool ReplaceLookalikes = false;

std::string FixLookalikes(const std::string& text) {
    // Cyrillic capital EN (U+041D, D0 9D) and small ER (U+0440, D1 80) in UTF-8.
    std::string out;
    out.reserve(text.size());
    // 0xD0 and 0xD1 only ever start a character in UTF-8, so a pair found here is never made of
    // halves of two others. The extra step of i skips the second byte.
    for (size_t i = 0; i < text.size(); ++i) {
        if (i + 1 < text.size() && text[i] == '\xD0' && text[i + 1] == '\x9D') {
            out += 'H';
            ++i;
        } else if (i + 1 < text.size() && text[i] == '\xD1' && text[i + 1] == '\x80') {
            out += 'p';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

char32_t AnsiByteToUnicode(unsigned char b) {
    if (b < 0x80)
        return b;
    // The 64 letters are contiguous in both sets: 0xC0 is U+0410 and 0xFF is U+044F.
    if (b >= 0xC0)
        return 0x0410 + (b - 0xC0);
    return kAnsiHigh[b - 0x80];
}

int UnicodeToAnsiByte(char32_t cp) {
    if (cp < 0x80)
        return static_cast<int>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<int>(cp - 0x0410 + 0xC0);
    // Without this test the search below would find the placeholder in the table and return 0x98
    // for it.
    if (cp == kReplacementChar)
        return -1;
    for (int i = 0; i < 64; ++i)
        if (kAnsiHigh[i] == cp)
            return 0x80 + i;
    return -1;
}

std::string AnsiToUtf8(const std::string& ansi) {
    // ASCII is the same in both: copied as it is (a listing converts every header field).
    if (std::all_of(ansi.begin(), ansi.end(), [](char c) { return (c & 0x80) == 0; }))
        return ansi;
    std::string out;
    out.reserve(ansi.size() * 2);
    for (char c : ansi)
        AppendUtf8(out, AnsiByteToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToAnsi(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t len = DecodeUtf8At(utf8, i, cp);
        // An undecodable byte costs one '?' and one step, so decoding resumes at the next byte
        // instead of losing the rest.
        if (len == 0) {
            out += '?';
            ++i;
            continue;
        }
        const int b = UnicodeToAnsiByte(cp);
        // A character that CP1251 lacks becomes a single '?', however many bytes it took.
        out += b < 0 ? '?' : static_cast<char>(b);
        i += len;
    }
    return out;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// Folds ASCII letters only: other letters must agree byte for byte, so Cyrillic ones that differ
// in case are unequal.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool StartsWithNoCase(const std::string& line, const char* prefix) {
    for (size_t i = 0; prefix[i] != '\0'; ++i)
        if (i >= line.size() || UpperAscii(line[i]) != UpperAscii(prefix[i]))
            return false;
    return true;
}

// Positions count from 1 and 0 means not found: looking for 'b' in "abcb" from 3 gives 4. A start
// of 0 is taken as 1.
size_t CharPosFrom(char c, const std::string& text, size_t start) {
    for (size_t i = start < 1 ? 1 : start; i <= text.size(); ++i)
        if (text[i - 1] == c)
            return i;
    return 0;
}

std::string TwoDigits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

// Returns the length in bytes of a leading quote mark, or 0 when there is none. For " AB>> text"
// it is 6: the space, two letters, both '>' and one space after them.
size_t QuotePrefixLength(const std::string& line) {
    // Counted in characters, as the rule is stated: up to ten leading characters, of which at
    // most four letters (of any script) before the '>'.
    const size_t len = line.size();
    size_t pos = 0, chars = 0;
    while (pos < len && chars < 10 && static_cast<unsigned char>(line[pos]) <= 0x20) {
        ++pos;
        ++chars;
    }
    size_t letters = 0;
    while (pos < len && chars < 10 && letters < 4) {
        char32_t cp = 0;
        const size_t n = DecodeUtf8At(line, pos, cp);
        if (n == 0 || !IsLetterChar(cp))
            break;
        pos += n;
        ++chars;
        ++letters;
    }
    // Five letters before the '>' end up here too: the loop stops after four and finds the fifth
    // in place of the '>'.
    if (pos >= len || line[pos] != '>')
        return 0;
    ++pos;
    while (pos < len && line[pos] == '>')
        ++pos;
    if (pos < len && line[pos] == ' ')
        ++pos;
    return pos;
}

// Appends to dest and never clears it. A line that fits, even an empty one, goes over unchanged as
// one entry.
void WrapLines(StringList& dest, const StringList& source, size_t width) {
    // A width of 0 could never cut a piece off; one character per piece still ends.
    if (width == 0)
        width = 1;
    for (const std::string& line : source) {
        std::string t = line;
        while (Utf8Length(t) > width) {
            // The break characters are ASCII: a byte position after one is always the end of
            // a whole character.
            size_t j = Utf8CharsBytes(t, width + 1);
            // The search starts one character past the width, so a space just behind a full piece
            // stays with it: at width 5, "hello world" gives "hello " and "world".
            while (j > 0 && !IsBreakChar(static_cast<unsigned char>(t[j - 1])))
                --j;
            size_t q = QuotePrefixLength(t);
            // A prefix as long as the width leaves no room for text after it: repeating it
            // would make no progress, so such a line continues without a prefix.
            if (Utf8Length(std::string_view(t).substr(0, q)) >= width)
                q = 0;
            // A cut at j == q would emit the bare prefix and leave the same line again, for ever.
            // With no usable break the piece is cut at the width, inside a word.
            if (j == 0 || j == q)
                j = Utf8CharsBytes(t, width);
            dest.push_back(t.substr(0, j));
            // The prefix goes in front of the rest: at width 8, "> aaa bbb ccc" becomes "> aaa ",
            // "> bbb " and "> ccc". As j is greater than q, the line shrinks each time and the
            // loop ends.
            t = t.substr(0, q) + t.substr(j);
        }
        dest.push_back(t);
    }
}

// The backslash is escaped as well, so that a literal \n in the text stays distinct from an
// escaped line feed. Bytes from 0x80 up pass unchanged, which leaves UTF-8 letters whole.
std::string EscapeControlBytes(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    if (std::none_of(text.begin(), text.end(), [](char ch) {
            const auto c = static_cast<unsigned char>(ch);
            return c < 0x20 || c == 0x7F || c == '\\';
        }))
        return text;
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                // Two hex digits, high nibble first: 0x1B becomes \x1b.
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}
