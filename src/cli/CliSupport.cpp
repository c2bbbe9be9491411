#include "cli/CliSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>

#include "model/TextUtils.h"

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

std::string ToCore(const std::string& utf8) {
    return Utf8ToAnsi(utf8);
}

std::string FromCore(const std::string& ansi) {
    return AnsiToUtf8(ansi);
}

std::string TsvField(const std::string& utf8) {
    // TAB, CR, LF and the backslash as \t, \r, \n, \\; any other control byte as \xHH, so
    // that a field from the network neither breaks the columns nor drives the terminal.
    return EscapeControlBytes(utf8);
}

std::string TsvLine(const std::vector<std::string>& utf8Fields) {
    std::string line;
    for (size_t i = 0; i < utf8Fields.size(); ++i) {
        if (i)
            line += '\t';
        const std::string& f = utf8Fields[i];
        // Most fields hold nothing to escape: they go in as they are (a listing writes
        // hundreds of thousands of them).
        const bool plain = std::none_of(f.begin(), f.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b < 0x20 || b == 0x7F || c == '\\';
        });
        line += plain ? f : TsvField(f);
    }
    line += '\n';
    return line;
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
