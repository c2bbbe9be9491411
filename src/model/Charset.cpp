/*
 * Settles which charset a message is read in and converts between its bytes and UTF-8. Control
 * lines pass through NoteKludge into CharsetHints, ChooseCharset weighs those hints, and the
 * canonical name it returns is what the conversion functions take. They look the name up with
 * InfoOrDefault and then branch: UTF-8 is checked sequence by sequence, while the other charsets
 * use the tables from TablesOf. Those tables are shared by all threads and built under a mutex.
 * When encoding, a character without a byte of its own goes to BestFit, which switches the calling
 * thread's locale for one conversion.
 */
#include "model/Charset.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <locale.h>
#include <map>
#include <mutex>
#include <unordered_map>

#include "model/Utf8.h"

namespace {

// Name must be upper case and free of blanks and '_', because CanonicalCharsetName upper-cases a
// name and cuts it at either before FindInfo compares it exactly.
struct CharsetInfo {
    const char* Name;  ///< canonical FTN name
    const char* Iconv; ///< the C library's name
    // Also steers the conversion: 4 means UTF-8 and bypasses the byte tables (IsUtf8), and 1 on
    // anything but ASCII marks a set whose bytes below 0x80 are not all ASCII (IsAsciiCompatible).
    int Level;
    bool DosCodePage;
};

// The order is the menu's: the charsets of Russian and Ukrainian echoes first, then the rest
// of Europe's eight-bit sets, UTF-8, and the seven-bit national sets last.
constexpr CharsetInfo kCharsets[] = {
    {"CP866", "CP866", 2, true},
    {"KOI8-R", "KOI8-R", 2, false},
    {"KOI8-U", "KOI8-U", 2, false},
    {"CP848", "IBM848", 2, true},
    {"CP1251", "CP1251", 2, false},
    {"UTF-8", "UTF-8", 4, false},
    {"CP437", "IBM437", 2, true},
    {"CP850", "IBM850", 2, true},
    {"CP852", "IBM852", 2, true},
    {"CP1250", "CP1250", 2, false},
    {"CP1252", "CP1252", 2, false},
    {"LATIN-1", "ISO-8859-1", 2, false},
    {"LATIN-2", "ISO-8859-2", 2, false},
    {"LATIN-5", "ISO-8859-9", 2, false},
    {"LATIN-9", "ISO-8859-15", 2, false},
    {"CP10000", "MACINTOSH", 2, false},
    {"ASCII", "ANSI_X3.4-1968", 1, false},
    {"CANADIAN", "ISO646-CA", 1, false},
    {"FINNISH", "ISO646-FI", 1, false},
    {"FRENCH", "ISO646-FR", 1, false},
    {"GERMAN", "ISO646-DE", 1, false},
    {"ITALIAN", "ISO646-IT", 1, false},
    {"NORWEIG", "ISO646-NO", 1, false},
    {"PORTU", "ISO646-PT", 1, false},
    {"SPANISH", "ISO646-ES", 1, false},
    {"SWEDISH", "ISO646-SE", 1, false},
    {"UK", "ISO646-GB", 1, false},
};

struct Alias {
    const char* Name;
    const char* Canonical;
};

constexpr Alias kAliases[] = {
    {"+7_FIDO", "CP866"},     {"+7", "CP866"},          {"IBM866", "CP866"},
    {"CP-866", "CP866"},      {"866", "CP866"},         {"KOI8R", "KOI8-R"},
    {"KOI8", "KOI8-R"},       {"KOI8U", "KOI8-U"},      {"IBM848", "CP848"},
    {"WINDOWS-1251", "CP1251"}, {"WIN1251", "CP1251"},  {"UTF8", "UTF-8"},
    {"IBM437", "CP437"},      {"IBM850", "CP850"},      {"IBM852", "CP852"},
    {"WINDOWS-1250", "CP1250"}, {"WINDOWS-1252", "CP1252"}, {"LATIN1", "LATIN-1"},
    {"ISO-8859-1", "LATIN-1"}, {"ISO8859-1", "LATIN-1"}, {"LATIN2", "LATIN-2"},
    {"ISO-8859-2", "LATIN-2"}, {"ISO8859-2", "LATIN-2"}, {"LATIN5", "LATIN-5"},
    {"ISO-8859-9", "LATIN-5"}, {"ISO8859-9", "LATIN-5"}, {"LATIN9", "LATIN-9"},
    {"ISO-8859-15", "LATIN-9"}, {"ISO8859-15", "LATIN-9"}, {"MAC", "CP10000"},
    {"US-ASCII", "ASCII"},
};

// The pointer goes into the constant table, so its address can identify the charset, as TablesOf
// relies on. An empty name and "IBMPC" give nullptr.
const CharsetInfo* FindInfo(const std::string& canonical) {
    for (const CharsetInfo& info : kCharsets)
        if (canonical == info.Name)
            return &info;
    return nullptr;
}

// The locale whose transliteration tables give a character's best fit; the C locale's know
// only a few symbols.
locale_t TransliterationLocale() {
    // Created once and kept. newlocale gives null where the system has no C.UTF-8 locale, and
    // BestFit then reports no fit.
    static const locale_t locale =
        newlocale(LC_CTYPE_MASK | LC_COLLATE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

/// One byte's character as UTF-8 (at most 3 bytes for the sets of one byte a character).
struct ByteChar {
    uint8_t Length = 0;
    char Bytes[3] = {};
};

/// A charset of one byte a character, read and written through tables made from iconv.
struct SingleByteCharset {
    std::array<ByteChar, 256> Decode{};
    std::unordered_map<char32_t, uint8_t> Encode;
    std::array<bool, 256> RoundTrip{}; ///< the byte decodes to a character that encodes to it
};

// Converts the 256 byte values one at a time, then derives RoundTrip from the finished maps. When
// iconv does not know the charset, Decode is filled with U+FFFD and Encode stays empty.
SingleByteCharset MakeSingleByteCharset(const char* iconvName) {
    SingleByteCharset set;
    const iconv_t cd = iconv_open("UTF-8", iconvName);
    for (int b = 0; b < 256; ++b) {
        std::string utf8;
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            char in = static_cast<char>(b);
            char out[8];
            char* ip = &in;
            size_t il = 1;
            char* op = out;
            size_t ol = sizeof out;
            // Back to the initial state, so that a byte that failed leaves nothing behind for the
            // next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0)
                utf8.assign(out, static_cast<size_t>(op - out));
        }
        char32_t cp = 0;
        // A byte counts as defined only when it gives exactly one character that fits ByteChar's
        // three bytes; no output, or a second character after the first, turns it into U+FFFD.
        if (utf8.empty() || DecodeUtf8At(utf8, 0, cp) != utf8.size() || utf8.size() > 3) {
            utf8.clear();
            AppendUtf8(utf8, kReplacementCharacter);
        } else {
            // emplace keeps the first entry: when two bytes give the same character, the lower
            // byte is the one written.
            set.Encode.emplace(cp, static_cast<uint8_t>(b));
        }
        ByteChar& bc = set.Decode[static_cast<size_t>(b)];
        bc.Length = static_cast<uint8_t>(utf8.size());
        for (size_t k = 0; k < utf8.size(); ++k)
            bc.Bytes[k] = utf8[k];
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd);
    for (int b = 0; b < 256; ++b) {
        const ByteChar& bc = set.Decode[static_cast<size_t>(b)];
        char32_t cp = 0;
        if (DecodeUtf8At(std::string_view(bc.Bytes, bc.Length), 0, cp) == 0)
            continue;
        const auto it = set.Encode.find(cp);
        // The higher of two bytes sharing a character fails here, since Encode holds the lower
        // one. An undefined byte fails by its U+FFFD.
        set.RoundTrip[static_cast<size_t>(b)] =
            cp != kReplacementCharacter && it != set.Encode.end() && it->second == b;
    }
    return set;
}

/// The tables of every charset of one byte a character, made on first use.
const SingleByteCharset& TablesOf(const CharsetInfo& info) {
    // A thread nearly always asks for the charset it asked for last (the entries of the map
    // never move).
    thread_local const CharsetInfo* lastInfo = nullptr;
    thread_local const SingleByteCharset* lastTables = nullptr;
    // Comparing addresses is enough because callers pass entries of kCharsets. This path takes no
    // lock.
    if (&info == lastInfo)
        return *lastTables;
    static std::mutex guard;
    static std::map<std::string, SingleByteCharset> tables;
    // Held while the tables are built as well, so a charset is built once and other threads wait
    // until it is complete.
    std::lock_guard<std::mutex> lock(guard);
    auto it = tables.find(info.Name);
    if (it == tables.end())
        it = tables.emplace(info.Name, MakeSingleByteCharset(info.Iconv)).first;
    lastInfo = &info;
    lastTables = &it->second;
    return it->second;
}

const CharsetInfo& InfoOrDefault(const std::string& charset) {
    const CharsetInfo* info = FindInfo(charset);
    return info != nullptr ? *info : *FindInfo(kProgramDefaultCharset);
}

bool IsUtf8(const CharsetInfo& info) {
    return info.Level == 4;
}

/// The best fit of one character in the charset, through the C library's transliteration;
/// empty when there is none.
std::string BestFit(const std::string& utf8Char, const CharsetInfo& info) {
    const locale_t locale = TransliterationLocale();
    if (locale == static_cast<locale_t>(nullptr))
        return {};
    // uselocale changes the calling thread only, and the old locale is put back below whether or
    // not the converter opens.
    const locale_t previous = uselocale(locale);
    std::string result;
    const iconv_t cd = iconv_open((std::string(info.Iconv) + "//TRANSLIT").c_str(), "UTF-8");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        std::string in = utf8Char;
        char out[32];
        char* ip = in.data();
        size_t il = in.size();
        char* op = out;
        size_t ol = sizeof out;
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0)
            result.assign(out, static_cast<size_t>(op - out));
        iconv_close(cd);
    }
    uselocale(previous);
    // iconv writes '?' when it knows no fit: that is a replacement as well, but not a fit.
    return result;
}

