// Finding messages by sender, recipient, subject and text: a matcher built once from the
// query, and the plain loop over one base that background searches and the tool run.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

class Message;
class MessageBase;

/// What to look for. Every non-empty field must match (core text); empty fields match all.
struct SearchQuery {
    std::string From;
    std::string To;
    std::string Subject;
    std::string Text; ///< searched in the lines of the text, one line at a time
    bool Regex = false;
    bool CaseSensitive = false;

    bool Empty() const { return From.empty() && To.empty() && Subject.empty() && Text.empty(); }
};

/// The query compiled. Case-blind matching folds A to Z and the Cyrillic letters of the
/// core's text; a regular expression is ECMAScript. Raises EConvertError naming the field
/// when an expression does not compile.
class MessageMatcher {
public:
    explicit MessageMatcher(const SearchQuery& query);
    ~MessageMatcher();
    MessageMatcher(const MessageMatcher&) = delete;
    MessageMatcher& operator=(const MessageMatcher&) = delete;

    /// Whether the text must be loaded to decide.
    bool NeedsText() const;
    /// Whether the header fields match (the text is not looked at).
    bool HeaderMatches(const Message& msg) const;
    /// Whether the text's lines match (true when the query has no text part).
    bool TextMatches(const Message& msg) const;

private:
    struct Field;
    std::unique_ptr<Field> From_, To_, Subject_, Text_;
};

/// Reports from SearchBase.
struct SearchProgress {
    std::function<void(int index, Message& msg)> OnHit; ///< a matching message, in base order
    std::function<void(int done, int total)> OnProgress; ///< now and then, and at the end
    const std::atomic<bool>* Stop = nullptr;             ///< set: the loop ends soon
};

/// Goes through the listed messages of `base` (listed already: Rescan or LoadAll done) in
/// base order and reports each that `matcher` accepts. Headers are loaded when needed; a text
/// is loaded only when the header fields matched and is released afterwards unless the
/// message had it before; a base that made the object on demand lets it go after the report
/// (ReleaseMessage). A message that cannot be read is passed over. Returns false when stopped.
bool SearchBase(MessageBase& base, const MessageMatcher& matcher, const SearchProgress& report);

/// The text folded as case-blind matching folds it.
std::string FoldCase(const std::string& text);
