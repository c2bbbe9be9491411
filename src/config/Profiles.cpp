#include "config/Profiles.h"

#include <algorithm>

#include "config/Config.h"

int32_t NextFreeUserId() {
    int32_t highest = 0;
    for (const auto& u : Users)
        highest = std::max(highest, u->UserId);
    return highest + 1;
}

TUser* FindOtherUserWithId(int32_t id, const TUser* except) {
    for (const auto& u : Users)
        if (u.get() != except && u->UserId == id)
            return u.get();
    return nullptr;
}

std::string CheckUserProfile(const TUser& user) {
    const bool blank = std::all_of(user.UserName.begin(), user.UserName.end(),
                                   [](char c) { return static_cast<unsigned char>(c) <= ' '; });
    if (blank)
        return "User name needed.";
    if (FindOtherUserWithId(user.UserId, &user))
        return "UserId is not a unique value.";
    return {};
}
