// Palette set, palette, its content with the tab control, and the position file.

#include "cadplugin/PaletteSet.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QResizeEvent>
#include <QSaveFile>

#include <algorithm>

#include "cadplugin/DataPage.h"
#include "cadplugin/HelpPage.h"
#include "cadplugin/SettingsPage.h"

namespace quillet {

// Builds the dockable palette set around a tabbed set of pages and keeps its position in an XML
// file. CMyPaletteSet holds a CMyPalette, which holds the CMyPaletteChildDlg that creates the
// pages and hands the shared services to the data and settings pages. Saving runs from Position
// through AppendPosition into the file. Restoring parses the text, checks it in ReadPosition and
// only then moves the set through ApplyPosition, so a rejected file leaves the set where it was.
// The focus answer and the key filter at the top serve the pages as well.
bool AnswerKeepFocus(QEvent* event)
{
    if (event->type() != kKeepFocusEvent)
        return false;
    event->accept();
    return true;
}

// Returning true ends the event's delivery, so Enter is swallowed whether or not an action is set.
// Only key presses are caught; releases and other keys take the normal route.
bool CPageKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_OnEnter)
                m_OnEnter();
            return true;
        }
        if (key == Qt::Key_Escape)
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- tab control ----

CTabSheet::CTabSheet(QWidget* parent) : QTabWidget(parent) {}

// Only records the page; it gets its tab when Show runs. The three arrays share one index, so they
// must be filled together. A null page is refused as well.
bool CTabSheet::AddPage(const QString& title, QWidget* page, int dialogId)
{
    if (m_nNumOfPages >= kMaxPages || !page)
        return false;
    m_Title[m_nNumOfPages] = title;
    m_pPages[m_nNumOfPages] = page;
    m_IDD[m_nNumOfPages] = dialogId;
    ++m_nNumOfPages;
    return true;
}

void CTabSheet::Show()
{
    // Starting at count() lets Show run again after further AddPage calls: with three tabs present
    // and a fourth page registered, only index 3 is added.
    for (int i = count(); i < m_nNumOfPages; ++i)
        addTab(m_pPages[i], m_Title[i]);
    m_nCurrentPage = 0;
    if (m_nNumOfPages > 0)
        setCurrentIndex(0);
}

// ---- palette content ----

CMyPaletteChildDlg::CMyPaletteChildDlg(const CPageServices& services, QWidget* parent) : QWidget(parent)
{
    m_Tab = new CTabSheet(this);
    m_Tab->setObjectName("tab113");
    // The pages are created without a parent. Adding them to the tab control in Show gives them
    // one, and with it an owner that deletes them.
    m_DataDlg = new CDataDlg(services);
    m_SetDlg = new CSetDlg(services);
    m_ReadDlg = new CReadDlg();
    m_Tab->AddPage(QString::fromUtf8("  获取数据  "), m_DataDlg, 103);
    m_Tab->AddPage(QString::fromUtf8("  设置  "), m_SetDlg, 105);
    m_Tab->AddPage(QString::fromUtf8("  简要说明  "), m_ReadDlg, 104);
    m_Tab->Show();
    // Connected after Show, so that adding the first tab does not already trigger a refresh.
    connect(m_Tab, &QTabWidget::currentChanged, this, &CMyPaletteChildDlg::OnTabChanged);

    m_Text = new QLabel(QString::fromUtf8("Veltrin 边坡数据拾取"), this);
    m_Text->setAlignment(Qt::AlignCenter);
    installEventFilter(new CPageKeyFilter(this));
}

CMyPaletteChildDlg::~CMyPaletteChildDlg() = default;

// Index 0 is the data page because the constructor registers it first; changing that order means
// changing this test.
void CMyPaletteChildDlg::OnTabChanged(int index)
{
    // The data page shows limits applied on the settings page from its next refresh on.
    if (index == 0)
        m_DataDlg->RefreshPage();
}

bool CMyPaletteChildDlg::event(QEvent* e) { return AnswerKeepFocus(e) || QWidget::event(e); }

void CMyPaletteChildDlg::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int cx = e->size().width();
    const int cy = e->size().height();
    // At a height of 600 the tabs run from 5 to 575 and the text line from 578 to 598, so the two
    // do not overlap.
    m_Tab->setGeometry(5, 5, std::max(0, cx - 10), std::max(0, cy - 30));
    m_Text->setGeometry(5, cy - 22, std::max(0, cx - 10), 20);
}

// ---- palette ----

CMyPalette::CMyPalette(const QString& name, const CPageServices& services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    setWindowTitle(name);
    m_ChildDlg = new CMyPaletteChildDlg(services, this);
    m_ChildDlg->setGeometry(0, 0, width(), height());
}

CMyPalette::~CMyPalette() = default;

// Relies on the dock widget being the direct parent, which AddPalette brings about. With no
// parent, or one of another type, the cast gives null and the answer is false.
bool CMyPalette::CanFrameworkTakeFocus() const
{
    const auto* set = qobject_cast<const QDockWidget*>(parentWidget());
    return set && set->isFloating();
}

