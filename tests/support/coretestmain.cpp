// Test entry point of the programs that test logic without a screen: a
// QCoreApplication and an isolated suite root and settings folder. They link no
// widgets, so a test that needs one does not build here.
#include "tests/support/isolate.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    testenv::isolate(home.path());
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
