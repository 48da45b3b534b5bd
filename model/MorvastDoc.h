#pragma once
// The project document and its file: an SQLite database with a header table.

#include <cstdint>
#include <string>

#include "model/MySlide.h"

struct sqlite3;
class CRegistry;

// Document base: the file path, the modified flag and the new/open/save hooks.
class CDocument {
public:
    CDocument() = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;
    virtual ~CDocument();

    // A new, untitled and unmodified document.
    virtual bool OnNewDocument();
    // Read or write the file at `path`; true on success.
    virtual bool OnOpenDocument(const std::string& path);
    virtual bool OnSaveDocument(const std::string& path);

    const std::string& GetPathName() const { return m_strPathName; }
    void SetPathName(const std::string& path) { m_strPathName = path; }
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

private:
    std::string m_strPathName;
    bool m_bModified = false;
};

inline constexpr int kProjectFileVersion = 20;

// The project document: one model for the document's whole life.
class CMorvastDoc : public CDocument {
public:
    // Builds the model and copies the registry defaults into it (the shared store
    // unless one is given). Opening a file always starts from such a new document.
    explicit CMorvastDoc(CRegistry* registry = nullptr);
    ~CMorvastDoc() override;

    bool OnNewDocument() override;
    // Reads the project; on failure the document is to be discarded.
    bool OnOpenDocument(const std::string& path) override;
    // Replaces the file only with a complete new one; the old file survives every failure.
    bool OnSaveDocument(const std::string& path) override;

    bool OpenProjectFile(const std::string& path);
    bool SaveProjectFile(const std::string& path);

    CMySlide m_Slide;
    std::int64_t m_tSaveTime = 0;   // seconds since 1970-01-01 UTC; 0 until saved

protected:
    // Writes every model table into the new database.
    virtual bool WriteModel(sqlite3* db);

private:
    bool WriteDatabase(const std::string& file, std::int64_t saveTime);
};
