#pragma once
// Open drawings and the document manager: the active document, document locks, and
// reactors told when a document is created, activated or about to be destroyed.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cadhost/Database.h"

namespace cadhost {

enum class LockMode { None = 0, Read = 1, Write = 2 };

class Document
{
public:
    explicit Document(std::string name) : m_Name(std::move(name)) {}
    const std::string& Name() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }
    // Path of the drawing file, "" for a new drawing.
    const std::string& Path() const { return m_Path; }
    void SetPath(std::string path) { m_Path = std::move(path); }
    Database& Db() { return m_Db; }
    const Database& Db() const { return m_Db; }
    // Replaces the drawing's content (after a successful read); the drawing is then as its
    // file is, not modified.
    void ReplaceDb(Database db)
    {
        m_Db = std::move(db);
        SetSaved();
    }

    // Modified: the drawing changed (an entity or a table record added or removed) since it
    // was opened, created or last saved.
    bool IsModified() const { return m_Db.Revision() != m_SavedRevision; }
    // The drawing now is as its file is.
    void SetSaved() { m_SavedRevision = m_Db.Revision(); }

    LockMode Lock() const { return m_LockCount > 0 ? m_Mode : LockMode::None; }
    int LockCount() const { return m_LockCount; }

private:
    friend class DocManager;
    std::string m_Name;
    std::string m_Path;
    Database m_Db;
    unsigned long m_SavedRevision = 0;
    LockMode m_Mode = LockMode::None;
    int m_LockCount = 0;
};

class DocManagerReactor
{
public:
    virtual ~DocManagerReactor() = default;
    virtual void DocumentCreated(Document* doc) {}
    virtual void DocumentActivated(Document* doc) {}
    virtual void DocumentToBeDestroyed(Document* doc) {}
    // The document's lock mode changed (a first lock, a raised mode, the last lock released).
    virtual void DocumentLockModeChanged(Document* doc) {}
};

// Status of the lock calls.
enum class LockStatus { Ok, NoDocument, NotLocked };

class DocManager
{
public:
    DocManager() = default;
    DocManager(const DocManager&) = delete;
    DocManager& operator=(const DocManager&) = delete;
    ~DocManager();

    // Creates a new empty drawing and makes it active.
    Document* Create(std::string name);
    // Makes `doc` active; reactors hear of it. False for a document that is not open.
    bool Activate(Document* doc);
    // Closes `doc`: reactors hear of it first, then it is removed; another document (the
    // most recently opened one) becomes active. False for a document that is not open, and
    // for a locked one: an input or a change in it has not ended yet.
    bool Close(Document* doc);
    // Closes every document that is not locked; true when none is left open.
    bool CloseAll();

    Document* Active() const { return m_Active; }
    // Null while no document is open.
    Database* WorkingDatabase() const { return m_Active ? &m_Active->Db() : nullptr; }
    int Count() const { return static_cast<int>(m_Docs.size()); }
    std::vector<Document*> Documents() const;
    bool IsOpen(const Document* doc) const;

    // Locks nest; a write lock inside a read lock raises the mode.
    LockStatus LockDocument(Document* doc, LockMode mode);
    LockStatus UnlockDocument(Document* doc);

    // Reactors are not owned. Adding one twice adds it once.
    void AddReactor(DocManagerReactor* reactor);
    void RemoveReactor(DocManagerReactor* reactor);
    bool HasReactor(const DocManagerReactor* reactor) const;

private:
    template <class F>
    void Notify(F f);
    std::vector<std::unique_ptr<Document>> m_Docs;
    Document* m_Active = nullptr;
    std::vector<DocManagerReactor*> m_Reactors;
};

// Holds a lock on a document for one scope.
class DocLock
{
public:
    DocLock(DocManager& docs, Document* doc, LockMode mode) : m_Docs(docs), m_Doc(doc)
    {
        m_Held = doc && docs.LockDocument(doc, mode) == LockStatus::Ok;
    }
    ~DocLock() { Release(); }
    DocLock(const DocLock&) = delete;
    DocLock& operator=(const DocLock&) = delete;
    bool Held() const { return m_Held; }
    void Release()
    {
        if (m_Held)
            m_Docs.UnlockDocument(m_Doc);
        m_Held = false;
    }

private:
    DocManager& m_Docs;
    Document* m_Doc;
    bool m_Held = false;
};

// One record of T per document, made with T's defaults the first time it is asked for and
// freed when its document is destroyed.
template <class T>
class DocDataManager : public DocManagerReactor
{
public:
    explicit DocDataManager(DocManager& docs) : m_Docs(docs) { m_Docs.AddReactor(this); }
    ~DocDataManager() override { m_Docs.RemoveReactor(this); }
    DocDataManager(const DocDataManager&) = delete;
    DocDataManager& operator=(const DocDataManager&) = delete;

    // The active document's record; null while no document is open.
    T* ActiveData() { return Data(m_Docs.Active()); }
    T* Data(Document* doc)
    {
        if (!doc || !m_Docs.IsOpen(doc))
            return nullptr;
        auto it = m_Data.find(doc);
        if (it == m_Data.end())
            it = m_Data.emplace(doc, std::make_unique<T>()).first;
        return it->second.get();
    }
    bool HasData(const Document* doc) const { return m_Data.count(const_cast<Document*>(doc)) > 0; }
    std::size_t Size() const { return m_Data.size(); }
    void DocumentToBeDestroyed(Document* doc) override { m_Data.erase(doc); }

private:
    DocManager& m_Docs;
    std::map<Document*, std::unique_ptr<T>> m_Data;
};

}  // namespace cadhost
