// The binding of a configured area to the message base object of its kind. The base gets
// from here what it needs of the configuration: the reader of the run (the current profile)
// for its last-read marks, the echo-scan log and the netmail flag.
#pragma once

#include "model/Area.h"
#include "model/MessageBase.h"

/// The area's base object, created by CreateBase on first use; null when BaseType is none of
/// kBaseFido, kBaseSquish and kBaseJam. Its ReaderId and ReaderName are set to the current
/// profile's UserId and UserName (-1 and empty when none) on every call, so a base never
/// keeps the reader of an earlier profile.
MessageBase* GetBase(Area& area);
/// Releases the area's base object and creates a new one of BaseType bound to the area (none
/// for an unknown type), writing its echo-scan log to the EchoLog setting and raising the
/// NetmailFlag setting's file (a *.MSG base). Touches no file.
/// Run after Path or BaseType changed.
void CreateBase(Area& area);
/// Makes the area's base when nothing is at its path yet, as the tosser does before the
/// area's first message, so that a message can be written into an area that has had no mail:
/// an empty Squish base (data file and index), an empty JAM base (.jhr, .jdt, .jdx; the path
/// with or without ".jhr") or the *.MSG directory. The directory that holds
/// it must exist. True when a base was made; false when something is at the path already or
/// the kind is unknown. Raises EFCreateError when it cannot be made.
bool MakeBaseIfMissing(Area& area);
/// The area is selected: every header is loaded (LoadAll level 1), the base is marked open,
/// the current profile's last-read mark is read. Nothing without a base object.
void OpenArea(Area& area);
/// The area is left: the last-read mark is written, the open mark cleared. Nothing without a
/// base object.
void CloseArea(Area& area);
