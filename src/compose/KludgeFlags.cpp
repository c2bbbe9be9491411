// The FLAGS kludge of a message.
#include "compose/KludgeFlags.h"

namespace {

// The literal is split because a hex escape takes every hex digit after it: joined, the F of FLAGS
// would become part of the escape.
const char kFlagsPrefix[] = "\x01"
                            "FLAGS";

} // namespace

const std::array<KludgeFlagWord, 10> kKludgeFlagWrite = {{
    {kFlagLOK, "LOK"},
    {kFlagDIR, "DIR"},
    {kFlagIMM, "IMM"},
    {kFlagZON, "ZON"},
    {kFlagHUB, "HUB"},
    {kFlagKFS, "KFS"},
    {kFlagTFS, "TFS"},
    {kFlagCFM, "CFM"},
    {kFlagRRQ, "RRQ"},
    {kFlagAS, "A/S"},
}};

// This order is also the order of the results of ReadKludgeFlags and of the flag words in
// AttrText, so moving an entry changes both.
const std::array<KludgeFlagWord, 10> kKludgeFlagRead = {{
    {kFlagZON, "ZON"},
    {kFlagHUB, "HUB"},
    {kFlagIMM, "IMM"},
    {kFlagDIR, "DIR"},
    {kFlagKFS, "KFS"},
    {kFlagTFS, "TFS"},
    {kFlagRRQ, "RRQ"},
    {kFlagCFM, "CFM"},
    {kFlagLOK, "LOK"},
    {kFlagAS, "A/S"},
}};

bool IsFlagsKludge(const std::string& line) {
    // sizeof counts the closing zero byte, hence the 1 taken off.
    constexpr size_t n = sizeof(kFlagsPrefix) - 1;
    if (line.size() < n)
        return false;
    // Only the line is upper-cased, so the prefix itself must stay in capitals.
    for (size_t i = 0; i < n; ++i)
        if (UpperAscii(line[i]) != kFlagsPrefix[i])
            return false;
    return true;
}

int FindFlagsKludge(const StringList& kludges) {
    for (size_t i = 0; i < kludges.size(); ++i)
        if (IsFlagsKludge(kludges[i]))
            return static_cast<int>(i);
    return -1;
}

std::vector<KludgeFlag> ReadKludgeFlags(const StringList& kludges) {
    std::vector<KludgeFlag> flags;
    const int index = FindFlagsKludge(kludges);
    if (index < 0)
        return flags;
    std::string upper = kludges[static_cast<size_t>(index)];
    for (char& c : upper)
        c = UpperAscii(c);
    // A plain substring search: the words need no spaces between them, so "IMMDIR" gives both IMM
    // and DIR.
    for (const KludgeFlagWord& w : kKludgeFlagRead)
        if (upper.find(w.Word) != std::string::npos)
            flags.push_back(w.Flag);
    return flags;
}

unsigned KludgeFlagBits(const StringList& kludges) {
    unsigned bits = 0;
    for (KludgeFlag flag : ReadKludgeFlags(kludges))
        bits |= flag;
    return bits;
}

std::string KludgeFlagsText(unsigned flags) {
    std::string text;
    // For 0x022 this gives " DIR KFS"; bits without a table entry add nothing.
    for (const KludgeFlagWord& w : kKludgeFlagWrite)
        if ((flags & w.Flag) != 0)
            text += std::string(" ") + w.Word;
    return text;
}

void WriteKludgeFlags(StringList& kludges, unsigned flags) {
    const int index = FindFlagsKludge(kludges);
    // The old line goes as a whole, so any word on it that `flags` does not cover is lost. It is
    // erased before the insert below, which would shift its index.
    if (index >= 0)
        kludges.erase(kludges.begin() + index);
    const std::string text = KludgeFlagsText(flags);
    if (!text.empty())
        kludges.insert(kludges.begin(), kFlagsPrefix + text);
}
