#if defined(_WIN32)
#define _CRT_RAND_S  // rand_s(), in both of Windows's C runtimes
#endif
#include "docx2html/html/Output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#endif

#include <libxml/HTMLtree.h>
#include <libxml/xmlIO.h>

#include "kavo/kavo.h"
#include "docx2html/Common.h"
#include "docx2html/Platform.h"
#include "docx2html/package/Images.h"
#include "docx2html/html/Signals.h"

namespace docx2html {

int savePage(xmlOutputBufferPtr buffer, xmlDocPtr page, bool fragment)
{
    if (fragment) {
        htmlNodeDumpFormatOutput(buffer, page, xmlDocGetRootElement(page), nullptr, 0);
        xmlOutputBufferWriteString(buffer, "\n");
        return xmlOutputBufferFlush(buffer) < 0 || buffer->error != 0 ? -1 : 0;
    }
    xmlOutputBufferWriteString(buffer, "<!DOCTYPE html>\n");
    htmlDocContentDumpFormatOutput(buffer, page, nullptr, 0);
    return xmlOutputBufferFlush(buffer) < 0 || buffer->error != 0 ? -1 : 0;
}

namespace {

std::string randomSuffix()
{
    unsigned char bytes[6];
#if defined(_WIN32)
    for (unsigned char& b : bytes) {
        unsigned int r;
        b = static_cast<unsigned char>(rand_s(&r) == 0 ? r : static_cast<unsigned>(std::rand()));
    }
#else
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(std::rand());
    }
#endif
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes)
        s += hex[b >> 4], s += hex[b & 15];
    return s;
}

std::string failure(const std::string& path, int error)
{
    return "cannot write " + shown(path) + ": " + std::strerror(error);
}

#if !defined(_WIN32)
mode_t currentUmask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}
#endif

// The names in a folder, or the reason it cannot be listed.
bool listFolder(const std::string& folder, std::vector<std::string>& names)
{
#if defined(_WIN32)
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "/*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;  // a folder has "." at least
    do {
        if (std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0)
            names.push_back(entry.cFileName);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return true;
#else
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    return true;
#endif
}

// Moves `from` over `to`, replacing a file there (std::rename does on POSIX; Windows's
// refuses an existing name).
int renameOver(const char* from, const char* to)
{
#if defined(_WIN32)
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING))
        return 0;
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:  // the earlier page open in another program
        errno = EACCES;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    case ERROR_DISK_FULL:
        errno = ENOSPC;
        break;
    default:
        errno = EIO;
        break;
    }
    return -1;
#else
    return std::rename(from, to);
#endif
}

// Whether the two existing paths name the same file (hard links and other spellings too).
bool sameFile(const std::string& a, const std::string& b)
{
#if defined(_WIN32)
    auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        const bool ok = GetFileInformationByHandle(h, &info) != 0;
        CloseHandle(h);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION x, y;
    return identity(a, x) && identity(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
#else
    struct stat in, out;
    return stat(a.c_str(), &in) == 0 && stat(b.c_str(), &out) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
#endif
}

// mkdtemp(): the folder `pattern` names with its last six X's replaced, made new.
char* makeTemporaryFolder(char* pattern)
{
#if defined(_WIN32)
    const size_t length = std::strlen(pattern);
    if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = length - 6; i < length; ++i) {
            unsigned int r = 0;
            if (rand_s(&r) != 0)
                r = static_cast<unsigned>(std::rand());
            pattern[i] = chars[r % (sizeof chars - 1)];
        }
        if (_mkdir(pattern) == 0)
            return pattern;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
#else
    return mkdtemp(pattern);
#endif
}

// kaopen(name, "wb") of a file made new, never one that is there: "wbx" where the runtime
// has "x" (glibc, the UCRT); msvcrt.dll has not, so the name is first made with O_EXCL.
FILE* openNew(const std::string& name)
{
#if defined(_WIN32) && !defined(_MSC_VER) && !defined(_UCRT)
    const int fd = _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    _close(fd);
    FILE* f = kaopen(name.c_str(), "wb");
    if (f == nullptr) {
        const int error = errno;
        std::remove(name.c_str());
        errno = error;
    }
    return f;
#else
    return kaopen(name.c_str(), "wbx");
#endif
}

}  // namespace

bool isOwnImageName(const std::string& name)
{
    if (name.compare(0, 5, "image") != 0)
        return false;
    size_t i = 5;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9')
        ++i;
    if (i == 5 || i >= name.size() || name[i] != '.')
        return false;
    return isImageExtension(name.substr(i + 1));
}

