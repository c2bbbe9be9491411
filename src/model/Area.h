// One message area as configured: its names, where its base lives, and its base object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/FtnAddr.h"
#include "model/MessageBase.h"

enum : uint8_t { kAreaLocal = 0, kAreaNetmail = 1, kAreaEchomail = 2 };
enum : uint8_t { kBaseFido = 0, kBaseSquish = 1, kBaseJam = 2 };
enum : uint8_t { kFlagUseTemplate = 0x01, kFlagAddOrigin = 0x02, kFlagRandomOrigin = 0x04 };

/// One message area. Owns its base object.
class Area {
public:
    /// All members zero, empty or none; no base object yet.
    Area();
    /// Releases the base object (which stops its scan thread first).
    ~Area();
    Area(const Area&) = delete;
    Area& operator=(const Area&) = delete;

    /// The message base object; made by the configuration's CreateBase (config/AreaBase.h),
    /// which knows the base kinds.
    std::unique_ptr<MessageBase> Base;
    std::string Name;
    std::string Path;       ///< *.MSG: the directory with a trailing '/'; Squish: the .sqd file;
                            ///< JAM: the base name, with or without ".jhr"
    std::string Tag;        ///< area tag, the caption in the trees
    FtnAddr* Aka = nullptr; ///< an entry of Akas, not owned
    std::string Origin;
    uint8_t AreaType = kAreaLocal;
    uint8_t BaseType = kBaseFido;
    uint16_t DefaultAttr = 0;
    uint8_t AreaFlags = 0;
};
