#include "kavo/CFileCounter.h"

// Built by the library's static initialisation, before any exported function can run, and
// destroyed at unload after everything built on first use.
CLocker CFileCounter::m_lock;

CFileCounter& CFileCounter::get()
{
    // Never destroyed: a host may open and close files from its own exit-time code, which can
    // run after the library's exit-time destructors. A constructor that throws leaves the
    // static unbuilt and frees the object; the next call tries again.
    static CFileCounter& s_FileCounter = *new CFileCounter;
    return s_FileCounter;
}

CLocker& CFileCounter::getLock()
{
    return m_lock;
}

bool CFileCounter::push(FILE* handle)
{
    if (handle == nullptr)
        return false;
    return m_handles.insert(handle).second;
}

bool CFileCounter::remove(FILE* handle)
{
    if (handle == nullptr)
        return false;
    return m_handles.erase(handle) == 1;
}

bool CFileCounter::exists(FILE* handle)
{
    return handle != nullptr && m_handles.count(handle) == 1;
}

CFileCounter::~CFileCounter() = default;

bool kavolibRegisterFile(IFile* file)
{
    CFileCounter& registry = CFileCounter::get();
    if (file == nullptr)
        return false;
    return registry.push(reinterpret_cast<FILE*>(file));
}

bool kavolibDeRegisterFile(IFile* file)
{
    CFileCounter& registry = CFileCounter::get();
    if (file == nullptr)
        return false;
    return registry.remove(reinterpret_cast<FILE*>(file));
}
