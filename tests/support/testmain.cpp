// Test entry point shared by the suite's test programs: a QApplication for widget
// tests, an isolated suite root and settings folder, and a message-box hook that
// fails a test instead of hanging on a modal box nobody can answer (the charset
// question too).
#include "tests/support/charsetanswers.h"
#include "tests/support/testenv.h"

#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // CTest also starts the program to list its tests, without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    testenv::isolate(home.path());
    QApplication app(argc, argv);
    platform::setMessageHook([](const platform::MessageRequest& request) {
        ADD_FAILURE() << "unexpected message box: " << request.title.toStdString() << ": "
                      << request.text.toStdString();
        return platform::MsgAnswer::Cancel;
    });
    testenv::failOnCharsetQuestion();
    return RUN_ALL_TESTS();
}
