// The binding of an area to the message base object of its kind.
#include "bases/FidoMsg.h"
#include "bases/SquishMsg.h"
#include "config/Config.h"

TNetMsgBase* TEcho::GetBase() {
    if (!Base)
        CreateBase();
    return Base.get();
}

void TEcho::CreateBase() {
    // The old base goes first: its destructor stops its scan thread, which reads this area.
    Base.reset();
    switch (BaseType) {
    case kBaseFido:
        Base = std::make_unique<TFidoBase>(this);
        break;
    case kBaseSquish:
        Base = std::make_unique<TSqBase>(this);
        break;
    default:
        break;
    }
}

void TEcho::OpenArea() {
    TNetMsgBase* base = GetBase();
    if (!base)
        return;
    base->LoadAll(1);
    base->Opened = true;
    base->ReadLastRead();
}

void TEcho::CloseArea() {
    TNetMsgBase* base = GetBase();
    if (!base)
        return;
    base->WriteLastRead();
    base->Opened = false;
}
