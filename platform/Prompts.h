#pragma once
// Prompts: message boxes, file dialogs and the colour dialog behind one interface.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Color.h"

// Message box buttons and icons (combine one of each).
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xf,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xf0,
};
// Answers.
enum : int { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };

struct FileDialogOptions {
    std::string title;
    std::string initialName;  // may be a pattern such as "*.xls"
    // Without the dot. A save dialog adds it when the chosen name has none; an open dialog
    // opens the file chosen, whatever its name.
    std::string defaultExt;
    // Pairs of description and patterns: "导出结果文件(*.xls)|*.xls||".
    std::string filter;
    // Empty: the folder of the file last chosen in a dialog of these prompts (none yet: the
    // working folder).
    std::string initialDir;
};

// The name a save dialog's choice is written under: `chosen` with ".ext" added when its file
// name has no extension.
std::string SaveFileName(const std::string& chosen, const std::string& defaultExt);
// The question before an existing file is replaced.
std::string ReplaceQuestion(const std::string& path);

class CPrompts
{
public:
    virtual ~CPrompts() = default;

    // Returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO, IDRETRY).
    virtual int MessageBox(std::string_view text, std::string_view caption, unsigned type) = 0;
    // True with the path of the file chosen, exactly as chosen; false when cancelled or
    // confirmed with an empty name.
    bool OpenFileDialog(const FileDialogOptions& options, std::string& path);
    // True with the path to write: the name chosen with the default extension added when it
    // has none. When a file of that name exists the user is asked first; No shows the dialog
    // again.
    bool SaveFileDialog(const FileDialogOptions& options, std::string& path);
    // True with the chosen colour; false when cancelled.
    virtual bool ColorDialog(COLORREF initial, COLORREF& chosen) = 0;

    // The application's message box: the application title as caption, and a warning icon
    // when `type` names none.
    int AppMessageBox(std::string_view text, unsigned type = MB_OK);

protected:
    // The dialogs themselves: the name as the user gave it; false when cancelled. They ask
    // nothing more (no question before replacing a file).
    virtual bool ChooseOpenFile(const FileDialogOptions& options, std::string& path) = 0;
    virtual bool ChooseSaveFile(const FileDialogOptions& options, std::string& path) = 0;

private:
    std::string m_strLastFolder;  // folder of the file last chosen
    FileDialogOptions StartIn(const FileDialogOptions& options) const;
};

// Caption of AppMessageBox; "Veltrin" unless set.
void SetAppTitle(std::string_view title);
std::string AppTitle();

// Process-wide prompts used by code without a window of its own. Without one set, a
// headless implementation answers every message box with its default button (IDOK, or
// IDCANCEL when there is one) and cancels every dialog.
CPrompts& Prompts();
void SetPrompts(CPrompts* prompts);  // null restores the headless one

// Scripted prompts for tests: answers come from queues, everything shown is recorded.
// An empty queue answers like the headless prompts, so no test ever blocks.
class CScriptedPrompts : public CPrompts
{
public:
    enum class Kind { MessageBox, OpenFile, SaveFile, Color };
    struct Shown {
        Kind kind;
        std::string text;     // message box text
        std::string caption;  // message box caption
        unsigned type = 0;    // message box type
        FileDialogOptions file;
        COLORREF initialColor = 0;
    };

    void QueueButton(int button);
    void QueueOpenFile(std::optional<std::string> path);  // nullopt: cancelled
    void QueueSaveFile(std::optional<std::string> path);
    void QueueColor(std::optional<COLORREF> color);

    int MessageBox(std::string_view text, std::string_view caption, unsigned type) override;
    bool ColorDialog(COLORREF initial, COLORREF& chosen) override;

    std::vector<Shown> ShownPrompts() const;
    // Texts of the message boxes shown, in order.
    std::vector<std::string> Messages() const;
    void Clear();

protected:
    bool ChooseOpenFile(const FileDialogOptions& options, std::string& path) override;
    bool ChooseSaveFile(const FileDialogOptions& options, std::string& path) override;

private:
    mutable std::mutex m_Mutex;
    std::deque<int> m_Buttons;
    std::deque<std::optional<std::string>> m_OpenFiles;
    std::deque<std::optional<std::string>> m_SaveFiles;
    std::deque<std::optional<COLORREF>> m_Colors;
    std::vector<Shown> m_Shown;
};

// Default answer of a message box of `type` when nobody answers.
int DefaultButton(unsigned type);
