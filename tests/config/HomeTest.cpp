/*
 * Checks how the Runel home directory is chosen, joined with file names and created on disk.
 * EnvVar replaces an environment variable for one scope and restores it afterwards, so the lookup
 * cases do not leak into each other. The path given to SetRunelHome outlives a test, so each test
 * ends by passing an empty string, which lets the environment decide again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "ConfigTestSupport.h"
#include "config/Home.h"
#include "model/Errors.h"

namespace {

/// Sets or unsets an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : Name_(name) {
        // The old value is copied because the pointer from getenv may go stale once setenv or
        // unsetenv runs.
        if (const char* old = std::getenv(name))
            Old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (Old_)
            ::setenv(Name_, Old_->c_str(), 1);
        else
            ::unsetenv(Name_);
    }

private:
    const char* Name_;
    std::optional<std::string> Old_;
};

} // namespace

TEST(RunelHome, LookupOrder) {
    struct Case {
        const char* option;
        const char* runelHome;
        const char* xdg;
        const char* expected;
    } cases[] = {
        {"/opt/h", "/env/h", "/xdg", "/opt/h"},
        {"/opt/h/", nullptr, nullptr, "/opt/h"},
        {"", "/env/h", "/xdg", "/env/h"},
        {"", "", "/xdg", "/xdg/runel"},
        {"", nullptr, "/xdg/", "/xdg/runel"},
        {"", nullptr, "relative/xdg", "/home/tester/.config/runel"},
        {"", nullptr, nullptr, "/home/tester/.config/runel"},
    };
    // HOME is the last fallback: with no option, no RUNEL_HOME and a relative XDG_CONFIG_HOME the
    // result is /home/tester/.config/runel.
    EnvVar home("HOME", "/home/tester");
    for (const auto& c : cases) {
        EnvVar runel("RUNEL_HOME", c.runelHome);
        EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
        SetRunelHome(c.option);
        EXPECT_EQ(RunelHome(), c.expected)
            << c.option << " " << (c.runelHome ? c.runelHome : "-") << " " << (c.xdg ? c.xdg : "-");
    }
    SetRunelHome("");
}

TEST(RunelHome, HomeFileJoinsWithOneSlash) {
    SetRunelHome("/a/b/");
    EXPECT_EQ(HomeFile("runelit.cfg"), "/a/b/runelit.cfg");
    SetRunelHome("");
}

TEST(RunelHome, EnsureCreatesTheDirectoryAndItsParents) {
    TempDir dir;
    SetRunelHome(dir.File("x/y/z"));
    EnsureRunelHome();
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("x/y/z")));
    // A regular file in the place of the home cannot become a directory, so the call must throw.
    WriteBytes(dir.File("file"), "");
    SetRunelHome(dir.File("file"));
    EXPECT_THROW(EnsureRunelHome(), EFCreateError);
    SetRunelHome("");
}
