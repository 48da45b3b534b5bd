/*
 * Keeps a registry-like tree of keys and typed values in a SQLite database, matching paths and
 * names by their ASCII lower-case form. CRegistry cleans the path, takes its mutex and then works
 * on its single connection; creating keys, setting values and deleting keys run in transactions.
 * Open comes first and may leave the store read-only, or with its tables still to be made by the
 * first write. CRegKey remembers one root and path and forwards to a store. Opened as a snapshot,
 * it answers queries from a map read in one go, and changes the map only after the store accepted
 * a write.
 */
#include "platform/Registry.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/Log.h"
#include "platform/Text.h"

namespace {

// The connection's normal wait for a lock. Open and CWaitScope both return to this value after a
// temporary one.
constexpr int kBusyTimeoutMs = 10000;
// How long opening waits for a store that another process holds locked.
constexpr int kOpenWaitMs = 200;

// The norm columns hold lower-case text for matching, while path and name keep the caller's
// spelling for listings. No foreign key ties values to keys, so code that deletes keys must delete
// their values too. "if not exists" lets the script run again on a finished store.
constexpr const char* kCreateTables =
    "create table if not exists RegKey(root integer not null,norm text not null,path "
    "text not null,primary key(root,norm));"
    "create table if not exists RegValue(root integer not null,keynorm text not null,"
    "namenorm text not null,name text not null,type integer not null,data blob not null,"
    "primary key(root,keynorm,namenorm));";

// SQLite puts the basic code in the low byte of an extended one: SQLITE_BUSY_SNAPSHOT is 517, and
// 517 & 0xff is 5, SQLITE_BUSY.
bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// The connection's wait for locks for one operation, when it names one.
class CWaitScope
{
public:
    // A negative wait means the caller named none, and the connection is left alone. Zero is a
    // real choice: do not wait at all.
    CWaitScope(CSqliteDb& db, int waitMs) : m_Db(db), m_Set(waitMs >= 0)
    {
        if (m_Set)
            m_Db.SetBusyTimeout(waitMs);
    }
    ~CWaitScope()
    {
        // Returns to the normal wait, not to the one found on entry, so these scopes are not meant
        // to be nested.
        if (m_Set)
            m_Db.SetBusyTimeout(kBusyTimeoutMs);
    }
    // A copy would restore the wait when it was destroyed, while the first scope was still in use.
    CWaitScope(const CWaitScope&) = delete;
    CWaitScope& operator=(const CWaitScope&) = delete;

private:
    CSqliteDb& m_Db;
    bool m_Set;
};

// A stored value into the caller's buffer: Success (bytes copied), or MoreData with the size needed.
RegStatus CopyValue(std::uint32_t storedType, const std::string& bytes, std::uint32_t* type, void* data,
                    std::uint32_t* size)
{
    // The type is delivered even when the buffer turns out too small.
    if (type)
        *type = storedType;
    const auto needed = static_cast<std::uint32_t>(bytes.size());
    // Without a buffer this is a question about the size. With one, `size` must not be null; both
    // QueryValue functions check that first.
    if (!data) {
        if (size)
            *size = needed;
        return RegStatus::Success;
    }
    // Nothing is copied in part: for 4 stored bytes and a *size of 2, *size becomes 4 and the
    // buffer stays untouched.
    if (*size < needed) {
        *size = needed;
        return RegStatus::MoreData;
    }
    if (needed)
        std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return RegStatus::Success;
}

// Key path without empty components, joined by single backslashes.
std::string CleanPath(std::string_view path)
{
    std::string out;
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t j = path.find('\\', i);
        const std::size_t end = j == std::string_view::npos ? path.size() : j;
        if (end > i) {
            if (!out.empty())
                out += '\\';
            out.append(path.substr(i, end - i));
        }
        i = end + 1;
    }
    return out;
}

