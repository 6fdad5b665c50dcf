// Rich text at scale, each case measured side by side with its yardstick in one
// run: a key typed into a 10 MB document (the control against a bare QTextEdit),
// a find-and-replace loop over 1 MB (against sed), the HTML view of a page
// (against pygmentize) and reading a large RTF file written by the office suite
// (against unrtf), and the document window opening an RTF file of the largest size
// it accepts (against unrtf). Prints one line per case with both figures and their ratio.
// Cases whose outside program is missing are reported as skipped.
#include "platform/widgets/richtextbox.h"
#include "documentdialogs/documentdialogs.h"
#include "shell/document/documenthost.h"
#include "shell/document/frmdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota",
                              "kappa", "lambda", "mu", "nu", "xi", "omicron", "pi", "rho", "sigma", "tau"};

// Plain text of about `bytes` characters: lines of words, CR LF between them.
// About one word in nineteen is "gamma".
QString wordText(qsizetype bytes, unsigned seed = 1)
{
    std::mt19937 random(seed);
    QString text;
    text.reserve(bytes + 100);
    int line = 0;
    while (text.size() < bytes) {
        text += QLatin1String(kWords[random() % std::size(kWords)]);
        if (++line % 11 == 0)
            text += QStringLiteral("\r\n");
        else
            text += QLatin1Char(' ');
    }
    return text;
}

// An HTML page of about `bytes` characters: nested tags with attributes,
// comments, links, brace blocks of a script and text.
QString htmlPage(qsizetype bytes)
{
    QString page = QStringLiteral("<html>\r\n<head>\r\n<title>Sample</title>\r\n"
                                  "<script type=\"text/javascript\">\r\nfunction f(a) { return a + 1; }\r\n</script>\r\n"
                                  "</head>\r\n<body bgcolor=\"#ffffff\">\r\n");
    std::mt19937 random(3);
    int n = 0;
    while (page.size() < bytes) {
        ++n;
        page += QStringLiteral("<!-- section %1 -->\r\n<div class=\"box\" id='d%1' width=300>\r\n").arg(n);
        page += QStringLiteral("<p align=\"left\">Text of %1 with <b>bold</b> and <i>italic</i> words, "
                               "a link <a href=\"http://example.com/page%1.html\">here</a> and "
                               "http://plain.example.org/%1 in the text; x = %2 holds.</p>\r\n")
                    .arg(n)
                    .arg(random() % 1000);
        page += QStringLiteral("<table border=\"1\"><tr><td>a</td><td style=\"color: red\">b</td></tr></table>\r\n"
                               "</div>\r\n");
    }
    return page + QStringLiteral("</body>\r\n</html>\r\n");
}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char* name, const char* ours, double oursMs, const char* theirs, double theirsMs,
            const char* goal)
{
    std::printf("%-44s %-16s %10.3f ms   %-22s %10.3f ms   ratio %7.2f   (%s)\n", name, ours, oursMs, theirs,
                theirsMs, theirsMs > 0 ? oursMs / theirsMs : 0.0, goal);
    std::fflush(stdout);
}

void skipped(const char* name, const char* why)
{
    std::printf("%-44s skipped: %s\n", name, why);
    std::fflush(stdout);
}

void typeKey(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(target, &release);
}

