/*
 * Works out the configuration directory anew on each call, from the override, the environment or
 * the password database, so a later SetRunelHome moves every path built afterwards.
 */
#include "config/Home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "model/Errors.h"

namespace {

std::string HomeOverride;

std::string WithoutTrailingSlash(std::string dir) {
    // The size test keeps a lone "/", while "/srv//" becomes "/srv".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

std::string EnvValue(const char* name) {
    const char* value = std::getenv(name);
    // Unset and empty look alike, so callers fall through to the next source for both.
    return value ? std::string(value) : std::string();
}

/// $HOME, else the password database's entry of this user.
std::string UserHomeDir() {
    std::string home = EnvValue("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with a null `found`. The text of pw_dir lies in `buf`, so it
    // is copied into the result before `buf` goes.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return ".";
}

} // namespace

void SetRunelHome(const std::string& dir) {
    HomeOverride = dir;
}

std::string RunelHome() {
    if (!HomeOverride.empty())
        return WithoutTrailingSlash(HomeOverride);
    std::string dir = EnvValue("RUNEL_HOME");
    if (!dir.empty())
        return WithoutTrailingSlash(dir);
    // A relative XDG_CONFIG_HOME is invalid by its own definition and is ignored.
    dir = EnvValue("XDG_CONFIG_HOME");
    if (!dir.empty() && dir[0] == '/')
        return WithoutTrailingSlash(dir) + "/runel";
    return WithoutTrailingSlash(UserHomeDir()) + "/.config/runel";
}

std::string HomeFile(const std::string& name) {
    std::string home = RunelHome();
    // Only a home of "/" still ends in a slash here, giving "/runel.ini" rather than
    // "//runel.ini".
    if (home.empty() || home.back() != '/')
        home += '/';
    return home + name;
}

void EnsureRunelHome() {
    const std::string home = RunelHome();
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    if (ec)
        throw EFCreateError(home + ": cannot create the Runel home: " + ec.message());
    if (!std::filesystem::is_directory(home, ec))
        throw EFCreateError(home + ": the Runel home is not a directory");
}
