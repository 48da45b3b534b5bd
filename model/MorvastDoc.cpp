#include "model/MorvastDoc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <vector>

#include "model/RegDefaults.h"
#include "model/SameData.h"
#include "platform/FilePath.h"
#include "platform/Log.h"
#include "platform/Prompts.h"
#include "platform/Sqlite.h"
#include "platform/Text.h"

namespace {

constexpr const char* kMsgBadFormat = "不是正确的文件格式";
constexpr const char* kMsgNewerVersion = "错误！较高版本文件";
constexpr const char* kMsgSaveFailed = "保存文件失败";
constexpr const char* kMsgInUse = "文件正被其他程序使用，无法打开。";
// This text and the next go through StrFormat with the path as sole argument, so each must keep
// exactly one %s.
constexpr const char* kMsgCannotOpen = "无法打开文件“%s”。";
constexpr const char* kMsgCannotWrite = "无法写入文件“%s”：文件名无效，或文件只读、正被使用。";

constexpr const char* kCreateHeader =
    "create table if not exists Morvast(id integer primary key autoincrement, author varchar(20), "
    "version integer, status integer, savetime integer, savetime2  datetime);";
// OpenProjectFile reads version, status and savetime by position, as columns 2, 3 and 4; the order
// here must not change.
constexpr const char* kSelectHeader =
    "select id,author,version,status,savetime,savetime2 from Morvast limit 1;";

constexpr const char* kMsgWorkMismatch =
    ">>文件中的计算数据与原始数据的检查结果不符，已转为草图状态，请重新检查";

constexpr const char* kMsgResultMismatch =
    ">>文件中的计算结果与按文件数据重新计算的结果不符，已转为可计算分析状态，请重新计算";

CMorvastDoc::CheckFn g_OpenCheck = nullptr;
CMorvastDoc::RecalcFn g_OpenRecalc = nullptr;

void Report(const std::string& text) { Prompts().AppMessageBox(text); }

// What a read that failed tells the user: another program's lock, or a file that is none of ours.
void ReportReadFailure(const CSqliteDb& db)
{
    const int rc = db.LastRc() & 0xff;
    Report(rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? kMsgInUse : kMsgBadFormat);
}

// How long a read waits for another program's write to end before the file counts as in use.
constexpr int kBusyWaitMs = 1000;

// An existing regular file must open for writing; a new one needs a writable folder.
bool TargetWritable(const std::string& path)
{
    if (path.empty())
        return false;
    const std::string target = ResolveTarget(path);
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return false;
        // Opened without O_TRUNC or O_CREAT, so the test leaves the content untouched.
        const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        close(fd);
        return true;
    }
    // Only a name that does not exist counts as a new file; other errors, such as a folder that
    // cannot be searched, refuse the save.
    if (errno != ENOENT)
        return false;
    const std::string dir = DirName(target);
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(dir.c_str(), W_OK) == 0;
}

// The temporary file of one save: its descriptor holds it (so that no other save removes
// it as left over) until the save has ended.
class CTempHold
{
public:
    CTempHold() = default;
    ~CTempHold()
    {
        if (m_Fd >= 0)
            close(m_Fd);
    }
    // A copy would close the same descriptor twice.
    CTempHold(const CTempHold&) = delete;
    CTempHold& operator=(const CTempHold&) = delete;
    bool Create(const std::string& target, std::string& temp)
    {
        m_Fd = OpenTempBeside(target, temp);
        return m_Fd >= 0;
    }

private:
    int m_Fd = -1;
};

// Removes the side files SQLite may have put next to the database too. The name is still empty if
// the save failed before a temporary file was made; without the test, a file called "-journal" in
// the current folder would be a target. Failed unlinks are ignored, as these files often do not
// exist.
void RemoveTemp(const std::string& temp)
{
    if (temp.empty())
        return;
    unlink(temp.c_str());
    unlink((temp + "-journal").c_str());
    unlink((temp + "-wal").c_str());
    unlink((temp + "-shm").c_str());
}

