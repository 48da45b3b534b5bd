/*
 * Builds the example slopes and saves them as project files. A table pairs each file name with a
 * builder; WriteExample runs that builder on a new document, derives the raw data, checks the
 * model, calculates it if the entry asks for that, and saves last. A failed check or calculation
 * skips the save.
 */
#include "examples/ExampleProjects.h"

#include <filesystem>

#include "engine/RunController.h"
#include "examples/ExampleModels.h"
#include "model/MorvastDoc.h"
#include "platform/Notifier.h"
#include "platform/Registry.h"

namespace examples {

namespace {

void Homogeneous(CMySlide& s) { BuildHomogeneousSlope(s); }

void LayeredWet(CMySlide& s) { BuildLayeredWetSlope(s); }

void EntryExit(CMySlide& s)
{
    BuildHomogeneousSlope(s);
    s.m_Setting.PrjName = "均质土坡（剪出口搜索）";
    // Has to follow the builder, which selects the centre grid; this call switches GetSurface to
    // entry and exit ranges.
    SetEntryExit(s, 0.5, 0.5);
}

void BrokenLine(CMySlide& s) { BuildBrokenLineSlope(s); }

void BrokenLineForce(CMySlide& s) { BuildBrokenLineForceSlope(s); }

void Seismic(CMySlide& s) { BuildSeismicSlope(s); }

// Calculates the checked model and enters the query state, as the user does before looking at results.
bool CalculateForQuery(CMySlide& s)
{
    if (!RunCalculation(s))
        return false;
    s.m_nState = STATE_QUERY;
    s.m_Convert.status = STATE_QUERY;
    return true;
}

}  // namespace

const std::vector<ExampleProject>& ExampleProjects()
{
    // Static, so the pointers FindExample returns into it stay valid for later use.
    static const std::vector<ExampleProject> list = {
        {"homogeneous.vlt", Homogeneous}, {"layered_wet.vlt", LayeredWet, true},
        {"entry_exit.vlt", EntryExit},    {"seismic.vlt", Seismic},
        {"broken_line.vlt", BrokenLine},  {"broken_line_force.vlt", BrokenLineForce},
    };
    return list;
}

const ExampleProject* FindExample(const std::string& file)
{
    for (const ExampleProject& e : ExampleProjects())
        if (file == e.file)
            return &e;
    return nullptr;
}

bool RunCalculation(CMySlide& s)
{
    CRecordingNotifier notifier;
    CRunController run(&s, notifier);
    if (!run.OnUpdateAnalyseCalc() || !run.OnAnalyseCalc())
        return false;
    run.WaitForWorker();
    // Read only after the wait, when the worker has ended. A finished run may still have no
    // result, which nMinFs shows as -2.
    return s.m_ResultData.CalculateStatus == CALC_FINISHED && s.m_ResultData.nMinFs != -2;
}

bool WriteExample(const ExampleProject& example, const std::string& path)
{
    // The built-in defaults, not the user's: a registry store of its own beside the file.
    const std::string regPath = path + ".registry.db";
    bool ok = false;
    {
        // Declared before the document that is given its address, so it outlives it; the block
        // ends both before the store is deleted below.
        CRegistry registry;
        if (registry.Open(regPath)) {
            CMorvastDoc doc(&registry);
            doc.OnNewDocument();
            example.build(doc.m_Slide);
            BuildRawData(doc.m_Slide);
            ok = CheckModel(doc.m_Slide) == 101 &&
                 (!example.calculated || CalculateForQuery(doc.m_Slide));
            // Saved as after the fit command in the drawing view of the program's default
            // window, results included.
            CConvert& map = doc.m_Slide.m_Convert;
            map.ScreenW = kDefaultViewWidth;
            map.ScreenH = kDefaultViewHeight;
            doc.m_Slide.FitDrawing();
            ok = ok && doc.OnSaveDocument(path);
        }
    }
    std::error_code ec;
    // SQLite can leave side files next to the store. With ec a failed removal neither throws nor
    // changes the returned result.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(regPath + suffix, ec);
    return ok;
}

}  // namespace examples
