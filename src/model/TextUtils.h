// Text utilities of the message model: line wrapping and quote detection, small helpers. The
// core's text is UTF-8; the bases convert each message from and to its charset (Charset.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using StringList = std::vector<std::string>;

/// Longest value of a short string; longer values are cut.
constexpr size_t kShortStringMax = 255;
/// `s` cut to at most 255 bytes of whole UTF-8 characters (a malformed byte counts as one
/// character), so that a cut never leaves part of a character.
std::string ShortStr(const std::string& s);
/// A decimal integer: leading spaces and one sign are accepted, then at least one digit and
/// nothing else. Raises EConvertError ("'x' is not a valid integer value") otherwise, and
/// for a value outside the 32-bit range.
int32_t StrToInt(const std::string& s);
/// `s` without leading and trailing blanks and control characters (bytes up to 0x20).
std::string Trim(const std::string& s);
/// The same, in place.
std::string_view TrimView(std::string_view s);

/// CP866 text to CP1251, byte for byte, same length.
std::string OemToAnsiText(const std::string& oem);
/// CP1251 text to CP866, byte for byte, same length.
std::string AnsiToOemText(const std::string& ansi);
/// The Cyrillic capital En (U+041D) becomes 'H' and the small Er (U+0440) 'p', their Latin
/// look-alikes, in UTF-8 text. Runs on the text lines of a message before they are stored,
/// only when the user chose so (ReplaceLookalikes).
std::string FixLookalikes(const std::string& text);
/// Whether the text of messages written here goes through FixLookalikes before it is stored
/// ("Replace look-alike letters"); off by default. Main thread only.
extern bool ReplaceLookalikes;

/// CP1251 text to UTF-8, exact for every character CP1251 defines. The one byte CP1251 leaves
/// undefined (0x98) becomes U+FFFD, the replacement character, so that it shows as "unknown"
/// instead of vanishing; converting back then gives '?', not 0x98.
std::string AnsiToUtf8(const std::string& ansi);
/// UTF-8 text to CP1251. A character CP1251 cannot hold (U+FFFD included) becomes '?', one
/// per character; a malformed byte sequence (stray continuation byte, truncated or overlong
/// sequence, surrogate, value above U+10FFFF) yields one '?' per bad byte.
std::string Utf8ToAnsi(const std::string& utf8);
/// The CP1251 byte of a Unicode code point, or -1 when CP1251 has none.
int UnicodeToAnsiByte(char32_t cp);
/// The Unicode code point of a CP1251 byte (0x98 gives U+FFFD).
char32_t AnsiByteToUnicode(unsigned char b);

/// `text` made safe to print in an error or a listing: control bytes (below 0x20 and 0x7F) as
/// \t, \r, \n or \xHH, a backslash doubled; every other byte as it stands.
std::string EscapeControlBytes(const std::string& text);

/// The byte lower-cased if it is A to Z.
char LowerAscii(char c);
/// The byte upper-cased if it is a to z.
char UpperAscii(char c);
/// True when `a` and `b` are equal, ASCII letters compared without regard to case.
bool EqualsNoCase(const std::string& a, const std::string& b);
/// True when `line` starts with `prefix`, ASCII letters compared without regard to case.
bool StartsWithNoCase(const std::string& line, const char* prefix);
/// 1-based position of the first `c` in `text` at or after `start`; 0 when none.
size_t CharPosFrom(char c, const std::string& text, size_t start);
/// Decimal text of n, with a "0" in front when it is shorter than two characters.
std::string TwoDigits(int n);

/// Length in bytes of the quote prefix of a UTF-8 message line (" AB> " gives 5), 0 when it
/// is not quoted. Up to ten leading characters count, at most four of them letters of any
/// script before the '>'.
size_t QuotePrefixLength(const std::string& line);
/// Appends the lines of `source`, wrapped at `width` and repeating each line's quote
/// prefix, to `dest` (not cleared first). Widths count UTF-8 characters, and a character is
/// never split. A line breaks after the last break character within width + 1 characters
/// (so a piece may be width + 1 long), else at `width`. A line whose quote prefix is `width`
/// long or longer continues without the prefix, so the loop always ends.
void WrapLines(StringList& dest, const StringList& source, size_t width);
