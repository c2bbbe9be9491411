#include "config/AreaBase.h"
#include "config/TosserImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "config/Charsets.h"
#include "config/ConfigFiles.h"
#include "config/Profiles.h"
#include "model/Errors.h"
#include "model/FtnAddr.h"
#include "model/TextUtils.h"
#include "model/Utf8.h"

namespace {

/// Includes nested deeper than this below the main file are not followed: a chain of them
/// (or a hostile file) would otherwise recurse until the stack runs out.
constexpr size_t kMaxIncludeDepth = 64;
/// More files than this read for one import end the reading of includes: a file that
/// includes the next one twice, and so on, would otherwise be read exponentially often.
constexpr size_t kMaxFilesRead = 1024;
/// Longest line after its variables are expanded; `set` variables that expand into each
/// other double with every line.
constexpr size_t kMaxExpandedLine = 64 * 1024;

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

/// `text` in double quotes, its control bytes escaped, for a message that quotes input.
std::string Quoted(const std::string& text) {
    return "\"" + EscapeControlBytes(text) + "\"";
}

/// "FILE:LINE: " of a message, the file name's control bytes escaped.
std::string Where(const std::string& file, int line) {
    return EscapeControlBytes(file) + ":" + std::to_string(line) + ": ";
}

/// A path written for DOS or Windows, which names nothing here: a drive ("C:\MAIL",
/// "d:/fido", "E:AREA") or a leading backslash ("\FIDO\MAIL", "\\server\share").
bool IsDosPath(const std::string& path) {
    const bool letter =
        !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return (letter && path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '\\');
}

/// Lines split at CR LF, CR or LF, without their ends.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

enum class ReadOutcome { Ok, Missing, Failed };

/// Reads a whole regular file; `error` says why when it could not.
ReadOutcome ReadTextFile(const std::string& path, std::string& text, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Failed;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "is a directory";
        return ReadOutcome::Missing;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return ReadOutcome::Failed;
    }
    // Non-blocking: the file may have been replaced by a FIFO since the check above.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return ReadOutcome::Failed;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return ReadOutcome::Failed;
    }
    text.clear();
    char buf[65536];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return ReadOutcome::Failed;
        }
        if (got == 0)
            break;
        text.append(buf, size_t(got));
    }
    ::close(fd);
    return ReadOutcome::Ok;
}

/// An own address parsed from an option, or none. An address without a zone is none too:
/// it has no text form and cannot be an own address.
bool ParseAka(const std::string& text, FtnAddr& addr) {
    try {
        StrToAddr(text, addr);
    } catch (const EConvertError&) {
        return false;
    }
    return addr.zone != UnknownZone;
}

/// The entry of Akas equal in zone, net, node and point, appended when there is none.
FtnAddr* MatchAka(const FtnAddr& addr) {
    for (const auto& aka : Akas)
        if (aka->zone == addr.zone && aka->net == addr.net && aka->node == addr.node &&
            aka->point == addr.point)
            return aka.get();
    Akas.push_back(std::make_unique<FtnAddr>(addr));
    return Akas.back().get();
}

std::string MsgDirectory(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return ShortStr(path);
}

/// One area as a line of the file defines it.
struct AreaDef {
    std::string Tag;
    std::string Path; ///< finished: ".sqd" or the trailing '/' added
    uint8_t AreaType = kAreaLocal;
    uint8_t BaseType = kBaseFido;
    FtnAddr* Aka = nullptr;
    /// Squish netmail lines set only Path and AreaType of an existing area and leave its
    /// base object alone.
    bool PathAndTypeOnly = false;
};

/// Applies area definitions to Areas and keeps the leftover list and the result.
class AreaSync {
public:
    AreaSync(ImportResult& result, const ImportProgress& progress)
        : Result_(result), Progress_(progress) {
        for (const auto& e : Areas)
            Leftover_.push_back(e.get());
    }

