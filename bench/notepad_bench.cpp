// The notepad at scale, each case side by side with its yardstick in one run:
// opening a 10 MB text file (read, into the editor, painted) against a bare
// QPlainTextEdit and cat; a file of one 1 MB line against a bare QPlainTextEdit; HTML Color with links on a 1 MB page against
// pygmentize; a key typed into a 10 MB text with recording and status panels
// against a bare QTextEdit; the longest hover over a 10 MB text; and a key typed into
// a file of one 17 MB line, then saved.
#include "notepad/clsundo.h"
#include "notepad/frmmain.h"

#include "platform/core/settingsstore.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/richtextbox.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace {

using notepad::frmMain;

const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota",
                              "kappa", "lambda", "mu", "nu", "xi", "omicron", "pi", "rho", "sigma", "tau",
                              "http://example.org/page", "www.example.com", "me@example.net"};

// Lines of words, CR LF between them, about `bytes` characters.
QByteArray wordText(qsizetype bytes)
{
    std::mt19937 random(1);
    QByteArray text;
    text.reserve(bytes + 100);
    int n = 0;
    while (text.size() < bytes) {
        text += kWords[random() % std::size(kWords)];
        text += ++n % 11 == 0 ? "\r\n" : " ";
    }
    return text;
}

QByteArray htmlPage(qsizetype bytes)
{
    QByteArray page = "<html>\r\n<head>\r\n<title>Sample</title>\r\n</head>\r\n<body bgcolor=\"#ffffff\">\r\n";
    int n = 0;
    while (page.size() < bytes) {
        ++n;
        page += QStringLiteral("<!-- section %1 -->\r\n<div class=\"box\" id='d%1' width=300>\r\n"
                               "<p align=\"left\">Text of %1 with <b>bold</b> words, a link "
                               "<a href=\"http://example.com/page%1.html\">here</a> and http://plain.example.org/%1 "
                               "in the text.</p>\r\n</div>\r\n")
                    .arg(n)
                    .toUtf8();
    }
    return page + "</body>\r\n</html>\r\n";
}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char* name, const char* ours, double oursMs, const char* theirs, double theirsMs, const char* goal)
{
    std::printf("%-40s %-18s %10.3f ms   %-22s %10.3f ms   ratio %7.2f   (%s)\n", name, ours, oursMs, theirs,
                theirsMs, theirsMs > 0 ? oursMs / theirsMs : 0.0, goal);
    std::fflush(stdout);
}

void skipped(const char* name, const char* why)
{
    std::printf("%-40s skipped: %s\n", name, why);
    std::fflush(stdout);
}

double timeProgram(const QString& program, const QStringList& arguments, const QString& outputFile, int runs = 3)
{
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setStandardOutputFile(outputFile.isEmpty() ? QProcess::nullDevice() : outputFile);
        QElapsedTimer t;
        t.start();
        p.start(program, arguments);
        if (!p.waitForStarted(10000) || !p.waitForFinished(600000) || p.exitCode() != 0)
            return -1;
        const double ms = msSince(t);
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

std::unique_ptr<frmMain> notepad(const QTemporaryDir& dir, const QString& commandLine)
{
    frmMain::Services services;
    services.settings = platform::SettingsStore(dir.filePath(QStringLiteral("config")));
    services.printerPageWidth = [] { return std::optional<int>(); };
    auto window = std::make_unique<frmMain>(commandLine, std::move(services));
    window->resize(800, 600);
    return window;
}

// Shown, the command line acted on, and the editor painted once.
void showAndPaint(frmMain& window)
{
    window.show();
    while (window.FirstPaint)
        QCoreApplication::processEvents();
    window.RTF()->viewport()->repaint();
}

// The reference: the file read into a bare QPlainTextEdit of `size` in
// `font` (the application's when not given), shown and painted; the time it
// took in ms, and the width its view ended with.
double openBare(const QString& path, const QSize& size, const std::optional<QFont>& font = std::nullopt,
                int* viewWidth = nullptr)
{
    QElapsedTimer t;
    t.start();
    QPlainTextEdit edit;
    if (font)
        edit.setFont(*font);
    edit.resize(size);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    edit.setPlainText(QString::fromUtf8(f.readAll()));
    edit.show();
    QCoreApplication::processEvents();
    edit.viewport()->repaint();
    const double ms = msSince(t);
    if (viewWidth)
        *viewWidth = edit.viewport()->width();
    return ms;
}

// ---- Opening a 10 MB text file ----

void opening(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("big.log")); // no links marked above 300,000 bytes
    writeFile(path, wordText(10 * 1000 * 1000));
    double ours = -1;
    double bare = -1;
    for (int run = 0; run < 3; ++run) {
        {
            QElapsedTimer t;
            t.start();
            auto window = notepad(dir, path);
            showAndPaint(*window);
            const double ms = msSince(t);
            ours = ours < 0 ? ms : std::min(ours, ms);
        }
        const double ms = openBare(path, QSize(800, 600));
        bare = bare < 0 ? ms : std::min(bare, ms);
    }
    report("open 10 MB text, painted", "Scrivane", ours, "bare QPlainTextEdit", bare, "goal: ratio <= 1.5");
    const double cat = timeProgram(QStringLiteral("cat"), {path}, QString());
    if (cat < 0)
        return skipped("open 10 MB text against cat", "cat did not run");
    report("open 10 MB text, painted", "Scrivane", ours, "cat", cat, "for reference");
}

