// The serial numbers of the MSGID kludges written here. A serial must never come twice from
// the same origin address (for at least three years), or a dupe-checking uplink drops the
// second message; several posts within one second, a clock set back, and the window program
// and the tool writing at the same time must all still give distinct serials.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "model/DateTime.h"

/// The name of the file in the Runel home that keeps the last serial handed out.
extern const char* const kMsgIdSerialFile;

/// Hands out MSGID serials recorded in one state file. The file holds the last serial as 8
/// hexadecimal digits and a line end; it is read and rewritten in place under an exclusive
/// open-file-description lock, so that every process and thread using the same file gets
/// its own values. Thread-safe.
class MsgIdSerials {
public:
    /// Serials recorded in the file `path` (created when missing; its directory must exist).
    /// An empty path records them in this object only.
    explicit MsgIdSerials(std::string path);

    /// The next serial: the larger of `timeBased` and the last serial + 1, where the last
    /// serial is the larger of the file's and this object's own record. Both records are then
    /// set to the result. When the file cannot be opened, locked, read or written, the
    /// object's record alone keeps the serials unique within the process. Should the count
    /// ever pass 0xFFFFFFFF it starts again at `timeBased`.
    uint32_t Next(uint32_t timeBased);

    /// Records the serials in the file `path` from now on (empty: in this object only); the
    /// object's own record stays.
    void SetPath(std::string path);

private:
    std::string Path_;
    std::mutex Mutex_;
    bool HaveLast_ = false;
    uint32_t Last_ = 0;
};

/// The serial of the MSGID of a message written at `written` (local time): the time-based
/// value DateTimeToUnix(written) raised past every serial handed out before through the state
/// file HomeFile(kMsgIdSerialFile) of the current Runel home (created with the home when
/// missing) and through this process.
uint32_t NextMsgIdSerial(DateTime written);
