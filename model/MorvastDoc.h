#pragma once
// The project document and its file: an SQLite database with a header table.

#include <cstdint>
#include <string>

#include "model/MySlide.h"

class CSqliteDb;
class CRegistry;

// Document base: the file path, the modified flag and the new/open/save hooks.
class CDocument
{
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
// File type, extension and document type of the project template.
inline constexpr const char* kProjectFileType = "Veltrin文件(*.vlt)";
inline constexpr const char* kProjectFileExt = ".vlt";
inline constexpr const char* kProjectDocType = "Veltrin.Document";

// The project document: one model for the document's whole life.
class CMorvastDoc : public CDocument
{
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

    // Merges the plug-in's payload from the clipboard. After a merge the sliding direction
    // follows a ground line of three or more points (towards its lower end), the model
    // returns to sketch state and the document is modified; the view then refits itself.
    // False when nothing was merged; the model and the flag are then unchanged.
    bool PasteModelData();

    bool OpenProjectFile(const std::string& path);
    bool SaveProjectFile(const std::string& path);

    // The model check that opening compares a file's stored working data with, and the
    // recalculation of the critical surface stored with its results, true when it gives the
    // stored factor (the engine's, which this layer does not reach; the program sets them at
    // start). Without them, a file opens in the state it was saved in.
    using CheckFn = unsigned int (*)(CMySlide& slide);
    using RecalcFn = bool (*)(const CMySlide& slide);
    static void SetOpenCheck(CheckFn check, RecalcFn recalc = nullptr);
    // True when a fresh check of the raw data gives the working data that the model holds
    // for the calculation; the data that only the drawing reads are then the fresh check's.
    bool WorkingDataMatchCheck();

    CMySlide m_Slide;
    std::int64_t m_tSaveTime = 0;  // seconds since 1970-01-01 UTC; 0 until saved

protected:
    // Writes every model table into the new database.
    virtual bool WriteModel(CSqliteDb& db);

private:
    bool WriteDatabase(const std::string& file, std::int64_t saveTime);
};
