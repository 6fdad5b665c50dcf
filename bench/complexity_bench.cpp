// Inputs shaped to make a careless reader go over its text again and again, each
// timed beside a peer on the same input in the same run: either the same function on a
// harmless text of the same size, a plain pass over the same bytes, or the unrtf
// command reading the same RTF. A ratio that grows with the input is the fault these
// cases are made to show; the tests check what the work gives, these figures how long
// it took. Prints one line per case: ours, the peer, their ratio, and the bound the
// case is expected to stay under (a few times the ratio measured when the case was
// written: a reader that goes over its text again comes out tens or thousands of
// times over). unrtf does not lay the text out; the cases "shown" do.
// Run: QT_QPA_PLATFORM=offscreen build/bench/complexity_bench [case-name-part]
#include "hexview/hexsession.h"
#include "htmlcolouring/htmlcolouring.h"
#include "htmleditor/mainform.h"
#include "platform/core/settingsstore.h"
#include "platform/gui/rtfreader.h"
#include "shell/document/documenthistory.h"
#include "shell/searchhistory.h"
#include "stylesheet/stylesheetmodel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The best of three runs, in milliseconds (at least a hundredth, to keep ratios finite).
double bestMs(const std::function<void()>& work)
{
    // The start value lies far above any real time, so the first run replaces it. Taking the
    // lowest of the runs drops time lost to other processes or to a cold cache.
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return std::max(best, 0.01);
}

// The case-name parts from the command line, filled by main before the first case. While the list
// is empty, chosen lets every case through.
QStringList wanted;

// A case runs when its name contains one of the wanted parts, in any letter case: "RTF" picks
// every case whose name starts with "rtf:". One matching part is enough.
bool chosen(const char* name)
{
    if (wanted.isEmpty())
        return true;
    for (const QString& w : wanted)
        if (QString::fromLatin1(name).contains(w, Qt::CaseInsensitive))
            return true;
    return false;
}

// Going over the bound only adds a mark to the printed line; it stops nothing and does not alter
// the exit status. `peer` must not be zero; times from bestMs are at least 0.01, and rtfCase turns
// back before calling here when it has no peer.
void report(const char* name, double ours, const char* peerName, double peer, double bound)
{
    const double ratio = ours / peer;
    std::printf("%-44s ours %9.2f ms  %-28s %9.2f ms  ratio %7.2f  (bound %.1f)%s\n", name, ours, peerName, peer,
                ratio, bound, ratio > bound ? "  OVER" : "");
    // Flushed at once so that, with the output going to a pipe or file, finished cases can be read
    // while a slow one is still running.
    std::fflush(stdout);
}

// Points at the directory object inside main, which sets it before any case runs. The files that
// write puts there go when main returns.
QTemporaryDir* scratch = nullptr;

