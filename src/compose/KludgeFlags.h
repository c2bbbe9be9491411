// The FLAGS kludge of a message: the routing and file flags that travel in one control line
// of the form ^A"FLAGS" followed by the flag words, each preceded by one space.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/TextUtils.h"

/// The flag words of the FLAGS kludge that the attribute dialog sets, as bits of one word.
enum KludgeFlag : unsigned {
    kFlagLOK = 0x001, ///< locked message
    kFlagDIR = 0x002, ///< direct to destination
    kFlagIMM = 0x004, ///< immediate delivery
    kFlagZON = 0x008, ///< route through zonegate
    kFlagHUB = 0x010, ///< route through hub/host
    kFlagKFS = 0x020, ///< kill sent file
    kFlagTFS = 0x040, ///< truncate sent file
    kFlagCFM = 0x080, ///< return read receipt
    kFlagRRQ = 0x100, ///< return unpack receipt
    kFlagAS = 0x200,  ///< archive when sent
};

struct KludgeFlagWord {
    KludgeFlag Flag;
    const char* Word;
};

/// The flag words in the order they are written: LOK DIR IMM ZON HUB KFS TFS CFM RRQ A/S.
extern const std::array<KludgeFlagWord, 10> kKludgeFlagWrite;
/// The flag words in the order a FLAGS line is tested for them: ZON HUB IMM DIR KFS TFS RRQ
/// CFM LOK A/S.
extern const std::array<KludgeFlagWord, 10> kKludgeFlagRead;

/// True when the first 6 characters of `line`, upper-cased, are ^A followed by "FLAGS".
bool IsFlagsKludge(const std::string& line);
/// The index of the first FLAGS line of `kludges`, -1 when there is none.
int FindFlagsKludge(const StringList& kludges);

/// The flags whose words occur anywhere in the first FLAGS line of `kludges` (compared
/// upper-cased), in the order of kKludgeFlagRead. Empty when there is no FLAGS line.
std::vector<KludgeFlag> ReadKludgeFlags(const StringList& kludges);
/// The same as one word of KludgeFlag bits.
unsigned KludgeFlagBits(const StringList& kludges);

/// One space and the word of every flag set in `flags`, in the order of kKludgeFlagWrite
/// (" DIR KFS"); empty when none is set.
std::string KludgeFlagsText(unsigned flags);
/// Deletes the first FLAGS line of `kludges` (only that one) and, when `flags` is not 0,
/// inserts ^A "FLAGS" + KludgeFlagsText(flags) as the first line.
void WriteKludgeFlags(StringList& kludges, unsigned flags);
