/*
 * Builds, opens and closes the message base of an area, and makes its files when there are none.
 * OpenArea and CloseArea reach the base through GetBase, which creates it on first use and
 * refreshes its reader and charset each time. MakeBaseIfMissing works on the disk alone and leaves
 * area.Base as it is.
 */
#include "config/AreaBase.h"

#include "bases/FidoBase.h"
#include "bases/JamBase.h"
#include "bases/JamCreate.h"
#include "bases/SquishBase.h"
#include "bases/SquishCreate.h"
#include "config/Charsets.h"
#include "config/Config.h"
#include "model/Errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

MessageBase* GetBase(Area& area) {
    if (!area.Base)
        CreateBase(area);
    if (area.Base) {
        area.Base->ReaderId = CurrentUser != nullptr ? CurrentUser->UserId : -1;
        area.Base->DefaultCharset = AreaCharset(area);
        area.Base->ReaderName = CurrentUser != nullptr ? CurrentUser->UserName : std::string();
    }
    return area.Base.get();
}

void CreateBase(Area& area) {
    // The old base goes first: its destructor stops its scan thread, which reads this area.
    area.Base.reset();
    switch (area.BaseType) {
    case kBaseFido: {
        auto fido = std::make_unique<FidoBase>(&area);
        // The address of the global is handed over, not its present text; the echo-scan log below
        // is bound likewise.
        fido->NetmailFlag = &NetmailFlag;
        area.Base = std::move(fido);
        break;
    }
    case kBaseSquish:
        area.Base = std::make_unique<SquishBase>(&area);
        break;
    case kBaseJam:
        area.Base = std::make_unique<JamBase>(&area);
        break;
    default:
        // Leaves before the shared binding below, which would dereference a null Base.
        return;
    }
    area.Base->EchoScanLog = &EchoLog;
}

void OpenArea(Area& area) {
    MessageBase* base = GetBase(area);
    if (!base)
        return;
    base->LoadAll(1);
    base->Opened = true;
    base->ReadLastRead();
}

void CloseArea(Area& area) {
    MessageBase* base = GetBase(area);
    if (!base)
        return;
    // GetBase has just set the reader to the current profile, so close the area before switching
    // profiles, or the mark goes to the new one.
    base->WriteLastRead();
    base->Opened = false;
    base->CloseFiles();
}

bool MakeBaseIfMissing(Area& area) {
    struct stat st {};
    // A JAM base is there when its header file is.
    const std::string path =
        area.BaseType == kBaseJam && !area.Path.empty() ? JamFileName(area.Path, "jhr") : area.Path;
    // Only ENOENT counts as missing: after another failure, such as denied access, something may
    // be there.
    if (path.empty() || ::stat(path.c_str(), &st) == 0 || errno != ENOENT)
        return false;
    switch (area.BaseType) {
    case kBaseSquish:
        CreateSquishBase(area.Path);
        return true;
    case kBaseJam:
        CreateJamBase(area.Path);
        return true;
    case kBaseFido:
        if (::mkdir(area.Path.c_str(), 0777) != 0)
            throw EFCreateError(area.Path + ": cannot create: " + std::strerror(errno));
        return true;
    default:
        return false;
    }
}
