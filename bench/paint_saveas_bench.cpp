// The picture editor's File › Save As of a 48-megapixel picture (8000 × 6000)
// as JPEG (at the slider's quality, 100) and as a bitmap, each through the
// window's own command from the moment the name is chosen until the window
// shows the saved file, against ImageMagick writing the same picture in the
// same run: `convert in.ppm -quality 100 out.jpg` and `convert in.ppm out.bmp`.
// The editor holds the picture as a photo reaches it: opened by the host from
// the camera's JPEG file.
// Run it offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/paint_saveas_bench
// Each figure is the best of three runs; `convert` includes its start-up and the
// reading of its input.
#include "picture/editorcanvas.h"
#include "picture/form1.h"
#include "picture/picturedialogs.h"
#include "picture/picturehost.h"

#include "platform/core/folders.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double bestSeconds(const std::function<bool()>& step, int runs = 3)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!step())
            return -1;
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (qEnvironmentVariableIsSet("BENCH_EACH"))
            std::fprintf(stderr, "  run %d: %.3f s\n", i + 1, seconds);
        best = std::min(best, seconds);
    }
    return best;
}

class QuietHost : public picture::PictureHost {
public:
    QString programTitle() const override { return QStringLiteral("Velmora"); }
    ActiveChild activeChild() const override { return ActiveChild::None; }
    void pasteIntoDocument(const QImage&) override {}
    void embedIntoDocument(const QString&, const QImage&) override {}
    void setBackground(const QImage&) override {}
    void openBrowserWindow(const QString&, const QString&) override {}
    void popupPlugs(const QPoint&) override {}
    void popupHelp(const QPoint&) override {}
    void editorClosed() override {}
};

// Save As answered with a name and a filter at once.
class ChosenName : public picture::PictureDialogs {
public:
    bool openFile(QWidget*, picture::FileDialogSettings&) override { return false; }
    bool saveFile(QWidget*, picture::FileDialogSettings& settings) override
    {
        settings.fileName = name;
        settings.filterIndex = filter;
        return true;
    }
    bool chooseColour(QWidget*, QColor&) override { return false; }
    bool chooseFont(QWidget*, QFont&, QColor&) override { return false; }

    QString name;
    int filter = 1;
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    qputenv("VELMORA_HOME", dir.filePath("root").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    QApplication app(argc, argv);
    if (!QFileInfo("/usr/bin/convert").isExecutable()) {
        std::fprintf(stderr, "needs /usr/bin/convert (imagemagick)\n");
        return 1;
    }
    platform::setMessageHook([](const platform::MessageRequest& request) {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return platform::MsgAnswer::Ok;
    });
    QDir().mkpath(platform::Folders::suitePath("Temp"));
    // A photo-like picture of 48 megapixels: smooth gradients under sensor-like
    // noise, which a photo's JPEG spends most of its bytes on.
    QImage photo(8000, 6000, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            const auto c = [noise](int v) { return std::clamp(v + noise, 0, 255); };
            row[x] = qRgb(c((x / 32 + y / 48) & 255), c((y / 24 + x / 40) & 255), c(((x + y) / 56) & 255));
        }
    }
    const QString ppm = dir.filePath("in.ppm");
    photo.save(ppm, "PPM");
    picture::EditorCanvas::writeBitmap(photo, platform::FileWriter::UsersName(platform::Folders::suitePath("Temp/default.bmp")));
    const QString camera = dir.filePath("camera.jpg");
    photo.save(camera, "JPEG", 92);
    photo = QImage();

    QuietHost host;
    ChosenName dialogs;
    picture::Form1 form(host, dialogs);
    if (form.canvas().size() != QSize(8000, 6000)) {
        std::fprintf(stderr, "the 8000x6000 picture did not load\n");
        return 1;
    }
    // As a photo reaches it: opened from the camera's JPEG file by the host.
    if (!form.openPicture(camera)) {
        std::fprintf(stderr, "the camera's JPEG did not open\n");
        return 1;
    }
    if (qEnvironmentVariableIsSet("BENCH_SHOWN")) {
        form.resize(1000, 700);
        form.show();
        QCoreApplication::processEvents();
    }
    int n = 0;
    const auto saveAs = [&](int filter, const char* type) {
        dialogs.filter = filter;
        dialogs.name = dir.filePath(QStringLiteral("saved%1.%2").arg(n++).arg(QLatin1String(type)));
        form.mnuFileSaveAs_Click();
        form.waitForWrites();
        return form.windowTitle() == dialogs.name && QFileInfo(dialogs.name).size() > 0;
    };
    const auto convert = [&](const QStringList& arguments) {
        QProcess process;
        process.start("/usr/bin/convert", arguments);
        return process.waitForFinished(300000) && process.exitCode() == 0;
    };
    const double jpeg = bestSeconds([&] { return saveAs(1, "jpg"); });
    const double convertJpeg = bestSeconds([&] { return convert({ppm, "-quality", "100", dir.filePath("c.jpg")}); });
    const double bmp = bestSeconds([&] { return saveAs(3, "bmp"); });
    const double convertBmp = bestSeconds([&] { return convert({ppm, dir.filePath("c.bmp")}); });
    std::printf("8000x6000 Save As JPG (quality 100) %.3f s, convert -quality 100 %.3f s, ratio %.2f\n", jpeg,
                convertJpeg, jpeg / convertJpeg);
    std::printf("8000x6000 Save As BMP %.3f s, convert to BMP %.3f s, ratio %.2f\n", bmp, convertBmp,
                bmp / convertBmp);
    return jpeg < 0 || bmp < 0 || convertJpeg < 0 || convertBmp < 0 ? 1 : 0;
}
