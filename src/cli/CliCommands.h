// What the tool's command files share: the loading and saving of the home, the names of the
// area and base kinds, and the commands each file implements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/CliSupport.h"
#include "config/HomeLock.h"
#include "model/DateTime.h"
#include "model/TextUtils.h"

class Message;

namespace cli {

/// Reads the home's configuration for a command that only reads; ECliFailure when damaged.
void LoadForReading();
/// Saves the configuration atomically; ECliFailure on failure.
void Save();
/// The lines of a text (see RunelCli.cpp), as they stand and as core text.
StringList SplitTextLines(const std::string& text);
StringList TextToCoreLines(const std::string& terminal);
const char* AreaTypeName(uint8_t t);
const char* BaseTypeName(uint8_t t);
/// A date as the tool prints it: YYYY-MM-DD HH:MM:SS.
std::string DateText(DateTime t);
/// The header fields of message number `n` as the listing's JSON gives them.
JsonObject MessageHeaderJson(int n, const Message& m);

/// Held by a command that changes the configuration: the home's change lock, taken before
/// the configuration is read and released after it was saved, so that two changes made at
/// the same time (two commands, or a command and the window program's save) never undo one
/// another. Made after the command's usage checks: a usage error leaves the home alone.
class ConfigChange {
public:
    ConfigChange() { LoadForReading(); }

private:
    HomeLock Lock_; // constructed before the body reads the configuration
};

int CmdConfig(const std::vector<std::string>& words);
int CmdAka(const std::vector<std::string>& words);
int CmdAkas(const std::vector<std::string>& words);
int CmdArea(const std::vector<std::string>& words);
int CmdTemplate(const std::vector<std::string>& words);
int CmdTemplates(const std::vector<std::string>& words);
int CmdUserSet(const CliArgs& args);
int CmdSearch(const std::vector<std::string>& words);

} // namespace cli
