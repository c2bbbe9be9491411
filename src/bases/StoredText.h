// The rules both base formats apply to the text of a message they store: header fields that
// always end in a NUL, and a text that a NUL byte cannot cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Message;

/// The number of leading bytes of `stored` (text in the stored charset) that make whole
/// characters and number at most `maxBytes`. The stored charset is code page 866, one byte a
/// character; a charset of several bytes a character changes only StoredCharLength.
size_t WholeCharacterPrefix(const std::string& stored, size_t maxBytes);

/// A header text as stored (`n` bytes in the stored charset, no terminator) as core text.
/// Opening an area converts several fields of every message, so plain ASCII is not copied
/// twice.
std::string StoredHeaderText(const uint8_t* p, size_t n);

/// The stored bytes of the header text `ansi` as the user gave it: through AnsiToOemText, cut
/// on whole characters to at most `maxBytes` bytes.
std::string StoredHeaderBytes(const std::string& ansi, size_t maxBytes);

/// Fills the header text field at `p` of `width` bytes: `ansi` as the user gave it through
/// AnsiToOemText, cut on whole characters to at most width - 1 bytes, then NUL bytes, so that
/// the field always ends in a NUL (FTS-0001: 35 bytes of a name, 71 of a subject).
void PutTextField(uint8_t* p, size_t width, const std::string& ansi);

/// Raises EWriteError when a line of the message's Kludges, Body or Tail holds a NUL byte:
/// the stored text ends at the first NUL, so the message would be stored cut short.
void RefuseNulInText(const Message& msg);
