// Takes the 32-bit address space away from a Windows host test, so that the next allocation
// of any size inside _kavo.dll fails, and gives it back. Shared by the hosts that check that
// std::bad_alloc from kaopen reaches them.
#ifndef KAVO_TESTS_WINDOWS_MEMORY_FAMINE_H
#define KAVO_TESTS_WINDOWS_MEMORY_FAMINE_H

#include <cstddef>
#include <cstdlib>

class MemoryFamine {
public:
    // Takes the address space, largest pieces first, until nothing more is given; then gives
    // back the smallest pieces, some 64 KiB, so that the runtime and wine can still work while
    // no block of an embedded font's size (some 113 KiB) can be had.
    MemoryFamine()
    {
        for (std::size_t size = std::size_t(1) << 30; size >= 16; size /= 2)
            while (m_count < kPieces) {
                void* p = std::malloc(size);
                if (p == nullptr)
                    break;
                m_taken[m_count] = p;
                m_size[m_count++] = size;
            }
        for (std::size_t given = 0; given < 64 * 1024 && m_count > 0;) {
            given += m_size[--m_count];
            std::free(m_taken[m_count]);
        }
    }
    ~MemoryFamine() { end(); }
    MemoryFamine(const MemoryFamine&) = delete;
    MemoryFamine& operator=(const MemoryFamine&) = delete;

    // Gives everything back.
    void end()
    {
        while (m_count > 0)
            std::free(m_taken[--m_count]);
    }

private:
    // Not vectors: they must not need memory while memory is gone. Static, as the object is
    // too large for a stack.
    static constexpr std::size_t kPieces = 1 << 16;
    static inline void* m_taken[kPieces];
    static inline std::size_t m_size[kPieces];
    static inline std::size_t m_count = 0;
};

#endif
