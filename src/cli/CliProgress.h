// The progress line of long commands: drawn over itself on standard error, and only when
// standard error is a terminal, so that pipes, files and scripts never see it.
#pragma once

#include <string>

class TerminalProgress {
public:
    /// Draws only when standard error is a terminal.
    TerminalProgress();
    /// Draws when `enabled`, whatever standard error is.
    explicit TerminalProgress(bool enabled) : Enabled_(enabled) {}
    /// Ends the line, as Finish does.
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    bool Enabled() const { return Enabled_; }
    /// Replaces the line with `text` (UTF-8; control bytes escaped); nothing when the text
    /// is what the line shows already.
    void Show(const std::string& text);
    /// Replaces the line with a bar of `percent` (0 to 100) followed by `text`.
    void Bar(int percent, const std::string& text);
    /// Ends the line when one is drawn, so that what follows starts on a line of its own.
    void Finish();

private:
    bool Enabled_;
    bool Drawn_ = false;
    std::string Last_;
};
