/*
 * Turns composer fields into a stored message and adds the control lines, tearline and origin line
 * around its text. A new message passes through InitComposerMessage and AppendTearAndOrigin when
 * the composer is first activated, and through StoreFields when it is sent; StoreFields fills in
 * the addresses before AddSendKludges reads them. Recipient completion and block reading or
 * writing work on plain values and do not touch a message. The longer overloads take the time,
 * random source, node index and address book as arguments, while the short ones pass in the clock
 * or the program's globals.
 */
#include "compose/ComposerRules.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "addressbook/Contact.h"
#include "compose/MsgIdSerials.h"
#include "config/Config.h"
#include "model/Errors.h"
#include "model/FtnDates.h"
#include "model/MessageBase.h"
#include "model/Utf8.h"
#include "nodelist/NodeIndex.h"

// The tearline and the PID name the system the program was built for.
#if defined(__linux__)
#define RUNEL_PLATFORM_NAME "Linux"
#elif defined(__FreeBSD__)
#define RUNEL_PLATFORM_NAME "FreeBSD"
#elif defined(__APPLE__)
#define RUNEL_PLATFORM_NAME "macOS"
#else
#define RUNEL_PLATFORM_NAME "Unix"
#endif
// Adjacent literals are joined at compile time, so RUNEL_PLATFORM_NAME has to stay a string
// literal. The program name and version are spelled out again in kProgramId; change both together
// or the tearline and the PID disagree.
const char* const kTearline = "--- Runel v0.15b/" RUNEL_PLATFORM_NAME;
const char* const kDefaultOrigin = "You want the Best FTN editor? - Use Runel!";
const char* const kProgramId = "Runel v0.15b/" RUNEL_PLATFORM_NAME;
const char* const kForwardCaptionPrefix = "Forward message to area ";
const char* const kInvalidAddressText = "Invalid Address!!!  Reenter address, Please!";
const char* const kBlockCutFrom = "[==== Cut from here ====]";
const char* const kBlockCutTo = "[===== Cut to here =====]";
const char* const kNulInTextError = "The message text holds a NUL byte";

namespace {

// The leading ^A is what makes a line a control line. StoreFields replaces the same byte at the
// start of body lines, so the lines built here go to Kludges and never through Body.
std::string Kludge(const std::string& text) {
    return "\x01" + text;
}

/// The area of the message's base, or null.
const Area* MessageArea(const Message& msg) {
    return msg.Base != nullptr ? msg.Base->Echo : nullptr;
}

/// Reads a run of decimal digits at `pos` into `value`; false when the run does not fit 16
/// bits. `pos` moves past the run; `found` tells whether there was one.
bool ReadNumber(const std::string& text, size_t& pos, uint16_t& value, bool& found) {
    found = false;
    unsigned long n = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        n = n * 10 + unsigned(text[pos] - '0');
        // Tested after each digit, so n is at most 65535 before the next multiplication and cannot
        // overflow however long the run is. "65535" passes; "65536" fails on its last digit with
        // `value` unchanged.
        if (n > 0xFFFF)
            return false;
        found = true;
        ++pos;
    }
    // Without digits `value` keeps what it held. ExpandShortAddress relies on this to keep the
    // sender's node for ".3".
    if (found)
        value = uint16_t(n);
    return true;
}

} // namespace

std::string MsgSerialText(uint32_t serial) {
    char buf[16];
    // Zero padding keeps the width fixed: 0x1a2b gives "00001a2b".
    std::snprintf(buf, sizeof buf, "%08x", unsigned(serial));
    return buf;
}

std::string TzUtcText(int minutes) {
    // The sign is taken off before dividing, since / and % would each carry it: -90 becomes 90,
    // then "-" "01" "30". It also keeps the minus for offsets under an hour, -30 giving "-0030".
    const int magnitude = minutes < 0 ? -minutes : minutes;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02d%02d", minutes < 0 ? "-" : "", magnitude / 60,
                  magnitude % 60);
    return buf;
}

