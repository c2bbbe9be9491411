#include "nodelist/NodeIndex.h"
#include "model/LittleEndian.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>

#include "model/Charset.h"
#include "model/NameHash.h"
#include "model/FileStream.h"
#include "model/Errors.h"
#include "model/TextUtils.h"
#include "model/Utf8.h"

NodeIndex LoadedNodeIndex;

namespace {

constexpr uint32_t kIndexReadBuffer = 65536;
constexpr uint32_t kNameListBuffer = 4096;
constexpr uint32_t kLineReadBuffer = 256;

uint64_t PackAddr(uint16_t zone, uint16_t net, uint16_t node, uint16_t point) {
    return (static_cast<uint64_t>(zone) << 48) | (static_cast<uint64_t>(net) << 32) |
           (static_cast<uint64_t>(node) << 16) | point;
}

/// Reads the lines of a small text file up to line `wanted` (0-based); CR LF, CR or LF end a
/// line. False when the file has fewer lines, or that line is longer than any file name.
bool ReadTextLine(BufferedStream& in, size_t wanted, std::string& line) {
    size_t number = 0;
    line.clear();
    for (;;) {
        char c;
        if (in.Read(&c, 1) == 0)
            // A last line without a line end still counts; an empty tail after the last line
            // end is no line.
            return number == wanted && !line.empty();
        if (c == '\r' || c == '\n') {
            if (c == '\r') {
                char next;
                if (in.Read(&next, 1) == 1 && next != '\n')
                    in.Seek(-1, SeekOrigin::Current);
            }
            if (number == wanted)
                return true;
            ++number;
            line.clear();
            continue;
        }
        if (number == wanted) {
            // No file name is this long: the list is not one the compiler wrote.
            if (line.size() >= kMaxNodeLineLength)
                return false;
            line += c;
        }
    }
}

/// Raises EFOpenError unless `path` is a regular file: opening a FIFO in its place would wait
/// for a writer for ever, and a device is no nodelist.
void RequireRegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw EFOpenError("Cannot open file \"" + path + "\": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw EFOpenError("Cannot open file \"" + path + "\": not a regular file");
}

/// The nodelist line that starts at `offset` of the open file `path` of `size` bytes, with
/// every "_" replaced by a space, as UTF-8 text. Raises EReadError when no line starts there.
std::string ReadLineAt(BufferedStream& in, const std::string& path, int64_t size, int64_t offset) {
    const auto changed = [&](const std::string& why) {
        return EReadError("\"" + path + "\": no nodelist line at offset " + std::to_string(offset) +
                          " (" + why + "); the nodelist changed since the index was compiled");
    };
    if (offset >= size)
        throw changed("past the end of the file");
    // The entry's line must still start where the compile found it: at the file's start or
    // right after a line end, and not between the CR and the LF of one.
    char before = 0;
    if (offset > 0) {
        in.Seek(offset - 1, SeekOrigin::Beginning);
        if (in.Read(&before, 1) != 1 || (before != '\r' && before != '\n'))
            throw changed("not at the start of a line");
    } else {
        in.Seek(0, SeekOrigin::Beginning);
    }

    std::string line;
    char chunk[kLineReadBuffer];
    for (bool first = true;; first = false) {
        const size_t got = in.Read(chunk, sizeof chunk);
        if (first && before == '\r' && got > 0 && chunk[0] == '\n')
            throw changed("not at the start of a line");
        const char* begin = chunk;
        const char* end = chunk + got;
        const char* stop = std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
        line.append(begin, stop);
        if (line.size() > kMaxNodeLineLength)
            throw changed("no line end within " + std::to_string(kMaxNodeLineLength) + " bytes");
        if (stop != end || got < sizeof chunk)
            break;
    }
    std::replace(line.begin(), line.end(), '_', ' ');
    return DecodeText(line, kNodelistCharset);
}

/// Every line of "Runel.nls" in `directory`: the file names, in file-number order.
std::vector<std::string> ReadNodeFileNames(const std::string& directory) {
    const std::string listPath = directory + kNodeListFileName;
    RequireRegularFile(listPath);
    BufferedStream list(listPath, kNameListBuffer, fmOpenRead);
    std::vector<std::string> names;
    std::string name;
    while (names.size() <= UINT16_MAX && ReadTextLine(list, 0, name)) {
        names.push_back(name);
        name.clear();
    }
    return names;
}

