/*
 * Checks how BuildThreads turns a flat list of messages into reply trees, along with the text
 * helpers MsgIdKey and StripReplyMarks. One parameterised test runs over a table: a row's messages
 * become ThreadItems, the returned entries are flattened to strings, and these are compared with
 * the row's expected list. The comparison is ordered, so a row pins the output order as well as
 * the links.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Threads.h"

namespace {

// One message of a case: its MSGID, REPLY, subject and stored link.
struct Msg {
    std::string MsgId;
    std::string Reply;
    // Rows that leave the subject out share this value, which has no effect on them because they
    // run with the subject rule off.
    std::string Subject = "x";
    // Position of the parent in the same list, or -1 for no stored link.
    int Stored = -1;
};

struct Case {
    // Shown only when the row fails; the generated test names carry the row's number instead.
    const char* Name;
    std::vector<Msg> Messages;
    bool BySubject;
    // Expected thread order as "index:parent:depth" entries.
    std::vector<std::string> Expected;
};

// Index and parent are positions in `messages`, not in the output: "2:1:2" is message 2, an answer
// to message 1, at depth 2. A top message has parent -1 and depth 0.
std::vector<std::string> Threaded(const std::vector<Msg>& messages, bool bySubject) {
    std::vector<ThreadItem> items;
    for (const Msg& m : messages)
        items.push_back({m.MsgId, m.Reply, m.Subject, m.Stored});
    std::vector<std::string> out;
    for (const ThreadEntry& e : BuildThreads(items, {bySubject}))
        out.push_back(std::to_string(e.Index) + ":" + std::to_string(e.Parent) + ":" +
                      std::to_string(e.Depth));
    return out;
}

class ThreadCases : public ::testing::TestWithParam<Case> {};

TEST_P(ThreadCases, BuildsTheTree) {
    const Case& c = GetParam();
    EXPECT_EQ(Threaded(c.Messages, c.BySubject), c.Expected) << c.Name;
}

// Answers follow their parent at once, in base order. In the cycle of three, message 0 answers 2,
// 2 answers 1, 1 answers 3 and 3 answers 2. The lowest index inside the loop is 1, so it goes to
// the top, 2 hangs under it, and 0 and 3 both hang under 2.
const Case kCases[] = {
    {"empty", {}, false, {}},
    {"no kludges: all at the top in base order",
     {{"", ""}, {"", ""}},
     false,
     {"0:-1:0", "1:-1:0"}},
    {"a chain and a second answer",
     {{"2:1/1 1", ""}, {"2:1/2 2", "2:1/1 1"}, {"2:1/1 3", "2:1/2 2"}, {"2:1/3 4", "2:1/1 1"}},
     false,
     {"0:-1:0", "1:0:1", "2:1:2", "3:0:1"}},
    {"answer stored before its parent",
     {{"2:1/2 2", "2:1/1 1"}, {"2:1/1 1", ""}},
     false,
     {"1:-1:0", "0:1:1"}},
    {"missing parent stands at the top",
     {{"2:1/2 2", "2:1/9 99"}, {"2:1/3 3", "2:1/2 2"}},
     false,
     {"0:-1:0", "1:0:1"}},
    {"domains are ignored on both sides",
     {{"2:5020/2@fidonet 6a1b0002", ""}, {"2:5020/3 1", "2:5020/2 6a1b0002"},
      {"2:5020/4@fido 2", "2:5020/2@othernet 6a1b0002"}},
     false,
     {"0:-1:0", "1:0:1", "2:0:1"}},
    {"the serial is a hexadecimal number",
     {{"2:1/1 0000ABCD", ""}, {"2:1/2 1", "2:1/1 abcd"}},
     false,
     {"0:-1:0", "1:0:1"}},
    {"the address part is not ignored",
     {{"2:1/1 abcd", ""}, {"2:1/2 1", "2:1/7 abcd"}},
     false,
     {"0:-1:0", "1:-1:0"}},
    {"a MSGID carried twice: answers go to the first",
     {{"2:1/1 5", ""}, {"2:1/1 5", ""}, {"2:1/2 6", "2:1/1 5"}},
     false,
     {"0:-1:0", "2:0:1", "1:-1:0"}},
    {"a cycle of two is cut before its first message",
     {{"2:1/1 1", "2:1/2 2"}, {"2:1/2 2", "2:1/1 1"}},
     false,
     {"0:-1:0", "1:0:1"}},
    {"a cycle of three behind a tail",
     {{"2:1/4 4", "2:1/2 2"}, {"2:1/1 1", "2:1/3 3"}, {"2:1/2 2", "2:1/1 1"},
      {"2:1/3 3", "2:1/2 2"}},
     false,
     {"1:-1:0", "2:1:1", "0:2:2", "3:2:2"}},
    {"a message answering itself",
     {{"2:1/1 1", "2:1/1 1"}},
     false,
     {"0:-1:0"}},
    {"stored link only without REPLY",
     {{"", "", "a"}, {"", "", "b", 0}, {"2:1/1 1", "2:1/9 9", "c", 0}},
     false,
     {"0:-1:0", "1:0:1", "2:-1:0"}},
    {"a stored link loop is cut too",
     {{"", "", "a", 1}, {"", "", "b", 0}},
     false,
     {"0:-1:0", "1:0:1"}},
    {"the subject rule is off unless asked for",
     {{"", "", "Hello"}, {"", "", "Re: Hello"}},
     false,
     {"0:-1:0", "1:-1:0"}},
    {"the subject rule: Re:, RE:, Re^2: and blanks",
     {{"", "", "Hello"}, {"", "", "Re: Hello"}, {"", "", "RE:Hello"}, {"", "", "Re^2: Re: Hello"},
      {"", "", "Hello"}, {"", "", "Re: Other"}},
     true,
     {"0:-1:0", "1:0:1", "2:0:1", "3:0:1", "4:-1:0", "5:-1:0"}},
    {"the subject rule attaches to the first of several answers when no original is there",
     {{"", "", "Re: Gone"}, {"", "", "Re^2: Gone"}},
     true,
     {"0:-1:0", "1:0:1"}},
    {"REPLY wins over the subject rule, even when its parent is missing",
     {{"", "", "Hello"}, {"2:1/2 2", "2:1/9 9", "Re: Hello"}},
     true,
     {"0:-1:0", "1:-1:0"}},
    {"the subject rule compares the rest exactly",
     {{"", "", "Hello"}, {"", "", "Re: hello"}},
     true,
     {"0:-1:0", "1:-1:0"}},
};

// Test names end in the row's position, so a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, ThreadCases, ::testing::ValuesIn(kCases));

// The serial loses its leading zeros and its upper case, but an all-zero one keeps a single "0". A
// word that is not hexadecimal stays as it is, and an "@" inside a quoted address does not start a
// domain.
TEST(MsgIdKey, NormalisesDomainAndSerial) {
    EXPECT_EQ(MsgIdKey(""), "");
    EXPECT_EQ(MsgIdKey("  2:5020/2@fidonet   0006a1b0 "), "2:5020/2 6a1b0");
    EXPECT_EQ(MsgIdKey("2:5020/2 00000000"), "2:5020/2 0");
    EXPECT_EQ(MsgIdKey("2:5020/2 notahex"), "2:5020/2 notahex");
    EXPECT_EQ(MsgIdKey("\"user@host a\" 1F"), "\"user@host a\" 1f");
    EXPECT_EQ(MsgIdKey("lonely"), "lonely");
}

// Blanks after a mark go with it. A caret needs a number before the colon to count as a mark.
TEST(StripReplyMarks, RemovesEveryLeadingMark) {
    EXPECT_EQ(StripReplyMarks("Re: Re^3:RE:  x"), "x");
    EXPECT_EQ(StripReplyMarks("Reply: x"), "Reply: x");
    EXPECT_EQ(StripReplyMarks("Re^: x"), "Re^: x");
    EXPECT_EQ(StripReplyMarks("Re:"), "");
    EXPECT_EQ(StripReplyMarks("Regards"), "Regards");
}

// Each message answers the one before it, so depth equals position. A walk that recursed per level
// would nest 200000 calls deep and could exhaust the stack.
TEST(BuildThreads, ALongChainNeedsNoRecursion) {
    std::vector<ThreadItem> items(200000);
    for (size_t i = 0; i < items.size(); ++i) {
        // The decimal text is read as a hexadecimal serial, yet different numbers still give
        // different keys.
        items[i].MsgId = "2:1/1 " + std::to_string(i + 1);
        if (i > 0)
            items[i].Reply = "2:1/1 " + std::to_string(i);
    }
    const auto order = BuildThreads(items);
    ASSERT_EQ(order.size(), items.size());
    EXPECT_EQ(order.back().Depth, 199999);
}

} // namespace
