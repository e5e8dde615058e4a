// Fuzz target: arbitrary names. The input is taken as a narrow name (up to its first NUL)
// for openResource and kaopen(name, "rb"), run in an empty folder, and as 16-bit units for the
// catalogue's lookup with and without folding. A plain model of the matching rules says which
// names denote an embedded file, and which one; the library must agree, and never crash.
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "../FuzzTarget.h"
#include "kavo/IFile.h"
#include "kavo/kavo.h"
#include "kavo_embedded_files.h"
#include "resources/CResCatalog.h"
#include "resources/OpenResource.h"

namespace {

// The model. A key matches a name when they have the same length and every unit of the name
// equals the key's unit after folding: with folding, "\" and "/" both count as "/" and "A" to
// "Z" as "a" to "z". A path key must match the whole name; a base-name key (written ":name" in
// the table) must match the part after the name's last separator, or the whole name when it
// has none. Separators count only with folding on.
template <typename Unit>
bool sameUnit(Unit unit, char key, bool fold)
{
    unsigned long u = static_cast<unsigned long>(unit);
    if (fold && u == '\\')
        u = '/';
    if (fold && u >= 'A' && u <= 'Z')
        u += 'a' - 'A';
    return u == static_cast<unsigned char>(key);
}

template <typename Unit>
bool matches(const std::basic_string<Unit>& name, size_t from, const char* key, bool fold)
{
    size_t length = std::char_traits<char>::length(key);
    if (name.size() - from != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (!sameUnit(name[from + i], key[i], fold))
            return false;
    return true;
}

template <typename Unit>
int modelId(const std::basic_string<Unit>& name, bool fold)
{
    for (int id = 1; id <= kavoEmbeddedFileCount; ++id) {
        const char* key = kavoEmbeddedFiles[id - 1].name;
        if (key[0] != ':' && matches(name, 0, key, fold))
            return id;
    }
    size_t base = 0;
    if (fold)
        for (size_t i = 0; i < name.size(); ++i)
            if (name[i] == Unit('/') || name[i] == Unit('\\'))
                base = i + 1;
    for (int id = 1; id <= kavoEmbeddedFileCount; ++id) {
        const KavoEmbeddedFile& file = kavoEmbeddedFiles[id - 1];
        if (file.name[0] == ':' && matches(name, base, file.openName, fold))
            return id;
    }
    return -1;
}

// openResource looks up names of 1 to 1023 bytes; each byte is one unit, and a byte of 0x80
// or above (a unit of 0xFF80 or above) matches no key.
int modelOpenId(const std::string& name)
{
    if (name.empty() || name.size() >= 1024)
        return -1;
    return modelId(name, true);
}

// Names that could reach beyond the empty folder on the disk are not handed to kaopen: on
// Windows also the device names (CON, NUL, COM1, ...), which name no file in any folder.
bool staysInFolder(const std::string& name)
{
    if (name.find("..") != std::string::npos || name.find(':') != std::string::npos || name[0] == '/' ||
        name[0] == '\\')
        return false;
#ifdef _WIN32
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "COM", "LPT", "CONIN$", "CONOUT$"})
        if (upper.find(device) != std::string::npos)
            return false;
#endif
    return true;
}

void enterEmptyFolder()
{
    static bool entered = false;
    if (entered)
        return;
    std::error_code error;
    std::filesystem::path dir = std::filesystem::temp_directory_path(error) / "kavo-fuzz-names";
    std::filesystem::remove_all(dir, error);
    std::filesystem::create_directories(dir, error);
    std::filesystem::current_path(dir, error);
    fuzzCheck(!error, "an empty folder to work in");
    fuzzCheck(openResource(nullptr) == nullptr, "a null name is never looked up");
    entered = true;
}

std::wstring tableName(int id)
{
    const char* name = kavoEmbeddedFiles[id - 1].name;
    return std::wstring(name, name + std::char_traits<char>::length(name));
}

// getName tells the two kinds of file object apart: an embedded file names itself as the table
// does (a base name with its ':'), a disk file gives the empty name.
bool isTableName(const wchar_t* name)
{
    for (int id = 1; id <= kavoEmbeddedFileCount; ++id)
        if (name == tableName(id))
            return true;
    return false;
}

void checkNarrow(const std::string& name)
{
    int expected = modelOpenId(name);

    IFile* resource = openResource(name.c_str());
    fuzzCheck((resource != nullptr) == (expected != -1), "openResource resolves exactly the model's names");
    if (resource != nullptr) {
        fuzzCheck(resource->getName() == tableName(expected), "openResource gives the model's file");
        delete resource;
    }

    if (expected == -1 && !staysInFolder(name))
        return;
    errno = 0;
    FILE* handle = kaopen(name.c_str(), "rb");
    int error = errno;
    if (expected != -1) {
        fuzzCheck(handle != nullptr && error == 0, "kaopen opens an embedded name");
        IFile* file = reinterpret_cast<IFile*>(handle);
        fuzzCheck(isTableName(file->getName()), "an embedded name is served from the library, not the disk");
        fuzzCheck(file->getName() == tableName(expected), "kaopen gives the model's file");
        fuzzCheck(kaseek(handle, 0, SEEK_END) == 0 && katell(handle) == long(kavoEmbeddedFiles[expected - 1].size),
                  "the whole file is there");
    } else if (handle == nullptr) {
        fuzzCheck(error != 0, "a name that opens nothing says why");
    } else {
        // Only the empty folder itself can be opened from in here.
        fuzzCheck(!isTableName(reinterpret_cast<IFile*>(handle)->getName()), "a disk name opens on disk");
    }
    if (handle != nullptr)
        fuzzCheck(kaclose(handle) == 0, "closing what was opened");
}

void checkWide(const std::uint8_t* data, std::size_t size)
{
    std::wstring name;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        wchar_t unit = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            break;
        name += unit;
    }
    for (bool fold : {true, false})
        fuzzCheck(findResourceId(name.c_str(), fold) == modelId(name, fold), "the catalogue agrees with the model");
}

}  // namespace

int kavoFuzzOne(const std::uint8_t* data, std::size_t size)
{
    enterEmptyFolder();
    std::string narrow;
    for (std::size_t i = 0; i < size && data[i] != 0; ++i)
        narrow += static_cast<char>(data[i]);
    if (!narrow.empty())
        checkNarrow(narrow);
    else
        fuzzCheck(openResource(narrow.c_str()) == nullptr, "the empty name is never looked up");
    checkWide(data, size);
    return 0;
}