// Control characters separate words just as blanks do. The casts keep bytes from 0x80 up out of
// that range where char is signed.
std::string FirstWord(std::string_view value) {
    size_t b = 0;
    while (b < value.size() && static_cast<unsigned char>(value[b]) <= ' ')
        ++b;
    size_t e = b;
    while (e < value.size() && static_cast<unsigned char>(value[e]) > ' ')
        ++e;
    return std::string(value.substr(b, e - b));
}

// Whether the control line `line` (without its 0x01) is the kludge `name` (upper case), and
// its value.
bool StartsWithKludge(std::string_view line, const char* name, std::string_view& value) {
    size_t i = 0;
    for (; name[i] != '\0'; ++i)
        if (i >= line.size() ||
            UpperChar(static_cast<unsigned char>(line[i])) != static_cast<char32_t>(name[i]))
            return false;
    // The colon must follow the name at once: "CHRS: CP866 2" matches and leaves " CP866 2" as the
    // value, while "CHRS CP866" does not match. `value` is untouched when the answer is false.
    if (i >= line.size() || line[i] != ':')
        return false;
    value = line.substr(i + 1);
    return true;
}

void NoteKludge(std::string_view line, CharsetHints& hints, CharsetKludgesSeen& seen) {
    std::string_view value;
    // CHRS and CHARSET share one flag, so whichever comes first wins. Because a flag records it, a
    // kludge with an empty value still shuts out later ones.
    if (!seen.Chrs &&
        (StartsWithKludge(line, "CHRS", value) || StartsWithKludge(line, "CHARSET", value))) {
        hints.Chrs = Trim(std::string(value));
        seen.Chrs = true;
    } else if (!seen.CodePage && StartsWithKludge(line, "CODEPAGE", value)) {
        hints.CodePage = Trim(std::string(value));
        seen.CodePage = true;
    }
}

} // namespace

