#include "config/ConfigFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/Contact.h"
#include "config/Config.h"
#include "config/Home.h"
#include "config/Options.h"
#include "model/Charset.h"
#include "model/Errors.h"
#include "model/Utf8.h"
#include "nodelist/NodeIndex.h"

namespace {

// Smallest stored sizes, used to check a count from the file against the bytes left before
// anything is allocated.
constexpr size_t kMinStringSize = 4;
constexpr size_t kMinTemplateSize = 8;
constexpr size_t kMinAddrSize = 12;
constexpr size_t kMinAreaSize = 31;
constexpr size_t kMinUserSize = 143;
constexpr size_t kMinTreeNodeSize = 5;
constexpr size_t kMinContactSize = 124;
constexpr size_t kColourBlockSize = 52;
constexpr size_t kHotKeyCount = 8;

/// The charset of the strings of both layouts.
const std::string kRecordCharset = "CP1251";
/// The key prefix of a text line.
const std::string kTextKeyPrefix = "text.";
constexpr size_t kTextsMarkerSize = sizeof kTextsMarker - 1;

/// The bytes a text is stored as in a record: its CP1251 form (best fit), for a short string
/// that of its first 255 characters.
std::string RecordBytes(const std::string& text) {
    return EncodeText(text, kRecordCharset);
}

/// A text line's value: backslash, CR and LF escaped, every other byte as it is.
std::string EscapeTextValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

/// The text of a value EscapeTextValue wrote; a backslash before any other byte stands for
/// itself.
std::string UnescapeTextValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        if (next == 'n')
            out += '\n';
        else if (next == 'r')
            out += '\r';
        else if (next == '\\')
            out += '\\';
        else
            out += std::string{'\\', next};
    }
    return out;
}

using TextLines = std::vector<std::pair<std::string, std::string>>;

/// The full texts of `lines` ("text.N" keys) by string number; other keys and numbers that
/// do not parse are dropped.
std::vector<std::pair<size_t, std::string>> ParseTextLines(const TextLines& lines) {
    std::vector<std::pair<size_t, std::string>> texts;
    for (const auto& [key, value] : lines) {
        if (key.compare(0, kTextKeyPrefix.size(), kTextKeyPrefix) != 0)
            continue;
        const std::string digits = key.substr(kTextKeyPrefix.size());
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        texts.emplace_back(size_t(std::stoul(digits)), UnescapeTextValue(value));
    }
    return texts;
}

/// The lines of the texts section of "ftnaddrs.cfg" (after its marker), read as leniently as
/// the options section.
TextLines ReadTextsSection(const std::string& trailing) {
    TextLines lines;
    if (trailing.compare(0, kTextsMarkerSize, kTextsMarker) != 0)
        return lines;
    size_t at = kTextsMarkerSize;
    while (at < trailing.size()) {
        size_t end = trailing.find('\n', at);
        if (end == std::string::npos)
            end = trailing.size();
        std::string line = trailing.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0)
            continue;
        lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return lines;
}

std::string Hex(size_t offset) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%zx", offset);
    return buf;
}

/// Little-endian reader over a byte image; every read checks the bytes left first.
class ConfigReader {
public:
    ConfigReader(const std::string& bytes, const std::string& fileName)
        : Begin_(reinterpret_cast<const uint8_t*>(bytes.data())), P_(Begin_),
          End_(Begin_ + bytes.size()), FileName_(fileName) {}

    [[noreturn]] void Fail(const std::string& what, size_t at) const {
        throw EReadError(FileName_ + ": " + what + " at " + Hex(at));
    }

    size_t Left() const { return static_cast<size_t>(End_ - P_); }
    size_t Offset() const { return static_cast<size_t>(P_ - Begin_); }

    void Need(size_t n, const char* what) const {
        if (Left() < n)
            Fail(std::string(what) + " runs past end of file", Offset());
    }

