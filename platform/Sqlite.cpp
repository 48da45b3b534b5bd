/*
 * Opens SQLite databases, groups work into transactions and runs prepared statements, turning
 * SQLite result codes into return values plus a stored code and message. A connection owns the
 * database handle; transactions and statements refer back to it, so it has to outlive a
 * transaction. A statement goes through prepare, bind, step and column reads, then reset for
 * another run or finalize. SQLite errors met by a statement are copied to its connection too,
 * while a bad parameter name stays with the statement alone.
 */
#include "platform/Sqlite.h"

#include <climits>
#include <cstdio>
#include <utility>

CSqliteDb::~CSqliteDb() { Close(); }

// The source is left with a null handle, so its destructor closes nothing. Statements hold the
// address of the wrapper, not the handle, so those prepared through the source still report to the
// source.
CSqliteDb::CSqliteDb(CSqliteDb&& other) noexcept
    : m_Db(std::exchange(other.m_Db, nullptr)), m_LastRc(other.m_LastRc),
      m_LastError(std::move(other.m_LastError))
{
}

CSqliteDb& CSqliteDb::operator=(CSqliteDb&& other) noexcept
{
    if (this != &other) {
        Close();
        m_Db = std::exchange(other.m_Db, nullptr);
        m_LastRc = other.m_LastRc;
        m_LastError = std::move(other.m_LastError);
    }
    return *this;
}

void CSqliteDb::SetError(int rc, const char* msg)
{
    m_LastRc = rc;
    m_LastError = msg ? msg : sqlite3_errstr(rc);
}

bool CSqliteDb::Open(const std::string& path, bool create)
{
    Close();
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &m_Db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and the detailed message
        // lives in it, so it is read before Close. Without a handle (out of memory) SetError uses
        // the general text for the code.
        SetError(rc, m_Db ? sqlite3_errmsg(m_Db) : nullptr);
        Close();
        return false;
    }
    // Error codes now carry detail above the low byte: a busy snapshot arrives as 517, not 5.
    // Compare the low byte (517 & 255 = 5) when only the basic code matters.
    sqlite3_extended_result_codes(m_Db, 1);
    m_LastRc = SQLITE_OK;
    m_LastError.clear();
    return true;
}