std::string FieldOfLine(const std::string& directory, const NodeIndexEntry& entry, int n) {
    return NodeLineField(ReadNodeLine(directory, entry), n);
}

/// Orders `keys` ascending, and `order` with them, keeping the given order among equal keys
/// (least significant byte first, one counting pass per byte; bytes that are the same in
/// every key are skipped).
void StableRadixSort(std::vector<uint64_t>& keys, std::vector<uint32_t>& order, int keyBytes) {
    const size_t n = keys.size();
    std::vector<uint64_t> keysTmp(n);
    std::vector<uint32_t> orderTmp(n);
    for (int byte = 0; byte < keyBytes; ++byte) {
        const int shift = 8 * byte;
        size_t count[257] = {};
        for (uint64_t k : keys)
            ++count[((k >> shift) & 0xFF) + 1];
        if (std::any_of(std::begin(count), std::end(count), [n](size_t c) { return c == n; }))
            continue;
        for (int i = 1; i < 257; ++i)
            count[i] += count[i - 1];
        for (size_t i = 0; i < n; ++i) {
            const size_t to = count[(keys[i] >> shift) & 0xFF]++;
            keysTmp[to] = keys[i];
            orderTmp[to] = order[i];
        }
        keys.swap(keysTmp);
        order.swap(orderTmp);
    }
}

} // namespace

void EncodeNodeIndexEntry(const NodeIndexEntry& entry, uint8_t* out) {
    Put16(out + 0, entry.zone);
    Put16(out + 2, entry.net);
    Put16(out + 4, entry.node);
    Put16(out + 6, entry.point);
    Put32(out + 8, entry.nameHash);
    Put32(out + 12, entry.lineOffset);
    Put16(out + 16, entry.fileNumber);
}

NodeIndexEntry DecodeNodeIndexEntry(const uint8_t* p, const uint8_t* end) {
    if (end - p < static_cast<std::ptrdiff_t>(kNodeIndexEntrySize))
        throw EReadError("node index entry runs past the end of the data");
    NodeIndexEntry e;
    e.zone = Get16(p + 0);
    e.net = Get16(p + 2);
    e.node = Get16(p + 4);
    e.point = Get16(p + 6);
    e.nameHash = Get32(p + 8);
    e.lineOffset = Get32(p + 12);
    e.fileNumber = Get16(p + 16);
    return e;
}

void NodeIndex::clear() {
    std::vector<NodeIndexEntry>().swap(Entries_);
    std::vector<uint32_t>().swap(ByHash_);
    std::vector<uint32_t>().swap(ByAddr_);
}

void NodeIndex::Assign(std::vector<NodeIndexEntry> entries) {
    clear();
    Entries_ = std::move(entries);
    const size_t n = Entries_.size();
    std::vector<uint64_t> keys(n);
    ByHash_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        keys[i] = Entries_[i].nameHash;
        ByHash_[i] = static_cast<uint32_t>(i);
    }
    // Stable sorts of positions that start in index order, so equal keys stay in index order
    // and "first" and "last before" mean what they mean in a scan.
    StableRadixSort(keys, ByHash_, 4);
    ByAddr_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const NodeIndexEntry& e = Entries_[i];
        keys[i] = PackAddr(e.zone, e.net, e.node, e.point);
        ByAddr_[i] = static_cast<uint32_t>(i);
    }
    StableRadixSort(keys, ByAddr_, 8);
}

std::vector<size_t> NodeIndex::FindByNameHash(uint32_t hash) const {
    std::vector<size_t> result;
    auto it =
        std::lower_bound(ByHash_.begin(), ByHash_.end(), hash,
                         [this](uint32_t pos, uint32_t h) { return Entries_[pos].nameHash < h; });
    for (; it != ByHash_.end() && Entries_[*it].nameHash == hash; ++it)
        result.push_back(*it);
    return result;
}

std::pair<std::vector<uint32_t>::const_iterator, std::vector<uint32_t>::const_iterator>
NodeIndex::AddrRange(uint16_t zone, uint16_t net, uint16_t node, uint16_t point) const {
    const uint64_t key = PackAddr(zone, net, node, point);
    const auto addrOf = [this](uint32_t pos) {
        const NodeIndexEntry& e = Entries_[pos];
        return PackAddr(e.zone, e.net, e.node, e.point);
    };
    auto first = std::lower_bound(ByAddr_.begin(), ByAddr_.end(), key,
                                  [&](uint32_t pos, uint64_t k) { return addrOf(pos) < k; });
    auto last = std::upper_bound(first, ByAddr_.end(), key,
                                 [&](uint64_t k, uint32_t pos) { return k < addrOf(pos); });
    return {first, last};
}