    uint8_t Byte(const char* what) {
        Need(1, what);
        return *P_++;
    }
    bool Bool(const char* what) { return Byte(what) != 0; }
    uint16_t UInt16(const char* what) {
        Need(2, what);
        uint16_t v = uint16_t(P_[0] | P_[1] << 8);
        P_ += 2;
        return v;
    }
    uint32_t UInt32(const char* what) {
        Need(4, what);
        uint32_t v =
            uint32_t(P_[0]) | uint32_t(P_[1]) << 8 | uint32_t(P_[2]) << 16 | uint32_t(P_[3]) << 24;
        P_ += 4;
        return v;
    }
    int32_t Int32(const char* what) { return static_cast<int32_t>(UInt32(what)); }
    double Double(const char* what) {
        Need(8, what);
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | P_[i];
        P_ += 8;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    /// A count of items of at least `minItemSize` bytes each, checked against the bytes left.
    size_t Count(size_t minItemSize, const char* what) {
        const size_t at = Offset();
        int32_t n = Int32(what);
        if (n < 0)
            Fail(std::string("negative count of ") + what, at);
        if (size_t(n) > Left() / minItemSize)
            Fail(std::to_string(n) + " " + what + " cannot fit in the rest of the file", at);
        return size_t(n);
    }
    /// Reads a text into `dest`, decoded from CP1251; a short string keeps its first 255
    /// bytes. `dest` must stay where it is until ApplyTexts: its full text may follow.
    void String(std::string& dest, const char* what, bool shortString, bool path = false) {
        const size_t at = Offset();
        int32_t n = Int32(what);
        if (n < 0)
            Fail(std::string("negative length of ") + what, at);
        if (size_t(n) > Left())
            Fail(std::string(what) + " runs past end of file", at);
        const std::string_view bytes(reinterpret_cast<const char*>(P_),
                                     shortString ? std::min<size_t>(size_t(n), kShortStringMax)
                                                 : size_t(n));
        P_ += n;
        if (path) {
            dest = std::string(bytes);
            Slots_.push_back({nullptr, shortString});
            return;
        }
        dest = DecodeText(bytes, kRecordCharset);
        Slots_.push_back({&dest, shortString});
    }
    void Short(std::string& dest, const char* what) { String(dest, what, true); }
    void Long(std::string& dest, const char* what) { String(dest, what, false); }
    /// A path: the file system's bytes, as they are.
    void ShortPath(std::string& dest, const char* what) { String(dest, what, true, true); }
    void List(StringList& dest, const char* what, bool paths = false) {
        size_t n = Count(kMinStringSize, what);
        dest.clear();
        // Sized first: the strings must not move once read.
        dest.resize(n);
        for (size_t i = 0; i < n; ++i)
            String(dest[i], what, false, paths);
    }
    void Addr(FtnAddr& a, const char* what) {
        a.zone = UInt16(what);
        a.net = UInt16(what);
        a.node = UInt16(what);
        a.point = UInt16(what);
        Short(a.domain.Edit(), what);
    }

    /// Puts the full texts of `lines` in place of the strings they belong to: the text of
    /// string N (counted from 0 in the order the layout stores its strings) replaces it when
    /// its record form is what the record holds, that is when no writer unaware of the full
    /// texts changed the string since.
    void ApplyTexts(const TextLines& lines) {
        for (const auto& [number, text] : ParseTextLines(lines)) {
            if (number >= Slots_.size() || Slots_[number].Text == nullptr)
                continue;
            const Slot& slot = Slots_[number];
            const std::string fitted = slot.ShortString ? ShortText(text) : text;
            std::string bytes = RecordBytes(fitted);
            if (slot.ShortString && bytes.size() > kShortStringMax)
                bytes.resize(kShortStringMax);
            if (DecodeText(bytes, kRecordCharset) == *slot.Text)
                *slot.Text = fitted;
        }
    }
    void Raw(void* dest, size_t n, const char* what) {
        Need(n, what);
        std::memcpy(dest, P_, n);
        P_ += n;
    }

private:
    struct Slot {
        std::string* Text; ///< null for a path
        bool ShortString;
    };
    const uint8_t* Begin_;
    const uint8_t* P_;
    const uint8_t* End_;
    std::string FileName_;
    /// Every string read, in file order.
    std::vector<Slot> Slots_;
};

/// Little-endian writer into a byte image.
class ConfigWriter {
public:
    std::string Bytes;

