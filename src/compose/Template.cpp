/*
 * Expands message templates into a message's Body, and holds the quoting, random choice and
 * template file access that this needs. ExpandTemplate copies each template line and replaces its
 * % macros; field macros go into the line, while QUOTE and MSGBODY append whole lines to the Body
 * at once. Quoted text passes through neutralising, marking and reflowing in that order, as each
 * step relies on the form the one before leaves. All random picks without a caller's source share
 * one generator, which Randomize reseeds. Stored files are split into lines first and decoded
 * afterwards.
 */
#include "compose/Template.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "config/Config.h"
#include "model/FtnAddr.h"
#include "model/Charset.h"
#include "model/Errors.h"
#include "model/MessageBase.h"
#include "model/Utf8.h"

namespace {

// Reports the current errno, so it belongs right after the failed call, before another library
// call can overwrite the value.
std::string SystemError() {
    return std::strerror(errno);
}

std::mt19937& Generator() {
    // Built on first use with a fixed seed, so a program that never calls Randomize draws the same
    // sequence in every run.
    static std::mt19937 engine(5489u);
    return engine;
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string UpperAsciiText(std::string s) {
    for (char& c : s)
        c = UpperAscii(c);
    return s;
}

std::string FirstWord(const std::string& name) {
    // Leading spaces are skipped first, so " Ivan Petrov" gives "Ivan", and a name of spaces alone
    // gives an empty string.
    size_t start = name.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::string();
    size_t end = name.find(' ', start);
    return name.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string DateText(DateTime value) {
    return CurrentDateFormatter().ShortDate(value);
}
std::string TimeText(DateTime value) {
    return CurrentDateFormatter().LongTime(value);
}

/// The value of a field macro (plain name, upper case) taken from `msg`; false when the name
/// is no field macro.
bool FieldValue(const std::string& name, const Message& msg, std::string& value) {
    // `value` is written just when the name matches. The Q forms are not known here:
    // ExpandTemplate strips the Q and calls again with the source message.
    const FtnAddr& from = msg.FromAddr;
    const FtnAddr& to = msg.ToAddr;
    if (name == "FROM")
        value = msg.FromName;
    else if (name == "FROMNAME")
        value = FirstWord(msg.FromName);
    else if (name == "TO")
        value = msg.ToName;
    else if (name == "TONAME")
        value = FirstWord(msg.ToName);
    else if (name == "FROMADDR")
        value = AddrToStr(from);
    else if (name == "FROMZONE")
        value = std::to_string(from.zone);
    else if (name == "FROMNET")
        value = std::to_string(from.net);
    else if (name == "FROMNODE")
        value = std::to_string(from.node);
    else if (name == "FROMPOINT")
        value = std::to_string(from.point);
    else if (name == "FROMDOMAIN")
        value = from.domain;
    else if (name == "TOADDR")
        value = AddrToStr(to);
    else if (name == "TOZONE")
        value = std::to_string(to.zone);
    else if (name == "TONET")
        value = std::to_string(to.net);
    else if (name == "TONODE")
        value = std::to_string(to.node);
    else if (name == "TOPOINT")
        value = std::to_string(to.point);
    else if (name == "TODOMAIN")
        value = to.domain;
    else if (name == "FROMDATE")
        value = DateText(msg.DateWritten);
    else if (name == "FROMTIME")
        value = TimeText(msg.DateWritten);
    else if (name == "FROMDATETIME")
        value = DateTimeText(msg.DateWritten);
    else if (name == "TODATE")
        value = DateText(msg.DateArrived);
    else if (name == "TOTIME")
        value = TimeText(msg.DateArrived);
    else if (name == "TODATETIME")
        value = DateTimeText(msg.DateArrived);
    else if (name == "SUBJ")
        value = msg.Subject;
    else
        return false;
    return true;
}

/// The lines QUOTE and MSGBODY work on: the Body, framed by Kludges and Tail when hidden
/// lines are included.
StringList SourceLines(const Message& source, bool includeHidden) {
    // Works on copies, so callers can neutralise and mark the lines while the source stays
    // unchanged.
    StringList lines;
    if (includeHidden)
        lines.insert(lines.end(), source.Kludges.begin(), source.Kludges.end());
    lines.insert(lines.end(), source.Body.begin(), source.Body.end());
    if (includeHidden)
        lines.insert(lines.end(), source.Tail.begin(), source.Tail.end());
    return lines;
}

void AppendQuote(const Message& source, Message& message, bool includeHidden) {
    const std::string marker = QuoteMarker(source.FromName);
    StringList lines = SourceLines(source, includeHidden);
    for (std::string& line : lines) {
        // Must come before quoting: NeutraliseLine looks at the start of the line, and the marker
        // would hide a tearline or control character there.
        NeutraliseLine(line);
        line = QuoteLine(line, marker);
    }
    ReflowQuote(message.Body, lines);
}

/// The longest text of a line, without its quote prefix, that an editor wraps by hand; a
/// longer line is a whole paragraph that was never wrapped.
constexpr size_t kHardLineMax = 80;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

/// A quoted line split into its quote prefix and its text without trailing blanks.
struct QuotedLine {
    std::string Prefix;
    std::string Text;
};

QuotedLine SplitQuoted(const std::string& line) {
    const size_t p = QuotePrefixLength(line);
    size_t end = line.size();
    // Stops at the end of the prefix, so a blank that belongs to the prefix survives even when no
    // text follows it.
    while (end > p && IsBlank(line[end - 1]))
        --end;
    return {line.substr(0, p), line.substr(p, end - p)};
}

/// True when a text cannot continue the paragraph above it: it is indented (an origin line
/// too), or a neutralised control line, a tearline or a SEEN-BY line.
bool StartsOwnParagraph(const std::string& text) {
    // The "+" spellings and "@" are what NeutraliseLine leaves behind, so a change there has to be
    // repeated here. An origin line is caught by its leading blank. The empty test comes first
    // because text[0] is read next.
    return text.empty() || IsBlank(text[0]) || text[0] == '@' || StartsWithNoCase(text, "-+- ") ||
           StartsWithNoCase(text, "--- ") || StartsWithNoCase(text, "SEEN+BY:") ||
           StartsWithNoCase(text, "SEEN-BY:");
}

/// `prefix` + `text` filled into lines of at most `width` columns, broken at blanks only.
/// The blanks at a break are dropped, all others kept, the leading ones too.
StringList FillLines(const std::string& prefix, const std::string& text, size_t width) {
    // With prefix "> ", text "aa bb cc" and width 7, "> aa" plus " bb" makes exactly 7 and stays
    // on one line; " cc" would make 10, so the result is "> aa bb" and "> cc".
    StringList lines;
    std::string line;
    bool empty = true; // no word on `line` yet
    size_t i = 0;
    while (i < text.size()) {
        const size_t blanks = i;
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        // Blanks at the end of the text have no word after them and are dropped here.
        if (i == text.size())
            break;
        const size_t wordStart = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        const std::string gap = text.substr(blanks, wordStart - blanks);
        const std::string word = text.substr(wordStart, i - wordStart);
        // The first word is placed without a width test, together with its leading blanks, so
        // indentation is kept and an overlong word cannot cause an empty line.
        if (empty) {
            line = prefix + gap + word;
            empty = false;
        } else if (Utf8Length(line) + Utf8Length(gap) + Utf8Length(word) <= width) {
            line += gap + word;
        } else {
            lines.push_back(line);
            line = prefix + word;
        }
    }
    // A text without words gives prefix and text unchanged. The result therefore holds at least
    // one line, which ReflowQuote relies on when it takes the last piece.
    lines.push_back(empty ? prefix + text : line);
    return lines;
}

void AppendBody(const Message& source, Message& message, bool includeHidden) {
    StringList lines = SourceLines(source, includeHidden);
    for (std::string& line : lines)
        NeutraliseLine(line);
    // Copied text gets no marker, so it can be wrapped as ordinary text, without the prefix
    // handling quotes need.
    WrapLines(message.Body, lines, 80);
}

/// RANDOMWORD's list: `pos` is the position right after the name and moves past the list.
std::string RandomWord(const std::string& line, size_t& pos, const RandomSource& random) {
    // Without a "(" the macro gives nothing and `pos` stays put, so the text after the name is
    // kept.
    if (pos >= line.size() || line[pos] != '(')
        return std::string();
    ++pos;
    StringList words;
    std::string word;
    while (pos < line.size() && line[pos] != ')') {
        // Empty entries are skipped and blanks belong to the word: "(a,,b)" offers "a" and "b",
        // while "(a, b)" offers "a" and " b".
        if (line[pos] == ',') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += line[pos];
        }
        ++pos;
    }
    // The last word has no comma after it and is added here. A list without ")" runs to the end of
    // the line.
    if (!word.empty())
        words.push_back(word);
    if (pos < line.size())
        ++pos; // the closing ")"
    if (words.empty())
        return std::string();
    const int count = int(words.size());
    int index = random ? random(count) : Random(count);
    // A source that answers out of range must not pick past the list.
    if (index < 0 || index >= count)
        index = 0;
    return words[size_t(index)];
}

} // namespace

void Randomize() {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    // Folds the upper half of the clock value into the lower one, since the seed takes 32 bits.
    Generator().seed(uint32_t(ticks) ^ uint32_t(uint64_t(ticks) >> 32));
}

void Randomize(uint32_t seed) {
    Generator().seed(seed);
}

int Random(int count) {
    // The distribution needs a lower bound no greater than its upper one; a count of 0 would ask
    // for 0 to -1.
    if (count < 1)
        return 0;
    std::uniform_int_distribution<int> pick(0, count - 1);
    return pick(Generator());
}

std::string DateTimeText(DateTime value) {
    const DateParts parts = DecodeDateTime(value);
    std::string text = DateText(value);
    // Milliseconds count too: half a second past midnight still prints a time.
    if (parts.Hour != 0 || parts.Minute != 0 || parts.Second != 0 || parts.MSec != 0)
        text += " " + TimeText(value);
    return text;
}

std::string QuoteMarker(const std::string& fromName) {
    size_t first = 0;
    size_t last = fromName.size();
    while (first < last && (unsigned char)fromName[first] <= 32)
        ++first;
    while (last > first && (unsigned char)fromName[last - 1] <= 32)
        --last;
    // The trimmed name starts with a real character, so the first initial can be taken at position
    // 0 without a search.
    const std::string name = fromName.substr(first, last - first);
    // An initial is the whole first character of a word, of whatever script.
    std::string initials;
    auto initialAt = [&name](size_t pos) { return name.substr(pos, Utf8CharLength(name, pos)); };
    if (!name.empty()) {
        initials += initialAt(0);
        size_t pos = 0;
        for (;;) {
            // A new word begins after a space, and the inner loop skips the rest of the run. In
            // "Ivan  Petrov" the space is found at 4, `pos` moves from 5 to 6, and "P" joins "I".
            size_t space = name.find(' ', pos);
            if (space == std::string::npos)
                break;
            pos = space + 1;
            while (pos < name.size() && (unsigned char)name[pos] <= 32)
                ++pos;
            if (pos >= name.size())
                break;
            initials += initialAt(pos);
        }
    }
    return " " + initials + "> ";
}

void NeutraliseLine(std::string& line) {
    // Each change swaps one character for another, so the line keeps its length. Left as they
    // were, these lines could be taken for the new message's own control lines. A line that now
    // starts with "@" matches none of the patterns below.
    if (!line.empty() && line[0] == '\x01')
        line[0] = '@';
    if (StartsWithNoCase(line, "--- "))
        line[1] = '+';
    else if (StartsWithNoCase(line, " * Origin:"))
        line[1] = '+';
    else if (StartsWithNoCase(line, "SEEN-BY:"))
        line[4] = '+';
}

std::string QuoteLine(const std::string& line, const std::string& marker) {
    const size_t firstGt = line.find('>');
    // A ">" somewhere in the text is not enough; QuotePrefixLength must also find a quote prefix.
    // " IP> text" then becomes " IP>> text" and keeps the first author's initials.
    if (firstGt != std::string::npos && QuotePrefixLength(line) > 0) {
        std::string deeper = line;
        deeper.insert(firstGt, 1, '>');
        return deeper;
    }
    return marker + line;
}

void ReflowQuote(StringList& dest, const StringList& quoted, size_t width) {
    // Words that did not fit on the line above, to go in front of this line's text.
    std::string carry;
    for (size_t i = 0; i < quoted.size(); ++i) {
        const QuotedLine cur = SplitQuoted(quoted[i]);
        // Measured on this line's own text, before carried words are joined to it, so the carry
        // cannot turn a hand-wrapped line into an unwrapped paragraph.
        const bool hardWrapped = Utf8Length(cur.Text) <= kHardLineMax;
        std::string text = cur.Text;
        // The carry is tested before the width: a line that fits by itself must still take the
        // words waiting for it. A fitting line with no carry goes out unchanged, trailing blanks
        // included.
        if (!carry.empty()) {
            text = carry + " " + text;
            carry.clear();
        } else if (Utf8Length(quoted[i]) <= width) {
            dest.push_back(quoted[i]);
            continue;
        }
        StringList pieces = FillLines(cur.Prefix, text, width);
        // With width 10 and prefix "> ", "> aa bb ccc" breaks into "> aa bb" and "> ccc". If ">
        // dd" follows, "ccc" is carried and the next round writes "> ccc dd". The carry is set
        // just when a next line exists, so no words are left over at the end.
        if (pieces.size() > 1 && hardWrapped && i + 1 < quoted.size()) {
            const QuotedLine next = SplitQuoted(quoted[i + 1]);
            if (next.Prefix == cur.Prefix && !StartsOwnParagraph(next.Text)) {
                carry = pieces.back().substr(cur.Prefix.size());
                pieces.pop_back();
            }
        }
        dest.insert(dest.end(), pieces.begin(), pieces.end());
    }
}

StringList ReadStoredFileLines(const std::string& path) {
    // Binary mode keeps CR and LF as stored, since the splitting below tells the line ends apart
    // itself.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        throw EFOpenError("Cannot open file \"" + path + "\". " + SystemError());
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    // The error flag has to be read before fclose, and the file is closed before the throw so that
    // the handle is not lost.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        throw EReadError("Cannot read file \"" + path + "\"");

    StringList lines;
    size_t start = 0;
    size_t i = 0;
    while (i < data.size()) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(data.substr(start, i - start));
            // CR LF counts as one line end. Without this step each such line would be followed by
            // an empty one.
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Keeps a last line that has no terminator. A file that ends with a terminator gets no extra
    // empty line.
    if (start < data.size())
        lines.push_back(data.substr(start));
    return lines;
}

void WriteStoredFileLines(const std::string& path, const StringList& lines) {
    std::string data;
    for (const std::string& line : lines) {
        data += line;
        data += "\r\n";
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        throw EFCreateError("Cannot create file \"" + path + "\". " + SystemError());
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Buffered data may reach the disk as late as fclose, so its result counts as well. It is
    // called even after a short write, to release the handle.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed)
        throw EWriteError("Cannot write file \"" + path + "\"");
}

StringList DecodeTemplateFileLines(const StringList& storedLines) {
    std::string all;
    for (const std::string& line : storedLines)
        all += line;
    // The encoding is decided once for the whole file: a single invalid byte sequence makes all
    // lines decode as CP1251, so the two encodings are not mixed within a file.
    const bool utf8 = IsValidUtf8(all);
    StringList lines;
    lines.reserve(storedLines.size());
    for (const std::string& line : storedLines)
        lines.push_back(utf8 ? line : DecodeText(line, "CP1251"));
    return lines;
}

StringList ReadTemplateFile(const std::string& path) {
    return DecodeTemplateFileLines(ReadStoredFileLines(path));
}

void WriteTemplateFile(const std::string& path, const StringList& lines) {
    WriteStoredFileLines(path, lines);
}

void ExpandTemplate(const Area& area, const Message* source, Message& message, const Template* tpl,
                    bool includeHidden, const RandomSource& random) {
    // The null test comes first, so callers may pass a missing template without checking.
    if (tpl == nullptr || (area.AreaFlags & kFlagUseTemplate) == 0)
        return;
    for (const std::string& line : tpl->Lines) {
        std::string out;
        size_t pos = 0;
        for (;;) {
            const size_t percent = line.find('%', pos);
            if (percent == std::string::npos) {
                out.append(line, pos, std::string::npos);
                break;
            }
            out.append(line, pos, percent - pos);
            size_t end = percent + 1;
            // The name takes in all letters that follow, so "%TOx" is read as TOX and not as TO
            // followed by "x".
            while (end < line.size() && IsAsciiLetter(line[end]))
                ++end;
            const std::string name = UpperAsciiText(line.substr(percent + 1, end - percent - 1));
            // Set before the branches because RandomWord moves `pos` further, past its list.
            pos = end;

            std::string value;
            // Quoted lines go straight to the Body while `out` is still being built, so they stand
            // above the text of the line that holds the macro. A line of just %QUOTE adds an empty
            // line after the quote.
            if (name == "QUOTE") {
                if (source != nullptr)
                    AppendQuote(*source, message, includeHidden);
            } else if (name == "MSGBODY") {
                if (source != nullptr)
                    AppendBody(*source, message, includeHidden);
            } else if (name == "QUOTEAREA") {
                if (source != nullptr && source->Base != nullptr && source->Base->Echo != nullptr)
                    out += source->Base->Echo->Name;
            } else if (name == "RANDOMWORD") {
                out += RandomWord(line, pos, random);
            } else if (FieldValue(name, message, value)) {
                // Plain field macros read the message being written, so %TO gives the person
                // addressed, and its Q form the source's own recipient.
                out += value;
            } else if (name.size() > 1 && name[0] == 'Q' &&
                       FieldValue(name.substr(1), message, value)) {
                // A Q form is known by its plain name; without a source it gives nothing.
                if (source != nullptr && FieldValue(name.substr(1), *source, value))
                    out += value;
            } else {
                // An unknown macro stays in the text, in upper case: "%foo" comes out as "%FOO". A
                // lone percent sign has an empty name and also ends here, so "5% off" is
                // unchanged.
                out += "%" + name;
            }
        }
        message.Body.push_back(out);
    }
}