    void Apply(const AreaDef& def) {
        Area* echo = FindAreaByName(ShortText(def.Tag));
        if (echo) {
            echo->Path = def.Path;
            echo->AreaType = def.AreaType;
            if (!def.PathAndTypeOnly) {
                echo->BaseType = def.BaseType;
                if (def.Aka)
                    echo->Aka = def.Aka;
            }
            auto it = std::find(Leftover_.begin(), Leftover_.end(), echo);
            if (it != Leftover_.end())
                Leftover_.erase(it);
            if (std::find(Result_.Created.begin(), Result_.Created.end(), echo) ==
                    Result_.Created.end() &&
                std::find(Result_.Updated.begin(), Result_.Updated.end(), echo) ==
                    Result_.Updated.end())
                Result_.Updated.push_back(echo);
        } else {
            auto created = std::make_unique<Area>();
            echo = created.get();
            echo->Name = ShortText(def.Tag);
            echo->Tag = ShortText(def.Tag);
            echo->Path = def.Path;
            echo->AreaType = def.AreaType;
            echo->BaseType = def.BaseType;
            echo->Aka = def.Aka;
            echo->DefaultAttr = def.AreaType == kAreaNetmail
                                    ? uint16_t(kAttrPrivate | kAttrKillSent | kAttrLocal)
                                    : uint16_t(kAttrLocal);
            echo->AreaFlags = kFlagUseTemplate | kFlagAddOrigin;
            echo->Origin = DefaultOrigin;
            Areas.push_back(std::move(created));
            Result_.Created.push_back(echo);
        }
        // A netmail area of a Squish configuration gets its base object on first use.
        if (!def.PathAndTypeOnly)
            CreateBase(*echo);
        if (Progress_)
            Progress_(++Applied_, def.Tag);
    }

    void RemoveLeftovers() {
        if (!Result_.RemovedLeftovers) {
            if (!Leftover_.empty())
                Result_.Notes.push_back(
                    "Areas not named in the configuration were kept, because part of it "
                    "could not be read.");
            return;
        }
        for (Area* echo : Leftover_) {
            std::string name = echo->Name;
            if (RemoveArea(echo))
                Result_.Removed.push_back(name);
        }
    }

private:
    ImportResult& Result_;
    const ImportProgress& Progress_;
    size_t Applied_ = 0;
    std::vector<Area*> Leftover_;
};

/// Reads a configuration file and the files its include lines name, line by line.
class IncludingReader {
public:
    explicit IncludingReader(ImportResult& result) : Result_(result) {}
    virtual ~IncludingReader() = default;

    /// Reads one file and hands each line to Line; false when it could not be read (`error`
    /// says why).
    bool ReadFile(const std::string& path, std::string& error) {
        std::string text;
        if (ReadTextFile(path, text, error) != ReadOutcome::Ok)
            return false;
        ++FilesRead_;
        Open_.push_back(CanonicalKey(path));
        Utf8_.push_back(IsValidUtf8(text));
        const std::vector<std::string> lines = SplitLines(text);
        for (size_t n = 0; n < lines.size(); ++n)
            Line(path, int(n) + 1, lines[n]);
        Utf8_.pop_back();
        Open_.pop_back();
        return true;
    }

protected:
    ImportResult& Result_;

    virtual void Line(const std::string& file, int lineNo, const std::string& raw) = 0;

    /// A text of the file being read (a tag, a name) in UTF-8: as it is when the file is
    /// valid UTF-8, else read as CP866 (DecodeForeignText). Paths are no texts: they stay the
    /// file system's bytes.
    std::string Text(const std::string& raw) const {
        return Utf8_.empty() || Utf8_.back() ? raw : DecodeForeignText(raw);
    }

    void Note(const std::string& file, int line, const std::string& text) {
        Result_.Notes.push_back(Where(file, line) + text);
    }

    /// The warning of an area whose path names nothing on this system.
    void CheckPath(const std::string& file, int line, const std::string& tag,
                   const std::string& path) {
        if (IsDosPath(path))
            Result_.Warnings.push_back(Where(file, line) + EscapeControlBytes(tag) + ": the path " +
                                       Quoted(path) +
                                       " is a DOS path that cannot exist on this system; the "
                                       "area is imported with it all the same");
    }

