#pragma once
// Small RAII wrappers over the SQLite C API. Every call reports failure; a statement also
// keeps a sticky failure flag so a sequence of binds and steps can be checked once.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

class CSqliteDb
{
public:
    CSqliteDb() = default;
    ~CSqliteDb();
    CSqliteDb(const CSqliteDb&) = delete;
    CSqliteDb& operator=(const CSqliteDb&) = delete;
    CSqliteDb(CSqliteDb&& other) noexcept;
    CSqliteDb& operator=(CSqliteDb&& other) noexcept;

    // Opens (creating when `create`) the file; ":memory:" gives an in-memory database.
    // Closes whatever was open before. Returns true on success.
    bool Open(const std::string& path, bool create = true);
    // Opens an existing file only for reading. `immutable` reads a file that no one can
    // change (one in a read-only place) without the locks and the WAL index that a reader
    // would otherwise need to create beside it.
    bool OpenReadOnly(const std::string& path, bool immutable = false);
    void Close();
    bool IsOpen() const { return m_Db != nullptr; }
    sqlite3* Handle() const { return m_Db; }

    // Runs one or more statements; true when all succeeded.
    bool Exec(std::string_view sql);
    bool SetBusyTimeout(int milliseconds);

    // SQLite result code and message of the last failure on this connection.
    int LastRc() const { return m_LastRc; }
    const std::string& LastError() const { return m_LastError; }

    std::int64_t LastInsertRowId() const;
    int Changes() const;
    // True while a transaction is open on this connection.
    bool InTransaction() const;

private:
    friend class CSqliteStmt;
    friend class CSqliteTransaction;
    void SetError(int rc, const char* msg);
    sqlite3* m_Db = nullptr;
    int m_LastRc = SQLITE_OK;
    std::string m_LastError;
};

// "begin" on construction (or "begin immediate"), rollback on destruction unless committed.
class CSqliteTransaction
{
public:
    explicit CSqliteTransaction(CSqliteDb& db, bool immediate = false);
    ~CSqliteTransaction();
    CSqliteTransaction(const CSqliteTransaction&) = delete;
    CSqliteTransaction& operator=(const CSqliteTransaction&) = delete;

    bool Begun() const { return m_Begun; }
    bool Commit();
    void Rollback();

private:
    CSqliteDb& m_Db;
    bool m_Begun = false;
};

class CSqliteStmt
{
public:
    CSqliteStmt() = default;
    CSqliteStmt(CSqliteDb& db, std::string_view sql) { Prepare(db, sql); }
    ~CSqliteStmt();
    CSqliteStmt(const CSqliteStmt&) = delete;
    CSqliteStmt& operator=(const CSqliteStmt&) = delete;
    CSqliteStmt(CSqliteStmt&& other) noexcept;
    CSqliteStmt& operator=(CSqliteStmt&& other) noexcept;

    // Finalizes any earlier statement and clears the failure flag. False when it cannot be prepared.
    bool Prepare(CSqliteDb& db, std::string_view sql);
    bool IsPrepared() const { return m_Stmt != nullptr; }
    sqlite3_stmt* Handle() const { return m_Stmt; }

    // Bind by parameter name ("@id" or "id"; a name without prefix gets "@").
    // An unknown name is a failure, so a misspelt parameter is never silently NULL.
    bool BindInt(std::string_view name, int value);
    bool BindInt64(std::string_view name, std::int64_t value);
    bool BindDouble(std::string_view name, double value);
    bool BindText(std::string_view name, std::string_view utf8);               // copied by SQLite
    bool BindBlob(std::string_view name, const void* data, std::size_t size);  // copied by SQLite
    bool BindNull(std::string_view name);

    // SQLITE_ROW, SQLITE_DONE, or the error code (which marks a failure).
    int Step();
    // True when a row came; false at the end or on failure (see Failed()).
    bool StepRow() { return Step() == SQLITE_ROW; }
    // True when the statement ran to its end.
    bool StepDone() { return Step() == SQLITE_DONE; }
    // Resets for the next run; bindings stay unless `clearBindings`.
    bool Reset(bool clearBindings = false);
    // Finalizes; true when the statement had no failure.
    bool Finalize();

    // Columns of the current row, by position from 0.
    int ColumnCount() const;
    int
    ColumnType(int col) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    bool ColumnIsNull(int col) const { return ColumnType(col) == SQLITE_NULL; }
    int ColumnInt(int col) const;
    std::int64_t ColumnInt64(int col) const;
    double ColumnDouble(int col) const;
    std::string ColumnText(int col) const;  // UTF-8; NULL gives ""
    std::string ColumnBlob(int col) const;  // raw bytes
    std::string ColumnName(int col) const;
    // The first column of the current row that is declared integer or real but holds text, a
    // blob or (unless allowNull) NULL; -1 when every such column holds a number.
    int FindNonNumber(bool allowNull) const;

    // True once any prepare, bind, step or reset has failed since the last Prepare.
    bool Failed() const { return m_Failed; }
    int LastRc() const { return m_LastRc; }
    const std::string& LastError() const { return m_LastError; }

private:
    int ParamIndex(std::string_view name);
    bool CheckBind(int rc);
    void Fail(int rc);
    sqlite3_stmt* m_Stmt = nullptr;
    CSqliteDb* m_Db = nullptr;
    bool m_Failed = false;
    int m_LastRc = SQLITE_OK;
    std::string m_LastError;
};
