// The two configuration files of the Runel home and the life cycle of the whole
// configuration: reset, load, save, release.
//
// Both files are little-endian, with no signature, no version and no padding:
//   string       int32 n, then n bytes of text in CP1251 (no terminator); a path (the strings
//                TosserConfig, NodelistDir, NodelistMasks, NetmailFlag, EchoLog and the Path
//                of an area record) holds the file system's bytes as they are, no charset
//   string list  int32 count, then that many strings
//   bool         one byte, 0x00 false, 0xFF true (any non-zero byte reads as true)
//   ref          int32 position in a list the file delivered before, -1 for none
//   address      4 x uint16 zone, net, node, point, then the domain as a string
//
// "runelit.cfg" (everything except the address book):
//   int32 TosserType, string TosserConfig, string NodelistDir, list NodelistMasks,
//   list Origins, string NetmailFlag, string EchoLog, int32 AutoRescan, bool ConfirmExit,
//   bool CheckNickName, int32 n + n templates {string Name, list Lines},
//   int32 n + n addresses, int32 n + n area records, int32 n + n user records,
//   bool NetmailOut present [+ one area record],
//   then the extension section of the options, when there is one (Options.h)
// An empty configuration is 51 zero bytes. Bytes after the last item that do not start the
// extension section are ignored.
//
// Area record: string Name, string Path, string Tag, ref Aka (into Akas), string Origin,
//   int32 AreaType, int32 BaseType, uint16 DefaultAttr, uint8 AreaFlags      (>= 31 bytes)
//
// User record: string UserName, string RealName, int32 UserId, 4 refs into Templates (New,
//   Reply, ReplyIn, Forward), 8 strings HotKeys F5..F12, 11 bools (ConfirmDelete,
//   ConfirmAppend, ReplyAreaFolder, BackspaceUnindents, GroupUndo, ForceCutCopy, AutoIndent,
//   SmartTab, FindTextAtCursor, PersistentBlock, OverwriteBlocks), int32 SpacesInTab,
//   int32 BlockIndent, area tree, 52 bytes (11 x uint32 colours in declaration order, then
//   the 8 TextStyles bytes), string FontName, int32 FontSize                 (>= 143 bytes)
//
// Area tree: int32 n, then per node bool IsFolder; a folder continues with string
//   FolderName and its children as an area tree, an area entry with a ref into Areas.
//
// "ftnaddrs.cfg": int32 n, then per contact: address FidoAddr; strings FirstName,
//   MiddleName, LastName, NikName; list EMails; double BirthDay; strings VoicePhone,
//   FaxPhone, DataPhone, BBSName, WebPage; list StreetAddr; strings City, State, ZIP,
//   Country, CompName, JobTitle, Dep, CompVoice, CompFax; list CompStrAddr; strings
//   CompCity, CompState, CompZIP, CompCountry, CompWeb                      (>= 124 bytes)
//   then the texts section, when there is one (below)
// An empty address book is 4 zero bytes. Bytes after the last contact that do not start the
// texts section are ignored.
//
// Texts CP1251 cannot hold. The strings of both files are CP1251, the texts in memory UTF-8:
// a string is stored as its best fit in CP1251 (EncodeText: a letter without its accent, else
// '?'), so that a reader of the layout alone still reads a sensible text, and when that is not
// the text itself, the text follows in full as a line
//   "text." N "=" value LF
// where N (decimal) numbers the strings of the file from 0 in the order the layout stores
// them (paths and the strings of lists and addresses included, references and other fields
// not; a path never has such a line), and value is the UTF-8 text with "\" written "\\",
// CR "\r" and LF "\n". A short string holds at most 255 characters; its line holds those.
// On reading, such a line replaces string N only when the best fit of its text is what the
// record holds: a string another writer changed since keeps that writer's text, and lines
// that fit nothing are dropped.
// - "runelit.cfg": the lines stand in its extension section among the options (Options.h),
//   after them; a reader that does not know them keeps them as options of a newer version.
// - "ftnaddrs.cfg": the lines follow the last contact in a section of their own,
//   kTextsMarker then the lines, read as leniently as the options section (CR before LF
//   dropped, empty lines, lines starting with "#" and lines without "=" skipped); a reader
//   of the layout alone ignores it.
#pragma once

#include <cstddef>
#include <string>

