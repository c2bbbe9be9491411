#include "bases/SquishCreate.h"
#include "model/LittleEndian.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "bases/BaseFiles.h"
#include "bases/SquishBase.h"
#include "model/Errors.h"

using base_files::WriteNewFile;

void CreateSquishBase(const std::string& dataPath) {
    uint8_t header[kSqBaseHeaderSize] = {};
    Put16(header + 0, kSqBaseHeaderSize);   // header length
    Put32(header + 20, 1);                  // next UMSGID
    Put32(header + 120, kSqBaseHeaderSize); // end of file: no frames yet
    Put16(header + 130, 28);                // frame header size
    // The base name field: the file name without directory and extension, as tossers do.
    std::string name = dataPath.substr(dataPath.find_last_of('/') + 1);
    if (auto dot = name.find_last_of('.'); dot != std::string::npos)
        name.resize(dot);
    std::memcpy(header + 24, name.data(), std::min<size_t>(name.size(), 79));

    const std::string indexPath = SquishCompanionName(dataPath, 'i');
    WriteNewFile(dataPath, header, sizeof header);
    try {
        WriteNewFile(indexPath, nullptr, 0);
    } catch (...) {
        ::unlink(dataPath.c_str());
        throw;
    }
}
