// UTF-8, the text of the core: walking characters, cutting on whole characters, and comparing
// without regard to case (every script's letters, through the C library's case tables).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

/// Decodes the sequence at s[i]; returns its length, or 0 when the bytes at i do not make a
/// well-formed sequence (stray continuation byte, truncated or overlong sequence, surrogate,
/// value above U+10FFFF). `cp` is set only on success.
size_t DecodeUtf8At(std::string_view s, size_t i, char32_t& cp);
/// Appends the UTF-8 form of `cp`.
void AppendUtf8(std::string& out, char32_t cp);
/// The length of the character at s[i]: its sequence's length, 1 for a malformed byte.
size_t Utf8CharLength(std::string_view s, size_t i);
/// The number of characters of `s` (a malformed byte counts as one).
size_t Utf8Length(std::string_view s);
/// True when `s` is well-formed UTF-8.
bool IsValidUtf8(std::string_view s);
/// `s` with every malformed byte replaced by U+FFFD.
std::string ValidUtf8(std::string_view s);
/// The number of leading bytes of `s` that make whole characters and number at most
/// `maxBytes`.
size_t Utf8PrefixBytes(std::string_view s, size_t maxBytes);
/// The number of bytes the first `chars` characters of `s` take (all of `s` when shorter).
size_t Utf8CharsBytes(std::string_view s, size_t chars);

/// True when `cp` is a letter of any script (the C library's classification).
bool IsLetterChar(char32_t cp);
/// The lower-case form of a character (simple case mapping of every script).
char32_t LowerChar(char32_t cp);
/// The upper-case form of a character.
char32_t UpperChar(char32_t cp);
/// `s` with every letter lower-cased; malformed bytes stay as they are.
std::string LowerText(std::string_view s);
/// `s` with every letter upper-cased; malformed bytes stay as they are.
std::string UpperText(std::string_view s);
/// True when `a` and `b` are equal, letters of every script compared without regard to case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
/// The byte position of the first occurrence of `needle` in `haystack`, letters compared
/// without regard to case; npos when none. An empty needle is found at 0.
size_t FindIgnoringCase(std::string_view haystack, std::string_view needle);
