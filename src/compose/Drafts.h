// Drafts: messages the composer was closed on without sending, kept in the Runel home
// ("drafts/", one file a draft) until they are written on or thrown away.
//
// A draft file is text, one field a line, the message's own bytes unchanged:
//   RUNEL-DRAFT 1
//   Area: <tag of the area it was written for>
//   From: / FromAddr: / To: / ToAddr: / Subject: / Attr: / Reply: (MSGID answered)
//   Kludge: <one control line>        (any number)
//   <an empty line, then the text lines>
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/Message.h"

/// The directory of the drafts in the Runel home.
std::string DraftDirectory();

/// One kept draft.
struct Draft {
    std::string File;    ///< its file in DraftDirectory()
    std::string AreaTag; ///< the area it was written for
    std::string FromName, FromAddr, ToName, ToAddr, Subject, ReplyMsgId;
    uint16_t Attr = 0;
    StringList Kludges;
    StringList Body;
};

/// The text of a draft file for `msg`, written for the area tagged `areaTag`.
std::string EncodeDraft(const Message& msg, const std::string& areaTag);
/// Reads a draft file's text; false when it is not one (nothing is filled then).
bool DecodeDraft(const std::string& bytes, Draft& draft);

/// Keeps `msg` as a draft for the area tagged `areaTag` (the home and its "drafts" made when
/// missing; the file written atomically, never over another draft). Returns the file.
/// Raises the file system's errors.
std::string KeepDraft(const Message& msg, const std::string& areaTag);
/// The drafts kept for the area tagged `areaTag` (ASCII case ignored), the newest first.
/// Files that are not drafts are left alone.
std::vector<Draft> DraftsForArea(const std::string& areaTag);
/// Puts the draft's fields and text into `msg` (its base and dates stay).
void ApplyDraft(const Draft& draft, Message& msg);
/// Removes a draft's file (a missing file is no error). Raises the other errors.
void RemoveDraft(const Draft& draft);