std::string Lower(std::string_view s)
{
    // Changes only A to Z and leaves other UTF-8 bytes alone, so the length never changes.
    // EnsureKey and SubKeys depend on this when they cut the original path at offsets found in the
    // lower-case one.
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// This number is written into the root column, so changing an HKEY value would cut existing stores
// off from their rows.
int RootId(HKEY root) { return static_cast<int>(root); }

std::string HomeDir()
{
    // An unset or empty HOME falls through to the user's password entry; if that gives nothing
    // either, the result is empty.
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

}  // namespace

std::string CRegistry::DefaultPath()
{
    // A non-empty override is taken as the complete file path, with nothing appended.
    if (const char* p = std::getenv("VELTRIN_REGISTRY"); p && *p)
        return p;
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, as its meaning would change with the working folder;
    // the home folder's .config is used instead.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
        base = x;
    } else {
        const std::string home = HomeDir();
        if (home.empty())
            return {};
        base = home + "/.config";
    }
    return base + "/Veltrin/registry.db";
}

CRegistry& CRegistry::Shared()
{
    static CRegistry shared;
    static std::mutex openMutex;
    // Covers the test and the reopening together, so two threads cannot both find the store closed
    // and open it twice.
    std::lock_guard<std::mutex> lock(openMutex);
    const std::string path = DefaultPath();
    // The path is worked out anew on each call, so a changed environment moves the shared object
    // to another file. If opening fails the object is still returned, and its operations then
    // report Failed.
    if (!shared.IsOpen() || shared.Path() != path)
        shared.Open(path);
    return shared;
}

// WAL mode and the tables; the first failure's code, or SQLITE_OK.
int CRegistry::Setup()
{
    // WAL lets readers work while another process writes; without it the busy timeout still serialises.
    if (!m_Db.Exec("pragma journal_mode=WAL;"))
        return m_Db.LastRc();
    CSqliteTransaction t(m_Db, true);
    // The fallback to SQLITE_ERROR keeps a failed step from being reported as success when the
    // connection's last code is SQLITE_OK.
    if (!t.Begun() || !m_Db.Exec(kCreateTables) || !t.Commit())
        return m_Db.LastRc() != SQLITE_OK ? m_Db.LastRc() : SQLITE_ERROR;
    return SQLITE_OK;
}

bool CRegistry::Open(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Db.Close();
    // Path and flags are set before anything can fail, so nothing from the previous store survives
    // a failed opening.
    m_Path = path;
    m_ReadOnly = false;
    m_NeedSetup = false;
    if (path.empty())
        return false;
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        // The error is ignored here: if the folder is missing, opening the database fails in its
        // turn.
        std::filesystem::create_directories(dir, ec);
    }
    if (m_Db.Open(path, true)) {
        // Setup gets the short wait, so a locked store cannot hold up the start for the full
        // timeout. The normal wait returns before the result is examined.
        m_Db.SetBusyTimeout(kOpenWaitMs);
        const int rc = Setup();
        m_Db.SetBusyTimeout(kBusyTimeoutMs);
        if (rc == SQLITE_OK)
            return true;
        // Held by another process: open now; the first write makes sure of the tables.
        if (IsBusy(rc)) {
            m_NeedSetup = true;
            return true;
        }
        // Other failures give up this connection, so that the read-only attempts below start
        // afresh.
        m_Db.Close();
    }
    // A store that cannot be written is read as it is: read-only, or, in a read-only place
    // where a WAL store's index cannot be made, as a file that nothing changes.
    for (const bool immutable : {false, true}) {
        if (!m_Db.OpenReadOnly(path, immutable))
            continue;
        m_Db.SetBusyTimeout(kOpenWaitMs);
        // SQLite may open a file without reading it, so only a query shows that it is a readable
        // database and has the value table.
        const bool readable = m_Db.Exec("select count(*) from RegValue;");
        m_Db.SetBusyTimeout(kBusyTimeoutMs);
        if (readable) {
            m_ReadOnly = true;
            return true;
        }
        m_Db.Close();
    }
    return false;
}

bool CRegistry::IsReadOnly() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ReadOnly;
}

// Inside a write transaction: false (reported) when the store cannot be written.
bool CRegistry::CanWrite()
{
    if (m_ReadOnly)
        return false;
    if (m_NeedSetup) {
        // Uses the caller's transaction, so the tables are made under the same lock as the write
        // that needs them.
        if (!m_Db.Exec(kCreateTables))
            return false;
        m_NeedSetup = false;
    }
    return true;
}

