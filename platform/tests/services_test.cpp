/*
 * Tests the platform services that need no window: the byte archive, the in-memory clipboard, the
 * scripted prompts, the manual-reset event and the recording notifier. Prompt tests queue answers,
 * make the calls and then read the log of what would have been shown. The file dialog tests use a
 * real folder, because saving looks at which files exist. Prompts() reaches the object last given
 * to SetPrompts(), so a test that installs its own takes it out again before it ends. The event
 * and notifier tests join their threads before they count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <limits>
#include <thread>

#include "platform/Archive.h"
#include "platform/Clipboard.h"
#include "platform/Event.h"
#include "platform/Notifier.h"
#include "platform/Prompts.h"

namespace {

TEST(Archive, LittleEndianRoundTrip)
{
    CArchiveWriter w;
    w.WriteInt32(1);
    w.WriteInt32(-2);
    w.WriteDouble(1.0);
    // Negative zero and NaN show that the bits of a double are carried over; they need signbit and
    // isnan below, since -0.0 equals 0.0 and NaN equals nothing.
    w.WriteDouble(-0.0);
    w.WriteDouble(std::numeric_limits<double>::quiet_NaN());
    // -2 is 0xFFFFFFFE and 1.0 is 0x3FF0000000000000; with the low byte first, the double starts
    // with six zeros and ends in F0 3F.
    const std::vector<std::uint8_t> expectedHead = {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
                                                    0, 0, 0, 0, 0,    0,    0xF0, 0x3F};
    // Two integers of 4 bytes and three doubles of 8.
    ASSERT_EQ(w.Size(), 32u);
    EXPECT_TRUE(std::equal(expectedHead.begin(), expectedHead.end(), w.Data().begin()));

    CArchiveReader r(w.Data());
    // The starting values differ from those written, so a read that stored nothing would be
    // noticed.
    std::int32_t a = 0, b = 0;
    double x = 0, y = 1, z = 0;
    EXPECT_TRUE(r.ReadInt32(a) && r.ReadInt32(b) && r.ReadDouble(x) && r.ReadDouble(y) &&
                r.ReadDouble(z));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(x, 1.0);
    EXPECT_TRUE(std::signbit(y));
    EXPECT_TRUE(std::isnan(z));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.Failed());
}

TEST(Archive, ShortReadFailsAndStaysFailed)
{
    const std::uint8_t bytes[] = {7, 0, 0, 0, 1, 2, 3};
    CArchiveReader r(bytes, sizeof bytes);
    std::int32_t v = -1;
    EXPECT_TRUE(r.ReadInt32(v));
    EXPECT_EQ(v, 7);
    double d = 5;
    EXPECT_FALSE(r.ReadDouble(d));  // 3 bytes left
    // A failed read sets the result to zero instead of leaving the old 5.
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(r.Failed());
    // Nothing counts as left after a failure, although three bytes were not read.
    EXPECT_EQ(r.Remaining(), 0u);
    // Even a read that would fit now fails: the stream is out of step.
    EXPECT_FALSE(r.ReadBytes(&v, 1));
    // Null data counts as empty whatever length is given with it.
    CArchiveReader empty(nullptr, 100);
    EXPECT_FALSE(empty.ReadInt32(v));
}

TEST(Archive, CountsFromOutsideAreCheckedFirst)
{
    std::vector<std::uint8_t> buf(40);
    CArchiveReader r(buf);
    // A count fits if it lies between 0 and `cap` and that many items of `each` bytes are still in
    // the 40-byte buffer. Two items of 16 need 32 bytes and fit, three need 48 and do not. A size
    // of 0 does not lift the cap, as 6000 shows. 2147483647 is below its cap, but times 16 it no
    // longer fits in 32 bits and must still be refused. The pair 40 and 41 marks the edge.
    struct Case {
        std::int64_t count;
        std::size_t each;
        std::int64_t cap;
        bool fits;
    } cases[] = {
        {0, 16, 5000, true},   {2, 16, 5000, true},    {3, 16, 5000, false},
        {-1, 16, 5000, false}, {6000, 0, 5000, false}, {2147483647, 16, 1LL << 40, false},
        {40, 1, 40, true},     {41, 1, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.CountFits(c.count, c.each, c.cap), c.fits) << c.count;
}

TEST(Clipboard, FormatsAndBlocks)
{
    CMemoryClipboard clip;
    const ClipFormat data = clip.RegisterFormat("MY_SLOPE_DATA_FORMAT23");
    const ClipFormat draw = clip.RegisterFormat("MY_SLOPE_DRAW_FORMAT23");
    // 0 is kept for "no format"; registering an empty name returns it.
    EXPECT_NE(data, 0u);
    EXPECT_NE(data, draw);
    // The same name gives the same number again.
    EXPECT_EQ(clip.RegisterFormat("MY_SLOPE_DATA_FORMAT23"), data);
    EXPECT_EQ(clip.FormatName(draw), "MY_SLOPE_DRAW_FORMAT23");
    EXPECT_EQ(clip.RegisterFormat(""), 0u);
    EXPECT_EQ(clip.FormatName(12), "");

    // Starts non-empty so that the failed Get can be seen to clear it.
    std::vector<std::uint8_t> out = {9};
    EXPECT_FALSE(clip.Has(data));
    EXPECT_FALSE(clip.Get(data, out));
    EXPECT_TRUE(out.empty());
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_TRUE(clip.Set(data, bytes, 3));
    EXPECT_TRUE(clip.Has(data));
    EXPECT_TRUE(clip.Get(data, out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3}));
    // Setting another format replaces the contents.
    EXPECT_TRUE(clip.Set(draw, bytes, 0));
    EXPECT_FALSE(clip.Has(data));
    // A block of length 0 is still a block: the format is present and Get succeeds with nothing in
    // it.
    EXPECT_TRUE(clip.Has(draw));
    EXPECT_TRUE(clip.Get(draw, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(clip.Set(0, bytes, 3));
    EXPECT_FALSE(clip.Set(0xDEAD, bytes, 3));  // never registered
    // Null data is refused when the length says there should be some.
    EXPECT_FALSE(clip.Set(data, nullptr, 3));
    EXPECT_TRUE(clip.Clear());
    EXPECT_FALSE(clip.Has(draw));
}

TEST(Prompts, ScriptedAnswersAndRecords)
{
    CScriptedPrompts p;
    // Buttons, save names, open names and colours wait in queues of their own, so only the order
    // within one kind matters.
    p.QueueButton(IDYES);
    p.QueueSaveFile("/no-such-folder/a.xls");
    p.QueueSaveFile("");
    p.QueueOpenFile(std::nullopt);
    p.QueueColor(RGB(1, 2, 3));
    EXPECT_EQ(p.MessageBox("继续？", "Morvast", MB_YESNO | MB_ICONQUESTION), IDYES);
    // Empty queue: the default button, never a wait.
    EXPECT_EQ(p.MessageBox("a", "c", MB_YESNO), IDNO);
    // The default here is the refusing button; a box with OK alone gives IDOK.
    EXPECT_EQ(p.MessageBox("b", "c", MB_OKCANCEL), IDCANCEL);
    // Without a type the box is OK with a warning icon, and the caption is the application title,
    // as the log shows below.
    EXPECT_EQ(p.AppMessageBox("保存文件失败"), IDOK);
    EXPECT_EQ(p.AppMessageBox("x", MB_OK | MB_ICONERROR), IDOK);

    FileDialogOptions opt;
    opt.filter = "导出结果文件(*.xls)|*.xls||";
    opt.initialName = "*.xls";
    // The mark shows that a dialog which is not confirmed leaves the caller's path alone.
    std::string path = "unchanged";
    EXPECT_TRUE(p.SaveFileDialog(opt, path));
    EXPECT_EQ(path, "/no-such-folder/a.xls");
    path = "unchanged";
    EXPECT_FALSE(p.SaveFileDialog(opt, path));  // confirmed with an empty name
    EXPECT_FALSE(p.OpenFileDialog(opt, path));
    EXPECT_FALSE(p.OpenFileDialog(opt, path));  // queue empty
    EXPECT_EQ(path, "unchanged");
    COLORREF c = 0;
    EXPECT_TRUE(p.ColorDialog(RGB(9, 9, 9), c));
    EXPECT_EQ(c, RGB(1, 2, 3));
    EXPECT_FALSE(p.ColorDialog(RGB(9, 9, 9), c));

    const auto shown = p.ShownPrompts();
    // Five message boxes, two save, two open and two colour dialogs, in the order called.
    // Cancelled ones are logged as well.
    ASSERT_EQ(shown.size(), 11u);
    EXPECT_EQ(shown[0].caption, "Morvast");
    EXPECT_EQ(shown[3].caption, AppTitle());
    EXPECT_EQ(shown[3].type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(shown[4].type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(shown[5].kind, CScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(shown[5].file.filter, opt.filter);
    EXPECT_EQ(shown[9].initialColor, RGB(9, 9, 9));
    // Holds the message box texts alone, without the file and colour dialogs.
    EXPECT_EQ(p.Messages(), (std::vector<std::string>{"继续？", "a", "b", "保存文件失败", "x"}));
}

// A folder of the test's own with one file in it.
class FileDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this array, so it must be a writable copy and not a
        // pointer to the literal.
        char tmpl[] = "/tmp/veltrin-prompts-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::ofstream(dir + "/report.xls") << "old";
        // Has no extension, so that opening and saving under the name "data" can be told apart.
        std::ofstream(dir + "/data") << "project";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(FileDialogs, SaveAsksBeforeReplacingTheNameItWrites)
{
    FileDialogOptions opt;
    opt.defaultExt = "xls";
    opt.initialName = "*.xls";
    opt.initialDir = dir;
    struct Case {
        const char* typed;
        int answer;           // to the question, when one is asked
        const char* written;  // null: nothing (the dialog came again and was cancelled)
        bool asked;
    };
    // "report" is judged as report.xls, the name that would be written. "data" becomes data.xls,
    // so the existing file "data" raises no question. "table.v2" already has an extension and gets
    // no second one.
    const Case cases[] = {
        {"report", IDNO, nullptr, true},       {"report", IDYES, "report.xls", true},
        {"report.xls", IDNO, nullptr, true},   {"report.xls", IDYES, "report.xls", true},
        {"fresh", IDNO, "fresh.xls", false},   {"data", IDYES, "data.xls", false},
        {"table.v2", IDNO, "table.v2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CScriptedPrompts p;
        // One name only: after a No the dialog comes again, finds its queue empty and counts as
        // cancelled, which ends the loop with the path unchanged.
        p.QueueSaveFile(dir + "/" + c.typed);
        // Stays unused in the cases where no question is asked.
        p.QueueButton(c.answer);
        std::string path = "unchanged";
        EXPECT_EQ(p.SaveFileDialog(opt, path), c.written != nullptr);
        EXPECT_EQ(path, c.written ? dir + "/" + c.written : "unchanged");
        const auto shown = p.ShownPrompts();
        if (c.asked) {
            ASSERT_GE(shown.size(), 2u);
            EXPECT_EQ(shown[1].kind, CScriptedPrompts::Kind::MessageBox);
            EXPECT_EQ(shown[1].text, "report.xls 已存在。\n要替换它吗？");
            EXPECT_EQ(shown[1].type, MB_YESNO | MB_ICONWARNING);
        }
        if (c.asked && c.answer == IDNO) {
            // No: the dialog again, on the name that was refused.
            ASSERT_EQ(shown.size(), 3u);
            EXPECT_EQ(shown[2].kind, CScriptedPrompts::Kind::SaveFile);
            EXPECT_EQ(shown[2].file.initialDir, dir);
            // The dialog returns with the extension already added, not with the name as typed.
            EXPECT_EQ(shown[2].file.initialName, "report.xls");
        } else {
            EXPECT_EQ(shown.size(), c.asked ? 2u : 1u);
        }
    }
    // Only the last part of the path is searched for an extension; the dot in "/a.b" does not
    // count.
    EXPECT_EQ(SaveFileName("/a.b/report", "xls"), "/a.b/report.xls");
    EXPECT_EQ(SaveFileName("/a/report", ""), "/a/report");
}

TEST_F(FileDialogs, OpenTakesExactlyTheFileChosen)
{
    CScriptedPrompts p;
    FileDialogOptions opt;
    // The default extension is for saving: the name opened stays "data".
    opt.defaultExt = "vlt";
    p.QueueOpenFile(dir + "/data");
    std::string path;
    ASSERT_TRUE(p.OpenFileDialog(opt, path));
    EXPECT_EQ(path, dir + "/data");
}

TEST_F(FileDialogs, DialogsWithoutAFolderStartInTheLastOneUsed)
{
    CScriptedPrompts p;
    FileDialogOptions opt;
    std::string path;
    // A cancelled dialog leaves no folder to remember, so the first save dialog cannot influence
    // the later ones.
    p.QueueSaveFile(std::nullopt);
    p.QueueOpenFile(dir + "/data");
    p.QueueSaveFile(std::nullopt);
    p.QueueSaveFile(std::nullopt);
    EXPECT_FALSE(p.SaveFileDialog(opt, path));
    // Choosing a file here sets the folder that the next save dialog starts in, so open and save
    // share one memory.
    EXPECT_TRUE(p.OpenFileDialog(opt, path));
    EXPECT_FALSE(p.SaveFileDialog(opt, path));
    FileDialogOptions beside = opt;
    beside.initialDir = "/srv/projects";
    EXPECT_FALSE(p.SaveFileDialog(beside, path));
    const auto shown = p.ShownPrompts();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].file.initialDir, "");  // none used yet
    EXPECT_EQ(shown[2].file.initialDir, dir);
    EXPECT_EQ(shown[3].file.initialDir, "/srv/projects");  // a folder given is kept
}

TEST(Prompts, ProcessWidePromptsAndTitle)
{
    EXPECT_EQ(AppTitle(), "Veltrin");
    // With nothing installed, the built-in prompts answer at once with the default button.
    EXPECT_EQ(Prompts().MessageBox("x", "y", MB_YESNOCANCEL), IDCANCEL);  // headless
    std::string path;
    EXPECT_FALSE(Prompts().OpenFileDialog({}, path));
    CScriptedPrompts p;
    // The pointer must be taken back before `p` goes out of scope, or later prompts would reach a
    // dead object.
    SetPrompts(&p);
    SetAppTitle("工程");
    Prompts().AppMessageBox("m");
    SetPrompts(nullptr);
    // The title belongs to the whole process, and other tests expect this one.
    SetAppTitle("Veltrin");
    ASSERT_EQ(p.ShownPrompts().size(), 1u);
    // The caption was recorded when the box was shown, so resetting the title afterwards does not
    // change it.
    EXPECT_EQ(p.ShownPrompts()[0].caption, "工程");
}

TEST(Event, ManualResetSemantics)
{
    CManualResetEvent e;
    EXPECT_FALSE(e.IsSet());
    // A wait of zero only asks for the state.
    EXPECT_FALSE(e.Wait(std::chrono::milliseconds(0)));
    EXPECT_FALSE(e.Wait(std::chrono::milliseconds(5)));
    e.Set();
    // Stays set for every waiter until reset.
    EXPECT_TRUE(e.IsSet());
    EXPECT_TRUE(e.Wait(std::chrono::milliseconds(0)));
    EXPECT_TRUE(e.Wait(std::chrono::milliseconds(5)));
    e.Reset();
    EXPECT_FALSE(e.IsSet());
    // The argument gives the starting state.
    CManualResetEvent initially(true);
    EXPECT_TRUE(initially.IsSet());
}

TEST(Event, WakesWaitersOnOtherThreads)
{
    CManualResetEvent e;
    std::atomic<int> woken{0};
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i)
        ts.emplace_back([&, i] {
            // Threads 1 and 3 wait without a limit, 0 and 2 with one far longer than the test
            // needs, so both forms of Wait are woken.
            if (i % 2)
                e.Wait();
            else
                EXPECT_TRUE(e.Wait(std::chrono::seconds(60)));
            woken.fetch_add(1);
        });
    // Some threads may not be waiting yet. That does no harm, because the event stays set and
    // latecomers pass straight through.
    e.Set();
    for (auto& t : ts)
        t.join();
    EXPECT_EQ(woken.load(), 4);
}

TEST(Notifier, RecordsPostsFromManyThreads)
{
    CRecordingNotifier n;
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&n, t] {
            // Each thread posts 250 progress events, and an output message at 0, 50, 100, 150 and
            // 200, which makes five.
            for (int i = 0; i < 250; ++i) {
                n.PostProgress(i + 1, 250);
                if (i % 50 == 0)
                    n.PostOutputMessage();
            }
            if (t == 0)
                n.InvalidateView();
        });
    for (auto& t : ts)
        t.join();
    // Four threads give 4 × 250 = 1000 progress events and 4 × 5 = 20 messages; with the single
    // invalidate that is 1021, so a post lost between threads would show.
    EXPECT_EQ(n.Count(CRecordingNotifier::Kind::Progress), 1000u);
    EXPECT_EQ(n.Count(CRecordingNotifier::Kind::OutputMessage), 20u);
    EXPECT_EQ(n.Count(CRecordingNotifier::Kind::Invalidate), 1u);
    EXPECT_EQ(n.Events().size(), 1021u);
    // Both numbers lie above 0x0400, where Windows lets programs number their own messages.
    EXPECT_EQ(WM_OUTPUT_MESSAGE, 0x0400u + 201);
    EXPECT_EQ(WM_CALC_PROGRESS, 0x0400u + 202);
    n.Clear();
    EXPECT_TRUE(n.Events().empty());
}

}  // namespace
