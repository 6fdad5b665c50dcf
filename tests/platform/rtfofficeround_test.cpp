// Real RTF made at test time goes through the rich-text control and a save, unedited
// and with one edit, and the word processor reads the result as it reads the
// original (plus the edit): its text with hidden runs and list numbers, the cells
// of each table row, its pictures and objects. Whatever it would not read so, the
// save named first.

#include "platform/widgets/richtextbox.h"

#include "rtf_testutil.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QBuffer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

#include <gtest/gtest.h>

using platform::RichTextBox;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString soffice()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Runs the word processor on files: converts each to `format` in `out`.
bool office(const QStringList& files, const QString& format, const QString& out, QTemporaryDir& dir,
            const QStringList& extra = {})
{
    QProcess p;
    p.start(soffice(), QStringList{QStringLiteral("-env:UserInstallation=")
                                       + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                                   QStringLiteral("--headless")}
                           + extra + QStringList{QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), out}
                           + files);
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitCode() == 0;
}

// What the word processor reads in an RTF file.
struct Reading {
    QStringList text; // its text export, a line each (list numbers and hidden text in it)
    QList<int> cells; // the cells of each table row
    QStringList hidden; // the hidden runs
    int pictures = 0;
    int objects = 0;
    bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Reading& r)
{
    os << "pictures " << r.pictures << ", objects " << r.objects << "\ncells";
    for (const int c : r.cells)
        os << ' ' << c;
    os << "\nhidden: " << r.hidden.join(QStringLiteral(" | ")).toStdString() << "\ntext:\n"
       << r.text.join(u'\n').toStdString();
    return os;
}

// The word processor's readings of RTF files, by base name.
QMap<QString, Reading> readings(const QStringList& files, QTemporaryDir& dir)
{
    QMap<QString, Reading> out;
    const QString folder = dir.filePath(QStringLiteral("read"));
    if (!office(files, QStringLiteral("txt:Text (encoded):UTF8"), folder, dir)
        || !office(files, QStringLiteral("fodt"), folder, dir))
        return out;
    for (const QString& file : files) {
        const QString base = QFileInfo(file).completeBaseName();
        Reading r;
        QString text = QString::fromUtf8(readBytes(folder + QStringLiteral("/") + base + QStringLiteral(".txt")));
        // (A run of blanks in some paragraphs it reads as six-per-em spaces and blanks.)
        text.remove(QChar(0xFEFF)).remove(QChar(0x2006));
        r.text = text.split(QRegularExpression(QStringLiteral("\r?\n")));
        const QString xml = QString::fromUtf8(readBytes(folder + QStringLiteral("/") + base + QStringLiteral(".fodt")));
        static const QRegularExpression row(QStringLiteral("<table:table-row[ >].*?</table:table-row>"),
                                            QRegularExpression::DotMatchesEverythingOption);
        for (auto it = row.globalMatch(xml); it.hasNext();)
            r.cells.append(int(it.next().captured().count(QLatin1String("<table:table-cell"))));
        r.pictures = int(xml.count(QLatin1String("<draw:image")));
        r.objects = int(xml.count(QLatin1String("<draw:object")));
        // Hidden runs: spans in a text style that is not displayed.
        QStringList hiddenStyles;
        static const QRegularExpression style(
            QStringLiteral("<style:style style:name=\"([^\"]+)\" style:family=\"text\"[^>]*>\\s*<style:text-properties[^>]*text:display=\"none\""));
        for (auto it = style.globalMatch(xml); it.hasNext();)
            hiddenStyles << it.next().captured(1);
        static const QRegularExpression span(QStringLiteral("<text:span text:style-name=\"([^\"]+)\">([^<]*)</text:span>"));
        for (auto it = span.globalMatch(xml); it.hasNext();) {
            const auto m = it.next();
            if (hiddenStyles.contains(m.captured(1)))
                r.hidden << m.captured(2);
        }
        out.insert(base, r);
    }
    return out;
}

QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return png;
}

