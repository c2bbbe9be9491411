// The demo home: a Runel home that shows what Runel is for, built through the core.
#pragma once

#include <functional>
#include <string>

/// Builds a demo home in `dir` (created; it must not exist or be empty): a profile with an own
/// address and templates, a netmail *.MSG area, an echomail Squish area, an echomail *.MSG
/// area and a local area filled with generated messages, origin lines, a compiled nodelist
/// and address-book entries; then saves the configuration there. The Runel home becomes
/// `dir`. Raises on failure (ECliFailure when `dir` is not an empty directory); a failure
/// leaves `dir` as it was.
///
/// `progress`, when given, hears after each message stored how far the building is (0 to
/// 100) and the area being filled (UTF-8).
using DemoProgress = std::function<void(int percent, const std::string& area)>;
void CreateDemoHome(const std::string& dir, const DemoProgress& progress = {});
