// The generated sequences' runner (tests/support/property.h): a case that failed once
// fails the test even when it passes every time it is run again, and a value that could
// not be generated is no failure.

#include "../support/property.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <vector>

namespace {

// Fails the first case that has something to shrink, and never again: a failure that
// depends on timing, as the runner meets it. Run only by the test below, in a process of
// its own, so that the failure it is meant to show is that process's alone.
TEST(GeneratedSequences, DISABLED_FailsOnceThenPasses)
{
    static bool failedOnce = false;
    testenv::checkSequences(50, [] {
        const int steps = *rc::gen::inRange(0, 1000);
        if (steps > 0 && !failedOnce) {
            failedOnce = true;
            RC_FAIL("the window kept the old address after 7 steps");
        }
    });
}

// With no shrinking left (max_shrinks=0), the failing case is run once more only to
// describe it, and passes: the test still fails, with the first failure's own message.
TEST(GeneratedSequences, ACaseThatFailedOnceFailsTheTestWithItsMessage)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RC_PARAMS"), QStringLiteral("max_shrinks=0"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=GeneratedSequences.DISABLED_FailsOnceThenPasses"),
               QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(run.readAll());
    EXPECT_NE(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  FAILED  ] GeneratedSequences.DISABLED_FailsOnceThenPasses")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("the window kept the old address after 7 steps"))) << output.toStdString();
}

// A step that picks one of the open windows when none is open cannot be generated:
// RapidCheck discards that case and generates another, and the test passes.
TEST(GeneratedSequences, AStepThatCouldNotBeGeneratedIsNoFailure)
{
    int discarded = 0;
    int checked = 0;
    testenv::checkSequences(30, [&] {
        const auto windows = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 3));
        if (windows.empty())
            ++discarded;
        const int closed = *rc::gen::elementOf(windows); // throws when there is none
        ++checked;
        RC_ASSERT(closed >= 0 && closed < 3);
    });
    EXPECT_GT(discarded, 0);
    EXPECT_GE(checked, 30);
}

} // namespace
