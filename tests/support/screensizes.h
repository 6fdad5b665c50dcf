#pragma once

// Tests that read what a window manager drew, on screens of the sizes the suite
// supports. The test program runs on one X server; a row for another screen size
// runs the same test again in a program of its own on an X server of that size.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

namespace screensizes {

// The smallest screen the suite supports, and a common large one.
inline const QSize kSmall(1024, 768);
inline const QSize kLarge(1920, 1080);

inline std::string name(const ::testing::TestParamInfo<QSize>& info)
{
    return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
}

// True when this program's screen has `size`. Otherwise runs the current test in
// a program of its own on an X server of that size, reports its failures here, and
// returns false: the caller then returns.
inline bool onScreenOf(const QSize& size)
{
    if (QGuiApplication::primaryScreen()->size() == size)
        return true;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()));
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("xvfb-run"),
              {QStringLiteral("-a"), QStringLiteral("-s"),
               QStringLiteral("-screen 0 %1x%2x24 -nolisten tcp").arg(size.width()).arg(size.height()),
               QCoreApplication::applicationFilePath(), filter});
    const bool finished = run.waitForStarted(30000) && run.waitForFinished(600000);
    const QString output = QString::fromLocal8Bit(run.readAll());
    EXPECT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
    return false;
}

} // namespace screensizes
