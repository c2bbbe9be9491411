// The charsets of FTN messages: the names the CHRS, CHARSET and CODEPAGE kludges give, the
// choice of the charset a message is read in, and the conversion between a charset's bytes and
// UTF-8, the text of the core. The conversions come from the C library's iconv; a charset of
// one byte a character is read through a table made from iconv once, so that reading a base
// costs a table lookup a byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/TextUtils.h"

/// The charset of the Parts' behaviour: what a message without a CHRS kludge is read in and
/// what an area without a charset of its own is written in.
inline constexpr const char* kProgramDefaultCharset = "CP866";

/// The canonical FTN name of a charset named in a kludge, an option or by the user: the level
/// after a blank is dropped, letters upper-cased, '_' read as a blank ("CP866_2"), and the
/// usual aliases resolved ("+7_FIDO" and "+7" are CP866, "ISO-8859-1" is LATIN-1, "KOI8R" is
/// KOI8-R, "UTF8" is UTF-8). "IBMPC" stays "IBMPC" (ChooseCharset resolves it). Empty when the
/// name is not one Runel can convert.
std::string CanonicalCharsetName(std::string_view name);

/// The canonical name of `name` when it is a charset Runel converts ("IBMPC" is none); empty
/// otherwise.
std::string KnownCharsetName(std::string_view name);

/// The canonical names Runel converts, in the order a menu lists them.
const std::vector<std::string>& KnownCharsets();

/// The FTS-5003 level of a canonical name: 4 for UTF-8, 1 for ASCII and the seven-bit national
/// sets, 2 for the rest.
int CharsetLevel(const std::string& canonical);

/// The value of the CHRS kludge for text written in `canonical`: "CP866 2", "UTF-8 4".
std::string ChrsKludgeValue(const std::string& canonical);

/// What a message says of its charset, and what the reader and the area want.
struct CharsetHints {
    std::string UserChoice;   ///< the user's choice for this message; empty when none
    std::string CodePage;     ///< the value of a CODEPAGE kludge ("866"); empty when none
    std::string Chrs;         ///< the value of a CHRS or CHARSET kludge ("LATIN-1 2")
    std::string AreaDefault;  ///< the area's charset; empty when it has none of its own
    std::string ProgramDefault = kProgramDefaultCharset;
};

/// The charset a message is read in, and the kludge's name when Runel did not know it.
struct CharsetChoice {
    std::string Name;    ///< canonical, always one Runel converts
    std::string Unknown; ///< the CHRS/CODEPAGE name as it stood when it was not known
};

/// The decode charset: the user's choice > CODEPAGE (which also decides an "IBMPC" CHRS) >
/// the CHRS/CHARSET name (level ignored) > the area's charset > the program's. "IBMPC" alone
/// is the area's (else the program's) charset when that is a DOS code page, else CP437. An
/// unknown name falls through to the area's charset and is reported in Unknown.
CharsetChoice ChooseCharset(const CharsetHints& hints);

/// Fills hints.Chrs and hints.CodePage from control lines (each starting with 0x01; the
/// first of each kind counts). Works on stored bytes and on decoded text alike: the names are
/// ASCII.
void FindCharsetKludges(const StringList& kludges, CharsetHints& hints);
/// The kinds of charset kludge already taken from a message's control lines.
struct CharsetKludgesSeen {
    bool Chrs = false;
    bool CodePage = false;
};
/// Takes one control line, given with or without its 0x01, into `hints` as FindCharsetKludges
/// takes the lines of a message one after another.
void NoteCharsetKludge(std::string_view line, CharsetHints& hints, CharsetKludgesSeen& seen);
/// The same over a stored text: every line starting with 0x01 up to `maxBytes` bytes in.
void FindCharsetKludgesInText(std::string_view text, CharsetHints& hints,
                              size_t maxBytes = std::string_view::npos);

/// `bytes` in `charset` (canonical) as UTF-8. A byte or sequence the charset does not define
/// becomes U+FFFD. An unknown charset reads as CP866.
std::string DecodeText(std::string_view bytes, const std::string& charset);

/// UTF-8 `text` in `charset` (canonical). A character the charset cannot hold is replaced by
/// its best fit (a letter without its accent, "<<" for a guillemet, the C library's
/// transliteration) or by '?'; `replaced`, when given, receives the number of characters
/// replaced. Malformed UTF-8 counts and is written as '?'.
std::string EncodeText(std::string_view text, const std::string& charset,
                       size_t* replaced = nullptr);

/// The number of characters of `text` that `charset` cannot hold as they are.
size_t CountUnencodable(std::string_view text, const std::string& charset);

/// True when EncodeText(DecodeText(bytes, charset), charset) gives `bytes` back: every byte
/// is a character the charset defines (and the only byte of that character), or, for UTF-8,
/// the bytes are well-formed. Costs a table lookup a byte.
bool RoundTrips(std::string_view bytes, const std::string& charset);

/// True when the ASCII bytes of `charset` (canonical) are ASCII characters, so that text of
/// bytes below 0x80 reads and writes as it stands (every charset but the seven-bit national
/// sets).
bool IsAsciiCompatible(const std::string& charset);

/// The number of leading bytes of `stored` (text in `charset`) that make whole characters and
/// number at most `maxBytes`: a UTF-8 character is never cut.
size_t StoredPrefixBytes(std::string_view stored, const std::string& charset, size_t maxBytes);

/// True when `charset` (canonical) holds every character `text` has.
inline bool CanEncode(std::string_view text, const std::string& charset) {
    return CountUnencodable(text, charset) == 0;
}