// Little-endian words of a metafile.
void le(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// A Windows metafile that draws one rectangle (header, rectangle, end).
QByteArray wmf()
{
    QByteArray records;
    le(records, 7, 4);
    le(records, 0x041B, 2);
    for (const int v : {100, 100, 0, 0})
        le(records, quint32(v), 2);
    le(records, 3, 4);
    le(records, 0, 2);
    QByteArray out;
    for (const quint32 v : {1u, 9u, 0x0300u})
        le(out, v, 2);
    le(out, quint32((18 + records.size()) / 2), 4);
    le(out, 0, 2);
    le(out, 7, 4);
    le(out, 0, 2);
    return out + records;
}

// An enhanced metafile of a header and its end.
QByteArray emf()
{
    QByteArray out;
    for (const quint32 v : {1u, 88u, 0u, 0u, 100u, 100u, 0u, 0u, 2000u, 2000u, 0x464D4520u, 0x10000u, 108u, 2u})
        le(out, v, 4);
    le(out, 1, 2); // handles
    le(out, 0, 2);
    for (const quint32 v : {0u, 0u, 0u, 1024u, 768u, 320u, 240u})
        le(out, v, 4);
    for (const quint32 v : {14u, 20u, 0u, 16u, 20u})
        le(out, v, 4);
    return out;
}

// A document with what the editor shows and what it only carries: hidden text,
// a metafile, an enhanced metafile, an embedded object (its last look a
// metafile), a picture it draws, a table of rows of 4, 3 and 2 cells and two
// numbered lists. (The word processor refuses a whole file
// that holds a picture it cannot decode or an object's data it cannot read.)
QByteArray mixedDocument()
{
    const QByteArray hex = wmf().toHex();
    const QByteArray decimal = "{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\levelfollow0\\levelstartat1"
                               "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}";
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}\r\n"
           "{\\*\\listtable{\\list\\listtemplateid1\\listsimple" + decimal + "\\listid1}"
           "{\\list\\listtemplateid2\\listsimple" + decimal + "\\listid2}}\r\n"
           "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
           "{\\listoverride\\listid2\\listoverridecount0\\ls2}}\r\n"
           "\\pard Visible.{\\v  Secret note} More.\\par\r\n"
           "\\pard A {\\f1\\v hidden\\v0  word} and on.\\par\r\n"
           "\\pard Logo {\\pict\\wmetafile8\\picw100\\pich100\\picwgoal600\\pichgoal600 " + hex + "} here.\\par\r\n"
           "\\pard Shape {\\pict\\emfblip\\picw100\\pich100\\picwgoal600\\pichgoal600 " + emf().toHex() + "} here.\\par\r\n"
           "\\pard Drawn {\\pict\\pngblip\\picwgoal600\\pichgoal450 " + pngBytes().toHex() + "} here.\\par\r\n"
           "\\pard Sum {\\object\\objemb{\\*\\objclass Equation.3}\\objw600\\objh400{\\result{\\pict\\wmetafile8\\picw10\\pich10\\picwgoal600\\pichgoal400 " + hex + "}}} here.\\par\r\n"
          "\\trowd\\cellx1000\\cellx2000\\cellx3000\\cellx4000\\pard\\intbl a\\cell b\\cell c\\cell d\\cell\\row\r\n"
          "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl e\\cell f\\cell g\\cell\\row\r\n"
          "\\trowd\\cellx1500\\cellx4000\\pard\\intbl h\\cell i\\cell\\row\r\n"
          "\\pard{\\listtext 1.\\tab}\\ls1\\fi-360\\li720 one\\par\r\n"
          "{\\listtext 2.\\tab}two\\par\r\n"
          "\\pard Between\\par\r\n"
          "\\pard{\\listtext 1.\\tab}\\ls2\\fi-360\\li720 uno\\par\r\n"
          "{\\listtext 2.\\tab}dos\\par\r\n"
          "\\pard End.\\par}\r\n";
}

