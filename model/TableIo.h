#pragma once
// Helpers shared by the model classes' project tables.

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/Records.h"
#include "platform/Log.h"
#include "platform/Sqlite.h"
#include "platform/Text.h"

namespace tableio {

// Binds the UTF-8 copy of a text; text that cannot be converted is bound empty.
inline bool BindText(CSqliteStmt& st, std::string_view name, const std::string& text)
{
    const auto utf8 = CStringToUtf8(text);
    return st.BindText(name, utf8 ? *utf8 : std::string());
}

// Reset before the binds of the next row.
inline bool NextRow(CSqliteStmt& st) { return st.Reset(true); }

// Steps the row bound last; true when it was written.
inline bool WriteRow(CSqliteStmt& st) { return !st.Failed() && st.StepDone(); }

// Creates and empties a table of keyed records, then writes the raw records (data_type 1001)
// and the working ones (1002) with ids from 1. Each row binds @id, the record's key as
// keyParam and @data_type, then bind(st, record) binds its own columns. Runs inside the
// caller's transaction; false on the first failure.
template <class Info, class Bind>
bool SaveRecords(CSqliteDb& db, const char* create, const char* table, const char* insert,
                 std::string_view keyParam, const std::map<int, Info>& raw,
                 const std::map<int, Info>& work, Bind&& bind)
{
    if (!db.Exec(create))
        return false;
    if (!db.Exec(std::string("delete from ") + table + ";"))
        return false;
    CSqliteStmt st;
    if (!st.Prepare(db, insert))
        return false;
    int id = 1;
    for (int kind : {DATA_KIND_RAW, DATA_KIND_WORK}) {
        for (const auto& [key, record] : kind == DATA_KIND_RAW ? raw : work) {
            NextRow(st);
            st.BindInt("@id", id++);
            st.BindInt(keyParam, key);
            st.BindInt("@data_type", kind);
            bind(st, record);
            if (!WriteRow(st))
                return false;
        }
    }
    return st.Finalize();
}

// The table a select reads: the name after its "from".
inline std::string TableOf(std::string_view sql)
{
    const auto from = sql.find(" from ");
    if (from == std::string_view::npos)
        return std::string();
    std::size_t b = from + 6;
    while (b < sql.size() && sql[b] == ' ')
        ++b;
    std::size_t e = b;
    while (e < sql.size() && sql[e] != ' ' && sql[e] != ';')
        ++e;
    return std::string(sql.substr(b, e - b));
}

// The program writes only numbers into the columns it declares integer or real (NULL where it
// stores a value that is not a number, in the tables that allow it): a row holding anything else
// comes from no file the program wrote. Logs table, column and row (its id, or its position
// from 1 in a select without one), and gives false.
inline bool RowHoldsNumbers(const CSqliteStmt& st, std::string_view sql, bool allowNull,
                            long long position)
{
    const int col = st.FindNonNumber(allowNull);
    if (col < 0)
        return true;
    const char* what = "NULL";
    if (st.ColumnType(col) == SQLITE_TEXT)
        what = "text";
    else if (st.ColumnType(col) == SQLITE_BLOB)
        what = "a blob";
    const std::string row = st.ColumnCount() > 0 && st.ColumnName(0) == "id" ? "id " + st.ColumnText(0)
                                                                             : std::to_string(position);
    LogLine(StrFormat("project file refused: table %s, column %s, row %s holds %s, not a number",
                      TableOf(sql).c_str(), st.ColumnName(col).c_str(), row.c_str(), what));
    return false;
}

// What a column holds, for the log: "NULL", "text 'abc'", "a blob", "the integer 7", "the real 1.5".
inline std::string Holds(const CSqliteStmt& st, int col)
{
    switch (st.ColumnType(col)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_TEXT: {
        std::string text = st.ColumnText(col);
        if (text.size() > 40) {
            std::size_t n = 40;
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
                --n;  // not inside a character
            text = text.substr(0, n) + "...";
        }
        return "text '" + text + "'";
    }
    case SQLITE_BLOB: return "a blob";
    case SQLITE_INTEGER: return "the integer " + std::to_string(st.ColumnInt64(col));
    default: return StrFormat("the real %.17g", st.ColumnDouble(col));
    }
}

// The first row (by id) that the condition `bad` picks out of the table is logged with its id and
// what its column holds, and gives false; a table or column that is missing passes, as the reads
// that follow pass over it.
inline bool NoRowWhere(CSqliteDb& db, std::string_view table, std::string_view column,
                       const std::string& bad, const char* expected)
{
    const std::string sql = "select id," + std::string(column) + " from " + std::string(table) +
                            " where " + bad + " order by id limit 1;";
    CSqliteStmt st;
    if (!st.Prepare(db, sql))
        return st.LastRc() == SQLITE_ERROR;
    const int rc = st.Step();
    if (rc == SQLITE_DONE)
        return true;
    if (rc == SQLITE_ROW)
        LogLine(StrFormat("project file refused: table %.*s, column %.*s, row id %s holds %s, %s",
                          static_cast<int>(table.size()), table.data(), static_cast<int>(column.size()),
                          column.data(), st.ColumnText(0).c_str(), Holds(st, 1).c_str(), expected));
    return false;
}

// Every row's kind is one of the table's kinds: 1001 (raw) or 1002 (working), or one of `names`
// in a table that names its kinds.
inline bool KindsKnown(CSqliteDb& db, std::string_view table,
                       std::initializer_list<std::string_view> names = {})
{
    std::string set;
    for (std::string_view n : names)
        set += (set.empty() ? "'" : ",'") + std::string(n) + "'";
    const std::string bad = names.size() == 0
                                ? "not (typeof(data_type)='integer' and data_type in (1001,1002))"
                                : "not (typeof(data_type)='text' and data_type in (" + set + "))";
    return NoRowWhere(db, table, "data_type", bad, "not one of the table's kinds");
}

// Every row's key is an integer that a record number can be.
inline bool KeysAreIntegers(CSqliteDb& db, std::string_view table, std::string_view column)
{
    const std::string c(column);
    return NoRowWhere(db, table, column,
                      "not (typeof(" + c + ")='integer' and " + c +
                          " between -2147483648 and 2147483647)",
                      "not an integer key");
}

// Steps the select prepared from sql and hands every row to fn; false when stepping fails or
// a row holds a non-number in a numeric column.
template <class Fn>
bool StepRows(CSqliteStmt& st, std::string_view sql, Fn&& fn, bool allowNull = false)
{
    for (long long position = 1;; ++position) {
        const int rc = st.Step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE;
        if (!RowHoldsNumbers(st, sql, allowNull, position))
            return false;
        fn(st);
    }
}

// Runs a select and hands every row to fn. A statement that cannot be prepared because the
// table or a column is missing is passed over (true, fn never called); any other failure,
// during prepare or while stepping, and a row with a non-number in a numeric column, gives false.
template <class Fn>
bool ReadRows(CSqliteDb& db, std::string_view sql, Fn&& fn, bool allowNull = false)
{
    CSqliteStmt st;
    if (!st.Prepare(db, sql))
        return st.LastRc() == SQLITE_ERROR;
    return StepRows(st, sql, fn, allowNull);
}

// Reads points from columns xcol and ycol of every row.
inline bool ReadPoints(CSqliteDb& db, std::string_view sql, int xcol, int ycol,
                       std::vector<CPntStr>& out)
{
    return ReadRows(db, sql, [&](CSqliteStmt& st) {
        out.emplace_back(st.ColumnDouble(xcol), st.ColumnDouble(ycol));
    });
}

// The read-only transaction a load runs in; a load inside the caller's transaction runs in that.
class CLoadTransaction
{
public:
    explicit CLoadTransaction(CSqliteDb& db) : m_Db(db), m_Own(!db.InTransaction())
    {
        if (m_Own)
            m_Own = db.Exec("begin;");
    }
    ~CLoadTransaction()
    {
        if (m_Own && m_Db.InTransaction())
            m_Db.Exec("commit;");
    }
    CLoadTransaction(const CLoadTransaction&) = delete;
    CLoadTransaction& operator=(const CLoadTransaction&) = delete;

private:
    CSqliteDb& m_Db;
    bool m_Own;
};

}  // namespace tableio
