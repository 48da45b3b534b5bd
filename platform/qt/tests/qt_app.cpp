/*
 * Creates the shared QApplication on the first TestApp call and deletes it in a global test
 * environment's TearDown.
 */
#include "qt_app.h"

#include <gtest/gtest.h>

namespace {

QApplication* g_App = nullptr;

// Deletes the application after the last test, while Qt is still whole.
class AppEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        delete g_App;
        g_App = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment* const g_Env =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

QApplication& TestApp()
{
    // QApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "platform_qt_tests";
    static char* argv[] = {name, nullptr};
    if (!g_App) {
        // A platform already set in the environment wins.
        if (qgetenv("QT_QPA_PLATFORM").isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        g_App = new QApplication(argc, argv);
    }
    return *g_App;
}