// ---- Opening a file of one 1 MB line ----

void longLine(const QTemporaryDir& dir)
{
    // LONGLINE_BYTES sets a shorter line for a quick look at the trend,
    // LONGLINE_RUNS the number of runs (ours and the reference in turn).
    const int asked = qEnvironmentVariableIntValue("LONGLINE_BYTES");
    const qsizetype size = asked > 0 ? asked : 1000 * 1000;
    const int runsAsked = qEnvironmentVariableIntValue("LONGLINE_RUNS");
    const int runs = runsAsked > 0 ? runsAsked : 2;
    QByteArray words = wordText(size);
    words.replace("\r\n", " ");
    // Words, and the same length without a blank, as minified code or base64 comes.
    const struct {
        const char* name;
        QByteArray line;
    } cases[] = {
        {"open one 1 MB line of words, painted", words},
        {"open one 1 MB line, no blank, painted", words.toBase64().left(size)},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("oneline.txt"));
        writeFile(path, c.line);
        double ours = -1;
        double bare = -1;
        for (int run = 0; run < runs; ++run) {
            // The window at its own first-start size and font; the reference
            // gets the same editor size, font and wrapping (both wrap at the
            // view's width, at word boundaries or anywhere).
            QSize editorSize;
            QFont font;
            QElapsedTimer t;
            t.start();
            {
                frmMain::Services services;
                // Settings of its own: no size or font stored by an earlier case.
                services.settings = platform::SettingsStore(dir.filePath(QStringLiteral("longline-config")));
                services.printerPageWidth = [] { return std::optional<int>(); };
                frmMain window(path, std::move(services));
                showAndPaint(window);
                const double ms = msSince(t);
                ours = ours < 0 ? ms : std::min(ours, ms);
                editorSize = window.RTF()->size();
                font = window.RTF()->document()->begin().begin().fragment().charFormat().font();
                std::printf("  run %d: Scrivane %10.3f ms  (editor %dx%d, view %d wide, %s %g pt)\n", run + 1, ms,
                            editorSize.width(), editorSize.height(), window.RTF()->viewport()->width(),
                            qPrintable(QFontInfo(font).family()), font.pointSizeF());
            }
            int viewWidth = 0;
            const double ms = openBare(path, editorSize, font, &viewWidth);
            bare = bare < 0 ? ms : std::min(bare, ms);
            std::printf("  run %d: bare     %10.3f ms  (editor %dx%d, view %d wide)\n", run + 1, ms,
                        editorSize.width(), editorSize.height(), viewWidth);
            std::fflush(stdout);
        }
        report(c.name, "Scrivane", ours, "bare QPlainTextEdit", bare, "best of each; goal: ratio <= 2");
    }
}

// ---- HTML Color with links on a 1 MB page ----

