#include "model/Threads.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "model/Message.h"
#include "model/MessageBase.h"
#include "model/TextUtils.h"

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The serial as a hexadecimal number without leading zeros; the text itself when it is none.
std::string SerialKey(const std::string& serial) {
    if (serial.empty() || !std::all_of(serial.begin(), serial.end(), IsHexDigit))
        return serial;
    size_t first = serial.find_first_not_of('0');
    if (first == std::string::npos)
        return "0";
    std::string out = serial.substr(first);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Length of one reply mark at `from` ("Re:", "Re^12:" and the blanks after it), 0 when none.
size_t ReplyMarkLength(const std::string& s, size_t from) {
    if (from + 3 > s.size() || LowerAscii(s[from]) != 'r' || LowerAscii(s[from + 1]) != 'e')
        return 0;
    size_t i = from + 2;
    if (s[i] == '^') {
        size_t digits = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == digits)
            return 0;
    }
    if (i >= s.size() || s[i] != ':')
        return 0;
    ++i;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return i - from;
}

} // namespace

std::string MsgIdKey(const std::string& value) {
    const std::string v = Trim(value);
    if (v.empty())
        return v;
    const size_t blank = v.find_last_of(' ');
    if (blank == std::string::npos)
        return v;
    std::string addr = Trim(v.substr(0, blank));
    // A quoted origin is no FTN address: its '@' may belong to it.
    if (addr.empty() || addr.front() != '"') {
        const size_t at = addr.find('@');
        if (at != std::string::npos)
            addr.erase(at);
    }
    return addr + ' ' + SerialKey(Trim(v.substr(blank + 1)));
}

std::string StripReplyMarks(const std::string& subject) {
    size_t i = 0;
    while (i < subject.size() && IsBlank(subject[i]))
        ++i;
    bool any = false;
    while (size_t n = ReplyMarkLength(subject, i)) {
        i += n;
        any = true;
    }
    return any ? subject.substr(i) : subject;
}

std::vector<ThreadEntry> BuildThreads(const std::vector<ThreadItem>& items,
                                      const ThreadOptions& options) {
    const int n = static_cast<int>(items.size());
    std::vector<int> parent(static_cast<size_t>(n), -1);

    // The first message in base order owns a MSGID that several carry (a dupe).
    std::unordered_map<std::string, int> byMsgId;
    byMsgId.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string key = MsgIdKey(items[static_cast<size_t>(i)].MsgId);
        if (!key.empty())
            byMsgId.emplace(key, i);
    }
    // For the subject rule: the first message of each subject, and the first without marks.
    std::unordered_map<std::string, int> firstAny, firstPlain;
    if (options.BySubject) {
        for (int i = 0; i < n; ++i) {
            const std::string& subject = items[static_cast<size_t>(i)].Subject;
            const std::string rest = StripReplyMarks(subject);
            firstAny.emplace(rest, i);
            if (rest.size() == subject.size())
                firstPlain.emplace(rest, i);
        }
    }

    for (int i = 0; i < n; ++i) {
        const ThreadItem& item = items[static_cast<size_t>(i)];
        int& p = parent[static_cast<size_t>(i)];
        if (!Trim(item.Reply).empty()) {
            auto it = byMsgId.find(MsgIdKey(item.Reply));
            if (it != byMsgId.end())
                p = it->second;
        } else if (item.StoredParent >= 0 && item.StoredParent < n) {
            p = item.StoredParent;
        } else if (options.BySubject) {
            const std::string rest = StripReplyMarks(item.Subject);
            if (rest.size() != item.Subject.size()) {
                auto plain = firstPlain.find(rest);
                auto any = firstAny.find(rest);
                if (plain != firstPlain.end() && plain->second != i)
                    p = plain->second;
                else if (any != firstAny.end() && any->second != i)
                    p = any->second;
            }
        }
        if (p == i)
            p = -1;
    }

    // Cycles: walk up from every message once; a walk that meets its own path has found a
    // cycle, cut before its first message in base order.
    std::vector<uint8_t> state(static_cast<size_t>(n), 0); // 0 new, 1 on the path, 2 done
    std::vector<int> path;
    for (int s = 0; s < n; ++s) {
        if (state[static_cast<size_t>(s)] != 0)
            continue;
        path.clear();
        int v = s;
        while (v >= 0 && state[static_cast<size_t>(v)] == 0) {
            state[static_cast<size_t>(v)] = 1;
            path.push_back(v);
            v = parent[static_cast<size_t>(v)];
        }
        if (v >= 0 && state[static_cast<size_t>(v)] == 1) {
            auto from = std::find(path.begin(), path.end(), v);
            parent[static_cast<size_t>(*std::min_element(from, path.end()))] = -1;
        }
        for (int q : path)
            state[static_cast<size_t>(q)] = 2;
    }

    // Children in base order, then a walk that needs no recursion (a chain may be long).
    std::vector<int> firstChild(static_cast<size_t>(n), -1), nextSibling(static_cast<size_t>(n), -1),
        lastChild(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const int p = parent[static_cast<size_t>(i)];
        if (p < 0)
            continue;
        if (lastChild[static_cast<size_t>(p)] < 0)
            firstChild[static_cast<size_t>(p)] = i;
        else
            nextSibling[static_cast<size_t>(lastChild[static_cast<size_t>(p)])] = i;
        lastChild[static_cast<size_t>(p)] = i;
    }
    std::vector<ThreadEntry> out;
    out.reserve(static_cast<size_t>(n));
    std::vector<std::pair<int, int>> stack; // message, depth
    for (int root = 0; root < n; ++root) {
        if (parent[static_cast<size_t>(root)] >= 0)
            continue;
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            auto [v, depth] = stack.back();
            stack.pop_back();
            out.push_back({v, parent[static_cast<size_t>(v)], depth});
            // Pushed in reverse, so that the first answer comes out first.
            const size_t mark = stack.size();
            for (int c = firstChild[static_cast<size_t>(v)]; c >= 0;
                 c = nextSibling[static_cast<size_t>(c)])
                stack.emplace_back(c, depth + 1);
            std::reverse(stack.begin() + static_cast<long>(mark), stack.end());
        }
    }
    return out;
}

std::vector<ThreadItem> CollectThreadItems(MessageBase& base, const ThreadOptions& options) {
    const int n = base.Count();
    std::vector<ThreadItem> items(static_cast<size_t>(std::max(0, n)));
    for (int i = 0; i < n; ++i) {
        Message* m = base.GetMessage(i);
        if (m == nullptr)
            continue;
        ThreadItem& item = items[static_cast<size_t>(i)];
        try {
            if (!m->ControlRead)
                m->LoadControl(false);
        } catch (const std::exception&) {
            // A message that cannot be opened answers nothing and stands at the top.
        }
        m->Lock();
        if (m->ControlRead) {
            item.MsgId = m->MsgIdValue();
            item.Reply = m->ReplyValue();
        }
        if (options.BySubject)
            item.Subject = m->Subject;
        m->Unlock();
        item.StoredParent = base.StoredReplyParent(i);
    }
    return items;
}
