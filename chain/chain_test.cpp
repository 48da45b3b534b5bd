// The chain a user walks, with the real programs of the staged install layout as separate
// processes under one X display: the installer registers the plug-in, the CAD host loads it
// and picks an example drawing's slope, the program imports, calculates and copies the
// result drawing, and the host draws it and saves the drawing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cadhost/Dxf.h"
#include "cadhost/Plugin.h"
#include "examples/ExampleDrawings.h"
#include "examples/ExampleModels.h"
#include "examples/ExampleProjects.h"
#include "installer/Osgrin.h"
#include "model/MorvastDoc.h"
#include "platform/Registry.h"
#include "platform/tests/CommandOutput.h"

extern "C" char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kDist = VELTRIN_DIST_DIR;
const fs::path kExamples = VELTRIN_EXAMPLE_DIR;
constexpr const char* kExample = "layered_wet.vlt";
constexpr int kTimeoutSeconds = 240;

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteLines(const fs::path& p, const std::vector<std::string>& lines)
{
    std::ofstream out(p);
    for (const std::string& l : lines)
        out << l << "\n";
}

// A scratch home: registry store, XDG folders, desktop; the programs' environment.
class Scratch
{
public:
    Scratch()
    {
        dir = fs::temp_directory_path() / ("veltrin_chain_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        for (const char* sub : {"home", "data", "config", "runtime"})
            fs::create_directories(dir / sub);
        fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        registry = dir / "registry.db";
    }
    ~Scratch()
    {
        if (!::testing::Test::HasFailure())
            fs::remove_all(dir);
    }
    std::vector<std::string> Environment(const fs::path& script) const
    {
        static const char* const kReplaced[] = {"HOME",
                                                "XDG_DATA_HOME",
                                                "XDG_CONFIG_HOME",
                                                "XDG_RUNTIME_DIR",
                                                "XDG_DESKTOP_DIR",
                                                "VELTRIN_REGISTRY",
                                                "VELTRIN_TEST_SCRIPT",
                                                "QT_QPA_PLATFORM",
                                                "XDG_CURRENT_DESKTOP",
                                                "DESKTOP_SESSION"};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string_view v(*e);
            bool replaced = false;
            for (const char* name : kReplaced)
                replaced = replaced || (v.substr(0, v.find('=')) == name);
            if (!replaced)
                env.emplace_back(v);
        }
        env.push_back("HOME=" + (dir / "home").string());
        env.push_back("XDG_DATA_HOME=" + (dir / "data").string());
        env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
        env.push_back("XDG_RUNTIME_DIR=" + (dir / "runtime").string());
        env.push_back("VELTRIN_REGISTRY=" + registry.string());
        env.push_back("VELTRIN_TEST_SCRIPT=" + script.string());
        env.push_back("QT_QPA_PLATFORM=xcb");
        return env;
    }
    // Output of a shell command run with the scratch home (no desktop session).
    std::string Shell(const std::string& command) const
    {
        const std::string env = "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION HOME='" +
                                (dir / "home").string() + "' XDG_DATA_HOME='" + (dir / "data").string() +
                                "' XDG_CONFIG_HOME='" + (dir / "config").string() + "' ";
        return CommandOutput(env + command);
    }

    fs::path dir;
    fs::path registry;
};