RegStatus CRegistry::WriteFailed()
{
    // The flag keeps a store that stays unwritable from adding a log line at each attempt.
    if (!m_WriteFailReported) {
        m_WriteFailReported = true;
        LogLine("settings store " + m_Path + " cannot be written: settings are not saved (" +
                (m_ReadOnly ? std::string("read-only") : m_Db.LastError()) + ")");
    }
    return RegStatus::Failed;
}

void CRegistry::Close()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Db.Close();
}

bool CRegistry::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Db.IsOpen();
}

// Success when the key exists (a root always does), Missing otherwise; the caller holds the lock.
RegStatus CRegistry::KeyStatus(HKEY root, const std::string& norm)
{
    // The root has no row in RegKey, so the empty path is answered without a query.
    if (norm.empty())
        return RegStatus::Success;
    CSqliteStmt st(m_Db, "select 1 from RegKey where root=@root and norm=@norm;");
    st.BindInt("@root", RootId(root));
    st.BindText("@norm", norm);
    const int rc = st.Step();
    // An error is separated from an empty result first; otherwise a failed query would look like a
    // missing key.
    if (st.Failed())
        return RegStatus::Failed;
    return rc == SQLITE_ROW ? RegStatus::Success : RegStatus::Missing;
}

// Inserts the key and every missing parent; inside the caller's transaction.
bool CRegistry::EnsureKey(HKEY root, const std::string& norm, const std::string& path)
{
    // For a\b\c this inserts a, then a\b, then a\b\c. Rows that exist are ignored and so keep
    // their first spelling. `norm` must not be empty, or a row for the root would appear; the
    // callers check this.
    CSqliteStmt st(m_Db, "insert or ignore into RegKey(root,norm,path) values(@root,@norm,@path);");
    std::size_t pos = 0;
    while (true) {
        const std::size_t j = norm.find('\\', pos);
        const std::size_t end = j == std::string::npos ? norm.size() : j;
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        st.Reset();
        st.BindInt("@root", RootId(root));
        st.BindText("@norm", std::string_view(norm).substr(0, end));
        // The same offset fits both strings because lowering keeps the length.
        st.BindText("@path", std::string_view(path).substr(0, end));
        st.Step();
        if (st.Failed())
            return false;
        if (j == std::string::npos)
            break;
        pos = j + 1;
    }
    return true;
}

RegStatus CRegistry::CreateKey(HKEY root, std::string_view path, int waitMs)
{
    const std::string clean = CleanPath(path);
    const std::string norm = Lower(clean);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return RegStatus::Failed;
    // Stands before the read-only test, so asking for the root succeeds even in a store that
    // cannot be written.
    if (norm.empty())
        return RegStatus::Success;
    if (m_ReadOnly)
        return WriteFailed();
    // Declared before the transaction and so destroyed after it, which keeps the chosen wait in
    // force until the transaction has ended.
    CWaitScope wait(m_Db, waitMs);
    CSqliteTransaction t(m_Db, true);
    // The steps stop at the first failure, so Commit is reached only when the whole chain of keys
    // is in place. WriteFailed runs before the locals are destroyed and thus reads the error
    // before their clean-up.
    if (!t.Begun() || !CanWrite() || !EnsureKey(root, norm, clean) || !t.Commit())
        return WriteFailed();
    return RegStatus::Success;
}

RegStatus CRegistry::OpenKey(HKEY root, std::string_view path)
{
    const std::string norm = Lower(CleanPath(path));
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return RegStatus::Failed;
    return KeyStatus(root, norm);
}

