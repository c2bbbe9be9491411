#include "nodelist/NodelistCompiler.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "model/Charset.h"
#include "model/NameHash.h"
#include "model/FileStream.h"
#include "model/Errors.h"
#include "model/FtnAddr.h"

namespace {

constexpr uint32_t kNodelistReadBuffer = 16384;
constexpr uint32_t kIndexWriteBuffer = 4096;
constexpr const char* kTempSuffix = ".tmp";

/// Splits a nodelist into lines straight from large blocks of its stream. A line ends at CR
/// (an LF right after it is skipped) or at a lone LF; after the last line end comes one more,
/// possibly empty, line that ends at the end of the file.
class NodelistLineReader {
public:
    explicit NodelistLineReader(Stream& in) : In_(in), Buf_(2 * kNodelistReadBuffer) {}

    /// The next line and the file offset of its first byte; false after the last line. The
    /// view is valid until the next call.
    bool Next(std::string_view& line, int64_t& offset) {
        if (Done_)
            return false;
        offset = BufOffset_ + static_cast<int64_t>(Begin_);
        size_t scan = Begin_;
        for (;;) {
            const size_t i = FindLineEnd(scan);
            if (i < End_) {
                // A CR at the end of the data read so far: whether an LF follows is still
                // unknown.
                if (Buf_[i] == '\r' && i + 1 == End_ && !Eof_) {
                    scan = i;
                    Fill(scan);
                    continue;
                }
                line = std::string_view(Buf_.data() + Begin_, i - Begin_);
                size_t next = i + 1;
                if (Buf_[i] == '\r' && next < End_ && Buf_[next] == '\n')
                    ++next;
                Begin_ = next;
                return true;
            }
            if (Eof_) {
                line = std::string_view(Buf_.data() + Begin_, End_ - Begin_);
                Begin_ = End_;
                Done_ = true;
                return true;
            }
            scan = End_;
            Fill(scan);
        }
    }

private:
    /// Position of the first CR or LF at or after `from`, End_ when none. The later of the
    /// two found is remembered, so a file without one of them is not searched to its end
    /// on every line.
    size_t FindLineEnd(size_t from) {
        if (NextCr_ < from || NextCr_ == kUnknown)
            NextCr_ = Search(from, '\r');
        if (NextLf_ < from || NextLf_ == kUnknown)
            NextLf_ = Search(from, '\n');
        return std::min(NextCr_, NextLf_);
    }
    size_t Search(size_t from, char c) const {
        const void* hit = std::memchr(Buf_.data() + from, c, End_ - from);
        return hit ? static_cast<size_t>(static_cast<const char*>(hit) - Buf_.data()) : End_;
    }

    /// Moves the unread bytes to the front and appends the next block; `scan` follows the
    /// move.
    void Fill(size_t& scan) {
        if (Begin_ > 0) {
            std::memmove(Buf_.data(), Buf_.data() + Begin_, End_ - Begin_);
            BufOffset_ += static_cast<int64_t>(Begin_);
            End_ -= Begin_;
            scan -= Begin_;
            Begin_ = 0;
        }
        if (Buf_.size() < End_ + kNodelistReadBuffer)
            Buf_.resize(2 * Buf_.size());
        const size_t got = In_.Read(Buf_.data() + End_, kNodelistReadBuffer);
        End_ += got;
        Eof_ = got == 0;
        // A search that ran to the old end must look again in the new bytes.
        NextCr_ = NextLf_ = kUnknown;
    }

    static constexpr size_t kUnknown = static_cast<size_t>(-1);

