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

std::string StoredHeaderText(const uint8_t* p, size_t n) {
    std::string oem(reinterpret_cast<const char*>(p), n);
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 0x80)
            return OemToAnsiText(oem);
    return oem;
}

std::string StoredHeaderBytes(const std::string& ansi, size_t maxBytes) {
    std::string oem = AnsiToOemText(ansi);
    oem.resize(WholeCharacterPrefix(oem, maxBytes));
    return oem;
}

void PutTextField(uint8_t* p, size_t width, const std::string& ansi) {
    std::memset(p, 0, width);
    if (width > 0) {
        const std::string oem = StoredHeaderBytes(ansi, width - 1);
        std::memcpy(p, oem.data(), oem.size());
    }
}

void RefuseNulInText(const Message& msg) {
    for (const StringList* list : {&msg.Kludges, &msg.Body, &msg.Tail})
        for (const std::string& line : *list)
            if (line.find('\0') != std::string::npos)
                throw EWriteError("The message text holds a NUL byte, which would end the "
                                  "stored text there; nothing was written");
}