    /// Reads the file that line `lineNo` of `file` includes, a relative name taken from the
    /// including file's directory. A file that cannot be read, one that is being read
    /// already (a cycle), one nested deeper than kMaxIncludeDepth and any after
    /// kMaxFilesRead are not read and are noted. All but a cycle (whose file is being read
    /// anyway) also keep the areas the configuration does not name: it may name them in
    /// what was not read.
    void Include(const std::string& file, int lineNo, std::string path) {
        if (path.empty())
            return;
        const bool dosPath = IsDosPath(path);
        if (path[0] != '/')
            path = DirName(file) + path;
        if (std::find(Open_.begin(), Open_.end(), CanonicalKey(path)) != Open_.end()) {
            Note(file, lineNo, "include " + Quoted(path) + " skipped: it includes itself");
            return;
        }
        if (Open_.size() > kMaxIncludeDepth) {
            Note(file, lineNo,
                 "include " + Quoted(path) + " skipped: includes are nested deeper than " +
                     std::to_string(kMaxIncludeDepth) + " levels");
            Result_.RemovedLeftovers = false;
            return;
        }
        if (FilesRead_ >= kMaxFilesRead) {
            Note(file, lineNo,
                 "include " + Quoted(path) + " skipped: more than " +
                     std::to_string(kMaxFilesRead) + " files were read for this configuration");
            Result_.RemovedLeftovers = false;
            return;
        }
        std::string error;
        if (!ReadFile(path, error)) {
            if (dosPath)
                error += " (a DOS path cannot exist on this system)";
            Note(file, lineNo, "include " + Quoted(path) + " cannot be read: " + error);
            Result_.RemovedLeftovers = false;
        }
    }

private:
    std::vector<std::string> Open_; ///< the files being read, outermost first
    std::vector<bool> Utf8_;        ///< for each of them: whether it is valid UTF-8
    size_t FilesRead_ = 0;

    static std::string CanonicalKey(const std::string& path) {
        std::error_code ec;
        std::string key = std::filesystem::weakly_canonical(path, ec).string();
        return ec ? path : key;
    }
};

// The classic Squish configuration.

/// Position after the blanks from `i`, and the token that follows.
std::string NextToken(const std::string& line, size_t& i) {
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i]))
        ++i;
    return line.substr(start, i - start);
}

/// True when a word of `options` from `i` on is the Squish flag: "-$" or "/$", alone or with
/// a value attached ("-$d7", "-$m1000", "-$gA").
bool HasSquishFlag(const std::string& options, size_t i) {
    for (std::string word = NextToken(options, i); !word.empty(); word = NextToken(options, i))
        if (word.size() >= 2 && (word[0] == '-' || word[0] == '/') && word[1] == '$')
            return true;
    return false;
}

class SquishReader : public IncludingReader {
public:
    SquishReader(AreaSync& sync, ImportResult& result) : IncludingReader(result), Sync_(sync) {}

private:
    AreaSync& Sync_;

