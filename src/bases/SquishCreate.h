// Creating a new, empty Squish base, as a tosser would before tossing the first message.
#pragma once

#include <string>

/// Writes an empty Squish base at `dataPath` (the .sqd) and its empty index (.sqi, named by
/// the case of the data file's extension): a 256-byte header with no messages, next UMSGID 1,
/// frame header size 28, end of file 256. Raises EFCreateError when either file exists
/// already or cannot be created (nothing is left behind then).
void CreateSquishBase(const std::string& dataPath);
