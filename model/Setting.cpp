/*
 * Gives the project settings their starting values, maps seismic codes to a coefficient and keeps
 * the settings as one database row. Saving empties the table and inserts the row within one
 * transaction, so a second save replaces the first. Loading fills a copy by column position and
 * assigns it after the read has succeeded, so the select list and the column numbers must change
 * together.
 */
#include "model/Setting.h"

#include "model/TableIo.h"

// The main and the check method start out different in both pairs: 1 against 3, and 3 against 2.
// Seismic 0 goes with SeismicFh 0.0, which is also what SeismicPreset(0) returns.
CSetting::CSetting()
    : PrjName("工程名称"), CalPurpose(0), SurfaceType(0), AnalysisMethod(0), GetSurface(0),
      CCalMethod(1), CCalMethodCheck(3), NCalMethod(3), NCalMethodCheck(2), ForceFs(1.3), Direction(0),
      SliceNum(10), Seismic(0), SeismicFh(0.0), SeismicFv(0.0), UnliftFactor(2.6)
{
}

CSetting::~CSetting() = default;

// The codes do not rise with the coefficient: 15 gives 0.038, while 2 gives 0.05. They must be
// matched one by one, not compared or used as an index. LoadFromDb takes the stored SeismicFh and
// does not derive it here.
double CSetting::SeismicPreset(int seismic)
{
    switch (seismic) {
    case SEISMIC_7_010: return 0.025;
    case SEISMIC_7_015: return 0.038;
    case SEISMIC_8_020: return 0.05;
    case SEISMIC_8_030: return 0.075;
    case SEISMIC_9_040: return 0.1;
    default: return 0.0;
    }
}

bool CSetting::SaveToDb(CSqliteDb& db) const
{
    CSqliteTransaction tx(db);
    if (!tx.Begun())
        return false;
    // An existing table keeps its columns, so one that lacks a column named below makes the insert
    // fail to prepare, and the save returns false.
    if (!db.Exec("create table if not exists Setting(id integer primary key,PrjName varchar(255),"
                 "CalPurpose integer,ForceFs real,SurfaceType integer,SliceNum integer,"
                 "GetSurface integer,CCalMethod integer,CCalMethodCheck integer,NCalMethod integer,"
                 "NCalMethodCheck integer,Direction integer,Seismic integer,SeismicFh real,"
                 "SeismicFv real,AnalysisMethod integer,UnliftFactor real);"))
        return false;
    if (!db.Exec("delete from Setting;"))
        return false;
    CSqliteStmt st;
    if (!st.Prepare(db, "insert into Setting(id,PrjName,CalPurpose,ForceFs,SurfaceType,SliceNum,"
                        "GetSurface,CCalMethod,CCalMethodCheck,NCalMethod,NCalMethodCheck,Direction,"
                        "Seismic,SeismicFh,SeismicFv,AnalysisMethod,UnliftFactor) values(@id,@PrjName,"
                        "@CalPurpose,@ForceFs,@SurfaceType,@SliceNum,@GetSurface,@CCalMethod,"
                        "@CCalMethodCheck,@NCalMethod,@NCalMethodCheck,@Direction,@Seismic,@SeismicFh,"
                        "@SeismicFv,@AnalysisMethod,@UnliftFactor)"))
        return false;
    st.BindInt("@id", 1);
    tableio::BindText(st, "@PrjName", PrjName);
    st.BindInt("@CalPurpose", CalPurpose);
    st.BindDouble("@ForceFs", ForceFs);
    st.BindInt("@SurfaceType", SurfaceType);
    st.BindInt("@SliceNum", SliceNum);
    st.BindInt("@GetSurface", GetSurface);
    st.BindInt("@CCalMethod", CCalMethod);
    st.BindInt("@CCalMethodCheck", CCalMethodCheck);
    st.BindInt("@NCalMethod", NCalMethod);
    st.BindInt("@NCalMethodCheck", NCalMethodCheck);
    st.BindInt("@Direction", Direction);
    st.BindInt("@Seismic", Seismic);
    st.BindDouble("@SeismicFh", SeismicFh);
    st.BindDouble("@SeismicFv", SeismicFv);
    st.BindInt("@AnalysisMethod", AnalysisMethod);
    st.BindDouble("@UnliftFactor", UnliftFactor);
    if (!tableio::WriteRow(st) || !st.Finalize())
        return false;
    return tx.Commit();
}

bool CSetting::LoadFromDb(CSqliteDb& db)
{
    tableio::CLoadTransaction tx(db);
    // When no row arrives the copy still equals the object, and assigning it back changes nothing.
    CSetting s = *this;
    const bool ok = tableio::ReadRows(
        db,
        "select id,PrjName,CalPurpose,ForceFs,SurfaceType,SliceNum,GetSurface,CCalMethod,"
        "CCalMethodCheck,NCalMethod,NCalMethodCheck,Direction,Seismic,SeismicFh,SeismicFv,"
        "AnalysisMethod,UnliftFactor from Setting limit 1;",
        [&](CSqliteStmt& st) {
            // Column 0 is the id, so the settings start at 1. NULL is tested before the text is
            // converted and becomes an empty name.
            s.PrjName = st.ColumnIsNull(1) ? std::string() : Utf8ToCString(st.ColumnText(1).c_str());
            s.CalPurpose = st.ColumnInt(2);
            s.ForceFs = st.ColumnDouble(3);
            s.SurfaceType = st.ColumnInt(4);
            s.SliceNum = st.ColumnInt(5);
            s.GetSurface = st.ColumnInt(6);
            s.CCalMethod = st.ColumnInt(7);
            s.CCalMethodCheck = st.ColumnInt(8);
            s.NCalMethod = st.ColumnInt(9);
            s.NCalMethodCheck = st.ColumnInt(10);
            s.Direction = st.ColumnInt(11);
            s.Seismic = st.ColumnInt(12);
            s.SeismicFh = st.ColumnDouble(13);
            s.SeismicFv = st.ColumnDouble(14);
            s.AnalysisMethod = st.ColumnInt(15);
            s.UnliftFactor = st.ColumnDouble(16);
        });
    if (!ok)
        return false;
    *this = s;
    return true;
}
