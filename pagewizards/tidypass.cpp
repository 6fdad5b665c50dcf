#include "pagewizards/tidypass.h"

#include "pagewizards/passheap.h"
#include "platform/core/charsets.h"
#include "platform/core/filewriter.h"
#include "platform/core/pagecharset.h"
#include "platform/core/textfile.h"

#include <tidy/tidy.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QStringDecoder>
#include <QThread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace htmleditor {

namespace {

// Where a pass stopped by its control goes: back into `guarded`, which runs the
// library's step that was going on. The jump passes over the library's frames and
// this file's callbacks only, none of which holds anything to undo; what the document
// held goes with the pass's heap. Armed only while a step runs.
struct Stop {
    const std::atomic<bool>* cancel = nullptr;
    bool armed = false;
    std::jmp_buf at{};

    void check()
    {
        if (armed && cancel && cancel->load(std::memory_order_relaxed))
            std::longjmp(at, 1);
    }
};

constexpr int kStopped = -2;

using Step = int (*)(TidyDoc doc, void* data);

[[gnu::noinline]] int guarded(Stop& stop, Step step, TidyDoc doc, void* data)
{
    if (setjmp(stop.at) != 0) {
        stop.armed = false;
        return kStopped;
    }
    stop.armed = true;
    const int status = step(doc, data);
    stop.armed = false;
    return status;
}

// The library's memory comes from a heap of the pass's own. The library hands back the
// address of `base`, the first member, which is the allocator's own address.
struct PassAllocator {
    TidyAllocator base;
    PassHeap* heap;
    Stop* stop;

    static PassHeap& of(TidyAllocator* self)
    {
        auto* allocator = reinterpret_cast<PassAllocator*>(self);
        allocator->stop->check(); // the library asks for memory all through a pass
        return *allocator->heap;
    }
    static void* need(void* block)
    {
        if (!block) {
            std::fputs("Tidy pass: out of memory\n", stderr);
            std::abort(); // as the library's own allocator ends the process
        }
        return block;
    }
    static void* TIDY_CALL allocate(TidyAllocator* self, size_t bytes) { return need(of(self).allocate(bytes)); }
    static void* TIDY_CALL resize(TidyAllocator* self, void* block, size_t bytes)
    {
        return need(of(self).resize(block, bytes));
    }
    static void TIDY_CALL release(TidyAllocator* self, void* block)
    {
        reinterpret_cast<PassAllocator*>(self)->heap->release(block);
    }
    static void TIDY_CALL panic(TidyAllocator*, ctmbstr message)
    {
        std::fprintf(stderr, "Tidy pass: %s\n", message ? message : "internal error");
        std::abort();
    }
};
static_assert(std::is_standard_layout_v<PassAllocator>);
const TidyAllocatorVtbl kPassAllocator = {&PassAllocator::allocate, &PassAllocator::resize, &PassAllocator::release,
                                          &PassAllocator::panic};

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The report written a byte at a time as the library hands it over, without taking
// the file's lock for every byte: a messy page's report is most of its messages'
// cost.
void TIDY_CALL putReportByte(void* file, byte b)
{
    putc_unlocked(b, static_cast<FILE*>(file));
}

// With no report file the library writes its report to the error output a byte at a
// time, one write to the system for each byte while that output is unbuffered: a pass
// with many messages spent most of its time there. It goes there in blocks instead.
class ErrorOutput {
public:
    ~ErrorOutput() { flush(); }
    void put(byte b)
    {
        bytes_[size_++] = static_cast<char>(b);
        if (size_ == bytes_.size())
            flush();
    }
    void flush()
    {
        std::size_t written = 0;
        while (written < size_) {
            const ssize_t n = ::write(STDERR_FILENO, bytes_.data() + written, size_ - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // an error output that takes nothing loses the report, not the pass
            written += static_cast<std::size_t>(n);
        }
        size_ = 0;
    }
    static void TIDY_CALL putByte(void* self, byte b) { static_cast<ErrorOutput*>(self)->put(b); }

private:
    std::array<char, 64 * 1024> bytes_{};
    std::size_t size_ = 0;
};

struct DocDeleter {
    void operator()(TidyDoc doc) const { tidyRelease(doc); }
};

struct PassState {
    TidyMessages messages;
    Stop* stop = nullptr;
};

Bool TIDY_CALL onMessage(TidyMessage message)
{
    const TidyDoc doc = tidyGetMessageDoc(message);
    auto* state = static_cast<PassState*>(tidyGetAppData(doc));
    if (state)
        state->stop->check();
    const TidyReportLevel level = tidyGetMessageLevel(message);
    // The summary and general dialogue belong in the report file, not in the list.
    if (state && level < TidyDialogueSummary) {
        // The message body alone: the library's position and level word are left out.
        const char* body = tidyGetMessage(message);
        std::size_t length = body ? std::strlen(body) : 0;
        while (length > 0 && (body[length - 1] == '\n' || body[length - 1] == '\r' || body[length - 1] == ' '))
            --length;
        state->messages.append(static_cast<int>(level) - static_cast<int>(TidyInfo), tidyGetMessageLine(message),
                               tidyGetMessageColumn(message), QByteArrayView(body, static_cast<qsizetype>(length)));
    }
    return yes; // the report file gets every message as the library writes it
}

// The text handed to the library as UTF-8 a byte at a time, without a copy of the
// whole page; a lone surrogate reads as "?", as QString::toUtf8 writes it.
struct PageSource {
    PageSource(const char16_t* begin, const char16_t* stop, Stop& stopped) : at(begin), end(stop), stopped(stopped)
    {
    }

