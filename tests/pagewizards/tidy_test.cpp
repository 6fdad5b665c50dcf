#include "pagewizards/tidyinputform.h"
#include "pagewizards/tidypass.h"
#include "pagewizards/tidypasschild.h"
#include "tests/support/captions.h"

#include "platform/codeedit/plaintextbox.h"
#include "platform/core/launcher.h"
#include "platform/widgets/messagebox.h"
#include "tests/support/recording.h"
#include "tests/support/unwrittenpipe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QDirIterator>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>

#include <functional>
#include <memory>


#include <malloc.h>

using namespace htmleditor;

namespace {

QString shippedDebugFolder()
{
    return QStringLiteral(VELMORA_SOURCE_DIR) + QStringLiteral("/data/bin/Debug");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes of the heap in use, small blocks and mapped ones alike.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Reads a figure of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double statusMb(const QByteArray& key)
{
    for (const QByteArray& line : readFile("/proc/self/status").split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// How far the resident memory peaks above where it stood, while `work` runs; the
// heap starts with nothing spare in it, and the peak is counted from now.
double peakGrowthMb(const std::function<void()>& work)
{
    malloc_trim(0);
    QFile clear("/proc/self/clear_refs");
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    clear.close();
    const double before = statusMb("VmRSS");
    work();
    return statusMb("VmHWM") - before;
}

// A messy page: four or five messages a line.
QString messyPage(qsizetype size)
{
    QString page = QStringLiteral("<html><head><title>messy</title></head><body>\n");
    page.reserve(size + 128);
    while (page.size() < size)
        page += QStringLiteral("<p>x &bogus; <img src=a.gif></zz><font size=3>y</font>\n");
    return page;
}

struct FakeHost : TidyHost {
    QString text = "<p>one<p>two <b>bold";
    bool mark = false;
    QStringList saved;
    QStringList shown;
    QString sourceText() const override { return text; }
    void setSourceText(const QString& t) override { text = t; }
    bool fixMark() const override { return mark; }
    void setFixMark(bool on) override { mark = on; }
    void saveBackup() override { saved << text; }
    void showAddress(const QString& url) override { shown << url; }
    quint64 textGeneration() const override { return generation; }
    bool saveTextAs(const QString& t) override
    {
        savedAs << t;
        return saveAsWrites;
    }
    quint64 generation = 0;
    bool saveAsWrites = true;
    QStringList savedAs;
};

// A Debug folder of its own, with the shipped configurations.
struct DebugFolder {
    QTemporaryDir dir;
    DebugFolder()
    {
        for (const char* name : {"Config.cfg", "Config2.cfg"})
            QFile::copy(shippedDebugFolder() + "/" + name, dir.filePath(name));
    }
    QString path() const { return dir.path(); }
};

} // namespace

TEST(TidyPass, MessageLines)
{
    EXPECT_EQ(TidyPass::messageLine(1, 12, 5, "missing </b>"), "Warning: Line 12 Col 5, missing </b>");
    EXPECT_EQ(TidyPass::messageLine(0, 0, 3, "text"), "Info: text");
    EXPECT_EQ(TidyPass::messageLine(4, -1, 0, "x"), "Error: x");
    EXPECT_EQ(TidyPass::messageLine(6, 1, 1, "x"), "Fatal: Line 1 Col 1, x");
    EXPECT_EQ(TidyPass::messageLine(7, 2, 2, "x"), "???: Line 2 Col 2, x");
}

TEST(TidyPass, CleansReportsAndStopsOnFailure)
{
    DebugFolder debug;
    const QString report = QDir(debug.path()).filePath("Report.txt");
    const TidyPassResult pass =
        TidyPass::run("<p>one<p>two <b>bold", QDir(debug.path()).filePath("Config.cfg"), report);
    EXPECT_GE(pass.status, 0);
    ASSERT_TRUE(pass.hasOutput);
    EXPECT_TRUE(pass.output.contains("<b>bold</b>")) << qPrintable(pass.output);
    EXPECT_TRUE(pass.output.contains("\r\n")) << "the configuration asks for CR LF";
    EXPECT_FALSE(pass.messages.isEmpty());
    for (qsizetype row = 0; row < pass.messages.size(); ++row) {
        const QString line = pass.messages.lineText(row);
        EXPECT_TRUE(line.startsWith("Warning: Line ") || line.startsWith("Info: ") || line.startsWith("Error: ")
                    || line.startsWith("Access: ") || line.startsWith("Config: "))
            << qPrintable(line);
        EXPECT_FALSE(line.contains("line 1 column")) << "the library's own position is taken out";
    }
    EXPECT_FALSE(readFile(report).isEmpty()) << "the report is flushed when the pass ends";

    // Errors (diagnostics 2) still give output: force output is switched on.
    const TidyPassResult broken =
        TidyPass::run("<table><tr><td>x</td></tr><p></table></bogus-tag>", QDir(debug.path()).filePath("Config.cfg"), {});
    EXPECT_TRUE(broken.hasOutput);

    // No configuration: the pass stops there and gives no output.
    const TidyPassResult missing = TidyPass::run("<p>x", QDir(debug.path()).filePath("none.cfg"), {});
    EXPECT_LT(missing.status, 0);
    EXPECT_FALSE(missing.hasOutput);
    // A report file that cannot be opened fails the first step.
    const QString unwritable = debug.path() + "/absent/Report.txt";
    const TidyPassResult noReport = TidyPass::run("<p>x", QDir(debug.path()).filePath("Config.cfg"), unwritable);
    EXPECT_LT(noReport.status, 0);
    // Its message names the file and the system's reason.
    QStringList said;
    for (qsizetype row = 0; row < noReport.messages.size(); ++row)
        said << noReport.messages.text(row);
    EXPECT_TRUE(said.join('\n').contains(QStringLiteral("The report file %1 cannot be written: %2")
                                              .arg(unwritable, QString::fromLocal8Bit(std::strerror(ENOENT)))))
        << said.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}

// A configuration or report name typed into the form that is no regular file is
// refused at once with a message naming it: the pass neither waits on a pipe nor
// writes into one, and gives no output.
TEST(TidyPass, AConfigurationOrReportThatIsNotARegularFileIsRefusedAtOnce)
{
    DebugFolder debug;
    const QString config = QDir(debug.path()).filePath("Config.cfg");
    const QString report = QDir(debug.path()).filePath("Report.txt");
    QTemporaryDir dir;
    testenv::UnwrittenPipe pipe(dir.filePath("pipe.cfg"));
    ASSERT_TRUE(pipe.made());
    for (const QString& name : testenv::notRegularFiles(dir.path(), "tidy.cfg", pipe)) {
        for (const bool asReport : {false, true}) {
            SCOPED_TRACE((asReport ? "report " : "configuration ") + name.toStdString());
            TidyPassResult pass;
            EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
                pass = TidyPass::run("<p>x", asReport ? config : name, asReport ? name : report);
            }));
            EXPECT_LT(pass.status, 0);
            EXPECT_FALSE(pass.hasOutput);
            QStringList texts;
            for (qsizetype row = 0; row < pass.messages.size(); ++row)
                texts << pass.messages.text(row);
            EXPECT_TRUE(texts.join('\n').contains(name + " is not a regular file")) << texts.join('\n').toStdString();
        }
    }
    // The pipe is still a pipe, and nothing was written beside it.
    EXPECT_TRUE(QFileInfo(pipe.path()).exists());
    EXPECT_FALSE(QFileInfo(pipe.path()).isFile());
}

