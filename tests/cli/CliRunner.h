// Runs the built runel-cli as a child process and collects what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct CliResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

/// Runs runel-cli with `args`, feeding `input` to its standard input. The environment is the
/// test's own, with RUNEL_HOME removed so that only --home decides. Safe to call from several
/// threads at once.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {});
/// The same with `env` ("NAME=value") put over the test's environment.
CliResult RunCliWithEnv(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        const std::string& input = {});

/// A fresh directory under the system's temporary directory, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return Path_; }
    std::string operator/(const std::string& name) const { return (Path_ / name).string(); }

private:
    std::filesystem::path Path_;
};

/// All files below `dir` with their contents, for checking that a command changed nothing.
std::vector<std::pair<std::string, std::string>> SnapshotTree(const std::filesystem::path& dir);

/// The lines of `text` split at '\n' (a final empty piece dropped).
std::vector<std::string> SplitLines(const std::string& text);
/// The TAB-separated fields of one line.
std::vector<std::string> SplitTabs(const std::string& line);