    Stream& In_;
    std::vector<char> Buf_;
    size_t Begin_ = 0;
    size_t End_ = 0;
    int64_t BufOffset_ = 0; ///< file offset of Buf_[0]
    bool Eof_ = false;
    bool Done_ = false;
    size_t NextCr_ = kUnknown;
    size_t NextLf_ = kUnknown;
};

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool StartsWithNoCase(std::string_view line, std::string_view keyword) {
    if (line.size() < keyword.size())
        return false;
    for (size_t i = 0; i < keyword.size(); ++i)
        if (Lower(line[i]) != Lower(keyword[i]))
            return false;
    return true;
}

/// Longest piece of input an error message quotes.
constexpr size_t kQuotedInputMax = 40;

/// The `text` of a nodelist in quotes for an error message, in UTF-8: control bytes
/// escaped, cut after kQuotedInputMax bytes. A nodelist may hold anything, and the message
/// ends up on a screen.
std::string QuoteInput(std::string_view text) {
    const bool cut = text.size() > kQuotedInputMax;
    return "'" + EscapeControlBytes(DecodeText(text.substr(0, kQuotedInputMax), kNodelistCharset)) +
           (cut ? "...'" : "'");
}

/// The text from `start` to the next comma (or the end).
std::string_view FieldAt(std::string_view line, size_t start) {
    if (start >= line.size())
        return std::string_view();
    const size_t comma = line.find(',', start);
    return line.substr(start, comma == std::string_view::npos ? comma : comma - start);
}

/// The number from `start` to the next comma (or the end), kept modulo 65536. `what` names
/// it in the error ("net number").
uint16_t NumberAt(std::string_view line, size_t start, const char* what) {
    const std::string_view text = FieldAt(line, start);
    // Plain digit runs are nearly every number of a nodelist; anything else goes through
    // the general conversion.
    if (!text.empty() && text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        uint32_t value = 0;
        for (char c : text)
            value = value * 10 + static_cast<uint32_t>(c - '0');
        return static_cast<uint16_t>(value);
    }
    try {
        return static_cast<uint16_t>(static_cast<uint32_t>(StrToInt(std::string(text))));
    } catch (const EConvertError&) {
        // The conversion's own text would quote the raw bytes.
        throw EConvertError(std::string(what) + " " + QuoteInput(text) +
                            " is not a valid integer value");
    }
}

/// SquishHash of the field after the 4th comma with "_" read as a space.
uint32_t SysopHash(std::string_view line) {
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = line.find(',', start);
        if (comma == std::string_view::npos)
            return SquishHash(std::string_view());
        start = comma + 1;
    }
    const size_t comma = line.find(',', start);
    const std::string_view field =
        line.substr(start, comma == std::string_view::npos ? comma : comma - start);
    char local[256];
    std::string longer;
    char* out = local;
    if (field.size() > sizeof local) {
        longer.resize(field.size());
        out = longer.data();
    }
    for (size_t i = 0; i < field.size(); ++i)
        out[i] = field[i] == '_' ? ' ' : field[i];
    return SquishHash(std::string_view(out, field.size()));
}

enum class Keyword { Node, Zone, Region, Host, Hub, Hold, Pvt, Down, Boss, Point };

struct KeywordRow {
    std::string_view text;
    Keyword keyword;
};

// Searched in this order; the first keyword the line starts with decides.
constexpr KeywordRow kKeywords[] = {
    {",", Keyword::Node},      {"Zone", Keyword::Zone}, {"Region", Keyword::Region},
    {"Host", Keyword::Host},   {"Hub", Keyword::Hub},   {"Hold", Keyword::Hold},
    {"PVT", Keyword::Pvt},     {"Down", Keyword::Down}, {"Boss", Keyword::Boss},
    {"Point", Keyword::Point},
};

int Percent(int64_t position, int64_t size) {
    if (size <= 0)
        return 0;
    // A file that grows while it is read must not push the bar past its end.
    return static_cast<int>(std::min<int64_t>(100, (position * 200 + size) / (2 * size)));
}

