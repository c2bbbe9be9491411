/*
 * Turns an area name typed on the command line into an area, then into its listed base and single
 * loaded messages. ResolveArea either makes an area for a prefixed path, which the result owns, or
 * points at an entry of Areas; whether Owned is set is how the later steps tell the two apart.
 * MessageAt goes through Base, which scans a base that has not been scanned yet, and a failed scan
 * or load comes out as ECliFailure starting with the area's label.
 */
#include "config/AreaBase.h"
#include "cli/CliAreas.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "cli/CliSupport.h"
#include "config/Config.h"
#include "model/Errors.h"
#include "model/MessageBase.h"

namespace {

bool SameAscii(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

CliArea ResolveArea(const std::string& name) {
    CliArea area;
    // Paths stay the file system's bytes; only names and tags are CP1251 text.
    const bool squish = name.rfind("squish:", 0) == 0;
    const bool jam = name.rfind("jam:", 0) == 0;
    if (squish || jam || name.rfind("msg:", 0) == 0) {
        // "squish:" has seven characters, "jam:" and "msg:" have four, so "jam:/x/base" leaves
        // "/x/base".
        std::string path = name.substr(squish ? 7 : 4);
        if (path.empty())
            throw ECliUsage("no path in " + name);
        if (!squish && !jam && path.back() != '/')
            path += '/';
        area.Owned = std::make_unique<Area>();
        area.Owned->Name = path;
        area.Owned->Tag = path;
        area.Owned->Path = path;
        area.Owned->BaseType = squish ? kBaseSquish : jam ? kBaseJam : kBaseFido;
        area.Owned->AreaType = kAreaLocal;
        // Echo points at the heap object, not into the CliArea, so it stays valid when the CliArea
        // is moved.
        area.Echo = area.Owned.get();
        return area;
    }
    const std::string core = ToCore(name);
    for (const auto& e : Areas)
        if (SameAscii(e->Name, core) || SameAscii(e->Tag, core)) {
            area.Echo = e.get();
            return area;
        }
    throw ECliFailure("no area named " + name);
}

std::string CliArea::Label() const {
    return Owned ? Echo->Path : Echo->Name;
}

MessageBase& CliArea::Base() {
    MessageBase* base = GetBase(*Echo);
    if (!base)
        throw ECliFailure(Label() + ": unknown base type");
    // A *.MSG base lists a missing directory as an empty area; named on the command line,
    // that is a mistyped path rather than an area without messages.
    std::error_code ec;
    // With the error code given, a path that cannot be examined counts as no directory instead of
    // throwing a file system exception.
    if (Owned && Echo->BaseType == kBaseFido && !std::filesystem::is_directory(Echo->Path, ec))
        throw ECliFailure(Label() + ": no such directory");
    try {
        // Set before Rescan so that a first scan already runs for listing.
        base->ForListing = true;
        if (!base->Scanned)
            base->Rescan();
    } catch (const std::exception& e) {
        throw ECliFailure(Label() + ": " + e.what());
    }
    return *base;
}

Message& CliArea::MessageAt(int n, int level) {
    MessageBase& base = Base();
    if (n < 1 || n > base.Count())
        throw ECliFailure(Label() + ": no message " + std::to_string(n) + " (the area holds " +
                          std::to_string(base.Count()) + ")");
    Message* msg = base.GetMessage(n - 1);
    try {
        msg->Load(level);
    } catch (const std::exception& e) {
        throw ECliFailure(Label() + ": message " + std::to_string(n) + ": " + e.what());
    }
    // Load may return without an exception and still not reach the level asked for, so the level
    // is checked as well.
    if (msg->LoadLevel < level)
        throw ECliFailure(Label() + ": message " + std::to_string(n) + " cannot be read");
    return *msg;
}