bool CSqliteDb::OpenReadOnly(const std::string& path, bool immutable)
{
    Close();
    std::string name = path;
    int flags = SQLITE_OPEN_READONLY;
    if (immutable) {
        // A file URI: the characters that end or escape a path in it are escaped, and an
        // absolute path follows an empty authority (so that one starting "//" is no host).
        name = path.starts_with('/') ? "file://" : "file:";
        for (const char c : path) {
            if (c == '?' || c == '#' || c == '%') {
                char esc[4];
                std::snprintf(esc, sizeof esc, "%%%02X", static_cast<unsigned char>(c));
                name += esc;
            } else {
                name += c;
            }
        }
        name += "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    const int rc = sqlite3_open_v2(name.c_str(), &m_Db, flags, nullptr);
    if (rc != SQLITE_OK) {
        SetError(rc, m_Db ? sqlite3_errmsg(m_Db) : nullptr);
        Close();
        return false;
    }
    m_LastRc = SQLITE_OK;
    m_LastError.clear();
    return true;
}

void CSqliteDb::Close()
{
    if (m_Db) {
        // The v2 close accepts statements that are still unfinalized: SQLite keeps the connection
        // alive until the last one goes, so a statement may be destroyed after its database.
        sqlite3_close_v2(m_Db);
        m_Db = nullptr;
    }
}

bool CSqliteDb::Exec(std::string_view sql)
{
    if (!m_Db) {
        SetError(SQLITE_MISUSE, "database not open");
        return false;
    }
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string text(sql);
    char* err = nullptr;
    // Execution stops at the first failing statement; earlier ones keep their effect unless a
    // surrounding transaction is rolled back.
    const int rc = sqlite3_exec(m_Db, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // SetError copies the text, so err can be freed straight after; freeing null does nothing.
        SetError(rc, err ? err : sqlite3_errmsg(m_Db));
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool CSqliteDb::SetBusyTimeout(int milliseconds)
{
    if (!m_Db)
        return false;
    // Zero or a negative time turns waiting off, so a locked database then fails at once.
    const int rc = sqlite3_busy_timeout(m_Db, milliseconds);
    if (rc != SQLITE_OK)
        SetError(rc, sqlite3_errmsg(m_Db));
    return rc == SQLITE_OK;
}

std::int64_t CSqliteDb::LastInsertRowId() const { return m_Db ? sqlite3_last_insert_rowid(m_Db) : 0; }
int CSqliteDb::Changes() const { return m_Db ? sqlite3_changes(m_Db) : 0; }
bool CSqliteDb::InTransaction() const { return m_Db && sqlite3_get_autocommit(m_Db) == 0; }

// An immediate begin takes the write lock here, so a busy database shows up now and not at the
// first write. If begin fails, Begun stays false, Commit returns false and Rollback does nothing.
CSqliteTransaction::CSqliteTransaction(CSqliteDb& db, bool immediate) : m_Db(db)
{
    m_Begun = m_Db.Exec(immediate ? "begin immediate;" : "begin;");
}

CSqliteTransaction::~CSqliteTransaction() { Rollback(); }

bool CSqliteTransaction::Commit()
{
    if (!m_Begun)
        return false;
    // A commit that fails, for instance because the database is busy, can leave the transaction
    // open, so it is rolled back here and the commit's error is kept.
    if (!m_Db.Exec("commit;")) {
        Rollback();
        return false;
    }
    m_Begun = false;
    return true;
}

void CSqliteTransaction::Rollback()
{
    if (!m_Begun)
        return;
    m_Begun = false;
    // SQLite ends the transaction by itself after some errors, such as a full disk; a rollback
    // would then fail for want of a transaction.
    if (m_Db.InTransaction()) {
        // Keep the error of the statement that failed, not the rollback's.
        const int rc = m_Db.m_LastRc;
        std::string msg = m_Db.m_LastError;
        m_Db.Exec("rollback;");
        m_Db.m_LastRc = rc;
        m_Db.m_LastError = std::move(msg);
    }
}

CSqliteStmt::~CSqliteStmt()
{
    if (m_Stmt)
        sqlite3_finalize(m_Stmt);
}

CSqliteStmt::CSqliteStmt(CSqliteStmt&& other) noexcept
    : m_Stmt(std::exchange(other.m_Stmt, nullptr)), m_Db(other.m_Db), m_Failed(other.m_Failed),
      m_LastRc(other.m_LastRc), m_LastError(std::move(other.m_LastError))
{
}

CSqliteStmt& CSqliteStmt::operator=(CSqliteStmt&& other) noexcept
{
    if (this != &other) {
        if (m_Stmt)
            sqlite3_finalize(m_Stmt);
        m_Stmt = std::exchange(other.m_Stmt, nullptr);
        m_Db = other.m_Db;
        m_Failed = other.m_Failed;
        m_LastRc = other.m_LastRc;
        m_LastError = std::move(other.m_LastError);
    }
    return *this;
}

// sqlite3_errmsg describes the latest call on the connection, so call this before making another
// one.
void CSqliteStmt::Fail(int rc)
{
    m_Failed = true;
    m_LastRc = rc;
    if (m_Db && m_Db->m_Db) {
        m_LastError = sqlite3_errmsg(m_Db->m_Db);
        m_Db->SetError(rc, m_LastError.c_str());
    } else {
        m_LastError = sqlite3_errstr(rc);
    }
}

bool CSqliteStmt::Prepare(CSqliteDb& db, std::string_view sql)
{
    if (m_Stmt) {
        sqlite3_finalize(m_Stmt);
        m_Stmt = nullptr;
    }
    m_Db = &db;
    m_Failed = false;
    m_LastRc = SQLITE_OK;
    m_LastError.clear();
    if (!db.m_Db) {
        m_Failed = true;
        m_LastRc = SQLITE_MISUSE;
        m_LastError = "database not open";
        return false;
    }
    // The length is passed as an int; a larger size could turn negative, which tells SQLite to
    // read up to a terminating zero instead.
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
        Fail(SQLITE_TOOBIG);
        return false;
    }
    // Only the first statement in the text is compiled and the rest is ignored, as no tail pointer
    // is passed; use Exec for several.
    const int rc =
        sqlite3_prepare_v2(db.m_Db, sql.data(), static_cast<int>(sql.size()), &m_Stmt, nullptr);
    // Blank or comment-only SQL gives SQLITE_OK with no statement, which counts as a failure here.
    if (rc != SQLITE_OK || !m_Stmt) {
        if (m_Stmt)
            sqlite3_finalize(m_Stmt);
        m_Stmt = nullptr;
        Fail(rc != SQLITE_OK ? rc : SQLITE_MISUSE);
        return false;
    }
    return true;
}

// SQLite numbers parameters from 1, so 0 can mean failure and the bind methods stop on it. "id" is
// looked up as "@id", while ":id" is used unchanged.
int CSqliteStmt::ParamIndex(std::string_view name)
{
    if (!m_Stmt) {
        m_Failed = true;
        m_LastRc = SQLITE_MISUSE;
        m_LastError = "statement not prepared";
        return 0;
    }
    std::string key;
    if (name.empty() || (name.front() != '@' && name.front() != ':' && name.front() != '$'))
        key = "@";
    key.append(name);
    const int index = sqlite3_bind_parameter_index(m_Stmt, key.c_str());
    if (index == 0) {
        m_Failed = true;
        m_LastRc = SQLITE_RANGE;
        m_LastError = "no parameter " + key;
    }
    return index;
}

bool CSqliteStmt::CheckBind(int rc)
{
    if (rc == SQLITE_OK)
        return true;
    Fail(rc);
    return false;
}

bool CSqliteStmt::BindInt(std::string_view name, int value)
{
    const int i = ParamIndex(name);
    return i && CheckBind(sqlite3_bind_int(m_Stmt, i, value));
}

bool CSqliteStmt::BindInt64(std::string_view name, std::int64_t value)
{
    const int i = ParamIndex(name);
    return i && CheckBind(sqlite3_bind_int64(m_Stmt, i, value));
}

bool CSqliteStmt::BindDouble(std::string_view name, double value)
{
    const int i = ParamIndex(name);
    return i && CheckBind(sqlite3_bind_double(m_Stmt, i, value));
}

bool CSqliteStmt::BindText(std::string_view name, std::string_view utf8)
{
    const int i = ParamIndex(name);
    if (!i)
        return false;
    return CheckBind(
        sqlite3_bind_text64(m_Stmt, i, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

bool CSqliteStmt::BindBlob(std::string_view name, const void* data, std::size_t size)
{
    const int i = ParamIndex(name);
    if (!i)
        return false;
    // Binding a null pointer would store NULL; pointing at this byte with size 0 stores an empty
    // blob instead. The given size is ignored when data is null.
    static const char kEmpty = 0;
    return CheckBind(
        sqlite3_bind_blob64(m_Stmt, i, data ? data : &kEmpty, data ? size : 0, SQLITE_TRANSIENT));
}

bool CSqliteStmt::BindNull(std::string_view name)
{
    const int i = ParamIndex(name);
    return i && CheckBind(sqlite3_bind_null(m_Stmt, i));
}

int CSqliteStmt::Step()
{
    if (!m_Stmt) {
        m_Failed = true;
        m_LastRc = SQLITE_MISUSE;
        m_LastError = "statement not prepared";
        return SQLITE_MISUSE;
    }
    const int rc = sqlite3_step(m_Stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Fail(rc);
    return rc;
}

bool CSqliteStmt::Reset(bool clearBindings)
{
    if (!m_Stmt)
        return false;
    // sqlite3_reset repeats the error of the last step, so a failure already recorded is not
    // overwritten below. The failure flag survives a reset; only Prepare clears it.
    const int rc = sqlite3_reset(m_Stmt);
    if (clearBindings)
        sqlite3_clear_bindings(m_Stmt);
    if (rc != SQLITE_OK) {
        if (!m_Failed)
            Fail(rc);
        return false;
    }
    return true;
}

bool CSqliteStmt::Finalize()
{
    if (m_Stmt) {
        sqlite3_finalize(m_Stmt);
        m_Stmt = nullptr;
    }
    // The result of sqlite3_finalize is not needed, since Step has already recorded its errors in
    // the flag.
    return !m_Failed;
}

int CSqliteStmt::ColumnCount() const { return m_Stmt ? sqlite3_column_count(m_Stmt) : 0; }

// The other column readers, apart from ColumnName, check through this first, so an unprepared
// statement or a column out of range reads as NULL and gives zero or an empty string.
int CSqliteStmt::ColumnType(int col) const
{
    if (!m_Stmt || col < 0 || col >= sqlite3_column_count(m_Stmt))
        return SQLITE_NULL;
    return sqlite3_column_type(m_Stmt, col);
}

int CSqliteStmt::ColumnInt(int col) const
{
    if (ColumnType(col) == SQLITE_NULL)
        return 0;
    return sqlite3_column_int(m_Stmt, col);
}

std::int64_t CSqliteStmt::ColumnInt64(int col) const
{
    if (ColumnType(col) == SQLITE_NULL)
        return 0;
    return sqlite3_column_int64(m_Stmt, col);
}

double CSqliteStmt::ColumnDouble(int col) const
{
    if (ColumnType(col) == SQLITE_NULL)
        return 0.0;
    return sqlite3_column_double(m_Stmt, col);
}

std::string CSqliteStmt::ColumnText(int col) const
{
    if (ColumnType(col) == SQLITE_NULL)
        return {};
    // The text must be fetched before its length, because fetching may convert the value: integer
    // 42 becomes "42", and 2 bytes are then counted. Using the length also keeps embedded zeros.
    const unsigned char* p = sqlite3_column_text(m_Stmt, col);
    const int n = sqlite3_column_bytes(m_Stmt, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string();
}

std::string CSqliteStmt::ColumnBlob(int col) const
{
    if (ColumnType(col) == SQLITE_NULL)
        return {};
    const void* p = sqlite3_column_blob(m_Stmt, col);
    const int n = sqlite3_column_bytes(m_Stmt, col);
    // SQLite returns a null pointer for an empty blob, so it reads the same as NULL; ColumnType
    // tells them apart.
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

std::string CSqliteStmt::ColumnName(int col) const
{
    const char* name = m_Stmt ? sqlite3_column_name(m_Stmt, col) : nullptr;
    return name ? name : std::string();
}

namespace {

// Integer, real or numeric affinity of a declared column type (SQLite's rules); a column
// without a declared type, or one of text or blob affinity, is not numeric.
bool NumericDeclType(const char* decl)
{
    if (decl == nullptr || *decl == 0)
        return false;
    std::string t(decl);
    for (char& c : t)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // INT is tested first, as in SQLite, so a type such as "CHARINT" counts as numeric although it
    // also contains CHAR.
    if (t.find("INT") != std::string::npos)
        return true;
    if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
        t.find("TEXT") != std::string::npos || t.find("BLOB") != std::string::npos)
        return false;
    // What remains is real or numeric affinity, for example DOUBLE, DECIMAL or DATE.
    return true;
}

}  // namespace

int CSqliteStmt::FindNonNumber(bool allowNull) const
{
    const int n = ColumnCount();
    for (int col = 0; col < n; ++col) {
        const int type = sqlite3_column_type(m_Stmt, col);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT || (allowNull && type == SQLITE_NULL))
            continue;
        // SQLite keeps text such as 'abc' in an INTEGER column when it cannot convert it, and that
        // is what gets caught here. Computed columns have no declared type and are passed over.
        if (NumericDeclType(sqlite3_column_decltype(m_Stmt, col)))
            return col;
    }
    return -1;
}