inline constexpr const char* kMainConfigName = "runelit.cfg";
inline constexpr const char* kAddressBookName = "ftnaddrs.cfg";
/// Appended to the name of a configuration file that could not be loaded when it is kept
/// aside; a later one gets ".damaged.1", ".damaged.2" and so on, never replacing one.
inline constexpr const char* kDamagedSuffix = ".damaged";
/// Starts the texts section of "ftnaddrs.cfg".
inline constexpr const char kTextsMarker[] = "\n[runel-texts]\n";
/// Folders nested deeper than this in a stored area tree mark the file as damaged.
constexpr int kMaxFolderDepth = 256;

/// Empties Users, Akas, Areas, AddressBook, Origins, Templates, NodelistMasks and LoadedNodeIndex,
/// releases NetmailOut, sets TosserType 0 and TosserConfig, NodelistDir empty, sets
/// CurrentUser to none (its profile is gone), and clears the options (ClearOptions:
/// ReplaceLookalikes false, no other option). NetmailFlag, EchoLog, AutoRescan, ConfirmExit
/// and CheckNickName keep their values.
void ResetConfig();

/// Reads "runelit.cfg", then "ftnaddrs.cfg", from the Runel home into the empty
/// configuration, then loads the node index of NodelistDir.
/// - "runelit.cfg" missing (the first start): the configuration stays empty, the address
///   book is read; nothing is raised.
/// - "runelit.cfg" unreadable or damaged: the file is kept aside (kDamagedSuffix), the
///   configuration is left empty, the address book is read, then EReadError (or
///   EFOpenError) is raised. A caller must not reset the configuration then: that would
///   empty the address book, and the save at program end would replace the file with it.
/// - "ftnaddrs.cfg" missing: the address book stays empty; nothing is raised.
/// - "ftnaddrs.cfg" unreadable or damaged: it is kept aside, the address book stays empty;
///   nothing is raised.
/// Records what ConfigFileChangedOnDisk and ConfigChangedInMemory compare with: the file as
/// read (or its absence) and the bytes the configuration then encodes to.
void LoadConfig();

/// Writes "runelit.cfg", then "ftnaddrs.cfg", into the Runel home (created when missing).
/// Each file is written to a temporary file beside it, flushed to disk and renamed over the
/// old one, so a failure leaves the old file whole. Raises EFCreateError or EWriteError.
/// Once "runelit.cfg" is written, it and its bytes are what the two functions below compare
/// with. Changes of the home are made under its lock (HomeLock, HomeLock.h).
void SaveConfig();

/// True when runelit.cfg is not the file LoadConfig read or SaveConfig last wrote (its
/// device, inode, size or modification time differ, or it appeared or vanished).
bool ConfigFileChangedOnDisk();
/// True when the in-memory configuration would encode to other bytes than those
/// LoadConfig read or SaveConfig last wrote. What LoadConfig read counts as this version
/// encodes it right after the load, so that a file of an older writer (cut texts, stray
/// references) is no change; after a load that found no usable file, the empty
/// configuration it left is the reference. True before any load or save.
bool ConfigChangedInMemory();

/// Releases every configuration object: what ResetConfig empties, with LoadedNodeIndex.
void FreeConfig();

/// The first 255 characters of `text`: what a short string of the records keeps.
std::string ShortText(const std::string& text);

/// The bytes of "runelit.cfg" for the configuration in memory. A reference to an object
/// that is not in its list is written as -1; short strings are written cut to 255
/// characters (ShortText).
std::string EncodeMainConfig();
/// Loads the bytes of "runelit.cfg" into the (empty) configuration, appending every object
/// to its list as soon as it is complete; texts become UTF-8, the full texts of the extension
/// section taking the place of their best fits. Short strings are cut to 255 bytes; references
/// that do not resolve become none; area entries of trees without an area are dropped.
/// Raises EReadError naming `fileName` and the offset when the bytes end early or hold a
/// negative or impossible count or length; what was appended before stays.
void DecodeMainConfig(const std::string& bytes, const std::string& fileName = kMainConfigName);

/// The bytes of "ftnaddrs.cfg" for AddressBook.
std::string EncodeAddressBook();
/// Appends the contacts of the bytes of "ftnaddrs.cfg" to AddressBook, texts in UTF-8 as
/// DecodeMainConfig reads them. Texts keep their full length (domains excepted: 255). Raises
/// EReadError as DecodeMainConfig does.
void DecodeAddressBook(const std::string& bytes, const std::string& fileName = kAddressBookName);

/// Replaces `path` by a file holding `bytes`: a temporary file in the same directory is
/// written, flushed to disk and renamed over it. The old file's permissions are kept (a new
/// file gets 0600); a symbolic link stays and its target is replaced. Raises EFCreateError
/// or EWriteError; the old file is then unchanged.
void WriteFileAtomically(const std::string& path, const std::string& bytes);