    void Byte(uint8_t v) { Bytes.push_back(char(v)); }
    void Bool(bool v) { Byte(v ? 0xFF : 0x00); }
    void UInt16(uint16_t v) {
        Byte(uint8_t(v));
        Byte(uint8_t(v >> 8));
    }
    void UInt32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            Byte(uint8_t(v >> (8 * i)));
    }
    void Int32(int32_t v) { UInt32(static_cast<uint32_t>(v)); }
    void Double(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i)
            Byte(uint8_t(bits >> (8 * i)));
    }
    /// The full texts of the strings CP1251 cannot hold, as lines "text.N" (N the number of
    /// the string in the order written, from 0).
    TextLines Texts;

    void Long(const std::string& s) { Text(s, false); }
    void Short(const std::string& s) { Text(s, true); }
    /// A path: the file system's bytes as they are, cut to 255.
    void ShortPath(const std::string& s) { Path(ShortStr(s)); }
    void List(const StringList& list) {
        Int32(static_cast<int32_t>(list.size()));
        for (const auto& s : list)
            Long(s);
    }
    void PathList(const StringList& list) {
        Int32(static_cast<int32_t>(list.size()));
        for (const auto& s : list)
            Path(s);
    }
    void Addr(const FtnAddr& a) {
        UInt16(a.zone);
        UInt16(a.net);
        UInt16(a.node);
        UInt16(a.point);
        Short(a.domain);
    }
    /// The position of `item` in `list`, -1 for none or an object the list does not hold.
    /// Writes the CP1251 form of `text` (cut to 255 bytes for a short string) and keeps its
    /// full text (its first 255 characters for a short string) in Texts when that form is not
    /// the text.
    void Text(const std::string& text, bool shortString) {
        const std::string fitted = shortString ? ShortText(text) : text;
        std::string bytes = RecordBytes(fitted);
        if (shortString && bytes.size() > kShortStringMax)
            bytes.resize(kShortStringMax);
        Int32(static_cast<int32_t>(bytes.size()));
        Bytes += bytes;
        if (DecodeText(bytes, kRecordCharset) != fitted)
            Texts.emplace_back(kTextKeyPrefix + std::to_string(Number_), EscapeTextValue(fitted));
        ++Number_;
    }
    void Path(const std::string& bytes) {
        Int32(static_cast<int32_t>(bytes.size()));
        Bytes += bytes;
        ++Number_;
    }
    template <typename T> void Ref(const std::vector<std::unique_ptr<T>>& list, const T* item) {
        int32_t index = -1;
        if (item) {
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].get() == item) {
                    index = static_cast<int32_t>(i);
                    break;
                }
        }
        Int32(index);
    }

private:
    size_t Number_ = 0;
};

/// The object at a stored position, none for a position the list does not have.
template <typename T> T* Resolve(const std::vector<std::unique_ptr<T>>& list, int32_t index) {
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)].get() : nullptr;
}

void WriteArea(ConfigWriter& w, const Area& e) {
    w.Short(e.Name);
    w.ShortPath(e.Path);
    w.Short(e.Tag);
    w.Ref(Akas, e.Aka);
    w.Short(e.Origin);
    w.UInt32(e.AreaType);
    w.UInt32(e.BaseType);
    w.UInt16(e.DefaultAttr);
    w.Byte(e.AreaFlags);
}

std::unique_ptr<Area> ReadArea(ConfigReader& r) {
    auto e = std::make_unique<Area>();
    r.Short(e->Name, "area name");
    r.ShortPath(e->Path, "area path");
    r.Short(e->Tag, "area tag");
    e->Aka = Resolve(Akas, r.Int32("area address"));
    r.Short(e->Origin, "area origin");
    e->AreaType = uint8_t(r.UInt32("area type"));
    e->BaseType = uint8_t(r.UInt32("area base type"));
    e->DefaultAttr = r.UInt16("area attributes");
    e->AreaFlags = r.Byte("area flags");
    return e;
}

void WriteTree(ConfigWriter& w, const AreaNodeList& tree) {
    w.Int32(static_cast<int32_t>(tree.size()));
    for (const auto& node : tree) {
        w.Bool(node->IsFolder);
        if (node->IsFolder) {
            w.Short(node->FolderName);
            WriteTree(w, node->Children);
        } else {
            w.Ref(Areas, node->Echo);
        }
    }
}

