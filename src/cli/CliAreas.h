// How the command-line tool finds an area and its messages.
#pragma once

#include <memory>
#include <string>

class Area;
class Message;
class MessageBase;

/// An area named on the command line: a configured area, or one made up for "msg:DIR" or
/// "squish:FILE.sqd" or "jam:BASE" (the JAM base name, with or without ".jhr"; local, no own
/// address, no flags), which the resolver owns.
struct CliArea {
    Area* Echo = nullptr;
    std::unique_ptr<Area> Owned;

    /// The area's base, listed for a command that goes through it once or wants a few of its
    /// messages (ForListing: every header checked, each message read when it is asked for,
    /// no background scan). ECliFailure when the base cannot be read.
    MessageBase& Base();
    /// Message number `n` (1-based), loaded to `level`; ECliFailure naming the area and the
    /// number when there is no such message or it cannot be read.
    Message& MessageAt(int n, int level = 2);
    /// The text naming the area in messages.
    std::string Label() const;
};

/// A configured area's Name or tag (ASCII case ignored), or "msg:DIR", or
/// "squish:FILE", or "jam:BASE". ECliFailure when nothing matches.
CliArea ResolveArea(const std::string& name);
