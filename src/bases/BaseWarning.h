// The warnings a message base gives about damage it found in its files.
#pragma once

#include <functional>
#include <string>

/// Receives a warning about a damaged message base. Called synchronously on the thread that
/// called the base operation (the main thread), with core text (ANSI); the UI shows it in a
/// warning box with one OK button. Each format documents its texts; every one names the file.
using BaseWarningHandler = std::function<void(const std::string& text)>;
/// Installs the handler for every base; an empty one discards the warnings.
void SetBaseWarningHandler(BaseWarningHandler handler);