    void Line(const std::string& file, int lineNo, const std::string& line) override {
        auto skip = [&](const std::string& tag, const std::string& reason) {
            Result_.Skipped.push_back({file, lineNo, tag, reason});
        };
        if (StartsWithNoCase(line, "Include") && (line.size() == 7 || IsBlank(line[7]))) {
            size_t i = 7;
            Include(file, lineNo, NextToken(line, i));
            return;
        }
        const bool netArea = StartsWithNoCase(line, "NetArea");
        const bool areaLine =
            !netArea && (StartsWithNoCase(line, "BadArea") || StartsWithNoCase(line, "DupeArea") ||
                         StartsWithNoCase(line, "LocalArea") || StartsWithNoCase(line, "EchoArea"));
        if (!netArea && !areaLine)
            return;

        size_t i = 7;
        if (areaLine) {
            i = 0;
            while (i < line.size() && !IsBlank(line[i]))
                ++i;
        }
        const std::string tag = Text(NextToken(line, i));
        std::string path = NextToken(line, i);
        if (tag.empty()) {
            skip(tag, "no area tag");
            return;
        }
        if (path.empty()) {
            skip(tag, "no path");
            return;
        }

        AreaDef def;
        def.Tag = tag;
        if (netArea) {
            CheckPath(file, lineNo, tag, path);
            def.Path = MsgDirectory(path);
            def.AreaType = kAreaNetmail;
            def.BaseType = kBaseFido;
            def.PathAndTypeOnly = true;
            Sync_.Apply(def);
            return;
        }

        std::string options = line;
        for (char& c : options)
            if (static_cast<unsigned char>(c) < 32)
                c = ' ';
        if (options.find(" -0") != std::string::npos) {
            skip(tag, "pass-through area");
            return;
        }
        // The flag follows the path; a path of its own that starts with "/$" is no flag.
        const bool squish = HasSquishFlag(options, i);
        const size_t p = options.find(" -p");
        if (p != std::string::npos) {
            size_t end = p + 3;
            while (end < options.size() && !IsBlank(options[end]))
                ++end;
            const std::string addrText = options.substr(p + 3, end - p - 3);
            FtnAddr addr;
            if (ParseAka(addrText, addr))
                def.Aka = MatchAka(addr);
            else
                Note(file, lineNo,
                     EscapeControlBytes(tag) + ": the address " + Quoted(addrText) +
                         " is not valid");
        }
        CheckPath(file, lineNo, tag, path);
        def.Path = squish ? ShortStr(path + ".sqd") : MsgDirectory(path);
        def.AreaType = squish ? kAreaEchomail : kAreaLocal;
        def.BaseType = squish ? kBaseSquish : kBaseFido;
        Sync_.Apply(def);
    }
};

// The Husky fidoconfig.

/// What a fidoconfig says of the system besides its areas: the first of each setting.
struct SystemSettings {
    std::string EchoTossLog;
    std::string NodelistDir;
    std::string Sysop;
    FtnAddr* MainAka = nullptr; ///< the entry of Akas of the first valid Address
    bool HasNetmail = false;
    AreaDef Netmail;            ///< the first netmail area of a base this program reads
    std::string NetmailRefusal; ///< why an earlier netmail area line was not usable
};

class FidoconfigReader : public IncludingReader {
public:
    FidoconfigReader(AreaSync& sync, ImportResult& result) : IncludingReader(result), Sync_(sync) {}

    const SystemSettings& Settings() const { return Settings_; }

private:
    AreaSync& Sync_;
    SystemSettings Settings_;
    std::map<std::string, std::string> Vars_;
    std::vector<std::string> Defaults_; ///< the EchoAreaDefaults options

    static std::string StripComment(const std::string& line) {
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
                return line.substr(0, i);
        return line;
    }

    static std::string Trim(const std::string& s) {
        size_t b = 0, e = s.size();
        while (b < e && IsBlank(s[b]))
            ++b;
        while (e > b && IsBlank(s[e - 1]))
            --e;
        return s.substr(b, e - b);
    }

    static std::string Unquote(const std::string& s) {
        if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
            return s.substr(1, s.size() - 2);
        return s;
    }

    /// Every [NAME] replaced by the value of `set NAME=...`, else of the environment
    /// variable NAME; an unknown name gives an empty text and a note. False, with a note,
    /// when the line would grow beyond kMaxExpandedLine.
    bool Substitute(const std::string& file, int lineNo, const std::string& line,
                    std::string& out) {
        out.clear();
        auto tooLong = [&] {
            Note(file, lineNo,
                 "the line is longer than " + std::to_string(kMaxExpandedLine) +
                     " bytes with its variables expanded; it is skipped");
            Result_.RemovedLeftovers = false;
            return false;
        };
        size_t i = 0;
        while (i < line.size()) {
            const size_t open = line.find('[', i);
            if (open == std::string::npos)
                break;
            const size_t close = line.find(']', open + 1);
            if (close == std::string::npos)
                break;
            const std::string name = line.substr(open + 1, close - open - 1);
            out += line.substr(i, open - i);
            const char* value = nullptr;
            size_t valueSize = 0;
            if (name.empty() || name.find_first_of(" \t[") != std::string::npos) {
                value = line.data() + open;
                valueSize = close - open + 1;
            } else if (auto it = Vars_.find(name); it != Vars_.end()) {
                value = it->second.data();
                valueSize = it->second.size();
            } else if (const char* env = std::getenv(name.c_str())) {
                value = env;
                valueSize = std::strlen(env);
            } else {
                Note(file, lineNo, "unknown variable " + Quoted("[" + name + "]"));
            }
            // Checked before the value is appended, so that nothing large is ever built.
            if (out.size() + valueSize > kMaxExpandedLine)
                return tooLong();
            out.append(value ? value : "", valueSize);
            i = close + 1;
        }
        if (i < line.size())
            out += line.substr(i);
        return out.size() <= kMaxExpandedLine || tooLong();
    }