// Milliseconds a program takes, best of `runs`; negative when it cannot run.
double timeProgram(const QString& program, const QStringList& arguments, const QString& outputFile, int runs = 3)
{
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        if (!outputFile.isEmpty())
            p.setStandardOutputFile(outputFile);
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

// The longest time the event loop is held while it runs for `ms` milliseconds
// (what is left of a lazy layout, for instance).
double longestStep(int ms)
{
    QElapsedTimer all;
    all.start();
    double longest = 0;
    while (all.elapsed() < ms) {
        QElapsedTimer step;
        step.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        longest = std::max(longest, msSince(step));
    }
    return longest;
}

// ---- One key typed into a 10 MB document ----

void typing()
{
    const QString text = wordText(10 * 1000 * 1000);
    constexpr int kKeys = 200;

    const auto measure = [&](QTextEdit& edit, const std::function<int()>& caret) {
        edit.resize(800, 600);
        edit.show();
        // Both start from a document laid out to its end.
        edit.document()->documentLayout()->documentSize();
        QCoreApplication::processEvents();
        QTextCursor c = edit.textCursor();
        c.setPosition(int(edit.document()->characterCount() / 2));
        edit.setTextCursor(c);
        QCoreApplication::processEvents();
        // A few keys first, so both start from the same settled state.
        for (int i = 0; i < 5; ++i) {
            typeKey(&edit);
            caret();
            QCoreApplication::processEvents();
        }
        QElapsedTimer t;
        t.start();
        long sum = 0;
        for (int i = 0; i < kKeys; ++i) {
            typeKey(&edit);
            sum += caret(); // what a status line asks after each key
            QCoreApplication::processEvents();
        }
        const double ms = msSince(t) / kKeys;
        if (sum == 42)
            std::printf(" ");
        return ms;
    };

    double control = 0;
    {
        platform::RichTextBox box;
        box.setText(text);
        control = measure(box, [&box] { return box.SelStart(); });
    }
    double bare = 0;
    {
        QTextEdit edit;
        edit.setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        bare = measure(edit, [&edit] { return edit.textCursor().position(); });
    }
    report("key typed into 10 MB, caret read after it", "RichTextBox", control, "bare QTextEdit", bare,
           "goal: ratio <= 1.2");
}

// ---- Find + SelRTF + SelText for every "gamma" in 1 MB ----

// Replaces "gamma" by "GAMMA!" through the control, at most `limit` times (0:
// all); the number of replacements.
int replaceThroughControl(platform::RichTextBox& box, int limit)
{
    int count = 0;
    qsizetype rtfBytes = 0;
    int at = 0;
    while ((limit == 0 || count < limit)
           && (at = box.Find(QStringLiteral("gamma"), at, -1, platform::RichTextBox::MatchCase)) >= 0) {
        rtfBytes += box.SelRTF().size(); // the replaced text, as the undo of a replace keeps it
        box.setSelText(QStringLiteral("GAMMA!"));
        at += 6;
        ++count;
    }
    if (count > 0 && rtfBytes == 0)
        std::printf("SelRTF gave nothing\n");
    return count;
}

void replaceLoop(const QTemporaryDir& dir)
{
    const QString text = wordText(1000 * 1000, 2);
    const QString path = dir.filePath(QStringLiteral("words.txt"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toLatin1());
    }

    // The whole loop, on a control that is not on screen: the control's own work.
    platform::RichTextBox box;
    box.resize(800, 600);
    box.setText(text);
    QElapsedTimer t;
    t.start();
    const int count = replaceThroughControl(box, 0);
    const double ours = msSince(t);
    if (box.Text().count(QStringLiteral("GAMMA!")) != count)
        std::printf("replace loop did not replace\n");
    const double sed = timeProgram(QStringLiteral("sed"), {QStringLiteral("s/gamma/GAMMA!/g"), path},
                                   dir.filePath(QStringLiteral("sed.out")));
    const QString name = QStringLiteral("replace %1 \"gamma\" in 1 MB, off screen").arg(count);
    if (sed < 0)
        skipped(qPrintable(name), "sed did not run");
    else
        report(qPrintable(name), "Find+SelRTF+SelText", ours, "sed", sed, "goal: ratio <= 50");

    // On screen the view lays out each change; a bare QTextEdit doing the same
    // replacements shows what that costs. The first 300 replacements, per replacement.
    constexpr int kShown = 300;
    double shown = 0;
    {
        platform::RichTextBox onScreen;
        onScreen.resize(800, 600);
        onScreen.show();
        onScreen.setText(text);
        onScreen.document()->documentLayout()->documentSize();
        QCoreApplication::processEvents();
        t.start();
        const int n = replaceThroughControl(onScreen, kShown);
        shown = msSince(t) / std::max(1, n);
    }
    double bare = 0;
    {
        QTextEdit edit;
        edit.resize(800, 600);
        edit.show();
        edit.setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        edit.document()->documentLayout()->documentSize();
        QCoreApplication::processEvents();
        t.start();
        int n = 0;
        QTextCursor c(edit.document());
        while (n < kShown) {
            c = edit.document()->find(QStringLiteral("gamma"), c, QTextDocument::FindCaseSensitively);
            if (c.isNull())
                break;
            edit.setTextCursor(c);
            QTextCursor s = edit.textCursor();
            s.insertText(QStringLiteral("GAMMA!"));
            edit.setTextCursor(s);
            c = s;
            ++n;
        }
        bare = msSince(t) / std::max(1, n);
    }
    report("one replacement in 1 MB, on screen", "RichTextBox", shown, "bare QTextEdit", bare,
           "the view's layout of each change");
}

// ---- HTML view of a page ----

// The frame as a document window sees it, doing nothing.
class QuietHost : public shell::DocumentHost {
public:
    [[nodiscard]] QString frameCaption() const override { return QStringLiteral("Velmora"); }
    [[nodiscard]] QString fontNameText() const override { return QString(); }
    [[nodiscard]] QString fontSizeText() const override { return QString(); }
    [[nodiscard]] shell::DocumentLayout::WindowStyleChecks windowStyle() const override { return {}; }
    void playAssistant(const QString&) override {}
    void showDocumentBar() override {}
    void hideDocumentBar() override {}
    void toggleDocumentBar() override {}
    void toggleCategoryBar() override {}
    void setStatusBarVisible(bool) override {}
    void selectTab(shell::DocumentChild&) override {}
    void removeTab(shell::DocumentChild&) override {}
    void updateTab(shell::DocumentChild&, const QString&, int) override {}
    void newDocument() override {}
    void openBrowserWindow(const QString&, int) override {}
    platform::LaunchResult openPicture(const QString&) override { return {}; }
    void showError(const QString&, const QString&) override {}
    void clearStatusPanel() override {}
    void setStatusPanel(const QString&, const QString&) override {}
    void assistantPleased(const QString&) override {}
    void popupFrameMenu(FrameMenu, const QPoint&) override {}
};

// A document window of the usual size, shown and settled.
std::unique_ptr<frmDocument> shownDocumentWindow(shell::DocumentHost& host)
{
    frmDocument::Services services;
    services.printerPageWidth = [] { return std::optional<int>(); };
    auto window = std::make_unique<frmDocument>(host, std::move(services));
    window->resize(900, 700);
    window->show();
    QCoreApplication::processEvents();
    return window;
}

// The document window as Open runs it for a web page: the file read into the
// shown document, the HTML view, the links marked. A large page is shown with
// its start coloured when that returns; the rest is laid in slices between
// events afterwards, which is measured until the last slice (the whole
// colouring) together with the longest single step of the event loop meanwhile.
void htmlView(const QTemporaryDir& dir)
{
    for (const qsizetype size : {qsizetype(300 * 1000), qsizetype(1000 * 1000)}) {
        const QString page = htmlPage(size);
        const QString path = dir.filePath(QStringLiteral("page%1.html").arg(size));
        {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(page.toUtf8());
        }
        QuietHost host;
        double ours = -1;
        double whole = -1;
        std::array<double, 3> phases{};
        double longestSlice = 0;
        double after = 0;
        for (int run = 0; run < 3; ++run) {
            const std::unique_ptr<frmDocument> shown = shownDocumentWindow(host);
            frmDocument& window = *shown;
            bool coloured = false;
            QObject::connect(&window, &frmDocument::htmlViewColoured, [&coloured](bool) { coloured = true; });
            QElapsedTimer t;
            t.start();
            window.rtfText()->LoadFile(path, platform::RichTextBox::FileType::Text);
            const double read = msSince(t);
            window.HTMLViewMode();
            const double view = msSince(t);
            window.HTMLLink();
            const double ms = msSince(t);
            // The slices: every step of the event loop until the last one is laid.
            double longest = 0;
            coloured = coloured || !window.htmlViewColouring();
            while (!coloured) {
                QElapsedTimer step;
                step.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                longest = std::max(longest, msSince(step));
            }
            const double total = msSince(t);
            if (ours < 0 || ms < ours)
                phases = {read, view - read, ms - view};
            longestSlice = std::max(longestSlice, longest);
            after = std::max(after, longestStep(2000));
            ours = ours < 0 ? ms : std::min(ours, ms);
            whole = whole < 0 ? total : std::min(whole, total);
        }
        // Yardstick for the steps: the toolkit's own lazy layout of the same text
        // in a bare QTextEdit of the same size.
        double bare = 0;
        {
            QTextEdit edit;
            edit.resize(900, 700);
            edit.show();
            QCoreApplication::processEvents();
            edit.setPlainText(page);
            bare = longestStep(2000);
        }
        const double pyg = timeProgram(QStringLiteral("pygmentize"),
                                       {QStringLiteral("-l"), QStringLiteral("html"), QStringLiteral("-f"),
                                        QStringLiteral("rtf"), path},
                                       dir.filePath(QStringLiteral("page.rtf")), 1);
        const QString name = QStringLiteral("HTML view of a %1 KB page").arg(size / 1000);
        const QString wholeName = QStringLiteral("  ... until the whole %1 KB page is coloured").arg(size / 1000);
        const char* goal = size < 500 * 1000 ? "goal: ours < 150 ms" : "goal: ratio <= 0.2 (5x faster)";
        if (pyg < 0) {
            std::printf("%-44s %-16s %10.3f ms   (pygmentize did not run)\n", qPrintable(name), "shown",
                        ours);
            std::printf("%-44s %-16s %10.3f ms\n", qPrintable(wholeName), "all slices", whole);
        } else {
            report(qPrintable(name), "shown", ours, "pygmentize -f rtf", pyg, goal);
            report(qPrintable(wholeName), "all slices", whole, "pygmentize -f rtf", pyg, "no goal");
        }
        std::printf("%-44s read %.1f ms, HTML view %.1f ms, links %.1f ms; longest step of the event loop "
                    "while the slices are laid: %.1f ms, afterwards: %.1f ms; a bare QTextEdit's lazy layout of "
                    "the same text: longest step %.1f ms\n",
                    "", phases[0], phases[1], phases[2], longestSlice, after, bare);
    }
}

// ---- Reading a large RTF written by the office suite ----

void officeRtf(const QTemporaryDir& dir)
{
    const char* name = "read 1.7 MB office-suite RTF";
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return skipped(name, "no office suite installed");
    // Text with some formatting, written as HTML and converted by the suite.
    QString html = QStringLiteral("<html><body>\n");
    std::mt19937 random(5);
    int n = 0;
    while (html.size() < 1000 * 1000) {
        ++n;
        html += QStringLiteral("<p>Paragraph %1: <b>%2</b> %3 <i>%4</i> caf\u00e9 %5 %6.</p>\n")
                    .arg(n)
                    .arg(QLatin1String(kWords[random() % 19]), QLatin1String(kWords[random() % 19]),
                         QLatin1String(kWords[random() % 19]),
                         wordText(60 + random() % 120, random()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')),
                         QLatin1String(kWords[random() % 19]));
        if (n % 40 == 0)
            html += QStringLiteral("<table border=1><tr><td>a %1</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>\n")
                        .arg(n);
    }
    html += QStringLiteral("</body></html>\n");
    const QString htmlPath = dir.filePath(QStringLiteral("office.html"));
    {
        QFile f(htmlPath);
        f.open(QIODevice::WriteOnly);
        f.write(html.toUtf8());
    }
    QProcess convert;
    convert.setWorkingDirectory(dir.path());
    convert.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("rtf:Rich Text Format"), QStringLiteral("--outdir"), dir.path(), htmlPath});
    if (!convert.waitForFinished(300000) || convert.exitCode() != 0)
        return skipped(name, "the office suite did not convert");
    const QString rtfPath = dir.filePath(QStringLiteral("office.rtf"));
    QFile rtfFile(rtfPath);
    if (!rtfFile.open(QIODevice::ReadOnly))
        return skipped(name, "no RTF written");
    const qint64 rtfSize = rtfFile.size();
    rtfFile.close();

    platform::RichTextBox box;
    box.resize(800, 600);
    double ours = -1;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        box.LoadFile(rtfPath);
        const double ms = msSince(t);
        ours = ours < 0 ? ms : std::min(ours, ms);
    }
    const double unrtf = timeProgram(QStringLiteral("unrtf"), {QStringLiteral("--text"), rtfPath},
                                     dir.filePath(QStringLiteral("unrtf.out")));
    const QString label = QStringLiteral("read %1 MB office-suite RTF").arg(double(rtfSize) / 1e6, 0, 'f', 2);
    if (unrtf < 0)
        return skipped(qPrintable(label), "unrtf did not run");
    report(qPrintable(label), "LoadFile", ours, "unrtf --text", unrtf, "goal: ratio <= 0.5 (2x faster)");
}

