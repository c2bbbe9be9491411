// Going through a whole area once for a listing, with the base read ahead on several threads
// where the base allows it.
#pragma once

#include <functional>
#include <string>

class Message;
class MessageBase;

/// What a run of consecutive messages of a listing gave: the text for the output and for the
/// error output, and whether a message could not be read.
struct ListingPiece {
    std::string Out;
    std::string Errors;
    bool Failed = false;
};

/// Called for each message of a listing: `msg` read as LoadForListing reads it (`error` says
/// why that failed, empty when it did not); what it writes into `piece` goes out with the run.
using ListingFormatter =
    std::function<void(int index, Message& msg, const std::string& error, ListingPiece& piece)>;

/// Goes through the listed messages of `base` (listed already: Rescan done) in list order:
/// each is read for listing, formatted by `format` and let go (ReleaseMessage). `emit` gets
/// the pieces of consecutive runs in list order, on the calling thread. When the base reads
/// concurrently (MessageBase::ReadsConcurrently), runs are read and formatted on several
/// threads at once, never more than a few dozen runs ahead of what was emitted: `format` is
/// then called on those threads, for different messages at the same time. An exception from
/// `format` or `emit` ends the walk and passes on.
void ListMessages(MessageBase& base, const ListingFormatter& format,
                  const std::function<void(ListingPiece&)>& emit);
