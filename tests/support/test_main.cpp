// Test main for headless tests: what every test process shares.

#include "support/test_environment.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    lumbra::test::prepareTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