TEST(TidyPass, TextOutsideAsciiSurvivesAnyEncodingTheConfigurationNames)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("Config.cfg");
    const QString text = QString::fromUtf8("caf\u00e9 \u20ac \u4e2d \U0001F600");
    for (const char* encoding : {"utf8", "latin1", "win1252", "ascii", "raw"}) {
        for (const char* option : {"char-encoding", "input-encoding", "output-encoding"}) {
            QFile file(config);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("output-html: yes\n") + option + ": " + encoding + "\n");
            file.close();
            const TidyPassResult pass = TidyPass::run("<p>" + text + "</p>", config, {});
            ASSERT_TRUE(pass.hasOutput) << option << ": " << encoding;
            QString shown = pass.output;
            for (const auto& [entity, character] :
                 {std::pair{"&eacute;", "\u00e9"}, {"&euro;", "\u20ac"}, {"&#20013;", "\u4e2d"},
                  {"&#128512;", "\U0001F600"}})
                shown.replace(QString::fromLatin1(entity), QString::fromUtf8(character));
            EXPECT_TRUE(shown.contains(text)) << option << ": " << encoding << "\n" << qPrintable(pass.output);
        }
    }
}

// The page goes to the library and comes back in blocks: characters of two, three
// and four bytes read back whole wherever a block ends, and a lone surrogate reads "?"
// as it always did.
TEST(TidyPass, EveryCharacterOfABigPageReadsBackWhole)
{
    DebugFolder debug;
    const QString config = QDir(debug.path()).filePath("Config.cfg");
    auto withoutSpaces = [](QString text) { return text.remove(QRegularExpression("\\s")); };
    const QString run = QString::fromUtf8("a\u00e9\u20ac\u4e2d\U0001F600 ");
    QString big;
    for (int i = 0; i < 30000; ++i) // about 300 KB of UTF-8
        big += run.left(1 + i % run.size()) + run.mid(1 + i % run.size());
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b ") + QChar(0xDC00) + QStringLiteral("c");
    for (const auto& [text, expected] : {std::pair{big, big}, {lone, QStringLiteral("a?b ?c")}}) {
        const TidyPassResult pass = TidyPass::run("<p>" + text + "</p>", config, QDir(debug.path()).filePath("Report.txt"));
        ASSERT_TRUE(pass.hasOutput);
        EXPECT_TRUE(withoutSpaces(pass.output).contains("<p>" + withoutSpaces(expected) + "</p>"))
            << qPrintable(pass.output.left(300));
        // Asked for as UTF-8, the same page byte for byte.
        const TidyPassResult bytes = TidyPass::run("<p>" + text + "</p>", config, QString(),
                                                   TidyPass::LineBreaks::AsConfigured, TidyPass::Form::Utf8);
        ASSERT_TRUE(bytes.hasOutput);
        EXPECT_TRUE(bytes.output.isEmpty());
        EXPECT_TRUE(bytes.utf8Output == pass.output.toUtf8()) << "the page differs as UTF-8";
    }
}

TEST(TidyPass, TextAfterANulCharacterIsKept)
{
    DebugFolder debug;
    QString page = QStringLiteral("<p>before");
    page += QChar(0);
    page += QStringLiteral(" after</p><p>tail</p>");
    const TidyPassResult pass = TidyPass::run(page, QDir(debug.path()).filePath("Config.cfg"), {});
    ASSERT_TRUE(pass.hasOutput);
    EXPECT_TRUE(pass.output.contains(" after")) << qPrintable(pass.output);
    EXPECT_TRUE(pass.output.contains("<p>tail</p>")) << qPrintable(pass.output);
}

TEST(TidyPass, HugeBrokenPageEndsWithMessages)
{
    DebugFolder debug;
    QString page = "<html><body>";
    page.reserve(5 * 1024 * 1024);
    while (page.size() < 5 * 1024 * 1024)
        page += QStringLiteral("<p>x\x01 &bogus; <img src=a.gif></zz>\n");
    const TidyPassResult pass = TidyPass::run(page, QDir(debug.path()).filePath("Config.cfg"),
                                              QDir(debug.path()).filePath("Report.txt"));
    EXPECT_FALSE(pass.messages.isEmpty());
}

// A big messy page gives a message every few bytes: each held as a string of its own,
// the messages outweighed the page and the library's whole document tree together.
// Held compactly, every row still reads as the library reported it.
TEST(TidyPass, MessagesOfABigPageAreHeldInAFewBytesEachAndReadAsReported)
{
    DebugFolder debug;
    const QString page = messyPage(512 * 1024);
    const QString report = QDir(debug.path()).filePath("Report.txt");
    const double before = heapInUse();
    const TidyPassResult pass = TidyPass::run(page, QDir(debug.path()).filePath("Config.cfg"), report);
    const double held = heapInUse() - before - 2.0 * static_cast<double>(pass.output.capacity());
    ASSERT_GT(pass.messages.size(), 40000);
    EXPECT_LT(held / static_cast<double>(pass.messages.size()), 24.0)
        << held << " bytes held for " << pass.messages.size() << " messages";

    // The report file: "line 12 column 5 - Warning: text", or "Info: text" without a position.
    const QRegularExpression positioned(QStringLiteral("^line (\\d+) column (\\d+) - (\\w+): (.*)$"));
    const QRegularExpression plain(QStringLiteral("^(Info|Warning|Config|Access|Error): .*$"));
    QStringList reported;
    for (const QString& line : QString::fromUtf8(readFile(report)).split(QRegularExpression("\r?\n"))) {
        if (const QRegularExpressionMatch m = positioned.match(line); m.hasMatch())
            reported << m.captured(3) + ": Line " + m.captured(1) + " Col " + m.captured(2) + ", " + m.captured(4);
        else if (plain.match(line).hasMatch())
            reported << line;
    }
    ASSERT_EQ(pass.messages.size(), reported.size());
    for (qsizetype row = 0; row < pass.messages.size(); ++row)
        ASSERT_EQ(pass.messages.lineText(row), reported[row]) << "row " << row;
}

// Opens the dialog on a code, shown and drawn as the user first sees it, and says
// how far the memory peaked.
struct DialogOpener {
    DebugFolder debug;
    QTemporaryDir install;
    platform::Launcher launcher{install.path()};
    FakeHost host;

