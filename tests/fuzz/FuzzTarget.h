// The fuzz targets' one entry: each target defines kavoFuzzOne, which libFuzzer's entry point
// (libfuzzer.cpp) and the plain replay driver (replay.cpp) both call. A finding stops the
// program through fuzzCheck, with a line on standard error.
#ifndef KAVO_TESTS_FUZZTARGET_H
#define KAVO_TESTS_FUZZTARGET_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int kavoFuzzOne(const std::uint8_t* data, std::size_t size);

#define fuzzCheck(condition, what)                                                                 \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: %s: %s does not hold\n", __FILE__, __LINE__, what, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace kavofuzz {

// Takes the input apart: bytes, and sizes and offsets drawn from small, middling or any values.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }

    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    std::uint64_t raw(int bytes)
    {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | byte();
        return v;
    }

    // A count: mostly small or around the sizes of the embedded files, sometimes anything.
    std::size_t count()
    {
        std::uint8_t kind = byte();
        switch (kind % 4) {
        case 0: return kind / 4;                           // 0 to 63
        case 1: return static_cast<std::size_t>(raw(2));   // to 65535
        case 2: return static_cast<std::size_t>(raw(3));   // to 16 MiB
        default: return static_cast<std::size_t>(raw(8));  // anything
        }
    }

    long offset()
    {
        std::uint8_t kind = byte();
        switch (kind % 4) {
        case 0: return static_cast<long>(kind / 4) - 32;
        case 1: return static_cast<long>(static_cast<std::int16_t>(raw(2))) * 8;
        case 2: return static_cast<long>(static_cast<std::int32_t>(raw(4)));
        default: return static_cast<long>(raw(8));
        }
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

}  // namespace kavofuzz

#endif
