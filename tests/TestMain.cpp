// Entry of every test program. The UI tests need a QApplication, which their own
// fixture creates; the core tests need nothing but GoogleTest.
#include <gtest/gtest.h>

#ifdef RUNEL_TEST_MAIN_HOOK
int RunelTestMain(int argc, char** argv);
#endif

int main(int argc, char** argv) {
#ifdef RUNEL_TEST_MAIN_HOOK
    return RunelTestMain(argc, argv);
#else
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
#endif
}