    /// Blank-separated words; a double-quoted word may hold blanks (quotes removed).
    static std::vector<std::string> Words(const std::string& text) {
        std::vector<std::string> words;
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && IsBlank(text[i]))
                ++i;
            if (i >= text.size())
                break;
            std::string word;
            if (text[i] == '"') {
                const size_t close = text.find('"', i + 1);
                const size_t end = close == std::string::npos ? text.size() : close;
                word = text.substr(i + 1, end - i - 1);
                i = close == std::string::npos ? text.size() : close + 1;
            } else {
                const size_t start = i;
                while (i < text.size() && !IsBlank(text[i]))
                    ++i;
                word = text.substr(start, i - start);
            }
            words.push_back(word);
        }
        return words;
    }

    void Line(const std::string& file, int lineNo, const std::string& raw) override {
        std::string expanded;
        if (!Substitute(file, lineNo, StripComment(raw), expanded))
            return;
        const std::string line = Trim(expanded);
        if (line.empty())
            return;
        size_t kwEnd = 0;
        while (kwEnd < line.size() && !IsBlank(line[kwEnd]))
            ++kwEnd;
        const std::string keyword = line.substr(0, kwEnd);
        const std::string rest = Trim(line.substr(kwEnd));

        if (EqualsNoCase(keyword, "include")) {
            Include(file, lineNo, Unquote(rest));
        } else if (EqualsNoCase(keyword, "set")) {
            const size_t eq = rest.find('=');
            const std::string name = Trim(rest.substr(0, eq));
            if (name.empty())
                return;
            if (eq == std::string::npos)
                Vars_.erase(name);
            else
                Vars_[name] = Unquote(Trim(rest.substr(eq + 1)));
        } else if (EqualsNoCase(keyword, "EchoAreaDefaults")) {
            Defaults_ = Words(rest);
            if (Defaults_.size() == 1 && EqualsNoCase(Defaults_[0], "off"))
                Defaults_.clear();
        } else if (EqualsNoCase(keyword, "EchoTossLog")) {
            if (Settings_.EchoTossLog.empty())
                Settings_.EchoTossLog = Unquote(rest);
        } else if (EqualsNoCase(keyword, "Nodelistdir")) {
            if (Settings_.NodelistDir.empty())
                Settings_.NodelistDir = Unquote(rest);
        } else if (EqualsNoCase(keyword, "Sysop")) {
            if (Settings_.Sysop.empty())
                Settings_.Sysop = Text(Unquote(rest));
        } else if (EqualsNoCase(keyword, "Address")) {
            TakeAddresses(file, lineNo, Words(rest));
        } else if (EqualsNoCase(keyword, "EchoArea")) {
            ImportAreaLine(file, lineNo, kAreaEchomail, Words(rest));
        } else if (EqualsNoCase(keyword, "NetmailArea")) {
            ImportAreaLine(file, lineNo, kAreaNetmail, Words(rest));
        } else if (EqualsNoCase(keyword, "LocalArea") || EqualsNoCase(keyword, "BadArea") ||
                   EqualsNoCase(keyword, "DupeArea")) {
            ImportAreaLine(file, lineNo, kAreaLocal, Words(rest));
        }
    }

    /// The own addresses of an Address line: each one not in Akas yet is appended.
    void TakeAddresses(const std::string& file, int lineNo, const std::vector<std::string>& words) {
        for (const std::string& text : words) {
            FtnAddr addr;
            if (!ParseAka(text, addr)) {
                Note(file, lineNo, "the address " + Quoted(text) + " is not valid");
                continue;
            }
            const size_t before = Akas.size();
            FtnAddr* aka = MatchAka(addr);
            if (Akas.size() != before)
                Result_.TakenOver.push_back("Aka: " + EscapeControlBytes(AddrToStr(*aka)));
            if (Settings_.MainAka == nullptr)
                Settings_.MainAka = aka;
        }
    }

    void ImportAreaLine(const std::string& file, int lineNo, uint8_t areaType,
                        const std::vector<std::string>& words) {
        auto skip = [&](const std::string& tag, const std::string& reason) {
            Result_.Skipped.push_back({file, lineNo, tag, reason});
            if (areaType == kAreaNetmail && !Settings_.HasNetmail &&
                Settings_.NetmailRefusal.empty())
                Settings_.NetmailRefusal =
                    Where(file, lineNo) + EscapeControlBytes(tag) + ": " + reason;
        };
        if (words.empty()) {
            skip("", "no area tag");
            return;
        }
        const std::string tag = Text(words[0]);
        if (words.size() < 2) {
            skip(tag, "no path");
            return;
        }
        const std::string& path = words[1];
        bool pass = EqualsNoCase(path, "passthrough");
        std::string base = "squish";
        std::string akaText;

        // The defaults come first, so that the line's own options override them.
        std::vector<std::string> options = Defaults_;
        options.insert(options.end(), words.begin() + 2, words.end());
        for (size_t i = 0; i < options.size(); ++i) {
            const std::string& opt = options[i];
            const bool hasValue = i + 1 < options.size();
            if (EqualsNoCase(opt, "-pass")) {
                pass = true;
            } else if (EqualsNoCase(opt, "-b") && hasValue) {
                base = options[++i];
            } else if (EqualsNoCase(opt, "-a") && hasValue) {
                akaText = options[++i];
            } else if ((EqualsNoCase(opt, "-d") || EqualsNoCase(opt, "-g") ||
                        EqualsNoCase(opt, "-p") || EqualsNoCase(opt, "-$m") ||
                        EqualsNoCase(opt, "-dupeCheck") || EqualsNoCase(opt, "-dupeHistory")) &&
                       hasValue) {
                ++i; // an option with a separate value: the value is no option of its own
            }
        }
        if (pass) {
            skip(tag, "pass-through area");
            return;
        }
        AreaDef def;
        def.Tag = tag;
        def.AreaType = areaType;
        if (EqualsNoCase(base, "squish")) {
            def.BaseType = kBaseSquish;
            def.Path = ShortStr(path + ".sqd");
        } else if (EqualsNoCase(base, "msg")) {
            def.BaseType = kBaseFido;
            def.Path = MsgDirectory(path);
        } else if (EqualsNoCase(base, "jam")) {
            def.BaseType = kBaseJam;
            def.Path = ShortStr(path + ".jhr");
        } else {
            skip(tag, "unknown base type " + Quoted(base));
            return;
        }
        if (!akaText.empty()) {
            FtnAddr addr;
            if (ParseAka(akaText, addr))
                def.Aka = MatchAka(addr);
            else
                Note(file, lineNo,
                     EscapeControlBytes(tag) + ": the address " + Quoted(akaText) +
                         " is not valid");
        }
        CheckPath(file, lineNo, tag, path);
        Sync_.Apply(def);
        if (areaType == kAreaNetmail && !Settings_.HasNetmail) {
            Settings_.HasNetmail = true;
            Settings_.Netmail = def;
        }
    }
};

