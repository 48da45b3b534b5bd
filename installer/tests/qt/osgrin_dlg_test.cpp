/*
 * Drives the dialog the way a user would: each test builds a COsgrin core on the fixture's store,
 * prompts, http and settings, puts a COsgrinDlg over it, finds widgets by object name and clicks
 * them. Effects are then read back from the registry store, the recorded prompt messages or the
 * widgets themselves. Registry keys have to exist before the core and dialog are built, since the
 * version list is inspected straight after construction. Where a click opens a modal box, a timer
 * must be armed first, because the click does not return until the box closes.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <unistd.h>

#include <filesystem>

#include "installer/Osgrin.h"
#include "installer/OsgrinDlg.h"
#include "platform/HttpGet.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/qt/QtPrompts.h"

#include "../OsgrinFixture.h"

namespace {

namespace fs = std::filesystem;

// Builds the process-wide QApplication on the first call and returns the same one afterwards, as
// Qt allows only one at a time. QApplication keeps references to argc and argv, so both are static
// and outlive this call.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "installer_qt_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // The platform plugin is chosen inside the QApplication constructor, so the variable must
        // be set before it. A value already in the environment wins, which lets the tests run on a
        // real display.
        if (qgetenv("QT_QPA_PLATFORM").isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

class OsgrinDlgTest : public OsgrinFixture
{
protected:
    // The second argument comes back as the directory of the LOADER path that the install test
    // expects.
    OsgrinDlgTest() : OsgrinFixture("veltrin_osgrin_dlg_", "/opt/veltrin", false) {}
    void SetUp() override
    {
        // A widget created without a QApplication aborts the process, so it must exist before any
        // test body runs.
        App();
        OsgrinFixture::SetUp();
    }
    // Searches all descendants of w. A missing name records a non-fatal failure and returns null,
    // so the test continues and a caller that must survive this checks the pointer.
    QPushButton* Button(QWidget& w, const char* name)
    {
        auto* b = w.findChild<QPushButton*>(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
};

TEST_F(OsgrinDlgTest, ShowsTheControlsAndTheInstalledVersions)
{
    // Created newest first, while the list below expects 2007 (R17.0) ahead of 2012 (R18.2), so
    // creation order must not show through.
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Autodesk\\AutoCAD\\R18.2\\ACAD-A001:804"),
              RegStatus::Success);
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Autodesk\\AutoCAD\\R17.0\\ACAD-5001:409"),
              RegStatus::Success);
    COsgrin core(store, prompts, http, settings);
    COsgrinDlg dlg(core);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("安装与卸载"));

    QStringList entries;
    for (int i = 0; i < dlg.Versions()->count(); ++i)
        entries << dlg.Versions()->itemText(i);
    // The leading space belongs to each entry's text.
    EXPECT_EQ(entries, (QStringList{QStringLiteral(" AutoCAD2007英改简版"),
                                    QStringLiteral(" AutoCAD2012简体中文版(64位)")}));
    EXPECT_EQ(dlg.Versions()->currentIndex(), 0);

    const auto* usage = dlg.findChild<QPlainTextEdit*>("usageEdit");
    ASSERT_NE(usage, nullptr);
    EXPECT_TRUE(
        usage->toPlainText().startsWith(QStringLiteral("Veltrin插件安装使用须知\n    安装方法1：")));
    EXPECT_FALSE(usage->toPlainText().contains('\r'));

    struct Expect {
        const char* name;
        const char* text;
    };
    // Only the first element names Expect: the list's type is deduced from it, and the bare braces
    // then convert.
    for (const Expect& e : {Expect{"installButton", "安装"},
                            {"uninstallButton", "卸载"},
                            {"shortcutButton", "设置桌面快捷方式"},
                            {"setAssocButton", "设置VLT文件关联"},
                            {"removeAssocButton", "取消文件关联"},
                            {"queryButton", "查询"},
                            {"closeButton", "关闭"}}) {
        if (QPushButton* b = Button(dlg, e.name)) {
            EXPECT_EQ(b->text(), QString::fromUtf8(e.text));
        }
    }
    EXPECT_TRUE(Button(dlg, "closeButton")->isDefault());
    QStringList groups;
    for (const QGroupBox* g : dlg.findChildren<QGroupBox*>())
        groups << g->title();
    EXPECT_TRUE(groups.contains(QStringLiteral("Veltrin V2.3插件目前支持CAD2007-2016版")));
    EXPECT_TRUE(groups.contains(QStringLiteral("Veltrin V2.3软件")));
    EXPECT_EQ(dlg.VersionLabel()->text(), QStringLiteral("点击查询软件最新版本-->"));
    // Every control lies inside the dialog.
    for (const QWidget* w : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(dlg.rect().contains(w->geometry())) << w->objectName().toStdString();
}

TEST_F(OsgrinDlgTest, ButtonsActOnTheSelectedVersion)
{
    const std::string product = "SOFTWARE\\Autodesk\\AutoCAD\\R18.2\\ACAD-A001:804";
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, product), RegStatus::Success);
    COsgrin core(store, prompts, http, settings);
    COsgrinDlg dlg(core);
    Button(dlg, "installButton")->click();
    std::uint8_t buf[512];
    // Goes in as the buffer's capacity and comes back as the number of bytes stored.
    std::uint32_t size = sizeof buf;
    ASSERT_EQ(store.QueryValue(HKEY_CURRENT_USER, product + "\\Applications\\Veltrin", "LOADER", nullptr,
                               buf, &size),
              RegStatus::Success);
    // Drops the two-byte UTF-16 terminator: the 27-character path takes 54 bytes, so size is 56
    // here.
    EXPECT_EQ(Utf16LeBytesToUtf8(buf, size - 2), "/opt/veltrin/vtn1023x64.arx");
    Button(dlg, "uninstallButton")->click();
    Button(dlg, "setAssocButton")->click();
    Button(dlg, "removeAssocButton")->click();
    Button(dlg, "shortcutButton")->click();
    // Checked once for all five clicks, so this also fixes their order, starting with the install
    // above.
    EXPECT_EQ(prompts.Messages(), (std::vector<std::string>{"安装成功", "卸载成功", "成功设置文件关联",
                                                            "成功取消文件关联", "成功设置快捷方式"}));

    // A text typed into the list that names no version.
    prompts.Clear();
    // Changes only the edit text without picking an entry; the typed text then turns up in the
    // message.
    dlg.Versions()->setEditText(QStringLiteral("AutoCAD"));
    Button(dlg, "installButton")->click();
    EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"你的电脑未安装有AutoCAD"});
}

TEST_F(OsgrinDlgTest, QueryShowsTheAnswerInTheLabelAsPlainText)
{
    COsgrin core(store, prompts, http, settings);
    COsgrinDlg dlg(core);
    // Replies are queued in the order of the two clicks: a page first, then a failure.
    http.QueuePage("x边坡计算 S<b>2.4</b>_y\n");
    http.QueueFailure();
    Button(dlg, "queryButton")->click();
    EXPECT_EQ(dlg.VersionLabel()->text(), QStringLiteral("最新版本：S<b>2.4</b>"));
    // text() returns the same string in any format, so the format needs its own check. QLabel's
    // default, AutoText, would render the tags as bold.
    EXPECT_EQ(dlg.VersionLabel()->textFormat(), Qt::PlainText);
    Button(dlg, "queryButton")->click();
    EXPECT_EQ(dlg.VersionLabel()->text(), QStringLiteral("未联网成功"));
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(OsgrinDlgTest, AboutBoxAndClose)
{
    COsgrin core(store, prompts, http, settings);
    COsgrinDlg dlg(core);
    dlg.show();
    QAction* about = dlg.findChild<QAction*>("aboutAction");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), QStringLiteral("关于 Osgrin(&A)..."));
    EXPECT_EQ(dlg.contextMenuPolicy(), Qt::ActionsContextMenu);

    QString title;
    QStringList texts;
    // Queued before the trigger below and run by the box's own event loop. The reference captures
    // stay valid because trigger() returns only after the box closes.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        for (const QLabel* l : box->findChildren<QLabel*>())
            texts << l->text();
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("确定"))
                b->click();
    });
    // Being a local object, it is cancelled when the test ends, so it cannot fire into a later
    // test.
    QTimer guard;  // never leave a modal box open
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    guard.start(10000);
    about->trigger();
    EXPECT_EQ(title, QStringLiteral("关于 Osgrin"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Osgrin，1.0 版")));

    bool accepted = false;
    // Distinguishes accept() from reject(), since both hide the dialog.
    QObject::connect(&dlg, &QDialog::accepted, [&] { accepted = true; });
    Button(dlg, "closeButton")->click();
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(dlg.isVisible());
}

// The message boxes of the buttons, shown by the program's own prompts: Qt's buttons speak
// Chinese, and each box is wide enough for its caption and the window's title bar.
TEST_F(OsgrinDlgTest, MessageBoxesSpeakChineseAndShowTheirCaption)
{
    // Must come before any box is created, as standard buttons take their text at creation.
    ASSERT_TRUE(InstallQtTranslation());
    ASSERT_EQ(store.CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Autodesk\\AutoCAD\\R18.2\\ACAD-A001:804"),
              RegStatus::Success);
    CQtPrompts qtPrompts;
    COsgrin core(store, qtPrompts, http, settings);
    COsgrinDlg dlg(core);
    // Set afterwards because the dialog needs the core, which in turn needs the prompts.
    qtPrompts.SetParent(&dlg);
    dlg.show();
    struct Shown {
        QString caption, text, button;
        // Stays 0 if no message box was found, so the width check below fails too.
        int width = 0;
    };
    for (const char* name : {"installButton", "uninstallButton", "shortcutButton"}) {
        Shown shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QCoreApplication::processEvents();  // laid out as shown
            // Everything is copied out before the click, which ends the box.
            shown = {box->windowTitle(), box->text(), box->buttons().value(0)->text(), box->width()};
            box->buttons().value(0)->click();
        });
        QTimer guard;  // never leave a modal box open
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        guard.start(10000);
        Button(dlg, name)->click();
        SCOPED_TRACE(shown.text.toStdString());
        EXPECT_EQ(shown.button, QStringLiteral("确定"));
        // The title in a bold title-bar font, and the title bar's icon and buttons beside it.
        QFont bold = QApplication::font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        // The slack scales with the font: at a height of 15 pixels, a 60-pixel caption needs a box
        // at least 60 + 120 = 180 wide.
        EXPECT_GE(shown.width, fm.horizontalAdvance(shown.caption) + 8 * fm.height())
            << shown.caption.toStdString();
    }
}

}  // namespace
