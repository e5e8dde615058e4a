// CFileCounter: the registry of open handles, with the library's lock.
//
// The registry holds handle values and nothing else: it never opens, tests or destroys a
// file object, and no stream function refuses a handle for being absent from it. kaopen
// enters each object it returns, kaclose takes it out. Registry operations report through
// their bool result and never touch errno.
//
// Nothing inside the library takes the lock. A host that opens, closes, registers or
// deregisters handles from more than one thread holds getLock() around each such call:
//
//     std::lock_guard<CLocker> guard(CFileCounter::getLock());
//     FILE* f = kaopen("data.bin", "rb");
#ifndef KAVO_CFILECOUNTER_H
#define KAVO_CFILECOUNTER_H

#include <cstdio>
#include <unordered_set>

#include "kavo/CLocker.h"
#include "kavo/IFile.h"
#include "kavo/export.h"

class CFileCounter {
public:
    // The one instance, built on the first call. A first build that fails (out of memory)
    // leaves nothing behind, and the next call tries again. It is never destroyed, so the
    // host's exit-time code (static destructors, atexit handlers) may still use the library.
    KAVO_API static CFileCounter& get();

    // The library's lock. Usable from load to unload; does not build the registry.
    KAVO_API static CLocker& getLock();

    // Enters a handle: true if it was not entered and now is; false for null or a handle
    // already entered (which stays entered once).
    KAVO_API bool push(FILE* handle);

    // Takes a handle out: true if it was entered; false for null or one not entered.
    KAVO_API bool remove(FILE* handle);

    // Whether the handle is entered; false for null.
    KAVO_API bool exists(FILE* handle);

    // Releases the set only: objects still entered are neither closed nor destroyed.
    KAVO_API ~CFileCounter();

    CFileCounter(const CFileCounter&) = delete;
    CFileCounter& operator=(const CFileCounter&) = delete;

private:
    CFileCounter() = default;

    KAVO_API static CLocker m_lock;       // built at load, destroyed after the registry
    std::unordered_set<FILE*> m_handles;  // addresses of file objects; never null, never read through
};

// Enters a file object of the host's own into the registry; the same answer as push. The
// object is not called and stays the host's, unless it is handed to kaclose. Builds the
// registry even when `file` is null.
KAVO_API bool kavolibRegisterFile(IFile* file);

// Takes a file object out of the registry; the same answer as remove. The object is not
// called or destroyed.
KAVO_API bool kavolibDeRegisterFile(IFile* file);

#endif
