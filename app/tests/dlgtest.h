#pragma once
// Shared pieces of the settings dialogs' tests: the application object, a registry store
// in a folder of its own, scripted prompts, and closing a modal dialog from inside exec().

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "model/RegDefaults.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include "TestApp.h"

namespace dlgtest {

// Application, scripted prompts and an empty registry store for each test.
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::EnsureApp();
        SetPrompts(&prompts);
        char tmpl[] = "/tmp/veltrin-dlg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_TRUE(store.Open(dir + "/registry.db"));
    }
    void TearDown() override
    {
        SetPrompts(nullptr);
        store.Close();
        std::filesystem::remove_all(dir);
    }

    // A value under the settings key as text ("" when missing); REG_SZ read up to its zero.
    std::string RegText(const char* name)
    {
        std::uint8_t buf[256];
        std::uint32_t size = sizeof buf;
        if (store.QueryValue(HKEY_CURRENT_USER, kSettingsKey, name, nullptr, buf, &size) !=
            RegStatus::Success)
            return "";
        std::string s = Utf16LeBytesToUtf8(buf, size);
        return s.substr(0, s.find('\0'));
    }
    std::size_t RegCount() { return store.ValueNames(HKEY_CURRENT_USER, kSettingsKey).size(); }

    CScriptedPrompts prompts;
    CRegistry store;
    std::string dir;
};

// Runs `open` (which shows a modal dialog) while `act` is given the dialog once it is up.
// A dialog that `act` leaves open is rejected, so the test never blocks.
template <class Dlg>
void WhileModal(const std::function<void()>& open, const std::function<void(Dlg&)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<Dlg*>(w);
            if (d && d->isVisible()) {
                timer->stop();
                act(*d);
                if (d->isVisible())
                    d->reject();
                return;
            }
        }
    });
    timer->start();
    open();
    timer->stop();
    delete timer;
}

}  // namespace dlgtest