    DialogOpener()
    {
        host.mark = true; // no backup needed here
        open(QStringLiteral("<p>one")); // the first window loads fonts and styles for all
    }
    QString config() const { return QDir(debug.path()).filePath("Config.cfg"); }
    double open(const QString& code)
    {
        host.text = code;
        std::unique_ptr<TidyInputForm> form; // closing it is not counted
        return peakGrowthMb([&] {
            form = std::make_unique<TidyInputForm>(host, launcher, debug.path());
            form->show();
            form->grab();
        });
    }
};

// The dialog holds a big page three times over (the code, the cleaned code, the
// messages); built on top of what the library's document tree left in the heap, it
// cost half as much again as the pass itself (twice as much on a 20 MB page). Its
// time beside the pass and beside the tidy command is in tidy_bench.
TEST(TidyDialog, OpeningOnABigPageTakesLittleMoreMemoryThanItsPass)
{
    DialogOpener dialog;
    const QString page = messyPage(1024 * 1024);
    const QString report = QDir(dialog.debug.path()).filePath("Report.txt");
    // By turns, the least of three of each.
    double passMb = 1e30, dialogMb = 1e30;
    for (int run = 0; run < 3; ++run) {
        passMb = std::min(passMb, peakGrowthMb([&] {
                              (void)TidyPass::run(page, dialog.config(), report, TidyPass::LineBreaks::LineFeed);
                          }));
        dialogMb = std::min(dialogMb, dialog.open(page));
    }
    ASSERT_GT(passMb, 5.0) << "the pass is measured";
    // Above the pass: the rows it keeps, the list's layout, the boxes' texts and the
    // window's pixels.
    EXPECT_LT(dialogMb, 1.3 * passMb) << "pass " << passMb << " MB, dialog " << dialogMb << " MB";
}

// Each box shows its page exactly, line ends and characters beyond the basic plane
// as they came, draws the first lines as soon as it is shown, and filling it is no
// step the user can undo; a code edited in the input box is what HTML cleans next.
TEST(TidyDialog, EachBoxShowsABigPageExactly)
{
    DebugFolder debug;
    QTemporaryDir install;
    platform::Launcher launcher(install.path());
    FakeHost host;
    host.mark = true; // no backup needed here
    host.text = QStringLiteral("<html><head><title>\u00e9t\u00e9 \U0001F600</title></head><body>\r\n") +
                messyPage(200 * 1024).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QString config = QDir(debug.path()).filePath("Config.cfg");
    const QString report = QDir(debug.path()).filePath("Other.txt");
    const QString cleaned = TidyPass::run(host.text, config, report, TidyPass::LineBreaks::LineFeed).output;
    ASSERT_TRUE(cleaned.contains(QStringLiteral("\U0001F600")));

    TidyInputForm form(host, launcher, debug.path());
    form.show();
    const QList<std::pair<const char*, QString>> boxes = {{"MarkupInput", host.text}, {"MarkupOutput", cleaned}};
    for (const auto& [name, page] : boxes) {
        SCOPED_TRACE(name);
        auto* box = form.findChild<platform::PlainTextBox*>(name);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->toPlainText() == page) << "the box holds the page exactly";
        // Undone, the fill would leave the box empty.
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(box->toPlainText() == page) << "filling the box was an undo step";
        // The box lays a long text out in slices, so its scroll bar may come a turn later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->verticalScrollBar()->isVisible(); }, 30000))
            << "the page does not fill the box";
        // Drawn: the first lines show the text's colour in the box's top left.
        const QImage shown = box->viewport()->grab().toImage();
        const QColor ink = box->palette().color(QPalette::Text);
        int inked = 0;
        for (int y = 0; y < shown.height() / 3; ++y)
            for (int x = 0; x < shown.width() / 3; ++x)
                inked += qGray(shown.pixel(x, y)) < (qGray(ink.rgb()) + 255) / 2 ? 1 : 0;
        EXPECT_GT(inked, 100) << "the first lines are not drawn";
    }
    // Typed into, the input box is what the next pass takes; typing is undone again.
    auto* input = form.findChild<platform::PlainTextBox*>("MarkupInput");
    QTest::keyClicks(input, QStringLiteral("<b>"));
    EXPECT_EQ(input->toPlainText(), QStringLiteral("<b>") + host.text);
    form.DoTidyStrings1_Click();
    EXPECT_EQ(form.output(), TidyPass::run(QStringLiteral("<b>") + host.text, config, report,
                                           TidyPass::LineBreaks::LineFeed).output);
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(input->toPlainText() == host.text) << "typing is not undone";
}

TEST(TidyDialog, BackupPassesSetAndNotepad)
{
    DebugFolder debug;
    QTemporaryDir install;
    ASSERT_TRUE(testenv::installRecorder(install.path(), "Scrivane"));
    const QString record = install.filePath("record.txt");
    qputenv("VELMORA_RECORD_FILE", record.toUtf8());
    platform::Launcher launcher(install.path());

    FakeHost host;
    {
        TidyInputForm form(host, launcher, debug.path());
        EXPECT_EQ(host.saved.size(), 1) << "the backup is written on opening";
        EXPECT_EQ(form.label(), "Output code: HTML 4.0");
        EXPECT_TRUE(form.output().contains("<b>bold</b>"));
        const QString firstMessages = form.statusText();
        EXPECT_FALSE(firstMessages.isEmpty());
        form.Command2_Click();
        EXPECT_EQ(form.label(), "Output code: xhtml 1.0");
        EXPECT_TRUE(form.findChild<QLineEdit*>("ConfigFile")->text().endsWith("Config2.cfg"));
        form.Command3_Click();
        EXPECT_EQ(host.shown, QStringList{"https://www.w3.org/"});
        form.Browse4Config_Click();
        form.Command1_Click();
    }
    EXPECT_TRUE(host.mark);
    EXPECT_TRUE(host.text.contains("<b>bold</b>\r\n") || host.text.contains("<b>bold</b>"));
    EXPECT_TRUE(host.text.contains("\r\n"));
    EXPECT_EQ(host.saved, QStringList{"<p>one<p>two <b>bold"}) << "the text as it was before the fix";

    // The fix mark keeps the backup from before the first fix.
    {
        TidyInputForm again(host, launcher, debug.path());
        EXPECT_EQ(host.saved.size(), 1);
    }
    const QList<QStringList> starts = testenv::waitForStarts(record, 1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0], QStringList{QDir(debug.path()).filePath("Config2.cfg")});
    qunsetenv("VELMORA_RECORD_FILE");
}

