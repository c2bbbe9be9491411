// What the composer adds to a message and reads from its fields, without any window: the
// send kludges, the tearline and origin line, the header defaults of the first activation,
// StoreFields, the recipient completion (node index, address book) and the line conversions
// of "Read block" and "Write block".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compose/Template.h"
#include "model/DateTime.h"
#include "model/Errors.h"
#include "model/FtnAddr.h"
#include "model/Message.h"
#include "model/TextUtils.h"

class Area;
class NodeIndex;
class Profile;
struct Contact;

/// The tearline every new message gets.
extern const char* const kTearline;
/// The origin text of an area whose Origin is empty.
extern const char* const kDefaultOrigin;
/// The program identifier of the PID kludge.
extern const char* const kProgramId;
/// The caption prefix of a composer that forwards a message.
extern const char* const kForwardCaptionPrefix;
/// The error text shown when the sender address cannot be read.
extern const char* const kInvalidAddressText;
/// The frame lines of a block read from a file.
extern const char* const kBlockCutFrom;
extern const char* const kBlockCutTo;

/// A serial as a MSGID writes it: exactly 8 lower-case hexadecimal digits.
std::string MsgSerialText(uint32_t serial);
/// A UTC offset in minutes as a TZUTC kludge writes it (FTS-4008): "hhmm", a leading "-"
/// west of UTC and no "+": 180 gives "0300", -300 "-0500", 330 "0530".
std::string TzUtcText(int minutes);

/// Appends the send kludges of a new message to the end of `msg.Kludges`, in this order:
/// FMPT (sender point not 0), TOPT (recipient point not 0) and INTL, only when the message
/// belongs to a netmail area (msg.Base->Echo->AreaType); then MSGID (AddrToFtnStr of
/// FromAddr and `msgIdSerial`); REPLY with msg.ReplyMsgId as it stands, only when that is not
/// empty (a reply to a message that had a MSGID); CHRS naming the charset the message is
/// stored in (ChrsKludgeValue of msg.WriteCharset(): "CP866 2", "LATIN-1 2"); TZUTC of
/// `utcOffsetMinutes`; PID. A FLAGS line already in Kludges stays before them.
void AddSendKludges(Message& msg, uint32_t msgIdSerial, int utcOffsetMinutes);
/// The same with the MSGID serial NextMsgIdSerial(msg.DateWritten) and TZUTC the machine's
/// UTC offset at `now`, the moment of sending.
void AddSendKludges(Message& msg, DateTime now);
/// The same with `now` the current date and time.
void AddSendKludges(Message& msg);

/// The text of the origin line for `area`: the area's Origin, kDefaultOrigin when that is
/// empty, or, when the area picks its origin at random and `origins` is not empty, an entry
/// of `origins` chosen by `random` (the program's generator when empty).
std::string OriginText(const Area& area, const StringList& origins,
                       const RandomSource& random = RandomSource());
/// " * Origin: " + text + " (" + AddrToFtnStr(fromAddr) without the domain + ")".
std::string OriginLine(const std::string& text, const FtnAddr& fromAddr);
/// What the composer appends below a new message's text at its first activation: an empty
/// line, the tearline and, when the area adds an origin line (AreaFlags bit 1), the origin
/// line with `fromAddr`. `origins` is the list for random origins (normally `Origins`).
void AppendTearAndOrigin(StringList& lines, const Area& area, const FtnAddr& fromAddr,
                         const StringList& origins, const RandomSource& random = RandomSource());

/// The header defaults of the composer's first activation: an empty FromName becomes the
/// profile's UserName (when `user` is not null); the area's Aka, when set, becomes FromAddr
/// (also when editing); an empty ToName becomes "All" in an echomail area. The area is
/// `msg.Base->Echo`; without one only the name rule applies.
void InitComposerMessage(Message& msg, const Profile* user);
/// The composer's caption: prefix + the area's Name + " - (" + its Tag + ")".
std::string ComposerCaption(const std::string& prefix, const Area& area);

/// The texts of the composer's fields at Send.
struct ComposerFields {
    std::string FromName;
    std::string FromAddr;
    std::string ToName;
    std::string ToAddr;
    std::string Subject;
    StringList Lines;
};

/// The controls of the composer, in the order of its first-activation focus rule.
enum class ComposerField { FromName, FromAddr, WhomName, WhomAddr, Subject, Editor };

/// The control the first activation focuses: the first of sender name, sender address,
/// recipient name, recipient address (skipped when the recipient name is exactly "All") and
/// subject whose text is empty; the editor when none is. `fields.Lines` is not looked at.
ComposerField FirstEmptyField(const ComposerFields& fields);

/// A message text that cannot be stored as it was given.
class EMessageTextError : public Exception {
public:
    using Exception::Exception;
};
/// The error text of a message text that holds a NUL byte.
extern const char* const kNulInTextError;