// Cuts twice: first at a blank, then, with '_' turned into one, at the level. "cp866_2" becomes
// "CP866 2" and then "CP866"; "latin-1 2" loses its level in the first cut and comes out as
// "LATIN-1".
std::string CanonicalCharsetName(std::string_view name) {
    std::string word = FirstWord(name);
    for (char& c : word)
        c = c == '_' ? ' ' : UpperAscii(c);
    // "CP866_2": the level after an underscore.
    word = FirstWord(word);
    // Passed through although kCharsets lacks it, so that ChooseCharset can tell it from an
    // unknown name.
    if (word == "IBMPC")
        return word;
    if (FindInfo(word) != nullptr)
        return word;
    for (const Alias& alias : kAliases)
        if (word == alias.Name)
            return alias.Canonical;
    return {};
}

std::string KnownCharsetName(std::string_view name) {
    std::string canonical = CanonicalCharsetName(name);
    return FindInfo(canonical) != nullptr ? canonical : std::string();
}

const std::vector<std::string>& KnownCharsets() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const CharsetInfo& info : kCharsets)
            v.emplace_back(info.Name);
        return v;
    }();
    return names;
}

int CharsetLevel(const std::string& canonical) {
    const CharsetInfo* info = FindInfo(canonical);
    return info != nullptr ? info->Level : 2;
}

