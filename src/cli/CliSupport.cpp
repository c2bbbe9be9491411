#include "cli/CliSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <iconv.h>
#include <iostream>
#include <iterator>
#include <memory>
#include <streambuf>

#include "model/TextUtils.h"
#include "model/Utf8.h"

CliArgs::CliArgs(const std::vector<std::string>& words, const std::vector<std::string>& valued,
                 const std::vector<std::string>& flags) {
    bool onlyPositional = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (onlyPositional || w.size() < 2 || w[0] != '-' || w == "-") {
            Positional_.push_back(w);
            continue;
        }
        if (w == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = w;
        std::optional<std::string> inlineValue;
        if (auto eq = w.find('='); eq != std::string::npos && w.rfind("--", 0) == 0) {
            name = w.substr(0, eq);
            inlineValue = w.substr(eq + 1);
        }
        if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
            if (inlineValue) {
                Values_[name] = *inlineValue;
            } else {
                if (i + 1 >= words.size())
                    throw ECliUsage("option " + name + " needs a value");
                Values_[name] = words[++i];
            }
        } else if (std::find(flags.begin(), flags.end(), name) != flags.end() && !inlineValue) {
            Flags_.push_back(name);
        } else {
            throw ECliUsage("unknown option " + w);
        }
    }
}

bool CliArgs::Flag(const std::string& name) const {
    return std::find(Flags_.begin(), Flags_.end(), name) != Flags_.end();
}

std::optional<std::string> CliArgs::Value(const std::string& name) const {
    auto it = Values_.find(name);
    if (it == Values_.end())
        return std::nullopt;
    return it->second;
}

const std::string& CliArgs::Need(size_t index, const std::string& what) const {
    if (index >= Positional_.size())
        throw ECliUsage("missing " + what);
    return Positional_[index];
}

void CliArgs::AtMost(size_t count) const {
    if (Positional_.size() > count)
        throw ECliUsage("unexpected argument " + Positional_[count]);
}

int ParseMessageNumber(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw ECliUsage("not a message number: " + text);
    int n = std::stoi(text);
    if (n < 1)
        throw ECliUsage("message numbers start at 1: " + text);
    return n;
}

