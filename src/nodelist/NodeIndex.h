// The node index: the compiled list of every system of the nodelists, held in memory whole,
// and the operations that fetch a system's text fields back from its nodelist line.
//
// Files of this folder:
//   NodeIndex.{h,cpp}  the 18-byte entry, the two index files, the in-memory index, its
//                      look-ups and the nodelist line reader
//   NodelistCompiler.{h,cpp}  the nodelist compiler that writes the two index files
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/FtnAddr.h"

/// The charset of nodelists and pointlists (their ASCII is a subset): what their lines are
/// read in and what the sysop-name hash is computed on.
inline constexpr const char kNodelistCharset[] = "CP866";

/// Names of the two index files inside the nodelist directory.
inline constexpr const char* kNodeListFileName = "Runel.nls";
inline constexpr const char* kNodeIndexFileName = "Runel.ndx";

/// A stored line longer than this is not a nodelist line: the file was replaced since the
/// compile, and ReadNodeLine says so instead of reading on.
constexpr size_t kMaxNodeLineLength = 4096;

/// One listed system. Stored in "Runel.ndx" as 18 bytes, little-endian, no gaps:
///
///   OFFSET SIZE FIELD
///        0    2 zone
///        2    2 net          (for a region line: the region number)
///        4    2 node         (0 for zone, region and host lines)
///        6    2 point        (0 except for point lines)
///        8    4 nameHash     SquishHash of the sysop field's bytes (CP866), "_" read as " "
///       12    4 lineOffset   byte offset of the line's first character in its file
///       16    2 fileNumber   0-based line of "Runel.nls" naming the file
struct NodeIndexEntry {
    uint16_t zone = 0;
    uint16_t net = 0;
    uint16_t node = 0;
    uint16_t point = 0;
    uint32_t nameHash = 0;
    uint32_t lineOffset = 0;
    uint16_t fileNumber = 0;

    bool operator==(const NodeIndexEntry&) const = default;
};

constexpr size_t kNodeIndexEntrySize = 18;
static_assert(sizeof(NodeIndexEntry::zone) + sizeof(NodeIndexEntry::net) +
                      sizeof(NodeIndexEntry::node) + sizeof(NodeIndexEntry::point) +
                      sizeof(NodeIndexEntry::nameHash) + sizeof(NodeIndexEntry::lineOffset) +
                      sizeof(NodeIndexEntry::fileNumber) ==
                  kNodeIndexEntrySize,
              "the stored entry is 18 bytes");

/// Writes the 18 stored bytes of `entry` to `out`.
void EncodeNodeIndexEntry(const NodeIndexEntry& entry, uint8_t* out);
/// Reads one entry from [p, end); raises EReadError when fewer than 18 bytes remain.
NodeIndexEntry DecodeNodeIndexEntry(const uint8_t* p, const uint8_t* end);

/// The in-memory index: the entries in file order plus tables, built when the entries are
/// assigned, that answer the look-ups by name hash and by address without a scan. Every
/// look-up gives the answer the linear scan in index order would give.
class NodeIndex {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);
    using const_iterator = std::vector<NodeIndexEntry>::const_iterator;

    bool empty() const { return Entries_.empty(); }
    size_t size() const { return Entries_.size(); }
    const NodeIndexEntry& operator[](size_t i) const { return Entries_[i]; }
    const_iterator begin() const { return Entries_.begin(); }
    const_iterator end() const { return Entries_.end(); }
    const std::vector<NodeIndexEntry>& Entries() const { return Entries_; }

    /// Empties the index and releases its memory.
    void clear();
    /// Replaces the entries (kept in the given order) and rebuilds the look-up tables.
    void Assign(std::vector<NodeIndexEntry> entries);

    /// Positions of every entry whose name hash is `hash`, ascending.
    std::vector<size_t> FindByNameHash(uint32_t hash) const;
    /// Position of the first entry with this zone, net, node and point; npos when none.
    size_t FindByAddr(uint16_t zone, uint16_t net, uint16_t node, uint16_t point) const;
    /// Position of the last entry with this zone, net, node and point that lies before
    /// position `before` (npos: anywhere); npos when none.
    size_t FindLastByAddrBefore(uint16_t zone, uint16_t net, uint16_t node, uint16_t point,
                                size_t before) const;

private:
    std::vector<NodeIndexEntry> Entries_;
    /// Positions ordered by name hash, equal hashes in index order.
    std::vector<uint32_t> ByHash_;
    /// Positions ordered by zone, net, node and point, equal addresses in index order.
    std::vector<uint32_t> ByAddr_;

    std::pair<std::vector<uint32_t>::const_iterator, std::vector<uint32_t>::const_iterator>
    AddrRange(uint16_t zone, uint16_t net, uint16_t node, uint16_t point) const;
};

