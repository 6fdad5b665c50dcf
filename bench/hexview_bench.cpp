// Tamboret's working copy and search set against the system's own tools in one run,
// on big files made for the run in a temporary folder under /tmp (removed afterwards):
//   - Open of a 4 GiB sparse file (64 MiB of data) against cp --sparse=always;
//   - a one-byte Save of a dense 2 GiB file against cp, and a Save As of it to a new
//     file against cp and against cp followed by a flush of the copy (a save that
//     survives a power cut flushes what it wrote);
//   - a 4-byte pattern at the end of the dense 2 GiB file against LC_ALL=C grep -c -F;
//   - Replace All of a 4-byte pattern planted every 64 KiB in a dense 1 GiB file against
//     LC_ALL=C sed 's/WXYZ/ABCD/g' into a new file, on the working copy and through the
//     window (off its thread, behind the progress box).
// Each figure is the best of three runs (the machine is shared), with the page cache
// warm for both sides.
// Run: build/bench/hexview_bench [open] [save] [search] [replace]   (all by default;
// not part of the test command)
#include "hexview/hexfile.h"
#include "hexview/hexsearch.h"
#ifdef VELMORA_HAVE_TAMBORET_WINDOW
#include "hexview/forms/frmeditor.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#endif

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace hexview;

namespace {

constexpr char kPattern[] = "WXYZ"; // the data below never holds these letters

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double best(int runs, const std::function<void()>& setup, const std::function<void()>& work)
{
    double b = 1e30;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        b = std::min(b, seconds(work));
    }
    return b;
}

void run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(-1);
    if (out)
        *out = p.readAllStandardOutput().trimmed();
}

// Bytes 0..63 only, so the pattern's letters never occur by chance.
void fillData(char* buffer, size_t n, std::uint64_t& state)
{
    for (size_t i = 0; i < n; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const std::uint64_t v = state & 0x3F3F3F3F3F3F3F3Full;
        std::memcpy(buffer + i, &v, std::min<size_t>(8, n - i));
    }
}

void makeDense(const QString& path, qint64 size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    std::vector<char> block(8 << 20);
    std::uint64_t state = 88172645463325252ull;
    for (qint64 done = 0; done < size;) {
        const qint64 n = std::min<qint64>(qint64(block.size()), size - done);
        fillData(block.data(), size_t(n), state);
        if (done + n == size)
            std::memcpy(block.data() + n - 4, kPattern, 4);
        done += ::pwrite(fd, block.data(), size_t(n), done);
    }
    ::close(fd);
}

void makeSparse(const QString& path, qint64 size, qint64 dataBytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    (void)::ftruncate(fd, size);
    const qint64 chunk = 1 << 20;
    const qint64 chunks = dataBytes / chunk;
    std::vector<char> block(static_cast<size_t>(chunk));
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (qint64 i = 0; i < chunks; ++i) {
        fillData(block.data(), block.size(), state);
        // spread evenly; the last chunk ends the file
        const qint64 at = i == chunks - 1 ? size - chunk : i * (size / chunks);
        (void)::pwrite(fd, block.data(), size_t(chunk), at);
    }
    ::close(fd);
}

void warm(const QString& path)
{
    run(QStringLiteral("cat"), {path}); // the output goes nowhere; the file is in the page cache
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef VELMORA_HAVE_TAMBORET_WINDOW
    QApplication app(argc, argv);
#endif
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QStringList cases;
    for (int i = 1; i < argc; ++i)
        cases << QString::fromLocal8Bit(argv[i]);
    const auto wanted = [&](const char* name) { return cases.isEmpty() || cases.contains(QLatin1String(name)); };
    QTemporaryDir folder(QStringLiteral("/tmp/hexview-bench-XXXXXX"));
    if (!folder.isValid())
        return 1;
    const QString sparse = folder.filePath(QStringLiteral("sparse4g.bin"));
    const QString dense = folder.filePath(QStringLiteral("dense2g.bin"));
    const QString target = folder.filePath(QStringLiteral("copy.bin"));
    const auto clear = [&] { QFile::remove(target); };
    std::printf("files in %s\n\n", qPrintable(folder.path()));
    std::printf("| case | tool | tool time | Tamboret | ratio | goal |\n|---|---|---|---|---|---|\n");

    if (wanted("open")) {
        makeSparse(sparse, qint64(4) << 30, qint64(64) << 20);
        warm(sparse);
        const double cp = best(3, clear, [&] {
            run(QStringLiteral("cp"), {QStringLiteral("--sparse=always"), sparse, target});
        });
        clear();
        HexFile file;
        // The working copy before goes outside the clock, as cp's target does.
        const double open = best(3, [&] { file.close(); }, [&] { (void)file.open(sparse); });
        std::printf("| Open, 4 GiB sparse (64 MiB data) | cp --sparse=always | %.3f s | %.3f s | %.2fx cp's time "
                    "| <= 1.25x |\n",
                    cp, open, open / cp);
        file.close();
#ifdef VELMORA_HAVE_TAMBORET_WINDOW
        // Through the window, as the user opens it: page, labels and window messages
        // included, and the file open before it let go inside the clock.
        frmEditor window;
        window.show();
        (void)window.OpenSequence(sparse);
        const double windowOpen = best(3, {}, [&] { (void)window.OpenSequence(sparse); });
        std::printf("| Open through the window, 4 GiB sparse (another file open before) | cp --sparse=always | %.3f s "
                    "| %.3f s | %.2fx cp's time | <= 1.25x |\n",
                    cp, windowOpen, windowOpen / cp);
#endif
        QFile::remove(sparse);
    }
    if (wanted("replace")) {
        const QString planted = folder.filePath(QStringLiteral("planted1g.bin"));
        const qint64 total = qint64(1) << 30;
        makeDense(planted, total);
        {
            const int fd = ::open(QFile::encodeName(planted).constData(), O_WRONLY | O_CLOEXEC);
            for (qint64 at = 4096; fd >= 0 && at + 4 <= total; at += 65536)
                (void)!::pwrite(fd, kPattern, 4, at);
            if (fd >= 0)
                ::close(fd);
        }
        warm(planted);
        const QString out = folder.filePath(QStringLiteral("sed.bin"));
        const double sed = best(3, [&] { QFile::remove(out); }, [&] {
            run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("LC_ALL=C sed 's/WXYZ/ABCD/g' \"$1\" > \"$2\""),
                                       QStringLiteral("sh"), planted, out});
        });
        QFile::remove(out);
        HexFile copy;
        const HexSearch::Pattern pattern = HexSearch::makePattern(QString::fromLatin1(kPattern), HexSearch::TextExact);
        qint64 count = 0;
        // Each run replaces in a fresh working copy: the copy is made outside the clock.
        const double ours = best(3, [&] { (void)copy.open(planted); }, [&] {
            count = HexSearch::replaceAll(copy, pattern, QByteArray("ABCD"));
        });
        copy.close();
        std::printf("| Replace All, 1 GiB dense, %lld occurrences | LC_ALL=C sed s///g > new file | %.3f s | %.3f s "
                    "| %.2fx sed's speed | |\n",
                    static_cast<long long>(count), sed, ours, sed / ours);
