/*
 * Compiles a search query into per-field matchers and runs them over one message base. The
 * constructor of MessageMatcher turns each non-empty pattern into a Field; SearchBase walks the
 * list, tries the cheap header fields first and goes to the text only if they leave the question
 * open. Case-blind matching rests on both sides being folded alike: the patterns once at
 * construction, the message's strings at each comparison.
 */
#include "model/MessageSearch.h"

#include <algorithm>
#include <array>
#include <functional>

#include "model/Errors.h"
#include "model/Message.h"
#include "model/MessageBase.h"
#include "model/Utf8.h"

namespace {

// Only the letters above ASCII lower-cased: a regular expression's escapes (\S against \s)
// are ASCII, and its ASCII letters are folded by the expression's own case-blind flag.
std::string FoldHigh(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t len = Utf8CharLength(text, i);
        if (static_cast<unsigned char>(text[i]) < 0x80)
            out += text[i];
        else
            out += LowerText(std::string_view(text).substr(i, len));
        i += len;
    }
    return out;
}

} // namespace

std::string FoldCase(const std::string& text) {
    return LowerText(text);
}

// One compiled pattern. A null pointer in its place means that the query left the field empty.
// Regex decides which of Needle and Expression is filled; the other keeps its default.
struct MessageMatcher::Field {
    bool Regex = false;
    bool CaseSensitive = false;
    std::string Needle; // folded unless case-sensitive
    std::regex Expression;

    bool Matches(const std::string& text) const {
        if (Regex)
            return std::regex_search(CaseSensitive ? text : FoldHigh(text), Expression);
        if (CaseSensitive)
            return text.find(Needle) != std::string::npos;
        return FoldCase(text).find(Needle) != std::string::npos;
    }
};

MessageMatcher::MessageMatcher(const SearchQuery& query) {
    auto make = [&](const std::string& pattern, const char* name) -> std::unique_ptr<Field> {
        if (pattern.empty())
            return nullptr;
        auto f = std::make_unique<Field>();
        f->Regex = query.Regex;
        f->CaseSensitive = query.CaseSensitive;
        if (query.Regex) {
            auto flags = std::regex::ECMAScript | std::regex::optimize;
            if (!query.CaseSensitive)
                flags |= std::regex::icase;
            try {
                f->Expression =
                    std::regex(query.CaseSensitive ? pattern : FoldHigh(pattern), flags);
            } catch (const std::regex_error& e) {
                throw EConvertError(std::string("Bad regular expression for ") + name + ": " +
                                    e.what());
            }
        } else {
            f->Needle = query.CaseSensitive ? pattern : FoldCase(pattern);
        }
        return f;
    };
    From_ = make(query.From, "the sender");
    To_ = make(query.To, "the recipient");
    Subject_ = make(query.Subject, "the subject");
    Text_ = make(query.Text, "the text");
}

MessageMatcher::~MessageMatcher() = default;

bool MessageMatcher::NeedsText() const {
    return Text_ != nullptr;
}

// A missing field counts as matched, and the first mismatch ends the test before the later fields
// are folded.
bool MessageMatcher::HeaderMatches(const Message& msg) const {
    return (!From_ || From_->Matches(msg.FromName)) && (!To_ || To_->Matches(msg.ToName)) &&
           (!Subject_ || Subject_->Matches(msg.Subject));
}

bool MessageMatcher::TextMatches(const Message& msg) const {
    if (!Text_)
        return true;
    if (!Text_->Regex) {
        // One search over the whole text: a needle never holds a line break, so joining the
        // lines with one finds what a search line by line finds.
        size_t size = 0;
        for (const std::string& line : msg.Body)
            size += line.size() + 1;
        std::string all;
        all.reserve(size);
        for (const std::string& line : msg.Body) {
            all += line;
            all += '\n';
        }
        if (!Text_->CaseSensitive)
            all = LowerText(all);
        return all.find(Text_->Needle) != std::string::npos;
    }
    // An expression is tried on each line by itself, so ^ and $ anchor at the ends of that line
    // and no match spans two lines.
    return std::any_of(msg.Body.begin(), msg.Body.end(),
                       [&](const std::string& line) { return Text_->Matches(line); });
}

bool SearchBase(MessageBase& base, const MessageMatcher& matcher, const SearchProgress& report) {
    const int n = base.Count();
    auto stopped = [&] { return report.Stop != nullptr && report.Stop->load(); };
    for (int i = 0; i < n; ++i) {
        if (stopped())
            return false;
        // Called at positions 0, 256, 512 and so on: 600 messages give three calls here, then the
        // closing one with 600 of 600.
        if (report.OnProgress && (i % 256) == 0)
            report.OnProgress(i, n);
        Message* msg = base.GetMessage(i);
        if (msg == nullptr)
            continue;
        bool match = false;
        msg->Lock();
        try {
            // Noted before any load, because Load(2) below would hide whether the text was there
            // before the search.
            const bool hadText = msg->LoadLevel >= 2;
            if (msg->LoadLevel < 1)
                msg->Load(1);
            // A load that returns without reaching its level counts as no match, just as one that
            // throws.
            if (msg->LoadLevel >= 1 && matcher.HeaderMatches(*msg)) {
                if (matcher.NeedsText()) {
                    msg->Load(2);
                    match = msg->LoadLevel >= 2 && matcher.TextMatches(*msg);
                    if (!hadText)
                        msg->ReleaseText();
                } else {
                    match = true;
                }
            }
        } catch (const std::exception&) {
            // A message that cannot be opened is passed over.
        }
        // Reached after a caught exception too, so the lock is given back on both paths. OnHit
        // then runs without it.
        msg->Unlock();
        if (match && report.OnHit)
            report.OnHit(i, *msg);
        // Must follow OnHit, which gets a reference to the object: the base may drop the object
        // here, so the callback must not keep it.
        base.ReleaseMessage(i);
    }
    if (report.OnProgress)
        report.OnProgress(n, n);
    return true;
}
