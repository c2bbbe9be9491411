/*
 * Sorts list positions rather than messages: the wanted field of each message is first copied into
 * a key array under that message's lock, then the positions are sorted by those keys with no lock
 * held. A message the base does not give keeps a zero or empty key, so the result still has one
 * entry for each position.
 */
#include "model/MessageSort.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "model/Message.h"
#include "model/MessageBase.h"
#include "model/MessageSearch.h"

namespace {

// Keys {3, 1, 3} give the order 1, 0, 2 ascending and 0, 2, 1 descending.
template <typename Key>
std::vector<int> SortByKeys(const std::vector<Key>& keys, bool descending) {
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // The comparison's operands are swapped instead of the result being reversed, as a reversal
    // would also turn round messages with equal keys.
    if (descending)
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[size_t(b)] < keys[size_t(a)]; });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    return order;
}

} // namespace

std::vector<int> SortMessages(MessageBase& base, MessageField field, bool descending) {
    const int n = std::max(0, base.Count());
    if (field == MessageField::Number) {
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        if (descending)
            std::reverse(order.begin(), order.end());
        return order;
    }
    // Both fields are numbers, so one array of doubles serves either.
    if (field == MessageField::DateWritten || field == MessageField::Attributes) {
        std::vector<double> keys(static_cast<size_t>(n), 0);
        for (int i = 0; i < n; ++i)
            if (Message* m = base.GetMessage(i)) {
                m->Lock();
                keys[size_t(i)] = field == MessageField::DateWritten ? m->DateWritten : m->Attr;
                m->Unlock();
            }
        return SortByKeys(keys, descending);
    }
    std::vector<std::string> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        if (Message* m = base.GetMessage(i)) {
            m->Lock();
            const std::string& text = field == MessageField::From ? m->FromName
                                      : field == MessageField::To ? m->ToName
                                                                  : m->Subject;
            keys[size_t(i)] = FoldCase(text);
            m->Unlock();
        }
    return SortByKeys(keys, descending);
}
