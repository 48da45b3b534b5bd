#pragma once
// In-memory project database for the model tests, with raw row access.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/Sqlite.h"

struct MemDb {
    CSqliteDb db;
    MemDb() { EXPECT_TRUE(db.Open(":memory:")); }

    // Every row of a query, each column as its text form ("NULL" for null).
    std::vector<std::vector<std::string>> Rows(const std::string& sql)
    {
        std::vector<std::vector<std::string>> rows;
        CSqliteStmt st;
        EXPECT_TRUE(st.Prepare(db, sql)) << sql;
        while (st.StepRow()) {
            std::vector<std::string> row;
            for (int i = 0; i < st.ColumnCount(); ++i)
                row.push_back(st.ColumnIsNull(i) ? "NULL" : st.ColumnText(i));
            rows.push_back(row);
        }
        return rows;
    }

    int Count(const std::string& table)
    {
        return std::stoi(Rows("select count(*) from " + table + ";").at(0).at(0));
    }

    // Types of every column of a table's rows, as SQLite stored them.
    std::string ColumnTypes(const std::string& table)
    {
        CSqliteStmt st;
        EXPECT_TRUE(st.Prepare(db, "select * from " + table + " order by id;"));
        std::string types;
        if (st.StepRow()) {
            for (int i = 0; i < st.ColumnCount(); ++i) {
                switch (st.ColumnType(i)) {
                case SQLITE_INTEGER: types += 'i'; break;
                case SQLITE_FLOAT: types += 'r'; break;
                case SQLITE_TEXT: types += 't'; break;
                case SQLITE_NULL: types += 'n'; break;
                default: types += '?'; break;
                }
            }
        }
        return types;
    }

    // The create text a table was made with.
    std::string Schema(const std::string& table)
    {
        auto rows = Rows("select sql from sqlite_master where name='" + table + "';");
        return rows.empty() ? std::string() : rows[0][0];
    }

    // Makes inserts into a table fail from its n-th row on.
    void FailInsertFrom(const std::string& table, int n)
    {
        ASSERT_TRUE(db.Exec("create trigger fail_" + table + " before insert on " + table +
                            " when new.id >= " + std::to_string(n) +
                            " begin select raise(abort,'refused'); end;"));
    }
};

// Every row of every table of a project file but the header, as text, table by table.
inline std::map<std::string, std::vector<std::string>> DumpProjectTables(const std::string& file)
{
    std::map<std::string, std::vector<std::string>> out;
    CSqliteDb db;
    EXPECT_TRUE(db.OpenReadOnly(file));
    std::vector<std::string> tables;
    {
        CSqliteStmt names(db, "select name from sqlite_master where type='table' and "
                              "name<>'Morvast' and name not like 'sqlite_%' order by name;");
        while (names.StepRow())
            tables.push_back(names.ColumnText(0));
    }
    for (const std::string& t : tables) {
        CSqliteStmt rows(db, "select * from " + t + " order by id;");
        auto& list = out[t];
        while (rows.StepRow()) {
            std::string line;
            for (int i = 0; i < rows.ColumnCount(); ++i)
                line += (rows.ColumnIsNull(i) ? std::string("NULL") : rows.ColumnText(i)) + "|";
            list.push_back(line);
        }
    }
    return out;
}