void CMyPalette::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_ChildDlg->setGeometry(0, 0, e->size().width(), e->size().height());
}

// ---- palette set ----

CMyPaletteSet::CMyPaletteSet(const QString& title, QMainWindow* mainWindow, QWidget* parent)
    : QDockWidget(title, parent ? parent : mainWindow), m_MainWindow(mainWindow)
{
    setObjectName("VeltrinPaletteSet");
    setMinimumSize(GetMinimumSize());
    setMaximumSize(GetMaximumSize());
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setGeometry(0, 0, 288, 600);
}

CMyPaletteSet::~CMyPaletteSet() = default;

// setWidget makes the set the palette's parent, so the set deletes it, and CanFrameworkTakeFocus
// can find the set through parentWidget.
void CMyPaletteSet::AddPalette(CMyPalette* palette)
{
    m_Palette = palette;
    setWidget(palette);
}

void CMyPaletteSet::DockOn(Qt::DockWidgetArea area)
{
    if (m_MainWindow) {
        setFloating(false);
        m_MainWindow->addDockWidget(area, this);
    } else {
        setFloating(true);
    }
}

// Without a main window the set counts as floating. Area then keeps its default, left, so the
// saved file still has the dock name that ReadPosition requires even of a floating set.
PalettePosition CMyPaletteSet::Position() const
{
    PalettePosition pos;
    pos.Floating = isFloating() || !m_MainWindow;
    if (m_MainWindow && !pos.Floating) {
        // dockWidgetArea takes a non-const pointer although it only looks the widget up, hence the
        // cast.
        const Qt::DockWidgetArea area = m_MainWindow->dockWidgetArea(const_cast<CMyPaletteSet*>(this));
        if (area != Qt::NoDockWidgetArea)
            pos.Area = area;
    }
    const QRect g = geometry();
    pos.X = g.x();
    pos.Y = g.y();
    pos.Width = g.width();
    pos.Height = g.height();
    return pos;
}

// The size is brought into the allowed range here and not while parsing: a stored 250 x 1200
// becomes 288 x 1000. When docking, X and Y are ignored because the main window places the set.
void CMyPaletteSet::ApplyPosition(const PalettePosition& pos)
{
    const int w = std::clamp(pos.Width, kMinWidth, kMaxWidth);
    const int h = std::clamp(pos.Height, kMinHeight, kMaxHeight);
    if (pos.Floating || !m_MainWindow) {
        // Floating comes first because it turns the set into a window of its own, for which
        // setGeometry takes screen coordinates.
        setFloating(true);
        setGeometry(pos.X, pos.Y, w, h);
    } else {
        DockOn(pos.Area);
        resize(w, h);
    }
}

namespace {

constexpr const char* kSetElement = "PaletteSet";
constexpr int kCoordLimit = 1000000;

struct AreaName {
    Qt::DockWidgetArea area;
    const char* name;
};
constexpr AreaName kAreas[] = {
    {Qt::LeftDockWidgetArea, "left"},
    {Qt::RightDockWidgetArea, "right"},
    {Qt::TopDockWidgetArea, "top"},
    {Qt::BottomDockWidgetArea, "bottom"},
};

// Both bounds are allowed values, and value changes only on success. Spaces around the number are
// accepted, but "12px" is not.
bool IntAttribute(const QDomElement& e, const char* name, int lower, int upper, int& value)
{
    if (!e.hasAttribute(name))
        return false;
    bool ok = false;
    const int v = e.attribute(name).trimmed().toInt(&ok);
    if (!ok || v < lower || v > upper)
        return false;
    value = v;
    return true;
}

void AppendPosition(QDomElement& parent, const PalettePosition& pos)
{
    // The element must be created by the document that parent belongs to, so that document is
    // fetched from parent itself.
    QDomElement e = parent.ownerDocument().createElement(kSetElement);
    e.setAttribute("floating", pos.Floating ? 1 : 0);
    // Area is expected to be one of the four sides in the table; for a combined or empty value no
    // dock attribute would be written, and ReadPosition would reject the result.
    for (const AreaName& a : kAreas)
        if (a.area == pos.Area)
            e.setAttribute("dock", a.name);
    e.setAttribute("x", pos.X);
    e.setAttribute("y", pos.Y);
    e.setAttribute("width", pos.Width);
    e.setAttribute("height", pos.Height);
    parent.appendChild(e);
}

}  // namespace

void CMyPaletteSet::SavePosition(QDomElement& element) const { AppendPosition(element, Position()); }

