// The rules both base formats apply to the text of a message they store: header fields that
// always end in a NUL, and a text that a NUL byte cannot cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/Message.h"

/// The number of leading bytes of `stored` (text in the stored charset `charset`) that make
/// whole characters and number at most `maxBytes`: a character of several bytes (UTF-8) is
/// never cut.
size_t WholeCharacterPrefix(std::string_view stored, size_t maxBytes, const std::string& charset);

/// The bytes of the header field `field` of `msg` as PutTextField stores them, without the
/// NUL: cut on whole characters to at most `maxBytes` bytes.
std::string StoredFieldBytes(const Message& msg, HeaderField field, size_t maxBytes);

/// Fills the header text field at `p` of `width` bytes with the field `field` of `msg` in
/// the bytes of its WriteCharset (Message::StoredField: the bytes read for a field as read),
/// cut on whole characters to at most width - 1 bytes, then NUL bytes, so that the field
/// always ends in a NUL (FTS-0001: 35 bytes of a name, 71 of a subject).
void PutTextField(uint8_t* p, size_t width, const Message& msg, HeaderField field);

/// Raises EWriteError when a line of the message's Kludges, Body or Tail holds a NUL byte:
/// the stored text ends at the first NUL, so the message would be stored cut short.
void RefuseNulInText(const Message& msg);