// ---- The document window opening a large RTF file ----

// RTF of about `bytes` bytes: paragraphs with bold, italic, underlined, coloured
// and larger runs, escapes, code-page and Unicode characters.
QByteArray largeRtf(qsizetype bytes)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
                     "{\\colortbl ;\\red255\\green0\\blue0;}\r\n";
    rtf.reserve(bytes + 300);
    for (int n = 1; rtf.size() < bytes; ++n) {
        rtf += n % 5 == 0 ? "\\pard\\qc " : "\\pard ";
        rtf += "Paragraph " + QByteArray::number(n)
               + " has {\\b bold}, {\\i italic}, {\\ul underlined} and {\\cf1 red} words, {\\f1\\fs28 a larger "
                 "serif run}, an escaped \\{brace\\} and caf\\'e9 with \\u945?\\u946? Greek.\\par\r\n";
    }
    return rtf + "}";
}

void largeRtfInWindow(const QTemporaryDir& dir)
{
    // The largest file the window opens.
    const qsizetype size = platform::RichTextBox::kRichTextLoadLimit - 300;
    const QString path = dir.filePath(QStringLiteral("large.rtf"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(largeRtf(size));
    }
    QuietHost host;
    double ours = -1;
    for (int run = 0; run < 2; ++run) {
        const std::unique_ptr<frmDocument> shown = shownDocumentWindow(host);
        frmDocument& window = *shown;
        QElapsedTimer t;
        t.start();
        if (!window.rtfText()->LoadFile(path, platform::RichTextBox::FileType::RtfOrText))
            return skipped("open 16 MB RTF in the document window", "the file was refused");
        // Shown: the first screen laid out and painted.
        window.rtfText()->viewport()->repaint();
        QCoreApplication::processEvents();
        const double ms = msSince(t);
        ours = ours < 0 ? ms : std::min(ours, ms);
    }
    const double unrtf = timeProgram(QStringLiteral("unrtf"), {path}, dir.filePath(QStringLiteral("unrtf.html")), 2);
    const double unrtfText =
        timeProgram(QStringLiteral("unrtf"), {QStringLiteral("--text"), path}, dir.filePath(QStringLiteral("unrtf.txt")), 2);
    if (unrtf < 0)
        return skipped("open 16 MB RTF in the document window", "unrtf did not run");
    report("open 16 MB RTF in the document window", "LoadFile", ours, "unrtf", unrtf, "goal: ratio <= 2");
    report("open 16 MB RTF in the document window", "LoadFile", ours, "unrtf --text", unrtfText, "no goal");
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList cases = app.arguments().mid(1);
    const auto wanted = [&cases](const char* name) { return cases.isEmpty() || cases.contains(QLatin1String(name)); };
    if (wanted("typing"))
        typing();
    if (wanted("replace"))
        replaceLoop(dir);
    if (wanted("html"))
        htmlView(dir);
    if (wanted("rtf"))
        officeRtf(dir);
    if (wanted("largertf"))
        largeRtfInWindow(dir);
    return 0;
}
