/*
 * Puts the shared rules of file dialogs and message boxes around the few calls an implementation
 * supplies, and provides two implementations that need no screen. OpenFileDialog and
 * SaveFileDialog fill in the start folder, call the virtual Choose functions and remember the
 * folder of an accepted file. AppMessageBox adds caption and icon before calling MessageBox.
 * Prompts hands out the object last given to SetPrompts, or the headless one. The scripted prompts
 * record a request first and then take an answer from the queue of its kind, falling back to the
 * default button or a cancel.
 */
#include "platform/Prompts.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/FilePath.h"

namespace {

std::mutex g_TitleMutex;
std::string g_AppTitle = "Veltrin";

// Answers without showing anything.
class CHeadlessPrompts : public CPrompts
{
public:
    int MessageBox(std::string_view, std::string_view, unsigned type) override
    {
        return DefaultButton(type);
    }
    bool ColorDialog(COLORREF, COLORREF&) override { return false; }

protected:
    bool ChooseOpenFile(const FileDialogOptions&, std::string&) override { return false; }
    bool ChooseSaveFile(const FileDialogOptions&, std::string&) override { return false; }
};

CHeadlessPrompts g_Headless;
std::atomic<CPrompts*> g_Prompts{nullptr};

}  // namespace

int DefaultButton(unsigned type)
{
    // Only the low four bits choose the buttons, so the icon does not matter: MB_YESNO |
    // MB_ICONWARNING is 0x34, masks to 0x4 and gives IDNO.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
    }
}

std::string SaveFileName(const std::string& chosen, const std::string& defaultExt)
{
    if (chosen.empty() || defaultExt.empty())
        return chosen;
    // Only the file name is searched for a dot, because a dot in a folder must not count:
    // "v1.2/result" with "xls" becomes "v1.2/result.xls", while "result.txt" stays as it is.
    if (BaseName(chosen).find('.') != std::string::npos)
        return chosen;
    return chosen + "." + defaultExt;
}

std::string ReplaceQuestion(const std::string& path)
{
    return BaseName(path) + " 已存在。\n要替换它吗？";
}

FileDialogOptions CPrompts::StartIn(const FileDialogOptions& options) const
{
    FileDialogOptions o = options;
    if (o.initialDir.empty())
        o.initialDir = m_strLastFolder;
    return o;
}

bool CPrompts::OpenFileDialog(const FileDialogOptions& options, std::string& path)
{
    std::string chosen;
    // `path` and the remembered folder change only after a real choice, so a cancelled dialog
    // leaves both as they were.
    if (!ChooseOpenFile(StartIn(options), chosen) || chosen.empty())
        return false;
    path = chosen;
    m_strLastFolder = DirName(chosen);
    return true;
}

bool CPrompts::SaveFileDialog(const FileDialogOptions& options, std::string& path)
{
    FileDialogOptions o = StartIn(options);
    // Each No goes round again. A scripted run still ends, because an empty save queue counts as a
    // cancel.
    for (;;) {
        std::string chosen;
        if (!ChooseSaveFile(o, chosen) || chosen.empty())
            return false;
        // The question is about the name that will be written, extension included.
        const std::string name = SaveFileName(chosen, options.defaultExt);
        std::error_code ec;
        // The error_code form reports a failed check as "does not exist" instead of throwing. Any
        // answer but IDYES keeps the file, including the default IDNO.
        if (std::filesystem::exists(name, ec) &&
            AppMessageBox(ReplaceQuestion(name), MB_YESNO | MB_ICONWARNING) != IDYES) {
            // The next round starts from the refused name, extension included, so the user can
            // edit it rather than begin again.
            o.initialDir = DirName(name);
            o.initialName = BaseName(name);
            continue;
        }
        path = name;
        m_strLastFolder = DirName(name);
        return true;
    }
}

int CPrompts::AppMessageBox(std::string_view text, unsigned type)
{
    // Tests the icon bits alone, so MB_YESNO (0x4) becomes 0x34 and a type that already names an
    // icon is left unchanged.
    if ((type & MB_ICONMASK) == 0)
        type |= MB_ICONWARNING;
    return MessageBox(text, AppTitle(), type);
}

void SetAppTitle(std::string_view title)
{
    std::lock_guard<std::mutex> lock(g_TitleMutex);
    g_AppTitle = std::string(title);
}

std::string AppTitle()
{
    std::lock_guard<std::mutex> lock(g_TitleMutex);
    return g_AppTitle;
}

CPrompts& Prompts()
{
    // One atomic load, so the pointer tested is the pointer used. The object is not owned here and
    // must outlive its use.
    CPrompts* p = g_Prompts.load();
    return p ? *p : g_Headless;
}

void SetPrompts(CPrompts* prompts) { g_Prompts.store(prompts); }

void CScriptedPrompts::QueueButton(int button)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Buttons.push_back(button);
}

void CScriptedPrompts::QueueOpenFile(std::optional<std::string> path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_OpenFiles.push_back(std::move(path));
}

void CScriptedPrompts::QueueSaveFile(std::optional<std::string> path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_SaveFiles.push_back(std::move(path));
}

void CScriptedPrompts::QueueColor(std::optional<COLORREF> color)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Colors.push_back(color);
}

int CScriptedPrompts::MessageBox(std::string_view text, std::string_view caption, unsigned type)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Shown s{Kind::MessageBox, std::string(text), std::string(caption), type, {}, 0};
    // Recorded before the queue is looked at, so a box answered by default is listed too.
    m_Shown.push_back(std::move(s));
    if (m_Buttons.empty())
        return DefaultButton(type);
    const int b = m_Buttons.front();
    m_Buttons.pop_front();
    return b;
}

namespace {
// Takes the next scripted answer; the caller holds the mutex. A nullopt or empty entry is used up
// and counts as a cancel, and `path` is written only on success.
bool TakeFile(std::deque<std::optional<std::string>>& q, std::string& path)
{
    if (q.empty())
        return false;
    std::optional<std::string> a = std::move(q.front());
    q.pop_front();
    if (!a || a->empty())
        return false;
    path = *a;
    return true;
}
}  // namespace

bool CScriptedPrompts::ChooseOpenFile(const FileDialogOptions& options, std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Shown.push_back({Kind::OpenFile, {}, {}, 0, options, 0});
    return TakeFile(m_OpenFiles, path);
}

bool CScriptedPrompts::ChooseSaveFile(const FileDialogOptions& options, std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Shown.push_back({Kind::SaveFile, {}, {}, 0, options, 0});
    return TakeFile(m_SaveFiles, path);
}

bool CScriptedPrompts::ColorDialog(COLORREF initial, COLORREF& chosen)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Shown.push_back({Kind::Color, {}, {}, 0, {}, initial});
    if (m_Colors.empty())
        return false;
    const std::optional<COLORREF> c = m_Colors.front();
    m_Colors.pop_front();
    if (!c)
        return false;
    // Keeps the low 24 bits, so a queued 0xFF112233 comes back as 0x112233.
    chosen = *c & 0xFFFFFFu;
    return true;
}

std::vector<CScriptedPrompts::Shown> CScriptedPrompts::ShownPrompts() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Shown;
}

std::vector<std::string> CScriptedPrompts::Messages() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> out;
    for (const Shown& s : m_Shown)
        if (s.kind == Kind::MessageBox)
            out.push_back(s.text);
    return out;
}

void CScriptedPrompts::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Buttons.clear();
    m_OpenFiles.clear();
    m_SaveFiles.clear();
    m_Colors.clear();
    m_Shown.clear();
}