// Writing under a name used before replaces the old content, as every RTF case does with in.rtf.
// The file is closed when `f` goes out of scope, so the bytes are on disk before the caller hands
// the path on.
QString write(const QString& name, const QByteArray& bytes)
{
    const QString path = scratch->filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The unrtf command reading `rtf` to text; 0 when it is not installed.
double unrtfMs(const QByteArray& rtf)
{
    // Zero can stand for "not installed" because bestMs cannot return it. The input is written
    // before the timing starts, but starting the process is part of each timed run.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        return 0;
    const QString path = write(QStringLiteral("in.rtf"), rtf);
    return bestMs([&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(unrtf, {QStringLiteral("--text"), path});
        // -1 waits without a time limit, so a slow peer is measured to its end instead of being
        // cut off at QProcess's default of 30 seconds.
        p.waitForFinished(-1);
    });
}

// Reads `rtf` into a text control 600 pixels wide and lays it out, as the document
// window shows it.
void showRtf(const QByteArray& rtf)
{
    // The control is not put on screen, so the wrap width is fixed here rather than taken from a
    // window. Qt lays out long documents in pieces, and asking for the document size at the end
    // forces the rest of the layout into the timed work.
    QTextEdit edit;
    edit.setLineWrapMode(QTextEdit::FixedPixelWidth);
    edit.setLineWrapColumnOrWidth(600);
    platform::RtfReader::read(rtf, edit.document());
    (void)edit.document()->documentLayout()->documentSize();
}

// Times our reader, with or without layout, and then unrtf on the same bytes. Callers build `rtf`
// before the name is checked here, so a filter saves the timing of an RTF case but not the making
// of its input.
void rtfCase(const char* name, const QByteArray& rtf, bool layout, double bound)
{
    if (!chosen(name))
        return;
    const double ours = bestMs([&] {
        if (layout) {
            showRtf(rtf);
        } else {
            // A new document for each run, so that no run has to clear away or add to what the one
            // before it read.
            QTextDocument doc;
            platform::RtfReader::read(rtf, &doc);
        }
    });
    const double peer = unrtfMs(rtf);
    if (peer == 0) {
        std::printf("%-44s ours %9.2f ms  (unrtf not installed)\n", name, ours);
        return;
    }
    report(name, ours, "unrtf --text", peer, bound);
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is made, because its constructor loads the platform plugin. This
    // replaces any value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication removes the options it knows from argc and argv, so the loop below takes what
    // is left as case-name parts.
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        wanted << QString::fromLocal8Bit(argv[i]);
    QTemporaryDir dir;
    scratch = &dir;

    if (chosen("colouring: long run of words and blanks")) {
        // Every blank starts a would-be attribute name running to the end.
        const QString listing = QStringLiteral("12 ").repeated(100000) + QStringLiteral(", x=1");
        // "12a" has the length of "12 ", so both texts come to 300,005 characters and differ just
        // in the blanks.
        const QString words = QStringLiteral("12a").repeated(100000) + QStringLiteral(", x=1");
        const double ours = bestMs([&] { (void)HtmlColouring::markup(listing); });
        const double peer = bestMs([&] { (void)HtmlColouring::markup(words); });
        report("colouring: long run of words and blanks", ours, "same size, no blanks", peer, 3);
    }

    if (chosen("hex Go To: a long exponent")) {
        // One call is too short to time well, so both sides make a thousand. The exponent is 2^31
        // - 1 with a mantissa of zero: the value is zero, yet a reader that scales by ten once per
        // step of the exponent would loop two billion times.
        const double ours = bestMs([&] {
            for (int i = 0; i < 1000; ++i)
                (void)hexview::GoTo::lineStart(QStringLiteral("0E2147483647"), 4096);
        });
        const double peer = bestMs([&] {
            for (int i = 0; i < 1000; ++i)
                (void)hexview::GoTo::lineStart(QStringLiteral("1E3"), 4096);
        });
        report("hex Go To: a long exponent", ours, "a short exponent", peer, 5);
    }

    if (chosen("settings: 2000 reads of a 3 MB file")) {
        // The key that is read stands in the first section, with the filler after it. A store that
        // went through the whole file for every value would do about 2,000 times the peer's work.
        QByteArray big = "[Settings]\r\nHomePage=http://first.test/\r\n[Filler]\r\n";
        for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
            big += "Key" + QByteArray::number(i) + "=some value that fills the file " + QByteArray::number(i) + "\r\n";
        QTemporaryDir home;
        QFile f(QDir(home.path()).filePath(QStringLiteral("Velmora.ini")));
        f.open(QIODevice::WriteOnly);
        f.write(big);
        // Closed before the timing so that buffered bytes reach the disk before the store or the
        // peer opens the file.
        f.close();
        const double ours = bestMs([&] {
            // The store is made inside the timed work, so whatever it does on first use counts
            // once per run, spread over 2,000 reads.
            platform::SettingsStore store(home.path());
            for (int i = 0; i < 2000; ++i)
                (void)store.value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("HomePage"));
        });
        const double peer = bestMs([&] {
            QFile read(f.fileName());
            read.open(QIODevice::ReadOnly);
            const QByteArray all = read.readAll();
            (void)QString::fromUtf8(all).split(QStringLiteral("\r\n"));
        });
        report("settings: 2000 reads of a 3 MB file", ours, "one read and split", peer, 10);
    }

    {
        // \trowd and the two cell edges stand once, at the start, so the later rows rely on the
        // row definition still being in force.
        QByteArray tables = "{\\rtf1\\trowd\\cellx1000\\cellx2000 ";
        for (int r = 0; r < 4000; ++r)
            tables += "\\intbl a" + QByteArray::number(r) + "\\cell b\\cell\\row ";
        tables += "\\pard after}";
        rtfCase("rtf: a table of 4,000 rows", tables, false, 20);

        // One filled row of 63 cells, followed by \row words with no cells of their own. If each
        // of them repeats the 63 cells, the table has 3,174 rows and 199,962 cells, all of which
        // must also be laid out.
        QByteArray bare = "{\\rtf1\\ansi \\trowd";
        for (int c = 0; c < 63; ++c)
            bare += "\\cellx" + QByteArray::number(100 * (c + 1));
        for (int c = 0; c < 63; ++c)
            bare += "\\intbl c" + QByteArray::number(c) + "\\cell";
        bare += "\\row";
        for (int r = 0; r < 3173; ++r)
            bare += "\\row";
        bare += "}";
        rtfCase("rtf: 3,173 bare rows after 63 cells, shown", bare, true, 300);

        // 40 tables of 60 rows by 8 cells make 19,200 cells, each with its own word because
        // `words` runs on across tables. The paragraph after each table keeps it apart from the
        // next.
        QByteArray manyTables = "{\\rtf1\\ansi ";
        int words = 0;
        for (int table = 0; table < 40; ++table) {
            for (int row = 0; row < 60; ++row) {
                manyTables += "\\trowd\\cellx500\\cellx1000\\cellx1500\\cellx2000\\cellx2500\\cellx3000\\cellx3500\\cellx4000";
                for (int cell = 0; cell < 8; ++cell)
                    manyTables += "\\intbl w" + QByteArray::number(words++) + "\\cell";
                manyTables += "\\row\n";
            }
            manyTables += "\\pard between\\par\n";
        }
        manyTables += "}";
        rtfCase("rtf: 40 tables of 480 cells, shown", manyTables, true, 50);

        // A million groups open inside one another before the first closes, so a reader that calls
        // itself for each group would need a million stack frames.
        QByteArray deep = "{\\rtf1 a";
        deep += QByteArray(1000000, '{') + "b" + QByteArray(1000000, '}') + "c}";
        rtfCase("rtf: deep nesting", deep, false, 20);
        QByteArray manyGroups = "{\\rtf1 " + QByteArray("{\\b x}").repeated(200000) + "}";
        rtfCase("rtf: many groups", manyGroups, false, 20);
        // The row defines 2,000 cell edges but holds 20,000 cells before its single \row, so most
        // cells have no edge of their own.
        QByteArray manyCells = "{\\rtf1 \\trowd";
        for (int i = 0; i < 2000; ++i)
            manyCells += "\\cellx" + QByteArray::number(i * 10);
        manyCells += QByteArray("\\intbl x\\cell").repeated(20000) + "\\row}";
        rtfCase("rtf: many cells in a row", manyCells, false, 20);
        // \bin5 declares the five bytes after its blank to be raw data. They look like closing
        // braces, so a reader must skip them by count and not match them as group ends.
        rtfCase("rtf: skipped binary data",
                "{\\rtf1 " + QByteArray("{\\*\\unknown{\\bin5 }}}}}").repeated(100000) + "}", false, 20);
        // In character set 128 (Shift-JIS) the byte 81 is the first half of a character, and here
        // its second half is the plain letter A. The reader has to join an escaped byte with
        // ordinary text 250,000 times.
        rtfCase("rtf: double-byte characters with plain trail bytes",
                "{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\f0 " + QByteArray("\\'81A").repeated(250000) + "}", false, 20);
        // The first row has 63 cells and the 100,000 after it have one each. Padding all of them
        // to the widest row would make 6.3 million cells for about 100,000 with text.
        QByteArray ragged = "{\\rtf1 \\trowd" + QByteArray("\\intbl w\\cell").repeated(63) + "\\row"
            + QByteArray("\\intbl n\\cell\\row").repeated(100000) + "}";
        rtfCase("rtf: one wide row over many narrow ones", ragged, false, 20);
    }

    if (chosen("undo history: 520 words before a picture")) {
        // The fixed seed gives the same picture on every start of the program, so figures from
        // different runs can be compared.
        QRandomGenerator random(7);
        QString picture = QStringLiteral("{\\pict\\pngblip\\picw100\\pich100\r\n");
        for (int i = 0; i < 512 * 1024; ++i) {
            // Setting bit 8 keeps the leading zero: 5 becomes hex 105, whose last two digits are
            // "05". Every byte thus gives exactly two digits, and a line holds 64 bytes.
            picture += QString::number(random.bounded(256) | 0x100, 16).right(2);
            if (i % 64 == 63)
                picture += QStringLiteral("\r\n");
        }
        picture += QStringLiteral("}");
        // Hands over 520 texts whose words grow in front of an unchanged picture, so the picture
        // sits further along each time. A text has over a million characters; keeping all of them
        // whole in UTF-16 would take about 1.1 GB.
        auto snapshots = [&](const std::function<void(const QString&, int)>& take) {
            QString words;
            for (int i = 0; i < 520; ++i) {
                words += QStringLiteral("word%1 ").arg(i);
                take(QStringLiteral("{\\rtf1 ") + words + QStringLiteral("\\par\r\n") + picture + QStringLiteral("}"),
                     int(words.size()));
            }
        };
        const double ours = bestMs([&] {
            shell::DocumentHistory h;
            h.reset(QStringLiteral("{\\rtf1 ") + picture + QStringLiteral("}"), 0);
            snapshots([&](const QString& text, int at) { h.push(text, at); });
        });
        // The peer builds the same snapshots, so the cost of joining the strings is on both sides
        // of the ratio.
        const double peer = bestMs([&] { snapshots([](const QString& text, int) { (void)text.toUtf8(); }); });
        report("undo history: 520 words before a picture", ours, "each snapshot as UTF-8", peer, 10);
    }

    if (chosen("search history: a million lines")) {
        QByteArray big;
        // Every line is different, so dropping duplicates cannot shorten the list.
        for (int i = 0; i < 1'000'000; ++i)
            big += "query " + QByteArray::number(i) + "\r\n";
        const QString path = write(QStringLiteral("search.tmp"), big);
        const double ours = bestMs([&] {
            shell::SearchHistory h;
            h.load(path);
        });
        const double peer = bestMs([&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            (void)f.readAll().count('\n');
        });
        report("search history: a million lines", ours, "read and count lines", peer, 10);
    }

    if (chosen("style sheet: 50,000 rules")) {
        QByteArray text;
        for (int i = 0; i < 50000; ++i)
            text += ".rule" + QByteArray::number(i)
                + " { color: #123456; margin: 1px 2px 3px 4px; border: 1px solid #000000; padding: 0 }\r\n";
        const QString path = write(QStringLiteral("big.css"), text);
        // Model and fields are made anew in each run, so each load starts from an empty model.
        const double ours = bestMs([&] {
            StyleSheetModel model;
            PropertyFields fields;
            model.LoadStylesheet(path, fields);
        });
        const double peer = bestMs([&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            (void)QString::fromUtf8(f.readAll()).split(QLatin1Char('}'));
        });
        report("style sheet: 50,000 rules", ours, "read and split at braces", peer, 100);
    }

    if (chosen("source breaks: 16 MiB")) {
        const QString unit = QStringLiteral("<td>cell</td> <td></td>");
        // The unit has 23 characters, and the added one rounds the division up, so the text
        // reaches at least 16 Mi characters. It holds "><" twice per unit: inside the empty cell
        // and where two units meet.
        const QString text = unit.repeated((16 * 1024 * 1024) / unit.size() + 1);
        const double ours = bestMs([&] { (void)MainForm::breakSource(text); });
        // replace changes the string it is called on, so it works on a copy and `text` stays the
        // same for the next run.
        const double peer = bestMs([&] { (void)QString(text).replace(QStringLiteral("><"), QStringLiteral(">\r\n<")); });
        report("source breaks: 16 MiB", ours, "one QString::replace", peer, 5);
    }
    return 0;
}