TEST(TidyDialog, SetWithoutOutputKeepsTheCode)
{
    QTemporaryDir empty; // no configuration: no pass gets through
    QTemporaryDir install;
    platform::Launcher launcher(install.path());
    FakeHost host;
    QStringList boxes;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        boxes << r.title;
        return platform::MsgAnswer::Ok;
    });
    TidyInputForm form(host, launcher, empty.path(), wizards::Build::Corvello);
    EXPECT_EQ(form.label(), "Output code: HTML");
    form.DoTidyStrings1_Click();
    EXPECT_EQ(form.label(), "Output code: HTML 3.2");
    form.Browse4Error_Click(); // no Scrivane installed here
    platform::setMessageHook({});
    EXPECT_EQ(boxes, QStringList{"Velmora : Snding to Pad v1.04 Vantix"});
    form.Command3_Click();
    EXPECT_TRUE(host.shown.isEmpty()) << "Corvello's link has no action";
    form.Command1_Click();
    EXPECT_EQ(host.text, "<p>one<p>two <b>bold");
    EXPECT_FALSE(host.mark);
}

TEST(TidyDialog, TheStatusListHoldsEveryMessageOfThePassOnItsOwnLine)
{
    DebugFolder debug;
    platform::Launcher launcher(QStringLiteral(VELMORA_BIN_DIR)); // the pass in its program, as installed
    FakeHost host;
    host.mark = true; // no backup needed here
    host.text.clear();
    for (int i = 0; i < 300; ++i)
        host.text += QStringLiteral("<p>x &bogus; <img src=a.gif></zz>\n");
    const TidyPassResult pass = TidyPass::run(host.text, QDir(debug.path()).filePath("Config.cfg"),
                                              QDir(debug.path()).filePath("Direct.txt"));
    ASSERT_GT(pass.messages.size(), 300);

    TidyInputForm form(host, launcher, debug.path());
    QStringList lines;
    for (qsizetype row = 0; row < pass.messages.size(); ++row)
        lines << TidyPass::messageLine(pass.messages.level(row), pass.messages.line(row), pass.messages.column(row),
                                       pass.messages.text(row));
    EXPECT_EQ(form.statusText(), lines.join('\n'));
    EXPECT_EQ(form.output(), QString(pass.output).replace("\r\n", "\n"));
}

// Every button, box and label of the Tidy window is drawn whole at the default font, and
// the pass buttons, Set and the link stand beside the boxes, never over the code or the
// messages the user reads there.
TEST(TidyDialog, CaptionsAreNotCutAndNoButtonCoversABox)
{
    DebugFolder debug;
    QTemporaryDir install;
    platform::Launcher launcher(install.path());
    FakeHost host;
    TidyInputForm form(host, launcher, debug.path());
    form.show();
    const QStringList cut = testenv::cutCaptions(&form);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    const QStringList covered = testenv::coveredBoxes(&form);
    EXPECT_TRUE(covered.isEmpty()) << covered.join(QStringLiteral(" | ")).toStdString();
}

namespace {

// Lists nested `levels` deep, an item in each, "bottom" in the innermost.
QString nestedLists(int levels)
{
    return QStringLiteral("<html><head><title>deep</title></head><body>") + QStringLiteral("<ul><li>").repeated(levels) +
           QStringLiteral("bottom") + QStringLiteral("</li></ul>").repeated(levels) + QStringLiteral("</body></html>");
}

} // namespace

// A page nested deeper than an ordinary stack can walk: the library recurses once per
// level, so run on the window's own stack it overflowed and the editor died with the
// author's unsaved page. Opened in the real dialog, the pass finishes, the cleaned page
// holds every level, and Set hands it over.
TEST(TidyDialog, ADeeplyNestedPageIsCleanedWithoutTakingTheProgramDown)
{
    DebugFolder debug;
    QTemporaryDir install;
    platform::Launcher launcher(install.path());
    FakeHost host;
    host.mark = true;
    constexpr int kLevels = 50000; // twice as many elements: each list item in a list
    host.text = nestedLists(kLevels);

    TidyInputForm form(host, launcher, debug.path());
    const QString cleaned = form.output();
    EXPECT_EQ(cleaned.count(QStringLiteral("<li>")), kLevels);
    EXPECT_TRUE(cleaned.contains(QStringLiteral("bottom")));
    form.Command1_Click();
    EXPECT_EQ(host.text.count(QStringLiteral("<ul>")), kLevels);
}


// 50,000 nested list items: the library takes seconds over them, and the window's
// thread waited on the pass without an event loop, so the program stopped answering
// (the desktop offered to end it). Now the window's event loop goes on while the pass
// runs (timer ticks are handled meanwhile), the dialog shows the pass is working,
// input to the program's other windows waits, and Cancel ends the pass: nothing
// comes out, the code is as it was and Set leaves it so; the next pass runs as ever.
TEST(TidyDialog, ALongPassLeavesTheWindowAnsweringAndCancelEndsIt)
{
    DebugFolder debug;
    QTemporaryDir install;
    platform::Launcher launcher(install.path());
    FakeHost host;
    host.mark = true;
    host.text = nestedLists(50000);
    const QString before = host.text;

    QLineEdit other; // another window of the program
    other.show();
    int ticksWhileWorking = 0;
    bool shownWorking = false;
    bool cancelled = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TidyInputForm*>(window);
            if (!form || !form->passRunning())
                continue;
            ++ticksWhileWorking;
            auto* bar = form->findChild<QProgressBar*>(QStringLiteral("PassProgress"));
            auto* cancel = form->findChild<QPushButton*>(QStringLiteral("CancelPass"));
            if (cancelled || ticksWhileWorking < 20 || !form->isVisible() || !bar || !cancel || !cancel->isVisible())
                continue;
            shownWorking = bar->isVisible();
            QTest::keyClicks(&other, QStringLiteral("typed"));
            cancelled = true;
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    timer.start();
    TidyInputForm form(host, launcher, debug.path());
    timer.stop();

    EXPECT_GE(ticksWhileWorking, 20) << "the window's event loop stood still while the pass ran";
    EXPECT_TRUE(shownWorking) << "the dialog did not show the pass working";
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(other.text().isEmpty()) << "another window took input while the pass ran";
    EXPECT_FALSE(form.passRunning());
    EXPECT_TRUE(form.output().isEmpty());
    EXPECT_TRUE(form.statusText().contains(QStringLiteral("cancelled"))) << form.statusText().toStdString();
    auto* set = form.findChild<QPushButton*>(QStringLiteral("Command1"));
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->isEnabled());
    QTest::mouseClick(set, Qt::LeftButton);
    EXPECT_EQ(host.text, before);

    // The pass thread serves the next pass, which runs to its end.
    host.text = QStringLiteral("<p>after");
    TidyInputForm next(host, launcher, debug.path());
    EXPECT_TRUE(next.output().contains(QStringLiteral("<p>after</p>"))) << next.output().toStdString();
}

