// The program as a user starts it: the browser engine of its start page says nothing on
// standard error unless asked to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/tests/CommandOutput.h"

namespace {

namespace fs = std::filesystem;

#ifdef VELTRIN_PROGRAM
// What the program printed on standard error from its start to its quitting (by its test
// command file), started with a scratch home and `extra` in its environment.
std::string StartUpErrors(const std::string& extra)
{
    const fs::path dir = fs::temp_directory_path() / ("veltrin_startup_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(dir / "script") << "quit\n";
    const std::string d = dir.string();
    CommandOutput(
        "cd '" + d + "' && (env -i PATH=/usr/bin:/bin HOME='" + d + "' XDG_RUNTIME_DIR='" + d +
        "/runtime' XDG_CONFIG_HOME='" + d + "/config' VELTRIN_REGISTRY='" + d +
        "/registry.db' VELTRIN_SITE_HOST=127.0.0.1:9 VELTRIN_TEST_SCRIPT='" + d +
        "/script' QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=0 " +
        extra + " timeout 120 '" VELTRIN_PROGRAM "' 2>'" + d + "/errors' >/dev/null)");
    std::ifstream in(dir / "errors");
    std::stringstream text;
    text << in.rdbuf();
    fs::remove_all(dir);
    return text.str();
}

TEST(StartUp, TheBrowserEngineKeepsItsDiagnosticsUnlessAskedFor)
{
    const std::string quiet = StartUpErrors("");
    EXPECT_EQ(quiet.find("qt.webenginecontext"), std::string::npos) << quiet;
    EXPECT_EQ(quiet.find("Sandboxing"), std::string::npos) << quiet;
    EXPECT_EQ(quiet.find(":ERROR:"), std::string::npos) << quiet;
    EXPECT_NE(quiet.find("script: quit"), std::string::npos) << quiet;  // it did start and quit

    const std::string asked = StartUpErrors("QT_LOGGING_RULES=qt.webenginecontext.info=true");
    EXPECT_NE(asked.find("qt.webenginecontext"), std::string::npos) << asked;
}
#endif

}  // namespace
