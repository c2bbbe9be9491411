// Reply trees built at read time from the MSGID and REPLY kludges of an area's messages.
#pragma once

#include <string>
#include <vector>

class MessageBase;

/// What threading takes from one message, in base order.
struct ThreadItem {
    std::string MsgId;     ///< the MSGID value ("2:5020/2@fidonet 6a1b0002"), empty: none
    std::string Reply;     ///< the REPLY value, empty: none
    std::string Subject;   ///< read only by the subject rule
    int StoredParent = -1; ///< the base position a tosser's reply link names, -1: none
};

struct ThreadOptions {
    /// A message that answers nothing by REPLY or a stored link, and whose subject starts
    /// with "Re:" (or "RE:", "Re^2:", ...), answers the first message of the same subject.
    bool BySubject = false;
};

/// One message in thread order.
struct ThreadEntry {
    int Index = 0;   ///< base position
    int Parent = -1; ///< base position of the message it answers, -1 at the top
    int Depth = 0;   ///< 0 at the top
};

/// The comparison key of a MSGID or REPLY value: the origin address without its "@domain"
/// part, a blank, and the serial as a hexadecimal number (lower case, no leading zeros), so
/// that "2:5020/2@fidonet 00AB" and "2:5020/2 ab" meet. A serial that is no hexadecimal number
/// is kept as it is; a value without a blank is its own key. Empty for an empty value.
std::string MsgIdKey(const std::string& value);

/// `subject` without its leading reply marks ("Re:", "RE:", "Re^2:", any number of them,
/// blanks after each colon and before the first); the subject itself when it has none.
std::string StripReplyMarks(const std::string& subject);

/// The messages of `items` in thread order: every message exactly once, the messages at the
/// top in base order, each followed by its answers (in base order, each with its own answers
/// first). A message's parent is the first message in base order whose MSGID matches its
/// REPLY; without a REPLY the stored link; without either the subject rule when asked for. A
/// REPLY that matches no message, or a link to nothing, puts the message at the top. A chain
/// of answers that runs back into itself is cut before its first message in base order.
std::vector<ThreadEntry> BuildThreads(const std::vector<ThreadItem>& items,
                                      const ThreadOptions& options = {});

/// The thread items of every listed message of `base`: the control values of a message not
/// read that far are read first (LoadControl; an unreadable message counts as one without
/// kludges), each message under its lock. Main thread only, as every base operation.
std::vector<ThreadItem> CollectThreadItems(MessageBase& base, const ThreadOptions& options = {});