// A pass cancelled from another thread while it runs, at any point of it, ends
// without output; whatever the library held goes with the pass's heap.
TEST(TidyPass, ACancelledPassEndsWithoutOutputAndTheNextPassIsWhole)
{
    DebugFolder debug;
    const QString config = QDir(debug.path()).filePath("Config.cfg");
    const QString page = messyPage(4 * 1024 * 1024);
    int cancelledPasses = 0;
    for (int run = 0; run < 6; ++run) {
        TidyPassControl control;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (++ticks == 1 + run * 40)
                control.cancel();
        });
        timer.start();
        const TidyPassResult result =
            TidyPass::runHandlingEvents(page, config, QString(), control, TidyPass::LineBreaks::LineFeed);
        timer.stop();
        if (!result.cancelled) {
            EXPECT_TRUE(result.hasOutput);
            continue;
        }
        ++cancelledPasses;
        EXPECT_FALSE(result.hasOutput);
        EXPECT_TRUE(result.output.isEmpty());
        EXPECT_LT(result.status, 0);
    }
    EXPECT_GT(cancelledPasses, 0);
    const TidyPassResult whole = TidyPass::run(QStringLiteral("<p>whole"), config, QString());
    EXPECT_TRUE(whole.hasOutput);
    EXPECT_TRUE(whole.output.contains(QStringLiteral("<p>whole</p>")));
}

// How deep a page can nest, as the scan reads it: the stack of the pass is sized by
// it, so it may err upwards only.
TEST(TidyPass, NestingDepthFollowsTheOpenElements)
{
    const struct {
        const char* name;
        QString page;
        std::size_t depth;
    } rows[] = {
        {"flat table, every tag closed", QStringLiteral("<html><body><table>") +
                                             QStringLiteral("<tr><td>a</td><TD>b</Td></tr>\n").repeated(1000) +
                                             QStringLiteral("</table></body></html>"),
         5},
        {"flat table, cells and rows never closed",
         QStringLiteral("<table>") + QStringLiteral("<tr><td>a<td><b>b</b><th>c\n").repeated(1000), 4},
        {"a paragraph's cell ended by the next cell",
         QStringLiteral("<table><tr>") + QStringLiteral("<td><p>x").repeated(1000), 4},
        {"nested tables end their own cells only",
         QStringLiteral("<table><tr><td><table><tr><td>a<td>b</table><td>c"), 6},
        {"elements that hold nothing", QStringLiteral("<p>") + QStringLiteral("<br><img src=a><HR><input>").repeated(500), 1},
        {"nested divs", QStringLiteral("<div>").repeated(3000) + QStringLiteral("</div>").repeated(3000), 3000},
        {"nested lists with items never closed",
         QStringLiteral("<ul><li>a<li>b<li>") + QStringLiteral("<ul><li>x<li>y").repeated(200), 402},
        {"paragraphs never closed", QStringLiteral("<p>one").repeated(100), 1},
        {"inline elements never closed nest", QStringLiteral("<font>x").repeated(100), 100},
        {"an end tag closes what was left open in it",
         QStringLiteral("<div><b><i>x</div>").repeated(100), 3},
        {"a stray end tag ends nothing", QStringLiteral("<div><div></span></p></div>"), 2},
        {"a self-closed container still opens for the library", QStringLiteral("<div/>").repeated(10), 10},
        {"comments, declarations and a lone <", QStringLiteral("<!DOCTYPE html><!-- x --><?x?> a < b <p>"), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TidyPass::nestingDepth(row.page), row.depth);
    }
}

// What reads as an end tag in a comment, a script or a style sheet is text to the
// library, which nests the elements around it as deep as they go: the scan took such
// end tags for real and sized the stack of a page a hundred thousand levels deep as
// for a few.
TEST(TidyPass, NestingDepthReadsNoTagsInCommentsScriptsAndStyles)
{
    const struct {
        const char* name;
        QString page;
        std::size_t depth;
    } rows[] = {
        {"end tags in comments", QStringLiteral("<div><!--</div>-->x").repeated(100), 100},
        {"a comment running to the end", QStringLiteral("<div>").repeated(5) + QStringLiteral("<!--</div>") +
                                             QStringLiteral("</div>").repeated(100), 5},
        {"end tags in scripts", QStringLiteral("<div><script>\"</div>\"</SCRIPT >x").repeated(100), 101},
        {"end tags in style sheets", QStringLiteral("<div><style>p{}</div></style>x").repeated(100), 101},
        {"a script with no end", QStringLiteral("<div><div><script>x</div></div>"), 3},
        {"a tag after a comment counts", QStringLiteral("<!-- <p> --><div><div></div></div>"), 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TidyPass::nestingDepth(row.page), row.depth);
    }
}

// A shallow 20 MB table page (about 4 million tags) under a 4 GiB address-space cap:
// sized by its tags the pass asked for an 8 GB stack and was refused, where the tidy
// command cleans it in a few hundred megabytes. The pass runs in a process of its own
// under that cap.
TEST(TidyPass, ABigFlatPageIsCleanedUnderAFourGigabyteAddressSpace)
{
    DebugFolder debug;
    const QString pagePath = QDir(debug.path()).filePath("flat.html");
    {
        QFile file(pagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray page = "<html><head><title>flat</title></head><body><table>\n";
        const QByteArray row = "<tr><td>a</td><td>b</td></tr>\n";
        page.reserve(20 * 1024 * 1024 + 1024);
        while (page.size() < 20 * 1024 * 1024)
            page += row;
        page += "<tr><td>last-cell</td></tr></table></body></html>\n";
        ASSERT_GT(page.count('<'), 4000000);
        ASSERT_EQ(file.write(page), page.size());
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("ulimit -v 4194304 && exec \"$0\" \"$@\""),
                 QStringLiteral(VELMORA_TEST_BIN_DIR "/tidypasschild"), pagePath,
                 QDir(debug.path()).filePath("Config.cfg")});
    ASSERT_TRUE(child.waitForFinished(-1));
    const QString said = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
}

// A message far longer than the list is wide, after shorter ones: the list made every
// row as wide as the first and cut the rest of the long one off. Every row now takes
// the longest message whole, and the list scrolls to its end.
TEST(TidyDialog, TheStatusListShowsALongMessageWhole)
{
    DebugFolder debug;
    QTemporaryDir install;
    platform::Launcher launcher(install.path());
    FakeHost host;
    host.mark = true;
    const QString name = QStringLiteral("attribute").repeated(30);
    host.text = QStringLiteral("<p>one</p>\n<p %1=\"1\">two</p>").arg(name);
    TidyInputForm form(host, launcher, debug.path());
    form.show();
    auto* list = form.findChild<QListView*>(QStringLiteral("StatusInfo"));
    ASSERT_NE(list, nullptr);
    const QAbstractItemModel* rows = list->model();
    int longRow = -1;
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->index(row, 0).data().toString().contains(name))
            longRow = row;
    }
    ASSERT_GT(longRow, 0) << form.statusText().toStdString();
    const QString longText = rows->index(longRow, 0).data().toString();
    const QString firstText = rows->index(0, 0).data().toString();
    ASSERT_LT(firstText.size(), longText.size() / 2) << "the first row is the short one";
    const int needed = list->fontMetrics().horizontalAdvance(longText);
    EXPECT_GE(list->visualRect(rows->index(longRow, 0)).width(), needed);
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0) << "the list cannot be scrolled to the message's end";
}