void colouring(const QTemporaryDir& dir)
{
    const QByteArray page = htmlPage(1000 * 1000);
    const QString path = dir.filePath(QStringLiteral("page.txt"));
    writeFile(path, page);
    double ours = -1;
    for (int run = 0; run < 3; ++run) {
        auto window = notepad(dir, QString());
        showAndPaint(*window);
        window->RTF()->setText(QString::fromUtf8(page));
        QElapsedTimer t;
        t.start();
        window->mode4_Click(); // HTML Color
        window->HTMLLink();
        const double ms = msSince(t);
        ours = ours < 0 ? ms : std::min(ours, ms);
    }
    const QString pygmentize = QStandardPaths::findExecutable(QStringLiteral("pygmentize"));
    if (pygmentize.isEmpty())
        return skipped("HTML Color with links, 1 MB", "pygmentize is not installed");
    const double theirs = timeProgram(pygmentize, {QStringLiteral("-l"), QStringLiteral("html"), QStringLiteral("-f"),
                                                   QStringLiteral("rtf"), path},
                                      dir.filePath(QStringLiteral("out.rtf")));
    if (theirs < 0)
        return skipped("HTML Color with links, 1 MB", "pygmentize did not run");
    report("HTML Color with links, 1 MB", "Scrivane", ours, "pygmentize html rtf", theirs,
           "goal: ratio <= 0.2 (5x faster)");
}

// ---- A key typed into 10 MB ----

void typeKey(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(target, &release);
}

double perKey(QTextEdit& edit)
{
    constexpr int kKeys = 200;
    edit.document()->documentLayout()->documentSize();
    QCoreApplication::processEvents();
    QTextCursor c = edit.textCursor();
    c.setPosition(int(edit.document()->characterCount() / 2));
    edit.setTextCursor(c);
    QCoreApplication::processEvents();
    for (int i = 0; i < 5; ++i) {
        typeKey(&edit);
        QCoreApplication::processEvents();
    }
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kKeys; ++i) {
        typeKey(&edit);
        QCoreApplication::processEvents();
    }
    return msSince(t) / kKeys;
}

void typing(const QTemporaryDir& dir)
{
    const QString text = QString::fromUtf8(wordText(10 * 1000 * 1000));
    double ours = 0;
    {
        auto window = notepad(dir, QString());
        showAndPaint(*window);
        window->mode5_Click(); // plain text, as a large file opens
        window->RTF()->setText(text);
        window->Undo()->Reset();
        ours = perKey(*window->RTF());
        if (window->Undo()->UndoCount() < 200)
            std::printf("keys were not recorded\n");
    }
    double bare = 0;
    {
        QTextEdit edit;
        edit.resize(800, 600);
        edit.setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        edit.show();
        bare = perKey(edit);
    }
    report("key typed into 10 MB, recorded", "Scrivane", ours, "bare QTextEdit", bare, "goal: ratio <= 1.5");
}

// ---- Hover over 10 MB ----

void hovering(const QTemporaryDir& dir)
{
    auto window = notepad(dir, QString());
    showAndPaint(*window);
    window->RTF()->setText(QString::fromUtf8(wordText(10 * 1000 * 1000)));
    window->RTF()->document()->documentLayout()->documentSize();
    QCoreApplication::processEvents();
    double longest = 0;
    std::mt19937 random(5);
    // Scrolled to the middle, where a search from either end would show.
    window->RTF()->verticalScrollBar()->setValue(window->RTF()->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    for (int i = 0; i < 500; ++i) {
        const QPoint at(int(random() % 780), int(random() % 560));
        QElapsedTimer t;
        t.start();
        window->CurrentLink = window->GetHyperlink(at);
        longest = std::max(longest, msSince(t));
    }
    std::printf("%-40s %-18s %10.3f ms   (goal: under 1 ms)\n", "longest hover over 10 MB", "Scrivane", longest);
    std::fflush(stdout);
}

// ---- A 50 MB log: opened, one key typed, saved ----

// Lines of a service log, LF ended, about `bytes` bytes.
QByteArray logText(qsizetype bytes)
{
    std::mt19937 random(7);
    const char* const levels[] = {"INFO", "DEBUG", "WARN", "ERROR"};
    const char* const services[] = {"sshd", "cron", "kernel", "systemd", "nginx", "postgres"};
    QByteArray text;
    text.reserve(bytes + 200);
    for (int i = 0; text.size() < bytes; ++i) {
        text += QStringLiteral("2026-12-%1 %2:%3:%4.%5 %6 %7[%8]: request %9 took %10 ms path=/api/v1/items/%11\n")
                    .arg(1 + i / 100000 % 28, 2, 10, QLatin1Char('0'))
                    .arg(i / 3600 % 24, 2, 10, QLatin1Char('0'))
                    .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 1000, 3, 10, QLatin1Char('0'))
                    .arg(QLatin1String(levels[random() % 4]), QLatin1String(services[random() % 6]))
                    .arg(1000 + i % 5000)
                    .arg(i)
                    .arg(random() % 999)
                    .arg(random() % 99999)
                    .toLatin1();
    }
    return text;
}

