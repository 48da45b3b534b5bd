// The whole model in a project database, class by class in table order.

#include "model/MySlide.h"
#include "platform/Sqlite.h"

bool CMySlide::SaveToDb(CSqliteDb& db)
{
    if (!m_Setting.SaveToDb(db) || !m_GroundData.SaveToDb(db) || !m_SoilData.SaveToDb(db) ||
        !m_WaterData.SaveToDb(db) || !m_SurfaceData.SaveToDb(db) || !m_PntLoadData.SaveToDb(db) ||
        !m_DistLoadData.SaveToDb(db) || !m_AnchorData.SaveToDb(db) || !m_PolygonData.SaveToDb(db) ||
        !m_Convert.SaveToDb(db))
        return false;
    // A running calculation writes the results under the lock.
    std::lock_guard<std::mutex> lock(m_ResultLock);
    return m_ResultData.SaveToDb(db);
}

bool CMySlide::LoadFromDb(CSqliteDb& db)
{
    if (!m_Setting.LoadFromDb(db) || !m_GroundData.LoadFromDb(db) || !m_SoilData.LoadFromDb(db) ||
        !m_WaterData.LoadFromDb(db) || !m_SurfaceData.LoadFromDb(db) || !m_PntLoadData.LoadFromDb(db) ||
        !m_DistLoadData.LoadFromDb(db) || !m_AnchorData.LoadFromDb(db) ||
        !m_PolygonData.LoadFromDb(db) || !m_Convert.LoadFromDb(db))
        return false;
    std::lock_guard<std::mutex> lock(m_ResultLock);
    return m_ResultData.LoadFromDb(db);
}