namespace {

// The editor took another text after the dialog took its own (another page or file, or
// it was emptied after a hand-back): Set never puts the cleaned code into it, whatever
// that text is, even the same words. It says so and offers a file of its own: No keeps
// the dialog with its code, a cancelled Save As too; a saved copy closes the dialog.
TEST(TidyDialog, SetNeverPutsTheCodeIntoAnotherTextTheEditorTookSince)
{
    DebugFolder debug;
    QTemporaryDir install;
    platform::Launcher launcher(install.path());
    const struct {
        const char* name;
        platform::MsgAnswer answer;
        bool saveAsWrites;
        bool closes;
    } rows[] = {
        {"No", platform::MsgAnswer::No, true, false},
        {"Yes, Save As cancelled", platform::MsgAnswer::Yes, false, false},
        {"Yes, saved", platform::MsgAnswer::Yes, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeHost host;
        host.generation = 7;
        host.saveAsWrites = row.saveAsWrites;
        TidyInputForm form(host, launcher, debug.path());
        form.show();
        const QString cleaned = form.output();
        ASSERT_TRUE(cleaned.contains("<b>bold</b>")) << cleaned.toStdString();
        host.generation = 8; // the same words, taken anew
        QList<platform::MessageRequest> boxes;
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            boxes << r;
            return row.answer;
        });
        form.Command1_Click();
        platform::setMessageHook({});
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].buttons, platform::MsgButtons::YesNo);
        EXPECT_EQ(host.text, "<p>one<p>two <b>bold");
        EXPECT_FALSE(host.mark);
        EXPECT_EQ(host.savedAs.size(), row.answer == platform::MsgAnswer::Yes ? 1 : 0);
        if (!host.savedAs.isEmpty()) {
            EXPECT_EQ(host.savedAs[0], QString(cleaned).replace("\n", "\r\n"));
        }
        EXPECT_EQ(form.isVisible(), !row.closes);
    }
}

} // namespace

namespace {

// The dialog closed by its title bar while its first pass runs: the pass was cancelled,
// and the dialog came back empty, without a word, once its opener showed it. It now
// says that the code was not checked, and its opener does not show it.
TEST(TidyDialog, ClosingTheDialogDuringItsFirstPassSaysSo)
{
    DebugFolder debug;
    QTemporaryDir install;
    platform::Launcher launcher(install.path());
    FakeHost host;
    host.mark = true;
    host.text = nestedLists(50000);
    bool closed = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TidyInputForm*>(window);
            if (closed || !form || !form->passRunning() || !form->isVisible())
                continue;
            closed = true;
            form->close(); // the title bar's close
        }
    });
    QList<platform::MessageRequest> boxes;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        boxes << r;
        return platform::MsgAnswer::Ok;
    });
    timer.start();
    TidyInputForm form(host, launcher, debug.path());
    timer.stop();
    platform::setMessageHook({});
    ASSERT_TRUE(closed);
    EXPECT_TRUE(form.closedDuringFirstPass());
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("not checked"))) << boxes[0].text.toStdString();

    // A dialog left open through its first pass is shown as ever.
    host.text = QStringLiteral("<p>after");
    TidyInputForm next(host, launcher, debug.path());
    EXPECT_FALSE(next.closedDuringFirstPass());
}

} // namespace

namespace {

// The pass in the program of its own gives what the pass in this process gives (the
// plain way judges it): the same cleaned page, byte for byte, and the same messages,
// in both forms the dialog may ask for; its report file is written as ever.
TEST(TidyPassChild, ThePassInItsOwnProcessGivesWhatThePassHereGives)
{
    DebugFolder debug;
    const QString program = QStringLiteral(VELMORA_BIN_DIR "/") + QLatin1String(TidyPassChild::kProgram);
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    const QString config = QDir(debug.path()).filePath(QStringLiteral("Config.cfg"));
    const QString page = messyPage(64 * 1024) + QStringLiteral("<p>caf\u00e9 \u2192 \U0001F600</p>");
    for (const TidyPass::Form form : {TidyPass::Form::Utf8, TidyPass::Form::Text}) {
        SCOPED_TRACE(form == TidyPass::Form::Utf8 ? "utf8" : "text");
        const QString report = QDir(debug.path()).filePath(QStringLiteral("Report.txt"));
        const TidyPassResult here = TidyPass::run(page, config, {}, TidyPass::LineBreaks::LineFeed, form);
        TidyPassControl control;
        const std::optional<TidyPassResult> child =
            TidyPassChild::run(program, page, config, report, control, TidyPass::LineBreaks::LineFeed, form);
        ASSERT_TRUE(child.has_value());
        EXPECT_EQ(child->status, here.status);
        EXPECT_TRUE(child->hasOutput);
        EXPECT_FALSE(child->cancelled);
        EXPECT_EQ(child->utf8Output, here.utf8Output);
        EXPECT_EQ(child->output, here.output);
        ASSERT_EQ(child->messages.size(), here.messages.size());
        ASSERT_GT(here.messages.size(), 100);
        for (qsizetype row : {qsizetype(0), here.messages.size() / 2, here.messages.size() - 1})
            EXPECT_EQ(child->messages.lineText(row), here.messages.lineText(row));
        QFile written(report);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_GT(written.size(), 1000);
    }
    // A program that is not there: the caller runs the pass itself.
    TidyPassControl control;
    EXPECT_FALSE(TidyPassChild::run(QStringLiteral("/nonexistent/TidyPass"), page, config, {}, control,
                                    TidyPass::LineBreaks::LineFeed, TidyPass::Form::Utf8)
                     .has_value());
    // Bytes that are no result (the program ended half way) read as none.
    const QByteArray whole = TidyPassChild::encode(TidyPass::run(QStringLiteral("<p>x"), config, {}));
    EXPECT_TRUE(TidyPassChild::decode(whole).has_value());
    EXPECT_FALSE(TidyPassChild::decode(whole.left(whole.size() - 3)).has_value());
}

// 50,000 nested list items, the dialog's pass run by the program of its own (the
// programs' folder is its install folder): Cancel pressed deep in the library's walk,
// where a pass in this process could not stop, ends the pass: nothing comes out and the
// code is as it was. How soon it ends is measured by bench/tidy_bench (TIDY_CANCEL=1).
// The ids of this process's children running the pass's helper program.
QList<qint64> passChildren()
{
    QList<qint64> found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so it is cut at its last ')'.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const qsizetype open = line.indexOf('(');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == TidyPassChild::kProgram && rest.value(1) == self.toLatin1())
            found.append(pid);
    }
    return found;
}

