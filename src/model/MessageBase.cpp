#include "model/MessageBase.h"

#include <cstdio>

#include "model/Area.h"
#include "model/Errors.h"

ScanThread::~ScanThread() {
    Terminate();
    WaitFor();
}

void ScanThread::Start() {
    if (Thread_.joinable())
        return;
    Thread_ = std::thread([this] { Execute(); });
}

void ScanThread::WaitFor() {
    if (Thread_.joinable() && Thread_.get_id() != std::this_thread::get_id())
        Thread_.join();
}

void ScanThread::Execute() {
    if (Base != nullptr) {
        const int n = Base->Count();
        for (int i = 0; i < n && !Terminated_; ++i) {
            // The list may have shrunk since the count was taken.
            if (i >= Base->Count())
                break;
            Message* msg = Base->GetMessage(i);
            if (msg == nullptr)
                break;
            try {
                msg->Load(2);
            } catch (const std::exception&) {
                // A message file that another program removed, or one we may not read, stays
                // unloaded; the scan goes on with the next.
            }
        }
    }
    Finished_ = true;
}

MessageBase::~MessageBase() {
    StopScanThread();
}

void MessageBase::LoadAll(int level) {
    if (!Scanned)
        Rescan();
    if (level == LoadedLevel)
        return;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        Message* msg = GetMessage(i);
        if (msg == nullptr)
            continue;
        try {
            msg->Load(level);
        } catch (const EFileError&) {
            // One message that cannot be opened must not keep the whole area from opening: it
            // stays at level 0 and is tried again when it is shown.
        }
    }
    LoadedLevel = static_cast<uint8_t>(level);
}

void MessageBase::AddMessage(Message*) {
    WriteEchoScanLog();
}

int MessageBase::IndexOf(const Message* msg) {
    const int n = Count();
    for (int i = 0; i < n; ++i)
        if (GetMessage(i) == msg)
            return i;
    return -1;
}

bool MessageBase::IsUnread(int) {
    return false;
}

int MessageBase::UnreadCount() {
    int n = 0;
    const int count = Count();
    for (int i = 0; i < count; ++i)
        n += IsUnread(i) ? 1 : 0;
    return n;
}

void MessageBase::MarkAllRead() {
    if (Count() > 0)
        SetLastRead(GetMessage(Count() - 1));
}

int MessageBase::StoredReplyParent(int) {
    return -1;
}

void MessageBase::ResetScanned() {
    Scanned = false;
    LoadedLevel = 0;
}

void MessageBase::StopScanThread() {
    if (!ScanThread)
        return;
    ScanThread->Terminate();
    ScanThread->WaitFor();
    ScanThread.reset();
}

void MessageBase::WriteEchoScanLog() {
    // The tosser scans the areas it finds listed by tag; local and netmail areas are no
    // echo areas it could look up.
    if (Echo == nullptr || Echo->AreaType != kAreaEchomail || Trim(Echo->Tag).empty())
        return;
    if (EchoScanLog == nullptr || Trim(*EchoScanLog).empty())
        return;
    // A log that cannot be written costs a manual scan.
    std::FILE* f = std::fopen(EchoScanLog->c_str(), "ab");
    if (f == nullptr)
        return;
    const std::string line = Echo->Tag + "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

void SaveNewMessage(std::unique_ptr<Message> msg) {
    if (!msg)
        return;
    MessageBase* base = msg->Base;
    try {
        msg->Save();
    } catch (...) {
        // A base that adopted the object before failing owns it now.
        if (base != nullptr && base->IndexOf(msg.get()) >= 0)
            msg.release();
        throw;
    }
    if (base->IndexOf(msg.get()) >= 0)
        msg.release();
}