RegStatus CRegistry::SetValue(HKEY root, std::string_view key, std::string_view name, std::uint32_t type,
                              const void* data, std::size_t size, int waitMs)
{
    // Null data is accepted only for an empty value. The INT_MAX limit matches SQLite's int blob
    // length and also ensures that CopyValue can return the size in 32 bits.
    if ((!data && size) || size > static_cast<std::size_t>(INT_MAX))
        return RegStatus::Failed;
    const std::string clean = CleanPath(key);
    const std::string norm = Lower(clean);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return RegStatus::Failed;
    if (m_ReadOnly)
        return WriteFailed();
    CWaitScope wait(m_Db, waitMs);
    CSqliteTransaction t(m_Db, true);
    if (!t.Begun() || !CanWrite())
        return WriteFailed();
    // Setting a value creates its key when needed. A value directly under a root is stored with an
    // empty keynorm and no key row.
    if (!norm.empty() && !EnsureKey(root, norm, clean))
        return WriteFailed();
    // The primary key uses the lower-case name, so writing "WIDTH" after "Width" leaves one row,
    // with the new spelling, type and data.
    CSqliteStmt st(m_Db, "insert or replace into RegValue(root,keynorm,namenorm,name,type,data) "
                         "values(@root,@keynorm,@namenorm,@name,@type,@data);");
    st.BindInt("@root", RootId(root));
    st.BindText("@keynorm", norm);
    st.BindText("@namenorm", Lower(name));
    st.BindText("@name", name);
    st.BindInt64("@type", type);
    st.BindBlob("@data", data, size);
    st.Step();
    // The statement is finished before the commit, and its result covers the Step above, which is
    // not checked on its own.
    if (!st.Finalize() || !t.Commit())
        return WriteFailed();
    return RegStatus::Success;
}

RegStatus CRegistry::QueryValue(HKEY root, std::string_view key, std::string_view name,
                                std::uint32_t* type, void* data, std::uint32_t* size)
{
    // Checked before the store is touched, because CopyValue reads *size whenever there is a
    // buffer.
    if (data && !size)
        return RegStatus::Failed;
    const std::string norm = Lower(CleanPath(key));
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return RegStatus::Failed;
    CSqliteStmt st(
        m_Db,
        "select type,data from RegValue where root=@root and keynorm=@keynorm and namenorm=@namenorm;");
    st.BindInt("@root", RootId(root));
    st.BindText("@keynorm", norm);
    st.BindText("@namenorm", Lower(name));
    const int rc = st.Step();
    if (st.Failed())
        return RegStatus::Failed;
    // Missing covers both an absent value and an absent key; the key table is not consulted.
    if (rc != SQLITE_ROW)
        return RegStatus::Missing;
    return CopyValue(static_cast<std::uint32_t>(st.ColumnInt64(0)), st.ColumnBlob(1), type, data, size);
}

RegStatus CRegistry::ReadKey(HKEY root, std::string_view path, std::map<std::string, CValue>& values,
                             int waitMs)
{
    // Cleared before the first possible return, so a failed or missing read never leaves values of
    // an earlier key.
    values.clear();
    const std::string norm = Lower(CleanPath(path));
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return RegStatus::Failed;
    CWaitScope wait(m_Db, waitMs);
    // One read transaction: the key and its values as one moment saw them.
    CSqliteTransaction t(m_Db);
    if (!t.Begun())
        return RegStatus::Failed;
    // Checking the key separately tells a key without values (Success, empty map) from one that
    // does not exist (Missing).
    if (const RegStatus rc = KeyStatus(root, norm); rc != RegStatus::Success)
        return rc;
    CSqliteStmt st(m_Db,
                   "select namenorm,type,data from RegValue where root=@root and keynorm=@keynorm;");
    st.BindInt("@root", RootId(root));
    st.BindText("@keynorm", norm);
    // The map is indexed by lower-case names, so lookups must lower theirs as well.
    while (st.StepRow())
        values[st.ColumnText(0)] =
            CValue{static_cast<std::uint32_t>(st.ColumnInt64(1)), st.ColumnBlob(2)};
    if (st.Failed()) {
        // An error halfway drops the rows already read, so the caller gets all values or none.
        values.clear();
        return RegStatus::Failed;
    }
    return RegStatus::Success;
}

RegStatus CRegistry::DeleteValue(HKEY root, std::string_view key, std::string_view name)
{
    const std::string norm = Lower(CleanPath(key));
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return RegStatus::Failed;
    if (m_ReadOnly)
        return WriteFailed();
    // A single statement is atomic in SQLite, so no explicit transaction is opened.
    CSqliteStmt st(m_Db,
                   "delete from RegValue where root=@root and keynorm=@keynorm and namenorm=@namenorm;");
    st.BindInt("@root", RootId(root));
    st.BindText("@keynorm", norm);
    st.BindText("@namenorm", Lower(name));
    st.Step();
    if (st.Failed())
        return RegStatus::Failed;
    // No changed row means that the value was not there.
    return m_Db.Changes() > 0 ? RegStatus::Success : RegStatus::Missing;
}

