#include "bases/JamCreate.h"
#include "model/LittleEndian.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bases/BaseFiles.h"
#include "bases/JamBase.h"
#include "model/Errors.h"

void CreateJamBase(const std::string& areaPath) {
    uint8_t header[kJamBaseHeaderSize] = {};
    std::memcpy(header, "JAM", 4);
    Put32(header + 4, DateTimeToJamDate(Now()));
    Put32(header + 8, 1);         // ModCounter
    Put32(header + 16, kJamNone); // no password
    Put32(header + 20, 1);        // BaseMsgNum

    const std::string files[] = {JamFileName(areaPath, "jhr"), JamFileName(areaPath, "jdt"),
                                 JamFileName(areaPath, "jdx")};
    // Each must be new: a file of the same name belongs to something else.
    for (const std::string& f : files)
        if (::access(f.c_str(), F_OK) == 0)
            throw EFCreateError(f + ": cannot create: the file exists");
    std::vector<std::string> made;
    try {
        base_files::WriteNewFile(files[1], nullptr, 0);
        made.push_back(files[1]);
        base_files::WriteNewFile(files[2], nullptr, 0);
        made.push_back(files[2]);
        // The header last: a base is there only once it is whole.
        base_files::WriteNewFile(files[0], header, sizeof header);
    } catch (...) {
        for (const std::string& f : made)
            ::unlink(f.c_str());
        throw;
    }
}
