#pragma once
// The plug-in application: its command that opens the palette, its two menu items, and
// the document reactor that keeps the palette on the active drawing's data.

#include <QPointer>

#include <memory>
#include <string>

#include "cadhost/Host.h"
#include "cadplugin/PageCommon.h"
#include "cadplugin/PaletteSet.h"

namespace quillet {

class CDocData;
class CQuilletApp;

inline constexpr const char* kCommandGroup = "Quillet";
inline constexpr const char* kCommandGlobalName = "_slope";
inline constexpr const char* kCommandLocalName = "vtn";
inline constexpr const char* kMenuPopupName = "Ruvelo软件";
inline constexpr const char* kPaletteMenuLabel = "&Veltrin";
inline constexpr const char* kHomePageMenuLabel = "边坡主页";

// Follows the opening, switching and closing of drawings.
class CDocReactor : public cadhost::DocManagerReactor
{
public:
    // Attaches itself to `docs` when there is one.
    CDocReactor(CQuilletApp& app, cadhost::DocManager* docs);
    ~CDocReactor() override;
    CDocReactor(const CDocReactor&) = delete;
    CDocReactor& operator=(const CDocReactor&) = delete;

    static const char* ClassName() { return "CDocReactor"; }
    bool IsAttached() const { return m_bAttached; }
    void Detach();

    void DocumentActivated(cadhost::Document* doc) override;
    void DocumentToBeDestroyed(cadhost::Document* doc) override;

private:
    CQuilletApp& m_App;
    cadhost::DocManager* m_Docs;
    bool m_bAttached = false;
};

class CQuilletApp
{
public:
    CQuilletApp();
    ~CQuilletApp();
    CQuilletApp(const CQuilletApp&) = delete;
    CQuilletApp& operator=(const CQuilletApp&) = delete;

    // The host's load and unload messages; 1 when handled.
    int On_kInitAppMsg(cadhost::Host* host);
    int On_kUnloadAppMsg();
    void RegisterServerComponents() {}

    // The command "vtn" ("_slope"): opens the palette, or shows it again.
    void OnSlopeCommand();
    void AddPaletteMenuItem();
    void AddHomePageMenuItem();
    // Rebuilds the data page for the active drawing when the palette exists.
    void RefreshDataPage();
    // Shows the active drawing's limits on the settings page when the palette exists.
    void RefreshSettingsPage();
    // Saves the position file and hides the set when it exists.
    void HidePaletteSet();

    // The active drawing's record; null while no drawing is open.
    CDocData* ActiveDocData();
    CDocData* DocData(cadhost::Document* doc);

    cadhost::Host* Host() const { return m_Host; }
    CDocReactor* Reactor() const { return m_Reactor.get(); }
    CMyPaletteSet* PaletteSet() const { return m_PaletteSet.data(); }
    CMyPalette* Palette() const { return m_Palette.data(); }
    // What the pages call. Members set before the load (pickers, import, prompts, registry,
    // clipboard) are kept across unload and load; the load adds the active drawing, the
    // command line and, when none was given, a clipboard and prompts of its own.
    CPageServices& Services() { return m_Services; }

    // Address opened by the home-page menu item; the maker's home page unless set.
    void SetHomePage(std::string url) { m_HomePage = std::move(url); }
    const std::string& HomePage() const { return m_HomePage; }
    // The position file in the host's roamable folder.
    std::string PositionFile() const;

private:
    void AddMenuItem(const std::string& label, const std::string& macro);
    void Print(std::string_view text);
    void WireServices();

    cadhost::Host* m_Host = nullptr;
    std::unique_ptr<cadhost::DocDataManager<CDocData>> m_DocData;
    std::unique_ptr<CDocReactor> m_Reactor;
    QPointer<CMyPaletteSet> m_PaletteSet;
    QPointer<CMyPalette> m_Palette;
    CPageServices m_Services;
    std::unique_ptr<CClipboard> m_OwnClipboard;
    std::unique_ptr<CPrompts> m_OwnPrompts;
    std::string m_HomePage;
    bool m_WiredInput = false;  // the load wired the picking and the import
};

// The plug-in's one application object.
CQuilletApp& TheApp();

}  // namespace quillet
