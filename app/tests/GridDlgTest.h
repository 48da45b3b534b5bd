#pragma once
// Shared pieces of the tests of the grid dialogs: a column of a grid, a modal entry point
// answered from a script, and a fixture with the application and scripted prompts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "app/ListCtrlEx.h"
#include "platform/Prompts.h"

#include "TestApp.h"

namespace griddlgtest {

inline std::vector<std::string> Column(const CListCtrl& grid, int col)
{
    std::vector<std::string> v;
    for (int r = 0; r < grid.GetItemCount(); ++r)
        v.push_back(grid.GetItemText(r, col));
    return v;
}

// Runs a modal entry point and answers it from `script` once it is up; a dialog the script
// leaves open is cancelled, so no test can hang.
inline int RunModal(const std::function<int()>& open, const std::function<void(QDialog&)>& script)
{
    QTimer::singleShot(0, [script] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        script(*dlg);
        if (dlg->isVisible())
            dlg->reject();
    });
    return open();
}

// The application and scripted prompts for each test.
class PromptedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        SetPrompts(&prompts);
    }
    void TearDown() override { SetPrompts(nullptr); }
    CScriptedPrompts prompts;
};

}  // namespace griddlgtest
