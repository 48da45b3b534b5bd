/*
 * Owns the open documents, tracks the active one and counts locks, telling the registered reactors
 * about each step. Creating a document leads on to activating it, and closing the active one
 * activates the last remaining document. Calls that take a document first check by address that it
 * is still open.
 */
#include "cadhost/Document.h"

#include <algorithm>

namespace cadhost {

DocManager::~DocManager()
{
    // Reactors are not told: the host ends.
    m_Active = nullptr;
    m_Docs.clear();
}

template <class F>
void DocManager::Notify(F f)
{
    // A reactor may remove itself (or others) while being told: work on a copy and skip
    // the ones removed meanwhile.
    const std::vector<DocManagerReactor*> reactors = m_Reactors;
    for (DocManagerReactor* r : reactors)
        if (HasReactor(r))
            f(r);
}

Document* DocManager::Create(std::string name)
{
    m_Docs.push_back(std::make_unique<Document>(std::move(name)));
    Document* doc = m_Docs.back().get();
    // Reactors hear of the creation before the activation. The pointer stays good if the vector
    // grows, because the document itself is on the heap.
    Notify([doc](DocManagerReactor* r) { r->DocumentCreated(doc); });
    Activate(doc);
    return doc;
}

// Compares addresses without dereferencing, so a pointer to a document already closed is a valid
// argument.
bool DocManager::IsOpen(const Document* doc) const
{
    return doc &&
           std::any_of(m_Docs.begin(), m_Docs.end(), [doc](const auto& d) { return d.get() == doc; });
}

std::vector<Document*> DocManager::Documents() const
{
    std::vector<Document*> out;
    for (const auto& d : m_Docs)
        out.push_back(d.get());
    return out;
}

bool DocManager::Activate(Document* doc)
{
    if (!IsOpen(doc))
        return false;
    m_Active = doc;
    Notify([doc](DocManagerReactor* r) { r->DocumentActivated(doc); });
    return true;
}

bool DocManager::Close(Document* doc)
{
    // Whoever holds the lock still works on the document and on what hangs on it.
    if (!IsOpen(doc) || doc->m_LockCount > 0)
        return false;
    Notify([doc](DocManagerReactor* r) { r->DocumentToBeDestroyed(doc); });
    auto it =
        std::find_if(m_Docs.begin(), m_Docs.end(), [doc](const auto& d) { return d.get() == doc; });
    if (it == m_Docs.end())
        return false;  // closed by a reactor meanwhile
    // Keeps the document alive until this method returns, so its address stays distinct while
    // reactors hear of the next activation.
    std::unique_ptr<Document> keep = std::move(*it);
    m_Docs.erase(it);
    if (m_Active == doc) {
        m_Active = nullptr;
        if (!m_Docs.empty())
            Activate(m_Docs.back().get());
    }
    return true;
}

bool DocManager::CloseAll()
{
    // Last opened first; a reactor may have closed one meanwhile.
    const std::vector<Document*> docs = Documents();
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        if (IsOpen(*it))
            Close(*it);
    return m_Docs.empty();
}

LockStatus DocManager::LockDocument(Document* doc, LockMode mode)
{
    if (!IsOpen(doc))
        return LockStatus::NoDocument;
    const LockMode before = doc->Lock();
    // The first lock sets the mode and later ones can only raise it: Read (1) then Write (2) gives
    // Write, and a further Read leaves it at Write.
    if (doc->m_LockCount == 0 || static_cast<int>(mode) > static_cast<int>(doc->m_Mode))
        doc->m_Mode = mode;
    ++doc->m_LockCount;
    if (doc->Lock() != before)
        Notify([doc](DocManagerReactor* r) { r->DocumentLockModeChanged(doc); });
    return LockStatus::Ok;
}

LockStatus DocManager::UnlockDocument(Document* doc)
{
    if (!IsOpen(doc))
        return LockStatus::NoDocument;
    if (doc->m_LockCount == 0)
        return LockStatus::NotLocked;
    // The mode falls only with the last release. After Read and then Write, one unlock leaves the
    // count at 1 and the mode at Write.
    if (--doc->m_LockCount == 0) {
        doc->m_Mode = LockMode::None;
        Notify([doc](DocManagerReactor* r) { r->DocumentLockModeChanged(doc); });
    }
    return LockStatus::Ok;
}

void DocManager::AddReactor(DocManagerReactor* reactor)
{
    if (reactor && !HasReactor(reactor))
        m_Reactors.push_back(reactor);
}

void DocManager::RemoveReactor(DocManagerReactor* reactor) { std::erase(m_Reactors, reactor); }

bool DocManager::HasReactor(const DocManagerReactor* reactor) const
{
    return std::find(m_Reactors.begin(), m_Reactors.end(), reactor) != m_Reactors.end();
}

}  // namespace cadhost
