#include "docx2html/html/Output.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kavo/kavo.h"
#include "docx2html/Common.h"
#include "docx2html/package/Images.h"

namespace docx2html {

namespace {

// What the signal handler removes: plain C strings, changed only with the signals blocked.
// The folder, when there is one, is last, so it is empty by the time it is removed.
char** g_created = nullptr;
volatile sig_atomic_t g_createdCount = 0;
int g_createdCapacity = 0;
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[3];
int g_outputs = 0;  // live Output objects: handlers are installed while there is one

void removeCreated()
{
    for (sig_atomic_t i = g_createdCount; i-- > 0;) {
        if (unlink(g_created[i]) != 0)
            rmdir(g_created[i]);
    }
}

void onSignal(int signal)
{
    // The signal is blocked while its handler runs, so the raised one arrives on return;
    // errno is the interrupted code's until then.
    const int savedErrno = errno;
    removeCreated();
    g_createdCount = 0;
    ::signal(signal, SIG_DFL);
    raise(signal);
    errno = savedErrno;
}

class BlockSignals {
public:
    BlockSignals()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kSignals)
            sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &m_old);
    }
    ~BlockSignals() { sigprocmask(SIG_SETMASK, &m_old, nullptr); }

private:
    sigset_t m_old;
};

std::string randomSuffix()
{
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(std::rand());
    }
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

mode_t currentUmask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The names in a folder, or the reason it cannot be listed.
bool listFolder(const std::string& folder, std::vector<std::string>& names)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    return true;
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
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !listFolder(path, names))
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
    const char* const hex = "0123456789abcdef";
    const char* const mkdtempChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string where = folderOf(page), pageName = baseName(page), folderName = baseName(folder);
    std::vector<std::string> names;
    if (!listFolder(where.empty() ? "." : where, names))
        return;
    struct stat st;
    for (const std::string& name : names) {
        const std::string path = where + name;
        if (temporaryName(name, pageName, ".tmp-", 12, hex)) {
            if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                unlink(path.c_str());
        } else if (temporaryName(name, folderName, ".tmp-", 6, mkdtempChars)) {
            removePictureFolder(path);
        } else if (temporaryName(name, folderName, ".old-", 12, hex)) {
            if (lstat(folder.c_str(), &st) != 0)
                std::rename(path.c_str(), folder.c_str());
            else
                removePictureFolder(path);
        }
    }
}

Output::Output(const std::string& input, const std::string& page, const std::string& folder)
    : m_page(page), m_folder(folder)
{
    struct stat in, out;
    if (stat(page.c_str(), &out) == 0) {
        if (!S_ISREG(out.st_mode))
            throw Error("will not write " + shown(page) + ": it exists and is not a regular file");
        if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            throw Error("will not write " + shown(page) + ": it is the input " + shown(input));
    }
    if (g_outputs++ == 0) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 3; ++i)
            sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

Output::~Output()
{
    if (!m_committed) {
        BlockSignals blocked;
        removeCreated();
        g_createdCount = 0;
    }
    if (--g_outputs == 0) {
        for (int i = 0; i < 3; ++i)
            sigaction(kSignals[i], &g_previous[i], nullptr);
        BlockSignals blocked;
        for (int i = 0; i < g_createdCapacity; ++i)
            std::free(g_created[i]);
        std::free(g_created);
        g_created = nullptr;
        g_createdCount = 0;
        g_createdCapacity = 0;
    }
}

void Output::track(const std::string& path)
{
    BlockSignals blocked;
    if (g_createdCount == g_createdCapacity) {
        int capacity = g_createdCapacity ? 2 * g_createdCapacity : 16;
        char** grown = static_cast<char**>(std::realloc(g_created, sizeof(char*) * static_cast<size_t>(capacity)));
        if (grown == nullptr)
            throw std::bad_alloc();
        for (int i = g_createdCapacity; i < capacity; ++i)
            grown[i] = nullptr;
        g_created = grown;
        g_createdCapacity = capacity;
    }
    char* copy = strdup(path.c_str());
    if (copy == nullptr)
        throw std::bad_alloc();
    std::free(g_created[g_createdCount]);
    g_created[g_createdCount] = copy;
    g_createdCount = g_createdCount + 1;
}

void Output::checkFolder() const
{
    struct stat st;
    if (lstat(m_folder.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return;
        throw Error(failure(m_folder, errno));
    }
    std::vector<std::string> names;
    if (!S_ISDIR(st.st_mode) || !listFolder(m_folder, names))
        throw Error("will not write " + shown(m_folder) + ": it exists and is not a folder of pictures");
    for (const std::string& name : names) {
        struct stat entry;
        std::string path = m_folder + "/" + name;
        if (!isOwnImageName(name) || lstat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode))
            throw Error("will not write " + shown(m_folder) + ": it holds " + shown(name) +
                        ", which this converter did not write");
    }
}

FILE* Output::openPage()
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = m_page + ".tmp-" + randomSuffix();
        // A signal waits until the new file is on the list of what to remove.
        BlockSignals blocked;
        // "x": created new or not at all, so nothing planted under the name is followed.
        FILE* f = kaopen(name.c_str(), "wbx");
        if (f != nullptr) {
            try {
                track(name);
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
        BlockSignals blocked;
        if (mkdtemp(buffer.data()) == nullptr)
            throw Error(failure(m_folder, errno));
        m_temporaryFolder = buffer.data();
        // The folder goes first in the list and so is removed last, once it is empty.
        track(m_temporaryFolder);
        std::swap(g_created[0], g_created[g_createdCount - 1]);
    }
    std::string path = m_temporaryFolder + "/" + name;
    FILE* f;
    {
        BlockSignals blocked;
        f = kaopen(path.c_str(), "wbx");
        if (f == nullptr)
            throw Error(failure(m_folder + "/" + name, errno));
        track(path);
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
    // A signal waits until the files are in place or taken away: never half of each.
    BlockSignals blockedWhileMoving;
    if (!m_temporaryFolder.empty()) {
        // mkdtemp made the folder for its owner alone; it gets the usual permissions now.
        chmod(m_temporaryFolder.c_str(), 0777 & ~currentUmask());
        checkFolder();
        std::string old;
        struct stat st;
        if (lstat(m_folder.c_str(), &st) == 0) {
            old = m_folder + ".old-" + randomSuffix();
            if (std::rename(m_folder.c_str(), old.c_str()) != 0)
                throw Error(failure(m_folder, errno));
        }
        if (std::rename(m_temporaryFolder.c_str(), m_folder.c_str()) != 0) {
            int error = errno;
            if (!old.empty())
                std::rename(old.c_str(), m_folder.c_str());
            throw Error(failure(m_folder, error));
        }
        {
            // From here the pictures are in place: only the page is left to remove on failure.
            int kept = 0;
            for (sig_atomic_t i = 0; i < g_createdCount; ++i) {
                if (m_temporaryPage == g_created[i])
                    std::swap(g_created[kept++], g_created[i]);
            }
            g_createdCount = kept;
        }
        if (!old.empty()) {
            std::vector<std::string> names;
            listFolder(old, names);
            for (const std::string& name : names)
                if (isOwnImageName(name))
                    unlink((old + "/" + name).c_str());
            rmdir(old.c_str());
        }
    }
    if (std::rename(m_temporaryPage.c_str(), m_page.c_str()) != 0)
        throw Error(failure(m_page, errno));
    g_createdCount = 0;
    m_committed = true;
}

}  // namespace docx2html