    const char16_t* at;
    const char16_t* end;
    Stop& stopped;
    unsigned char pending[4] = {};
    int pendingAt = 0;
    int pendingEnd = 0;
    std::vector<byte> pushedBack;

    int next()
    {
        if (!pushedBack.empty()) {
            const byte b = pushedBack.back();
            pushedBack.pop_back();
            return b;
        }
        if (pendingAt < pendingEnd)
            return pending[pendingAt++];
        if (at == end)
            return static_cast<int>(EndOfStream);
        stopped.check();
        char32_t c = *at++;
        if (c < 0x80)
            return static_cast<int>(c);
        if (QChar::isHighSurrogate(c) && at != end && QChar::isLowSurrogate(*at)) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), *at++);
        } else if (QChar::isSurrogate(c)) {
            return '?';
        }
        pendingAt = 1;
        if (c < 0x800) {
            pending[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
            pending[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            pendingEnd = 2;
        } else if (c < 0x10000) {
            pending[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
            pending[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            pending[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            pendingEnd = 3;
        } else {
            pending[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
            pending[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            pending[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            pending[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            pendingEnd = 4;
        }
        return pending[0];
    }
    bool atEnd() const { return pushedBack.empty() && pendingAt >= pendingEnd && at == end; }

    static int TIDY_CALL getByte(void* data) { return static_cast<PageSource*>(data)->next(); }
    static void TIDY_CALL ungetByte(void* data, byte b) { static_cast<PageSource*>(data)->pushedBack.push_back(b); }
    static Bool TIDY_CALL eof(void* data) { return static_cast<PageSource*>(data)->atEnd() ? yes : no; }
};

// The cleaned page read straight into the text it becomes, a block of bytes at a
// time, without a whole copy of it in UTF-8 beside the text; or kept as UTF-8.
struct PageSink {
    QString* text;
    QByteArray* utf8;
    bool lineFeeds;
    bool carriageReturn = false; // a CR that may start a CR LF
    QStringDecoder decoder{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
    std::array<char, 64 * 1024> bytes{};
    std::size_t size = 0;

    PageSink(QString* target, QByteArray* utf8Target, TidyPass::LineBreaks breaks)
        : text(target), utf8(utf8Target), lineFeeds(breaks == TidyPass::LineBreaks::LineFeed)
    {
    }

    void put(byte b)
    {
        if (lineFeeds) {
            if (carriageReturn) {
                carriageReturn = false;
                if (b != '\n')
                    store('\r');
            }
            if (b == '\r') {
                carriageReturn = true;
                return;
            }
        }
        store(b);
    }
    void store(byte b)
    {
        bytes[size++] = static_cast<char>(b);
        if (size == bytes.size())
            flush(false);
    }
    void finish()
    {
        if (carriageReturn)
            store('\r');
        carriageReturn = false;
        flush(true);
    }
    // A character split over the end of the block waits for the next block.
    void flush(bool last)
    {
        if (utf8) {
            utf8->append(bytes.data(), static_cast<qsizetype>(size));
            size = 0;
            return;
        }
        std::size_t cut = size;
        if (!last) {
            std::size_t lead = size;
            while (lead > 0 && size - lead < 3 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80)
                --lead;
            if (lead > 0) {
                const auto first = static_cast<unsigned char>(bytes[lead - 1]);
                const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
                if (size - (lead - 1) < length)
                    cut = lead - 1;
            }
        }
        const qsizetype old = text->size();
        text->resize(old + decoder.requiredSpace(static_cast<qsizetype>(cut)));
        const QChar* written = decoder.appendToBuffer(text->data() + old, QByteArrayView(bytes.data(), static_cast<qsizetype>(cut)));
        text->resize(written - text->constData());
        std::memmove(bytes.data(), bytes.data() + cut, size - cut);
        size -= cut;
    }

    static void TIDY_CALL putByte(void* data, byte b) { static_cast<PageSink*>(data)->put(b); }
};

} // namespace

QString TidyPass::messageLine(int level, int line, int column, const QString& text)
{
    return TidyMessages::format(level, line, column, text);
}

namespace {

// The library opens its files by name and would wait for ever on a pipe (or a
// device) typed as the configuration or the report: both are opened here first,
// without waiting, and refused when they are no regular file.
QByteArray notRegularMessage(const char* what, const QString& path)
{
    return QStringLiteral("The %1 %2 is not a regular file (a folder, a device, a pipe or a socket).")
        .arg(QString::fromLatin1(what), path)
        .toUtf8();
}

// The report file, made or emptied; nullptr when it cannot be, `notRegular` set
// when the name is a pipe, device, folder or socket, `error` to the system's error
// number otherwise.
FILE* openReport(const QString& path, bool* notRegular, int* error)
{
    *error = 0;
    const int fd = platform::TextFile::openRegularDescriptorForWriting(path, true, error);
    *notRegular = fd < 0 && *error == 0;
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "wb");
    if (!file)
        ::close(fd);
    return file;
}

// A private copy of the configuration for the library to read, read as every
// file is read and kept in `folder` (its name in `copy`); false with `notRegular` set
// when the name is no regular file. A name that cannot be opened at all is left to
// the library, which says why.
bool copyConfiguration(const QString& path, std::optional<platform::FileWriter::TemporaryFolder>& folder, QString* copy,
                       bool* notRegular)
{
    *notRegular = false;
    int error = 0;
    const int fd = platform::TextFile::openRegularDescriptor(path, &error);
    if (fd < 0) {
        *notRegular = error == 0 || error == EISDIR;
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QByteArray bytes = file.read(platform::TextFile::kSmallFileLimit);
    if (file.error() != QFileDevice::NoError || !folder.emplace().isValid())
        return false;
    *copy = folder->filePath(QStringLiteral("tidy.cfg"));
    return bool(platform::FileWriter::save(platform::FileWriter::OwnName(*copy), bytes, platform::FileWriter::Rights::OwnerOnly));
}

TidyPassResult runHere(const QString& markup, const QString& configFile, const QString& errorFile,
                       TidyPass::LineBreaks lineBreaks, TidyPass::Form form, const std::atomic<bool>* cancel)
{
    TidyPassResult result;
    Stop stop;
    stop.cancel = cancel;
    PassState state;
    state.stop = &stop;
    // Declared before the document, to outlive it: the document's last pieces go back
    // to the heap, and its last words to the report.
    PassHeap heap;
    PassAllocator memory{{&kPassAllocator}, &heap, &stop};
    std::unique_ptr<FILE, FileCloser> report;
    ErrorOutput errorOutput; // the report without a file: flushed when the pass ends
    TidyOutputSink reportSink{};
    std::unique_ptr<std::remove_pointer_t<TidyDoc>, DocDeleter> doc(tidyCreateWithAllocator(&memory.base));
    tidySetAppData(doc.get(), &state);
    tidySetMessageCallback(doc.get(), onMessage);

    int status = 0;
    if (errorFile.isEmpty()) {
        tidyInitSink(&reportSink, &errorOutput, &ErrorOutput::putByte);
        (void)tidySetErrorSink(doc.get(), &reportSink);
    } else {
        bool notRegular = false;
        int error = 0;
        report.reset(openReport(errorFile, &notRegular, &error));
        if (report) {
            tidyInitSink(&reportSink, report.get(), &putReportByte);
            status = tidySetErrorSink(doc.get(), &reportSink);
        } else {
            // Said here, never by the library opening the name again by itself: it
            // would write through whatever stands there by then.
            if (notRegular)
                state.messages.append(0, 0, 0, notRegularMessage("report file", errorFile));
            else
                state.messages.append(0, 0, 0,
                                      QStringLiteral("The report file %1 cannot be written: %2")
                                          .arg(errorFile, QString::fromLocal8Bit(std::strerror(error ? error : EIO)))
                                          .toUtf8());
            status = -1; // a report file that cannot be opened fails the step
        }
    }
    std::optional<platform::FileWriter::TemporaryFolder> configurationFolder;
    if (status >= 0) {
        bool notRegular = false;
        if (QString configuration; copyConfiguration(configFile, configurationFolder, &configuration, &notRegular)) {
            status = tidyLoadConfig(doc.get(), QFile::encodeName(configuration).constData());
        } else if (notRegular) {
            state.messages.append(0, 0, 0, notRegularMessage("configuration file", configFile));
            status = -1;
        } else {
            status = tidyLoadConfig(doc.get(), configFile.toLocal8Bit().constData());
        }
    }
    if (status >= 0) {
        // The pass reads and returns text in memory as UTF-8, whatever character
        // encoding the configuration names for files; plain ASCII output (every
        // other character as a reference) reads back the same and may stay.
        tidySetInCharEncoding(doc.get(), "utf8");
        if (tidyOptGetInt(doc.get(), TidyOutCharEncoding) != TidyEncAscii)
            tidySetOutCharEncoding(doc.get(), "utf8");
    }
    if (status >= 0) {
        // By length, not as a C string: a NUL in the text must not end the input there.
        const auto* characters = reinterpret_cast<const char16_t*>(markup.constData());
        PageSource page{characters, characters + markup.size(), stop};
        TidyInputSource input;
        tidyInitSource(&input, &page, &PageSource::getByte, &PageSource::ungetByte, &PageSource::eof);
        status = guarded(
            stop, [](TidyDoc d, void* in) { return tidyParseSource(d, static_cast<TidyInputSource*>(in)); },
            doc.get(), &input);
    }
    if (status >= 0)
        status = guarded(stop, [](TidyDoc d, void*) { return tidyCleanAndRepair(d); }, doc.get(), nullptr);
    if (status >= 0)
        status = guarded(stop, [](TidyDoc d, void*) { return tidyRunDiagnostics(d); }, doc.get(), nullptr);
    if (status > 1)
        tidyOptSetBool(doc.get(), TidyForceOutput, yes); // errors were found: write all the same
    if (status >= 0) {
        tidyOptSetInt(doc.get(), TidyOutputBOM, TidyNoState);
        // Room for about what came in: growing a text of tens of megabytes step by
        // step copies it each time; the room left over is handed back at the end.
        const qsizetype room = markup.size() + markup.size() / 4 + 1024;
        const bool asUtf8 = form == TidyPass::Form::Utf8;
        if (asUtf8)
            result.utf8Output.reserve(room);
        else
            result.output.reserve(room);
        PageSink page(asUtf8 ? nullptr : &result.output, asUtf8 ? &result.utf8Output : nullptr, lineBreaks);
        TidyOutputSink output;
        tidyInitSink(&output, &page, &PageSink::putByte);
        const int saved = guarded(
            stop, [](TidyDoc d, void* sink) { return tidySaveSink(d, static_cast<TidyOutputSink*>(sink)); },
            doc.get(), &output);
        if (saved >= 0) {
            page.finish();
            // The pass reads and writes UTF-8, and Tidy names that in the page's charset
            // declarations: they name the page's own charset again, the one its code is
            // saved in.
            if (platform::Charsets::declared(markup).value_or("utf-8") != "utf-8") {
                if (asUtf8)
                    result.utf8Output = platform::Charsets::declaringAsPage(markup, QString::fromUtf8(result.utf8Output)).toUtf8();
                else
                    result.output = platform::Charsets::declaringAsPage(markup, result.output);
            }
            result.output.squeeze();
            result.utf8Output.squeeze();
            result.hasOutput = true;
        } else {
            result.output.clear();
            result.utf8Output.clear();
            status = saved;
        }
    }
    if (status == kStopped) {
        // The document is left half made: it is not walked to be freed, its memory
        // goes with the heap.
        (void)doc.release();
        result = {};
        result.status = -1;
        result.cancelled = true;
        const QByteArray why = QByteArrayLiteral("The check was cancelled: the code is as it was.");
        result.messages.append(0, 0, 0, why);
        return result;
    }
    if (report)
        std::fflush(report.get());
    result.status = status;
    result.messages = std::move(state.messages);
    return result;
}

// The library walks a page's tree recursively, a hundred to a few hundred bytes of
// stack for each level of nesting, so a page of deeply nested elements overflows an
// ordinary thread's stack and takes the program down with it. The pass gets a stack
// with room for the deepest nesting its page can reach, with a wide margin (the
// elements the library adds on its own, and its frames growing between versions);
// the room is only reserved, and the pages the pass touches are all it uses. Sized
// by the page's tags instead, a big flat page asked for gigabytes it never used and
// was refused where the address space is capped.
std::size_t stackFor(const QString& markup)
{
    constexpr std::size_t kBase = std::size_t(64) << 20;
    constexpr std::size_t kPerLevel = 2048;
    constexpr std::size_t kMost = std::size_t(16) << 30;
    const std::size_t depth = TidyPass::nestingDepth(markup);
    return std::min(kMost, kBase + std::min(depth, kMost / kPerLevel) * kPerLevel);
}

// One thread for every pass, kept between passes: a thread made for each pass cost
// the dialog a noticeable share of a big page's pass. It is made again, larger, when a
// page may nest deeper than its stack has room for.
class PassThread {
public:
    ~PassThread() { end(); }

    // Runs `job` on the thread, whose stack is at least `stack` bytes, and returns when
    // it is done; an error number when no such thread can be made. `meanwhile`, when
    // given, runs on the calling thread while the job does; a pass of another thread
    // is then not waited for (EBUSY).
    int run(std::size_t stack, const std::function<void()>& job, const std::function<void()>& meanwhile = {})
    {
        std::unique_lock<std::mutex> onePass(passing_, std::defer_lock);
        if (!meanwhile)
            onePass.lock();
        else if (!onePass.try_lock())
            return EBUSY;
        if (stack > stack_) {
            end();
            if (const int failed = start(stack))
                return failed;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = &job;
        changed_.notify_all();
        if (meanwhile) {
            lock.unlock();
            meanwhile();
            lock.lock();
        }
        changed_.wait(lock, [&] { return job_ == nullptr; });
        return 0;
    }

private:
    int start(std::size_t stack)
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        int failed = pthread_attr_setstacksize(&attributes, stack);
        if (failed == 0)
            failed = pthread_create(&thread_, &attributes, &PassThread::loop, this);
        pthread_attr_destroy(&attributes);
        if (failed == 0)
            stack_ = stack;
        return failed;
    }

    void end()
    {
        if (stack_ == 0)
            return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
            changed_.notify_all();
        }
        pthread_join(thread_, nullptr);
        ending_ = false;
        stack_ = 0;
    }

    static void* loop(void* self)
    {
        auto& thread = *static_cast<PassThread*>(self);
        std::unique_lock<std::mutex> lock(thread.mutex_);
        for (;;) {
            thread.changed_.wait(lock, [&] { return thread.job_ != nullptr || thread.ending_; });
            if (thread.ending_)
                return nullptr;
            (*thread.job_)();
            thread.job_ = nullptr;
            thread.changed_.notify_all();
        }
    }

    std::mutex passing_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* job_ = nullptr;
    bool ending_ = false;
    pthread_t thread_{};
    std::size_t stack_ = 0;
};


PassThread& passThread()
{
    static PassThread thread;
    return thread;
}

TidyPassResult notRun(std::size_t stack, int failed)
{
    // The page stays as it was; the list says why nothing came out.
    TidyPassResult result;
    result.status = -1;
    const QString why =
        failed == EBUSY
            ? QStringLiteral("The page could not be checked: another check is still running.")
            : QStringLiteral("The page could not be checked: there is no room for the %1 MB its nesting may need (%2).")
                  .arg(stack >> 20)
                  .arg(QString::fromLocal8Bit(std::strerror(failed)));
    result.messages.append(6, 0, 0, why.toUtf8());
    return result;
}

} // namespace

TidyPassResult TidyPass::run(const QString& markup, const QString& configFile, const QString& errorFile,
                             LineBreaks lineBreaks, Form form)
{
    TidyPassResult result;
    const std::size_t stack = stackFor(markup);
    const int failed = passThread().run(
        stack, [&] { result = runHere(markup, configFile, errorFile, lineBreaks, form, nullptr); });
    return failed != 0 ? notRun(stack, failed) : result;
}

TidyPassResult TidyPass::runHandlingEvents(const QString& markup, const QString& configFile, const QString& errorFile,
                                           TidyPassControl& control, LineBreaks lineBreaks, Form form)
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return run(markup, configFile, errorFile, lineBreaks, form);
    // A pass asked for from an event handled while this thread waits on a pass.
    thread_local bool waiting = false;
    const std::size_t stack = stackFor(markup);
    if (waiting)
        return notRun(stack, EBUSY);
    TidyPassResult result;
    QEventLoop loop;
    std::atomic<bool> done{false};
    const std::function<void()> job = [&] {
        result = runHere(markup, configFile, errorFile, lineBreaks, form, &control.flag());
        done.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    waiting = true;
    const int failed = passThread().run(stack, job, [&] {
        if (!done.load())
            loop.exec();
        // The loop was ended from outside (the program quits): the pass is not waited out.
        if (!done.load())
            control.cancel();
    });
    waiting = false;
    return failed != 0 ? notRun(stack, failed) : result;
}

namespace {

// A tag name's letters, digits and marks, lower case, as one number.
constexpr std::uint64_t nameId(const char* name)
{
    std::uint64_t id = 14695981039346656037ull;
    for (; *name; ++name)
        id = (id ^ static_cast<unsigned char>(*name)) * 1099511628211ull;
    return id;
}

bool isNameCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u':' || c == u'_' || c == u'.';
}

// The elements that never hold anything, as the library reads them.
bool isEmptyElement(std::uint64_t id)
{
    static constexpr std::uint64_t kEmpty[] = {nameId("area"),    nameId("base"), nameId("basefont"),
                                               nameId("br"),      nameId("col"),  nameId("frame"),
                                               nameId("hr"),      nameId("img"),  nameId("input"),
                                               nameId("isindex"), nameId("link"), nameId("meta"),
                                               nameId("param")};
    return std::find(std::begin(kEmpty), std::end(kEmpty), id) != std::end(kEmpty);
}

} // namespace

std::size_t TidyPass::nestingDepth(QStringView markup)
{
    constexpr std::uint64_t kTd = nameId("td"), kTh = nameId("th"), kTr = nameId("tr"), kTable = nameId("table"),
                            kLi = nameId("li"), kUl = nameId("ul"), kOl = nameId("ol"), kP = nameId("p"),
                            kOption = nameId("option"), kDt = nameId("dt"), kDd = nameId("dd"), kDl = nameId("dl"),
                            kScript = nameId("script"), kStyle = nameId("style");
    // How far an end tag or a new cell looks for what it ends: a stray end tag deep in
    // a page must not cost a walk down the whole of it.
    constexpr std::size_t kReach = 256;
    std::vector<std::uint64_t> open;
    std::size_t deepest = 0;
    // The innermost open element of one of `kinds` above any `boundary`, within reach;
    // its index, or -1.
    const auto innermost = [&open](std::initializer_list<std::uint64_t> kinds,
                                   std::initializer_list<std::uint64_t> boundaries) -> std::ptrdiff_t {
        for (std::size_t k = open.size(), looked = 0; k-- > 0 && looked < kReach; ++looked) {
            if (std::find(kinds.begin(), kinds.end(), open[k]) != kinds.end())
                return static_cast<std::ptrdiff_t>(k);
            if (std::find(boundaries.begin(), boundaries.end(), open[k]) != boundaries.end())
                return -1;
        }
        return -1;
    };
    const char16_t* const begin = markup.utf16();
    const char16_t* const end = begin + markup.size();
    for (const char16_t* at = begin; at < end; ++at) {
        if (*at != u'<')
            continue;
        // A comment's text is no markup, however it reads.
        if (QStringView(at, end).startsWith(u"<!--")) {
            const qsizetype close = QStringView(at + 4, end).indexOf(u"-->");
            if (close < 0)
                break;
            at += 4 + close + 2;
            continue;
        }
        const char16_t* name = at + 1;
        const bool closing = name < end && *name == u'/';
        if (closing)
            ++name;
        if (name == end || !((*name >= u'a' && *name <= u'z') || (*name >= u'A' && *name <= u'Z')))
            continue;
        std::uint64_t id = 14695981039346656037ull;
        const char16_t* c = name;
        for (; c < end && isNameCharacter(*c); ++c) {
            const char16_t lower = (*c >= u'A' && *c <= u'Z') ? static_cast<char16_t>(*c + 32) : *c;
            id = (id ^ static_cast<unsigned char>(lower)) * 1099511628211ull;
        }
        at = c - 1;
        if (closing) {
            // Back to the innermost open element of that name; a stray one ends nothing.
            for (std::size_t k = open.size(), looked = 0; k-- > 0 && looked < kReach; ++looked) {
                if (open[k] == id) {
                    open.resize(k);
                    break;
                }
            }
            continue;
        }
        if (isEmptyElement(id))
            continue;
        // The elements that end where another of their kind starts.
        std::ptrdiff_t ended = -1;
        if (id == kTd || id == kTh)
            ended = innermost({kTd, kTh}, {kTable, kTr});
        else if (id == kTr)
            ended = innermost({kTr}, {kTable});
        else if (id == kLi)
            ended = innermost({kLi}, {kUl, kOl});
        else if (id == kDt || id == kDd)
            ended = innermost({kDt, kDd}, {kDl});
        else if ((id == kP || id == kOption) && !open.empty() && open.back() == id)
            ended = static_cast<std::ptrdiff_t>(open.size() - 1);
        if (ended >= 0)
            open.resize(static_cast<std::size_t>(ended));
        open.push_back(id);
        deepest = std::max(deepest, open.size());
        // A script's or a style sheet's text runs to its end tag: what reads as tags
        // in it is text.
        if (id == kScript || id == kStyle) {
            const QStringView endTag = id == kScript ? QStringView(u"</script") : QStringView(u"</style");
            const qsizetype close = QStringView(c, end).indexOf(endTag, 0, Qt::CaseInsensitive);
            if (close < 0)
                break;
            at = c + close - 1;
        }
    }
    return deepest;
}

} // namespace htmleditor