// Lines are only appended and existing ones are not looked for, so a second call on the same
// message duplicates them all.
void AddSendKludges(Message& msg, uint32_t msgIdSerial, int utcOffsetMinutes) {
    StringList& k = msg.Kludges;
    const Area* area = MessageArea(msg);
    // Only netmail is routed by address; echomail and local mail carry no routing lines (the
    // recipient address of echomail is the sender's own).
    if (area != nullptr && area->AreaType == kAreaNetmail) {
        if (msg.FromAddr.point != 0)
            k.push_back(Kludge("FMPT " + std::to_string(msg.FromAddr.point)));
        if (msg.ToAddr.point != 0)
            k.push_back(Kludge("TOPT " + std::to_string(msg.ToAddr.point)));
        // INTL names the destination first and the origin second.
        k.push_back(Kludge("INTL " + AddrToStr3D(msg.ToAddr) + " " + AddrToStr3D(msg.FromAddr)));
    }
    k.push_back(Kludge("MSGID: " + AddrToFtnStr(msg.FromAddr) + " " + MsgSerialText(msgIdSerial)));
    if (!msg.ReplyMsgId.empty())
        k.push_back(Kludge("REPLY: " + msg.ReplyMsgId));
    // The charset the message is actually stored in.
    k.push_back(Kludge("CHRS: " + ChrsKludgeValue(msg.WriteCharset())));
    k.push_back(Kludge("TZUTC: " + TzUtcText(utcOffsetMinutes)));
    k.push_back(Kludge(std::string("PID: ") + kProgramId));
}

void AddSendKludges(Message& msg, DateTime now) {
    // The serial comes from DateWritten and the offset from `now`. StoreFields does not set
    // DateWritten, so it must hold its value before the send.
    AddSendKludges(msg, NextMsgIdSerial(msg.DateWritten), UtcOffsetMinutes(now));
}

void AddSendKludges(Message& msg) {
    AddSendKludges(msg, Now());
}

std::string OriginText(const Area& area, const StringList& origins, const RandomSource& random) {
    std::string text = area.Origin.empty() ? std::string(kDefaultOrigin) : area.Origin;
    if ((area.AreaFlags & kFlagRandomOrigin) != 0 && !origins.empty()) {
        const int count = int(origins.size());
        int index = random ? random(count) : Random(count);
        // A supplied random source may return anything; an index outside 0..count-1 falls back to
        // the first entry instead of reading past the list.
        if (index < 0 || index >= count)
            index = 0;
        text = origins[size_t(index)];
    }
    return text;
}

std::string OriginLine(const std::string& text, const FtnAddr& fromAddr) {
    return " * Origin: " + text + " (" + AddrToFtnStr(fromAddr, false) + ")";
}

void AppendTearAndOrigin(StringList& lines, const Area& area, const FtnAddr& fromAddr,
                         const StringList& origins, const RandomSource& random) {
    lines.emplace_back();
    lines.emplace_back(kTearline);
    if ((area.AreaFlags & kFlagAddOrigin) != 0)
        lines.push_back(OriginLine(OriginText(area, origins, random), fromAddr));
}

void InitComposerMessage(Message& msg, const Profile* user) {
    // Done before the area check so that a message without a base still gets a sender name.
    if (msg.FromName.empty() && user != nullptr)
        msg.SetFromName(user->UserName);
    const Area* area = msg.Base != nullptr ? msg.Base->Echo : nullptr;
    if (area == nullptr)
        return;
    if (area->Aka != nullptr)
        msg.FromAddr = *area->Aka;
    // The exact spelling matters: FirstEmptyField lets the recipient address stay empty only for
    // "All".
    if (msg.ToName.empty() && area->AreaType == kAreaEchomail)
        msg.SetToName("All");
}

std::string ComposerCaption(const std::string& prefix, const Area& area) {
    return prefix + area.Name + " - (" + area.Tag + ")";
}

ComposerField FirstEmptyField(const ComposerFields& fields) {
    if (fields.FromName.empty())
        return ComposerField::FromName;
    if (fields.FromAddr.empty())
        return ComposerField::FromAddr;
    if (fields.ToName.empty())
        return ComposerField::WhomName;
    // The comparison is case-sensitive, so "all" with an empty address still puts the focus on the
    // address.
    if (fields.ToAddr.empty() && fields.ToName != "All")
        return ComposerField::WhomAddr;
    if (fields.Subject.empty())
        return ComposerField::Subject;
    return ComposerField::Editor;
}

