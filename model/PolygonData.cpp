/*
 * Paints the coloured pieces of the soil blocks and keeps them in one database table. Draw,
 * SaveToDb and LoadFromDb all walk PolygonList from front to back, so the list order is both the
 * painting order and the row order.
 */
#include "model/PolygonData.h"

#include "model/TableIo.h"

CPolygonInfo::CPolygonInfo() : color(0) {}
CPolygonInfo::~CPolygonInfo() = default;

CPolygonData::CPolygonData() = default;
CPolygonData::~CPolygonData() = default;

void CPolygonData::Draw(CDrawContext& dc, CConvert convert) const
{
    for (const CPolygonInfo& piece : PolygonList) {
        dc.SetBkMode(TRANSPARENT);
        const DrawHandle brush = dc.CreateSolidBrush(piece.color);
        // The corners are passed in the order p1 to p4, so they must follow the outline; swapping
        // two neighbours would make the shape cross itself.
        std::vector<PixelPnt> pts(4);
        convert.WorldToScreen(piece.p1, pts[0].x, pts[0].y);
        convert.WorldToScreen(piece.p2, pts[1].x, pts[1].y);
        convert.WorldToScreen(piece.p3, pts[2].x, pts[2].y);
        convert.WorldToScreen(piece.p4, pts[3].x, pts[3].y);
        dc.FillPolygon(pts, brush);
        // Each piece has its own brush, which is released here so that repeated redraws do not
        // pile up handles.
        dc.DeleteObject(brush);
    }
}

bool CPolygonData::SaveToDb(CSqliteDb& db) const
{
    CSqliteTransaction tx(db);
    if (!tx.Begun())
        return false;
    if (!db.Exec("create table if not exists PolygonList(id integer primary key, p1x real, p1y real, "
                 "p2x real, p2y real, p3x real, p3y real, p4x real, p4y real,color integer);"))
        return false;
    // The old rows must go first, because ids start at 1 again and would collide with them.
    if (!db.Exec("delete from PolygonList;"))
        return false;
    CSqliteStmt st;
    if (!st.Prepare(db, "insert into PolygonList(id,p1x,p1y,p2x,p2y,p3x,p3y,p4x,p4y,color) "
                        "values(@id,@p1x,@p1y,@p2x,@p2y,@p3x,@p3y,@p4x,@p4y,@color)"))
        return false;
    // Numbering by list position lets the load query's order by id restore the painting order.
    int id = 1;
    for (const CPolygonInfo& piece : PolygonList) {
        tableio::NextRow(st);
        st.BindInt("@id", id++);
        st.BindDouble("@p1x", piece.p1.x);
        st.BindDouble("@p1y", piece.p1.y);
        st.BindDouble("@p2x", piece.p2.x);
        st.BindDouble("@p2y", piece.p2.y);
        st.BindDouble("@p3x", piece.p3.x);
        st.BindDouble("@p3y", piece.p3.y);
        st.BindDouble("@p4x", piece.p4.x);
        st.BindDouble("@p4y", piece.p4.y);
        st.BindInt64("@color", piece.color);
        if (!tableio::WriteRow(st))
            return false;
    }
    if (!st.Finalize())
        return false;
    return tx.Commit();
}

bool CPolygonData::LoadFromDb(CSqliteDb& db)
{
    tableio::CLoadTransaction tx(db);
    // Pieces collect in a local list, so a failed read leaves the current PolygonList as it was.
    std::vector<CPolygonInfo> pieces;
    const bool ok = tableio::ReadRows(
        db, "select id,p1x,p1y,p2x,p2y,p3x,p3y,p4x,p4y,color from PolygonList order by id;",
        [&](CSqliteStmt& st) {
            CPolygonInfo piece;
            piece.p1 = CPntStr(st.ColumnDouble(1), st.ColumnDouble(2));
            piece.p2 = CPntStr(st.ColumnDouble(3), st.ColumnDouble(4));
            piece.p3 = CPntStr(st.ColumnDouble(5), st.ColumnDouble(6));
            piece.p4 = CPntStr(st.ColumnDouble(7), st.ColumnDouble(8));
            piece.color = static_cast<COLORREF>(st.ColumnInt64(9));
            pieces.push_back(piece);
        },
        true);
    if (!ok)
        return false;
    PolygonList = std::move(pieces);
    return true;
}
