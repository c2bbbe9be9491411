#include "bases/StoredText.h"

#include <algorithm>
#include <cstring>

#include "model/Errors.h"
#include "model/Message.h"
#include "model/TextUtils.h"

namespace {

/// The bytes of the character that starts at `at` of a stored text: code page 866 has one
/// byte for every character.
size_t StoredCharLength(const std::string& /*stored*/, size_t /*at*/) {
    return 1;
}

} // namespace

size_t WholeCharacterPrefix(const std::string& stored, size_t maxBytes) {
    size_t end = 0;
    while (end < stored.size()) {
        const size_t next = end + StoredCharLength(stored, end);
        if (next > maxBytes)
            break;
        end = next;
    }
    return end;
}

void PutTextField(uint8_t* p, size_t width, const std::string& ansi) {
    const std::string oem = AnsiToOemText(ansi);
    std::memset(p, 0, width);
    if (width > 0)
        std::memcpy(p, oem.data(), WholeCharacterPrefix(oem, width - 1));
}

void RefuseNulInText(const Message& msg) {
    for (const StringList* list : {&msg.Kludges, &msg.Body, &msg.Tail})
        for (const std::string& line : *list)
            if (line.find('\0') != std::string::npos)
                throw EWriteError("The message text holds a NUL byte, which would end the "
                                  "stored text there; nothing was written");
}
