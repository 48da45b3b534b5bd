#pragma once
// What the palette's pages share: the services they call into, the host's keep-focus
// message and the filter that keeps Enter and Escape from closing a page.

#include <QEvent>
#include <QObject>

#include <functional>
#include <string_view>

#include "platform/Prompts.h"
#include "platform/Registry.h"

class CClipboard;

namespace quillet {

class CDocData;

// The host asks a palette window whether it keeps the keyboard focus by sending it this
// event ignored; a page that keeps the focus accepts it.
inline constexpr QEvent::Type kKeepFocusEvent = static_cast<QEvent::Type>(0x7101);

// Everything the pages reach outside themselves. Unset members are skipped: a missing
// picker does nothing, missing prompts and registry fall back to the process-wide ones.
struct CPageServices {
    // The active drawing's record; null while no drawing is open.
    std::function<CDocData*()> ActiveData;
    CClipboard* Clipboard = nullptr;
    CPrompts* Prompt = nullptr;
    CRegistry* Registry = nullptr;
    // Prints on the host's command line.
    std::function<void(std::string_view)> Print;
    // True when the drawing uses the world coordinate system; shows the refusal otherwise.
    std::function<bool()> CheckWorldUcs;
    // Entity picking and point input for an item (base code, index) of the drawing.
    std::function<void(CDocData&, int, int)> PickEntity;
    std::function<void(CDocData&, int, int)> PickPoints;
    // Draws the result drawing on the clipboard into the active drawing.
    std::function<void()> ImportDrawing;

    CDocData* Data() const { return ActiveData ? ActiveData() : nullptr; }
    CPrompts& Prompts() const { return Prompt ? *Prompt : ::Prompts(); }
    CRegistry& Store() const { return Registry ? *Registry : CRegistry::Shared(); }
    void Write(std::string_view text) const
    {
        if (Print)
            Print(text);
    }
};

// Installed on a page: Enter and Escape that reach the page are swallowed, or Enter runs
// the page's default action when it has one.
class CPageKeyFilter : public QObject
{
public:
    explicit CPageKeyFilter(QObject* parent, std::function<void()> onEnter = {})
        : QObject(parent), m_OnEnter(std::move(onEnter))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_OnEnter;
};

// Answers the keep-focus event; false for any other event.
bool AnswerKeepFocus(QEvent* event);

}  // namespace quillet
