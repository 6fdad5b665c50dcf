#include "pagewizards/tidypasschild.h"

#include <QDataStream>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace htmleditor::TidyPassChild {

namespace {

constexpr quint32 kMagic = 0x56545031; // "VTP1"

TidyPassResult cancelledResult()
{
    TidyPassResult result;
    result.status = -1;
    result.cancelled = true;
    result.messages.append(0, 0, 0, QByteArrayLiteral("The check was cancelled: the code is as it was."));
    return result;
}

} // namespace

QByteArray encode(const TidyPassResult& result)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << qint32(result.status) << result.hasOutput << result.cancelled << result.output
        << result.utf8Output << qint64(result.messages.size());
    for (qsizetype row = 0; row < result.messages.size(); ++row)
        out << qint32(result.messages.level(row)) << qint32(result.messages.line(row))
            << qint32(result.messages.column(row)) << result.messages.text(row).toUtf8();
    return bytes;
}

std::optional<TidyPassResult> decode(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    qint32 status = 0;
    qint64 count = 0;
    TidyPassResult result;
    in >> magic >> status >> result.hasOutput >> result.cancelled >> result.output >> result.utf8Output >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || count < 0)
        return std::nullopt;
    result.status = status;
    for (qint64 row = 0; row < count; ++row) {
        qint32 level = 0, line = 0, column = 0;
        QByteArray text;
        in >> level >> line >> column >> text;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        result.messages.append(level, line, column, text);
    }
    return result;
}

std::optional<TidyPassResult> run(const QString& program, const QString& markup, const QString& configFile,
                                  const QString& errorFile, TidyPassControl& control,
                                  TidyPass::LineBreaks lineBreaks, TidyPass::Form form)
{
    if (!QFileInfo(program).isExecutable())
        return std::nullopt;
    QProcess child;
    child.setProgram(program);
    child.setArguments({configFile, errorFile,
                        lineBreaks == TidyPass::LineBreaks::LineFeed ? QStringLiteral("lf") : QStringLiteral("asis"),
                        form == TidyPass::Form::Utf8 ? QStringLiteral("utf8") : QStringLiteral("text")});
    // The pass's report goes where the program's own would.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The pass ends with the program that waits on it: a program killed mid-pass (or
    // crashed) leaves no pass working on for nobody. The signal comes when the thread
    // that started the pass ends, which is the thread that waits on it here.
    const pid_t starter = ::getpid();
    child.setChildProcessModifier([starter] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != starter)
            ::_exit(127); // no such watch, or the starter went before it was set
    });
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, [&loop, &child](QProcess::ProcessError) {
        if (child.state() == QProcess::NotRunning)
            loop.quit();
    });
    // Cancel, from the dialog's Cancel or its close, ends the program at once.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &child, [&child, &control] {
        if (control.cancelled() && child.state() != QProcess::NotRunning)
            child.kill();
    });
    child.start();
    if (!child.waitForStarted(-1))
        return std::nullopt;
    child.write(markup.toUtf8());
    child.closeWriteChannel();
    watch.start();
    if (child.state() != QProcess::NotRunning)
        loop.exec();
    watch.stop();
    if (child.state() != QProcess::NotRunning) {
        // The loop was ended from outside (the program quits): the pass is not waited out.
        control.cancel();
        child.kill();
        child.waitForFinished(-1);
    }
    if (control.cancelled())
        return cancelledResult();
    if (const std::optional<TidyPassResult> result = decode(child.readAllStandardOutput());
        result && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        return result;
    TidyPassResult failed;
    failed.status = -1;
    failed.messages.append(6, 0, 0,
                           QByteArrayLiteral("The page could not be checked: the check ended before its end."));
    return failed;
}

} // namespace htmleditor::TidyPassChild
