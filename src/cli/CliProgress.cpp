/*
 * Redraws one status line on standard error and remembers what it shows, so that an unchanged text
 * is not written again and a second Finish adds no further line end.
 */
#include "cli/CliProgress.h"

#include <algorithm>
#include <iostream>
#include <unistd.h>

#include "model/TextUtils.h"

TerminalProgress::TerminalProgress() : Enabled_(isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() {
    Finish();
}

void TerminalProgress::Show(const std::string& text) {
    if (!Enabled_ || (Drawn_ && text == Last_))
        return;
    Last_ = text;
    Drawn_ = true;
    // Back to the start of the line, the new text, the rest of the old line erased.
    std::cerr << '\r' << EscapeControlBytes(text) << "\x1b[K" << std::flush;
}

void TerminalProgress::Bar(int percent, const std::string& text) {
    percent = std::clamp(percent, 0, 100);
    const int width = 30;
    // Integer division rounds down: 50 percent gives 15 marks, 99 gives 29, and only 100 fills all
    // 30; resize pads the rest with dots.
    std::string fill(static_cast<size_t>(percent * width / 100), '#');
    fill.resize(width, '.');
    Show("[" + fill + "] " + std::to_string(percent) + "% " + text);
}

void TerminalProgress::Finish() {
    if (Drawn_)
        std::cerr << '\n' << std::flush;
    Drawn_ = false;
    Last_.clear();
}
