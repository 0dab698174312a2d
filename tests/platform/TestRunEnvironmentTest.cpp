#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

// ctest hands every test the environment of tests/CMakeLists.txt, which keeps the run out of the real
// home; SORVANA_TEST_VARIABLES comes first and names the rest. A run started by hand has none of it.
namespace sorvana {
namespace {

TEST(TestRunEnvironment, EveryVariableReachesTheTest) {
    const char* names = std::getenv("SORVANA_TEST_VARIABLES");
    if (!names) GTEST_SKIP() << "not started by ctest";
    std::istringstream words(names);
    int count = 0;
    for (std::string name; words >> name; ++count)
        EXPECT_NE(std::getenv(name.c_str()), nullptr) << name << " did not reach the test";
    EXPECT_GE(count, 5) << names;
}

}  // namespace
}  // namespace sorvana
