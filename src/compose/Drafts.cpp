/*
 * Stores unsent messages as small text files and brings them back into a message. KeepDraft
 * encodes a message, claims an unused file name and writes the text there. DraftsForArea reads the
 * directory back, decodes what it finds and returns the matches with their paths in File, which
 * RemoveDraft later uses to delete. ApplyDraft copies a draft into a message but leaves its file
 * in place, so removal is a separate call. Nothing is cached in memory: the directory is the only
 * state these functions share.
 */
#include "compose/Drafts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "config/ConfigFiles.h"
#include "config/Home.h"
#include "model/Errors.h"
#include "model/FtnAddr.h"
#include "model/TextUtils.h"

namespace fs = std::filesystem;

namespace {

constexpr char kDraftMagic[] = "RUNEL-DRAFT 1";
constexpr char kDraftSuffix[] = ".draft";

// Callers pass the key with its colon and space, so "From: " does not match a "FromAddr: " line.
// `value` is written only on a match, and a line shorter than the key simply fails to match.
bool StartsWith(const std::string& line, const std::string& key, std::string& value) {
    if (line.compare(0, key.size(), key) != 0)
        return false;
    value = line.substr(key.size());
    return true;
}

// A field value never holds a line end: one would end the field and start a forged one.
std::string OneLine(const std::string& value) {
    std::string out = value;
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

} // namespace

std::string DraftDirectory() {
    return HomeFile("drafts");
}

std::string EncodeDraft(const Message& msg, const std::string& areaTag) {
    std::string out = std::string(kDraftMagic) + "\n";
    // An empty value still leaves "Subject: " on its line, so no field line can be taken for the
    // empty line that ends the fields.
    auto field = [&](const char* name, const std::string& value) {
        out += std::string(name) + ": " + OneLine(value) + "\n";
    };
    field("Area", areaTag);
    field("From", msg.FromName);
    // An address with an unknown zone is stored as an empty value, which ApplyDraft skips, so the
    // target message keeps its own address.
    field("FromAddr", msg.FromAddr.zone == UnknownZone ? std::string() : AddrToStr(msg.FromAddr));
    field("To", msg.ToName);
    field("ToAddr", msg.ToAddr.zone == UnknownZone ? std::string() : AddrToStr(msg.ToAddr));
    field("Subject", msg.Subject);
    field("Attr", std::to_string(msg.Attr));
    field("Reply", msg.ReplyMsgId);
    for (const std::string& k : msg.Kludges)
        field("Kludge", k);
    // Written even when there is no text, because DecodeDraft refuses a draft without this
    // separator.
    out += "\n";
    for (const std::string& line : msg.Body)
        out += OneLine(line) + "\n";
    return out;
}

bool DecodeDraft(const std::string& bytes, Draft& draft) {
    std::istringstream in(bytes);
    std::string line;
    if (!std::getline(in, line) || line != kDraftMagic)
        return false;
    // Decoding fills a local draft, so a failure halfway leaves the caller's object untouched. An
    // absent field keeps its default, a repeated one takes the last value, Kludge lines add up,
    // and an unknown field rejects the whole text.
    Draft d;
    bool inBody = false;
    while (std::getline(in, line)) {
        // Past the separator nothing is parsed: a text line such as "To: x", or a further empty
        // line, is kept as text.
        if (inBody) {
            d.Body.push_back(line);
            continue;
        }
        std::string v;
        if (line.empty())
            inBody = true;
        else if (StartsWith(line, "Area: ", v))
            d.AreaTag = v;
        else if (StartsWith(line, "From: ", v))
            d.FromName = v;
        else if (StartsWith(line, "FromAddr: ", v))
            d.FromAddr = v;
        else if (StartsWith(line, "To: ", v))
            d.ToName = v;
        else if (StartsWith(line, "ToAddr: ", v))
            d.ToAddr = v;
        else if (StartsWith(line, "Subject: ", v))
            d.Subject = v;
        else if (StartsWith(line, "Reply: ", v))
            d.ReplyMsgId = v;
        else if (StartsWith(line, "Kludge: ", v))
            d.Kludges.push_back(v);
        else if (StartsWith(line, "Attr: ", v)) {
            char* end = nullptr;
            const unsigned long attr = std::strtoul(v.c_str(), &end, 10);
            // Refuses an empty number, trailing characters ("12x") and values over 16 bits;
            // without the range test the cast would turn 65537 into 1.
            if (end == v.c_str() || *end != '\0' || attr > 0xFFFF)
                return false;
            d.Attr = static_cast<uint16_t>(attr);
        } else
            return false;
    }
    if (!inBody)
        return false;
    // The path is not part of the text, so the caller's File is carried over before the move
    // replaces the whole object.
    d.File = draft.File;
    draft = std::move(d);
    return true;
}

std::string KeepDraft(const Message& msg, const std::string& areaTag) {
    EnsureRunelHome();
    const std::string dir = DraftDirectory();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw EFileError(dir + ": " + ec.message());
    const std::string bytes = EncodeDraft(msg, areaTag);
    // A name of its own: the time, then the first free number; O_EXCL claims it, so two
    // drafts kept at once never share a file.
    const std::string stem = dir + "/" + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int n = 0; n < 10000; ++n) {
        const std::string file = stem + "-" + std::to_string(n) + kDraftSuffix;
        // Creating the file empty reserves the name. A reader that meets it before the text
        // arrives skips it, since DecodeDraft needs the first line. Only EEXIST moves on to the
        // next number; any other error ends the search.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw EFileError(file + ": " + std::strerror(errno));
        }
        ::close(fd);
        // If writing fails, the reserved file is removed so that no empty draft stays behind, and
        // the caller still gets the original error.
        try {
            WriteFileAtomically(file, bytes);
        } catch (...) {
            ::unlink(file.c_str());
            throw;
        }
        return file;
    }
    throw EFileError(dir + ": no free draft name");
}

