/*
 * Exercises the Qt clipboard and the modal prompts against live Qt objects, checking both the
 * returned values and what Qt itself shows. A prompt call blocks until its dialog closes, so the
 * tests start a 10 ms timer first; its timeouts run inside the dialog's event loop, find the
 * active modal widget and answer it. The two file dialog tests share ModalScript for this, while
 * the message box test has its own timer because it also reads title and icon. The clipboard test
 * works on one shared system clipboard, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtPrompts.h"
#include "qt_app.h"

namespace {

TEST(QtClipboard, BlocksTravelUnderTheirMimeType)
{
    TestApp();
    CQtClipboard clip;
    const ClipFormat data = clip.RegisterFormat("MY_SLOPE_DATA_FORMAT23");
    const ClipFormat draw = clip.RegisterFormat("MY_SLOPE_DRAW_FORMAT23");
    EXPECT_EQ(CQtClipboard::MimeType("MY_SLOPE_DATA_FORMAT23"),
              "application/x-veltrin-MY_SLOPE_DATA_FORMAT23");

    // Zeros at the start and in the middle would cut the block short if it were handled as a C
    // string, and 0xFF would not survive a pass through UTF-8.
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xFF, 0, 7};
    ASSERT_TRUE(clip.Set(data, bytes.data(), bytes.size()));
    EXPECT_TRUE(clip.Has(data));
    // Registering a format is not enough for Has; only the data format has been set so far.
    EXPECT_FALSE(clip.Has(draw));
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(clip.Get(data, out));
    EXPECT_EQ(out, bytes);  // embedded zeros survive
    // What another program of ours sees on the system clipboard.
    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(md, nullptr);
    EXPECT_EQ(md->data("application/x-veltrin-MY_SLOPE_DATA_FORMAT23").size(), 6);

    // A payload put there by someone else under the same MIME type reads back.
    auto* foreign = new QMimeData;
    foreign->setData("application/x-veltrin-MY_SLOPE_DRAW_FORMAT23", QByteArray("\x01\x02", 2));
    // The clipboard takes ownership of foreign, so nothing here deletes it. The new contents
    // replace the old ones whole, which is why the data format is gone on the next line.
    QGuiApplication::clipboard()->setMimeData(foreign);
    EXPECT_FALSE(clip.Has(data));
    // out still holds the six bytes of the first Get; the result must replace them, not be
    // appended.
    ASSERT_TRUE(clip.Get(draw, out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2}));

    EXPECT_TRUE(clip.Clear());
    EXPECT_FALSE(clip.Has(draw));
    // A failed Get also empties out, which held {1, 2} until here.
    EXPECT_FALSE(clip.Get(draw, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(clip.Set(0xBEEF, bytes.data(), bytes.size()));  // never registered
    EXPECT_FALSE(clip.Has(0xBEEF));

    // Off the GUI thread nothing is touched.
    ASSERT_TRUE(clip.Set(data, bytes.data(), bytes.size()));
    // Starting from true makes each false below the result of a call on the thread.
    bool offThread[3] = {true, true, true};
    std::thread t([&] {
        std::vector<std::uint8_t> o;
        offThread[0] = clip.Has(data);
        offThread[1] = clip.Get(data, o);
        offThread[2] = clip.Clear();
    });
    t.join();
    EXPECT_FALSE(offThread[0] || offThread[1] || offThread[2]);
    // The block is still there, so the Clear on the other thread had no effect.
    EXPECT_TRUE(clip.Has(data));
}

TEST(QtPrompts, FilterHelper)
{
    // The pattern in the label's own brackets is dropped and rebuilt from the part after the bar,
    // so it does not appear twice.
    EXPECT_EQ(CQtPrompts::ToQtFilter("导出结果文件(*.xls)|*.xls||"),
              QString::fromUtf8("导出结果文件 (*.xls)"));
    // Qt separates filters with ";;" and patterns with blanks: "*.*;*" turns into "(*.* *)". A
    // single closing bar ends the list as well as a double one.
    EXPECT_EQ(CQtPrompts::ToQtFilter("Veltrin文件(*.vlt)|*.vlt|All (*.*)|*.*;*|"),
              QString::fromUtf8("Veltrin文件 (*.vlt);;All (*.* *)"));
    EXPECT_EQ(CQtPrompts::ToQtFilter(""), QString());
    EXPECT_EQ(CQtPrompts::ToQtFilter("odd|"), QString::fromUtf8("odd ()"));
}

TEST(QtPrompts, MessageBoxShowsTextAndReturnsTheButton)
{
    TestApp();
    // Each row gives the style flags, the button to press, the ID that must come back and the icon
    // expected on screen. The last row has no icon flag and so expects NoIcon.
    struct Case {
        unsigned type;
        QMessageBox::StandardButton press;
        int expected;
        QMessageBox::Icon icon;
    } cases[] = {
        {MB_OK | MB_ICONWARNING, QMessageBox::Ok, IDOK, QMessageBox::Warning},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::No, IDNO, QMessageBox::Question},
        {MB_YESNOCANCEL | MB_ICONERROR, QMessageBox::Yes, IDYES, QMessageBox::Critical},
        {MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL, QMessageBox::NoIcon},
    };
    CQtPrompts prompts;
    for (const Case& c : cases) {
        QString seenText, seenTitle;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        bool pressed = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A tick can come before the box is up or after it was answered; neither may touch
            // anything.
            if (!box || pressed)
                return;
            seenText = box->text();
            seenTitle = box->windowTitle();
            seenIcon = box->icon();
            if (QAbstractButton* b = box->button(c.press)) {
                // Set before click(), which ends the box, so that later ticks do nothing.
                pressed = true;
                b->click();
            }
        });
        timer.start();
        const int answer = prompts.MessageBox("不是正确的文件格式", "Veltrin", c.type);
        timer.stop();
        // Shows that a box really came up; the NoIcon row could not tell this from the icon alone.
        EXPECT_TRUE(pressed);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(seenText, QString::fromUtf8("不是正确的文件格式"));
        EXPECT_EQ(seenTitle, "Veltrin");
        EXPECT_EQ(seenIcon, c.icon);
    }
}

// Answers the Qt file dialogs and message boxes that come up while `run` runs: each file dialog
// gets the next name typed into its name field and Enter; each message box is recorded and
// answered with `answer`.
struct ModalScript {
    std::vector<QString> names;
    // Must be a button the box offers, since button() gives null for any other.
    QMessageBox::StandardButton answer = QMessageBox::No;
    std::vector<QString> questions;
    // Counts the names typed so far and is the index of the next one.
    int dialogs = 0;

    void Run(const std::function<void()>& run)
    {
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                questions.push_back(box->text());
                box->button(answer)->click();
            } else if (auto* fd = qobject_cast<QFileDialog*>(w)) {
                // This is the object name inside Qt's own file dialog; a native dialog has no such
                // child.
                auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!edit || !edit->isVisible())
                    return;
                // With no names left the dialog is cancelled, so run() returns instead of waiting
                // forever.
                if (static_cast<std::size_t>(dialogs) >= names.size()) {
                    fd->reject();
                    return;
                }
                edit->setFocus();
                // Typing then replaces a preset name such as "*.xls" instead of adding to it.
                edit->selectAll();
                QTest::keyClicks(edit, names[static_cast<std::size_t>(dialogs++)]);
                QTest::keyClick(edit, Qt::Key_Return);
            }
        });
        timer.start();
        run();
        timer.stop();
    }
};

TEST(QtPrompts, SaveDialogAsksOnceBeforeReplacingTheNameWritten)
{
    TestApp();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string dir = tmp.path().toStdString();
    // The temporary stream closes at the end of the statement, so the file exists before any
    // dialog opens.
    std::ofstream(dir + "/report.xls") << "old";
    FileDialogOptions opt;
    opt.defaultExt = "xls";
    opt.initialName = "*.xls";
    opt.filter = "导出结果文件(*.xls)|*.xls||";
    opt.initialDir = dir;
    struct Case {
        std::vector<QString> names;
        QMessageBox::StandardButton answer;
        std::size_t questions;
        const char* written;
    };
    // In the first row "report" becomes report.xls, which exists; the question is answered No, and
    // the next name gives fresh.xls without a second question. In the last row other.xls is new,
    // so its answer is never used.
    const Case cases[] = {
        {{"report", "fresh"}, QMessageBox::No, 1, "fresh.xls"},  // typed without its extension
        {{"report.xls"}, QMessageBox::Yes, 1, "report.xls"},     // only our question, not Qt's too
        {{"other"}, QMessageBox::No, 0, "other.xls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        CQtPrompts prompts;
        ModalScript script;
        script.names = c.names;
        script.answer = c.answer;
        std::string path;
        bool ok = false;
        script.Run([&] { ok = prompts.SaveFileDialog(opt, path); });
        EXPECT_TRUE(ok);
        EXPECT_EQ(path, dir + "/" + c.written);
        // Stops the test on a wrong count, because questions[0] is read next.
        ASSERT_EQ(script.questions.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(script.questions[0], QString::fromUtf8("report.xls 已存在。\n要替换它吗？"));
        }
    }
}

TEST(QtPrompts, OpenDialogOpensExactlyTheFileChosen)
{
    TestApp();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string dir = tmp.path().toStdString();
    // The name has no extension although defaultExt is "vlt": opening must return "slope" as it
    // is, not "slope.vlt".
    std::ofstream(dir + "/slope") << "project";
    FileDialogOptions opt;
    opt.defaultExt = "vlt";
    opt.filter = "Veltrin文件(*.vlt)|*.vlt|所有文件(*.*)|*.*||";
    opt.initialDir = dir;
    CQtPrompts prompts;
    ModalScript script;
    script.names = {"slope"};
    std::string path;
    bool ok = false;
    script.Run([&] { ok = prompts.OpenFileDialog(opt, path); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(path, dir + "/slope");
}

}  // namespace