// The longest the window thread goes without turning its event loop while it lives:
// a timer of 5 ms measures the gaps between its ticks.
class StallMeter {
public:
    StallMeter()
    {
        ticker_.setInterval(5);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, msSince(sinceTick_));
            sinceTick_.restart();
        });
        ticker_.start();
        sinceTick_.start();
    }
    double longest() const { return std::max(longest_, msSince(sinceTick_)); }

private:
    QTimer ticker_;
    QElapsedTimer sinceTick_;
    mutable double longest_ = 0;
};

// When a widget first finished painting with `ready` holding, in ms on `clock`.
class FirstPaintWith : public QObject {
public:
    FirstPaintWith(QWidget* widget, const QElapsedTimer& clock, std::function<bool()> ready)
        : clock_(clock), ready_(std::move(ready))
    {
        widget->installEventFilter(this);
    }
    [[nodiscard]] std::optional<double> at() const { return at_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Paint || inside_ || at_ || !ready_())
            return false;
        // Painted here, so that the time is taken once the paint is done.
        inside_ = true;
        QCoreApplication::sendEvent(watched, e);
        inside_ = false;
        at_ = msSince(clock_);
        return true;
    }

private:
    const QElapsedTimer& clock_;
    std::function<bool()> ready_;
    std::optional<double> at_;
    bool inside_ = false;
};

void bigLog(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("service.log"));
    const QByteArray bytes = logText(50 * 1000 * 1000);
    writeFile(path, bytes);
    const double cat = timeProgram(QStringLiteral("cat"), {path}, QString());
    const double cp = timeProgram(QStringLiteral("sh"),
                                  {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$0.copy\" && sync \"$0.copy\""), path},
                                  QString());
    // The open, from the window's creation: its first screen painted, then the whole
    // text in, with the longest window stall meanwhile.
    QElapsedTimer t;
    t.start();
    auto window = notepad(dir, path);
    std::optional<StallMeter> openStalls(std::in_place);
    const FirstPaintWith painted(window->RTF()->viewport(), t, [&] { return window->RTF()->textLength() > 0; });
    window->show();
    while (window->FirstPaint)
        QCoreApplication::processEvents();
    const bool sliced = window->isLoading();
    while (window->isLoading())
        QCoreApplication::processEvents();
    const double open = msSince(t);
    const double longestOpenGap = openStalls->longest();
    const double firstScreen = painted.at().value_or(open);
    openStalls.reset();
    if (window->RTF()->Tag() != path)
        return skipped("open 50 MB log", "the log did not open");
    if (!sliced)
        std::printf("the log went in at once, not in slices\n");
    report("open 50 MB log, first screen painted", "Scrivane", firstScreen, "cat", cat, "goal: a few times cat");
    report("open 50 MB log, whole text in", "Scrivane", open, "cat", cat, "for reference");
    std::printf("%-40s %-18s %10.3f ms   (goal: under 100 ms)\n", "longest window stall during the open",
                "Scrivane", longestOpenGap);
    report("open 50 MB log, whole text in", "Scrivane", open, "bare QPlainTextEdit", openBare(path, QSize(800, 600)),
           "the toolkit's own plain-text load");

    // One key typed at the start, then Save: how long the save takes to reach the
    // disk, and the longest the window thread went without turning its event loop.
    window->RTF()->setSelStart(0);
    typeKey(window->RTF());
    QCoreApplication::processEvents();
    double longestGap = 0;
    double save = 0;
    {
        const StallMeter stalls;
        t.restart();
        window->SaveAFile();
        save = msSince(t);
        longestGap = stalls.longest();
    }
    QFile saved(path);
    const bool right = saved.open(QIODevice::ReadOnly) && saved.readAll() == "a" + bytes;
    if (!right)
        std::printf("the saved log is not the log with the key typed\n");
    report("save 50 MB log after one key", "Scrivane", save, "cp + sync", cp, "for reference");
    std::printf("%-40s %-18s %10.3f ms   (goal: under 100 ms)\n", "longest window stall during that save",
                "Scrivane", longestGap);
    std::fflush(stdout);
}

