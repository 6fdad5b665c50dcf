#include "platform/webview/renderermemory.h"

#include "platform/core/textfile.h"

#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>
#include <csignal>
#include <utility>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kLookEveryMs = 250;

// Whether `pid` is still one of this program's own processes (the engine's renderers
// descend from it): a process gone since its number was told may have given it to another.
bool isOurs(qint64 pid)
{
    const qint64 self = ::getpid();
    for (int depth = 0; depth < 8 && pid > 1; ++depth) {
        QByteArray line;
        if (!TextFile::readBytes(QStringLiteral("/proc/%1/stat").arg(pid), line, nullptr, 4096))
            return false;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        pid = fields.size() > 1 ? fields.at(1).toLongLong() : 0;
        if (pid == self)
            return true;
    }
    return false;
}

} // namespace

RendererMemory::RendererMemory(QWebEnginePage& page, qint64 bound)
    : QObject(&page), page_(page), bound_(bound), timer_(new QTimer(this))
{
    // The page is told stopped once the engine knows its renderer ended: a load asked
    // for before then would be lost with it.
    connect(&page_, &QWebEnginePage::renderProcessTerminated, this, [this] {
        const qint64 resident = std::exchange(ended_, 0);
        if (resident > 0)
            emit stopped(resident);
    });
    timer_->setInterval(kLookEveryMs);
    connect(timer_, &QTimer::timeout, this, &RendererMemory::look);
    timer_->start();
}

RendererMemory& RendererMemory::of(QWebEnginePage& page)
{
    if (auto* watcher = page.findChild<RendererMemory*>(QString(), Qt::FindDirectChildrenOnly))
        return *watcher;
    return *new RendererMemory(page, kBound);
}

void RendererMemory::allowDocument(qint64 characters)
{
    bound_ = kBound + kBytesPerCharacter * std::max<qint64>(characters, 0);
}

qint64 RendererMemory::residentBytes(qint64 pid)
{
    if (pid <= 0)
        return -1;
    // statm: sizes in pages; the second is what is resident.
    QByteArray sizes;
    if (!TextFile::readBytes(QStringLiteral("/proc/%1/statm").arg(pid), sizes, nullptr, 256))
        return -1;
    const QList<QByteArray> fields = sizes.split(' ');
    bool ok = false;
    const qint64 pages = fields.size() > 1 ? fields.at(1).trimmed().toLongLong(&ok) : 0;
    return ok ? pages * qint64(::sysconf(_SC_PAGESIZE)) : -1;
}

QString RendererMemory::reason(qint64 residentBytes, qint64 bound)
{
    const auto mb = [](qint64 bytes) { return bytes / (1024 * 1024); };
    return QStringLiteral("The page was stopped: it took %1 MB of memory, more than the %2 MB a page may take.")
        .arg(mb(residentBytes))
        .arg(mb(bound));
}

void RendererMemory::look()
{
    const qint64 pid = page_.renderProcessPid();
    const qint64 resident = residentBytes(pid);
    if (resident <= bound_ || !isOurs(pid))
        return;
    // The renderer is the engine's own child process of this page's site: ending it
    // frees its memory at once, where a stop or another load would wait for it.
    if (ended_ == 0 && ::kill(pid_t(pid), SIGKILL) == 0)
        ended_ = resident;
}

} // namespace platform