bool LessNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = Lower(a[i]);
        const char y = Lower(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

/// Names of the regular, not hidden files of `dir` that match `pattern`, in name order.
std::vector<std::string> ListMatchingFiles(const std::string& dir, const std::string& pattern) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return names;
    while (const dirent* de = ::readdir(d)) {
        const std::string name = de->d_name;
        if (name.empty() || name[0] == '.' || !MatchNodelistMask(pattern, name))
            continue;
        struct stat st {};
        if (::stat((dir + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    ::closedir(d);
    // The directory's own order is arbitrary here; name order keeps file numbers stable.
    std::sort(names.begin(), names.end(), LessNoCase);
    return names;
}

bool MatchFrom(std::string_view mask, std::string_view name) {
    size_t m = 0, n = 0;
    size_t starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
            ++m;
            ++n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

void RemoveQuietly(const std::string& path) {
    ::unlink(path.c_str());
}

void RenameInto(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw EFCreateError("Cannot create file \"" + to + "\": " + std::strerror(errno));
}

} // namespace

bool MatchNodelistMask(std::string_view mask, std::string_view name) {
    if (MatchFrom(mask, name))
        return true;
    // As on the system the masks come from, "NODELIST.*" also takes a bare "NODELIST".
    return mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos &&
           MatchFrom(mask.substr(0, mask.size() - 2), name);
}

bool ParseNodelistLine(std::string_view line, NodeIndexEntry& entry) {
    NodelistParseState state;
    return ParseNodelistLine(line, entry, state);
}

bool ParseNodelistLine(std::string_view line, NodeIndexEntry& entry, NodelistParseState& state) {
    using Part = NodelistParseState::AddrPart;
    state.Orphan = false;
    size_t b = 0, e = line.size();
    while (b < e && IsBlank(line[b]))
        ++b;
    while (e > b && IsBlank(line[e - 1]))
        --e;
    if (b == e || line[0] == ';')
        return false;

    const KeywordRow* row =
        std::find_if(std::begin(kKeywords), std::end(kKeywords),
                     [&](const KeywordRow& r) { return StartsWithNoCase(line, r.text); });
    if (row == std::end(kKeywords)) {
        entry.nameHash = SysopHash(line);
        return false;
    }
    // The number follows the keyword and its comma; the "," row is its own comma.
    const size_t start = row->keyword == Keyword::Node ? 1 : row->text.size() + 1;
    const Part unknown = state.Unknown;
    bool system = true;
    // A system whose address takes a part that an unreadable line should have set.
    bool orphan = false;
    // Every number is read before the entry changes, so an unreadable line changes none of
    // its address.
    try {
        switch (row->keyword) {
        case Keyword::Zone:
            entry.zone = NumberAt(line, start, "zone number");
            entry.net = entry.zone;
            entry.node = 0;
            entry.point = 0;
            state.InBossSection = false;
            state.Unknown = Part::None;
            break;
        case Keyword::Region:
        case Keyword::Host:
            entry.net = NumberAt(line, start,
                                 row->keyword == Keyword::Region ? "region number" : "net number");
            entry.node = 0;
            entry.point = 0;
            state.InBossSection = false;
            orphan = unknown == Part::Zone;
            state.Unknown = orphan ? Part::Zone : Part::None;
            break;
        case Keyword::Node:
        case Keyword::Hold:
        case Keyword::Pvt:
        case Keyword::Down:
            // Boss-format pointlists list their points like nodes (",1,..." or "Pvt,1,...").
            // Read as nodes they would become z:n/1 and the like: wrong addresses that may
            // collide with real nodes of the boss's net.
            if (state.InBossSection) {
                entry.point = NumberAt(line, start, "point number");
                orphan = unknown != Part::None;
                break;
            }
            [[fallthrough]];
        case Keyword::Hub:
            entry.node = NumberAt(line, start, "node number");
            entry.point = 0;
            orphan = unknown >= Part::Net;
            if (unknown == Part::Node)
                state.Unknown = Part::None;
            break;
        case Keyword::Boss: {
            // Pointlists in the wild follow the address with a ";" comment (and some with
            // more fields); the address is what comes before either, blanks removed.
            std::string_view text = start < line.size() ? line.substr(start) : std::string_view();
            text = text.substr(0, text.find_first_of(",;"));
            const std::string trimmed = Trim(std::string(text));
            FtnAddr boss;
            try {
                // An empty address would read as 0/0: no boss at all.
                if (trimmed.empty())
                    throw EConvertError("no address");
                StrToAddr(trimmed, boss);
            } catch (const EConvertError&) {
                throw EConvertError("boss address " + QuoteInput(text) +
                                    " is not a valid FTN address");
            }
            // "Boss,5020/100" names no zone: its points belong to the zone the file is in
            // (none at the start of a file), not to the marker of an unknown zone.
            if (boss.zone != UnknownZone)
                entry.zone = boss.zone;
            entry.net = boss.net;
            entry.node = boss.node;
            entry.point = boss.point;
            state.InBossSection = true;
            state.Unknown =
                boss.zone == UnknownZone && unknown == Part::Zone ? Part::Zone : Part::None;
            system = false;
            break;
        }
        case Keyword::Point:
            entry.point = NumberAt(line, start, "point number");
            orphan = unknown != Part::None;
            break;
        }
    } catch (const EConvertError&) {
        // The keyword was read, only its number was not: the section it opens begins all
        // the same, and the part of the address it should have set stays unknown until a
        // later line sets it.
        switch (row->keyword) {
        case Keyword::Zone:
            state.InBossSection = false;
            state.Unknown = Part::Zone;
            break;
        case Keyword::Region:
        case Keyword::Host:
            state.InBossSection = false;
            state.Unknown = std::max(unknown, Part::Net);
            break;
        case Keyword::Boss:
            state.InBossSection = true;
            state.Unknown = std::max(unknown, Part::Net);
            break;
        case Keyword::Node:
        case Keyword::Hold:
        case Keyword::Pvt:
        case Keyword::Down:
        case Keyword::Hub:
            if (!state.InBossSection || row->keyword == Keyword::Hub)
                state.Unknown = std::max(unknown, Part::Node);
            break;
        case Keyword::Point:
            break;
        }
        throw;
    }
    entry.nameHash = SysopHash(line);
    state.Orphan = system && orphan;
    return system && !orphan;
}

size_t CompileNodelistFile(const std::string& path, Stream& index, uint16_t fileNumber,
                           const NodelistProgress& progress,
                           std::vector<NodelistSkippedLine>* skipped) {
    using Part = NodelistParseState::AddrPart;
    BufferedStream in(path, kNodelistReadBuffer, fmOpenRead);
    const int64_t size = in.Size();
    NodeIndexEntry entry;
    NodelistParseState state;
    NodelistLineReader reader(in);
    std::vector<NodelistSkippedLine> own;
    std::vector<NodelistSkippedLine>& out = skipped ? *skipped : own;
    // The skipped line that left part of the running address unknown, and how many systems
    // were left out for it since.
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t cause = kNone;
    size_t orphans = 0;
    const auto settle = [&] {
        if (cause != kNone && orphans > 0)
            out[cause].Reason += "; " + std::to_string(orphans) +
                                 (orphans == 1 ? " system" : " systems") +
                                 " listed after it not indexed either";
        cause = kNone;
        orphans = 0;
    };
    std::string_view line;
    int64_t offset = 0;
    size_t lineNumber = 0;
    size_t written = 0;
    uint8_t record[kNodeIndexEntrySize];
    while (reader.Next(line, offset)) {
        ++lineNumber;
        entry.lineOffset = static_cast<uint32_t>(offset);
        entry.fileNumber = fileNumber;
        if (progress)
            progress(Percent(offset, size), path);
        const Part before = state.Unknown;
        bool system = false;
        try {
            system = ParseNodelistLine(line, entry, state);
        } catch (const EConvertError& error) {
            if (state.Unknown != before)
                settle();
            out.push_back({path, lineNumber, error.what()});
            if (state.Unknown != before)
                cause = out.size() - 1;
            continue;
        }
        if (state.Orphan)
            ++orphans;
        if (state.Unknown != before)
            settle();
        if (system && entry.zone != 0 && entry.net != 0) {
            EncodeNodeIndexEntry(entry, record);
            index.Write(record, sizeof record);
            ++written;
        }
    }
    settle();
    return written;
}

NodelistCompileResult CompileNodelist(std::string directory, const StringList& masks,
                                      const NodelistProgress& progress) {
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    const std::string listPath = directory + kNodeListFileName;
    const std::string indexPath = directory + kNodeIndexFileName;
    const std::string listTemp = listPath + kTempSuffix;
    const std::string indexTemp = indexPath + kTempSuffix;

    NodelistCompileResult result;
    try {
        {
            BufferedStream list(listTemp, kIndexWriteBuffer, fmCreate);
            BufferedStream index(indexTemp, kIndexWriteBuffer, fmCreate);
            // The index files themselves, however a mask reaches them ("./Runel.ndx", a
            // link): reading a file while it is written would index the index.
            std::vector<std::pair<dev_t, ino_t>> ownFiles;
            for (const std::string& own : {listPath, indexPath, listTemp, indexTemp}) {
                struct stat st {};
                if (::stat(own.c_str(), &st) == 0)
                    ownFiles.emplace_back(st.st_dev, st.st_ino);
            }
            for (const std::string& rawMask : masks) {
                const std::string mask = Trim(rawMask);
                if (mask.empty())
                    continue;
                const size_t slash = mask.rfind('/');
                const std::string subdir =
                    slash == std::string::npos ? std::string() : mask.substr(0, slash + 1);
                const std::string pattern =
                    slash == std::string::npos ? mask : mask.substr(slash + 1);
                for (const std::string& name : ListMatchingFiles(directory + subdir, pattern)) {
                    const std::string relative = subdir + name;
                    struct stat st {};
                    if (::stat((directory + relative).c_str(), &st) == 0 &&
                        std::find(ownFiles.begin(), ownFiles.end(),
                                  std::make_pair(st.st_dev, st.st_ino)) != ownFiles.end())
                        throw EFOpenError("Cannot open file \"" + directory + relative +
                                          "\": it is the node index being written");
                    result.Entries += CompileNodelistFile(directory + relative, index,
                                                          static_cast<uint16_t>(result.Files),
                                                          progress, &result.Skipped);
                    list.WriteString(relative + "\r\n");
                    ++result.Files;
                }
            }
            // The destructors swallow write errors; flushing here lets them stop the compile.
            index.Flush();
            list.Flush();
        }
        // Nothing but unreadable lines: an empty index would only replace a useful one.
        if (result.Entries == 0 && !result.Skipped.empty()) {
            RemoveQuietly(listTemp);
            RemoveQuietly(indexTemp);
            result.Written = false;
            return result;
        }
        RenameInto(listTemp, listPath);
        RenameInto(indexTemp, indexPath);
    } catch (...) {
        RemoveQuietly(listTemp);
        RemoveQuietly(indexTemp);
        throw;
    }
    return result;
}
