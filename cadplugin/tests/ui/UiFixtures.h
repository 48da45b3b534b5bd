#pragma once
// Helpers of the palette, data page and application tests: a temporary folder with a
// registry store, and a data record served to the pages as the active drawing's.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "cadplugin/DocData.h"
#include "cadplugin/PageCommon.h"
#include "platform/Clipboard.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"

namespace quillet::test {

class TempStore
{
public:
    TempStore()
    {
        char tmpl[] = "/tmp/quillet-ui-XXXXXX";
        const char* d = mkdtemp(tmpl);
        EXPECT_NE(d, nullptr);
        dir = d ? d : "/tmp";
        EXPECT_TRUE(store.Open(dir + "/registry.db"));
    }
    ~TempStore()
    {
        store.Close();
        std::filesystem::remove_all(dir);
    }
    std::optional<std::uint32_t> Dword(const char* name)
    {
        std::uint32_t v = 0;
        std::uint32_t size = sizeof(v);
        if (store.QueryValue(HKEY_CURRENT_USER, kLimitsKey, name, nullptr, &v, &size) !=
            RegStatus::Success)
            return std::nullopt;
        return v;
    }
    void SetDword(const char* name, std::uint32_t v)
    {
        store.SetValue(HKEY_CURRENT_USER, kLimitsKey, name, REG_DWORD, &v, sizeof(v));
    }

    std::string dir;
    CRegistry store;
};

// Services over one record that stands for the active drawing's.
struct PageWorld {
    PageWorld()
    {
        services.ActiveData = [this] { return active; };
        services.Clipboard = &clipboard;
        services.Prompt = &prompts;
        services.Registry = &temp.store;
        services.Print = [this](std::string_view t) { printed += t; };
    }
    TempStore temp;
    CDocData data;
    CDocData* active = &data;
    CMemoryClipboard clipboard;
    CScriptedPrompts prompts;
    std::string printed;
    CPageServices services;
};

}  // namespace quillet::test
