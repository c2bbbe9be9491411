// Plumbing of the command-line tool: argument parsing, errors with their exit status, text
// conversion at the edge (the core speaks CP1251, the terminal UTF-8) and JSON output.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

/// A wrong command line: exit status 1.
class ECliUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Any other failure the tool reports itself: exit status 2.
class ECliFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The arguments of one command: positional words and --options. Options listed in
/// `valued` take the next word as their value; every other --option is a flag.
class CliArgs {
public:
    CliArgs(const std::vector<std::string>& words, const std::vector<std::string>& valued,
            const std::vector<std::string>& flags);

    const std::vector<std::string>& Positional() const { return Positional_; }
    bool Flag(const std::string& name) const;
    std::optional<std::string> Value(const std::string& name) const;
    /// The positional word at `index`; ECliUsage naming `what` when it is missing.
    const std::string& Need(size_t index, const std::string& what) const;
    /// ECliUsage when there are more than `count` positional words.
    void AtMost(size_t count) const;

private:
    std::vector<std::string> Positional_;
    std::map<std::string, std::string> Values_;
    std::vector<std::string> Flags_;
};

/// A positive message number ("1" and up) or ECliUsage.
int ParseMessageNumber(const std::string& text);

/// UTF-8 from the terminal to the core's CP1251, and back.
std::string ToCore(const std::string& utf8);
std::string FromCore(const std::string& ansi);

/// One field of a TAB-separated line: a TAB, CR or LF in it written as \t, \r or \n, a
/// backslash as \\ and any other control byte as \xHH, so that a text from the network (a
/// subject holding a TAB, a line break or an escape sequence) cannot split the line or its
/// columns, nor reach the terminal raw.
std::string TsvField(const std::string& utf8);
/// The fields, each made a TsvField, joined by TABs and ended by LF.
std::string TsvLine(const std::vector<std::string>& utf8Fields);

/// JSON string literal (with quotes) of a UTF-8 text: quote, backslash and every control
/// character below 0x20 escaped; a byte that is not part of a well-formed UTF-8 sequence (a
/// path may hold any bytes) becomes U+FFFD, so that the output is always valid JSON.
std::string JsonString(const std::string& utf8);

/// A small JSON object writer: keys in insertion order.
class JsonObject {
public:
    JsonObject& Add(const std::string& key, const std::string& utf8Text);
    JsonObject& AddNumber(const std::string& key, long long value);
    JsonObject& AddBool(const std::string& key, bool value);
    /// `rawJson` must already be valid JSON.
    JsonObject& AddRaw(const std::string& key, const std::string& rawJson);
    std::string Str() const;

private:
    std::vector<std::pair<std::string, std::string>> Items_;
};

/// JSON array of UTF-8 texts.
std::string JsonStringArray(const std::vector<std::string>& utf8Texts);

/// The whole content of a file, or ECliFailure naming it.
std::string ReadWholeFile(const std::string& path);
/// Everything on standard input.
std::string ReadStandardInput();
