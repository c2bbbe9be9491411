// Creating a new, empty JAM base, as a tosser would before tossing the first message.
#pragma once

#include <string>

/// Writes an empty JAM base for the area path `areaPath` (the base name, with or without
/// ".jhr"): the .jhr with a 1024-byte base header (signature, date created, ModCounter 1 as
/// smapi starts, no password, BaseMsgNum 1) and an empty .jdt and .jdx; the .jlr follows with
/// the first last-read mark. Raises EFCreateError when one of them exists already or cannot
/// be created (nothing is left behind then).
void CreateJamBase(const std::string& areaPath);
