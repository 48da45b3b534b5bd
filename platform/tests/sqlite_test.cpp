/*
 * Exercises the SQLite wrapper classes against real databases: opening, binding and reading
 * columns, error reporting, transactions and moves. Tests built on the fixture start with a fresh
 * in-memory database holding the empty table T, so rows from one test can't reach the next. The
 * last test needs files on disk, for read-only opening and unusual paths, and makes its own
 * temporary directory. Statements follow one path throughout: prepare from a database, bind, step,
 * read columns, then reset or finalize.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Sqlite.h"

namespace {

class SqliteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here makes GoogleTest skip the test body, so no test runs without its
        // table.
        ASSERT_TRUE(db.Open(":memory:"));
        ASSERT_TRUE(db.Exec(
            "create table T(id integer primary key,n integer,big integer,x real,s text,z integer);"));
    }
    CSqliteDb db;
};

TEST_F(SqliteTest, BindByNameAndReadColumns)
{
    CSqliteStmt ins(db, "insert into T(id,n,big,x,s,z) values(@id,@n,@big,@x,@s,@z)");
    ASSERT_TRUE(ins.IsPrepared());
    for (int id = 1; id <= 2; ++id) {
        // SQLite refuses new bindings on a statement that has been stepped but not reset, so the
        // reset comes before the binds.
        ins.Reset();
        EXPECT_TRUE(ins.BindInt("@id", id));
        EXPECT_TRUE(ins.BindInt("n", -5 * id));  // the prefix may be left out
        // This value takes 39 bits, so a path that narrowed it to a 32-bit int would be caught
        // when it is read back.
        EXPECT_TRUE(ins.BindInt64("@big", 0x7FFFFFFFFFLL));
        EXPECT_TRUE(ins.BindDouble("@x", 0.1 * id));
        // The second row stores an empty string, which must read back as empty text.
        EXPECT_TRUE(ins.BindText("@s", id == 1 ? "土层" : ""));
        EXPECT_TRUE(ins.BindNull("@z"));
        EXPECT_TRUE(ins.StepDone());
    }
    EXPECT_TRUE(ins.Finalize());

    CSqliteStmt sel(db, "select id,n,big,x,s,z from T order by id;");
    ASSERT_TRUE(sel.StepRow());
    EXPECT_EQ(sel.ColumnCount(), 6);
    EXPECT_EQ(sel.ColumnInt(0), 1);
    EXPECT_EQ(sel.ColumnInt(1), -5);
    EXPECT_EQ(sel.ColumnInt64(2), 0x7FFFFFFFFFLL);
    EXPECT_DOUBLE_EQ(sel.ColumnDouble(3), 0.1);
    EXPECT_EQ(sel.ColumnText(4), "土层");
    EXPECT_TRUE(sel.ColumnIsNull(5));
    EXPECT_EQ(sel.ColumnType(1), SQLITE_INTEGER);
    EXPECT_EQ(sel.ColumnType(3), SQLITE_FLOAT);
    EXPECT_EQ(sel.ColumnText(99), "");  // out of range reads as NULL
    ASSERT_TRUE(sel.StepRow());
    EXPECT_EQ(sel.ColumnText(4), "");
    // StepRow returns false both at the end of the rows and on an error, so Failed is what tells
    // the two apart.
    EXPECT_FALSE(sel.StepRow());
    EXPECT_FALSE(sel.Failed());
}

TEST_F(SqliteTest, EveryFailureIsSeen)
{
    // A misspelt parameter is a failure, not a silent NULL.
    CSqliteStmt ins(db, "insert into T(id,n) values(@id,@n)");
    EXPECT_FALSE(ins.BindInt("@nn", 1));
    EXPECT_TRUE(ins.Failed());
    EXPECT_NE(ins.LastError().find("@nn"), std::string::npos);
    // Finalize reports earlier trouble too: the failed bind alone makes it return false, though
    // the statement was never stepped.
    EXPECT_FALSE(ins.Finalize());

    // Prepare of a missing table.
    CSqliteStmt bad(db, "select * from Missing;");
    EXPECT_FALSE(bad.IsPrepared());
    EXPECT_TRUE(bad.Failed());
    EXPECT_FALSE(bad.StepRow());
    EXPECT_FALSE(bad.BindInt("@x", 1));

    // A step that breaks a constraint; the flag stays after the next reset.
    CSqliteStmt dup(db, "insert into T(id) values(@id)");
    dup.BindInt("@id", 1);
    EXPECT_TRUE(dup.StepDone());
    EXPECT_FALSE(dup.Failed());
    dup.Reset();
    // This is the extended result code, which names the primary key; the plain SQLITE_CONSTRAINT
    // would not match.
    EXPECT_EQ(dup.Step(), SQLITE_CONSTRAINT_PRIMARYKEY);
    dup.Reset();
    EXPECT_TRUE(dup.Failed());
    EXPECT_FALSE(dup.Finalize());

    // Exec reports errors with a message; a closed database fails everything.
    EXPECT_FALSE(db.Exec("create table T(a);"));
    EXPECT_NE(db.LastRc(), SQLITE_OK);
    EXPECT_FALSE(db.LastError().empty());
    CSqliteDb closed;
    EXPECT_FALSE(closed.Exec("select 1;"));
    CSqliteStmt none(closed, "select 1;");
    EXPECT_TRUE(none.Failed());
}

TEST_F(SqliteTest, TransactionRollsBackUnlessCommitted)
{
    {
        CSqliteTransaction t(db);
        ASSERT_TRUE(t.Begun());
        EXPECT_TRUE(db.InTransaction());
        EXPECT_TRUE(db.Exec("insert into T(id) values(1);"));
    }
    // Leaving the block without Commit destroys t, which rolls back, so the insert of id 1 is gone
    // and the count below is 0.
    EXPECT_FALSE(db.InTransaction());
    CSqliteStmt count(db, "select count(*) from T;");
    ASSERT_TRUE(count.StepRow());
    EXPECT_EQ(count.ColumnInt(0), 0);
    {
        CSqliteTransaction t(db, true);
        EXPECT_TRUE(db.Exec("insert into T(id) values(2);"));
        EXPECT_TRUE(t.Commit());
        // The first Commit ended the transaction, so a second has nothing to commit and returns
        // false.
        EXPECT_FALSE(t.Commit());
    }
    // The statement still stands on its single row from the first run; without the reset the next
    // step would reach the end instead of counting again.
    count.Reset();
    ASSERT_TRUE(count.StepRow());
    EXPECT_EQ(count.ColumnInt(0), 1);
    // A failed statement inside keeps its own error after the rollback.
    {
        CSqliteTransaction t(db);
        EXPECT_FALSE(db.Exec("insert into Nope values(1);"));
        // The message is copied before the rollback, because running another statement replaces
        // SQLite's own stored error.
        const std::string err = db.LastError();
        t.Rollback();
        EXPECT_EQ(db.LastError(), err);
    }
    EXPECT_FALSE(db.InTransaction());
}

TEST(Sqlite, FilesReadOnlyAndMoves)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("veltrin_sqlite_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "a.db").string();
    {
        CSqliteDb db;
        ASSERT_TRUE(db.Open(path));
        ASSERT_TRUE(db.Exec("create table A(x); insert into A values(3);"));
        CSqliteDb moved(std::move(db));
        EXPECT_FALSE(db.IsOpen());
        EXPECT_TRUE(moved.IsOpen());
    }
    CSqliteDb ro;
    ASSERT_TRUE(ro.OpenReadOnly(path));
    EXPECT_FALSE(ro.Exec("insert into A values(4);"));
    CSqliteStmt st(ro, "select x from A;");
    ASSERT_TRUE(st.StepRow());
    EXPECT_EQ(st.ColumnInt(0), 3);
    CSqliteStmt other = std::move(st);
    EXPECT_FALSE(st.IsPrepared());
    EXPECT_TRUE(other.IsPrepared());
    CSqliteDb missing;
    // SQLite can create a missing file but not a missing directory, and a read-only open, as in
    // the next check, creates nothing.
    EXPECT_FALSE(missing.Open((dir / "no" / "such.db").string()));
    EXPECT_FALSE(missing.OpenReadOnly((dir / "none.db").string()));
    // Unchanging files, by a path with the characters a file URI gives a meaning.
    const std::string odd = (dir / "a?b#c%41.db").string();
    std::filesystem::copy_file(path, odd);
    // The extra slash makes an absolute path start with "//", which a URI could take as the start
    // of a host name.
    for (const std::string& p : {odd, "/" + path}) {
        CSqliteDb fixed;
        ASSERT_TRUE(fixed.OpenReadOnly(p, true)) << p;
        CSqliteStmt sel(fixed, "select x from A;");
        ASSERT_TRUE(sel.StepRow()) << p;
        EXPECT_EQ(sel.ColumnInt(0), 3);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
