// Words of a file that the window does not show but other word processors read
// come back from a save, edited or not: the fonts and formats a run gives the
// text of other scripts (\af, \afs, \ab, \acf... after \loch, \hich, \dbch,
// \rtlch) and the script its own font was given in, a row's left edge, the
// section's page numbering, the document's default font; and text pasted in a
// font of a name the document has keeps its own font's definition.

#include "platform/widgets/richtextbox.h"
#include "rtf_testutil.h"
#include "tests/support/rtfwords.h"
#include "tests/support/wordprocessor.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using platform::RichTextBox;
using rtfwords::inForceAt;
using rtfwords::shown;

namespace {

class PasteBox : public RichTextBox {
public:
    using RichTextBox::insertFromMimeData;
};

struct Case {
    const char* name;
    // The file opened.
    const char* rtf;
    // Where what is in force is compared, and before which a word is typed.
    const char* marker;
    // Rich text pasted at the document's end (none for a file opened and saved),
    // and where what is in force in it is compared.
    const char* paste = nullptr;
    const char* pasteMarker = nullptr;
};

// Rows as word processors write them: fitted to their contents, a preferred
// width of their own and of each cell, spacing and padding between cells,
// indented, with some of these words after the row's cells.
const char kFittedRows[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n"
    "\\trowd\\trgaph108\\trleft-108\\trautofit1\\trftsWidth3\\trwWidth4108\\trftsWidthB3\\trwWidthB200"
    "\\trspdl20\\trspdfl3\\trspdr20\\trspdfr3\\trspdt10\\trspdft3\\trspdb10\\trspdfb3"
    "\\trpaddl100\\trpaddfl3\\trpaddr100\\trpaddfr3\\tblind100\\tblindtype3"
    "\\clftsWidth3\\clwWidth2108\\cellx2000\\clftsWidth3\\clwWidth2000\\cellx4000"
    "\\pard\\intbl One words\\cell Two\\cell\\row\r\n"
    "\\trowd\\trgaph108\\trleft-108\\trftsWidth1\\clftsWidth2\\clwWidth2500\\cellx2000"
    "\\clftsWidth3\\clwWidth2000\\cellx4000\\trautofit1\\tblind0\\tblindtype3"
    "\\pard\\intbl Three words\\cell Four\\cell\\row\r\n"
    "\\pard Words after\\par}\r\n";

const Case kCases[] = {
    {"fonts of other scripts",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
     "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fnil\\fcharset128 MS Mincho;}{\\f3\\fswiss\\fcharset0 Tahoma;}}\r\n"
     "\\pard\\plain\\rtlch\\af3\\ltrch\\f1\\loch\\af1\\hich\\af1\\dbch\\af2\\loch Latin words here\\par\r\n"
     "\\pard\\plain\\f1 Other words\\par}\r\n",
     "words here"},
    {"formats of other scripts",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
     "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fnil\\fcharset128 MS Mincho;}{\\f3\\fswiss\\fcharset0 Tahoma;}}\r\n"
     "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
     "\\pard\\plain\\rtlch\\af3\\afs40\\ab\\ai\\acf1\\aexpnd4\\ltrch\\loch\\afs30\\aul\\hich\\afs32\\ab0\\aup6"
     "\\dbch\\af2\\afs34\\ai\\acf2\\adn4\\auldb\\loch\\f1\\fs20 Latin words here\\par\r\n"
     "\\pard\\plain\\f1 Other words\\par}\r\n",
     "words here"},
    {"a font given in another script than the text's",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
     "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fnil\\fcharset128 MS Mincho;}}\r\n"
     "\\pard\\plain\\loch\\f1 {\\hich\\af2 Latin words here}\\par\r\n"
     "\\pard\\plain\\hich\\af2\\dbch\\f1\\loch Other words\\par}\r\n",
     "words here"},
    {"a row's negative left edge",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n"
     "\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4000\\pard\\intbl One words\\cell Two\\cell\\row\r\n"
     "\\pard Words after\\par}\r\n",
     "words"},
    {"rows of a table at other left edges",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n"
     "\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4000\\pard\\intbl One\\cell Two\\cell\\row\r\n"
     "\\trowd\\trgaph108\\trleft500\\cellx2500\\cellx4500\\pard\\intbl Three words\\cell Four\\cell\\row\r\n"
     "\\pard Words after\\par}\r\n",
     "words"},
    {"a row with fewer cell edges than cells",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n"
     "\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4000\\pard\\intbl One\\cell Two\\cell\\row\r\n"
     "\\trowd\\trgaph108\\trleft500\\cellx2500\\pard\\intbl Three words\\cell Four\\cell\\row\r\n"
     "\\pard Words after\\par}\r\n",
     "words"},
    {"a right-to-left paragraph",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n"
     "\\pard\\rtlpar\\qr Right words\\par\r\n"
     "\\pard Words after\\par}\r\n",
     "words"},
    {"a right-to-left row",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n"
     "\\trowd\\rtlrow\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl\\rtlpar One words\\cell Two\\cell\\row\r\n"
     "\\pard Words after\\par}\r\n",
     "words"},
    {"a table inside a table's cell",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n"
     "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl Outer\\cell\r\n"
     "\\pard\\intbl\\itap2 Inner words\\nestcell Two\\nestcell{\\*\\nesttableprops\\trowd\\trgaph108\\cellx1500\\cellx2900\\nestrow}"
     "{\\nonesttables\\par}\r\n"
     "\\pard\\intbl After\\cell\\row\r\n"
     "\\pard Words after\\par}\r\n",
     "words"},
    {"a row's fitting, widths, spacing, paddings and indent",
     kFittedRows,
     "One"},
    {"the same words given after a row's cells",
     kFittedRows,
     "Three"},
    {"the section's page numbering",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n"
     "\\sectd\\pgncont\\pgnlcrm\\pgnhn2\\pgnhnsc\r\n"
     "\\pard Section words\\par}\r\n",
     "words"},
    {"the default font",
     "{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
     "{\\f1\\fswiss\\fcharset0 Arial;}}\r\n"
     "\\pard\\plain Plain words\\par}\r\n",
     "words"},
    {"pasted text in a font of the document's name",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
     "\\pard\\plain\\f0 Document words\\par}\r\n",
     "words",
     "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\froman\\fcharset238 Arial;}}\r\n"
     "\\pard\\plain\\f0 Pasted text\\par}\r\n",
     "text"},
};

} // namespace

// Each file opened, saved unedited and with a word typed before the marker: a
// reader of the save has in force at the marker what it had in the file (and at
// pasted text what it had in the pasted rich text), and the save names nothing,
// having dropped nothing.
TEST(RtfKeptWords, ASaveKeepsWhatAReaderOfTheFileHadInForce)
{
    QTemporaryDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString original = dir.filePath(QStringLiteral("original.rtf"));
        {
            QFile f(original);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.rtf);
        }
        const auto before = inForceAt(c.rtf, QString::fromLatin1(c.marker));
        ASSERT_FALSE(before.count(QStringLiteral("missing")));
        for (const bool edit : {false, true}) {
            SCOPED_TRACE(edit ? "a word typed" : "unedited");
            PasteBox box;
            QString error;
            ASSERT_TRUE(box.LoadFile(original, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
            if (c.paste) {
                QTextCursor end(box.document());
                end.movePosition(QTextCursor::End);
                box.setTextCursor(end);
                QMimeData data;
                data.setData(QStringLiteral("text/rtf"), QByteArray(c.paste));
                box.insertFromMimeData(&data);
            }
            if (edit) {
                const int at = box.document()->toPlainText().indexOf(QString::fromLatin1(c.marker));
                ASSERT_GE(at, 0);
                QTextCursor cursor(box.document());
                cursor.setPosition(at);
                cursor.insertText(QStringLiteral("typed "));
            }
            EXPECT_EQ(box.unkeptParts().join(", ").toStdString(), "");
            const QByteArray saved = box.fileBytes();
            EXPECT_EQ(shown(inForceAt(saved, QString::fromLatin1(c.marker))), shown(before)) << saved.toStdString();
            if (c.paste) {
                // The default font is the document's, not the pasted text's.
                auto pasted = inForceAt(saved, QString::fromLatin1(c.pasteMarker));
                auto copied = inForceAt(c.paste, QString::fromLatin1(c.pasteMarker));
                pasted.erase(QStringLiteral("default font"));
                copied.erase(QStringLiteral("default font"));
                EXPECT_EQ(shown(pasted), shown(copied)) << saved.toStdString();
            }
        }
    }
}

// A column removed from a table: each row keeps its own words of fitting and
// widths, and each cell kept its own preferred width.
TEST(RtfKeptWords, ARowKeepsItsWordsWhenACellIsRemoved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("original.rtf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kFittedRows);
    }
    RichTextBox box;
    QString error;
    ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    QTextCursor c(box.document());
    c.setPosition(box.document()->toPlainText().indexOf(QStringLiteral("Two")));
    QTextTable* table = c.currentTable();
    ASSERT_TRUE(table);
    table->removeColumns(0, 1);
    const QByteArray saved = box.fileBytes();
    for (const char* marker : {"Two", "Four"}) {
        SCOPED_TRACE(marker);
        auto expected = inForceAt(kFittedRows, QString::fromLatin1(marker));
        auto got = inForceAt(saved, QString::fromLatin1(marker));
        // The cells' edges are the table's columns now; the removed cell's
        // width went with it.
        expected.erase(QStringLiteral("cellx"));
        got.erase(QStringLiteral("cellx"));
        QString& widths = expected[QStringLiteral("cell widths")];
        widths = widths.mid(widths.indexOf(QStringLiteral("\\clftsWidth"), 1));
        EXPECT_EQ(shown(got), shown(expected)) << saved.toStdString();
    }
}

// A font chosen for part of a run is given where the run's own font was, among
// the same words of other scripts: a reader has in force there what it had,
// but the font.
TEST(RtfKeptWords, AFontChosenForPartOfARunIsGivenInTheScriptOfTheRunsFont)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                           "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fnil\\fcharset128 MS Mincho;}}\r\n"
                           "\\pard\\plain\\loch\\f1 {\\hich\\af2\\afs30 Latin words here}\\par}\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("original.rtf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf);
    }
    RichTextBox box;
    QString error;
    ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    QTextCursor c(box.document());
    const int at = box.document()->toPlainText().indexOf(QStringLiteral("words"));
    c.setPosition(at);
    c.setPosition(at + 5, QTextCursor::KeepAnchor);
    QTextCharFormat font;
    font.setFontFamilies({QStringLiteral("Times New Roman")});
    c.mergeCharFormat(font);
    auto expected = inForceAt(rtf, QStringLiteral("words"));
    expected[QStringLiteral("font")] = QStringLiteral("Times New Roman \\froman charset0");
    const QByteArray saved = box.fileBytes();
    EXPECT_EQ(shown(inForceAt(saved, QStringLiteral("words"))), shown(expected)) << saved.toStdString();
    EXPECT_EQ(shown(inForceAt(saved, QStringLiteral("here"))), shown(inForceAt(rtf, QStringLiteral("here"))))
        << saved.toStdString();
}

