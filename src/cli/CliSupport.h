// Plumbing of the command-line tool: argument parsing, errors with their exit status, text
// conversion at the edge (the core speaks UTF-8, the terminal its locale's codeset) and JSON
// output.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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

/// The codeset of the terminal: the locale's (nl_langinfo(CODESET) after the locale is
/// taken from the environment). UTF-8 for the C and POSIX locales, whose codeset names
/// plain ASCII: text passes through unchanged there, as it always has.
const std::string& TerminalCodeset();
/// Sets the terminal codeset; called once at the start with the locale's.
void SetTerminalCodeset(const std::string& codeset);
bool TerminalIsUtf8();

/// Text typed on the terminal (an argument, a line of standard input or of a text file) as
/// the core's UTF-8: passed through in a UTF-8 locale (a malformed byte becomes U+FFFD),
/// converted through iconv from any other codeset (a byte the codeset does not define
/// becomes U+FFFD). Raises ECliFailure when iconv does not know the codeset.
std::string ToCore(const std::string& terminal);
/// The core's UTF-8 as the terminal's codeset: a character the codeset cannot hold is
/// transliterated (the C library's best fit) or written as '?'.
std::string ToTerminal(const std::string& utf8);

/// Makes `stream` (standard output or error) write the UTF-8 the tool produces in the
/// terminal's codeset, until RestoreTerminalStreams; does nothing in a UTF-8 locale.
void ConvertTerminalStream(std::ostream& stream);
/// Flushes and takes the conversions off again.
void RestoreTerminalStreams();

/// One field of a TAB-separated line: a TAB, CR or LF in it written as \t, \r or \n, a
/// backslash as \\ and any other control byte as \xHH, so that a text from the network (a
/// subject holding a TAB, a line break or an escape sequence) cannot split the line or its
/// columns, nor reach the terminal raw.
std::string TsvField(const std::string& utf8);
/// The fields, each made a TsvField, joined by TABs and ended by LF.
std::string TsvLine(const std::vector<std::string>& utf8Fields);
/// The same line appended to `out`, from fields that need not be strings of their own.
void AppendTsvLine(std::string& out, std::initializer_list<std::string_view> utf8Fields);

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
