// The Runel home: the directory that holds "runelit.cfg", "ftnaddrs.cfg", "runel.ini" and
// the template files.
#pragma once

#include <string>

/// Fixes the home to `dir` (the --home option); an empty text returns to the lookup below.
void SetRunelHome(const std::string& dir);
/// The home directory, without a trailing '/': the --home directory, else $RUNEL_HOME, else
/// $XDG_CONFIG_HOME/runel (an absolute $XDG_CONFIG_HOME only), else ~/.config/runel. The
/// directory need not exist; EnsureRunelHome creates it.
std::string RunelHome();
/// RunelHome() followed by '/' and `name`.
std::string HomeFile(const std::string& name);
/// Creates the home directory and its parents when missing. Raises EFCreateError.
void EnsureRunelHome();
