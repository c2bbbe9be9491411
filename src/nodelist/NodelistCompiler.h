// The nodelist compiler: reads nodelists and pointlists and writes the node index files
// "Runel.nls" and "Runel.ndx" (see NodeIndex.h for both formats).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/TextUtils.h"
#include "nodelist/NodeIndex.h"

class Stream;

/// Told before every line: how far through the file the compile is (0 to 100, rounded; 0 for
/// an empty file) and the full path of the file.
using NodelistProgress = std::function<void(int percent, const std::string& path)>;

/// A nodelist line the compiler left out of the index.
struct NodelistSkippedLine {
    std::string File;   ///< full path of the nodelist file
    size_t Line = 0;    ///< 1-based line number
    std::string Reason; ///< what is wrong, UTF-8; quoted input has control bytes escaped
};

/// What one compile wrote.
struct NodelistCompileResult {
    size_t Files = 0;   ///< lines of "Runel.nls"
    size_t Entries = 0; ///< entries of "Runel.ndx"
    /// Every line left out, in compile order.
    std::vector<NodelistSkippedLine> Skipped;
    /// False when lines were skipped and none was indexed: the previous index files were
    /// kept as they were rather than replaced by an empty index.
    bool Written = true;
};

/// Compiles every file of `directory` (a "/" is appended when missing) matching one of
/// `masks` into "Runel.nls" and "Runel.ndx" there. Masks are file-name patterns relative to
/// the directory, matched without regard to ASCII case ("*" any run, "?" one character; a
/// trailing ".*" also matches a name without extension); surrounding blanks are removed and
/// empty masks skipped. A mask may name a subdirectory ("points/*.pvt"); the wildcard part is
/// its last component. Files are compiled mask by mask, the files of one mask in name order;
/// a file matched by two masks is compiled twice. Dot files and anything but regular files
/// are not listed.
///
/// A line whose number or "Boss" address cannot be read is left out and listed in the
/// result's Skipped, and so are the systems whose address depends on it (see
/// CompileNodelistFile); the rest of the file and every other file are indexed.
///
/// Both files are written under temporary names and renamed into place only when the whole
/// compile succeeded, so a failed compile leaves the previous index untouched; so does a
/// compile in which every line that listed a system was skipped (Written is then false).
/// Raises EFOpenError when a listed file cannot be opened (also when a mask matches one of
/// the index files themselves), EFCreateError or EWriteError when the index cannot be
/// written.
NodelistCompileResult CompileNodelist(std::string directory, const StringList& masks,
                                      const NodelistProgress& progress = {});

/// Appends the entries of the nodelist file `path` to `index`, each carrying `fileNumber`.
/// Returns the number of entries written. A line ParseNodelistLine cannot read is left out
/// and appended to `skipped` (when given) with the path and its 1-based line number. The
/// systems listed after it whose address it would have set (the nodes of a net whose "Host"
/// line was skipped, the points of a skipped "Boss" or node line) are left out too, because
/// they would enter the index under another system's address; the reason of the skipped
/// line says how many. Raises EFOpenError when the file cannot be opened.
size_t CompileNodelistFile(const std::string& path, Stream& index, uint16_t fileNumber,
                           const NodelistProgress& progress = {},
                           std::vector<NodelistSkippedLine>* skipped = nullptr);

/// What the earlier lines of a file leave for the later ones besides the running entry.
/// Start every file with a fresh one.
struct NodelistParseState {
    /// Set by a "Boss" line and cleared by a "Zone", "Region" or "Host" line. While it is set,
    /// a line with no keyword or with "Pvt", "Hold" or "Down" lists a point of the boss (as
    /// "Point" does) instead of a node of the boss's net.
    bool InBossSection = false;

    /// The parts of the running address, most significant last.
    enum class AddrPart : uint8_t { None, Node, Net, Zone };
    /// The most significant part of the running address that an unreadable line should
    /// have set: a bad "Zone" line leaves the zone unknown until the next good one, a bad
    /// "Region", "Host" or "Boss" line the net, a bad node line the node. None when the
    /// running address is whole.
    AddrPart Unknown = AddrPart::None;
    /// Set by the last call when its line describes a system whose address takes a part
    /// that is Unknown; the call then returned false.
    bool Orphan = false;
};

/// Updates the running entry from one nodelist line; true when the line describes a system
/// (which the caller writes when zone and net are not 0) and no part of its address is
/// unknown (see NodelistParseState). Sets the sysop name hash for every line that is neither
/// blank nor a comment. A "Boss" address without a zone keeps the entry's zone. Raises
/// EConvertError when the keyword's number or a "Boss" address cannot be read; the entry's
/// address is then unchanged and `state` records the part the line should have set.
bool ParseNodelistLine(std::string_view line, NodeIndexEntry& entry, NodelistParseState& state);
/// The same for a line read on its own, outside any "Boss" section.
bool ParseNodelistLine(std::string_view line, NodeIndexEntry& entry);

/// True when `name` matches the wildcard `mask`, ASCII case ignored (as CompileNodelist
/// matches file names).
bool MatchNodelistMask(std::string_view mask, std::string_view name);