// Cancel pressed during a pass over 50,000 nested list items: the pass runs in a
// process of its own, which Cancel ends, so that even a pass deep in the library's
// walk (where a pass on a thread of this process could not be stopped for tens of
// seconds) ends at once and leaves nothing running.
TEST(TidyDialog, CancelEndsAPassDeepInANestedPageInItsOwnProcess)
{
    DebugFolder debug;
    platform::Launcher launcher(QStringLiteral(VELMORA_BIN_DIR));
    FakeHost host;
    host.mark = true;
    host.text = nestedLists(50000);
    const QString before = host.text;
    bool cancelled = false;
    QList<qint64> runningInChild;
    QTimer timer;
    timer.setInterval(20);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TidyInputForm*>(window);
            if (cancelled || !form || !form->passRunning() || ++ticks < 25)
                continue;
            cancelled = true;
            runningInChild = passChildren();
            QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("CancelPass")), Qt::LeftButton);
        }
    });
    timer.start();
    TidyInputForm form(host, launcher, debug.path());
    timer.stop();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(runningInChild.size(), 1) << "the pass runs in a process of its own";
    EXPECT_TRUE(passChildren().isEmpty()) << "Cancel ended the pass's process";
    EXPECT_FALSE(form.passRunning());
    EXPECT_TRUE(form.output().isEmpty());
    EXPECT_TRUE(form.statusText().contains(QStringLiteral("cancelled"))) << form.statusText().toStdString();
    form.Command1_Click(); // Set
    EXPECT_EQ(host.text, before);
    EXPECT_TRUE(host.savedAs.isEmpty());

    // The next pass in its own process runs to its end.
    host.text = QStringLiteral("<p>after");
    TidyInputForm next(host, launcher, debug.path());
    EXPECT_TRUE(next.output().contains(QStringLiteral("<p>after</p>"))) << next.output().toStdString();
}

} // namespace


namespace {

// Where the pass program is missing (or cannot start), the dialog runs the pass in the
// editor's own process, where Cancel may wait on the library: the user is told so while
// the pass runs and after it, and the pass still gives the cleaned code.
TEST(TidyDialog, APassRunInTheProgramItselfSaysSo)
{
    DebugFolder debug;
    QTemporaryDir install; // no pass program there
    platform::Launcher launcher(install.path());
    FakeHost host;
    host.mark = true;
    host.text = nestedLists(20000);
    QString shownDuringPass;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TidyInputForm*>(window); form && form->passRunning())
                shownDuringPass = form->statusText();
        }
    });
    timer.start();
    TidyInputForm form(host, launcher, debug.path());
    timer.stop();
    const auto saysSo = [](const QString& text) {
        return text.contains(QLatin1String(TidyPassChild::kProgram)) && text.contains(QStringLiteral("this program"));
    };
    EXPECT_TRUE(saysSo(shownDuringPass)) << "while the pass ran: " << shownDuringPass.toStdString();
    EXPECT_TRUE(saysSo(form.statusText())) << "after the pass: " << form.statusText().left(400).toStdString();
    EXPECT_TRUE(form.output().contains(QStringLiteral("bottom")));

    // With the program where it belongs, nothing of the kind is said.
    platform::Launcher installed(QStringLiteral(VELMORA_BIN_DIR));
    host.text = QStringLiteral("<p>after");
    TidyInputForm next(host, installed, debug.path());
    EXPECT_FALSE(saysSo(next.statusText())) << next.statusText().toStdString();
}

// One process's state letter ('Z' for a zombie), or nothing when it is gone.
char processState(qint64 pid)
{
    const QByteArray line = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() ? '\0' : line.at(close + 2);
}

// The processor time one process has taken, in clock ticks; -1 when it is gone.
qint64 cpuTicks(qint64 pid)
{
    const QByteArray line = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    // After the name: state, ppid, … utime is the 12th field there, stime the 13th.
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    return rest.value(11).toLongLong() + rest.value(12).toLongLong();
}

// The pass programs whose parent is `parent`.
QList<qint64> passChildrenOf(qint64 parent)
{
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray line = readFile(QStringLiteral("/proc/%1/stat").arg(entry));
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == TidyPassChild::kProgram && rest.value(1).toLongLong() == parent)
            found.append(pid);
    }
    return found;
}

// What the window's thread spent, from /proc: on a core, and waiting for one while it
// was ready to run (zero where the kernel keeps no such figure).
struct ThreadTimes {
    qint64 runningMs = 0;
    qint64 waitingForACoreMs = 0;
};

ThreadTimes threadTimes()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    return {fields.value(0).toLongLong() / 1000000, fields.value(1).toLongLong() / 1000000};
}

// A 22 MB page of real documentation (Debian's HTML docs of two packages, joined over
// and over): Cancel once the first pass is deep in its work, and within a second the
// pass's process is gone and the dialog is back, its input box holding the page, drawn.
// The second is the user's wait from the click, less the time the window's thread was
// ready to run but the machine gave every core to other work (a suite run beside eight
// busy programs): time spent working or waiting on the pass counts.
TEST(TidyDialog, CancelOnABigRealPageAnswersWithinASecond)
{
    constexpr qsizetype kSize = 22 * 1024 * 1024;
    QStringList pages;
    for (const char* folder : {"/usr/share/doc/python-cryptography-doc", "/usr/share/doc/lmdb-doc"}) {
        QDirIterator it(QLatin1String(folder), {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            pages << it.next();
    }
    ASSERT_FALSE(pages.isEmpty()) << "python-cryptography-doc and lmdb-doc (scripts/packages.txt)";
    pages.sort();
    QString big;
    big.reserve(kSize + 1024 * 1024);
    while (big.size() < kSize)
        for (const QString& page : pages) {
            QFile file(page);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
            big += QString::fromUtf8(file.readAll());
            if (big.size() >= kSize)
                break;
        }
    DebugFolder debug;
    platform::Launcher launcher(QStringLiteral(VELMORA_BIN_DIR));
    FakeHost host;
    host.text = big;
    bool cancelled = false;
    QElapsedTimer sinceCancel;
    ThreadTimes atCancel;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (cancelled)
            return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TidyInputForm*>(window);
            if (!form || !form->passRunning() || !form->isVisible())
                continue;
            // Deep in the walk over the page: half a second of the pass's own work.
            const QList<qint64> pass = passChildren();
            if (pass.size() != 1 || cpuTicks(pass.first()) < 50)
                continue;
            cancelled = true;
            atCancel = threadTimes();
            sinceCancel.start();
            QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("CancelPass")), Qt::LeftButton);
        }
    });
    timer.start();
    TidyInputForm form(host, launcher, debug.path());
    timer.stop();
    ASSERT_TRUE(cancelled) << "the pass ended before Cancel could be clicked";
    // The dialog stays on the screen, its input box holding the page, and is drawn again.
    ASSERT_TRUE(form.isVisible());
    form.repaint();
    QCoreApplication::processEvents();
    const qint64 waited = sinceCancel.elapsed();
    const ThreadTimes atAnswer = threadTimes();
    const qint64 starved = atAnswer.waitingForACoreMs - atCancel.waitingForACoreMs;
    std::printf("22 MB page: the dialog was back %lld ms after Cancel; its thread ran %lld ms of them and waited "
                "%lld ms for a core\n",
                static_cast<long long>(waited), static_cast<long long>(atAnswer.runningMs - atCancel.runningMs),
                static_cast<long long>(starved));
    EXPECT_LT(waited - starved, 1000) << "waited " << waited << " ms, " << starved << " ms of them for a core";
    EXPECT_TRUE(passChildren().isEmpty()) << "Cancel ended the pass's process";
    EXPECT_EQ(form.findChild<platform::PlainTextBox*>(QStringLiteral("MarkupInput"))->toPlainText().size(), big.size());
    EXPECT_TRUE(form.output().isEmpty());
}

