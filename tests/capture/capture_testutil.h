/*
 * Runs the capture frame with its surroundings replaced by members of a fixture. context() builds
 * callbacks that answer from those members and write down what the frame asked for, so a test sets
 * an answer, acts on the frame and then reads the record. The folders made in SetUp must exist
 * before start() builds the frame on them.
 */
#pragma once

// A capture frame on temporary folders, a fixed clock, scripted file dialogs, a
// recording printer and (where wanted) a fake screen.

#include "capture/capturecontext.h"
#include "capture/frmscreencapture.h"
#include "capture/mdiform1.h"

#include "tests/support/testenv.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

class CaptureFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath("root/Temp");
        QDir(home.path()).mkpath("install");
        QDir(home.path()).mkpath("config");
    }

    CaptureContext context()
    {
        CaptureContext c;
        c.installFolder = home.filePath("install");
        c.suiteRoot = home.filePath("root");
        c.settings = platform::SettingsStore(home.filePath("config"));
        // The callbacks hold the fixture's address and read its members when called, so a test can
        // change the time or the screen after the frame has started.
        c.clock = [this] { return now; };
        c.grabScreen = [this] { return screen; };
        c.chooseOpenFile = [this](QWidget*, const QStringList& filters, const QString& start) {
            openFilters = filters;
            dialogStart = start;
            return nextOpen;
        };
        c.chooseSaveFile = [this](QWidget*, const QStringList& filters, const QString& start) {
            saveFilters = filters;
            dialogStart = start;
            return nextSave;
        };
        c.printPicture = [this](const QImage& picture) {
            printed.append(picture);
            return printFailure;
        };
        return c;
    }

    MDIForm1& start()
    {
        frame = std::make_unique<MDIForm1>(context());
        frame->show();
        frame->pictureWindow();
        return *frame;
    }

    // Valid only after start(), since it dereferences the frame.
    frmScreenCapture& window() { return *frame->pictureWindow(); }

    platform::SettingsStore settings() const { return platform::SettingsStore(home.filePath("config")); }
    QString rootPath(const QString& relative) const { return QDir(home.filePath("root")).filePath(relative); }

    QTemporaryDir home;
    QDateTime now = QDateTime(QDate(2026, 1, 2), QTime(12, 0, 0, 990));
    QImage screen;
    // Left unset, the dialog answers without a choice.
    std::optional<CaptureContext::FileChoice> nextOpen;
    std::optional<CaptureContext::FileChoice> nextSave;
    QStringList openFilters;
    QStringList saveFilters;
    QString dialogStart;
    QList<QImage> printed;
    QString printFailure;
    // Declared last and so destroyed first, while the members its callbacks use still exist.
    std::unique_ptr<MDIForm1> frame;
};

// A picture whose every pixel differs from its neighbours, so a shift shows.
inline QImage patternPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // One step right adds 37 to red and one step down adds 11, modulo 256, so direct neighbours
    // cannot match.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 7 + y * 53) % 256, (x * y) % 256));
    return image;
}
