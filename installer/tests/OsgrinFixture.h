#pragma once
// The set-up shared by the installer's tests: a folder of the test's own holding the
// registry store, scripted prompts and web site, and settings for a 64-bit system.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "installer/Osgrin.h"
#include "platform/HttpGet.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"

class OsgrinFixture : public ::testing::Test
{
protected:
    // The test's folder is the temporary folder's prefix + process id + test name; makeDir
    // creates it before the store is opened.
    OsgrinFixture(std::string prefix, std::string folder, bool makeDir)
        : m_Prefix(std::move(prefix)), m_Folder(std::move(folder)), m_MakeDir(makeDir)
    {
    }

    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              (m_Prefix + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        if (m_MakeDir)
            std::filesystem::create_directories(dir);
        ASSERT_TRUE(store.Open((dir / "registry.db").string()));
        settings.folder = m_Folder;
        settings.system64 = true;
        settings.desktopDir = (dir / "desk").string();
        settings.dataHome = (dir / "data").string();
        settings.configHome = (dir / "config").string();
        settings.siteHost = "127.0.0.1:9";
    }
    void TearDown() override
    {
        store.Close();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    CRegistry store;
    CScriptedPrompts prompts;
    CScriptedHttpGet http;
    COsgrinSettings settings;

private:
    std::string m_Prefix;
    std::string m_Folder;
    bool m_MakeDir;
};