std::string ChrsKludgeValue(const std::string& canonical) {
    return canonical + " " + std::to_string(CharsetLevel(canonical));
}

CharsetChoice ChooseCharset(const CharsetHints& hints) {
    // An unknown user choice is passed over like an empty one and is not reported in Unknown.
    const std::string user = KnownCharsetName(hints.UserChoice);
    if (!user.empty())
        return {user, {}};
    std::string fallback = KnownCharsetName(hints.AreaDefault);
    if (fallback.empty())
        fallback = KnownCharsetName(hints.ProgramDefault);
    if (fallback.empty())
        fallback = kProgramDefaultCharset;

    CharsetChoice choice{fallback, {}};
    if (!hints.CodePage.empty()) {
        const std::string page = FirstWord(hints.CodePage);
        // "866" is looked up as "CP866", "1251" as "CP1251". A known page settles the charset
        // before CHRS is looked at.
        const std::string name = KnownCharsetName("CP" + page);
        if (!name.empty())
            return {name, {}};
        // Reported only if CHRS does not settle the matter: with CODEPAGE 999 and CHRS "LATIN-1 2"
        // the answer is LATIN-1 with Unknown empty.
        choice.Unknown = "CODEPAGE " + page;
    }
    if (!hints.Chrs.empty()) {
        const std::string word = FirstWord(hints.Chrs);
        const std::string name = CanonicalCharsetName(word);
        // With the area on CP850 the answer is CP850; with it on KOI8-R, which is no DOS code
        // page, it is CP437.
        if (name == "IBMPC")
            return {InfoOrDefault(fallback).DosCodePage ? fallback : std::string("CP437"), {}};
        if (FindInfo(name) != nullptr)
            return {name, {}};
        // An unknown CODEPAGE noted above keeps its place, so the first unknown name is the one
        // reported.
        if (choice.Unknown.empty())
            choice.Unknown = word;
    }
    return choice;
}

void FindCharsetKludges(const StringList& kludges, CharsetHints& hints) {
    CharsetKludgesSeen seen;
    for (const std::string& line : kludges)
        if (!line.empty() && line[0] == '\x01')
            NoteKludge(std::string_view(line).substr(1), hints, seen);
}

// The caller keeps `seen` from line to line within a message and needs a new one for the next
// message, whose kludges would otherwise be ignored.
void NoteCharsetKludge(std::string_view line, CharsetHints& hints, CharsetKludgesSeen& seen) {
    if (!line.empty() && line[0] == '\x01')
        line.remove_prefix(1);
    NoteKludge(line, hints, seen);
}

void FindCharsetKludgesInText(std::string_view text, CharsetHints& hints, size_t maxBytes) {
    if (maxBytes < text.size())
        text = text.substr(0, maxBytes);
    CharsetKludgesSeen seen;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        // CR, LF or NUL ends a line; CR LF merely yields an empty line in between.
        while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != '\0')
            ++end;
        if (text[start] == '\x01')
            NoteKludge(text.substr(start + 1, end - start - 1), hints, seen);
        // A NUL ends the text, and whatever follows it is not searched.
        if (end < text.size() && text[end] == '\0')
            break;
        start = end + 1;
    }
}

