#include "config/AreaBase.h"

#include "bases/FidoBase.h"
#include "bases/SquishBase.h"
#include "config/Config.h"

MessageBase* GetBase(Area& area) {
    if (!area.Base)
        CreateBase(area);
    if (area.Base)
        area.Base->ReaderId = CurrentUser != nullptr ? CurrentUser->UserId : -1;
    return area.Base.get();
}

void CreateBase(Area& area) {
    // The old base goes first: its destructor stops its scan thread, which reads this area.
    area.Base.reset();
    switch (area.BaseType) {
    case kBaseFido: {
        auto fido = std::make_unique<FidoBase>(&area);
        fido->NetmailFlag = &NetmailFlag;
        area.Base = std::move(fido);
        break;
    }
    case kBaseSquish:
        area.Base = std::make_unique<SquishBase>(&area);
        break;
    default:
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
    base->WriteLastRead();
    base->Opened = false;
}
