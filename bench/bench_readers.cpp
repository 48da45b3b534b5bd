// The readers of outside input at the largest sizes they take: time per read, the input's
// size and the process's peak resident memory (run one benchmark per process, with
// --benchmark_filter, for the peak of that reader alone).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cadhost/Editor.h"
#include "cadhost/Host.h"
#include "cadplugin/ResultImport.h"
#include "engine/RunController.h"
#include "examples/ExampleModels.h"
#include "model/MorvastDoc.h"
#include "model/RegDefaults.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"

namespace {

namespace fs = std::filesystem;

// Gives the scratch directory under /tmp that holds the files these benchmarks write. The static
// is initialised on the first call, so later calls return the same path; main removes the whole
// directory at the end.
const std::string& Folder()
{
    static const std::string dir = [] {
        // A writable array is needed because mkdtemp replaces the trailing X characters in place.
        char tmpl[] = "/tmp/veltrin-bench-readers-XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    return dir;
}

// Adds the input size and the peak memory to the benchmark's counters. On Linux ru_maxrss is in
// KiB, so 204800 is shown as 200. It is a high-water mark that does not fall when memory is freed,
// so it also includes the models built to write the input file and whatever ran earlier in the
// process.
void Report(benchmark::State& state, double inputBytes)
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["input_MB"] = inputBytes / 1e6;
    state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// Spreads n points evenly over x0 to x1 and lets y run through a sawtooth of seven steps within y0
// ± dy. With y0 = 200 and dy = 0.2, point 0 lies at 199.8, point 3 at 200, point 6 at 200.2 and
// point 7 at 199.8 again.
std::vector<CPntStr> Line(int n, double x0, double x1, double y0, double dy)
{
    std::vector<CPntStr> line;
    for (int i = 0; i < n; ++i) {
        // A single point gets t = 0, which avoids dividing by n - 1 = 0.
        const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
        line.emplace_back(x0 + t * (x1 - x0), y0 + dy * ((i % 7) - 3) / 3.0);
    }
    return line;
}

// A model at the payload's caps: lines of 5000 points, 100 layers, 500 loads of each kind
// and 500 anchors; `layerPoints` points on each layer line.
void FillAtCaps(CMySlide& s, int layers, int layerPoints)
{
    examples::SetCommon(s, "边界");
    s.m_GroundData.PntList1 = Line(5000, 0, 1000, 200, 0.2);
    s.m_WaterData.PntList1 = Line(5000, 0, 1000, 150, 0.2);
    // The 1.5 spacing is wider than the 0.4 band each line moves in, so neighbouring layers do not
    // cross. With 100 layers the last one lies around 190 - 148.5 = 41.5.
    for (int k = 0; k < layers; ++k)
        s.m_SoilData.SoilMap[k].PntList1 = Line(layerPoints, 0, 1000, 190.0 - 1.5 * k, 0.2);
    examples::SetGivenCircle(s);
    // Centre and radius are set after SetGivenCircle so that these values stand. The circle's
    // lowest point is at 400 - 230 = 170, and it meets the ground level of 200 near x = 386 and x
    // = 614, so it cuts the upper layers well inside the model.
    s.m_SurfaceData.CircleCentre1 = CPntStr(500, 400);
    s.m_SurfaceData.CircleRadius = 230;
    for (int k = 0; k < 500; ++k) {
        CPntLoadInfo p;
        // For k = 0 to 499 this gives x = 1, 3, ... 999, inside the ground line's 0 to 1000.
        p.PosX = 1.0 + 2.0 * k;
        s.m_PntLoadData.LoadList1[k] = p;
        CDistLoadInfo d;
        d.X1 = -50000.0;  // 100 km each: the drawing's bound holds
        d.X2 = 50000.0;
        s.m_DistLoadData.LoadList1[k] = d;
        CAnchorInfo a;
        a.X = 1.0 + 2.0 * k;
        a.Y = 199;
        s.m_AnchorData.AnchorMap1[k] = a;
    }
    // The rebuilds take the ground line and work on the load lists, so they come after both have
    // been filled.
    s.m_PntLoadData.Rebuild(s.m_GroundData.PntList1, DATA_KIND_RAW);
    s.m_DistLoadData.Rebuild(s.m_GroundData.PntList1, DATA_KIND_RAW);
    s.m_AnchorData.CalAnchorPoints();
}

// Process-wide setup for the benchmarks: scripted prompts, a log sink that drops its messages and
// a registry kept in the scratch directory.
struct Quiet {
    Quiet()
    {
        // Members are constructed before this body runs, so the address passed here is that of a
        // finished object. Env keeps the object in a static, so the address stays valid while the
        // benchmarks run.
        SetPrompts(&prompts);
        SetLogSink([](const std::string&) {});
        registry.Open(Folder() + "/registry.db");
    }
    CScriptedPrompts prompts;
    CRegistry registry;
};
Quiet& Env()
{
    static Quiet q;
    return q;
}

// Opening a project file of many soil layers of two points each (in sketch state).
void BM_OpenManyLayers(benchmark::State& state)
{
    const int layers = static_cast<int>(state.range(0));
    const std::string path = Folder() + "/layers.vlt";
    {
        // The inner block destroys the writing document before the timed loop starts. Layer k is a
        // flat line at -0.001 * k, so 20000 layers reach down to -19.999 without two of them
        // coinciding.
        CMorvastDoc doc(&Env().registry);
        doc.m_Slide.m_GroundData.PntList1 = {{0, 10}, {100, 10}};
        for (int k = 0; k < layers; ++k)
            doc.m_Slide.m_SoilData.SoilMap[k].PntList1 = {{0, -0.001 * k}, {100, -0.001 * k}};
        doc.OnSaveDocument(path);
    }
    for (auto _ : state) {
        // A new document for each pass keeps one opening from building on the last; its
        // construction and destruction are part of the measured time.
        CMorvastDoc doc(&Env().registry);
        benchmark::DoNotOptimize(doc.OnOpenDocument(path));
    }
    Report(state, static_cast<double>(fs::file_size(path)));
}
BENCHMARK(BM_OpenManyLayers)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 300 distributed loads of 100 km on a ground line as long: rebuilding their drawing, then
// opening the project saved with it.
void BM_LongDistLoads(benchmark::State& state)
{
    const std::string path = Folder() + "/loads.vlt";
    std::size_t drawn = 0;
    // The clock covers the whole round trip: filling the model, rebuilding the drawing, saving and
    // opening again. Both documents are alive during the opening, so the peak memory includes the
    // two of them.
    for (auto _ : state) {
        CMorvastDoc doc(&Env().registry);
        CMySlide& s = doc.m_Slide;
        s.m_GroundData.PntList1 = {{-50000, 0}, {50000, 0}};
        for (int k = 0; k < 300; ++k) {
            CDistLoadInfo d;
            d.X1 = -50000.0;
            d.X2 = 50000.0;
            s.m_DistLoadData.LoadList1[k] = d;
        }
        s.m_DistLoadData.Rebuild(s.m_GroundData.PntList1, DATA_KIND_RAW);
        drawn = s.m_DistLoadData.MidArrowList1.size() + s.m_DistLoadData.SideArrowList1.size();
        doc.OnSaveDocument(path);
        CMorvastDoc back(&Env().registry);
        benchmark::DoNotOptimize(back.OnOpenDocument(path));
    }
    state.counters["drawn"] = static_cast<double>(drawn);
    Report(state, static_cast<double>(fs::file_size(path)));
}
BENCHMARK(BM_LongDistLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

// Opening (and, saved checked, comparing with a fresh check) a project at the payload's caps.
void BM_OpenAtCaps(benchmark::State& state)
{
    // The first argument is the mode. Mode 0 saves the model unchecked; modes 1 to 3 save it as
    // checked if CheckData returns 101. The second argument is the number of points on each layer
    // line.
    const bool checked = state.range(0) != 0;
    const int layerPoints = static_cast<int>(state.range(1));
    const std::string path = Folder() + "/caps.vlt";
    CMorvastDoc::SetOpenCheck([](CMySlide& s) { return s.CheckData(); });
    {
        CMorvastDoc doc(&Env().registry);
        FillAtCaps(doc.m_Slide, 100, layerPoints);
        if (checked && doc.m_Slide.CheckData() == 101) {
            doc.m_Slide.m_nState = STATE_CHECKED;
            doc.m_Slide.m_Convert.status = STATE_CHECKED;
        }
        doc.OnSaveDocument(path);
    }
    // Mode 2: the same checked file opened without the comparison; mode 3: the check alone.
    if (state.range(0) == 2)
        CMorvastDoc::SetOpenCheck(nullptr);
    int state1002 = 0;
    if (state.range(0) == 3) {
        for (auto _ : state) {
            // Building the model is kept off the clock, which then covers the check and the
            // release of the model at the end of the pass.
            state.PauseTiming();
            auto s = std::make_unique<CMySlide>();
            FillAtCaps(*s, 100, layerPoints);
            state.ResumeTiming();
            benchmark::DoNotOptimize(s->CheckData());
        }
        Report(state, static_cast<double>(fs::file_size(path)));
        return;
    }
    for (auto _ : state) {
        CMorvastDoc doc(&Env().registry);
        doc.OnOpenDocument(path);
        // Tells whether the document came out of the opening still marked as checked; the last
        // pass's answer is reported as 0 or 1.
        state1002 = doc.m_Slide.m_nState == STATE_CHECKED;
    }
    // The hook is set on the class and not on a document, so it would otherwise stay in force for
    // benchmarks that run later.
    CMorvastDoc::SetOpenCheck(nullptr);
    state.counters["opened_checked"] = state1002;
    Report(state, static_cast<double>(fs::file_size(path)));
}
// Opening a project saved with results that its data no longer give, with a search of fine
// radius steps and many point loads: the critical candidate's search is repeated only as far
// as the bound on the work allows.
void BM_OpenStaleResults(benchmark::State& state)
{
    const int loads = static_cast<int>(state.range(0));
    const std::string path = Folder() + "/stale.vlt";
    CMorvastDoc::SetOpenCheck([](CMySlide& s) { return s.CheckData(); }, StoredResultHolds);
    {
        CMorvastDoc doc(&Env().registry);
        CMySlide& s = doc.m_Slide;
        examples::BuildHomogeneousSlope(s);
        examples::SetCentreGrid(s, 1, 1, 0.01, CPntStr(10, 70), CPntStr(30, 90));
        s.m_Setting.SliceNum = 500;
        for (int k = 0; k < loads; ++k) {
            CPntLoadInfo l;
            // Spreads the loads over x from 20 up to, but not including, 40: with 10000 loads the
            // step is 0.002. With no loads the loop body, and so the division, is not reached.
            l.PosX = 20.0 + 20.0 * k / loads;
            l.Load = 1e-6;
            l.Angle = 270.0;
            s.m_PntLoadData.LoadList1[k] = l;
        }
        s.m_PntLoadData.Rebuild(s.m_GroundData.PntList1, DATA_KIND_RAW);
        if (s.CheckData() == 101) {
            CResultData& rd = s.m_ResultData;
            s.BuildSearchList(rd.ScanResultList);
            // Giving the candidates one common factor makes the stored results stale, and index 0
            // is then as good a minimum as any other.
            for (CScanResultInfo& c : rd.ScanResultList)
                c.Fs = 0.5;
            rd.nMinFs = 0;
            rd.CalculateStatus = CALC_FINISHED;
            s.m_nState = STATE_QUERY;
            s.m_Convert.status = STATE_QUERY;
        }
        doc.OnSaveDocument(path);
    }
    int checked = 0;
    for (auto _ : state) {
        CMorvastDoc doc(&Env().registry);
        doc.OnOpenDocument(path);
        // The file was saved in STATE_QUERY, so a 1 here means that the opening set the document
        // back to the checked state.
        checked = doc.m_Slide.m_nState == STATE_CHECKED;
    }
    CMorvastDoc::SetOpenCheck(nullptr);
    state.counters["opened_checked"] = checked;
    Report(state, static_cast<double>(fs::file_size(path)));
}
BENCHMARK(BM_OpenStaleResults)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Pairs of mode and points per layer line. With 100 layers, 50 points make 5000 layer points in
// total and 5000 points make 500000.
BENCHMARK(BM_OpenAtCaps)
    ->Args({0, 5000})
    ->Args({1, 50})
    ->Args({2, 50})
    ->Args({3, 50})
    ->Args({1, 5000})
    ->Args({2, 5000})
    ->Args({3, 5000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The model payload at its caps, merged into a new model.
std::vector<std::uint8_t> ModelPayloadAtCaps()
{
    // The payload has no field names, so the order of the writes is the format and must match what
    // ReadClipData reads. Lists are preceded by their count. The 103 lines of 5000 points, 515000
    // in total, make up most of the size.
    CArchiveWriter w;
    auto line = [&](const std::vector<CPntStr>& pts) {
        w.WriteInt32(static_cast<std::int32_t>(pts.size()));
        for (const CPntStr& p : pts) {
            w.WriteDouble(p.x);
            w.WriteDouble(p.y);
        }
    };
    line(Line(5000, 0, 1000, 200, 0.2));
    line(Line(5000, 0, 1000, 150, 0.2));
    line(Line(5000, 0, 1000, 120, 0.2));
    w.WriteInt32(1);
    for (double v : {500.0, 400.0, 230.0, 0.0, 0.0, 0.0, 0.0})
        w.WriteDouble(v);
    w.WriteInt32(1);
    for (double v : {400.0, 300.0, 600.0, 500.0})
        w.WriteDouble(v);
    for (int side = 0; side < 2; ++side) {
        w.WriteInt32(1);
        // Side 0 runs from x = 10 to 100 and side 1 from 810 to 900, both at y = 200.
        for (double v : {side * 800.0 + 10.0, 200.0, side * 800.0 + 100.0, 200.0})
            w.WriteDouble(v);
    }
    w.WriteInt32(100);
    for (int k = 0; k < 100; ++k)
        line(Line(5000, 0, 1000, 190.0 - 1.5 * k, 0.2));
    w.WriteInt32(500);
    for (int k = 0; k < 500; ++k) {
        w.WriteInt32(1);
        w.WriteDouble(1.0 + 2.0 * k);
    }
    w.WriteInt32(500);
    for (int k = 0; k < 500; ++k) {
        w.WriteInt32(1);
        w.WriteDouble(-50000.0);
        w.WriteDouble(50000.0);
    }
    w.WriteInt32(500);
    for (int k = 0; k < 500; ++k) {
        w.WriteInt32(1);
        for (double v : {1.0 + 2.0 * k, 199.0, 12.0, 340.0})
            w.WriteDouble(v);
    }
    return w.Take();
}

// Argument 0 times the reading alone and argument 1 adds CheckData, so the difference between the
// two is the cost of the check. Model and reader are made anew for each pass, so the payload is
// read from its start into an empty model.
void BM_ModelPayloadAtCaps(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = ModelPayloadAtCaps();
    const bool check = state.range(0) != 0;
    for (auto _ : state) {
        CMySlide s;
        CArchiveReader ar(bytes);
        benchmark::DoNotOptimize(s.ReadClipData(ar));
        if (check)
            benchmark::DoNotOptimize(s.CheckData());
    }
    Report(state, static_cast<double>(bytes.size()));
}
BENCHMARK(BM_ModelPayloadAtCaps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The result-drawing payload with `n` slice boundaries, imported into a drawing.
void BM_DrawPayload(benchmark::State& state)
{
    // Writes three counted sections: n points on the base, n vertical lines from y = 10 to those
    // points, and n - 1 points midway in x between neighbours. For n = 1000 that is 999 slices,
    // the first with its point at x = 0.05.
    const int n = static_cast<int>(state.range(0));
    CArchiveWriter w;
    w.WriteInt32(n);
    for (int i = 0; i < n; ++i) {
        w.WriteDouble(i * 0.1);
        w.WriteDouble(-0.01 * i);
    }
    w.WriteInt32(n);
    for (int i = 0; i < n; ++i) {
        for (double v : {i * 0.1, 10.0, i * 0.1, -0.01 * i})
            w.WriteDouble(v);
    }
    w.WriteInt32(n - 1);
    for (int i = 0; i + 1 < n; ++i) {
        w.WriteDouble(i * 0.1 + 0.05);
        w.WriteDouble(-0.01 * i);
    }
    const std::vector<std::uint8_t> bytes = w.Take();
    for (auto _ : state) {
        cadhost::ScriptedEditor editor;
        cadhost::Host host(editor);
        // Create also makes the drawing active, so the import has one to draw into. A fresh host
        // per pass keeps entities from piling up.
        host.Docs().Create("slope.dxf");
        CArchiveReader ar(bytes);
        quillet::CDrawCounts counts;
        std::string error;
        benchmark::DoNotOptimize(quillet::ReadDrawData(counts, ar, host, error));
    }
    Report(state, static_cast<double>(bytes.size()));
}
BENCHMARK(BM_DrawPayload)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A new document's defaults from a settings store whose key holds `n` values besides the 24,
// one of them a text of 1 MB.
void BM_SettingsStore(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string path = Folder() + "/settings.db";
    {
        CRegistry store;
        store.Open(path);
        CRegKey key(store);
        key.Create(HKEY_CURRENT_USER, kSettingsKey);
        CMySlide s;
        LoadDefaultsFromRegistry(s, &store);
        // Set after the load so that nothing the load may write can replace it. 1 << 19 is 524288
        // characters.
        key.SetString("PrjName", std::string(1 << 19, 'a'));
        std::vector<std::uint8_t> blob(100, 7);
        // With n = 100000 the extra values add 10 MB of data under the same key, which shows
        // whether loading the defaults slows down with unrelated values.
        for (int i = 0; i < n; ++i)
            key.SetValue("Extra" + std::to_string(i), REG_BINARY, blob.data(), blob.size());
    }
    // The filling store is closed at the end of its block, and this one reads from the file. It is
    // opened before the loop, so the clock covers loading the defaults and not opening the store.
    CRegistry store;
    store.Open(path);
    for (auto _ : state) {
        CMySlide s;
        LoadDefaultsFromRegistry(s, &store);
        benchmark::DoNotOptimize(s.m_Setting.PrjName.size());
    }
    Report(state, static_cast<double>(fs::file_size(path)));
}
BENCHMARK(BM_SettingsStore)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Called before the benchmarks because some of them do not call Env themselves and would
    // otherwise run without the quiet prompts and log when selected alone.
    Env();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Folder());
    return 0;
}
