#include "notepad/filehandler.h"
#include "platform/widgets/overwritequestion.h"

#include "platform/core/pathtext.h"
#include "platform/core/textfile.h"
#include "platform/widgets/richtextbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QThread>

#include <functional>
#include <memory>

namespace FileHandler {

namespace {

// Runs `work` on a thread of its own while this thread's event loop turns, the user's
// input waiting until it is done.
void runAside(const std::function<void()>& work)
{
    const std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
}

} // namespace

bool FileExists(const QString& path)
{
    // The exact name: no wildcards, no trimming.
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString FileNameOf(const QString& path)
{
    return platform::PathText::textAfterLastSlash(path);
}

QString FileExtension(const QString& path, bool withDot)
{
    const QString name = FileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? name : name.mid(dot + 1);
    return withDot ? u'.' + extension : extension;
}

QString ChangeExtension(const QString& name, const QString& extension)
{
    return platform::PathText::changeExtension(name, extension);
}

QString FormatFileSize(qint64 bytes)
{
    const QLocale locale;
    const double n = double(bytes);
    QString number;
    if (bytes < 1024)
        number = QString::number(bytes) + QStringLiteral(" bytes");
    else if (bytes < 1048576)
        number = locale.toString(n / 1024.0, 'f', 2) + QStringLiteral(" KB");
    else if (n / 1048576.0 <= 1024.0)
        number = locale.toString(n / 1048576.0, 'f', 2) + QStringLiteral(" MB");
    else
        number = locale.toString(n / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
    return u' ' + number + u' ';
}

QString LongPathName(const QString& path)
{
    return platform::PathText::longPathName(path);
}

platform::TextFileRecord NewTextRecord()
{
    return platform::TextFileRecord(platform::TextFileRecord::LineBreaks::CrLfAndUnicodeSeparators);
}

namespace {

// The text of a record read from `path`, as ReadTextFile gives it.
bool takeText(std::optional<platform::TextFileRecord> read, const QString& path, QString& text,
              platform::TextFileRecord* record, QString* error)
{
    if (!read)
        return false;
    // Read as another charset than the one it declares, its text would not be its own,
    // and what is typed into it would be saved in that other charset.
    if (!read->unreadableCharset().isEmpty()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not opened. %2").arg(path, read->unreadableCharset());
        return false;
    }
    text = read->text();
    if (record)
        *record = std::move(*read);
    return true;
}

} // namespace

bool ReadTextFile(const QString& path, QString& text, platform::TextFileRecord* record, QString* error)
{
    return takeText(platform::TextFileRecord::read(path, error, kMaxTextFileBytes,
                                                   platform::TextFileRecord::LineBreaks::CrLfAndUnicodeSeparators),
                    path, text, record, error);
}

bool ReadTextFileAside(const QString& path, QString& text, platform::TextFileRecord& record, QString* error,
                       const std::function<void(const QString&)>& head, qint64 headBytes)
{
    platform::TextFileRecord read = NewTextRecord();
    QString decoded;
    QString why;
    bool ok = false;
    QObject here; // the head is handed over on this thread
    runAside([&] {
        // Opened once, without waiting; its size, its first lines and its whole text
        // are all read from the open file, never by its name again, so a pipe put
        // under the name meanwhile cannot hold the window.
        QFile file;
        QString reason;
        if (!platform::TextFile::openRegularFile(path, file, &reason)) {
            why = QStringLiteral("Cannot open \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
            return;
        }
        const qint64 size = file.size();
        if (head && headBytes > 0 && size > headBytes && size <= kMaxTextFileBytes) {
            const QString guess = platform::TextFile::convertLineEnds(
                platform::TextFileRecord::fromBytes(file.read(headBytes),
                                                    platform::TextFileRecord::LineBreaks::CrLfAndUnicodeSeparators)
                    .text(),
                platform::LineEnds::Lf);
            const qsizetype lastBreak = guess.lastIndexOf(u'\n');
            if (lastBreak >= 0)
                QMetaObject::invokeMethod(&here, [&head, lines = guess.left(lastBreak + 1)] { head(lines); },
                                          Qt::QueuedConnection);
        }
        ok = takeText(platform::TextFileRecord::read(file, path, &why, kMaxTextFileBytes,
                                                     platform::TextFileRecord::LineBreaks::CrLfAndUnicodeSeparators),
                      path, decoded, &read, &why);
        if (ok)
            decoded = platform::TextFile::convertLineEnds(decoded, platform::LineEnds::Lf);
    });
    if (!ok) {
        if (error)
            *error = why;
        return false;
    }
    text = std::move(decoded);
    record = std::move(read);
    return true;
}

qsizetype SliceEnd(QStringView text, qsizetype from, qsizetype size)
{
    const qsizetype n = text.size();
    if (from >= n || n - from <= size)
        return n;
    const qsizetype limit = from + std::max<qsizetype>(size, 1);
    const qsizetype lastBreak = text.first(limit).lastIndexOf(u'\n');
    if (lastBreak >= from)
        return lastBreak + 1;
    qsizetype end = limit;
    if (text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
        end += end - 1 > from ? -1 : 1;
    return end;
}

bool WriteTextFile(const QString& text, const platform::FileWriter::UsersName& path, platform::TextFileRecord* record, QString* error)
{
    platform::TextFileRecord fresh = NewTextRecord();
    return (record ? *record : fresh).write(path, text, error);
}

std::optional<QString> ParagraphsTextAside(const platform::RichTextBox& box, int slice)
{
    QTextDocument* doc = box.document();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int end = doc->characterCount() - 1; // the last paragraph's end is no text
        if (end <= slice || !doc->rootFrame()->childFrames().isEmpty())
            return box.paragraphsText();
        bool changed = false;
        const QMetaObject::Connection watch = QObject::connect(
            doc, &QTextDocument::contentsChange, [&changed](int, int removed, int added) {
                if (removed > 0 || added > 0)
                    changed = true;
            });
        // Read from the document's pieces of text, not through a cursor: a cursor's
        // selection lays out the paragraph it ends in, which for a file of one long
        // line is the whole text again at every slice.
        QString text;
        text.reserve(end);
        qsizetype sinceTurn = 0;
        // A turn of the loop may change the document: its blocks are not stepped on then.
        QTextBlock block = doc->begin();
        while (block.isValid() && !changed) {
            if (block != doc->begin())
                text += u'\n';
            for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
                const QTextFragment fragment = piece.fragment();
                text += fragment.text();
                sinceTurn += fragment.length();
                if (sinceTurn >= slice) {
                    sinceTurn = 0;
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    if (changed)
                        break;
                }
            }
            if (!changed)
                block = block.next();
        }
        QObject::disconnect(watch);
        if (!changed && text.size() == end)
            return text;
    }
    // Changed at every reading: taken in one go.
    return box.paragraphsText();
}

bool WriteTextFileAside(const QString& text, const platform::FileWriter::UsersName& path, platform::TextFileRecord& record, QString* error)
{
    platform::noteTextWrite(path.path());
    // The thread works on a copy: the window's record stays whole while its loop turns.
    platform::TextFileRecord written = record;
    bool ok = false;
    QString why;
    runAside([&] { ok = written.write(path, text, &why); });
    if (!ok) {
        if (error)
            *error = why;
        return false;
    }
    record = std::move(written);
    return true;
}

bool CanHold(const QString& text, platform::TextEncoding encoding)
{
    return platform::TextFile::encodeAs(text, encoding).has_value();
}

void ScrollToLine(int line, platform::RichTextBox& box)
{
    using Step = platform::RichTextBox::ScrollStep;
    const int count = box.lineCount();
    int first = box.firstVisibleLine();
    int lastStep = 0;
    if (line < first) {
        for (;;) {
            if (first < line)
                break;
            box.scrollBy(Step::PageUp);
            first = box.firstVisibleLine();
            if (first == 0 || first == count)
                break;
        }
    } else {
        for (;;) {
            if (first > line)
                break;
            box.scrollBy(Step::PageDown);
            first = box.firstVisibleLine();
            if (first == 0 || first == count || first == lastStep)
                break;
            lastStep = first;
        }
    }
    lastStep = -1;
    while (first != line) {
        box.scrollBy(line > first ? Step::LineDown : Step::LineUp);
        const int now = box.firstVisibleLine();
        if (now == 0 || now == count || now == lastStep || now == first) {
            first = now;
            break;
        }
        lastStep = first;
        first = now;
    }
}

} // namespace FileHandler
