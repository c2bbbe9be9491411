// The configuration records and the global lists and settings that hold them for the whole
// run. Everything here lives on the main thread; nothing is locked.
//
// Files of this folder:
//   Config.{h,cpp}        the records, the globals, choosing a profile by number, and the
//                         removals that clear every reference to what they remove
//   ConfigFiles.{h,cpp}   "runelit.cfg" and "ftnaddrs.cfg"; reset, load, save, release
//   Options.{h,cpp}       the options beyond the fixed layout of "runelit.cfg", kept in its
//                         extension section: global ones by name, per-area ones by tag
//   Home.{h,cpp}          the Runel home directory that holds those files
//   HomeLock.{h,cpp}      the lock under which a program changes the files of the home
//   AreaBase.{h,cpp}      an area's message base object: GetBase, CreateBase, Open/CloseArea
//   TosserImport.{h,cpp}  areas imported from a Squish or Husky tosser configuration
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Area.h"
#include "model/FtnAddr.h"
#include "model/MessageBase.h"
#include "model/TextUtils.h"

struct Contact;
class Area;
class Template;

/// A colour as 0x00BBGGRR.
using BgrColor = uint32_t;

/// Text kinds, the index of Profile::TextStyles and of the editor's named styles.
enum TextKind : int {
    kTextPlain = 0,
    kTextAddress,
    kTextQuote1,
    kTextQuote2,
    kTextQuote3,
    kTextQuote4,
    kTextHidden,
    kTextTearOrigin,
    kTextKindCount
};

/// One entry of a profile's area tree: a folder with children, or a reference to an area.
struct AreaNode {
    bool IsFolder = false;
    std::string FolderName;                          ///< folders only
    std::vector<std::unique_ptr<AreaNode>> Children; ///< folders only, display order
    Area* Echo = nullptr;                            ///< area entries only; not owned
};
using AreaNodeList = std::vector<std::unique_ptr<AreaNode>>;

/// One user profile. Constructed with the defaults below and an empty tree; owns its tree.
class Profile {
public:
    std::string UserName;
    std::string RealName;
    int32_t UserId = 0;
    AreaNodeList AreaTree;
    Template* NewTemplate = nullptr;
    Template* ReplyTemplate = nullptr;
    Template* ReplyInTemplate = nullptr;
    Template* ForwardTemplate = nullptr;
    std::string FontName = "Courier New";
    int32_t FontSize = 10;
    BgrColor BackColor = 0x00FFFFFF;
    BgrColor TextColor = 0x00000000;
    BgrColor AddressColor = 0x00FF0000;
    BgrColor Quote1Color = 0x00800000;
    BgrColor Quote2Color = 0x00008000;
    BgrColor Quote3Color = 0x00800080;
    BgrColor Quote4Color = 0x00FF00FF;
    BgrColor HiddenColor = 0x00000080;
    BgrColor TearOriginColor = 0x000000FF;
    BgrColor SelTextColor = 0x00FFFFFF;
    BgrColor SelBackColor = 0x00800000;
    std::array<uint8_t, 8> TextStyles{}; ///< bit 0 bold, bit 1 italic, bit 2 underline
    std::array<std::string, 8> HotKeys;  ///< F5 to F12
    bool ConfirmDelete = false;
    bool ConfirmAppend = false;
    bool ReplyAreaFolder = false;
    bool BackspaceUnindents = false;
    bool GroupUndo = false;
    bool ForceCutCopy = false;
    bool AutoIndent = false;
    bool SmartTab = false;
    bool FindTextAtCursor = false;
    bool PersistentBlock = false;
    bool OverwriteBlocks = false;
    int32_t SpacesInTab = 0;
    int32_t BlockIndent = 0;

    /// The colour of a text kind (kTextPlain ... kTextTearOrigin).
    BgrColor KindColor(int kind) const;
};

/// One message template.
class Template {
public:
    std::string Name;
    StringList Lines;
};

// The global configuration. Lists own their entries.
extern std::vector<std::unique_ptr<Profile>> Users;
extern Profile* CurrentUser;
extern std::vector<std::unique_ptr<Area>> Areas;
extern std::vector<std::unique_ptr<FtnAddr>> Akas;
extern std::vector<std::unique_ptr<Template>> Templates;
extern StringList Origins;
extern std::vector<std::unique_ptr<Contact>> AddressBook;
extern uint8_t TosserType; ///< 0 Squish, 1 FastEcho, 2 Husky fidoconfig
extern std::string TosserConfig;
extern std::string NodelistDir;
extern StringList NodelistMasks;
extern std::unique_ptr<Area> NetmailOut;
extern std::string NetmailFlag;
extern std::string EchoLog;
extern int32_t AutoRescan;
/// "Watch bases for new mail": the window notices changed base files and shows new mail
/// without a rescan. Kept in the options of "runelit.cfg" (config/Options.h), default on.
extern bool WatchBasesForMail;
extern bool ConfirmExit;
extern bool CheckNickName;
// ReplaceLookalikes ("Replace look-alike letters", model/TextUtils.h) is kept in the
// extension section of "runelit.cfg" as FixLookalikes=yes|no (Options.h).

/// The origin text of every area the tosser import creates.
extern const char* const DefaultOrigin;

// Choosing a profile by number.

/// The first profile of Users (list order) whose UserId is `id`, or null.
Profile* FindUserById(int32_t id);
/// The profile a start option names: `arg` must begin with "-U" (either case) followed by a
/// decimal number (optional sign, digits only, within 32 bits). Null when the text is not
/// such an option, the number does not convert or no profile has it.
Profile* FindUserByOption(const std::string& arg);
/// Makes the profile FindUserByOption finds the CurrentUser; true when it found one. A bad
/// or unmatched option changes nothing.
bool SelectUserByOption(const std::string& arg);

// Removing objects. Each clears every reference to the object before releasing it.

/// Removes every area entry of `echo` from `tree` at every depth; folders stay, even empty.
void RemoveAreaFromTree(AreaNodeList& tree, const Area* echo);
/// True when `tree` holds an area entry of `echo` at any depth.
bool TreeContainsArea(const AreaNodeList& tree, const Area* echo);
/// Removes the profile from Users and releases it with its tree; CurrentUser becomes none
/// when it was this profile. False (nothing done) when it is not in Users.
bool RemoveUser(Profile* user);
/// Removes the area's entries from every profile tree, then the area from Areas, and
/// releases it with its base object. False (nothing done) when it is not in Areas.
bool RemoveArea(Area* echo);
/// Clears the Aka of every area of Areas and of NetmailOut that refers to the address, then
/// removes it from Akas and releases it. False (nothing done) when it is not in Akas.
bool RemoveAka(FtnAddr* aka);
/// Clears the four template roles of every profile that refer to the template, then removes
/// it from Templates and releases it. False (nothing done) when it is not in Templates.
bool RemoveTemplate(Template* tpl);