void ReadTree(ConfigReader& r, AreaNodeList& tree, int depth) {
    if (depth > kMaxFolderDepth)
        r.Fail("folders nested too deep", r.Offset());
    const size_t n = r.Count(kMinTreeNodeSize, "tree nodes");
    for (size_t i = 0; i < n; ++i) {
        auto node = std::make_unique<AreaNode>();
        node->IsFolder = r.Bool("tree node");
        if (node->IsFolder) {
            r.Short(node->FolderName, "folder name");
            ReadTree(r, node->Children, depth + 1);
        } else {
            node->Echo = Resolve(Areas, r.Int32("tree area"));
            // An entry whose area is gone names nothing the tree views could show.
            if (!node->Echo)
                continue;
        }
        tree.push_back(std::move(node));
    }
}

bool Profile::*const kUserFlags[] = {
    &Profile::ConfirmDelete,      &Profile::ConfirmAppend,   &Profile::ReplyAreaFolder,
    &Profile::BackspaceUnindents, &Profile::GroupUndo,       &Profile::ForceCutCopy,
    &Profile::AutoIndent,         &Profile::SmartTab,        &Profile::FindTextAtCursor,
    &Profile::PersistentBlock,    &Profile::OverwriteBlocks,
};

BgrColor Profile::*const kUserColours[] = {
    &Profile::BackColor,    &Profile::TextColor,    &Profile::AddressColor,
    &Profile::Quote1Color,  &Profile::Quote2Color,  &Profile::Quote3Color,
    &Profile::Quote4Color,  &Profile::HiddenColor,  &Profile::TearOriginColor,
    &Profile::SelTextColor, &Profile::SelBackColor,
};
static_assert(sizeof kUserColours / sizeof kUserColours[0] * 4 + 8 == kColourBlockSize);

void WriteUser(ConfigWriter& w, const Profile& u) {
    w.Short(u.UserName);
    w.Short(u.RealName);
    w.Int32(u.UserId);
    w.Ref(Templates, u.NewTemplate);
    w.Ref(Templates, u.ReplyTemplate);
    w.Ref(Templates, u.ReplyInTemplate);
    w.Ref(Templates, u.ForwardTemplate);
    for (const auto& key : u.HotKeys)
        w.Short(key);
    for (auto flag : kUserFlags)
        w.Bool(u.*flag);
    w.Int32(u.SpacesInTab);
    w.Int32(u.BlockIndent);
    WriteTree(w, u.AreaTree);
    for (auto colour : kUserColours)
        w.UInt32(u.*colour);
    for (uint8_t style : u.TextStyles)
        w.Byte(style);
    w.Short(u.FontName);
    w.Int32(u.FontSize);
}

std::unique_ptr<Profile> ReadUser(ConfigReader& r) {
    auto u = std::make_unique<Profile>();
    r.Short(u->UserName, "user name");
    r.Short(u->RealName, "real name");
    u->UserId = r.Int32("user number");
    u->NewTemplate = Resolve(Templates, r.Int32("template reference"));
    u->ReplyTemplate = Resolve(Templates, r.Int32("template reference"));
    u->ReplyInTemplate = Resolve(Templates, r.Int32("template reference"));
    u->ForwardTemplate = Resolve(Templates, r.Int32("template reference"));
    for (auto& key : u->HotKeys)
        r.Short(key, "hot key");
    for (auto flag : kUserFlags)
        u.get()->*flag = r.Bool("user option");
    u->SpacesInTab = r.Int32("tab width");
    u->BlockIndent = r.Int32("block indent");
    ReadTree(r, u->AreaTree, 0);
    r.Need(kColourBlockSize, "colour block");
    for (auto colour : kUserColours)
        u.get()->*colour = r.UInt32("colour block");
    r.Raw(u->TextStyles.data(), u->TextStyles.size(), "colour block");
    r.Short(u->FontName, "font name");
    u->FontSize = r.Int32("font size");
    return u;
}

std::string SystemError(int err) {
    return std::strerror(err);
}

/// Reads a whole regular file; `info`, when given, receives its status as opened. Raises
/// EFOpenError (errno kept in `openErrno`) when it cannot be opened, EReadError when it is
/// not a regular file or a read fails.
std::string ReadWholeFile(const std::string& path, int& openErrno, struct stat* info = nullptr) {
    openErrno = 0;
    // Non-blocking, so that a FIFO in the file's place cannot stall the start; a regular
    // file reads the same either way.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        openErrno = errno;
        throw EFOpenError(path + ": " + SystemError(openErrno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EReadError(path + ": not a regular file");
    }
    if (info)
        *info = st;
    std::string bytes;
    bytes.reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int err = errno;
            ::close(fd);
            throw EReadError(path + ": " + SystemError(err));
        }
        if (got == 0)
            break;
        bytes.append(buf, size_t(got));
    }
    ::close(fd);
    return bytes;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