namespace {

// The characters of the random part of a temporary name: randomSuffix()'s, mkdtemp's.
const char* const kHex = "0123456789abcdef";
const char* const kMkdtempChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Whether `name` is `base` + `tag` + `length` characters of `allowed`.
bool temporaryName(const std::string& name, const std::string& base, const char* tag, size_t length, const char* allowed)
{
    const std::string prefix = base + tag;
    if (name.size() != prefix.size() + length || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return name.find_first_not_of(allowed, prefix.size()) == std::string::npos;
}

// A folder of the converter's pictures and nothing else, removed; false when it holds more.
bool removePictureFolder(const std::string& path)
{
    std::vector<std::string> names;
    struct stat st;
    if (linkStat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !listFolder(path, names))
        return false;
    for (const std::string& name : names)
        if (!isOwnImageName(name))
            return false;
    for (const std::string& name : names)
        unlink((path + "/" + name).c_str());
    return rmdir(path.c_str()) == 0;
}

}  // namespace

void removeLeftovers(const std::string& page, const std::string& folder)
{
    const std::string where = folderOf(page), pageName = baseName(page), folderName = baseName(folder);
    std::vector<std::string> names;
    if (!listFolder(where.empty() ? "." : where, names))
        return;
    struct stat st;
    for (const std::string& name : names) {
        const std::string path = where + name;
        if (temporaryName(name, pageName, ".tmp-", 12, kHex)) {
            if (linkStat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                unlink(path.c_str());
        } else if (temporaryName(name, folderName, ".tmp-", 6, kMkdtempChars)) {
            removePictureFolder(path);
        } else if (temporaryName(name, folderName, ".old-", 12, kHex)) {
            if (linkStat(folder.c_str(), &st) != 0)
                std::rename(path.c_str(), folder.c_str());
            else
                removePictureFolder(path);
        }
    }
}

namespace {

// An existing page may be replaced only when it is a regular file: a rename over a symlink
// would replace the link, and one over a device or a FIFO the special file.
void checkPageName(const std::string& page)
{
    struct stat st;
    if (linkStat(page.c_str(), &st) != 0)
        return;
    if (S_ISLNK(st.st_mode))
        throw Error("will not write " + shown(page) + ": it is a symbolic link");
    if (!S_ISREG(st.st_mode))
        throw Error("will not write " + shown(page) + ": it exists and is not a regular file");
}

// `page`, checked against the input: an existing page must be a regular file other than it.
const std::string& checkedPage(const std::string& input, const std::string& page)
{
    checkPageName(page);
    if (sameFile(page, input))
        throw Error("will not write " + shown(page) + ": it is the input " + shown(input));
    return page;
}

// The picture folder may be replaced: absent, or a folder holding only pictures this
// converter names (an earlier conversion's).
void checkPictureFolder(const std::string& folder)
{
    struct stat st;
    if (linkStat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return;
        throw Error(failure(folder, errno));
    }
    std::vector<std::string> names;
    if (!S_ISDIR(st.st_mode) || !listFolder(folder, names))
        throw Error("will not write " + shown(folder) + ": it exists and is not a folder of pictures");
    for (const std::string& name : names) {
        struct stat entry;
        std::string path = folder + "/" + name;
        if (!isOwnImageName(name) || linkStat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode))
            throw Error("will not write " + shown(folder) + ": it holds " + shown(name) +
                        ", which this converter did not write");
    }
}

// The moves that put a complete conversion in place: the pictures' folder over an earlier
// conversion's, then the page over its name, each checked again first. `cleanup`, when
// given, keeps only the page on its list once the pictures are in place.
void moveIntoPlace(const std::string& page, const std::string& folder, const FinishedFiles& files, StopCleanup* cleanup)
{
    // A signal waits until the files are in place or taken away: never half of each.
    StopSignalsHeld heldWhileMoving;
    if (!page.empty())
        checkPageName(page);
    if (!files.temporaryFolder.empty()) {
#if !defined(_WIN32)
        // mkdtemp made the folder for its owner alone; it gets the usual permissions now.
        chmod(files.temporaryFolder.c_str(), 0777 & ~currentUmask());
#endif
        checkPictureFolder(folder);
        std::string old;
        struct stat st;
        if (linkStat(folder.c_str(), &st) == 0) {
            old = folder + ".old-" + randomSuffix();
            if (std::rename(folder.c_str(), old.c_str()) != 0)
                throw Error(failure(folder, errno));
        }
        if (std::rename(files.temporaryFolder.c_str(), folder.c_str()) != 0) {
            int error = errno;
            if (!old.empty())
                std::rename(old.c_str(), folder.c_str());
            throw Error(failure(folder, error));
        }
        // From here the pictures are in place: only the page is left to remove on failure.
        if (cleanup)
            cleanup->keepOnly(files.temporaryPage);
        if (!old.empty()) {
            std::vector<std::string> names;
            listFolder(old, names);
            for (const std::string& name : names)
                if (isOwnImageName(name))
                    unlink((old + "/" + name).c_str());
            rmdir(old.c_str());
        }
    }
    if (!files.temporaryPage.empty() && renameOver(files.temporaryPage.c_str(), page.c_str()) != 0)
        throw Error(failure(page, errno));
}

}  // namespace

void putInPlace(const std::string& page, const std::string& folder, const FinishedFiles& files)
{
    const std::string where = folderOf(page);
    auto beside = [&where](const std::string& path, const std::string& base, size_t length, const char* allowed) {
        return path.compare(0, where.size(), where) == 0 && path.find('/', where.size()) == std::string::npos &&
               temporaryName(path.substr(where.size()), base, ".tmp-", length, allowed);
    };
    if (!beside(files.temporaryPage, baseName(page), 12, kHex) ||
        !(files.temporaryFolder.empty() || (folderOf(folder) == where && beside(files.temporaryFolder, baseName(folder), 6, kMkdtempChars))))
        throw Error("will not write " + shown(page) + ": its files are not under the temporary names of its conversion");
    moveIntoPlace(page, folder, files, nullptr);
}

namespace {

// Whether the file `st` describes, or `path` names, is the one of the process's standard output.
#if defined(_WIN32)
bool isStandardOutput(const std::string&)
{
    return false;
}
#else
bool isStandardOutput(const struct stat& st)
{
    struct stat out;
    return fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino;
}

bool isStandardOutput(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && isStandardOutput(st);
}
#endif

}  // namespace

bool isStreamPage(const std::string& page)
{
#if defined(_WIN32)
    (void)page;
    return false;
#else
    struct stat st;
    return page != "-" && !page.empty() && ::stat(page.c_str(), &st) == 0 &&
           (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || isStandardOutput(st));
#endif
}

Output::Output(const std::string& input, const std::string& page, const std::string& folder, bool streams)
    : m_page(page == "-" || page.empty() || (streams && isStreamPage(page)) ? page : checkedPage(input, page)),
      m_folder(folder), m_elsewhere(page == "-" || page.empty() || (streams && isStreamPage(page)))
{
}

Output::~Output()
{
    if (!m_committed)
        m_cleanup.removeAll();
}

void Output::checkFolder() const
{
    checkPictureFolder(m_folder);
}

FILE* Output::openPage(const std::function<void()>& inTime)
{
    if (m_page.empty())
        return nullptr;
    if (m_elsewhere && m_page != "-" && !isStandardOutput(m_page)) {
#if !defined(_WIN32)
        // Held open while kaopen opens it too, which then finds a reader and returns.
        int reader = -1;
        for (;;) {
            reader = open(m_page.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (reader >= 0 || errno != ENXIO)
                break;
            if (inTime)
                inTime();
            usleep(10000);
        }
        if (reader < 0)
            throw Error(failure(m_page, errno));
        FILE* stream = kaopen(m_page.c_str(), "wb");
        const int error = errno;
        close(reader);
        errno = error;
#else
        FILE* stream = kaopen(m_page.c_str(), "wb");
#endif
        if (stream == nullptr)
            throw Error(failure(m_page, errno));
        return stream;
    }
    if (m_elsewhere) {
#if defined(_WIN32)
        std::fflush(stdout);
        _setmode(_fileno(stdout), _O_BINARY);  // the page's bytes as they are
#endif
        return stdout;  // the library hands it to the runtime, and kaclose leaves it open
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = m_page + ".tmp-" + randomSuffix();
        // A signal waits until the new file is on the list of what to remove.
        StopSignalsHeld held;
        // "x": created new or not at all, so nothing planted under the name is followed.
        FILE* f = openNew(name);
        if (f != nullptr) {
            try {
                m_cleanup.add(name);
            } catch (...) {
                kaclose(f);
                std::remove(name.c_str());
                throw;
            }
            m_temporaryPage = name;
            return f;
        }
        if (errno != EEXIST)
            throw Error(failure(m_page, errno));
    }
    throw Error(failure(m_page, EEXIST));
}

void Output::addImage(const std::string& name, const std::string& bytes)
{
    if (m_temporaryFolder.empty()) {
        std::string pattern = m_folder + ".tmp-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        StopSignalsHeld held;
        if (makeTemporaryFolder(buffer.data()) == nullptr)
            throw Error(failure(m_folder, errno));
        m_temporaryFolder = buffer.data();
        // The folder goes first in the list and so is removed last, once it is empty.
        m_cleanup.addFolder(m_temporaryFolder);
    }
    std::string path = m_temporaryFolder + "/" + name;
    FILE* f;
    {
        StopSignalsHeld held;
        f = openNew(path);
        if (f == nullptr)
            throw Error(failure(m_folder + "/" + name, errno));
        m_cleanup.add(path);
    }
    size_t written = bytes.empty() ? 0 : kawrite(bytes.data(), 1, bytes.size(), f);
    int error = errno;
    if (kaclose(f) != 0 && written == bytes.size())
        error = errno, written = 0;
    if (written != bytes.size())
        throw Error(failure(m_folder + "/" + name, error));
    m_images.push_back(name);
}

void Output::commit()
{
    StopSignalsHeld held;
    if (!m_elsewhere || !m_temporaryFolder.empty())
        moveIntoPlace(m_elsewhere ? "" : m_page, m_folder, {m_temporaryPage, m_temporaryFolder}, &m_cleanup);
    m_cleanup.clear();
    m_committed = true;
}

FinishedFiles Output::handOver()
{
    StopSignalsHeld held;
    m_cleanup.clear();
    m_committed = true;
    return {m_temporaryPage, m_temporaryFolder};
}

}  // namespace docx2html
