// One QApplication for the widget tests, made before any test runs.

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Registered while globals are initialised, this environment creates the QApplication before the
// first test runs and deletes it after the last.
class QtAppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Static because QApplication keeps references to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "quillet_ui_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            m_App = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_App;
        m_App = nullptr;
    }

private:
    QApplication* m_App = nullptr;
};

const auto* const g_Env = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace
