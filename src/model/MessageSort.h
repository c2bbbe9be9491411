// The orders of an area's subject list: by a header field, stable, from the headers alone.
#pragma once

#include <vector>

class MessageBase;

enum class MessageField { Number, From, To, Subject, DateWritten, Attributes };

/// The list positions of `base` ordered by `field` of each message's header (names and
/// subject compared with letter case folded as the search folds it); messages with equal
/// keys stay in base order, also when `descending`. Number is the base order itself.
/// Reads no text: the header fields only, each message under its lock.
std::vector<int> SortMessages(MessageBase& base, MessageField field, bool descending);