// A line of a text export with the word typed at the start of a paragraph's text.
QStringList withTyped(QStringList text, const QString& paragraph, const QString& typed)
{
    for (QString& line : text) {
        const qsizetype at = line.indexOf(paragraph);
        if (at >= 0 && line.left(at).trimmed().isEmpty()) {
            line.insert(at, typed);
            break;
        }
    }
    return text;
}

} // namespace

TEST(RtfOfficeRound, TheWordProcessorReadsASaveAsItReadsTheOriginal)
{
    if (soffice().isEmpty())
        GTEST_SKIP() << "the word processor is not installed";
    QTemporaryDir dir;
    // The word processor's own RTF of a Debian HTML manual (tables, lists, links,
    // pictures), made now, and the mixed document.
    const QString manual = QStringLiteral("/usr/share/doc/valgrind/html/drd-manual.html");
    QStringList sources;
    if (QFileInfo::exists(manual)) {
        ASSERT_TRUE(office({manual}, QStringLiteral("rtf"), dir.filePath(QStringLiteral("made")), dir,
                           {QStringLiteral("--infilter=HTML (StarWriter)")}));
        sources << dir.filePath(QStringLiteral("made/drd-manual.rtf"));
        ASSERT_TRUE(QFileInfo::exists(sources.last()));
    }
    // latex2rtf's RTF of Debian's LaTeX documentation (BibTeX's manual: fields,
    // bookmarks, numbered and described lists, footnotes), made now.
    const QString latex = QStringLiteral("/usr/share/doc/texlive-doc/bibtex/base/btxdoc.tex.gz");
    const QString latex2rtf = QStandardPaths::findExecutable(QStringLiteral("latex2rtf"));
    if (QFileInfo::exists(latex) && !latex2rtf.isEmpty()) {
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), latex});
        ASSERT_TRUE(gzip.waitForFinished(120000));
        QFile tex(dir.filePath(QStringLiteral("btxdoc.tex")));
        ASSERT_TRUE(tex.open(QIODevice::WriteOnly));
        tex.write(gzip.readAllStandardOutput());
        tex.close();
        QProcess convert;
        convert.setWorkingDirectory(dir.path());
        convert.start(latex2rtf, {QStringLiteral("-o"), QStringLiteral("btxdoc.rtf"), QStringLiteral("btxdoc.tex")});
        convert.closeWriteChannel();
        ASSERT_TRUE(convert.waitForFinished(300000));
        sources << dir.filePath(QStringLiteral("btxdoc.rtf"));
        ASSERT_GT(QFileInfo(sources.last()).size(), 10000) << convert.readAllStandardError().toStdString();
    }
    // The word processor's RTF of a document with a list labelled "(a)" and one
    // by a dash.
    ASSERT_TRUE(QFile::copy(rtftest::fixture(QStringLiteral("lo_list_labels.rtf")),
                            dir.filePath(QStringLiteral("lo_list_labels.rtf"))));
    sources << dir.filePath(QStringLiteral("lo_list_labels.rtf"));
    {
        QFile mixed(dir.filePath(QStringLiteral("mixed.rtf")));
        ASSERT_TRUE(mixed.open(QIODevice::WriteOnly));
        mixed.write(mixedDocument());
        sources << mixed.fileName();
    }

    // Each saved unedited and after a word typed at the start of a paragraph
    // picked at random (seeded, shown on failure).
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    QStringList written;
    QMap<QString, QString> typedAt; // base name of an edited save -> the paragraph typed in
    QMap<QString, QStringList> named;
    for (const QString& source : sources) {
        const QString base = QFileInfo(source).completeBaseName();
        for (const bool edit : {false, true}) {
            RichTextBox box;
            QString error;
            ASSERT_TRUE(box.LoadFile(source, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
            const QString name = base + (edit ? QStringLiteral("-edited") : QStringLiteral("-saved"));
            if (edit) {
                // A paragraph found by the start of its text up to anything carried in it,
                // which no other paragraph starts with.
                const auto start = [](const QTextBlock& b) {
                    return b.begin().atEnd() ? QString() : b.begin().fragment().text().left(40);
                };
                QMap<QString, int> starts;
                for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
                    ++starts[start(b).left(8)];
                QList<QTextBlock> candidates;
                for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
                    if (start(b).size() >= 8 && starts[start(b).left(8)] == 1
                        && !b.text().contains(QChar::ObjectReplacementCharacter) && !QTextCursor(b).currentTable()
                        && !b.textList())
                        candidates << b;
                ASSERT_FALSE(candidates.isEmpty());
                const QTextBlock b = candidates[qsizetype(random.bounded(quint32(candidates.size())))];
                typedAt.insert(name, start(b));
                QTextCursor c(b);
                c.insertText(QStringLiteral("Typed "));
            }
            named.insert(name, box.unkeptParts());
            const QString path = dir.filePath(name + QStringLiteral(".rtf"));
            ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error))
                << error.toStdString();
            written << path;
        }
    }

    const QMap<QString, Reading> read = readings(sources + written, dir);
    ASSERT_EQ(read.size(), sources.size() + written.size());
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        ASSERT_GT(it->text.size(), 10) << "the word processor read nothing of " << it.key().toStdString();
    for (const QString& source : sources) {
        const QString base = QFileInfo(source).completeBaseName();
        const Reading& original = read[base];
        for (const QString& name : {base + QStringLiteral("-saved"), base + QStringLiteral("-edited")}) {
            SCOPED_TRACE(name.toStdString());
            // What the save names is none of what is compared here (formatting
            // such as a paragraph's border or shading may be).
            static const QRegularExpression compared(QStringLiteral("picture|object|hidden|table|cell|list|field"));
            EXPECT_TRUE(named[name].filter(compared).isEmpty()) << named[name].join(u',').toStdString();
            Reading expected = original;
            if (typedAt.contains(name))
                expected.text = withTyped(expected.text, typedAt[name], QStringLiteral("Typed "));
            const Reading& got = read[name];
            EXPECT_EQ(got.pictures, expected.pictures);
            EXPECT_EQ(got.objects, expected.objects);
            EXPECT_EQ(got.cells, expected.cells);
            EXPECT_EQ(got.hidden, expected.hidden);
            // The text, shown from its first difference.
            qsizetype line = 0;
            while (line < got.text.size() && line < expected.text.size() && got.text[line] == expected.text[line])
                ++line;
            EXPECT_EQ(got.text.mid(line, 3), expected.text.mid(line, 3)) << "line " << line;
            EXPECT_EQ(got.text.size(), expected.text.size());
        }
    }
    // A save opened and saved again is the same file.
    for (const QString& source : sources) {
        const QString saved = dir.filePath(QFileInfo(source).completeBaseName() + QStringLiteral("-saved.rtf"));
        const QString again = dir.filePath(QFileInfo(source).completeBaseName() + QStringLiteral("-again.rtf"));
        SCOPED_TRACE(again.toStdString());
        RichTextBox box;
        QString error;
        ASSERT_TRUE(box.LoadFile(saved, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(again), RichTextBox::FileType::Rtf, &error))
            << error.toStdString();
        EXPECT_EQ(QProcess::execute(QStringLiteral("cmp"), {QStringLiteral("-s"), saved, again}), 0);
    }
    // The mixed document holds what it was made of.
    const Reading& mixed = read[QStringLiteral("mixed")];
    EXPECT_EQ(mixed.cells, (QList<int>{4, 3, 2}));
    EXPECT_GE(mixed.pictures, 4);
    EXPECT_EQ(mixed.hidden, (QStringList{QStringLiteral(" Secret note"), QStringLiteral("hidden")}));
    EXPECT_TRUE(mixed.text.join(u'\n').contains(QStringLiteral("1. uno"))) << mixed;
    const Reading& labels = read[QStringLiteral("lo_list_labels")];
    EXPECT_TRUE(labels.text.join(u'\n').contains(QStringLiteral("(b) Configure the build"))) << labels;
}
