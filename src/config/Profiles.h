// The rules of adding and editing profiles that need no window.
#pragma once

#include <cstdint>
#include <string>

class Profile;

/// One more than the highest UserId in Users (at most INT32_MAX); 1 when there is none or all
/// are below 1.
int32_t ProposeUserId();
/// The first profile of Users other than `except` whose UserId is `id`, or null.
Profile* FindOtherUserWithId(int32_t id, const Profile* except);
/// The refusal of the profile editor's checks for `user` (not yet, or already, in Users):
/// "User name needed." for a blank name, "UserId is not a unique value." when another profile
/// has its number; empty when it passes.
std::string CheckUserProfile(const Profile& user);