size_t NodeIndex::FindByAddr(uint16_t zone, uint16_t net, uint16_t node, uint16_t point) const {
    auto [first, last] = AddrRange(zone, net, node, point);
    return first == last ? npos : *first;
}

size_t NodeIndex::FindLastByAddrBefore(uint16_t zone, uint16_t net, uint16_t node, uint16_t point,
                                       size_t before) const {
    auto [first, last] = AddrRange(zone, net, node, point);
    auto it = std::lower_bound(first, last, before,
                               [](uint32_t pos, size_t limit) { return pos < limit; });
    return it == first ? npos : *std::prev(it);
}

void LoadNodeIndex(const std::string& directory) {
    LoadNodeIndex(directory, LoadedNodeIndex);
}

void LoadNodeIndex(const std::string& directory, NodeIndex& index) {
    index.clear();
    std::vector<NodeIndexEntry> entries;
    try {
        const std::string path = directory + kNodeIndexFileName;
        RequireRegularFile(path);
        BufferedStream in(path, kIndexReadBuffer, fmOpenRead);
        const int64_t size = in.Size();
        const size_t count = static_cast<size_t>(size / kNodeIndexEntrySize);
        std::vector<uint8_t> bytes(count * kNodeIndexEntrySize);
        // The file may have shrunk since its size was taken; only whole entries count.
        const size_t got = in.Read(bytes.data(), bytes.size());
        const size_t whole = got / kNodeIndexEntrySize;
        entries.reserve(whole);
        const uint8_t* end = bytes.data() + whole * kNodeIndexEntrySize;
        for (const uint8_t* p = bytes.data(); p < end; p += kNodeIndexEntrySize)
            entries.push_back(DecodeNodeIndexEntry(p, end));
    } catch (const EFileError&) {
        // A missing or unreadable index is an empty one; the program works without it.
        return;
    } catch (const std::bad_alloc&) {
        return;
    }
    index.Assign(std::move(entries));
}

std::string ReadNodeLine(const std::string& directory, const NodeIndexEntry& entry) {
    std::string fileName;
    {
        const std::string listPath = directory + kNodeListFileName;
        RequireRegularFile(listPath);
        BufferedStream list(listPath, kNameListBuffer, fmOpenRead);
        if (!ReadTextLine(list, entry.fileNumber, fileName))
            throw EReadError("\"" + listPath + "\" has no line for file number " +
                             std::to_string(entry.fileNumber));
    }

    const std::string path = directory + fileName;
    RequireRegularFile(path);
    BufferedStream in(path, kLineReadBuffer, fmOpenRead);
    return ReadLineAt(in, path, in.Size(), entry.lineOffset);
}

