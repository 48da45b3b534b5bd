/*
 * Gives the tests one QApplication, scripted prompts, a scripted web site and a registry path that
 * changes with each reset. TestApp() builds on EnsureApp() and then installs the prompts and the
 * site, while an environment registered with the test framework takes them down after the last
 * test. Web workers share the script held in g_Site, so that pointer is read and replaced under
 * g_SiteMutex.
 */
#include "TestApp.h"

#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <chrono>
#include <filesystem>
#include <thread>

#include <QElapsedTimer>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "app/StartView.h"
#include "platform/Registry.h"

namespace {

QApplication* g_App = nullptr;
CScriptedPrompts* g_Prompts = nullptr;
std::shared_ptr<CScriptedHttpGet> g_Site;
std::mutex g_SiteMutex;
int g_RegistryCount = 0;

std::filesystem::path TempDir()
{
    // Made once, on the first call. The process id in the name keeps test programs that run side
    // by side in separate folders.
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("veltrin_app_tests_" + std::to_string(static_cast<long long>(::getpid())));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

class AppEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // Waits for the pool's workers first, so that none is still running when the prompts, the
        // getter factory and the application go.
        if (QCoreApplication::instance())
            QThreadPool::globalInstance()->waitForDone();
        SetPrompts(nullptr);
        SetHttpGetFactory({});
        delete g_Prompts;
        g_Prompts = nullptr;
        delete g_App;
        g_App = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(TempDir(), ec);
    }
};

// Registered during static initialisation, before main() runs the tests; the framework owns the
// object and deletes it.
[[maybe_unused]] ::testing::Environment* const g_Env =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

QApplication& EnsureApp()
{
    if (!QApplication::instance()) {
        // QApplication keeps references to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        if (qgetenv("QT_QPA_PLATFORM").isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        PrepareBrowserEngine();
        g_App = new QApplication(argc, argv);
    }
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

QApplication& TestApp()
{
    static bool ready = false;
    if (!ready) {
        ready = true;
        if (qgetenv("QT_QPA_PLATFORM").isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("VELTRIN_SITE_HOST", "site.test");
        ResetRegistry();
        // Another test file of the program may have made the application already.
        EnsureApp();
        g_Prompts = new CScriptedPrompts;
        SetPrompts(g_Prompts);
        ResetTestSite();
        UseScriptedSite();
    }
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

void UseScriptedSite()
{
    qputenv("VELTRIN_SITE_HOST", "site.test");
    SetHttpGetFactory([]() -> std::unique_ptr<CHttpGet> {
        // Each worker gets a handle on the shared script.
        struct Forward : CHttpGet {
            std::shared_ptr<CScriptedHttpGet> site;
            void Get(const std::string& url, Done done) override { site->Get(url, std::move(done)); }
        };
        auto f = std::make_unique<Forward>();
        // Holding the shared pointer keeps a worker's script alive after ResetTestSite() has put a
        // new one in its place.
        f->site = TestSite();
        return f;
    });
}

void ResetRegistry()
{
    // The number goes up with each call: the first store is registry1.db, the next registry2.db.
    const auto path = TempDir() / ("registry" + std::to_string(++g_RegistryCount) + ".db");
    qputenv("VELTRIN_REGISTRY", QByteArray::fromStdString(path.string()));
}

CScriptedPrompts& TestPrompts()
{
    TestApp();
    SetPrompts(g_Prompts);  // other tests of the program install their own
    return *g_Prompts;
}

std::shared_ptr<CScriptedHttpGet> TestSite()
{
    std::lock_guard<std::mutex> lock(g_SiteMutex);
    return g_Site;
}

void ResetTestSite()
{
    std::lock_guard<std::mutex> lock(g_SiteMutex);
    g_Site = std::make_shared<CScriptedHttpGet>();
}

std::string TempPath(const std::string& name) { return (TempDir() / name).string(); }

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // The condition is tested before the clock, so one that is already true succeeds even with
        // a time-out of 0.
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