RegStatus CRegistry::DeleteKey(HKEY root, std::string_view path)
{
    const std::string norm = Lower(CleanPath(path));
    if (norm.empty())
        return RegStatus::Failed;  // a root is never deleted
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return RegStatus::Failed;
    if (m_ReadOnly)
        return WriteFailed();
    CSqliteTransaction t(m_Db, true);
    if (!t.Begun())
        return RegStatus::Failed;
    // The closing backslash limits the match to real descendants: deleting app removes app\x but
    // not apple.
    const std::string sub = norm + "\\";
    // Comparing with substr rather than LIKE keeps % and _ in key names from acting as wildcards.
    CSqliteStmt keys(
        m_Db,
        "delete from RegKey where root=@root and (norm=@norm or substr(norm,1,length(@sub))=@sub);");
    keys.BindInt("@root", RootId(root));
    keys.BindText("@norm", norm);
    keys.BindText("@sub", sub);
    keys.Step();
    if (!keys.Finalize())
        return RegStatus::Failed;
    // Read at once, because the next delete replaces the connection's change count.
    const int removed = m_Db.Changes();
    // Values go in the same transaction; left behind, they would show up again once a key of that
    // name was created.
    CSqliteStmt vals(m_Db, "delete from RegValue where root=@root and (keynorm=@norm or "
                           "substr(keynorm,1,length(@sub))=@sub);");
    vals.BindInt("@root", RootId(root));
    vals.BindText("@norm", norm);
    vals.BindText("@sub", sub);
    vals.Step();
    if (!vals.Finalize() || !t.Commit())
        return RegStatus::Failed;
    // Only removed key rows count here, not removed values.
    return removed > 0 ? RegStatus::Success : RegStatus::Missing;
}

std::vector<std::string> CRegistry::SubKeys(HKEY root, std::string_view path)
{
    const std::string norm = Lower(CleanPath(path));
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return out;
    // For the root the prefix is empty, so the query below considers all keys of that root.
    const std::string prefix = norm.empty() ? std::string() : norm + "\\";
    CSqliteStmt st(
        m_Db, "select path from RegKey where root=@root and length(norm)>length(@p) and "
              "substr(norm,1,length(@p))=@p and instr(substr(norm,length(@p)+1),'\\')=0 order by norm;");
    st.BindInt("@root", RootId(root));
    st.BindText("@p", prefix);
    // The stored path has the caller's spelling but the same length as its lower-case form, so
    // cutting off the prefix leaves exactly the child's name.
    while (st.StepRow())
        out.push_back(st.ColumnText(0).substr(prefix.size()));
    return out;
}

std::vector<std::string> CRegistry::ValueNames(HKEY root, std::string_view path)
{
    const std::string norm = Lower(CleanPath(path));
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Db.IsOpen())
        return out;
    // Sorted by the lower-case name but returned as last written. An unknown key gives an empty
    // list.
    CSqliteStmt st(m_Db,
                   "select name from RegValue where root=@root and keynorm=@keynorm order by namenorm;");
    st.BindInt("@root", RootId(root));
    st.BindText("@keynorm", norm);
    while (st.StepRow())
        out.push_back(st.ColumnText(0));
    return out;
}

// Without a store of its own the key asks for the shared one at each call, and so follows it when
// the default path changes.
CRegistry& CRegKey::Store() { return m_Store ? *m_Store : CRegistry::Shared(); }

RegStatus CRegKey::Attach(HKEY root, std::string_view path, RegStatus rc)
{
    // Root and path are taken over only on success. Open and Create clear m_Open beforehand, so
    // after a failure the key counts as closed.
    if (rc == RegStatus::Success) {
        m_Root = root;
        m_KeyPath = CleanPath(path);
        m_Open = true;
    }
    return rc;
}

RegStatus CRegKey::Open(HKEY root, std::string_view path)
{
    m_Open = false;
    return Attach(root, path, Store().OpenKey(root, path));
}

