// The program's tests run with every check of the sanitizer (the browser engine's tests, which
// need one off, are a program of their own).
#include <gtest/gtest.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
struct Small {
    int a = 0;
};
struct Large : Small {
    int more[32] = {};
};
Small* volatile g_Object = nullptr;

TEST(Sanitizer, ADeleteOfTheWrongSizeIsCaught)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            g_Object = new Large;
            delete g_Object;  // the size of Small, not of the object made
        },
        "new-delete-type-mismatch");
}
#endif

}  // namespace