std::string DecodeText(std::string_view bytes, const std::string& charset) {
    const CharsetInfo& info = InfoOrDefault(charset);
    if (IsUtf8(info))
        return ValidUtf8(bytes);
    const SingleByteCharset& set = TablesOf(info);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char c : bytes) {
        const ByteChar& bc = set.Decode[static_cast<unsigned char>(c)];
        if (bc.Length == 1)
            out += bc.Bytes[0];
        else
            out.append(bc.Bytes, bc.Length);
    }
    return out;
}

std::string EncodeText(std::string_view text, const std::string& charset, size_t* replaced) {
    const CharsetInfo& info = InfoOrDefault(charset);
    size_t count = 0;
    std::string out;
    out.reserve(text.size());
    // UTF-8 needs no conversion, but the text is still walked so that malformed bytes are replaced
    // and counted one at a time: "A", 0xFF, "B" comes out as "A?B" with a count of 1.
    if (IsUtf8(info)) {
        char32_t cp = 0;
        for (size_t i = 0; i < text.size();) {
            const size_t len = DecodeUtf8At(text, i, cp);
            if (len == 0) {
                out += '?';
                ++count;
                ++i;
            } else {
                out.append(text.substr(i, len));
                i += len;
            }
        }
    } else {
        const SingleByteCharset& set = TablesOf(info);
        char32_t cp = 0;
        for (size_t i = 0; i < text.size();) {
            const size_t len = DecodeUtf8At(text, i, cp);
            if (len == 0) {
                out += '?';
                ++count;
                ++i;
                continue;
            }
            const auto it = set.Encode.find(cp);
            if (it != set.Encode.end()) {
                out += static_cast<char>(it->second);
            } else {
                // Opens a converter for each such character, a cost paid only for what the table
                // lacks. The fit may be several bytes long but counts as one replacement, as does
                // a '?'.
                const std::string fit = BestFit(std::string(text.substr(i, len)), info);
                out += fit.empty() ? std::string("?") : fit;
                ++count;
            }
            i += len;
        }
    }
    if (replaced != nullptr)
        *replaced = count;
    return out;
}

// Walks the text the way EncodeText does and arrives at the same number, without building the
// output or asking for best fits.
size_t CountUnencodable(std::string_view text, const std::string& charset) {
    const CharsetInfo& info = InfoOrDefault(charset);
    size_t count = 0;
    char32_t cp = 0;
    if (IsUtf8(info)) {
        for (size_t i = 0; i < text.size();) {
            const size_t len = DecodeUtf8At(text, i, cp);
            count += len == 0 ? 1 : 0;
            i += len == 0 ? 1 : len;
        }
        return count;
    }
    const SingleByteCharset& set = TablesOf(info);
    for (size_t i = 0; i < text.size();) {
        const size_t len = DecodeUtf8At(text, i, cp);
        if (len == 0 || set.Encode.find(cp) == set.Encode.end())
            ++count;
        i += len == 0 ? 1 : len;
    }
    return count;
}

bool RoundTrips(std::string_view bytes, const std::string& charset) {
    const CharsetInfo& info = InfoOrDefault(charset);
    if (IsUtf8(info))
        return IsValidUtf8(bytes);
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    // The national sets cannot take this way out, as some of their bytes below 0x80 are other
    // characters; they go through RoundTrip.
    if (ascii && IsAsciiCompatible(info.Name))
        return true;
    const SingleByteCharset& set = TablesOf(info);
    for (char c : bytes)
        if (!set.RoundTrip[static_cast<unsigned char>(c)])
            return false;
    return true;
}

bool IsAsciiCompatible(const std::string& charset) {
    const CharsetInfo& info = InfoOrDefault(charset);
    // Level 1 covers both ASCII and the seven-bit national sets, so ASCII is let back in by name.
    // An unknown charset counts as CP866 and gives true.
    return info.Level != 1 || std::string_view(info.Name) == "ASCII";
}

size_t StoredPrefixBytes(std::string_view stored, const std::string& charset, size_t maxBytes) {
    if (stored.size() <= maxBytes)
        return stored.size();
    // Only UTF-8 has characters of more than one byte here; in the other charsets a cut after any
    // byte falls between characters.
    if (IsUtf8(InfoOrDefault(charset)))
        return Utf8PrefixBytes(stored, maxBytes);
    return std::min(stored.size(), maxBytes);
}
