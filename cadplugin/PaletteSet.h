#pragma once
// The plug-in's dockable palette set with its one palette, the palette's content (a tab
// control with the data, settings and help pages) and the file that keeps the set's
// position from one run of the host to the next.

#include <QDockWidget>
#include <QTabWidget>
#include <QWidget>

#include <array>
#include <string>

#include "cadplugin/PageCommon.h"

class QDomElement;
class QLabel;
class QMainWindow;

namespace quillet {

class CDataDlg;
class CSetDlg;
class CReadDlg;

// Tab control with up to 16 registered pages.
class CTabSheet : public QTabWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxPages = 16;
    explicit CTabSheet(QWidget* parent = nullptr);

    // False when 16 pages are registered already.
    bool AddPage(const QString& title, QWidget* page, int dialogId);
    // Puts the registered pages on their tabs and shows the first one.
    void Show();
    int GetCurSel() const { return currentIndex(); }
    int PageCount() const { return m_nNumOfPages; }

private:
    std::array<QString, kMaxPages> m_Title;
    std::array<QWidget*, kMaxPages> m_pPages{};
    std::array<int, kMaxPages> m_IDD{};
    int m_nNumOfPages = 0;
    int m_nCurrentPage = 0;
};

// The palette's content: the tab control and a text line below it.
class CMyPaletteChildDlg : public QWidget
{
    Q_OBJECT
public:
    CMyPaletteChildDlg(const CPageServices& services, QWidget* parent = nullptr);
    ~CMyPaletteChildDlg() override;

    CTabSheet* TabSheet() const { return m_Tab; }
    CDataDlg* DataPage() const { return m_DataDlg; }
    CSetDlg* SettingsPage() const { return m_SetDlg; }
    CReadDlg* HelpPage() const { return m_ReadDlg; }
    QLabel* TextLine() const { return m_Text; }

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnTabChanged(int index);

    CTabSheet* m_Tab = nullptr;  // 113
    CDataDlg* m_DataDlg = nullptr;
    CSetDlg* m_SetDlg = nullptr;
    CReadDlg* m_ReadDlg = nullptr;
    QLabel* m_Text = nullptr;
};

class CMyPaletteSet;

class CMyPalette : public QWidget
{
    Q_OBJECT
public:
    CMyPalette(const QString& name, const CPageServices& services, QWidget* parent = nullptr);
    ~CMyPalette() override;

    CMyPaletteChildDlg* ChildDlg() const { return m_ChildDlg; }
    // The host may take the keyboard focus only while the set floats.
    bool CanFrameworkTakeFocus() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    CMyPaletteChildDlg* m_ChildDlg = nullptr;
};

// Where the set was: docked on a side of the main window or floating, and its geometry.
struct PalettePosition {
    bool Floating = false;
    Qt::DockWidgetArea Area = Qt::LeftDockWidgetArea;
    int X = 0;
    int Y = 0;
    int Width = 288;
    int Height = 600;
    friend bool operator==(const PalettePosition&, const PalettePosition&) = default;
};

// Name of the position file in the host's roamable folder, and of its document element.
inline constexpr const char* kPositionFileName = "VeltrinPosition.xml";
inline constexpr const char* kPositionElement = "QUILLET";

class CMyPaletteSet : public QDockWidget
{
    Q_OBJECT
public:
    static constexpr int kMinWidth = 288;
    static constexpr int kMinHeight = 450;
    static constexpr int kMaxWidth = 400;
    static constexpr int kMaxHeight = 1000;

    CMyPaletteSet(const QString& title, QMainWindow* mainWindow, QWidget* parent = nullptr);
    ~CMyPaletteSet() override;

    QSize GetMinimumSize() const { return {kMinWidth, kMinHeight}; }
    QSize GetMaximumSize() const { return {kMaxWidth, kMaxHeight}; }

    // The set holds one palette.
    void AddPalette(CMyPalette* palette);
    CMyPalette* Palette() const { return m_Palette; }
    QMainWindow* MainWindow() const { return m_MainWindow; }

    // Docks the set on `area` of the main window (floating when there is none).
    void DockOn(Qt::DockWidgetArea area);
    PalettePosition Position() const;
    void ApplyPosition(const PalettePosition& pos);

    // The set's own part of the position file, inside the document element.
    void SavePosition(QDomElement& element) const;
    // False with `error` set, and nothing changed, when the element holds no valid position.
    bool LoadPosition(const QDomElement& element, std::string& error);

private:
    QMainWindow* m_MainWindow;
    CMyPalette* m_Palette = nullptr;
};

// The position file's text for a position, and back. Parsing is false with `error` set
// for a file that is not XML, has no "QUILLET" element (the document element or one of
// its children, in any case) or holds no valid position.
QByteArray PositionDocument(const PalettePosition& pos);
bool ParsePositionDocument(const QByteArray& text, PalettePosition& pos, std::string& error);

// The position file: `folder` + "VeltrinPosition.xml".
std::string PositionFilePath(const std::string& folder);
// Restores the set's position from the file. A missing file changes nothing silently; a
// file that cannot be read or holds no valid position changes nothing and sets `error`.
bool RestorePalettePosition(CMyPaletteSet& set, const std::string& path, std::string& error);
// Writes the file (replacing it only when complete); false with `error` set on failure.
bool SavePalettePosition(const CMyPaletteSet& set, const std::string& path, std::string& error);

}  // namespace quillet
