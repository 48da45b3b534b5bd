#pragma once
// Prompts with Qt dialogs (modal), owned by `parent`. Needs a QApplication.

#include "platform/Prompts.h"

class QWidget;
class QString;

class CQtPrompts : public CPrompts
{
public:
    explicit CQtPrompts(QWidget* parent = nullptr) : m_Parent(parent) {}
    void SetParent(QWidget* parent) { m_Parent = parent; }

    int MessageBox(std::string_view text, std::string_view caption, unsigned type) override;
    bool ColorDialog(COLORREF initial, COLORREF& chosen) override;

    // "desc(*.a;*.b)|*.a;*.b||" to the Qt filter "desc(*.a *.b)" lines.
    static QString ToQtFilter(const std::string& filter);

protected:
    bool ChooseOpenFile(const FileDialogOptions& options, std::string& path) override;
    bool ChooseSaveFile(const FileDialogOptions& options, std::string& path) override;

private:
    QWidget* m_Parent;
};
