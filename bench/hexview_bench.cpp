// Tamboret's working copy and search against the system's own tools, on big files
// made for the run in a temporary folder under /tmp (removed afterwards):
//   a 4 GiB sparse file holding 64 MiB of data, a dense 512 MiB file and a dense
//   1 GiB file. Open, Last Page, 10,000 page reads and a one-byte Save are set
//   against cp into the same folder (dd bs=512000 reported); a 4-byte pattern at the
//   end against LC_ALL=C grep -c -F (grep -obUaP reported).
// Run: build/bench/hexview_bench   (not part of the test command)
#include "hexview/hexfile.h"
#include "hexview/hexsearch.h"
#include "hexview/pagemath.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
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

// The fastest of `runs` runs: the machine is shared, the best run is the fairest.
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
    ::ftruncate(fd, size);
    const qint64 chunk = 1 << 20;
    const qint64 chunks = dataBytes / chunk;
    std::vector<char> block(static_cast<size_t>(chunk));
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (qint64 i = 0; i < chunks; ++i) {
        fillData(block.data(), block.size(), state);
        // spread evenly; the last chunk ends the file with the pattern
        const qint64 at = i == chunks - 1 ? size - chunk : i * (size / chunks);
        if (i == chunks - 1)
            std::memcpy(block.data() + chunk - 4, kPattern, 4);
        ::pwrite(fd, block.data(), size_t(chunk), at);
    }
    ::close(fd);
}

struct Row {
    QString name;
    double cp = 0, cpSync = 0, dd = 0, open = 0, browse = 0, save = 0;
};

Row copyBench(const QString& name, const QString& src, const QString& folder, bool ddOnce)
{
    Row r;
    r.name = name;
    const QString target = QDir(folder).filePath(QStringLiteral("copy.bin"));
    const auto clear = [&] { QFile::remove(target); };
    r.cp = best(3, clear, [&] { run(QStringLiteral("cp"), {src, target}); });
    // cp followed by a flush of the copy: what a save that survives a power cut costs.
    r.cpSync = best(3, clear, [&] {
        run(QStringLiteral("cp"), {src, target});
        run(QStringLiteral("sync"), {QStringLiteral("--data"), target});
    });
    // HEXVIEW_BENCH_QUICK=1 leaves dd out (it writes the sparse file's holes in full).
    if (qEnvironmentVariableIsEmpty("HEXVIEW_BENCH_QUICK"))
        r.dd = best(ddOnce ? 1 : 3, clear, [&] {
        run(QStringLiteral("dd"), {QStringLiteral("if=") + src, QStringLiteral("of=") + target,
                                   QStringLiteral("bs=512000"), QStringLiteral("status=none")});
    });
    clear();
    HexFile file;
    // The working copy before is removed outside the clock, as cp's target is.
    r.open = best(3, [&] { file.close(); }, [&] { file.open(src); });
    const qint64 size = file.size();
    char page[320];
    r.browse = seconds([&] {
        file.read(PageMath::lastPage(size), page, sizeof page);
        for (int i = 0; i < 10000; ++i)
            file.read(1 + qint64(i) * (size - 320) / 9999, page, sizeof page);
    });
    r.save = best(3, clear, [&] {
        file.write(size / 2, "!", 1);
        file.saveTo(target);
    });
    clear();
    return r;
}

struct SearchRow {
    QString name;
    double grepCount = 0, grepOffsets = 0, ours = 0;
    qint64 hit = 0;
    QByteArray grepSaid;
};

SearchRow searchBench(const QString& name, const QString& src)
{
    SearchRow r;
    r.name = name;
    r.grepCount = best(3, {}, [&] {
        run(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("-F"), QString::fromLatin1(kPattern), src},
            &r.grepSaid);
    });
    r.grepOffsets = best(1, {}, [&] {
        run(QStringLiteral("grep"), {QStringLiteral("-obUaP"), QString::fromLatin1(kPattern), src});
    });
    HexFile file;
    file.open(src);
    const HexSearch::Pattern pattern = HexSearch::makePattern(HexSearch::toHexPairs(kPattern), HexSearch::HexBytes);
    r.ours = best(3, {}, [&] { r.hit = HexSearch::findFrom(file, pattern, 1); });
    return r;
}

} // namespace

int main()
{
    QTemporaryDir folder(QStringLiteral("/tmp/hexview-bench-XXXXXX"));
    if (!folder.isValid())
        return 1;
    const QString sparse = folder.filePath(QStringLiteral("sparse4g.bin"));
    const QString dense512 = folder.filePath(QStringLiteral("dense512m.bin"));
    const QString dense1g = folder.filePath(QStringLiteral("dense1g.bin"));
    std::printf("making files in %s ...\n", qPrintable(folder.path()));
    makeSparse(sparse, qint64(4) << 30, qint64(64) << 20);
    makeDense(dense512, qint64(512) << 20);

    std::printf("\n| file | cp | cp + sync | dd bs=512000 | Open | Last Page + 10,000 pages | one-byte Save | Open vs cp "
                "| Open + browse vs cp | Save vs cp | Save vs cp + sync |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& r : {copyBench(QStringLiteral("4 GiB sparse (64 MiB data)"), sparse, folder.path(), true),
                         copyBench(QStringLiteral("512 MiB dense"), dense512, folder.path(), false)}) {
        std::printf("| %s | %.3f s | %.3f s | %.3f s | %.3f s | %.4f s | %.3f s | %.2fx | %.2fx | %.2fx | %.2fx |\n",
                    qPrintable(r.name), r.cp, r.cpSync, r.dd, r.open, r.browse, r.save, r.cp / r.open,
                    r.cp / (r.open + r.browse), r.cp / r.save, r.cpSync / r.save);
    }
    QFile::remove(dense512);
    makeDense(dense1g, qint64(1) << 30);
    std::printf("\n| file | grep -c -F | grep -obUaP | FindDown (4 bytes at the end) | vs grep -c -F | found at |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const SearchRow& r : {searchBench(QStringLiteral("1 GiB dense"), dense1g),
                               searchBench(QStringLiteral("4 GiB sparse"), sparse)}) {
        std::printf("| %s | %.3f s | %.3f s | %.3f s | %.2fx | %lld (grep: %s) |\n", qPrintable(r.name), r.grepCount,
                    r.grepOffsets, r.ours, r.grepCount / r.ours, static_cast<long long>(r.hit), r.grepSaid.constData());
    }
    return 0;
}