void StoreFields(Message& msg, const ComposerFields& fields, bool addSendKludges, DateTime now) {
    // A NUL would end the stored text early (both formats end it with one), silently losing
    // everything after it; refused before anything changes.
    for (const std::string& line : fields.Lines)
        if (line.find('\0') != std::string::npos)
            throw EMessageTextError(kNulInTextError);
    msg.SetFromName(fields.FromName);
    msg.SetToName(fields.ToName);
    // Parse into a fresh record: a failed parse must not leave a half-read sender address.
    FtnAddr from;
    // If this throws, the two names are already replaced, but the addresses, subject, body,
    // attributes and kludges of `msg` are still the old ones.
    StrToAddr(fields.FromAddr, from);
    msg.FromAddr = from;
    FtnAddr to;
    try {
        StrToAddr(fields.ToAddr, to);
    } catch (const EConvertError&) {
        // A failed parse may have filled part of `to`; resetting the zone is enough, because the
        // zone alone decides below whether the address is used.
        to.zone = UnknownZone;
    }
    // Falls back to the sender address, so FromAddr must be assigned first.
    msg.ToAddr = to.zone == UnknownZone ? msg.FromAddr : to;
    msg.SetSubject(fields.Subject);
    msg.Body = fields.Lines;
    // Typed or piped text never makes a control line.
    for (std::string& line : msg.Body)
        if (!line.empty() && line[0] == '\x01')
            line[0] = '@';
    const Area* area = MessageArea(msg);
    if (area != nullptr && area->AreaType == kAreaEchomail) {
        // The tossers export echomail only when it is stored local and not yet sent.
        msg.Attr = static_cast<uint16_t>((msg.Attr | kAttrLocal) & ~kAttrSent);
    }
    // Last, because FMPT, TOPT, INTL and MSGID are built from the addresses stored above.
    if (addSendKludges)
        AddSendKludges(msg, now);
}

void StoreFields(Message& msg, const ComposerFields& fields, bool addSendKludges) {
    StoreFields(msg, fields, addSendKludges, Now());
}

bool LookupNickName(const std::string& text, const std::vector<std::unique_ptr<Contact>>& book,
                    Recipient& result) {
    if (text.empty())
        return false;
    const Contact* found = nullptr;
    // The loop runs on after a match, so with duplicate nicknames the later entry wins. Null
    // entries are skipped.
    for (const auto& rec : book)
        if (rec && EqualsIgnoringCase(rec->NikName, text))
            found = rec.get();
    if (found == nullptr)
        return false;
    result.Name = found->FirstName + " " + found->LastName;
    result.Addr = AddrToStr(found->FidoAddr);
    return true;
}

size_t UnencodableCharacters(const ComposerFields& fields, const std::string& charset) {
    size_t count = CountUnencodable(fields.FromName, charset) +
                   CountUnencodable(fields.ToName, charset) +
                   CountUnencodable(fields.Subject, charset);
    for (const std::string& line : fields.Lines)
        count += CountUnencodable(line, charset);
    return count;
}

size_t UnencodableCharacters(const Message& msg) {
    const std::string charset = msg.WriteCharset();
    size_t count = CountUnencodable(msg.FromName, charset) +
                   CountUnencodable(msg.ToName, charset) + CountUnencodable(msg.Subject, charset);
    // Iterates over pointers because a braced list of the StringLists themselves would copy all
    // three.
    for (const StringList* list : {&msg.Kludges, &msg.Body, &msg.Tail})
        for (const std::string& line : *list)
            count += CountUnencodable(line, charset);
    return count;
}

bool IsShortAddress(const std::string& text) {
    return !text.empty() && (text[0] == '.' || (text[0] >= '0' && text[0] <= '9'));
}

bool ExpandShortAddress(const std::string& text, const std::string& fromAddr, FtnAddr& result) {
    FtnAddr a;
    try {
        StrToAddr(fromAddr, a);
    } catch (const EConvertError&) {
        return false;
    }
    // Zone and net are taken from the sender, so an unknown sender address gives nothing to expand
    // against.
    if (a.zone == UnknownZone)
        return false;
    a.domain.clear();
    size_t pos = 0;
    bool found = false;
    if (!ReadNumber(text, pos, a.node, found))
        return false;
    if (pos < text.size() && text[pos] == '.')
        ++pos;
    uint16_t point = 0;
    if (!ReadNumber(text, pos, point, found))
        return false;
    // `a` still holds the sender's own point, which must not carry over. From 2:5020/100.5, "150"
    // gives 2:5020/150, "150.7" gives 2:5020/150.7 and ".3" gives 2:5020/100.3.
    a.point = found ? point : 0;
    result = a;
    return true;
}