namespace {

// The fonts the word processor reads a document's text in (the text's own, East
// Asian and complex-script fonts, its default style's), the sizes, weights and
// slants of East Asian and complex-script text, and where it places its tables,
// from its flat document: "font-name-asian=MS Mincho", "font-size-complex=16pt",
// "margin-left=-0.15in".
QStringList officeReading(const QString& fodt)
{
    QStringList out;
    static const QRegularExpression font(QStringLiteral(
        "style:(font-name(?:-asian|-complex)?|font-(?:size|weight|style)-(?:asian|complex))=\"([^\"]+)\""));
    for (auto it = font.globalMatch(fodt); it.hasNext();) {
        const auto m = it.next();
        out << m.captured(1) + u'=' + m.captured(2);
    }
    static const QRegularExpression table(QStringLiteral("<style:table-properties [^>]*fo:margin-left=\"([^\"]+)\""));
    for (auto it = table.globalMatch(fodt); it.hasNext();)
        out << QStringLiteral("margin-left=") + it.next().captured(1);
    out.removeDuplicates();
    out.sort();
    return out;
}

// As a word processor writes them: a default font that is not the first,
// runs with fonts, sizes, weights and slants for their East Asian and
// complex-script characters, a run whose font is given in another script than
// its text's, a table set a cell's gap left of the margin.
const char kOfficeDocument[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0\\froman\\fcharset0 Liberation Serif;}"
    "{\\f1\\fswiss\\fcharset0 Liberation Sans;}{\\f2\\fnil\\fcharset128 MS Mincho;}{\\f3\\fswiss\\fcharset0 Tahoma;}"
    "{\\f4\\fswiss\\fcharset0 Verdana;}}\r\n"
    "\\pard\\plain Default words\\par\r\n"
    "\\pard\\plain\\rtlch\\af3\\ltrch\\f0\\loch\\af0\\hich\\af0\\dbch\\af2\\loch Mixed words\\par\r\n"
    "\\pard\\plain\\rtlch\\afs40\\ab\\ltrch\\loch\\afs30\\hich\\afs34\\ai\\dbch\\afs28\\ab\\loch\\f0 Sized words\\par\r\n"
    "\\pard\\plain\\loch\\f0 {\\hich\\af4 Script words}\\par\r\n"
    "\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4000\\pard\\intbl One\\cell Two\\cell\\row\r\n"
    "\\pard\\plain Closing words\\par}\r\n";

} // namespace