// Where the pass's program is not installed the pass runs in the program itself, and the
// dialog says so (Cancel may then wait on the library), and still gives the pass's output.
TEST(TidyDialog, APassInTheProgramItselfSaysSo)
{
    DebugFolder debug;
    QTemporaryDir empty;
    platform::Launcher launcher(empty.path());
    FakeHost host;
    host.text = QStringLiteral("<p>here");
    TidyInputForm form(host, launcher, debug.path());
    EXPECT_TRUE(form.statusText().contains(QStringLiteral("The check runs in this program")))
        << form.statusText().toStdString();
    EXPECT_TRUE(form.output().contains(QStringLiteral("<p>here</p>"))) << form.output().toStdString();
}

// The note of a pass run in the program itself names the folder the pass program was
// looked for in, often longer than the list is wide: it is shown in rows the list shows
// whole, not as one row the user scrolls sideways through.
TEST(TidyDialog, TheNoteOfAPassRunInTheProgramItselfIsShownWhole)
{
    DebugFolder debug;
    QTemporaryDir empty;
    const QString folder = QDir(empty.path()).filePath(QStringLiteral("programs-of-the-suite-installed-here/"
                                                                      "another-folder-with-a-rather-long-name"));
    ASSERT_TRUE(QDir().mkpath(folder));
    platform::Launcher launcher(folder);
    FakeHost host;
    host.text = QStringLiteral("<p>here");
    TidyInputForm form(host, launcher, debug.path());
    form.show();
    auto* list = form.findChild<QListView*>(QStringLiteral("StatusInfo"));
    ASSERT_NE(list, nullptr);
    const QAbstractItemModel* rows = list->model();
    QString note;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QString text = rows->index(row, 0).data().toString();
        if (note.isEmpty() && !text.contains(QStringLiteral("The check runs in this program")))
            continue;
        EXPECT_LE(list->fontMetrics().horizontalAdvance(text), list->viewport()->width()) << text.toStdString();
        note += text.mid(text.indexOf(QLatin1Char(' ')) + 1); // without "Info: "
    }
    note.remove(QLatin1Char(' '));
    EXPECT_TRUE(note.contains(QDir::toNativeSeparators(folder).remove(QLatin1Char(' ')))) << note.toStdString();
    EXPECT_TRUE(note.endsWith(QStringLiteral("onabigpage."))) << note.toStdString();
}

// A pass cancelled (or ended without output) leaves the box with the output of the pass
// before it: the label names that pass again, not the one that gave nothing.
TEST(TidyDialog, APassWithoutOutputLeavesTheLabelOfTheOutputShown)
{
    DebugFolder debug;
    QTemporaryDir install;
    platform::Launcher launcher(install.path());
    FakeHost host;
    host.mark = true;
    host.text = QStringLiteral("<p>first");
    TidyInputForm form(host, launcher, debug.path());
    form.show();
    ASSERT_TRUE(form.output().contains(QStringLiteral("<p>first</p>"))) << form.output().toStdString();
    const QString firstLabel = form.label();
    auto* input = form.findChild<platform::PlainTextBox*>(QStringLiteral("MarkupInput"));
    ASSERT_NE(input, nullptr);
    input->setPlainText(nestedLists(50000));
    bool cancelled = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* cancel = form.findChild<QPushButton*>(QStringLiteral("CancelPass"));
        if (cancelled || !form.passRunning() || !cancel || !cancel->isVisible())
            return;
        cancelled = true;
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    timer.start();
    form.Command2_Click(); // XHTML 1.0
    timer.stop();
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(form.statusText().contains(QStringLiteral("cancelled"))) << form.statusText().toStdString();
    EXPECT_TRUE(form.output().contains(QStringLiteral("<p>first</p>"))) << form.output().toStdString();
    EXPECT_EQ(form.label(), firstLabel);
}

// A program killed while its pass runs (the desktop's "end it", a crash): the pass
// program ends with it, not left burning a core over a page nobody waits for.
TEST(TidyPassChild, APassProgramEndsWithTheProgramThatStartedIt)
{
    DebugFolder debug;
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("deep.html"));
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(nestedLists(200000).toUtf8());
    }
    QProcess starter;
    starter.start(QStringLiteral(VELMORA_TEST_BIN_DIR "/tidypasschild"),
                  {page, QDir(debug.path()).filePath(QStringLiteral("Config.cfg")),
                   QStringLiteral(VELMORA_BIN_DIR "/") + QLatin1String(TidyPassChild::kProgram)});
    ASSERT_TRUE(starter.waitForStarted(30000));
    QList<qint64> pass;
    QElapsedTimer waited;
    waited.start();
    while (pass.isEmpty() && starter.state() == QProcess::Running && waited.elapsed() < 60000) {
        starter.waitForFinished(20);
        pass = passChildrenOf(starter.processId());
    }
    ASSERT_EQ(pass.size(), 1) << "the pass program did not start under its starter";
    // Killed once the pass is deep in its work (the page read whole, a second spent on it):
    // a starter killed while still handing over the page would end the pass by itself.
    while (cpuTicks(pass.first()) < 100 && starter.state() == QProcess::Running && waited.elapsed() < 60000)
        starter.waitForFinished(20);
    ASSERT_GE(cpuTicks(pass.first()), 100) << "the pass ended before it was deep in its work";
    starter.kill();
    ASSERT_TRUE(starter.waitForFinished(30000));
    waited.restart();
    char state = processState(pass.first());
    while (state != '\0' && state != 'Z' && waited.elapsed() < 10000) {
        QTest::qWait(20);
        state = processState(pass.first());
    }
    const bool ended = state == '\0' || state == 'Z';
    if (!ended)
        ::kill(static_cast<pid_t>(pass.first()), SIGKILL); // leave no process of this test behind
    EXPECT_TRUE(ended) << "the pass program " << pass.first() << " outlived the program that started it";
}

} // namespace
