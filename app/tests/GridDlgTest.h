#pragma once
// Shared pieces of the tests of the grid dialogs: a column of a grid, a modal entry point
// answered from a script, and a fixture with the application and scripted prompts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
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

// The columns whose caption, drawn as the header draws it, reaches into the button frame at
// either side of its section or beyond: clipped sideways.
inline std::vector<int> ColumnsWithClippedCaptions(CListCtrl& list)
{
    std::vector<int> clipped;
    CHeaderCtrlEx& header = list.HeaderCtrl();
    for (int c = 0; c < list.GetColumnCount(); ++c) {
        const QString text = header.model()->headerData(c, Qt::Horizontal).toString();
        const int w = header.sectionSize(c);
        if (w <= 4) {
            clipped.push_back(c);
            continue;
        }
        QImage img(w, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            p.setFont(header.CaptionFont());
            p.setPen(Qt::black);
            p.drawText(QRect(0, 6, w, img.height() - 6), Qt::AlignHCenter | Qt::AlignTop, text);
        }
        bool ink = false;
        for (int y = 0; y < img.height() && !ink; ++y)
            for (int x : {0, 1, w - 2, w - 1})
                ink = ink || img.pixelColor(x, y) != Qt::white;
        if (ink)
            clipped.push_back(c);
    }
    return clipped;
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
