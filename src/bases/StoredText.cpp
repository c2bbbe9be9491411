/*
 * Cuts header fields to whole characters and refuses NUL bytes in message text before either is
 * stored, with both header functions taking their cut from one prefix rule so that they agree on
 * the bytes for an equal limit.
 */
#include "bases/StoredText.h"

#include <algorithm>
#include <cstring>

#include "model/Charset.h"
#include "model/Errors.h"
#include "model/TextUtils.h"

size_t WholeCharacterPrefix(std::string_view stored, size_t maxBytes, const std::string& charset) {
    return StoredPrefixBytes(stored, charset, maxBytes);
}

std::string StoredFieldBytes(const Message& msg, HeaderField field, size_t maxBytes) {
    std::string stored = msg.StoredField(field);
    stored.resize(WholeCharacterPrefix(stored, maxBytes, msg.WriteCharset()));
    return stored;
}

void PutTextField(uint8_t* p, size_t width, const Message& msg, HeaderField field) {
    const std::string stored = msg.StoredField(field);
    std::memset(p, 0, width);
    // A width of 0 would make width - 1 wrap to the largest size_t and let the copy run past the
    // field. With width 36 at most 35 bytes are copied, and the cleared last byte stays NUL.
    if (width > 0)
        std::memcpy(p, stored.data(), WholeCharacterPrefix(stored, width - 1, msg.WriteCharset()));
}

void RefuseNulInText(const Message& msg) {
    for (const StringList* list : {&msg.Kludges, &msg.Body, &msg.Tail})
        for (const std::string& line : *list)
            if (line.find('\0') != std::string::npos)
                throw EWriteError("The message text holds a NUL byte, which would end the "
                                  "stored text there; nothing was written");
}
