// The rules of the message commands that need no window: the preparation of new messages,
// replies and forwards (the reply table), the readdressing of replies to mail gateways
// (ApplyReplyTo), the base work of Copy and Move, and the framed text of the Write command
// (WriteMessageText).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "compose/Template.h"
#include "model/Message.h"
#include "model/Stream.h"

class Area;
class Profile;

/// The four replies and the forward of the message commands.
enum class ReplyKind {
    ToSender,          ///< "Reply to Sender", in the current area
    ToRecipient,       ///< "Reply to Recipient", in the current area
    ToSenderInArea,    ///< "Reply to Sender in Area", in a picked area
    ToRecipientInArea, ///< "Reply to Recipient in Area", in a picked area
    Forward,           ///< "Forward Message", to a picked area
};

/// Changes the header of a prepared message before its template is expanded: a caller that
/// knows recipient, sender or subject beforehand (the command-line tool) sets them here, so
/// that the template's macros show them.
using HeaderHook = std::function<void(Message&)>;

/// A message ready for a composer window, and the composer's caption prefix.
struct PreparedMessage {
    std::unique_ptr<::Message> Message; ///< owned by the caller until a composer takes it
    std::string CaptionPrefix;          ///< kForwardCaptionPrefix for forwards, else empty
};

/// The message of the New command in `area`: NewMessage of the area's base (GetBase; raises
/// std::invalid_argument for an area of an unknown base type), FromName the profile's
/// UserName (when `user` is not null), FromAddr the area's Aka (when set), ToName "All" in
/// an echomail area, then `header` (when set), then the profile's NewTemplate expanded
/// without a source.
PreparedMessage PrepareNewMessage(Area& area, const Profile* user,
                                  const RandomSource& random = RandomSource(),
                                  const HeaderHook& header = HeaderHook());

/// A reply or forward of `source` (loaded to level 2) to be stored in `target` (the current
/// area or the picked one; its base is taken as for PrepareNewMessage). Takes from `source`
/// what the reply table says: ToName, ToAddr and DateArrived (the source's DateWritten, or
/// its DateArrived for a reply to the recipient in another area; none of these for a
/// forward) and the Subject; runs `header` (when set); expands ReplyTemplate (replies in the
/// current area), ReplyInTemplate (replies in another area) or ForwardTemplate of `user` with
/// `hiddenInfo`; and readdresses replies to the sender through ApplyReplyTo. A reply's
/// ReplyMsgId is the source's MSGID value (empty when it has none), which AddSendKludges
/// writes as REPLY; a forward gets none. The reply keeps the DateWritten NewMessage gave it.
/// Its Charset is the source's when ReplyInOriginalCharset() is on (a reply, not a forward),
/// else AreaCharset(target).
PreparedMessage PrepareReply(ReplyKind kind, const Message& source, Area& target,
                             const Profile* user, bool hiddenInfo,
                             const RandomSource& random = RandomSource(),
                             const HeaderHook& header = HeaderHook());

/// Readdresses `reply` to a mail gateway when `source`'s text starts with "From:" or
/// "Reply-To:" header lines that carry a name and an address: ToName becomes "UUCP" and a
/// line "To: " + address and an empty line are inserted at the top of the reply's Body, once
/// per such header line (the last handled one ends up first).
void ApplyReplyTo(const Message& source, Message& reply);

/// The Copy command's base work: a NewMessage of `target`'s base (GetBase; raises
/// std::invalid_argument for an area of an unknown base type) takes `source`'s content
/// (Assign: names, addresses, subject, dates, Attr, Kludges, Body, Tail) and is stored through
/// SaveNewMessage as a new message of that area. `source` must be loaded to level 2 and is
/// not changed. Store errors pass on; nothing is stored then.
void CopyMessageTo(const Message& source, Area& target);
/// The Move command's base work: CopyMessageTo, then DeleteMessage of the source's base with
/// `source`, then `source` is freed (the caller's pointer is dangling afterwards; the caller
/// drops it from any list it shows). `target` may be the source's own area. Raises
/// std::invalid_argument, before anything is stored, when `source` is null or belongs to no
/// base. When the copy fails nothing changes and the error passes on. When the delete fails
/// the copy stays stored and the error passes on; `source` is freed only if its base no
/// longer lists it, else it stays the base's.
void MoveMessageTo(Message* source, Area& target);

/// `text` padded with spaces to `width` characters, cut to `width` whole characters.
std::string PadField(const std::string& text, size_t width);
/// A text line of the Write command, defused (DefuseTextLine).
std::string ConvertWriteLine(const std::string& textLine);
/// The whole framed text of the Write command for `msg` (UTF-8, CR LF line ends): the 6-line
/// header box, with `hiddenInfo` the Kludges, the Body wrapped at 78, with `hiddenInfo` the
/// Tail, and an empty line.
std::string MessageWriteText(const Message& msg, bool hiddenInfo);
/// Writes MessageWriteText in one piece at the stream's current position.
void WriteMessageText(const Message& msg, Stream& stream, bool hiddenInfo);
/// The Write command's file handling: `append` opens the existing file and writes at its end,
/// otherwise the file is created anew (empty). Raises the stream's file errors.
void WriteMessageToFile(const std::string& path, const Message& msg, bool hiddenInfo, bool append);