// A file of one 17 MB line (a minified page, a log written without line ends): one
// key typed at its start, then Save, against cp + sync; and the longest the window
// thread went without turning its event loop during the save.
void longLineSave(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("oneline.txt"));
    QByteArray bytes = wordText(17 * 1000 * 1000);
    bytes.replace("\r\n", " ");
    writeFile(path, bytes);
    const double cp = timeProgram(QStringLiteral("sh"),
                                  {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$0.copy\" && sync \"$0.copy\""), path},
                                  QString());
    auto window = notepad(dir, path);
    window->show();
    while (window->FirstPaint)
        QCoreApplication::processEvents();
    while (window->isLoading())
        QCoreApplication::processEvents();
    if (window->RTF()->Tag() != path)
        return skipped("save 17 MB line after one key", "the file did not open");
    window->RTF()->setSelStart(0);
    typeKey(window->RTF());
    QCoreApplication::processEvents();
    double save = 0;
    double longestGap = 0;
    {
        const StallMeter stalls;
        QElapsedTimer t;
        t.start();
        window->SaveAFile();
        save = msSince(t);
        longestGap = stalls.longest();
    }
    QFile saved(path);
    if (!(saved.open(QIODevice::ReadOnly) && saved.readAll() == "a" + bytes))
        std::printf("the saved line is not the line with the key typed\n");
    report("save 17 MB line after one key", "Scrivane", save, "cp + sync", cp, "for reference");
    std::printf("%-40s %-18s %10.3f ms   (goal: under 100 ms)\n", "longest window stall during that save",
                "Scrivane", longestGap);
    std::fflush(stdout);
}

// The same file of one 17 MB line, shown and focused: how long the window thread is
// held by one key typed (to its first paint after it), by a blink of the caret, and by
// focus leaving the editor and coming back. Best and worst of a few of each.
void longLineHolds(const QTemporaryDir& dir, qsizetype megabytes)
{
    const QString path = dir.filePath(QStringLiteral("oneline.txt"));
    QByteArray bytes = wordText(megabytes * 1000 * 1000);
    bytes.replace("\r\n", " ");
    writeFile(path, bytes);
    auto window = notepad(dir, path);
    window->show();
    window->activateWindow();
    while (window->FirstPaint)
        QCoreApplication::processEvents();
    while (window->isLoading())
        QCoreApplication::processEvents();
    if (window->RTF()->Tag() != path)
        return skipped("holds of a long line", "the file did not open");
    platform::RichTextBox* edit = window->RTF();
    edit->setFocus();
    edit->setSelStart(0);
    QCoreApplication::processEvents();
    edit->viewport()->repaint();
    // The blink: the text control's own timer, sent as it comes.
    QObject* control = nullptr;
    for (QObject* child : edit->children())
        if (qstrcmp(child->metaObject()->className(), "QWidgetTextControl") == 0)
            control = child;
    const auto flush = [&] {
        QCoreApplication::processEvents();
        edit->viewport()->repaint();
    };
    const QByteArray size = QByteArray::number(megabytes) + " MB line: ";
    const auto measure = [&](const QByteArray& name, const std::function<void()>& act) {
        double best = -1;
        double worst = 0;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            act();
            flush();
            const double ms = msSince(t);
            best = best < 0 ? ms : std::min(best, ms);
            worst = std::max(worst, ms);
        }
        std::printf("%-40s %-18s %10.3f ms   worst %10.3f ms   (goal: under 100 ms)\n", name.constData(), "Scrivane",
                    best, worst);
        std::fflush(stdout);
        return best;
    };
    const double ours = measure(size + "hold of one key", [&] { typeKey(edit); });
    {
        // The toolkit's own share: the same line in a bare QTextEdit of the same size and
        // font, one key typed there, until its first paint after it.
        QTextEdit bare;
        bare.resize(edit->size());
        bare.setFont(edit->font());
        bare.setLineWrapMode(edit->lineWrapMode());
        bare.setPlainText(QString::fromLatin1(bytes));
        bare.show();
        bare.setFocus();
        bare.moveCursor(QTextCursor::Start);
        QCoreApplication::processEvents();
        bare.viewport()->repaint();
        double best = -1;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            typeKey(&bare);
            QCoreApplication::processEvents();
            bare.viewport()->repaint();
            const double ms = msSince(t);
            best = best < 0 ? ms : std::min(best, ms);
        }
        report((size + "one key against the toolkit").constData(), "Scrivane", ours, "bare QTextEdit", best,
               "goal: ratio <= 1.5");
    }
    {
        // The caret blinks on its own timer: the longest stall while the window idles.
        std::optional<StallMeter> stalls(std::in_place);
        QEventLoop idle;
        QTimer::singleShot(3000, &idle, &QEventLoop::quit);
        idle.exec();
        std::printf("%-40s %-18s %10.3f ms   (3 s idle, caret %s; goal: under 100 ms)\n",
                    (size + "longest stall, idle").constData(), "Scrivane", stalls->longest(),
                    control ? "blinking" : "not found");
        std::fflush(stdout);
    }
    measure(size + "hold of a focus change", [&] {
        edit->clearFocus();
        flush();
        edit->setFocus();
    });
}

