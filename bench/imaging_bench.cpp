// The imaging classes against the usual command-line tools, on a 3000 × 2000
// photo-like picture: GIF from 24 bits (cube palette), GIF from an 8-bit picture,
// and JPEG at quality 75 from a ready DIB section. Each figure is the best of
// five runs; the outside programs include their start-up, as a user would see.
#include "imaging/cdibsection.h"
#include "imaging/gif.h"
#include "imaging/minteljpeglibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int kRuns = 5;

// Runs the step kRuns times and keeps the shortest time, since other load on the machine can only
// make a run slower. The first step that returns false ends the measurement with -1.
double bestSeconds(const std::function<bool()>& step)
{
    // Starts far above any real timing, so the first run always replaces it.
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!step())
            return -1;
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that cannot be started or runs past ten minutes makes the wait false. The exit code
    // means something only after a normal exit, so the exit status is checked before it.
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ratio is our time over the tool's, so lower is better: 0.5 s against 2.0 s gives 0.25, which
// still passes a limit of 0.25. The verdict is only printed and does not change the exit code.
void report(const char* what, double ours, double theirs, double allowed)
{
    const double ratio = ours / theirs;
    std::printf("%-32s ours %8.3f s   tool %8.3f s   ratio %5.2f (at most %.2f) %s\n", what, ours, theirs, ratio,
                allowed, ratio <= allowed ? "ok" : "SLOWER");
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object is built, because Qt picks its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString convert = "/usr/bin/convert";
    for (const QString& tool : {convert, QStringLiteral("/usr/bin/gifsicle"), QStringLiteral("/usr/bin/cjpeg")}) {
        if (!QFileInfo(tool).isExecutable()) {
            std::fprintf(stderr, "%s is not installed (imagemagick, gifsicle, libjpeg-turbo-progs)\n", qPrintable(tool));
            return 1;
        }
    }
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };

    // The picture and the cube palette file.
    if (!runTool(convert, {"-seed", "1", "-size", "3000x2000", "plasma:fractal", "-depth", "8", at("in.ppm")}))
        return 1;
    QImage cube(125, 1, QImage::Format_RGB32);
    // The index is read as three base-5 digits with red changing fastest: 37 gives levels 2, 2 and
    // 1 for red, green and blue. All 125 combinations appear once.
    for (int i = 0; i < 125; ++i)
        cube.setPixel(i, 0, qRgb(imaging::GIF::kCubeLevels[i % 5], imaging::GIF::kCubeLevels[(i / 5) % 5],
                                 imaging::GIF::kCubeLevels[i / 25]));
    if (!cube.save(at("cube.ppm")) || !runTool(convert, {at("cube.ppm"), at("cube.gif")}))
        return 1;

    const QImage photo(at("in.ppm"));
    imaging::GIF writer;

    // GIF from 24 bits.
    const double ours24 = bestSeconds([&] { return writer.SaveGIF(photo, platform::FileWriter::UsersName(at("ours24.gif")), false, 0); });
    // One thread and no dithering keep the tool to plain colour mapping onto the cube palette. Its
    // output in.gif is the input of the 8-bit comparison below, so this has to run first.
    const double magick = bestSeconds([&] {
        return runTool(convert, {"-limit", "thread", "1", at("in.ppm"), "-dither", "None", "-remap", at("cube.gif"),
                                 at("in.gif")});
    });
    report("GIF from 24 bits", ours24, magick, 0.25);

    // GIF from an 8-bit picture (the tool's remapped picture).
    QImage indexed(at("in.gif"));
    // The GIF reader may hand back another format; converting here keeps that work out of the
    // timing.
    if (indexed.format() != QImage::Format_Indexed8)
        indexed = indexed.convertToFormat(QImage::Format_Indexed8);
    const double ours8 = bestSeconds([&] { return writer.SaveGIF(indexed, platform::FileWriter::UsersName(at("ours8.gif")), false, 0); });
    const double gifsicle = bestSeconds([&] { return runTool("/usr/bin/gifsicle", {at("in.gif"), "-o", at("theirs8.gif")}); });
    report("GIF from Indexed8", ours8, gifsicle, 1.5);
    std::printf("%-32s ours %lld bytes, gifsicle %lld bytes\n", "  sizes", QFileInfo(at("ours8.gif")).size(),
                QFileInfo(at("theirs8.gif")).size());

    // JPEG at quality 75 from a ready section.
    imaging::cDIBSection section;
    // Filled once before the clock starts, so that only the encoding and writing are measured.
    section.CreateFromPicture(photo);
    const double oursJpeg = bestSeconds([&] { return mIntelJPEGLibrary::WriteJpegFile(section, platform::FileWriter::UsersName(at("ours.jpg")), 75); });
    const double cjpeg = bestSeconds([&] {
        return runTool("/usr/bin/cjpeg", {"-quality", "75", "-outfile", at("theirs.jpg"), at("in.ppm")});
    });
    report("JPEG quality 75", oursJpeg, cjpeg, 1.5);
    std::printf("%-32s %s\n", "  same bytes as cjpeg",
                readAll(at("ours.jpg")) == readAll(at("theirs.jpg")) ? "yes" : "NO");
    return 0;
}