/// Takes over what the fidoconfig says of the system where the configuration has nothing
/// yet, and lists it in the result.
void TakeOverSystemSettings(const SystemSettings& found, ImportResult& result) {
    auto taken = [&](const std::string& name, const std::string& value) {
        result.TakenOver.push_back(name + ": " + EscapeControlBytes(value));
    };
    if (!found.EchoTossLog.empty() && Trim(EchoLog).empty()) {
        EchoLog = ShortStr(found.EchoTossLog);
        taken("EchoLog", EchoLog);
    }
    if (!found.NodelistDir.empty() && NodelistDir.empty()) {
        std::string dir = found.NodelistDir;
        if (dir.back() != '/')
            dir += '/';
        NodelistDir = ShortStr(dir);
        taken("NodelistDir", NodelistDir);
    }
    if (found.MainAka != nullptr) {
        int given = 0;
        auto give = [&](Area* echo) {
            if (echo->Aka == nullptr) {
                echo->Aka = found.MainAka;
                ++given;
            }
        };
        for (Area* echo : result.Created)
            give(echo);
        for (Area* echo : result.Updated)
            give(echo);
        if (given > 0)
            result.TakenOver.push_back("Aka of " + std::to_string(given) +
                                       (given == 1 ? " area: " : " areas: ") +
                                       EscapeControlBytes(AddrToStr(*found.MainAka)));
    }
    if (!NetmailOut) {
        if (found.HasNetmail) {
            const AreaDef& def = found.Netmail;
            auto out = std::make_unique<Area>();
            out->Name = ShortText(def.Tag);
            out->Tag = ShortText(def.Tag);
            out->Path = def.Path;
            out->AreaType = kAreaNetmail;
            out->BaseType = def.BaseType;
            out->Aka = def.Aka != nullptr ? def.Aka : found.MainAka;
            out->DefaultAttr = uint16_t(kAttrPrivate | kAttrKillSent | kAttrLocal);
            NetmailOut = std::move(out);
            CreateBase(*NetmailOut);
            taken("NetmailOut", NetmailOut->Path);
        } else if (!found.NetmailRefusal.empty()) {
            result.TakenOver.push_back("NetmailOut: not taken over: " + found.NetmailRefusal);
        }
    }
    if (!found.Sysop.empty()) {
        result.SysopName = ShortText(found.Sysop);
        taken("Sysop", result.SysopName);
    }
}

} // namespace