#ifdef VELMORA_HAVE_TAMBORET_WINDOW
        frmEditor window;
        window.show();
        // The changes of one run are dropped at the next open's question.
        platform::setMessageHook([](const platform::MessageRequest&) { return platform::MsgAnswer::No; });
        const double windowed = best(3, [&] { (void)window.OpenSequence(planted); }, [&] {
            count = window.ReplaceAll(HexSearch::toHexPairs(kPattern), HexSearch::toHexPairs("ABCD"), 0);
        });
        std::printf("| Replace All through the window (progress box, off its thread), 1 GiB dense, %lld occurrences "
                    "| LC_ALL=C sed s///g > new file | %.3f s | %.3f s | %.2fx sed's speed | |\n",
                    static_cast<long long>(count), sed, windowed, sed / windowed);
#endif
        QFile::remove(planted);
    }
    if (!wanted("save") && !wanted("search"))
        return 0;

    makeDense(dense, qint64(2) << 30);
    warm(dense);
    HexFile file;
    (void)file.open(dense);
    const qint64 size = file.size();
    if (wanted("save")) {
        const double cp = best(3, clear, [&] { run(QStringLiteral("cp"), {dense, target}); });
        const double cpSync = best(3, clear, [&] {
            run(QStringLiteral("cp"), {dense, target});
            run(QStringLiteral("sync"), {QStringLiteral("--data"), target});
        });
        clear();
        // Save: the one byte goes back into the file that was opened.
        bool saved = true;
        const double save = best(3, {}, [&] {
            (void)file.write(size / 2, "!", 1);
            saved = saved && file.saveTo(platform::FileWriter::UsersName(dense)).ok;
        });
        // Save As: the whole file written anew and flushed under another name.
        const double saveAs = best(3, clear, [&] {
            (void)file.write(size / 2, "?", 1);
            saved = saved && file.saveTo(platform::FileWriter::UsersName(target)).ok;
        });
        clear();
        std::printf("| one-byte Save, 2 GiB dense%s | cp | %.3f s | %.3f s | %.2fx cp's speed | >= 0.8x |\n",
                    saved ? "" : " (A SAVE FAILED)", cp, save, cp / save);
        std::printf("| one-byte Save As to a new file, 2 GiB dense | cp | %.3f s | %.3f s | %.2fx cp's speed | |\n",
                    cp, saveAs, cp / saveAs);
        std::printf("| one-byte Save As to a new file, 2 GiB dense | cp + sync --data | %.3f s | %.3f s | %.2fx its "
                    "speed | |\n",
                    cpSync, saveAs, cpSync / saveAs);
    }
    if (wanted("search")) {
        QByteArray grepSaid;
        const double grep = best(3, {}, [&] {
            run(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("-F"), QString::fromLatin1(kPattern),
                                         dense},
                &grepSaid);
        });
        const HexSearch::Pattern pattern = HexSearch::makePattern(HexSearch::toHexPairs(kPattern), HexSearch::HexBytes);
        qint64 hit = 0;
        const double ours = best(3, {}, [&] { hit = HexSearch::findFrom(file, pattern, 1); });
        std::printf("| 4-byte search to the end, 2 GiB dense (found at %lld of %lld; grep counted %s) | grep -c -F "
                    "| %.3f s | %.3f s | %.2fx grep's speed | >= 0.5x |\n",
                    static_cast<long long>(hit), static_cast<long long>(size), grepSaid.constData(), grep, ours,
                    grep / ours);
    }
    QFile::remove(dense);
    return 0;
}
