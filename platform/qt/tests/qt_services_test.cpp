#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include <thread>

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

    const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xFF, 0, 7};
    ASSERT_TRUE(clip.Set(data, bytes.data(), bytes.size()));
    EXPECT_TRUE(clip.Has(data));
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
    QGuiApplication::clipboard()->setMimeData(foreign);
    EXPECT_FALSE(clip.Has(data));
    ASSERT_TRUE(clip.Get(draw, out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2}));

    EXPECT_TRUE(clip.Clear());
    EXPECT_FALSE(clip.Has(draw));
    EXPECT_FALSE(clip.Get(draw, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(clip.Set(0xBEEF, bytes.data(), bytes.size()));  // never registered
    EXPECT_FALSE(clip.Has(0xBEEF));

    // Off the GUI thread nothing is touched.
    ASSERT_TRUE(clip.Set(data, bytes.data(), bytes.size()));
    bool offThread[3] = {true, true, true};
    std::thread t([&] {
        std::vector<std::uint8_t> o;
        offThread[0] = clip.Has(data);
        offThread[1] = clip.Get(data, o);
        offThread[2] = clip.Clear();
    });
    t.join();
    EXPECT_FALSE(offThread[0] || offThread[1] || offThread[2]);
    EXPECT_TRUE(clip.Has(data));
}

TEST(QtPrompts, FilterAndExtensionHelpers)
{
    EXPECT_EQ(CQtPrompts::ToQtFilter("导出结果文件(*.xls)|*.xls||"),
              QString::fromUtf8("导出结果文件 (*.xls)"));
    EXPECT_EQ(CQtPrompts::ToQtFilter("Veltrin文件(*.vlt)|*.vlt|All (*.*)|*.*;*|"),
              QString::fromUtf8("Veltrin文件 (*.vlt);;All (*.* *)"));
    EXPECT_EQ(CQtPrompts::ToQtFilter(""), QString());
    EXPECT_EQ(CQtPrompts::ToQtFilter("odd|"), QString::fromUtf8("odd ()"));
    EXPECT_EQ(CQtPrompts::WithDefaultExt("/tmp/report", "xls"), "/tmp/report.xls");
    EXPECT_EQ(CQtPrompts::WithDefaultExt("/tmp/report.xls", "xls"), "/tmp/report.xls");
    EXPECT_EQ(CQtPrompts::WithDefaultExt("/tmp/a.b/report", ""), "/tmp/a.b/report");
}

TEST(QtPrompts, MessageBoxShowsTextAndReturnsTheButton)
{
    TestApp();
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
            if (!box || pressed)
                return;
            seenText = box->text();
            seenTitle = box->windowTitle();
            seenIcon = box->icon();
            if (QAbstractButton* b = box->button(c.press)) {
                pressed = true;
                b->click();
            }
        });
        timer.start();
        const int answer = prompts.MessageBox("不是正确的文件格式", "Veltrin", c.type);
        timer.stop();
        EXPECT_TRUE(pressed);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(seenText, QString::fromUtf8("不是正确的文件格式"));
        EXPECT_EQ(seenTitle, "Veltrin");
        EXPECT_EQ(seenIcon, c.icon);
    }
}

}  // namespace