// Files whose characters are dear to put in and lay out: very short lines, and lines
// broken again by line separators, with wide characters. The open, from the window's
// creation to the whole text in, and the longest stall meanwhile.
void dearLines(const QTemporaryDir& dir)
{
    const struct {
        const char* name;
        QByteArray line;
    } kinds[] = {
        {"open 8 MB of 1-char lines", QByteArray("x\n")},
        {"open 8 MB, separators and emoji", QByteArray("ab\xF0\x9F\x98\x80\xE2\x80\xA8x\xE2\x80\xA9y\r\n")},
    };
    for (const auto& kind : kinds) {
        const QString path = dir.filePath(QStringLiteral("dear.txt"));
        writeFile(path, kind.line.repeated(int(8 * 1000 * 1000 / kind.line.size())));
        const double cat = timeProgram(QStringLiteral("cat"), {path}, QString());
        QElapsedTimer t;
        t.start();
        auto window = notepad(dir, path);
        std::optional<StallMeter> stalls(std::in_place);
        window->show();
        while (window->FirstPaint)
            QCoreApplication::processEvents();
        while (window->isLoading())
            QCoreApplication::processEvents();
        const double open = msSince(t);
        const double longest = stalls->longest();
        stalls.reset();
        report(kind.name, "Scrivane", open, "cat", cat, "for reference");
        std::printf("%-40s %-18s %10.3f ms   (goal: under 100 ms)\n", "longest window stall during the open",
                    "Scrivane", longest);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Nobody answers boxes here.
    platform::setMessageHook([](const platform::MessageRequest&) { return platform::MsgAnswer::No; });
    QTemporaryDir dir;
    const QStringList cases = app.arguments().mid(1);
    const auto wanted = [&cases](const char* name) { return cases.isEmpty() || cases.contains(QLatin1String(name)); };
    if (wanted("open"))
        opening(dir);
    if (wanted("longline"))
        longLine(dir);
    if (wanted("html"))
        colouring(dir);
    if (wanted("typing"))
        typing(dir);
    if (wanted("hover"))
        hovering(dir);
    if (wanted("log50"))
        bigLog(dir);
    if (wanted("dear"))
        dearLines(dir);
    if (wanted("save17"))
        longLineSave(dir);
    if (wanted("holds17"))
        longLineHolds(dir, 17);
    if (wanted("holds5"))
        longLineHolds(dir, 5);
    return 0;
}
