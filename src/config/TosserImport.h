// Import of the area definitions of a tosser's configuration file into Areas: the classic
// Squish configuration (TosserType 0) and the Husky fidoconfig (TosserType 2). Both follow
// their include lines ("Include FILE", "include FILE"; a relative name is taken from the
// including file's directory) up to 64 levels deep. The texts taken from a file (area tags,
// the sysop's name) are read as DecodeForeignText reads them (Charsets.h): as they are when
// the whole file is valid UTF-8 (ASCII is), else as CP866; each included file is judged on
// its own. Paths (of areas, includes, the log, the nodelist directory) stay the file
// system's bytes, as the tosser opens them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/Config.h"

enum : uint8_t { kTosserSquish = 0, kTosserFastEcho = 1, kTosserFidoconfig = 2 };

enum class ImportStatus {
    Done,         ///< the file was read and Areas synchronised with it
    FileMissing,  ///< no file of that name; nothing changed
    NotSupported, ///< a tosser type without an import; nothing changed
    ReadFailed,   ///< the file exists but could not be read; nothing changed
};

/// One area line of the file that did not become an area.
struct ImportSkip {
    std::string File; ///< the file that holds the line (the main file or an included one)
    int Line = 0;     ///< 1-based
    std::string Tag;  ///< the area tag, empty when the line has none
    std::string Reason;
};

struct ImportResult {
    ImportStatus Status = ImportStatus::Done;
    /// For every status but Done: the text of the message box (" File "NAME" NOT exist!"
    /// with an error icon, " Not yet " with an information icon, the read failure with an
    /// error icon).
    std::string Message;
    std::vector<Area*> Created;       ///< areas appended to Areas, in file order
    std::vector<Area*> Updated;       ///< existing areas the file named, each once
    std::vector<std::string> Removed; ///< Names of the areas removed (already released)
    std::vector<ImportSkip> Skipped;  ///< area lines that were not imported
    /// Other remarks, one per line, most as "FILE:LINE: text": includes that could not be
    /// read, were nested too deep, formed a cycle or were too many; lines too long with
    /// their variables expanded; unknown variables; addresses that did not parse; and why
    /// nothing was removed when so.
    std::vector<std::string> Notes;
    /// Areas imported with a path that cannot exist on this system (a DOS drive path such as
    /// "C:\MAIL\AREA" or "d:/fido/x", or one starting with a backslash), one per line as
    /// "FILE:LINE: TAG: text".
    std::vector<std::string> Warnings;
    /// False when areas the file does not name were kept because part of the configuration
    /// (an include) could not be read.
    bool RemovedLeftovers = true;
    /// Husky import only: the settings taken over from the file besides the areas, one line
    /// each as "NAME: value" (EchoLog, Aka, NodelistDir, NetmailOut, Sysop), and those it
    /// named but that could not be taken over, as "NAME: not taken over: why".
    std::vector<std::string> TakenOver;
    /// Husky import only: the sysop's name the file gives ("Sysop"), empty when it gives none.
    /// The name of the profile AddSysopProfile makes.
    std::string SysopName;
};

/// Every text of the result that quotes the file (Message, Notes, Warnings, the Reason of a
/// skip) has its control bytes escaped (EscapeControlBytes); the File field of a skip holds
/// the bytes as they are, its Tag the tag as an area would get it.
///
/// Synchronises Areas with the tosser configuration `fileName` of kind `tosserType`:
/// the areas it names are created or updated (their base objects re-created), the own
/// addresses it gives are added to Akas when new, and every other area of Areas is removed
/// as RemoveArea does (out of every profile tree). Status FileMissing, NotSupported or
/// ReadFailed change nothing. TosserType and TosserConfig are not touched (StoreTosserChoice).
///
/// A Husky import also takes over what a point's hpt configuration already says, each only
/// when the file names it and the configuration has none yet, and lists it in TakenOver:
///   EchoTossLog  -> EchoLog (when empty)
///   Address      -> Akas (each address not there yet, in file order); an imported area
///                   without an address of its own ("-a") and without an Aka gets the first
///                   Address, as the tosser itself uses it for such an area
///   Nodelistdir  -> NodelistDir with a trailing '/' (when empty)
///   NetmailArea  -> NetmailOut (when there is none): the first netmail area of a *.MSG or
///                   Squish base, with its tag, path, base type, address and DefaultAttr
///                   Private, KillSent and Local
///   Sysop        -> SysopName (the configuration has no such field; see AddSysopProfile)
///
/// `progress`, when given, hears after each area line applied how many have been so far and
/// the tag of the last.
using ImportProgress = std::function<void(size_t areas, const std::string& tag)>;
ImportResult ImportTosserAreas(uint8_t tosserType, const std::string& fileName,
                               const ImportProgress& progress = {});

/// Stores the tosser kind and configuration file an import read, as the general setup does
/// after its "Load...": TosserType <- `tosserType`, TosserConfig <- `fileName` made absolute
/// (cut to 255 bytes).
void StoreTosserChoice(uint8_t tosserType, const std::string& fileName);

/// Makes the first profile from an import's sysop name: when Users is empty and `sysopName`
/// is not blank, appends a profile named so (cut to 255 characters) with UserId ProposeUserId() and
/// returns it; otherwise returns null and changes nothing.
Profile* AddSysopProfile(const std::string& sysopName);

/// The first area of Areas whose Name equals `name`, letter case ignored for A to Z; null.
Area* FindAreaByName(const std::string& name);
