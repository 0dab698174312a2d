// The main of every test binary: Google Test, with Qt's warnings failing the test that caused them.
#include <gtest/gtest.h>

#include "support/QtWarnings.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    sorvana::test::failOnQtWarnings();
    return RUN_ALL_TESTS();
}
