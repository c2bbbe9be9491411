/*
 * Holds the global configuration, picks the current profile and removes entries from the lists.
 * The lists own their objects, while CurrentUser, area tree entries, Aka fields and template roles
 * are plain pointers into them. Each removal therefore finds the entry, clears the pointers to it
 * and only then erases it, which destroys the object.
 */
#include "config/Config.h"

#include <cstdint>

#include "addressbook/Contact.h"

std::vector<std::unique_ptr<Profile>> Users;
Profile* CurrentUser = nullptr;
std::vector<std::unique_ptr<Area>> Areas;
std::vector<std::unique_ptr<FtnAddr>> Akas;
std::vector<std::unique_ptr<Template>> Templates;
StringList Origins;
// Destroying this list needs the complete Contact type, which Config.h only forward-declares;
// hence the include of Contact.h above.
std::vector<std::unique_ptr<Contact>> AddressBook;
uint8_t TosserType = 0;
std::string TosserConfig;
std::string NodelistDir;
StringList NodelistMasks;
std::unique_ptr<Area> NetmailOut;
std::string NetmailFlag;
std::string EchoLog;
int32_t AutoRescan = 0;
bool WatchBasesForMail = true;
bool ConfirmExit = false;
bool CheckNickName = false;

BgrColor Profile::KindColor(int kind) const {
    switch (kind) {
    case kTextAddress:
        return AddressColor;
    case kTextQuote1:
        return Quote1Color;
    case kTextQuote2:
        return Quote2Color;
    case kTextQuote3:
        return Quote3Color;
    case kTextQuote4:
        return Quote4Color;
    case kTextHidden:
        return HiddenColor;
    case kTextTearOrigin:
        return TearOriginColor;
    // Plain text, and also a number outside the enumeration.
    default:
        return TextColor;
    }
}

const char* const DefaultOrigin = "You want the Best FTN editor? - Use Runel!";

Profile* FindUserById(int32_t id) {
    for (const auto& user : Users)
        if (user->UserId == id)
            return user.get();
    return nullptr;
}

namespace {

/// Decimal text with an optional sign to a 32-bit value; false when it is anything else.
bool DecimalToInt32(const std::string& text, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Nothing is left after the optional sign: refuses "", "+" and "-".
    if (i == text.size())
        return false;
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        n = n * 10 + (text[i] - '0');
        // Lets 2147483648 pass for now, because with a minus sign it is INT32_MIN; without one the
        // range check below refuses it. Stopping here also keeps n far from overflowing 64 bits,
        // however many digits follow.
        if (n > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        n = -n;
    if (n > INT32_MAX || n < INT32_MIN)
        return false;
    value = static_cast<int32_t>(n);
    return true;
}

} // namespace

Profile* FindUserByOption(const std::string& arg) {
    // A bare "-U" passes this test but fails in DecimalToInt32, which gets an empty string. "-U-1"
    // looks for the profile numbered -1.
    if (arg.size() < 2 || arg[0] != '-' || (arg[1] != 'U' && arg[1] != 'u'))
        return nullptr;
    int32_t id = 0;
    if (!DecimalToInt32(arg.substr(2), id))
        return nullptr;
    return FindUserById(id);
}

bool SelectUserByOption(const std::string& arg) {
    Profile* user = FindUserByOption(arg);
    if (!user)
        return false;
    CurrentUser = user;
    return true;
}

void RemoveAreaFromTree(AreaNodeList& tree, const Area* echo) {
    for (auto it = tree.begin(); it != tree.end();) {
        AreaNode& node = **it;
        if (node.IsFolder) {
            RemoveAreaFromTree(node.Children, echo);
            ++it;
        } else if (node.Echo == echo) {
            // erase returns the entry after the removed one, so the iterator is not advanced here.
            // The scan goes on, since an area may stand in a tree more than once.
            it = tree.erase(it);
        } else {
            ++it;
        }
    }
}

bool TreeContainsArea(const AreaNodeList& tree, const Area* echo) {
    for (const auto& node : tree) {
        // A folder is judged by its children alone; its own Echo is not looked at.
        if (node->IsFolder ? TreeContainsArea(node->Children, echo) : node->Echo == echo)
            return true;
    }
    return false;
}

namespace {

// Compares addresses only and never dereferences item. The iterator it returns stays valid only
// while the list is not changed, so callers touch other objects before they erase.
template <typename T>
typename std::vector<std::unique_ptr<T>>::iterator FindOwned(std::vector<std::unique_ptr<T>>& list,
                                                             const T* item) {
    auto it = list.begin();
    while (it != list.end() && it->get() != item)
        ++it;
    return it;
}

} // namespace

bool RemoveUser(Profile* user) {
    auto it = FindOwned(Users, user);
    if (!user || it == Users.end())
        return false;
    // Must precede the erase, which would leave CurrentUser pointing at a destroyed profile. No
    // other profile is chosen in its place.
    if (CurrentUser == user)
        CurrentUser = nullptr;
    Users.erase(it);
    return true;
}

bool RemoveArea(Area* echo) {
    auto it = FindOwned(Areas, echo);
    if (!echo || it == Areas.end())
        return false;
    for (const auto& user : Users)
        RemoveAreaFromTree(user->AreaTree, echo);
    // Destroys the area, so echo, and any pointer to its base got from GetBase, must not be used
    // afterwards.
    Areas.erase(it);
    return true;
}

bool RemoveAka(FtnAddr* aka) {
    auto it = FindOwned(Akas, aka);
    if (!aka || it == Akas.end())
        return false;
    for (const auto& echo : Areas)
        if (echo->Aka == aka)
            echo->Aka = nullptr;
    // NetmailOut is held outside Areas, so the loop above does not reach it.
    if (NetmailOut && NetmailOut->Aka == aka)
        NetmailOut->Aka = nullptr;
    // Positions need no renumbering: areas refer to addresses by pointer, and SaveConfig works out
    // the stored index from the list as it is then.
    Akas.erase(it);
    return true;
}

bool RemoveTemplate(Template* tpl) {
    auto it = FindOwned(Templates, tpl);
    if (!tpl || it == Templates.end())
        return false;
    for (const auto& user : Users) {
        // Goes through the addresses of the four members so that they can be cleared in place.
        // There is no early exit, as one template may fill several roles.
        for (Template** role : {&user->NewTemplate, &user->ReplyTemplate, &user->ReplyInTemplate,
                                &user->ForwardTemplate})
            if (*role == tpl)
                *role = nullptr;
    }
    Templates.erase(it);
    return true;
}