/// Moves `path` to the first free name of path + ".damaged", ".damaged.1", ... without ever
/// replacing an existing file. Failures are ignored: the file then simply stays.
void KeepAside(const std::string& path) {
    if (!PathExists(path))
        return;
    for (int n = 0; n < 1000; ++n) {
        std::string target = path + kDamagedSuffix;
        if (n > 0)
            target += "." + std::to_string(n);
        // link() fails instead of replacing; a file system without hard links falls back
        // to a rename checked just before.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return;
        }
        if (errno == EEXIST)
            continue;
        if (PathExists(target))
            continue;
        ::rename(path.c_str(), target.c_str());
        return;
    }
}

void ReleaseConfig() {
    CurrentUser = nullptr;
    ClearOptions();
    // Profiles first: their trees refer to areas.
    Users.clear();
    NetmailOut.reset();
    Areas.clear();
    Akas.clear();
    Templates.clear();
    AddressBook.clear();
    Origins.clear();
    NodelistMasks.clear();
    TosserType = 0;
    TosserConfig.clear();
    NodelistDir.clear();
    LoadedNodeIndex.clear();
}

/// What "runelit.cfg" was when LoadConfig read it or SaveConfig wrote it, and what the
/// configuration in memory encoded to then. Before either ran: no file, no bytes.
struct MainFileRecord {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    struct timespec Modified {};
    std::string Encoded;
};

MainFileRecord LastMainFile;

void RecordMainFile(const struct stat* info, std::string encoded) {
    LastMainFile = MainFileRecord();
    if (info) {
        LastMainFile.Exists = true;
        LastMainFile.Device = info->st_dev;
        LastMainFile.Inode = info->st_ino;
        LastMainFile.Size = info->st_size;
        LastMainFile.Modified = info->st_mtim;
    }
    LastMainFile.Encoded = std::move(encoded);
}

/// Records "runelit.cfg" as it is on disk now (through a symbolic link, as it is read).
void RecordMainFileAsItIs(const std::string& path) {
    struct stat st {};
    RecordMainFile(::stat(path.c_str(), &st) == 0 ? &st : nullptr, EncodeMainConfig());
}

/// Reads "ftnaddrs.cfg" into the empty AddressBook. A missing file leaves it empty; one
/// that cannot be read or is damaged is kept aside and leaves it empty. Never raises a file
/// error.
void LoadAddressBookFile(const std::string& bookPath) {
    try {
        int openErrno = 0;
        std::string bytes;
        try {
            bytes = ReadWholeFile(bookPath, openErrno);
        } catch (const EFOpenError&) {
            if (openErrno != ENOENT)
                throw;
        }
        if (openErrno != ENOENT)
            DecodeAddressBook(bytes, kAddressBookName);
    } catch (const EFileError&) {
        AddressBook.clear();
        KeepAside(bookPath);
    }
}