namespace {

std::string gTerminalCodeset = "UTF-8";

/// The length a UTF-8 sequence starting with `lead` announces (1 for any other byte).
size_t AnnouncedLength(unsigned char lead) {
    return lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

bool NamesUtf8(const std::string& codeset) {
    std::string upper;
    for (char c : codeset)
        if (c != '-' && c != '_')
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "UTF8";
}

/// One conversion through iconv. Input it cannot convert: an invalid or incomplete sequence
/// is skipped and `invalid` written in its place; a character the target cannot hold (only
/// when transliteration fails) likewise.
std::string Convert(const std::string& text, const std::string& from, const std::string& to,
                    const char* invalid) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw ECliFailure("the terminal's codeset " + gTerminalCodeset + " cannot be converted");
    std::string out;
    out.reserve(text.size() * 2);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buf[4096];
    while (inLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL: skip the one byte (a whole UTF-8 character when reading
            // UTF-8) that did not convert.
            size_t skip = 1;
            if (from == "UTF-8") {
                skip = Utf8CharLength(std::string_view(in, inLeft), 0);
            }
            in += skip;
            inLeft -= skip;
            out += invalid;
        }
    }
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    iconv_close(cd);
    return out;
}

/// A stream buffer that converts the UTF-8 written to it into the terminal's codeset and
/// passes it on; a character split between two writes waits for its rest.
class TerminalBuffer : public std::streambuf {
public:
    explicit TerminalBuffer(std::streambuf* target) : Target_(target) {}
    std::streambuf* Target() const { return Target_; }

protected:
    int_type overflow(int_type ch) override {
        if (ch != traits_type::eof()) {
            Pending_ += static_cast<char>(ch);
            if (Pending_.size() >= 4096)
                Pass(false);
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        Pending_.append(s, static_cast<size_t>(n));
        if (Pending_.size() >= 4096)
            Pass(false);
        return n;
    }
    int sync() override {
        Pass(true);
        return Target_->pubsync();
    }

private:
    /// Converts what is pending up to the last whole character (all of it when `all`).
    void Pass(bool all) {
        size_t end = Pending_.size();
        if (!all) {
            // Keep back a last character whose bytes have not all come.
            size_t lead = end;
            while (lead > 0 && end - lead < 4 &&
                   (static_cast<unsigned char>(Pending_[lead - 1]) & 0xC0) == 0x80)
                --lead;
            if (lead > 0) {
                const size_t len = AnnouncedLength(static_cast<unsigned char>(Pending_[lead - 1]));
                if (len > 1 && lead - 1 + len > end)
                    end = lead - 1;
            }
        }
        const std::string text = ToTerminal(Pending_.substr(0, end));
        Pending_.erase(0, end);
        Target_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::streambuf* Target_;
    std::string Pending_;
};

std::vector<std::pair<std::ostream*, std::unique_ptr<TerminalBuffer>>>& Converted() {
    static std::vector<std::pair<std::ostream*, std::unique_ptr<TerminalBuffer>>> streams;
    return streams;
}

} // namespace

const std::string& TerminalCodeset() {
    return gTerminalCodeset;
}

void SetTerminalCodeset(const std::string& codeset) {
    // The C locale's codeset is ASCII: such a terminal has always been given the bytes as
    // they are.
    if (codeset.empty() || NamesUtf8(codeset) || codeset == "ANSI_X3.4-1968" ||
        codeset == "ASCII" || codeset == "US-ASCII")
        gTerminalCodeset = "UTF-8";
    else
        gTerminalCodeset = codeset;
}

bool TerminalIsUtf8() {
    return gTerminalCodeset == "UTF-8";
}

std::string ToCore(const std::string& terminal) {
    if (TerminalIsUtf8())
        return ValidUtf8(terminal);
    return Convert(terminal, gTerminalCodeset, "UTF-8", "\xEF\xBF\xBD");
}

std::string ToTerminal(const std::string& utf8) {
    if (TerminalIsUtf8())
        return utf8;
    return Convert(utf8, "UTF-8", gTerminalCodeset + "//TRANSLIT", "?");
}

void ConvertTerminalStream(std::ostream& stream) {
    if (TerminalIsUtf8())
        return;
    auto buffer = std::make_unique<TerminalBuffer>(stream.rdbuf());
    stream.rdbuf(buffer.get());
    Converted().emplace_back(&stream, std::move(buffer));
}

void RestoreTerminalStreams() {
    for (auto& [stream, buffer] : Converted()) {
        stream->flush();
        stream->rdbuf(buffer->Target());
    }
    Converted().clear();
}

std::string TsvField(const std::string& utf8) {
    // TAB, CR, LF and the backslash as \t, \r, \n, \\; any other control byte as \xHH, so
    // that a field from the network neither breaks the columns nor drives the terminal.
    return EscapeControlBytes(utf8);
}

namespace {

// Whether `f` holds a byte TsvField escapes: a control byte, DEL or the backslash. Eight bytes
// at a time (a listing writes hundreds of thousands of fields): a byte below 0x20 and a byte
// equal to 0x7F or 0x5C set the high bit of its place; bytes of 0x80 and up never do.
bool NeedsEscape(std::string_view f) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    auto zeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    size_t i = 0;
    for (; i + 8 <= f.size(); i += 8) {
        uint64_t x;
        std::memcpy(&x, f.data() + i, 8);
        const uint64_t below = (x - 0x20 * kOnes) & ~x & kHigh;
        if ((below | zeroByte(x ^ (0x7F * kOnes)) | zeroByte(x ^ (0x5C * kOnes))) != 0)
            return true;
    }
    for (; i < f.size(); ++i) {
        const auto b = static_cast<unsigned char>(f[i]);
        if (b < 0x20 || b == 0x7F || b == '\\')
            return true;
    }
    return false;
}

template <class Fields> void AppendFields(std::string& out, const Fields& fields) {
    bool first = true;
    for (std::string_view f : fields) {
        if (!first)
            out += '\t';
        first = false;
        // Most fields hold nothing to escape: they go in as they are.
        if (!NeedsEscape(f))
            out += f;
        else
            out += TsvField(std::string(f));
    }
    out += '\n';
}

} // namespace

std::string TsvLine(const std::vector<std::string>& utf8Fields) {
    std::string line;
    AppendFields(line, utf8Fields);
    return line;
}

void AppendTsvLine(std::string& out, std::initializer_list<std::string_view> utf8Fields) {
    AppendFields(out, utf8Fields);
}

namespace {

/// Length of the well-formed UTF-8 sequence that starts at `i`, 0 when the bytes there are
/// not one (stray continuation byte, truncated or overlong sequence, surrogate, value above
/// U+10FFFF).
size_t Utf8SequenceLength(const std::string& s, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    size_t n;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            low = 0xA0; // overlong
        if (c == 0xED)
            high = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            low = 0x90; // overlong
        if (c == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    if (i + n > s.size() || at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    return n;
}

} // namespace

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80) {
            const size_t n = Utf8SequenceLength(utf8, i);
            if (n == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(utf8, i, n);
                i += n;
            }
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

JsonObject& JsonObject::Add(const std::string& key, const std::string& utf8Text) {
    Items_.emplace_back(key, JsonString(utf8Text));
    return *this;
}

JsonObject& JsonObject::AddNumber(const std::string& key, long long value) {
    Items_.emplace_back(key, std::to_string(value));
    return *this;
}

JsonObject& JsonObject::AddBool(const std::string& key, bool value) {
    Items_.emplace_back(key, value ? "true" : "false");
    return *this;
}

JsonObject& JsonObject::AddRaw(const std::string& key, const std::string& rawJson) {
    Items_.emplace_back(key, rawJson);
    return *this;
}

std::string JsonObject::Str() const {
    std::string out = "{";
    for (size_t i = 0; i < Items_.size(); ++i) {
        if (i)
            out += ",";
        out += JsonString(Items_[i].first) + ":" + Items_[i].second;
    }
    return out + "}";
}

std::string JsonStringArray(const std::vector<std::string>& utf8Texts) {
    std::string out = "[";
    for (size_t i = 0; i < utf8Texts.size(); ++i) {
        if (i)
            out += ",";
        out += JsonString(utf8Texts[i]);
    }
    return out + "]";
}

std::string ReadWholeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        throw ECliFailure(path + ": cannot open: " + std::strerror(errno));
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    // A directory opens, but reading it fails: that must not pass for an empty file.
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed)
        throw ECliFailure(path + ": cannot read: " + std::strerror(err));
    return data;
}

std::string ReadStandardInput() {
    std::string data{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    return data;
}
