/*
 * Proposes and checks profile numbers by scanning Users, and refuses blank names; nothing here
 * changes Users.
 */
#include "config/Profiles.h"

#include <algorithm>
#include <cstdint>

#include "config/Config.h"

int32_t ProposeUserId() {
    // A profile numbered INT32_MAX must not make the proposal wrap to a negative number.
    int64_t highest = 0;
    for (const auto& u : Users)
        highest = std::max<int64_t>(highest, u->UserId);
    return static_cast<int32_t>(std::min<int64_t>(highest + 1, INT32_MAX));
}

// Compares addresses, so a profile being edited in place never clashes with itself.
Profile* FindOtherUserWithId(int32_t id, const Profile* except) {
    for (const auto& u : Users)
        if (u.get() != except && u->UserId == id)
            return u.get();
    return nullptr;
}

std::string CheckUserProfile(const Profile& user) {
    // An empty name also counts as blank; the cast keeps bytes from 0x80 up, such as those of
    // UTF-8 letters, from comparing as negative.
    const bool blank = std::all_of(user.UserName.begin(), user.UserName.end(),
                                   [](char c) { return static_cast<unsigned char>(c) <= ' '; });
    if (blank)
        return "User name needed.";
    if (FindOtherUserWithId(user.UserId, &user))
        return "UserId is not a unique value.";
    return {};
}