// The word processor reads a save, unedited and with a word typed, in the fonts
// and with the table where it read the file.
TEST(RtfKeptWords, TheWordProcessorReadsASaveInTheFontsAndPlacesOfTheFile)
{
    if (wordprocessor::program().isEmpty())
        GTEST_SKIP() << "the word processor is not installed";
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.rtf"));
    {
        QFile f(original);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOfficeDocument);
    }
    const QStringList read = officeReading(wordprocessor::converted(original, dir, QStringLiteral("fodt"), QStringLiteral("fodt")));
    ASSERT_TRUE(read.contains(QStringLiteral("font-name-asian=MS Mincho"))) << read.join(' ').toStdString();
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "a word typed" : "unedited");
        RichTextBox box;
        QString error;
        ASSERT_TRUE(box.LoadFile(original, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        if (edit) {
            QTextCursor c(box.document());
            c.setPosition(box.document()->toPlainText().indexOf(QStringLiteral("words"), 20));
            c.insertText(QStringLiteral("typed "));
        }
        const QString saved = dir.filePath(edit ? QStringLiteral("edited.rtf") : QStringLiteral("unedited.rtf"));
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(box.fileBytes());
        f.close();
        EXPECT_EQ(officeReading(wordprocessor::converted(saved, dir, QStringLiteral("fodt"), QStringLiteral("fodt"))).join(' ').toStdString(),
                  read.join(' ').toStdString());
    }
}