std::string NodeLineField(const std::string& line, int n) {
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t comma = line.find(',', start);
        if (comma == std::string::npos)
            return std::string();
        start = comma + 1;
    }
    const size_t end = line.find(',', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string NodeSystemName(const std::string& directory, const NodeIndexEntry& entry) {
    return FieldOfLine(directory, entry, 2);
}

std::string NodeLocation(const std::string& directory, const NodeIndexEntry& entry) {
    return FieldOfLine(directory, entry, 3);
}

std::string NodeSysop(const std::string& directory, const NodeIndexEntry& entry) {
    return FieldOfLine(directory, entry, 4);
}

std::string NodePhone(const std::string& directory, const NodeIndexEntry& entry) {
    return FieldOfLine(directory, entry, 5);
}

uint32_t NodeNameHash(const std::string& name) {
    // The compiler hashes the nodelist's own bytes: the same bytes of the typed name find
    // them.
    return SquishHash(EncodeText(name, kNodelistCharset));
}

std::vector<FtnAddr> FindNodesByName(const std::string& name) {
    std::vector<FtnAddr> result;
    for (size_t pos : LoadedNodeIndex.FindByNameHash(NodeNameHash(name))) {
        const NodeIndexEntry& e = LoadedNodeIndex[pos];
        result.push_back(MakeAddr(e.zone, e.net, e.node, e.point));
    }
    return result;
}

const NodeIndexEntry* FindNodeByAddr(const FtnAddr& addr) {
    const size_t pos = LoadedNodeIndex.FindByAddr(addr.zone, addr.net, addr.node, addr.point);
    return pos == NodeIndex::npos ? nullptr : &LoadedNodeIndex[pos];
}

std::string FindNodeSysop(const std::string& directory, const FtnAddr& addr) {
    const NodeIndexEntry* e = FindNodeByAddr(addr);
    return e ? NodeSysop(directory, *e) : std::string();
}

std::vector<NodeNameMatch> FindNodesBySysopPart(const std::string& directory,
                                                const NodeIndex& index,
                                                const std::string& namePart) {
    const std::string part = Trim(namePart);
    if (part.empty())
        return {};
    // The positions of each file's entries, in the order their lines follow in the file.
    const std::vector<std::string> names = ReadNodeFileNames(directory);
    std::vector<std::vector<size_t>> byFile(names.size());
    for (size_t pos = 0; pos < index.size(); ++pos) {
        const uint16_t file = index[pos].fileNumber;
        if (file >= names.size())
            throw EReadError("\"" + directory + kNodeListFileName +
                             "\" has no line for file number " + std::to_string(file));
        byFile[file].push_back(pos);
    }
    std::vector<NodeNameMatch> exact, partial;
    for (size_t file = 0; file < names.size(); ++file) {
        std::vector<size_t>& positions = byFile[file];
        if (positions.empty())
            continue;
        std::stable_sort(positions.begin(), positions.end(), [&](size_t a, size_t b) {
            return index[a].lineOffset < index[b].lineOffset;
        });
        const std::string path = directory + names[file];
        RequireRegularFile(path);
        BufferedStream in(path, kIndexReadBuffer, fmOpenRead);
        const int64_t size = in.Size();
        for (size_t pos : positions) {
            std::string line = ReadLineAt(in, path, size, index[pos].lineOffset);
            const std::string sysop = NodeLineField(line, 4);
            if (EqualsIgnoringCase(sysop, part))
                exact.push_back({pos, std::move(line)});
            else if (FindIgnoringCase(sysop, part) != std::string::npos)
                partial.push_back({pos, std::move(line)});
        }
    }
    const auto inIndexOrder = [](const NodeNameMatch& a, const NodeNameMatch& b) {
        return a.Position < b.Position;
    };
    std::sort(exact.begin(), exact.end(), inIndexOrder);
    std::sort(partial.begin(), partial.end(), inIndexOrder);
    exact.insert(exact.end(), std::make_move_iterator(partial.begin()),
                 std::make_move_iterator(partial.end()));
    return exact;
}

std::vector<NodeNameMatch> ListNodeLines(const std::string& directory, const NodeIndex& index) {
    const std::vector<std::string> names = ReadNodeFileNames(directory);
    std::vector<std::vector<size_t>> byFile(names.size());
    for (size_t pos = 0; pos < index.size(); ++pos)
        if (index[pos].fileNumber < names.size())
            byFile[index[pos].fileNumber].push_back(pos);
    std::vector<NodeNameMatch> out;
    out.reserve(index.size());
    for (size_t file = 0; file < names.size(); ++file) {
        std::vector<size_t>& positions = byFile[file];
        if (positions.empty())
            continue;
        std::stable_sort(positions.begin(), positions.end(), [&](size_t a, size_t b) {
            return index[a].lineOffset < index[b].lineOffset;
        });
        const std::string path = directory + names[file];
        try {
            RequireRegularFile(path);
            BufferedStream in(path, kIndexReadBuffer, fmOpenRead);
            const int64_t size = in.Size();
            for (size_t pos : positions) {
                try {
                    out.push_back({pos, ReadLineAt(in, path, size, index[pos].lineOffset)});
                } catch (const EReadError&) {
                    // A line the file no longer holds is left out.
                }
            }
        } catch (const EFileError&) {
            // A nodelist that went away since the compile lists nothing.
        }
    }
    std::sort(out.begin(), out.end(),
              [](const NodeNameMatch& a, const NodeNameMatch& b) { return a.Position < b.Position; });
    return out;
}

NodeRegionMatch FindNodeAndRegion(const FtnAddr& addr, uint16_t region) {
    NodeRegionMatch match;
    const size_t node = LoadedNodeIndex.FindByAddr(addr.zone, addr.net, addr.node, addr.point);
    const size_t reg = LoadedNodeIndex.FindLastByAddrBefore(addr.zone, region, 0, 0, node);
    if (node != NodeIndex::npos)
        match.Node = &LoadedNodeIndex[node];
    if (reg != NodeIndex::npos)
        match.Region = &LoadedNodeIndex[reg];
    return match;
}