bool SyncPath(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    // close stands first so that it runs even when fsync has failed.
    return close(fd) == 0 && ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------

CDocument::~CDocument() = default;

bool CDocument::OnNewDocument()
{
    m_strPathName.clear();
    m_bModified = false;
    return true;
}

// The base class can neither open nor save; a derived document has to override both.
bool CDocument::OnOpenDocument(const std::string&) { return false; }

bool CDocument::OnSaveDocument(const std::string&) { return false; }

// ---------------------------------------------------------------------------------------

CMorvastDoc::CMorvastDoc(CRegistry* registry) { LoadDefaultsFromRegistry(m_Slide, registry); }

CMorvastDoc::~CMorvastDoc() = default;

// Resets the path and the modified flag only. The model gets its defaults in the constructor and
// is not touched here.
bool CMorvastDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

bool CMorvastDoc::OnOpenDocument(const std::string& path)
{
    // Access test: the file must be a readable regular file. Non-blocking, so that a pipe
    // does not wait for a writer.
    struct stat st;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Tests the opened descriptor rather than the name, so type and readability belong to the same
    // file.
    const bool readable = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (fd >= 0)
        close(fd);
    if (!readable) {
        Report(StrFormat(kMsgCannotOpen, path.c_str()));
        return false;
    }
    if (!OpenProjectFile(path))
        return false;
    // Set last, so a refused file leaves the document under its former path.
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

bool CMorvastDoc::OpenProjectFile(const std::string& path)
{
    try {
        CSqliteDb db;
        if (!db.OpenReadOnly(path)) {
            Report(kMsgBadFormat);
            return false;
        }
        db.SetBusyTimeout(kBusyWaitMs);
        CSqliteStmt header;
        if (!header.Prepare(db, kSelectHeader) || !header.StepRow()) {
            header.Finalize();
            ReportReadFailure(db);
            db.Close();
            return false;
        }
        // The program writes numbers into version, status and savetime.
        for (int col = 2; col <= 4; ++col) {
            const int type = header.ColumnType(col);
            if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
                LogLine(StrFormat("project file refused: table Morvast, column %s holds no number",
                                  header.ColumnName(col).c_str()));
                header.Finalize();
                db.Close();
                Report(kMsgBadFormat);
                return false;
            }
        }
        const std::int64_t version = header.ColumnInt64(2);
        if (version < 0 || version > kProjectFileVersion) {
            header.Finalize();
            db.Close();
            Report(kMsgNewerVersion);
            return false;
        }
        const std::int64_t status = header.ColumnInt64(3);
        const std::int64_t saveTime = header.ColumnInt64(4);
        header.Finalize();

        if (!m_Slide.LoadFromDb(db)) {
            ReportReadFailure(db);
            db.Close();
            return false;
        }
        db.Close();

        // A checked or query state needs a working ground line; anything else opens as sketch.
        int state = STATE_SKETCH;
        if ((status == STATE_CHECKED || status == STATE_QUERY) &&
            m_Slide.m_GroundData.PntList.size() >= 2)
            state = static_cast<int>(status);
        // Calculations read only working data: those that a check of the raw data would not
        // give are never calculated from. The stored data and results stay as they were read.
        if (state != STATE_SKETCH && g_OpenCheck && !WorkingDataMatchCheck()) {
            state = STATE_SKETCH;
            m_Slide.AppendMessage(kMsgWorkMismatch);
        }
        // Results are shown only when their critical surface, calculated again on the file's
        // data, gives the stored factor; otherwise the model waits for a new calculation.
        CResultData& rd = m_Slide.m_ResultData;
        if (state != STATE_SKETCH && g_OpenRecalc && rd.CalculateStatus == CALC_FINISHED &&
            rd.nMinFs != -2 && !g_OpenRecalc(m_Slide)) {
            state = STATE_CHECKED;
            rd.CalculateStatus = CALC_NOT_RUN;
            m_Slide.AppendMessage(kMsgResultMismatch);
        }
        m_Slide.m_nState = state;
        m_Slide.m_Convert.status = state;
        m_tSaveTime = saveTime;
        SetModifiedFlag(false);
        return true;
    } catch (const std::exception&) {
        Report(StrFormat(kMsgCannotOpen, path.c_str()));
        return false;
    }
}

void CMorvastDoc::SetOpenCheck(CheckFn check, RecalcFn recalc)
{
    g_OpenCheck = check;
    g_OpenRecalc = recalc;
}

bool CMorvastDoc::WorkingDataMatchCheck()
{
    if (!g_OpenCheck)
        return true;
    // The check runs on a copy: the model keeps what the file holds.
    auto fresh = std::make_unique<CMySlide>();
    CMySlide& f = *fresh;
    f.m_Convert = m_Slide.m_Convert;
    f.m_Setting = m_Slide.m_Setting;
    f.m_GroundData = m_Slide.m_GroundData;
    f.m_SoilData = m_Slide.m_SoilData;
    f.m_AnchorData = m_Slide.m_AnchorData;
    f.m_WaterData = m_Slide.m_WaterData;
    f.m_DistLoadData = m_Slide.m_DistLoadData;
    f.m_PntLoadData = m_Slide.m_PntLoadData;
    f.m_SurfaceData = m_Slide.m_SurfaceData;
    f.m_PolygonData = m_Slide.m_PolygonData;
    if (g_OpenCheck(f) != 101 || !SameCalculationData(m_Slide, f))
        return false;
    // What only the drawing reads is the fresh check's, whatever an earlier version stored.
    TakeDrawingData(f, m_Slide);
    return true;
}

bool CMorvastDoc::OnSaveDocument(const std::string& path)
{
    // Renaming over a file needs write access to its folder only, so without this test a read-only
    // file would be replaced.
    if (!TargetWritable(path)) {
        Report(StrFormat(kMsgCannotWrite, path.c_str()));
        return false;
    }
    if (!SaveProjectFile(path))
        return false;
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

bool CMorvastDoc::SaveProjectFile(const std::string& path)
{
    // Declared outside the try block so that the handler can still remove the file, and so that
    // hold keeps its descriptor open while it does.
    std::string temp;
    CTempHold hold;
    try {
        const std::string target = ResolveTarget(path);
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        bool ok = hold.Create(target, temp) && WriteDatabase(temp, now);
        if (ok) {
            // The new file keeps the old one's permissions.
            struct stat st;
            // For a new target stat fails, ok stays true and the file keeps the mode it was
            // created with. The mask drops the file type bits: 0100644 becomes 0644.
            if (stat(target.c_str(), &st) == 0)
                ok = chmod(temp.c_str(), st.st_mode & 07777) == 0;
        }
        // The data is synced before the rename; otherwise a crash could leave the project's name
        // on a file whose content never reached the disk.
        ok = ok && SyncPath(temp, O_RDONLY) && rename(temp.c_str(), target.c_str()) == 0;
        if (!ok) {
            RemoveTemp(temp);
            Report(kMsgSaveFailed);
            return false;
        }
        // Makes the rename itself durable. Its result is not used, because the new file is already
        // in place by then.
        SyncPath(DirName(target), O_RDONLY | O_DIRECTORY);
        m_tSaveTime = now;
        return true;
    } catch (const std::exception&) {
        RemoveTemp(temp);
        Report(kMsgSaveFailed);
        return false;
    }
}

bool CMorvastDoc::PasteModelData()
{
    if (!m_Slide.PasteFromClipboard())
        return false;
    const std::vector<CPntStr>& ground = m_Slide.m_GroundData.PntList1;
    // Direction follows the pasted line: 1 when it starts higher than it ends, else 0. First y 12
    // and last y 4 give 1; equal heights give 0. Shorter lines leave the setting as it was.
    if (ground.size() >= 3)
        m_Slide.m_Setting.Direction = ground.front().y - ground.back().y > 0.0 ? 1 : 0;
    // Working data no longer belongs to the pasted input, so the model goes back to sketch until
    // it is checked again.
    m_Slide.m_nState = STATE_SKETCH;
    m_Slide.m_Convert.status = STATE_SKETCH;
    SetModifiedFlag();
    return true;
}

bool CMorvastDoc::WriteModel(CSqliteDb& db) { return m_Slide.SaveToDb(db); }

// Fills the temporary database: header row first, then the model. There is no transaction around
// the whole, since classes such as CGroundData begin their own.
bool CMorvastDoc::WriteDatabase(const std::string& file, std::int64_t saveTime)
{
    CSqliteDb db;
    // The file is synced once it is complete; until then no one else sees it.
    if (!db.Open(file, true) || !db.Exec("pragma journal_mode=memory; pragma synchronous=off;") ||
        !db.Exec(kCreateHeader) || !db.Exec("delete from Morvast;"))
        return false;
    const std::time_t t = static_cast<std::time_t>(saveTime);
    std::tm local{};
    // localtime_r returns null when the year does not fit into tm; the save then fails instead of
    // storing a meaningless date.
    if (!localtime_r(&t, &local))
        return false;
    // The insert names no columns, so the six values must follow the order in kCreateHeader. tm
    // counts years from 1900 and months from 0, and the parts are not padded: 2024/3/5 7:4:9.
    const std::string insert = StrFormat(
        "insert into Morvast values(1,'Orlane',%d,%d,%lld,'%d/%d/%d %d:%d:%d');", kProjectFileVersion,
        m_Slide.m_nState, static_cast<long long>(saveTime), local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (!db.Exec(insert) || !WriteModel(db))
        return false;
    // Nothing may be left open on the connection.
    if (db.InTransaction())
        return false;
    // Closed before returning, because the caller goes on to sync and rename the file.
    db.Close();
    return true;
}
