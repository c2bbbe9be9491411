// Options beyond the fixed layout of "runelit.cfg": global options by name and per-area
// options by the area's tag and name. Both programs read and write them with the rest of
// that file, in its extension section, and keep every option of a newer version unchanged.
//
// The extension section follows the last item of the layout (the NetmailOut record). The
// layout's reader stops before it, so a reader that knows no extension section ignores it.
// It is written only when there is an option to keep; a file without it reads as before.
//
//   section  = marker *line
//   marker   = LF "[runel-options]" LF
//   line     = key "=" value LF          ; the last LF may be missing; a CR before LF is
//                                        ; dropped; empty lines and lines starting with "#"
//                                        ; are comments, dropped on rewriting
//   key      = name                      ; a global option
//            / "area." tag "." name      ; an option of the area with that tag
//   name     = 1*( "A"-"Z" / "a"-"z" / "0"-"9" / "_" / "-" )
//   tag      = 1*( any byte but "=", CR, LF )    ; the area's tag in UTF-8
//   value    = *( any byte but CR, LF )          ; UTF-8
//
// A line without "=" is dropped. A key seen twice keeps its last value. Lines of keys this
// version does not know are written back as they were read, in their order.
//
// Keys starting with "text." hold the texts of the layout's records that CP1251 cannot hold
// (ConfigFiles.h); they are no options and never reach the functions below.
//
// Global options this version knows, written first, in this order:
//   FixLookalikes=yes|no            ReplaceLookalikes ("Replace look-alike letters"), default
//                                   no; written with every section
//   Charset=NAME                    the program's charset (Charsets.h), default CP866; written
//                                   when it is another. A name this version does not know is
//                                   kept as read and written back, and CP866 is used.
//   ReplyInOriginalCharset=yes|no   a reply keeps the charset of the message it answers,
//                                   default yes; written when it is no
//   WatchBases=yes|no               WatchBasesForMail ("Watch bases for new mail"), default
//                                   yes; written when it is no
// A yes/no value this version cannot read leaves its option at the default.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/TextUtils.h"

/// Starts the extension section of "runelit.cfg".
inline constexpr const char kOptionsMarker[] = "\n[runel-options]\n";

/// The value of the global option `name`: the current value of a known option ("yes" or
/// "no" for a yes/no option, the charset's canonical name for Charset, "CP866" when it is
/// not set), the stored text of any other, empty when it is not set.
std::string GetOption(const std::string& name);
/// Sets the global option `name` to `value` (UTF-8); an empty value removes it (a known
/// option goes back to its default). A known option takes its value as SetOptionFromText
/// does. Raises EConvertError, changing nothing, for a name that is not a valid option
/// name, a value holding CR or LF, or a value a known option does not accept.
void SetOption(const std::string& name, const std::string& value);

/// The value of the option `name` of the area tagged `tag` (the core's text, as the area's
/// Name holds it), empty when it is not set.
std::string GetAreaOption(const std::string& tag, const std::string& name);
/// Sets the option `name` of the area tagged `tag` to `value` (UTF-8); an empty value
/// removes it. Raises EConvertError, changing nothing, for an empty tag or one holding "=",
/// CR or LF, a name that is not a valid option name or a value holding CR or LF.
void SetAreaOption(const std::string& tag, const std::string& name, const std::string& value);

/// Sets the known global option `name` (letter case ignored) from a text typed by the
/// user: a yes/no option accepts yes, no, on, off, true, false, 1 and 0 in any letter case;
/// Charset a name Runel converts (CanonicalCharsetName, KnownCharsets), stored canonical.
/// Raises EConvertError, changing nothing, for an unknown name or a text the option does
/// not accept; the message quotes the input with its control bytes escaped.
void SetOptionFromText(const std::string& name, const std::string& text);

/// The names of the global options this version knows, in the order they are written.
StringList KnownOptionNames();

/// Sets every known option to its default (ReplaceLookalikes false, Charset CP866,
/// ReplyInOriginalCharset yes) and forgets every other option.
void ClearOptions();

/// The extension section of the options in memory, followed by the lines `extra` (key and
/// value, written as given); empty when every known option has its default, no other option
/// is set and `extra` is empty.
std::string
EncodeOptionsSection(const std::vector<std::pair<std::string, std::string>>& extra = {});
/// Removes and returns the stored lines (key and value) whose keys start with `prefix`, in
/// their order: lines that the file's reader handles itself.
std::vector<std::pair<std::string, std::string>> TakeStoredOptions(const std::string& prefix);
/// Takes the options from `trailing`, the bytes of "runelit.cfg" after its layout: a text
/// starting with kOptionsMarker sets the options it holds (on top of those in memory); any
/// other text is ignored, as a reader of the layout alone ignores it. Never raises.
void DecodeOptionsSection(const std::string& trailing);