namespace {

// Collects the values in a local position and copies it to out only after the last check, so a
// failure leaves out as it was. The first invalid value decides the error text.
bool ReadPosition(const QDomElement& element, PalettePosition& out, std::string& error)
{
    const QDomElement e = element.firstChildElement(kSetElement);
    if (e.isNull()) {
        error = "没有 PaletteSet 元素";
        return false;
    }
    PalettePosition pos;
    int floating = 0;
    if (!IntAttribute(e, "floating", 0, 1, floating)) {
        error = "floating 值无效";
        return false;
    }
    pos.Floating = floating == 1;
    const QString dock = e.attribute("dock");
    bool known = false;
    // The comparison is exact, so "Left" is refused, although the name of the enclosing element
    // may be in any case.
    for (const AreaName& a : kAreas)
        if (dock == QLatin1String(a.name)) {
            pos.Area = a.area;
            known = true;
        }
    if (!known) {
        error = "dock 值无效";
        return false;
    }
    // Coordinates may be negative, as on a screen to the left of the main one. The size limits
    // here only weed out nonsense: width 0 fails, while 250 passes and is raised to 288 by
    // ApplyPosition.
    if (!IntAttribute(e, "x", -kCoordLimit, kCoordLimit, pos.X) ||
        !IntAttribute(e, "y", -kCoordLimit, kCoordLimit, pos.Y) ||
        !IntAttribute(e, "width", 1, kCoordLimit, pos.Width) ||
        !IntAttribute(e, "height", 1, kCoordLimit, pos.Height)) {
        error = "位置或大小值无效";
        return false;
    }
    out = pos;
    return true;
}

// The document element when it is named "QUILLET" in any case, else its first direct
// child of that name.
QDomElement QuilletElement(const QDomDocument& doc)
{
    const QDomElement root = doc.documentElement();
    const auto named = [](const QDomElement& e) {
        return e.tagName().compare(QLatin1String(kPositionElement), Qt::CaseInsensitive) == 0;
    };
    // An empty document gives a null root, which is returned as it is; callers test isNull for
    // both that and a missing element.
    if (root.isNull() || named(root))
        return root;
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (named(c))
            return c;
    return {};
}

}  // namespace

bool CMyPaletteSet::LoadPosition(const QDomElement& element, std::string& error)
{
    PalettePosition pos;
    if (!ReadPosition(element, pos, error))
        return false;
    ApplyPosition(pos);
    return true;
}

// Gives the same layout as SavePalettePosition, but from a plain position, with no widget needed.
QByteArray PositionDocument(const PalettePosition& pos)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(kPositionElement);
    doc.appendChild(root);
    AppendPosition(root, pos);
    return doc.toByteArray();
}

namespace {

// doc belongs to the caller because element only refers into its tree; a document local to this
// function would be gone before the element is read.
bool ParseToElement(const QByteArray& text, QDomDocument& doc, QDomElement& element, std::string& error)
{
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(text, &message, &line, &column)) {
        error = "不是有效的 XML（第" + std::to_string(line) + "行：" + message.toStdString() + "）";
        return false;
    }
    element = QuilletElement(doc);
    if (element.isNull()) {
        error = "没有 QUILLET 元素";
        return false;
    }
    return true;
}

}  // namespace

bool ParsePositionDocument(const QByteArray& text, PalettePosition& pos, std::string& error)
{
    QDomDocument doc;
    QDomElement element;
    return ParseToElement(text, doc, element, error) && ReadPosition(element, pos, error);
}

// Nothing is put between the two parts, so folder must end with a separator: "C:/data/" gives
// "C:/data/VeltrinPosition.xml".
std::string PositionFilePath(const std::string& folder) { return folder + kPositionFileName; }

// False has two meanings, which the caller tells apart by error: empty for a missing file, filled
// for one that cannot be used. That is why error is cleared first.
bool RestorePalettePosition(CMyPaletteSet& set, const std::string& path, std::string& error)
{
    error.clear();
    const QString file = QString::fromStdString(path);
    if (!QFileInfo::exists(file))
        return false;
    QFile f(file);
    // Larger than any position file: refused before it is read.
    constexpr qint64 kMaxSize = 64 * 1024;
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxSize) {
        error = "面板位置文件无法读取：" + path;
        return false;
    }
    // The bound limits the read even if the file has grown since its size was checked.
    const QByteArray text = f.read(kMaxSize);
    QDomDocument doc;
    QDomElement element;
    std::string why;
    // The reason is gathered in why, so that the message can name the path first. LoadPosition
    // runs only after the text has parsed.
    if (!ParseToElement(text, doc, element, why) || !set.LoadPosition(element, why)) {
        error = "面板位置文件无效：" + path + "，" + why;
        return false;
    }
    return true;
}

bool SavePalettePosition(const CMyPaletteSet& set, const std::string& path, std::string& error)
{
    error.clear();
    QDomDocument doc;
    QDomElement root = doc.createElement(kPositionElement);
    if (root.isNull()) {
        error = "无法建立 QUILLET 元素";
        return false;
    }
    doc.appendChild(root);
    set.SavePosition(root);
    const QString file = QString::fromStdString(path);
    // QSaveFile does not create folders, so missing ones are made first; if that fails, the open
    // below fails and reports it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    // The steps depend on this order: commit puts the new file in place of the old one and is
    // reached only after opening and writing succeeded. On an earlier failure, the previous file
    // stays.
    if (!out.open(QIODevice::WriteOnly) || out.write(doc.toByteArray()) < 0 || !out.commit()) {
        error = "面板位置文件无法写入：" + path;
        return false;
    }
    return true;
}

}  // namespace quillet