// One program started with its command file; output goes to "<name>.log".
class Program
{
public:
    Program(const Scratch& scratch, const std::string& name, std::vector<std::string> args,
            const std::vector<std::string>& script)
        : m_Log(scratch.dir / (name + ".log"))
    {
        const fs::path scriptFile = scratch.dir / (name + ".script");
        WriteLines(scriptFile, script);
        args.insert(args.begin(), (kDist / name).string());
        std::vector<std::string> env = scratch.Environment(scriptFile);
        if (name == "Veltrin23") {
            // Under AddressSanitizer: the start page's browser library frees some of its
            // objects with the size of another type (inside the library, as the program's tests
            // also allow), and the libraries it loads (D-Bus, fontconfig) leave blocks at exit
            // whose stacks the fast unwinder cannot follow into their suppressions; the
            // program's own leaks are checked by its tests.
            std::string asan = "new_delete_type_mismatch=0:detect_leaks=0";
            for (auto it = env.begin(); it != env.end(); ++it)
                if (it->rfind("ASAN_OPTIONS=", 0) == 0) {
                    asan = it->substr(13) + ":" + asan;
                    env.erase(it);
                    break;
                }
            env.push_back("ASAN_OPTIONS=" + asan);
        }
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = m_Log.string();
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program()
    {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }
    // The exit code; -1 when it did not start, ended by a signal or ran out of time.
    int Wait()
    {
        if (m_Pid <= 0)
            return -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
        int status = 0;
        while (::waitpid(m_Pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(m_Pid, SIGKILL);
                ::waitpid(m_Pid, &status, 0);
                m_Pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const { return ReadFile(m_Log); }

private:
    fs::path m_Log;
    pid_t m_Pid = -1;
};

double SegmentDistance(const CPntStr& p, const CPntStr& a, const CPntStr& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A point on `line` (a segment's midpoint) as far as can be from every other line, so that
// a click there picks this line.
CPntStr PickPoint(const std::vector<CPntStr>& line, const std::vector<std::vector<CPntStr>>& others)
{
    CPntStr best = line.front();
    double bestGap = -1;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const CPntStr mid((line[i].x + line[i + 1].x) / 2, (line[i].y + line[i + 1].y) / 2);
        double gap = 1e300;
        for (const auto& other : others)
            for (std::size_t j = 0; j + 1 < other.size(); ++j)
                gap = std::min(gap, SegmentDistance(mid, other[j], other[j + 1]));
        if (gap > bestGap) {
            bestGap = gap;
            best = mid;
        }
    }
    return best;
}

std::string At(const CPntStr& p)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "click-at %.17g,%.17g", p.x, p.y);
    return buf;
}

double GroundY(const std::vector<CPntStr>& g, double x)
{
    for (std::size_t i = 0; i + 1 < g.size(); ++i)
        if (x >= g[i].x && x <= g[i + 1].x)
            return g[i].y + (g[i + 1].y - g[i].y) * (x - g[i].x) / (g[i + 1].x - g[i].x);
    return g.back().y;
}

const examples::ExampleProject& Example()
{
    for (const auto& e : examples::ExampleProjects())
        if (std::string(e.file) == kExample)
            return e;
    throw std::runtime_error("no example");
}

// The slice boundaries of a result, one record per slice number.
std::vector<CThreePntInfo> Boundaries(const CResultData& rd)
{
    std::vector<CThreePntInfo> out;
    for (const CThreePntInfo& t : rd.ThreePntList)
        if (out.empty() || out.back().SliceNum != t.SliceNum)
            out.push_back(t);
    return out;
}

}  // namespace

// The five deliverables lie in one folder and find the methods library beside themselves,
// wherever the folder is moved.
TEST(DistLayout, OneFolderThatFindsItsOwnLibrary)
{
    const Scratch scratch;
    const fs::path moved = scratch.dir / "moved folder";
    fs::copy(kDist, moved, fs::copy_options::recursive);
    for (const char* file : {"Veltrin23", "libKesvel.so", "vtn1023x64.arx", "Osgrin", "cadhost"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::is_regular_file(moved / file));
        EXPECT_NE(scratch.Shell("readelf -d '" + (moved / file).string() + "' | grep RUNPATH")
                      .find("[$ORIGIN]"),
                  std::string::npos);
    }
    const std::string ldd = scratch.Shell("ldd '" + (moved / "Veltrin23").string() + "'");
    EXPECT_NE(ldd.find("libKesvel.so => " + (moved / "libKesvel.so").string()), std::string::npos)
        << ldd;
}

TEST(Chain, FromDrawingToResultAndBack)
{
    const Scratch scratch;
    const auto& example = Example();

    // The drawing the user starts from, and the project that holds the example's soil
    // properties, loads and search settings but none of its lines.
    const fs::path drawing = scratch.dir / "slope.dxf";
    fs::copy_file(kExamples / (std::string(fs::path(kExample).stem()) + ".dxf"), drawing);
    const fs::path project = scratch.dir / "slope.vlt";
    CMySlide model;
    example.build(model);
    {
        CRegistry defaults;
        ASSERT_TRUE(defaults.Open((scratch.dir / "defaults.db").string()));
        CMorvastDoc doc(&defaults);
        ASSERT_TRUE(doc.OnNewDocument());
        example.build(doc.m_Slide);
        CMySlide& s = doc.m_Slide;
        s.m_GroundData.PntList1.clear();
        s.m_WaterData.PntList1.clear();
        for (auto& [key, soil] : s.m_SoilData.SoilMap)
            soil.PntList1.clear();
        ASSERT_FALSE(s.m_PntLoadData.LoadList1.empty());
        s.m_PntLoadData.LoadList1.begin()->second.PosX = 0.0;
        ASSERT_TRUE(doc.OnSaveDocument(project.string()));
    }

    // 1. The CAD host's first start registers its product key.
    {
        Program host(scratch, "cadhost", {}, {"quit"});
        ASSERT_EQ(host.Wait(), 0) << host.Log();
    }
    // 2. The installer, from the install folder, registers the plug-in, the shortcut and the
    // project-file association.
    {
        Program installer(scratch, "Osgrin", {},
                          {"click 安装", "message 安装成功", "click 设置桌面快捷方式",
                           "message 成功设置快捷方式", "click 设置VLT文件关联",
                           "message 成功设置文件关联", "click 关闭"});
        ASSERT_EQ(installer.Wait(), 0) << installer.Log();
    }
    {
        CRegistry reg;
        ASSERT_TRUE(reg.Open(scratch.registry.string()));
        int found = 0;
        for (const std::string& key : cadhost::ProductKeysWithApplications(reg))
            for (const cadhost::PluginRegistration& r : cadhost::RegisteredPlugins(reg, key))
                if (r.Name == "Veltrin") {
                    ++found;
                    EXPECT_EQ(r.LoadCtrls, 2u);
                    EXPECT_TRUE(fs::exists(r.Loader) &&
                                fs::equivalent(r.Loader, kDist / "vtn1023x64.arx"))
                        << r.Loader;
                }
        EXPECT_EQ(found, 1);
    }
    const std::string shortcut = ReadFile(scratch.dir / "home" / "Desktop" / "Ruvelo边坡.desktop");
    EXPECT_NE(shortcut.find("Exec=\"" + (kDist / "Veltrin23").string() + "\""), std::string::npos)
        << shortcut;
    EXPECT_EQ(scratch.Shell("xdg-mime query filetype '" + project.string() + "'"),
              "application/x-veltrin-file");
    const std::string app = scratch.Shell("xdg-mime query default application/x-veltrin-file");
    ASSERT_EQ(app, "veltrin-file.desktop");
    const std::string entry = ReadFile(scratch.dir / "data" / "applications" / app);
    EXPECT_NE(entry.find("\nExec=" + DesktopExecLine((kDist / "Veltrin23").string(), "%f") + "\n"),
              std::string::npos)
        << entry;

    // 3. The host picks the lines and a load and exports; the program imports, checks,
    // calculates and copies the result drawing; the host draws it and saves the drawing.
    std::vector<std::vector<CPntStr>> lines = {model.m_GroundData.PntList1};
    for (const auto& [key, soil] : model.m_SoilData.SoilMap)
        lines.push_back(soil.PntList1);
    lines.push_back(model.m_WaterData.PntList1);
    const auto others = [&lines](std::size_t i) {
        auto o = lines;
        o.erase(o.begin() + static_cast<std::ptrdiff_t>(i));
        return o;
    };
    std::vector<std::string> hostScript = {"type vtn", "select 坡面数据", "click 拾取线型",
                                           At(PickPoint(lines[0], others(0)))};
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        hostScript.push_back("select 岩土层" + std::to_string(i) + "数据");
        hostScript.push_back("click 拾取线型");
        hostScript.push_back(At(PickPoint(lines[i], others(i))));
    }
    const double loadX = model.m_PntLoadData.LoadList1.begin()->second.PosX;
    for (const std::string& step :
         {std::string("select 地下水位"), std::string("click 拾取线型"),
          At(PickPoint(lines.back(), others(lines.size() - 1))), std::string("select 点荷载1数据"),
          std::string("click 多点连线"), At(CPntStr(loadX, GroundY(lines[0], loadX))),
          std::string("click 导出数据"), std::string("wait-clipboard MY_SLOPE_DRAW_FORMAT23"),
          std::string("click 导入图形"), std::string("trigger 保存(S)"), std::string("quit")})
        hostScript.push_back(step);
    Program host(scratch, "cadhost", {drawing.string()}, hostScript);
    Program program(scratch, "Veltrin23", {project.string()},
                    {"wait-clipboard MY_SLOPE_DATA_FORMAT23", "trigger 导入", "trigger 检查",
                     "trigger 计算", "trigger 计算/查询", "trigger 图形", "check 条块编号", "click 确定",
                     "wait-clipboard-gone MY_SLOPE_DRAW_FORMAT23", "trigger 保存(S)", "quit"});
    const int hostRc = host.Wait();
    const int programRc = program.Wait();
    ASSERT_EQ(hostRc, 0) << host.Log() << "\n---\n" << program.Log();
    ASSERT_EQ(programRc, 0) << program.Log();

    // The program's own headless run of the same model: the example project, calculated when
    // it was written.
    CRegistry reg;
    ASSERT_TRUE(reg.Open(scratch.registry.string()));
    CMorvastDoc reference(&reg);
    ASSERT_TRUE(reference.OnOpenDocument((kExamples / kExample).string()));
    const CResultData& ref = reference.m_Slide.m_ResultData;
    ASSERT_GE(ref.nMinFs, 0);
    CMorvastDoc chained(&reg);
    ASSERT_TRUE(chained.OnOpenDocument(project.string()));
    const CMySlide& got = chained.m_Slide;
    EXPECT_EQ(got.m_nState, STATE_QUERY);
    ASSERT_GE(got.m_ResultData.nMinFs, 0);
    EXPECT_NEAR(got.m_ResultData.ScanResultList[got.m_ResultData.nMinFs].Fs,
                ref.ScanResultList[ref.nMinFs].Fs, 1e-9);
    // Every line came over from the drawing.
    const auto same = [](const std::vector<CPntStr>& a, const std::vector<CPntStr>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& p, auto& q) {
                   return p.x == q.x && p.y == q.y;
               });
    };
    EXPECT_TRUE(same(got.m_GroundData.PntList1, model.m_GroundData.PntList1));
    EXPECT_TRUE(same(got.m_WaterData.PntList1, model.m_WaterData.PntList1));
    ASSERT_EQ(got.m_SoilData.SoilMap.size(), model.m_SoilData.SoilMap.size());
    for (const auto& [key, soil] : model.m_SoilData.SoilMap)
        EXPECT_TRUE(same(got.m_SoilData.SoilMap.at(key).PntList1, soil.PntList1)) << "layer " << key;
    EXPECT_EQ(got.m_PntLoadData.LoadList1.begin()->second.PosX, loadX);

    // The drawing, read back: the result on layer "Veltrin" where the model was picked.
    cadhost::Database db;
    const cadhost::DxfResult read = cadhost::ReadDxfFile(drawing.string(), db);
    ASSERT_TRUE(read.Ok) << read.Error;
    EXPECT_TRUE(db.Layers().Has("Veltrin"));
    const std::vector<CThreePntInfo> bounds = Boundaries(ref);
    ASSERT_GE(bounds.size(), 2u);
    const CPntStr origin = reference.m_Slide.m_Convert.Origin;
    std::vector<const cadhost::LwPolyline*> slip;
    std::vector<const cadhost::Line*> strips;
    std::map<std::string, std::vector<cadhost::Point3d>> numbers;  // where each number stands
    for (cadhost::ObjectId id : db.ModelSpace()) {
        const cadhost::Entity* e = db.Get(id);
        if (e->Layer != "Veltrin")
            continue;
        if (const auto* p = cadhost::EntityCast<cadhost::LwPolyline>(e))
            slip.push_back(p);
        else if (const auto* l = cadhost::EntityCast<cadhost::Line>(e))
            strips.push_back(l);
        else if (const auto* t = cadhost::EntityCast<cadhost::Text>(e))
            numbers[t->TextString].push_back(t->AlignmentPoint);
    }
    ASSERT_EQ(slip.size(), 1u);
    ASSERT_EQ(slip[0]->Vertices.size(), bounds.size());
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        EXPECT_NEAR(slip[0]->Vertices[i].x, bounds[i].SurfacePnt.x + origin.x, 1e-9);
        EXPECT_NEAR(slip[0]->Vertices[i].y, bounds[i].SurfacePnt.y + origin.y, 1e-9);
    }
    // One strip per slice boundary, from the ground down to the slip surface.
    ASSERT_EQ(strips.size(), bounds.size());
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        SCOPED_TRACE("strip " + std::to_string(i));
        EXPECT_NEAR(strips[i]->Start.x, bounds[i].GroundPnt.x + origin.x, 1e-9);
        EXPECT_NEAR(strips[i]->Start.y, bounds[i].GroundPnt.y + origin.y, 1e-9);
        EXPECT_NEAR(strips[i]->End.x, bounds[i].SurfacePnt.x + origin.x, 1e-9);
        EXPECT_NEAR(strips[i]->End.y, bounds[i].SurfacePnt.y + origin.y, 1e-9);
    }
    // Slice i's number, once, at the middle of its base; slice 1 is the first in the sliding
    // direction.
    std::vector<CPntStr> base;
    for (const CThreePntInfo& b : bounds)
        base.emplace_back(b.SurfacePnt.x + origin.x, b.SurfacePnt.y + origin.y);
    if (reference.m_Slide.m_Setting.Direction == 0)
        std::reverse(base.begin(), base.end());
    EXPECT_EQ(got.m_Setting.Direction, reference.m_Slide.m_Setting.Direction);
    EXPECT_EQ(numbers.size(), bounds.size() - 1);
    for (std::size_t i = 1; i < bounds.size(); ++i) {
        SCOPED_TRACE("number " + std::to_string(i));
        const std::vector<cadhost::Point3d>& at = numbers[std::to_string(i)];
        ASSERT_EQ(at.size(), 1u);
        EXPECT_NEAR(at[0].x, (base[i - 1].x + base[i].x) / 2, 1e-9);
        EXPECT_NEAR(at[0].y, (base[i - 1].y + base[i].y) / 2, 1e-9);
    }
}