std::vector<Draft> DraftsForArea(const std::string& areaTag) {
    std::vector<Draft> drafts;
    std::error_code ec;
    std::vector<fs::path> files;
    // With `ec` given, a directory that cannot be opened, such as one not made yet, yields no
    // entries and so an empty list.
    for (const auto& entry : fs::directory_iterator(DraftDirectory(), ec))
        if (entry.path().extension() == kDraftSuffix)
            files.push_back(entry.path());
    // The names begin with the time they were kept: the newest sort last.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        const std::string x = a.filename().string(), y = b.filename().string();
        // Length is compared first because the number is not padded: within one second "-10" must
        // come before "-9", which plain text order would reverse.
        return x.size() != y.size() ? x.size() > y.size() : x > y;
    });
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        Draft d;
        d.File = file.string();
        // An unreadable file, one that does not decode or one for another area is passed over, so
        // a single bad file does not hide the rest.
        if (in.bad() || !DecodeDraft(bytes, d) || !EqualsNoCase(d.AreaTag, areaTag))
            continue;
        drafts.push_back(std::move(d));
    }
    return drafts;
}

void ApplyDraft(const Draft& draft, Message& msg) {
    msg.SetFromName(draft.FromName);
    msg.SetToName(draft.ToName);
    msg.SetSubject(draft.Subject);
    if (!draft.FromAddr.empty())
        StrToAddr(draft.FromAddr, msg.FromAddr);
    if (!draft.ToAddr.empty())
        StrToAddr(draft.ToAddr, msg.ToAddr);
    msg.Attr = draft.Attr;
    msg.ReplyMsgId = draft.ReplyMsgId;
    msg.Kludges = draft.Kludges;
    msg.Body = draft.Body;
    msg.LoadLevel = 2;
}

void RemoveDraft(const Draft& draft) {
    std::error_code ec;
    // For a missing file this returns false and leaves `ec` clear, so only real failures raise.
    fs::remove(draft.File, ec);
    if (ec)
        throw EFileError(draft.File + ": " + ec.message());
}
