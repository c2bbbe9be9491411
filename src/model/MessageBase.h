// The message base of one area, and the background thread that reads its texts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "model/Message.h"

class Area;
class MessageBase;
class Stream;

/// Loads every message of a base to level 2, in list order, until asked to stop. A plain loop
/// (`Execute`) wrapped in a thread. Created idle; `Start` runs it; its owner calls `Terminate`,
/// `WaitFor`, then frees it.
class ScanThread {
public:
    explicit ScanThread(MessageBase* base) : Base(base) {}
    ~ScanThread();
    ScanThread(const ScanThread&) = delete;
    ScanThread& operator=(const ScanThread&) = delete;

    MessageBase* Base;

    void Start();
    void Terminate() { Terminated_ = true; }
    void WaitFor();
    bool Terminated() const { return Terminated_; }
    bool Finished() const { return Finished_; }
    /// The loop itself: n = Count once, then Load(2) of each message while not terminated.
    /// A message index beyond the list ends it quietly.
    void Execute();

private:
    std::atomic<bool> Terminated_{false};
    std::atomic<bool> Finished_{false};
    std::thread Thread_;
};

class MessageBase {
public:
    /// A base of the area `echo` (not owned, may be null); touches no file.
    explicit MessageBase(Area* echo) : Echo(echo) {}
    /// Stops and frees the scan thread. A subclass destructor must call StopScanThread itself
    /// before it frees its messages: the thread calls the subclass's Count and GetMessage.
    virtual ~MessageBase();
    MessageBase(const MessageBase&) = delete;
    MessageBase& operator=(const MessageBase&) = delete;

    Area* Echo = nullptr;
    /// The reader whose last-read slot ReadLastRead and WriteLastRead use (a profile's
    /// UserId); negative: nobody, no mark. Set by whoever hands the base out.
    int32_t ReaderId = -1;
    /// The name of that reader (a profile's UserName, core text), for the formats that find
    /// a reader's mark by name. Set together with ReaderId.
    std::string ReaderName;
    /// The echo-scan log the tag of an echomail area goes to after a message was stored
    /// (not owned; null or blank: none). Set by whoever creates the base.
    const std::string* EchoScanLog = nullptr;
    /// The charset a message without a charset kludge is read in: the area's, else the
    /// program's (canonical name; empty reads as kProgramDefaultCharset). Set by whoever hands
    /// the base out.
    std::string DefaultCharset;
    bool Scanned = false;
    /// Set by a caller that goes through the whole area once, or wants a few of its messages,
    /// and lets it go (the tool's commands, a background search): no scan thread is started;
    /// Squish and JAM bases check every stored header in Rescan but make a message's object
    /// only when it is asked for (see ReleaseMessage), and where the format keeps the control
    /// lines apart from the text, the object is made with them.
    bool ForListing = false;
    uint8_t LoadedLevel = 0;
    std::unique_ptr<::ScanThread> ScanThread;
    bool Opened = false;

    /// The listed message at a 0-based position (owned by the base); null when out of range.
    virtual Message* GetMessage(int index) = 0;
    /// Rescans when not scanned, then loads every message to `level` unless LoadedLevel is
    /// already that level.
    virtual void LoadAll(int level);
    /// Makes `msg` the last-read mark; an object that is not listed changes nothing.
    virtual void SetLastRead(Message* msg) = 0;
    /// The first listed message at or after the mark (which moves to it), or null.
    virtual Message* GetLastRead() = 0;
    /// Stores `msg` as a new message, its attributes as given. The subclass stores it, then
    /// calls this body, which appends the area's tag to the echo-scan log. A base that lists the
    /// stored object takes ownership of it (IndexOf(msg) >= 0 afterwards); otherwise the caller
    /// keeps it.
    virtual void AddMessage(Message* msg);
    /// Rebuilds the list from the stored messages; only clears Scanned while Opened.
    virtual void Rescan() = 0;
    /// A new empty message of this base's kind, owned by the caller: Attr = DefaultAttr,
    /// both dates now, both addresses unknown.
    virtual std::unique_ptr<Message> NewMessage() = 0;
    /// A readable stream positioned at the message's stored header, or null when the message
    /// is not the base's.
    virtual Stream* OpenMessageStream(Message* msg) = 0;
    /// Releases a stream from OpenMessageStream.
    virtual void CloseMessageStream(Stream* stream) = 0;
    virtual int Count() = 0;
    /// Mark = ReaderId's stored slot, 0 when none (or no reader).
    virtual void ReadLastRead() = 0;
    /// Stores the mark in ReaderId's slot; nothing without a reader.
    virtual void WriteLastRead() = 0;
    /// Removes `msg` from the list and from disk; the caller owns the object afterwards.
    virtual void DeleteMessage(Message* msg) = 0;

    /// The list position of `msg`, -1 when it is not listed.
    virtual int IndexOf(const Message* msg);
    /// Lets the object of the message at `index` go when the base made it on demand (a base
    /// read for listing); the next GetMessage gives a new object for the same message. A
    /// caller that walks an area once calls it when it is done with a message; it must hold
    /// no pointer to the object afterwards. Other bases keep their objects.
    virtual void ReleaseMessage(int) {}
    /// Whether GetMessage, the loads of the messages it gives, and ReleaseMessage may run on
    /// several threads at once, each thread with messages of its own, as a listing that reads
    /// ahead does (ListMessages). Squish and JAM bases read for listing allow it.
    virtual bool ReadsConcurrently() const { return false; }

    /// Whether the message at `index` lies beyond the last-read mark: stored after the mark's
    /// message (Squish: a higher UMSGID; *.MSG: a higher number). The mark message itself is
    /// read. Reads no file; false out of range and in a base without marks.
    virtual bool IsUnread(int index);
    /// The number of listed messages for which IsUnread holds.
    virtual int UnreadCount();
    /// Moves the mark to the last stored message, so that nothing is unread.
    virtual void MarkAllRead();
    /// The list position of the message that the stored reply link of the message at `index`
    /// names (a tosser's linker fills it), -1 when there is none or it names no listed message.
    virtual int StoredReplyParent(int index);
    /// Releases the files a base keeps open between loads (called when its area is closed);
    /// the next load opens them again.
    virtual void CloseFiles() {}
    /// Clears Scanned and LoadedLevel.
    void ResetScanned();

protected:
    /// Stops, waits for and frees the scan thread, if any.
    void StopScanThread();
    /// Appends the area's tag (Area::Tag, what the tosser looks up) and CR LF to the
    /// EchoScanLog file, for echomail areas only, unless the tag or the log's name is blank.
    /// Failures are ignored.
    void WriteEchoScanLog();
};

/// Stores a new message through its base and releases it to the base when the base listed
/// it; otherwise frees it. Errors pass on (the message is then freed).
void SaveNewMessage(std::unique_ptr<Message> msg);
