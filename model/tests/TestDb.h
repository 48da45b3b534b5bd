#pragma once
// In-memory project database for the model tests, with raw row access.

#include <gtest/gtest.h>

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
