#pragma once
// Registry store: keys under two roots holding typed values, kept in one SQLite file that
// several processes may use at once. Values are type plus bytes; REG_SZ is UTF-16LE with
// its terminating zero. Key and value names compare without regard to ASCII case;
// "" names a key's default value.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Sqlite.h"

enum class HKEY : int { HKEY_CLASSES_ROOT = 0, HKEY_CURRENT_USER = 1 };
inline constexpr HKEY HKEY_CLASSES_ROOT = HKEY::HKEY_CLASSES_ROOT;
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::HKEY_CURRENT_USER;

// Value types; any other tag is kept as it is.
enum : std::uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_QWORD = 11
};

enum class RegStatus {
    Success,
    Missing,   // no such key or value
    MoreData,  // the buffer is too small; the needed size is returned
    Failed,    // the store cannot be opened or written
};

class CRegistry
{
public:
    CRegistry() = default;
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    // $VELTRIN_REGISTRY, else $XDG_CONFIG_HOME/Veltrin/registry.db, else ~/.config/Veltrin/registry.db.
    static std::string DefaultPath();
    // The process-wide store at DefaultPath(); reopened when that path changes.
    static CRegistry& Shared();

    // Opens (creating the file and its folder when needed) the store at `path`. A store that
    // another process holds locked opens at once; a store that cannot be written (a read-only
    // file or place) opens for reading only, and every write to it fails at once.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;
    bool IsReadOnly() const;
    const std::string& Path() const { return m_Path; }

    // Writes wait up to `waitMs` for a store locked by another process (-1: the store's own wait).
    // A failed write is reported in the log, once for the store.
    // Creates the key and its missing parents; Success when it exists afterwards.
    RegStatus CreateKey(HKEY root, std::string_view path, int waitMs = -1);
    // Success when the key exists, Missing otherwise.
    RegStatus OpenKey(HKEY root, std::string_view path);
    // Writes a value (creating the key when missing).
    RegStatus SetValue(HKEY root, std::string_view key, std::string_view name, std::uint32_t type,
                       const void* data, std::size_t size, int waitMs = -1);
    // Every value of a key at once, keyed by the lower-case name, waiting at most `waitMs` for a
    // store locked by another process. Missing when there is no such key; Failed when the
    // store cannot be read (or stayed locked).
    struct CValue {
        std::uint32_t type = REG_NONE;
        std::string bytes;
    };
    RegStatus ReadKey(HKEY root, std::string_view path, std::map<std::string, CValue>& values,
                      int waitMs);
    // Reads a value into `data` of `*size` bytes. `type` may be null; `data` may be null to ask the size.
    // Success: `*size` = bytes copied. MoreData: nothing copied, `*size` = bytes needed.
    // Missing: `*size` untouched.
    RegStatus QueryValue(HKEY root, std::string_view key, std::string_view name, std::uint32_t* type,
                         void* data, std::uint32_t* size);
    RegStatus DeleteValue(HKEY root, std::string_view key, std::string_view name);
    // Deletes the key with all its subkeys and values.
    RegStatus DeleteKey(HKEY root, std::string_view path);
    // Names of the direct subkeys and of the values, in name order.
    std::vector<std::string> SubKeys(HKEY root, std::string_view path);
    std::vector<std::string> ValueNames(HKEY root, std::string_view path);

private:
    bool EnsureKey(HKEY root, const std::string& norm, const std::string& path);
    RegStatus KeyStatus(HKEY root, const std::string& norm);
    int Setup();
    bool CanWrite();
    RegStatus WriteFailed();
    mutable std::mutex m_Mutex;
    CSqliteDb m_Db;
    std::string m_Path;
    bool m_ReadOnly = false;
    bool m_NeedSetup = false;  // the tables were not made sure of when the store was opened
    bool m_WriteFailReported = false;
};

// An open key, as handed out by create/open.
class CRegKey
{
public:
    CRegKey() = default;
    explicit CRegKey(CRegistry& store) : m_Store(&store) {}

    // On the shared store unless one was given.
    RegStatus Open(HKEY root, std::string_view path);
    RegStatus Create(HKEY root, std::string_view path);
    // Opens the key for a reader that must not wait: its values are read at once, waiting at
    // most `waitMs` for a locked store, and queries are answered from them; writes go to the
    // store with the same wait. A missing key opens with no values (a write creates it).
    // Failed when the store cannot be read; the key is then not open.
    RegStatus OpenSnapshot(HKEY root, std::string_view path, int waitMs);
    void Close()
    {
        m_Open = false;
        m_Snapshot = false;
        m_Values.clear();
    }
    bool IsOpen() const { return m_Open; }
    HKEY Root() const { return m_Root; }
    const std::string& Path() const { return m_KeyPath; }

    RegStatus SetValue(std::string_view name, std::uint32_t type, const void* data, std::size_t size);
    RegStatus SetDword(std::string_view name, std::uint32_t value);
    // Stores UTF-8 `text` as REG_SZ: UTF-16LE with the terminating zero.
    RegStatus SetString(std::string_view name, std::string_view text);
    RegStatus QueryValue(std::string_view name, std::uint32_t* type, void* data, std::uint32_t* size);
    RegStatus DeleteValue(std::string_view name);
    // Deletes a subkey (with its own subkeys) of this key.
    RegStatus DeleteSubKey(std::string_view subkey);

private:
    CRegistry& Store();
    // Holds the key at root/path when rc, the store's answer for it, is success.
    RegStatus Attach(HKEY root, std::string_view path, RegStatus rc);
    CRegistry* m_Store = nullptr;
    HKEY m_Root = HKEY_CURRENT_USER;
    std::string m_KeyPath;
    bool m_Open = false;
    bool m_Snapshot = false;
    bool m_WriteFailed = false;
    int m_WaitMs = -1;
    std::map<std::string, CRegistry::CValue> m_Values;
};
