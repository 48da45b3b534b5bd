/*
 * Builds a fixed-size dialog in dialog units and hands each button press to COsgrin, which does
 * the work and shows its own messages. The constructor measures the font first, since the placing
 * of the widgets depends on the two unit sizes, then creates the widgets and fills them last. The
 * text of the version combo is the sole input passed on. The answer to the version query comes
 * back through a callback that sets a label and may run after the dialog has gone.
 */
#include "installer/OsgrinDlg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTranslator>
#include <QVBoxLayout>

#include "installer/Osgrin.h"

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QIcon ProgramIcon() { return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon); }

}  // namespace

COsgrinDlg::COsgrinDlg(COsgrin& core, QWidget* parent) : QDialog(parent), m_Core(core)
{
    setWindowTitle(QStringLiteral("安装与卸载"));
    // Dialog units from the font, as a dialog template measures them.
    const QFontMetrics fm(font());
    // A horizontal unit is a quarter of the average letter width. If the 52 letters measure 364
    // pixels, the average is 7 and the unit 1.75, which makes the dialog 248 * 1.75 = 434 pixels
    // wide.
    const int letters =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // A font that reports no size leaves the unit at its default from the class, so the widgets
    // never collapse to nothing.
    if (letters > 0)
        m_UnitX = (letters / 52.0) / 4.0;
    if (fm.height() > 0)
        m_UnitY = fm.height() / 8.0;
    setFixedSize(static_cast<int>(248 * m_UnitX + 0.5), static_cast<int>(272 * m_UnitY + 0.5));

    m_Usage = new QPlainTextEdit(this);
    m_Usage->setObjectName("usageEdit");  // 1005
    m_Usage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Place(m_Usage, 3, 2, 242, 135);

    auto* cadGroup = new QGroupBox(QStringLiteral("Veltrin V2.3插件目前支持CAD2007-2016版"), this);
    Place(cadGroup, 3, 143, 242, 59);
    auto* pick = new QLabel(QStringLiteral("请选择相应的AUTOCAD版本"), this);
    Place(pick, 12, 157, 140, 10);
    m_Versions = new QComboBox(this);
    m_Versions->setObjectName("versionCombo");  // 1002
    // The text can be typed as well as picked. NoInsert keeps Enter from adding typed text to the
    // list, which holds just what VersionEntries returned.
    m_Versions->setEditable(true);
    m_Versions->setInsertPolicy(QComboBox::NoInsert);
    Place(m_Versions, 12, 172, 150, 14);
    connect(AddButton("installButton", "安装", 172, 154, 64, 18), &QPushButton::clicked, this,
            &COsgrinDlg::OnInstall);
    connect(AddButton("uninstallButton", "卸载", 172, 178, 64, 18), &QPushButton::clicked, this,
            &COsgrinDlg::OnUninstall);

    auto* appGroup = new QGroupBox(QStringLiteral("Veltrin V2.3软件"), this);
    Place(appGroup, 3, 203, 242, 66);
    connect(AddButton("shortcutButton", "设置桌面快捷方式", 10, 216, 74, 18), &QPushButton::clicked,
            this, &COsgrinDlg::OnCreateShortcut);
    connect(AddButton("setAssocButton", "设置VLT文件关联", 87, 216, 74, 18), &QPushButton::clicked, this,
            &COsgrinDlg::OnSetAssociation);
    connect(AddButton("removeAssocButton", "取消文件关联", 164, 216, 74, 18), &QPushButton::clicked,
            this, &COsgrinDlg::OnRemoveAssociation);
    m_VersionLabel = new QLabel(QStringLiteral("点击查询软件最新版本-->"), this);
    m_VersionLabel->setObjectName("versionLabel");  // 1004
    m_VersionLabel->setTextFormat(Qt::PlainText);   // the page's text is never markup
    Place(m_VersionLabel, 10, 246, 112, 10);
    connect(AddButton("queryButton", "查询", 124, 242, 50, 18), &QPushButton::clicked, this,
            &COsgrinDlg::OnCheckLatestVersion);
    QPushButton* close = AddButton("closeButton", "关闭", 188, 242, 50, 18);  // 1
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The window manager's menu is out of reach: the about item sits in the context menu.
    auto* about = new QAction(QStringLiteral("关于 Osgrin(&A)..."), this);
    about->setObjectName("aboutAction");
    connect(about, &QAction::triggered, this, &COsgrinDlg::OnAbout);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // Must come last: it fills the usage edit and the combo, which have to exist by then.
    OnInitDialog();
}