/// Copies the fields into `msg`. First the lines are checked: one that holds a NUL byte
/// raises EMessageTextError (kNulInTextError) before anything of `msg` changes. Then names
/// and subject are cut to 255 characters, FromAddr parsed (raises EConvertError when it
/// cannot be read, after the names were stored: the caller then shows kInvalidAddressText
/// and stores nothing), ToAddr parsed or, when unreadable or empty, the sender address; Body
/// becomes the lines, a line that begins with ^A getting "@" in its place so that no text
/// becomes a control line. A message of an echomail area is marked local and not sent, so
/// that the tosser exports it. Then, when `addSendKludges`, AddSendKludges with `now`. The
/// composer passes false in edit mode and when a failed store already added them.
void StoreFields(Message& msg, const ComposerFields& fields, bool addSendKludges, DateTime now);
/// The same with `now` the current date and time.
void StoreFields(Message& msg, const ComposerFields& fields, bool addSendKludges);

/// The number of characters of the fields' names, subject and lines that `charset` cannot
/// hold: what storing them in that charset will replace by a best fit.
size_t UnencodableCharacters(const ComposerFields& fields, const std::string& charset);
/// The number of characters of the message's header fields and text (Kludges, Body, Tail)
/// that its WriteCharset cannot hold.
size_t UnencodableCharacters(const Message& msg);

/// A recipient name and address text, as the composer's fields take them.
struct Recipient {
    std::string Name;
    std::string Addr;
};

/// The address-book look-up by nickname: the last entry whose NikName equals `text`
/// (letters of every script compared without regard to case) gives FirstName + " " + LastName and
/// AddrToStr(FidoAddr). False, `result` untouched, when `text` is empty or nothing matches.
bool LookupNickName(const std::string& text, const std::vector<std::unique_ptr<Contact>>& book,
                    Recipient& result);
/// True when `text` is written as a short address (it starts with "." or a digit).
bool IsShortAddress(const std::string& text);
/// The address a short address `text` (".3", "150", "150.7") stands for, relative to the
/// sender address text `fromAddr` (domain dropped): the digits before the "." replace the
/// node, those after it are the point (0 when there are none). False when the sender
/// address cannot be read or is unknown, or a number does not fit 16 bits.
bool ExpandShortAddress(const std::string& text, const std::string& fromAddr, FtnAddr& result);

/// "Recipient name changed": when `index` holds entries, fills `addrs` with AddrToStr of every
/// entry whose name hash is that of `ansiName` (in index order; the composer selects the
/// last) and returns true; the composer then replaces its address list and text. Returns
/// false, `addrs` untouched, for an empty index.
bool RecipientAddressList(const std::string& ansiName, const NodeIndex& index, StringList& addrs);
/// "Leaving the recipient name" with `whomName` typed and `fromAddr` the sender address
/// text. A short address is completed (ExpandShortAddress) and named after the sysop of the
/// first index entry with that address (NodeSysop, nodelist files in `nodelistDir`), or
/// empty when none; otherwise, when `checkNickName`, the address book is searched by
/// nickname (LookupNickName). True when the fields must change to `result`; false (fields
/// left as they are) when nothing applies or anything fails on the way.
bool CompleteRecipient(const std::string& whomName, const std::string& fromAddr,
                       const NodeIndex& index, const std::string& nodelistDir,
                       const std::vector<std::unique_ptr<Contact>>& book, bool checkNickName,
                       Recipient& result);
/// The same over the run's LoadedNodeIndex, NodelistDir, AddressBook and CheckNickName.
bool CompleteRecipient(const std::string& whomName, const std::string& fromAddr, Recipient& result);

/// Defuses a line of a block file or of a Write text: a leading ^A becomes "@"; a line that
/// begins exactly with "--- " or " * " gets "+" as its 2nd character.
void DefuseTextLine(std::string& line);
/// "Read block": the lines of a file as text (a file of well-formed UTF-8 as it stands, any
/// other in the DOS code page CP866), defused, framed by kBlockCutFrom and kBlockCutTo.
StringList ReadBlockLines(const StringList& storedLines);
/// "Write block": the selected lines defused, to be written as UTF-8.
StringList WriteBlockLines(const StringList& textLines);
/// The lines of a text file (ended by CR LF, LF or CR; no terminator kept). Raises
/// EFOpenError when the file cannot be opened, EReadError when it cannot be read.
StringList ReadTextFileLines(const std::string& path);
/// Writes `lines`, each ended by CR LF, to `path`, creating or replacing it. Raises
/// EFCreateError when it cannot be created, EWriteError when a write fails.
void WriteTextFileLines(const std::string& path, const StringList& lines);
