/*
 * Stored subfield bytes pass through SubfieldText, are copied by SubfieldValue and then parsed by
 * ParseAddress, while last-read records are searched in a buffer holding the file.
 */
#include "bases/JamFiles.h"

#include <cstring>

#include "bases/JamBase.h"
#include "model/Errors.h"

namespace jam_detail {

// The view points into `d`, so it lasts only as long as that buffer; "ab\r\n\0x" gives "ab".
std::string_view SubfieldText(const uint8_t* d, size_t len) {
    const void* nul = std::memchr(d, 0, len);
    size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - d) : len;
    while (n > 0 && (d[n - 1] == '\r' || d[n - 1] == '\n'))
        --n;
    return std::string_view(reinterpret_cast<const char*>(d), n);
}

std::string SubfieldValue(const uint8_t* d, size_t len) {
    return std::string(SubfieldText(d, len));
}

// `a` keeps its earlier value when the text is blank or does not convert.
void ParseAddress(const uint8_t* d, size_t len, FtnAddr& a) {
    std::string text = SubfieldValue(d, len);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (text.empty())
        return;
    try {
        FtnAddr parsed = StrToAddr(text);
        a = parsed;
    } catch (const EConvertError&) {
    }
}

std::vector<uint8_t> ReadAll(const base_files::BaseFile& file) {
    std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
    // Drops the tail when fewer bytes were read than Size() promised.
    bytes.resize(file.ReadAt(bytes.data(), bytes.size(), 0));
    return bytes;
}

size_t FindLastRead(const std::vector<uint8_t>& records, uint32_t crc) {
    // The subtraction cannot wrap, as `at` advances only past a whole record; of 40 bytes, the
    // last 8 are ignored.
    for (size_t at = 0; records.size() - at >= kJamLastReadSize; at += kJamLastReadSize)
        if (Get32(records.data() + at) == crc)
            return at;
    return std::string::npos;
}

} // namespace jam_detail