/// The node index of the run: empty until LoadNodeIndex; emptied by ResetConfig
/// (LoadedNodeIndex.clear()) and released by FreeConfig the same way. Main thread only.
extern NodeIndex LoadedNodeIndex;

/// Loads `directory` + "Runel.ndx" (plain concatenation) into LoadedNodeIndex: file size / 18
/// entries, a trailing partial entry ignored. A missing or unreadable file, or anything but a
/// regular file (a FIFO would stall the start), leaves LoadedNodeIndex empty; never raises.
void LoadNodeIndex(const std::string& directory);
/// The same into `index`, for callers that keep their own.
void LoadNodeIndex(const std::string& directory, NodeIndex& index);

/// The nodelist line of `entry` in UTF-8 (decoded from CP866) with every "_" replaced by a
/// space. The file is
/// the one named on line `entry.fileNumber` of `directory` + "Runel.nls"; the line is read
/// from `entry.lineOffset` up to its CR, LF or the end of the file. Raises EFOpenError when
/// "Runel.nls" or the nodelist file cannot be opened or is not a regular file, EReadError when
/// "Runel.nls" has no such line or no nodelist line starts at the offset any more (the file
/// changed since the compile: offset past its end, not at a line start, or no line end within
/// kMaxNodeLineLength bytes).
std::string ReadNodeLine(const std::string& directory, const NodeIndexEntry& entry);
/// The field after the n-th comma of `line`, up to the next comma or the end (n = 0: the
/// first field); empty when the line has fewer commas.
std::string NodeLineField(const std::string& line, int n);
/// Fields 2 to 5 of the entry's line: system name, location, sysop, phone. Raise as
/// ReadNodeLine does.
std::string NodeSystemName(const std::string& directory, const NodeIndexEntry& entry);
std::string NodeLocation(const std::string& directory, const NodeIndexEntry& entry);
std::string NodeSysop(const std::string& directory, const NodeIndexEntry& entry);
std::string NodePhone(const std::string& directory, const NodeIndexEntry& entry);

// Look-ups of the composer and the address book over LoadedNodeIndex. Returned pointers are valid
// until LoadedNodeIndex is next loaded or cleared.

/// The name hash of a typed (UTF-8) name: SquishHash of its CP866 bytes (best fit), the bytes
/// the compiler hashes, so that indexes compiled before still answer. The hash folds the
/// case of A to Z only.
uint32_t NodeNameHash(const std::string& name);
/// The addresses (empty domain) of every entry whose name hash is that of `name`, in
/// index order.
std::vector<FtnAddr> FindNodesByName(const std::string& name);
/// The first entry with the zone, net, node and point of `addr` (domain ignored); null when
/// none.
const NodeIndexEntry* FindNodeByAddr(const FtnAddr& addr);
/// NodeSysop of FindNodeByAddr(addr); empty when no entry matches. Raises as ReadNodeLine.
std::string FindNodeSysop(const std::string& directory, const FtnAddr& addr);

/// One system found by a part of its sysop's name.
struct NodeNameMatch {
    size_t Position = 0; ///< position of the entry in the index searched
    std::string Line;    ///< its nodelist line, as ReadNodeLine gives it
};
/// Every entry of `index` whose sysop (NodeLineField 4 of its line as ReadNodeLine gives it)
/// contains `namePart` (UTF-8, surrounding blanks removed), letters compared without regard
/// to case (EqualsIgnoringCase: Latin, Cyrillic and every other script). The entries whose whole
/// sysop equals the part come first, then the rest, each group in index order. An empty part
/// finds nothing. Each nodelist file is opened once and its lines read in offset order (not
/// the name hash: a part has none); raises as ReadNodeLine when a file or a line cannot be
/// read.
std::vector<NodeNameMatch> FindNodesBySysopPart(const std::string& directory,
                                                const NodeIndex& index,
                                                const std::string& namePart);

/// The nodelist line of every entry of `index` that can still be read, in index order; each
/// nodelist file is opened once. A file or a line that cannot be read is left out.
std::vector<NodeNameMatch> ListNodeLines(const std::string& directory, const NodeIndex& index);

/// What the address book takes from one scan of the index for a contact's address.
struct NodeRegionMatch {
    /// The first entry with the address's zone, net, node and point; null when none.
    const NodeIndexEntry* Node = nullptr;
    /// The region entry (same zone, net = region, node 0, point 0) a scan in index order
    /// that stops at Node sees last; null when none.
    const NodeIndexEntry* Region = nullptr;
};
/// The scan of the address book: Node, and Region for `region` before it.
NodeRegionMatch FindNodeAndRegion(const FtnAddr& addr, uint16_t region);
