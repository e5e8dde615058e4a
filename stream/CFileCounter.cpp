#include "kavo/CFileCounter.h"

// Built by the library's static initialisation, before any exported function can run, and
// destroyed at unload after everything built on first use.
CLocker CFileCounter::m_lock;

CFileCounter& CFileCounter::get()
{
    // A constructor that throws leaves the static unbuilt; the next call tries again.
    static CFileCounter s_FileCounter;
    return s_FileCounter;
}

CLocker& CFileCounter::getLock()
{
    return m_lock;
}

namespace {
// The node of the handle taken out last, kept for the next one entered: a host that opens
// and closes one file after another allocates nothing in the registry after the first open.
// Used under the same rule as the registry itself (one thread at a time, or the host's lock).
// Built at load after m_lock, so released at unload after the registry and before the lock.
std::unordered_set<FILE*>::node_type s_spareNode;
}  // namespace

bool CFileCounter::push(FILE* handle)
{
    if (handle == nullptr)
        return false;
    if (s_spareNode.empty())
        return m_handles.insert(handle).second;
    s_spareNode.value() = handle;
    auto result = m_handles.insert(std::move(s_spareNode));
    if (!result.inserted)
        s_spareNode = std::move(result.node);  // already entered: the node stays spare
    return result.inserted;
}

bool CFileCounter::remove(FILE* handle)
{
    if (handle == nullptr)
        return false;
    auto node = m_handles.extract(handle);
    if (node.empty())
        return false;
    s_spareNode = std::move(node);  // a node spare before is released here
    return true;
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
