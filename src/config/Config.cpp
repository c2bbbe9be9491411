#include "config/Config.h"

#include "addressbook/AddressBook.h"

std::vector<std::unique_ptr<TUser>> Users;
TUser* CurrentUser = nullptr;
std::vector<std::unique_ptr<TEcho>> Areas;
std::vector<std::unique_ptr<FtnAddr>> Akas;
std::vector<std::unique_ptr<TTemplate>> Templates;
TStringList Origins;
std::vector<std::unique_ptr<TAddrRec>> AddressBook;
uint8_t TosserType = 0;
std::string TosserConfig;
std::string NodelistDir;
TStringList NodelistMasks;
std::unique_ptr<TEcho> NetmailOut;
std::string NetmailFlag;
std::string EchoLog;
int32_t AutoRescan = 0;
bool ConfirmExit = false;
bool CheckNickName = false;

TColor TUser::KindColor(int kind) const {
    switch (kind) {
    case kTextAddress: return AddressColor;
    case kTextQuote1: return Quote1Color;
    case kTextQuote2: return Quote2Color;
    case kTextQuote3: return Quote3Color;
    case kTextQuote4: return Quote4Color;
    case kTextHidden: return HiddenColor;
    case kTextTearOrigin: return TearOriginColor;
    default: return TextColor;
    }
}

TEcho::TEcho() = default;
TEcho::~TEcho() = default;
