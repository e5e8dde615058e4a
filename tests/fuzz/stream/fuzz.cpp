// Fuzz target: a sequence of stream operations with arbitrary arguments on one embedded file.
// The first byte picks the file; each further step is karead, kaseek, katell, kaeof, kaferror,
// kawrite or a formatted write, checked against a model of the read-only stream: its position,
// each result, errno, the object's own error code, the bytes copied, and that nothing lands
// beyond them in the caller's buffer (which holds exactly what the model says is copied).
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "../FuzzTarget.h"
#include "kavo/kavo.h"
#include "kavo_embedded_files.h"
#include "resources/CResCatalog.h"

namespace {

// Each file's content, expanded once and checked against the packer's CRC-32.
const std::vector<unsigned char>& content(int id)
{
    static std::vector<std::vector<unsigned char>> files(kavoEmbeddedFileCount + 1);
    static std::vector<bool> loaded(kavoEmbeddedFileCount + 1);
    if (!loaded[id]) {
        std::wstring name;
        fuzzCheck(loadResource(id, files[id], name), "every embedded file expands");
        const KavoEmbeddedFile& file = kavoEmbeddedFiles[id - 1];
        fuzzCheck(files[id].size() == file.size &&
                      crc32(0, files[id].data(), static_cast<uInt>(files[id].size())) == file.crc32,
                  "the expanded bytes are the file's");
        loaded[id] = true;
    }
    return files[id];
}

// What the stream must do, step by step.
struct Model {
    long size;
    long pos = 0;
    int objectError = 0;  // what kaferror gives: the object's report on its last operation

    // Bytes a read of itemCount items of itemSize copies; the request's total saturates.
    std::size_t readBytes(std::size_t itemSize, std::size_t itemCount) const
    {
        if (itemSize == 0 || pos >= size)
            return 0;
        std::size_t remaining = static_cast<std::size_t>(size - pos);
        std::size_t wanted = itemCount > SIZE_MAX / itemSize ? SIZE_MAX : itemSize * itemCount;
        return remaining < wanted ? remaining : wanted;
    }

    // Where a seek lands: never before the start; past any content when the sum overflows.
    long target(long offset, int whence) const
    {
        long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? pos : size;
        if (offset > 0 && base > LONG_MAX - offset)
            return LONG_MAX;
        long t = base + offset;
        return t < 0 ? 0 : t;
    }
};

constexpr int errnoMark = 12345;  // left in errno where a function must not touch it

void step(kavofuzz::Reader& in, FILE* f, Model& m, const std::vector<unsigned char>& bytes)
{
    switch (in.byte() % 9) {
    case 0:
    case 1: {  // karead
        std::size_t itemSize = in.count();
        std::size_t itemCount = in.count();
        std::size_t n = m.readBytes(itemSize, itemCount);
        std::vector<unsigned char> buffer(n == 0 ? 1 : n, 0xCD);
        std::size_t got = karead(buffer.data(), itemSize, itemCount, f);
        fuzzCheck(errno == 0, "a read is no error, also at the end");
        fuzzCheck(got == (n == 0 ? 0 : n / itemSize), "karead counts the whole items copied");
        fuzzCheck(n == 0 ? buffer[0] == 0xCD : std::memcmp(buffer.data(), bytes.data() + m.pos, n) == 0,
                  "karead copies the bytes at the position");
        m.pos += static_cast<long>(n);
        m.objectError = 0;
        break;
    }
    case 2: {  // kaseek with a known whence
        long offset = in.offset();
        int whence = in.byte() % 3;
        fuzzCheck(kaseek(f, offset, whence) == 0 && errno == 0, "a seek with a known whence succeeds");
        m.pos = m.target(offset, whence);
        m.objectError = 0;
        break;
    }
    case 3: {  // kaseek with any whence
        long offset = in.offset();
        int whence = static_cast<int>(static_cast<std::int32_t>(in.raw(4)));
        int result = kaseek(f, offset, whence);
        if (whence == SEEK_SET || whence == SEEK_CUR || whence == SEEK_END) {
            fuzzCheck(result == 0 && errno == 0, "a seek with a known whence succeeds");
            m.pos = m.target(offset, whence);
            m.objectError = 0;
        } else {
            fuzzCheck(result == -1 && errno == EINVAL, "an unknown whence is refused before the object");
        }
        break;
    }
    case 4:  // katell
        fuzzCheck(katell(f) == m.pos && errno == 0, "katell gives the position");
        m.objectError = 0;
        break;
    case 5:  // kaeof and kaferror, which leave errno alone
        errno = errnoMark;
        fuzzCheck(kaeof(f) == (m.pos >= m.size ? 1 : 0), "kaeof says whether the position is at the end");
        fuzzCheck(kaferror(f) == m.objectError, "kaferror gives the object's last report");
        fuzzCheck(errno == errnoMark, "kaeof and kaferror leave errno alone");
        break;
    case 6: {  // kawrite, refused
        std::size_t itemSize = in.count() % 64;
        std::size_t itemCount = in.count() % 64;
        std::vector<unsigned char> data(itemSize * itemCount + 1, 0x5A);
        fuzzCheck(kawrite(data.data(), itemSize, itemCount, f) == 0 && errno == EACCES, "writes are refused");
        m.objectError = EACCES;
        break;
    }
    case 7:  // formatted output, refused
        if (in.byte() % 2)
            fuzzCheck(kaprintf(f, "%d%s", 12, "x") == 0 && errno == EACCES, "formatted writes are refused");
        else
            fuzzCheck(kawprintf(f, L"%d", 12) == 0 && errno == EACCES, "formatted writes are refused");
        m.objectError = EACCES;
        break;
    default:  // bad arguments, which never reach the object
        fuzzCheck(karead(nullptr, 1, 1, f) == 0 && errno == EINVAL, "a null buffer is refused");
        fuzzCheck(kawrite(nullptr, 1, 1, f) == 0 && errno == EINVAL, "a null buffer is refused");
        break;
    }
}

}  // namespace

int kavoFuzzOne(const std::uint8_t* data, std::size_t size)
{
    kavofuzz::Reader in(data, size);
    int id = in.byte() % kavoEmbeddedFileCount + 1;
    const char* name = kavoEmbeddedFiles[id - 1].openName;
    const std::vector<unsigned char>& bytes = content(id);

    FILE* f = kaopen(name, "rb");
    fuzzCheck(f != nullptr && errno == 0, "an embedded name opens");
    Model m{static_cast<long>(bytes.size())};
    for (int steps = 0; steps < 200 && !in.empty(); ++steps) {
        step(in, f, m, bytes);
        fuzzCheck(katell(f) == m.pos, "the position is the model's");
        m.objectError = 0;
    }
    fuzzCheck(kaclose(f) == 0 && errno == 0, "the close succeeds");
    return 0;
}
