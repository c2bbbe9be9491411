// The demo home: a Runel home that shows what Runel is for, built through the core.
#pragma once

#include <string>

/// Builds a demo home in `dir` (created; it must not exist or be empty): a profile with an own
/// address and templates, a netmail *.MSG area, an echomail Squish area, an echomail *.MSG
/// area and a local area filled with generated messages, origin lines, a compiled nodelist
/// and address-book entries; then saves the configuration there. The Runel home becomes
/// `dir`. Raises on failure (ECliFailure when `dir` is not an empty directory); a failure
/// leaves `dir` as it was.
void CreateDemoHome(const std::string& dir);