namespace {

// The names of a file's font table, in its order.
QStringList fontNames(const QByteArray& rtf)
{
    QStringList names;
    const qsizetype start = rtf.indexOf("{\\fonttbl");
    if (start < 0)
        return names;
    int depth = 0;
    QByteArray entry;
    for (qsizetype i = start; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\' && i + 1 < rtf.size() && (rtf[i + 1] == '{' || rtf[i + 1] == '}' || rtf[i + 1] == '\\')) {
            if (depth == 2)
                entry += rtf[i + 1];
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                break;
            if (depth == 1) {
                static const QRegularExpression word(QStringLiteral("\\\\[a-zA-Z]+-?[0-9]* ?"));
                names << QString::fromLatin1(entry).remove(word).remove(u';').trimmed();
                entry.clear();
            }
        } else if (depth == 2 && c != '\r' && c != '\n') {
            entry += c;
        }
    }
    return names;
}

} // namespace

// Files the word processor wrote, saved unedited: the font table names no font
// the file did not (the editor's own default font joins it only where text is
// in it).
TEST(RtfKeptWords, AnUneditedSaveAddsNoFontToTheTable)
{
    const QStringList files = QDir(rtftest::fixture(QString())).entryList({QStringLiteral("*.rtf")});
    ASSERT_GE(files.size(), 5);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        RichTextBox box;
        QString error;
        ASSERT_TRUE(box.LoadFile(rtftest::fixture(name), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        QFile f(rtftest::fixture(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList read = fontNames(f.readAll());
        const QStringList saved = fontNames(box.fileBytes());
        ASSERT_FALSE(saved.isEmpty());
        QStringList added;
        for (const QString& font : saved)
            if (!read.contains(font))
                added << font;
        EXPECT_EQ(added.join(u',').toStdString(), "") << "read: " << read.join(u',').toStdString();
    }
}
