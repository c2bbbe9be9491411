/*
 * Builds the messages that the new, reply and forward commands hand to a composer, stores copies
 * in another area, and renders a message as framed text. Preparation takes an empty message from
 * the target area's base, fills its header, lets the caller's hook change it, and then has the
 * template append to the Body. A reply to a sender is readdressed last, so its "To:" lines land
 * above the template's text while the macros still saw the original recipient. Moving is a copy
 * followed by a delete, in that order, so a failed copy leaves the source in place.
 */
#include "compose/Reply.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "model/FileStream.h"
#include "compose/ComposerRules.h"
#include "config/AreaBase.h"
#include "config/Charsets.h"
#include "config/Config.h"
#include "model/FtnAddr.h"
#include "model/MessageBase.h"
#include "model/TextUtils.h"
#include "model/Utf8.h"

namespace {

// Walks `b` and gives up as soon as `a` ends or differs. The length test at the end rejects a
// longer `a`: "from:" equals "From:", but "From:x" does not.
bool SameTextAscii(const std::string& a, const char* b) {
    size_t i = 0;
    for (; b[i] != '\0'; ++i)
        if (i >= a.size() || UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return i == a.size();
}

std::string TrimBlanks(const std::string& s) {
    size_t first = 0;
    size_t last = s.size();
    // The cast keeps bytes above 127 from counting as negative chars, which would trim UTF-8 text
    // at the edges. A text of blanks alone ends with first == last and gives an empty string.
    while (first < last && (unsigned char)s[first] <= 32)
        ++first;
    while (last > first && (unsigned char)s[last - 1] <= 32)
        --last;
    return s.substr(first, last - first);
}

// Takes the last word of the value as the address. "From: Ann <x!y>" gives v = "Ann <x!y>", then a
// = "<x!y>", then "x!y", and the Body starts with "To: x!y" and an empty line. A value of a single
// word has no name in front and leaves the reply as it was, as does a last word shorter than 3
// bytes.
void HandleGatewayLine(const std::string& line, size_t space, Message& reply) {
    const std::string v = TrimBlanks(line.substr(space + 1));
    const size_t lastSpace = v.rfind(' ');
    if (lastSpace == std::string::npos)
        return;
    std::string a = v.substr(lastSpace + 1);
    if (a.size() < 3)
        return;
    if (a[0] == '<') {
        a.erase(0, 1);
        if (!a.empty() && a.back() == '>')
            a.pop_back();
    }
    reply.SetToName("UUCP");
    reply.Body.insert(reply.Body.begin(), {"To: " + a, std::string()});
}

/// NewMessage of the area's base with the sender of the profile and of the area.
std::unique_ptr<Message> NewMessageFor(Area& area, const Profile* user) {
    // The base is checked before anything is created, so an area without one costs the caller just
    // the exception. Without a profile or an Aka, the sender fields keep what NewMessage put
    // there.
    MessageBase* base = GetBase(area);
    if (base == nullptr)
        throw std::invalid_argument("area \"" + area.Name + "\" has no message base");
    std::unique_ptr<Message> msg = base->NewMessage();
    if (user != nullptr)
        msg->SetFromName(user->UserName);
    if (area.Aka != nullptr)
        msg->FromAddr = *area.Aka;
    return msg;
}

// 80 columns: two corners and 78 dashes. The fields of the header rows below add up to the same 78
// between their bars, so a changed width in one row must be balanced in that row.
const std::string kBoxLine = "+" + std::string(78, '-') + "+";

} // namespace

PreparedMessage PrepareNewMessage(Area& area, const Profile* user, const RandomSource& random,
                                  const HeaderHook& header) {
    PreparedMessage result;
    result.Message = NewMessageFor(area, user);
    if (area.AreaType == kAreaEchomail)
        result.Message->SetToName("All");
    if (header)
        header(*result.Message);
    // Runs after the hook so that field macros show the final header. Without a profile the
    // template is null and the Body stays as NewMessage made it.
    ExpandTemplate(area, nullptr, *result.Message, user ? user->NewTemplate : nullptr, false,
                   random);
    return result;
}

PreparedMessage PrepareReply(ReplyKind kind, const Message& source, Area& target,
                             const Profile* user, bool hiddenInfo, const RandomSource& random,
                             const HeaderHook& header) {
    PreparedMessage result;
    result.Message = NewMessageFor(target, user);
    Message& reply = *result.Message;
    const Template* tpl = nullptr;
    // Set for the two replies to a sender. The other kinds ignore gateway headers in the source's
    // text, because those lines describe the sender.
    bool viaGateway = false;
    switch (kind) {
    case ReplyKind::ToSender:
    case ReplyKind::ToSenderInArea:
        reply.SetToName(source.FromName);
        reply.ToAddr = source.FromAddr;
        // The template's TODATE and TOTIME macros read DateArrived, so in this reply they show
        // when the source was written.
        reply.DateArrived = source.DateWritten;
        viaGateway = true;
        break;
    case ReplyKind::ToRecipient:
        reply.SetToName(source.ToName);
        reply.ToAddr = source.ToAddr;
        reply.DateArrived = source.DateWritten;
        break;
    case ReplyKind::ToRecipientInArea:
        reply.SetToName(source.ToName);
        reply.ToAddr = source.ToAddr;
        reply.DateArrived = source.DateArrived;
        break;
    case ReplyKind::Forward:
        result.CaptionPrefix = kForwardCaptionPrefix;
        break;
    }
    // The header depends on who is answered, the template on where the answer goes, hence a second
    // switch with different pairs. With no profile `tpl` stays null and ExpandTemplate adds
    // nothing.
    if (user != nullptr) {
        switch (kind) {
        case ReplyKind::ToSender:
        case ReplyKind::ToRecipient:
            tpl = user->ReplyTemplate;
            break;
        case ReplyKind::ToSenderInArea:
        case ReplyKind::ToRecipientInArea:
            tpl = user->ReplyInTemplate;
            break;
        case ReplyKind::Forward:
            tpl = user->ForwardTemplate;
            break;
        }
    }
    // Subject, charset and ReplyMsgId are set before the hook runs, so the hook has the last word
    // on them.
    reply.SetSubject(source.Subject);
    // A reply is written in the charset of the message it answers when the option says so,
    // else in the charset of the area it is stored in; a forward in the area's.
    if (kind != ReplyKind::Forward && ReplyInOriginalCharset() && !source.Charset.empty())
        reply.Charset = source.Charset;
    else
        reply.Charset = AreaCharset(target);
    // The REPLY kludge names the message answered by its MSGID, exactly as it stands there.
    if (kind != ReplyKind::Forward)
        reply.ReplyMsgId = source.GetKludge("MSGID:");
    if (header)
        header(reply);
    ExpandTemplate(target, &source, reply, tpl, hiddenInfo, random);
    if (viaGateway)
        ApplyReplyTo(source, reply);
    return result;
}

void ApplyReplyTo(const Message& source, Message& reply) {
    // Reads just the header block at the top of the text. A line such as "Subject: x" is passed
    // over, while the first line whose first space does not follow a colon ends the scan, an empty
    // line included.
    for (const std::string& line : source.Body) {
        const size_t space = line.find(' ');
        // The `space < 1` test must come before the index: a line starting with a space would
        // otherwise read position -1.
        if (space == std::string::npos || space < 1 || line[space - 1] != ':')
            break;
        const std::string key = line.substr(0, space);
        if (SameTextAscii(key, "From:")) {
            // The scan goes on after "From:", because a later "Reply-To:" inserts its address
            // above this one and so takes the top place.
            HandleGatewayLine(line, space, reply);
        } else if (SameTextAscii(key, "Reply-To:")) {
            HandleGatewayLine(line, space, reply);
            break;
        }
    }
}

void CopyMessageTo(const Message& source, Area& target) {
    MessageBase* base = GetBase(target);
    if (base == nullptr)
        throw std::invalid_argument("area \"" + target.Name + "\" has no message base");
    std::unique_ptr<Message> copy = base->NewMessage();
    copy->Assign(source);
    // SaveNewMessage takes over the copy. Until this line the unique_ptr frees it if Assign
    // throws.
    SaveNewMessage(std::move(copy));
}

void MoveMessageTo(Message* source, Area& target) {
    if (source == nullptr)
        throw std::invalid_argument("no message to move");
    MessageBase* from = source->Base;
    // Checked before the copy is stored: a source that cannot be deleted would be duplicated.
    if (from == nullptr)
        throw std::invalid_argument("the message to move belongs to no message base");
    CopyMessageTo(*source, target);
    try {
        // On success the base has dropped the object without freeing it, so the delete at the end
        // of this function must stay, and nothing may touch `source` after it.
        from->DeleteMessage(source);
    } catch (...) {
        // A base that unlisted the object before failing has handed it over already.
        if (from->IndexOf(source) < 0)
            delete source;
        throw;
    }
    delete source;
}

std::string PadField(const std::string& text, size_t width) {
    // The width counts characters, so it is turned into bytes first and the cut cannot split a
    // UTF-8 character. The min keeps the unsigned subtraction from wrapping around. "abc" at width
    // 5 gets two spaces.
    std::string field = text.substr(0, Utf8CharsBytes(text, width));
    field.append(width - std::min(width, Utf8Length(field)), ' ');
    return field;
}

std::string ConvertWriteLine(const std::string& textLine) {
    std::string line = textLine;
    DefuseTextLine(line);
    return line;
}

std::string MessageWriteText(const Message& msg, bool hiddenInfo) {
    // A message without a base, or a base without an area, still gets the row, with an empty
    // field.
    const Area* area = msg.Base != nullptr ? msg.Base->Echo : nullptr;
    const std::string areaText =
        area != nullptr ? ShortStr(area->Name + " (" + area->Tag + ")") : std::string();

    StringList lines;
    lines.push_back(kBoxLine);
    lines.push_back("|EchoArea: " + PadField(areaText, 68) + "|");
    lines.push_back("|From:" + PadField(msg.FromName, 36) +
                    PadField(AddrToStr4D(msg.FromAddr), 19) + " " +
                    PadField(DateTimeText(msg.DateWritten), 17) + "|");
    lines.push_back("|To  :" + PadField(msg.ToName, 36) + PadField(AddrToStr4D(msg.ToAddr), 19) +
                    " " + PadField(DateTimeText(msg.DateArrived), 17) + "|");
    lines.push_back("|Subj:" + PadField(msg.Subject, 73) + "|");
    lines.push_back(kBoxLine);
    if (hiddenInfo)
        for (const std::string& line : msg.Kludges)
            lines.push_back(ConvertWriteLine(line));
    StringList body;
    body.reserve(msg.Body.size());
    for (const std::string& line : msg.Body)
        body.push_back(ConvertWriteLine(line));
    // Just the Body is wrapped. Kludges and Tail lines go in whole, since a broken control line
    // would no longer read as one.
    WrapLines(lines, body, 78);
    if (hiddenInfo)
        for (const std::string& line : msg.Tail)
            lines.push_back(ConvertWriteLine(line));
    lines.emplace_back();

    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void WriteMessageText(const Message& msg, Stream& stream, bool hiddenInfo) {
    stream.WriteString(MessageWriteText(msg, hiddenInfo));
}

void WriteMessageToFile(const std::string& path, const Message& msg, bool hiddenInfo, bool append) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    // Appending to a path that does not exist falls back to creating the file. The error_code form
    // of exists() reports trouble as false instead of throwing.
    FileStream file(path, append && exists ? fmOpenReadWrite : fmCreate);
    // Without this seek the text would overwrite the beginning of the existing file.
    if (append && exists)
        file.Seek(0, SeekOrigin::End);
    WriteMessageText(msg, file, hiddenInfo);
}