bool RecipientAddressList(const std::string& ansiName, const NodeIndex& index, StringList& addrs) {
    if (index.empty())
        return false;
    addrs.clear();
    // Entries are matched by hash alone; the name itself is not compared. When nothing matches,
    // `addrs` ends up empty and the result is still true, so the composer's old list is cleared.
    for (size_t pos : index.FindByNameHash(NodeNameHash(ansiName))) {
        const NodeIndexEntry& e = index[pos];
        addrs.push_back(AddrToStr(MakeAddr(e.zone, e.net, e.node, e.point)));
    }
    return true;
}

bool CompleteRecipient(const std::string& whomName, const std::string& fromAddr,
                       const NodeIndex& index, const std::string& nodelistDir,
                       const std::vector<std::unique_ptr<Contact>>& book, bool checkNickName,
                       Recipient& result) {
    // This branch returns either way, so a nickname that starts with a digit or "." is never
    // looked up in the address book.
    if (IsShortAddress(whomName)) {
        FtnAddr a;
        if (!ExpandShortAddress(whomName, fromAddr, a))
            return false;
        std::string sysop;
        const size_t pos = index.FindByAddr(a.zone, a.net, a.node, a.point);
        // An address missing from the index is still completed, with an empty name.
        if (pos != NodeIndex::npos) {
            try {
                sysop = NodeSysop(nodelistDir, index[pos]);
            } catch (const Exception&) {
                // A nodelist changed or gone since the compile: leave the fields alone.
                return false;
            }
        }
        result.Name = ShortStr(sysop);
        result.Addr = AddrToStr(a);
        return true;
    }
    if (!checkNickName)
        return false;
    return LookupNickName(whomName, book, result);
}

bool CompleteRecipient(const std::string& whomName, const std::string& fromAddr,
                       Recipient& result) {
    return CompleteRecipient(whomName, fromAddr, LoadedNodeIndex, NodelistDir, AddressBook,
                             CheckNickName, result);
}

void DefuseTextLine(std::string& line) {
    if (!line.empty() && line[0] == '\x01')
        line[0] = '@';
    // compare() clips to the line's length, so short and empty lines are fine and a bare "---" is
    // left alone. "--- Runel" becomes "-+- Runel" and " * Origin: x" becomes " + Origin: x", so
    // quoted text cannot pass for the tearline or origin line AppendTearAndOrigin adds.
    if (line.compare(0, 4, "--- ") == 0)
        line[1] = '+';
    if (line.compare(0, 3, " * ") == 0)
        line[1] = '+';
}

StringList ReadBlockLines(const StringList& storedLines) {
    std::string all;
    for (const std::string& stored : storedLines)
        all += stored;
    // A text file of today is UTF-8; one that is not is read in the DOS code page.
    const bool utf8 = IsValidUtf8(all);
    StringList lines;
    lines.reserve(storedLines.size() + 2);
    lines.emplace_back(kBlockCutFrom);
    for (const std::string& stored : storedLines) {
        std::string line = utf8 ? stored : DecodeText(stored, kProgramDefaultCharset);
        DefuseTextLine(line);
        lines.push_back(std::move(line));
    }
    lines.emplace_back(kBlockCutTo);
    return lines;
}

StringList WriteBlockLines(const StringList& textLines) {
    StringList lines;
    lines.reserve(textLines.size());
    for (const std::string& text : textLines) {
        // Works on a copy, so the text selected in the editor keeps its original lines.
        std::string line = text;
        DefuseTextLine(line);
        lines.push_back(std::move(line));
    }
    return lines;
}

StringList ReadTextFileLines(const std::string& path) {
    // The lines come back as stored; ReadBlockLines does the decoding and defusing.
    return ReadStoredFileLines(path);
}

void WriteTextFileLines(const std::string& path, const StringList& lines) {
    WriteStoredFileLines(path, lines);
}