Area* FindAreaByName(const std::string& name) {
    for (const auto& e : Areas)
        if (EqualsNoCase(e->Name, name))
            return e.get();
    return nullptr;
}

ImportResult ImportTosserAreas(uint8_t tosserType, const std::string& fileName,
                               const ImportProgress& progress) {
    ImportResult result;
    std::string text, error;
    const ReadOutcome outcome = ReadTextFile(fileName, text, error);
    if (outcome == ReadOutcome::Missing) {
        result.Status = ImportStatus::FileMissing;
        result.Message = " File " + Quoted(BaseName(fileName)) + " NOT exist!";
        return result;
    }
    if (tosserType != kTosserSquish && tosserType != kTosserFidoconfig) {
        result.Status = ImportStatus::NotSupported;
        result.Message = " Not yet ";
        return result;
    }
    if (outcome == ReadOutcome::Failed) {
        result.Status = ImportStatus::ReadFailed;
        result.Message = " File " + Quoted(BaseName(fileName)) + " cannot be read: " + error;
        return result;
    }

    AreaSync sync(result, progress);
    std::unique_ptr<IncludingReader> reader;
    FidoconfigReader* fidoconfig = nullptr;
    if (tosserType == kTosserSquish) {
        reader = std::make_unique<SquishReader>(sync, result);
    } else {
        auto husky = std::make_unique<FidoconfigReader>(sync, result);
        fidoconfig = husky.get();
        reader = std::move(husky);
    }
    if (!reader->ReadFile(fileName, error)) {
        // Read a moment ago; gone or locked since. Nothing has been applied yet.
        result.Status = ImportStatus::ReadFailed;
        result.Message = " File " + Quoted(BaseName(fileName)) + " cannot be read: " + error;
        return result;
    }
    sync.RemoveLeftovers();
    if (fidoconfig != nullptr)
        TakeOverSystemSettings(fidoconfig->Settings(), result);
    return result;
}

void StoreTosserChoice(uint8_t tosserType, const std::string& fileName) {
    TosserType = tosserType;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(fileName, ec);
    TosserConfig = ShortStr(ec ? fileName : absolute.lexically_normal().string());
}

Profile* AddSysopProfile(const std::string& sysopName) {
    if (!Users.empty() || Trim(sysopName).empty())
        return nullptr;
    auto user = std::make_unique<Profile>();
    user->UserName = ShortText(sysopName);
    user->UserId = ProposeUserId();
    Users.push_back(std::move(user));
    return Users.back().get();
}