// Adding 0.5 before the cut to int rounds to the nearest pixel. With the default units 1.5 and
// 1.75, the rectangle 12, 172, 150, 14 becomes 18, 301, 225, 25. The units must be final before
// the first call, as nothing is placed again later.
void COsgrinDlg::Place(QWidget* w, int x, int y, int cx, int cy) const
{
    w->setGeometry(static_cast<int>(x * m_UnitX + 0.5), static_cast<int>(y * m_UnitY + 0.5),
                   static_cast<int>(cx * m_UnitX + 0.5), static_cast<int>(cy * m_UnitY + 0.5));
}

QPushButton* COsgrinDlg::AddButton(const char* name, const char* text, int x, int y, int cx, int cy)
{
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and the focused one would
    // then take Enter. Switched off, Enter goes to the close button, the dialog's default.
    b->setAutoDefault(false);
    Place(b, x, y, cx, cy);
    return b;
}

void COsgrinDlg::OnInitDialog()
{
    setWindowIcon(ProgramIcon());
    QString usage = Q(m_Core.UsageText());
    usage.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_Usage->setPlainText(usage);
    for (const std::string& entry : m_Core.VersionEntries())
        m_Versions->addItem(Q(entry));
    // The list has at least one entry, the "not installed" text, so index 0 exists.
    m_Versions->setCurrentIndex(0);
}

// The text goes on as UTF-8, exactly as it stands in the combo. The core compares it whole,
// including the leading blank of the list entries.
void COsgrinDlg::OnInstall() { m_Core.InstallPlugin(m_Versions->currentText().toStdString()); }

void COsgrinDlg::OnUninstall() { m_Core.OnUninstall(m_Versions->currentText().toStdString()); }

void COsgrinDlg::OnCreateShortcut() { m_Core.OnCreateShortcut(); }

void COsgrinDlg::OnSetAssociation() { m_Core.OnSetAssociation(); }

void COsgrinDlg::OnRemoveAssociation() { m_Core.OnRemoveAssociation(); }

void COsgrinDlg::OnCheckLatestVersion()
{
    // The lambda holds a guarded pointer to the label and not `this`: when the dialog is destroyed
    // before the answer arrives, the pointer turns null and the text is dropped.
    QPointer<QLabel> label = m_VersionLabel;
    m_Core.OnCheckLatestVersion([label](const std::string& text) {
        if (label)
            label->setText(Q(text));
    });
}

void COsgrinDlg::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}

bool InstallQtTranslation()
{
    if (!qApp)
        return false;
    // The object name marks an earlier success, so a second call installs nothing twice.
    if (qApp->findChild<QTranslator*>(QStringLiteral("qtTranslation")))
        return true;
    auto* translator = new QTranslator(qApp);
    translator->setObjectName(QStringLiteral("qtTranslation"));
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        return true;
    // A translator left behind as a child of the application would be found by the next call and
    // taken for an installed one.
    delete translator;
    return false;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("aboutDialog");
    setWindowTitle(QStringLiteral("关于 Osgrin"));
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    auto* lines = new QVBoxLayout;
    lines->addWidget(new QLabel(QStringLiteral("Osgrin，1.0 版"), this));
    lines->addWidget(new QLabel(QStringLiteral("Veltrin V2.3 插件安装程序"), this));
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(lines, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(buttons);
}