/// WriteFileAtomically; `written`, when given, receives the status of the new file.
void WriteAtomically(const std::string& linkOrPath, const std::string& bytes,
                     struct stat* written) {
    // A configuration kept elsewhere and linked into the home stays linked: the file the
    // link names is the one replaced.
    std::string path = linkOrPath;
    std::error_code ec;
    if (std::filesystem::is_symlink(linkOrPath, ec)) {
        std::filesystem::path target = std::filesystem::canonical(linkOrPath, ec);
        if (!ec)
            path = target.string();
    }
    std::string tmp = path + ".XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        throw EFCreateError(path + ": cannot create a temporary file: " + SystemError(errno));
    auto fail = [&](const std::string& what, int err) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(tmp.c_str());
        throw EWriteError(path + ": " + what + ": " + SystemError(err));
    };
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            fail("write failed", errno);
        done += size_t(put);
    }
    if (::fsync(fd) != 0)
        fail("flush failed", errno);
    // The status as written; the rename below changes neither the size nor the time.
    if (written && ::fstat(fd, written) != 0)
        fail("status failed", errno);
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        fail("close failed", errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        fail("rename failed", errno);
    // The rename itself reaches the disk with the directory.
    std::string dir = path.substr(
        0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

std::string ShortText(const std::string& text) {
    return text.substr(0, Utf8CharsBytes(text, kShortStringMax));
}

std::string EncodeMainConfig() {
    ConfigWriter w;
    w.UInt32(TosserType);
    w.ShortPath(TosserConfig);
    w.ShortPath(NodelistDir);
    w.PathList(NodelistMasks);
    w.List(Origins);
    w.ShortPath(NetmailFlag);
    w.ShortPath(EchoLog);
    w.Int32(AutoRescan);
    w.Bool(ConfirmExit);
    w.Bool(CheckNickName);
    w.Int32(static_cast<int32_t>(Templates.size()));
    for (const auto& t : Templates) {
        w.Short(t->Name);
        w.List(t->Lines);
    }
    w.Int32(static_cast<int32_t>(Akas.size()));
    for (const auto& a : Akas)
        w.Addr(*a);
    w.Int32(static_cast<int32_t>(Areas.size()));
    for (const auto& e : Areas)
        WriteArea(w, *e);
    w.Int32(static_cast<int32_t>(Users.size()));
    for (const auto& u : Users)
        WriteUser(w, *u);
    w.Bool(NetmailOut != nullptr);
    if (NetmailOut)
        WriteArea(w, *NetmailOut);
    w.Bytes += EncodeOptionsSection(w.Texts);
    return std::move(w.Bytes);
}

void DecodeMainConfig(const std::string& bytes, const std::string& fileName) {
    ConfigReader r(bytes, fileName);
    TosserType = uint8_t(r.UInt32("tosser type"));
    r.ShortPath(TosserConfig, "tosser configuration");
    r.ShortPath(NodelistDir, "nodelist directory");
    r.List(NodelistMasks, "nodelist masks", true);
    r.List(Origins, "origins");
    r.ShortPath(NetmailFlag, "netmail flag");
    r.ShortPath(EchoLog, "echo-scan log");
    AutoRescan = r.Int32("rescan interval");
    ConfirmExit = r.Bool("exit confirmation");
    CheckNickName = r.Bool("nickname check");
    for (size_t n = r.Count(kMinTemplateSize, "templates"); n > 0; --n) {
        auto t = std::make_unique<Template>();
        r.Short(t->Name, "template name");
        r.List(t->Lines, "template lines");
        Templates.push_back(std::move(t));
    }
    for (size_t n = r.Count(kMinAddrSize, "addresses"); n > 0; --n) {
        auto a = std::make_unique<FtnAddr>();
        r.Addr(*a, "address");
        Akas.push_back(std::move(a));
    }
    for (size_t n = r.Count(kMinAreaSize, "areas"); n > 0; --n)
        Areas.push_back(ReadArea(r));
    for (size_t n = r.Count(kMinUserSize, "users"); n > 0; --n)
        Users.push_back(ReadUser(r));
    if (r.Bool("netmail outbound"))
        NetmailOut = ReadArea(r);
    // The layout ends here; what follows is the extension section or bytes that a reader
    // of the layout alone has always ignored.
    DecodeOptionsSection(bytes.substr(r.Offset()));
    r.ApplyTexts(TakeStoredOptions(kTextKeyPrefix));
}

std::string EncodeAddressBook() {
    ConfigWriter w;
    w.Int32(static_cast<int32_t>(AddressBook.size()));
    for (const auto& c : AddressBook) {
        w.Addr(c->FidoAddr);
        for (auto* s : {&c->FirstName, &c->MiddleName, &c->LastName, &c->NikName})
            w.Long(*s);
        w.List(c->EMails);
        w.Double(c->BirthDay);
        for (auto* s : {&c->VoicePhone, &c->FaxPhone, &c->DataPhone, &c->BBSName, &c->WebPage})
            w.Long(*s);
        w.List(c->StreetAddr);
        for (auto* s : {&c->City, &c->State, &c->ZIP, &c->Country, &c->CompName, &c->JobTitle,
                        &c->Dep, &c->CompVoice, &c->CompFax})
            w.Long(*s);
        w.List(c->CompStrAddr);
        for (auto* s : {&c->CompCity, &c->CompState, &c->CompZIP, &c->CompCountry, &c->CompWeb})
            w.Long(*s);
    }
    if (!w.Texts.empty()) {
        w.Bytes += kTextsMarker;
        for (const auto& [key, value] : w.Texts)
            w.Bytes += key + "=" + value + "\n";
    }
    return std::move(w.Bytes);
}

void DecodeAddressBook(const std::string& bytes, const std::string& fileName) {
    ConfigReader r(bytes, fileName);
    for (size_t n = r.Count(kMinContactSize, "contacts"); n > 0; --n) {
        auto c = std::make_unique<Contact>();
        r.Addr(c->FidoAddr, "contact address");
        for (auto* s : {&c->FirstName, &c->MiddleName, &c->LastName, &c->NikName})
            r.Long(*s, "contact name");
        r.List(c->EMails, "contact e-mails");
        c->BirthDay = r.Double("contact birthday");
        for (auto* s : {&c->VoicePhone, &c->FaxPhone, &c->DataPhone, &c->BBSName, &c->WebPage})
            r.Long(*s, "contact text");
        r.List(c->StreetAddr, "contact street");
        for (auto* s : {&c->City, &c->State, &c->ZIP, &c->Country, &c->CompName, &c->JobTitle,
                        &c->Dep, &c->CompVoice, &c->CompFax})
            r.Long(*s, "contact text");
        r.List(c->CompStrAddr, "company street");
        for (auto* s : {&c->CompCity, &c->CompState, &c->CompZIP, &c->CompCountry, &c->CompWeb})
            r.Long(*s, "contact text");
        AddressBook.push_back(std::move(c));
    }
    // The layout ends here; what follows is the texts section or bytes that a reader of the
    // layout alone has always ignored.
    r.ApplyTexts(ReadTextsSection(bytes.substr(r.Offset())));
}

void ResetConfig() {
    ReleaseConfig();
}

void FreeConfig() {
    ReleaseConfig();
    Users.shrink_to_fit();
    Areas.shrink_to_fit();
    Akas.shrink_to_fit();
    Templates.shrink_to_fit();
    AddressBook.shrink_to_fit();
}

void LoadConfig() {
    const std::string mainPath = HomeFile(kMainConfigName);
    const std::string bookPath = HomeFile(kAddressBookName);
    std::exception_ptr failure;
    bool loaded = false;
    try {
        int openErrno = 0;
        struct stat info {};
        try {
            DecodeMainConfig(ReadWholeFile(mainPath, openErrno, &info), kMainConfigName);
            loaded = true;
            RecordMainFile(&info, EncodeMainConfig());
        } catch (const EFOpenError&) {
            // A missing file is the first start; one that exists but does not open is not.
            if (openErrno != ENOENT) {
                KeepAside(mainPath);
                throw;
            }
        } catch (const EFileError&) {
            KeepAside(mainPath);
            throw;
        }
    } catch (const EFileError&) {
        failure = std::current_exception();
    } catch (...) {
        ReleaseConfig();
        throw;
    }
    if (!loaded) {
        ReleaseConfig();
        RecordMainFileAsItIs(mainPath);
    }

    // The address book is a file of its own: whatever became of the main file, it is read,
    // and kept aside only when it is damaged itself.
    LoadAddressBookFile(bookPath);

    if (failure)
        std::rethrow_exception(failure);
    if (loaded)
        LoadNodeIndex(NodelistDir);
}

bool ConfigFileChangedOnDisk() {
    struct stat st {};
    const bool exists = ::stat(HomeFile(kMainConfigName).c_str(), &st) == 0;
    const MainFileRecord& r = LastMainFile;
    if (exists != r.Exists)
        return true;
    if (!exists)
        return false;
    return st.st_dev != r.Device || st.st_ino != r.Inode || st.st_size != r.Size ||
           st.st_mtim.tv_sec != r.Modified.tv_sec || st.st_mtim.tv_nsec != r.Modified.tv_nsec;
}

bool ConfigChangedInMemory() {
    return EncodeMainConfig() != LastMainFile.Encoded;
}

void WriteFileAtomically(const std::string& linkOrPath, const std::string& bytes) {
    WriteAtomically(linkOrPath, bytes, nullptr);
}

void SaveConfig() {
    EnsureRunelHome();
    const std::string main = EncodeMainConfig();
    struct stat written {};
    WriteAtomically(HomeFile(kMainConfigName), main, &written);
    RecordMainFile(&written, main);
    WriteFileAtomically(HomeFile(kAddressBookName), EncodeAddressBook());
}