RegStatus CRegKey::Create(HKEY root, std::string_view path)
{
    m_Open = false;
    // A key opened as a snapshot keeps its wait limit here too; -1 leaves the store's normal wait.
    return Attach(root, path, Store().CreateKey(root, path, m_Snapshot ? m_WaitMs : -1));
}

RegStatus CRegKey::OpenSnapshot(HKEY root, std::string_view path, int waitMs)
{
    Close();
    m_WriteFailed = false;
    const RegStatus rc = Store().ReadKey(root, path, m_Values, waitMs);
    // Missing is not an end: the key counts as open with an empty map, queries answer Missing, and
    // a later SetValue creates the key. The caller still receives Missing.
    if (rc == RegStatus::Failed)
        return rc;
    m_Root = root;
    m_KeyPath = CleanPath(path);
    m_Open = true;
    m_Snapshot = true;
    m_WaitMs = waitMs;
    return rc;
}

RegStatus CRegKey::SetValue(std::string_view name, std::uint32_t type, const void* data,
                            std::size_t size)
{
    // After one failed write a snapshot refuses the rest at once, so a locked store costs its wait
    // one time rather than for each value.
    if (!m_Open || m_WriteFailed)
        return RegStatus::Failed;
    const RegStatus rc =
        Store().SetValue(m_Root, m_KeyPath, name, type, data, size, m_Snapshot ? m_WaitMs : -1);
    // A reader that must not wait tries no further write once one has failed.
    if (rc == RegStatus::Failed && m_Snapshot)
        m_WriteFailed = true;
    // The map follows the store only after success, so later queries see the new value without
    // another read.
    if (rc == RegStatus::Success && m_Snapshot)
        m_Values[Lower(name)] = CRegistry::CValue{
            type, data ? std::string(static_cast<const char*>(data), size) : std::string()};
    return rc;
}

RegStatus CRegKey::SetDword(std::string_view name, std::uint32_t value)
{
    // The lowest byte comes first on any processor: 0x12345678 is stored as 78 56 34 12.
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value >> 16),
                               static_cast<std::uint8_t>(value >> 24)};
    return SetValue(name, REG_DWORD, b, sizeof b);
}

RegStatus CRegKey::SetString(std::string_view name, std::string_view text)
{
    const std::vector<std::uint8_t> bytes = Utf8ToUtf16LeBytes(text, true);
    // The size handed on counts bytes, not characters; each UTF-16 unit takes two.
    return SetValue(name, REG_SZ, bytes.data(), bytes.size());
}

RegStatus CRegKey::QueryValue(std::string_view name, std::uint32_t* type, void* data,
                              std::uint32_t* size)
{
    if (!m_Open)
        return RegStatus::Failed;
    // An ordinary key reads the store each time, while a snapshot needs no database access or lock
    // from here on.
    if (!m_Snapshot)
        return Store().QueryValue(m_Root, m_KeyPath, name, type, data, size);
    if (data && !size)
        return RegStatus::Failed;
    const auto it = m_Values.find(Lower(name));
    if (it == m_Values.end())
        return RegStatus::Missing;
    return CopyValue(it->second.type, it->second.bytes, type, data, size);
}

RegStatus CRegKey::DeleteValue(std::string_view name)
{
    if (!m_Open)
        return RegStatus::Failed;
    const RegStatus rc = Store().DeleteValue(m_Root, m_KeyPath, name);
    // The copy in the map must go as well, or later queries would still find the deleted value.
    if (rc == RegStatus::Success && m_Snapshot)
        m_Values.erase(Lower(name));
    return rc;
}

RegStatus CRegKey::DeleteSubKey(std::string_view subkey)
{
    if (!m_Open)
        return RegStatus::Failed;
    const std::string sub = CleanPath(subkey);
    // With an empty name the joined path would clean up to this key's own, and the whole key would
    // be deleted.
    if (sub.empty())
        return RegStatus::Failed;
    // When this key is a root its path is empty, and the subkey's path is used alone.
    return Store().DeleteKey(m_Root, m_KeyPath.empty() ? sub : m_KeyPath + "\\" + sub);
}
