// Rich text opened, saved, opened again and saved again through the window: the
// second save is the first, byte for byte, and text in the code pages of the
// fonts' character sets reads as its letters.

#include "platform/gui/rtfreader.h"
#include "platform/gui/rtfwriter.h"
#include "platform/widgets/richtextbox.h"

#include "rtf_testutil.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::RichTextBox;

namespace {

// A file that can't be opened reads as an empty array, the same as a file with nothing in it.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_ macros leave the function with a plain return. A failure here ends
// this helper and marks the test failed, but the caller goes on to its next line.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The write count is compared with the size so that a short write shows. The bytes are flushed
    // when the QFile goes out of scope, before a caller reads the path.
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Opens `path` in a window and saves it to `to`.
void openAndSave(const QString& path, const QString& to)
{
    QString error;
    // The window lives for this one call, so the next save of the same text starts from what the
    // file holds and not from state kept in memory.
    RichTextBox box;
    ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(to), RichTextBox::FileType::Rtf, &error))
        << error.toStdString();
}

bool sameFiles(const QString& a, const QString& b)
{
    // cmp -s prints nothing and exits with 0 for identical files. A difference, an unreadable file
    // or a process that fails to start gives another value, and all of these count as not the
    // same. Without cmp on the path the two files are read whole and compared in memory.
    const QString cmp = QStandardPaths::findExecutable(QStringLiteral("cmp"));
    if (cmp.isEmpty())
        return readBytes(a) == readBytes(b);
    return QProcess::execute(cmp, {QStringLiteral("-s"), a, b}) == 0;
}

} // namespace

// Each case is loaded and saved twice in a chain, original to first to second, and the last two
// are compared. The first save may write the source's words in another form, but what it writes
// has to come out unchanged when it is read and written again.
TEST(RtfSavedAgain, TheSecondSaveOfAReopenedFileIsTheFirst)
{
    // The sources are raw strings, so \'c0 stands in the file as four ASCII characters for the
    // reader to decode, not as one byte. The adjacent pieces of a case join into one string.
    const struct {
        const char* what;
        const char* rtf;
    } cases[] = {
        // The paragraph mark keeps the default font while the paragraph's last
        // text is in another: the font table is in the order the text uses them.
        {"default font of its own, paragraph ending in another font",
         R"({\rtf1\ansi\deff1{\fonttbl{\f0\fswiss Arial;}{\f1\fswiss\fcharset204 Arial;}{\f2\froman Times;}})"
         R"(\pard Text \'c0 {\f0 arial} {\f2 times}\par})"},
        {"fonts of other scripts, paragraph mark in a font the text left",
         R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}{\f1\fswiss Arial;}{\f2\fnil\fcharset128 MS Mincho;})"
         R"({\f3\fbidi\fcharset178 Arial;}{\f4\fnil\fcharset136 MingLiU;}})"
         R"(\pard\plain\rtlch\af3\ltrch\dbch\af2\loch\f1 Hello {\hich\af4 world} \f0 plain {\f4\'a4\'40}\par})"},
        {"a form field's part after the field's result",
         R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}})"
         R"(\pard Name: {\field{\*\fldinst FORMTEXT }{\fldrslt }{\*\formfield{\ffownhelp{\*\ffhelptext }}}} end\par})"},
        {"a form field's part after a shown result",
         R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}})"
         R"(\pard Name: {\field{\*\fldinst FORMTEXT }{\fldrslt Jane}{\*\formfield{\ffownhelp{\*\ffhelptext }}}} end\par})"},
        // A row's own words, some before its cells and some after them, keep one order.
        {"a row's words before and after its cells",
         R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}})"
         R"(\trowd\trgaph108\trkeep\rtlrow\cellx2000\cellx4000\trkeepfollow)"
         R"(\pard\intbl\rtlpar A\cell B\cell\row\pard After\par})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, removed with its files at the end of the pass, so no case
        // can read a file left by the one before.
        QTemporaryDir dir;
        const QString original = dir.filePath(QStringLiteral("original.rtf"));
        const QString first = dir.filePath(QStringLiteral("first.rtf"));
        const QString second = dir.filePath(QStringLiteral("second.rtf"));
        writeBytes(original, c.rtf);
        openAndSave(original, first);
        openAndSave(first, second);
        // Both files are printed on a failure, since cmp -s says nothing of where they differ.
        EXPECT_TRUE(sameFiles(first, second)) << "first:\n" << readBytes(first).toStdString()
                                              << "\nsecond:\n" << readBytes(second).toStdString();
    }
}

// Puts the bytes between an A and a B of the default font and checks the first paragraph's text
// after a load, then again after a save and a second load. The B right after the group shows a
// letter that comes late or is lost at the change of font.
TEST(RtfSavedAgain, BytesInTheCodePageOfTheFontsCharacterSetReadAsItsLetters)
{
    // Some converters hold a letter back until they know no accent follows it.
    const struct {
        // Goes into the font table as the decimal number after \fcharset, and so chooses the code
        // page the bytes are read in.
        int charset;
        // Hex escapes, one for each byte. A letter may take two: with 128 the bytes 82 a0 make the
        // single letter U+3042. With 136 the second byte is 40, which alone would be an ASCII @,
        // so the pair has to be decoded together.
        const char* bytes;
        // The expected letters. In the case of 163 the space between the two escapes is text, as a
        // hex escape takes no space to end it.
        QString text;
    } cases[] = {
        {177, R"(\'f9\'ec\'e5\'ed)", QStringLiteral(u"\u05E9\u05DC\u05D5\u05DD")},
        {163, R"(\'e0 \'e1)", QStringLiteral(u"\u00E0 \u00E1")},
        {161, R"(\'e1\'e2)", QStringLiteral(u"\u03B1\u03B2")},
        {204, R"(\'c0\'c1)", QStringLiteral(u"\u0410\u0411")},
        {238, R"(\'b9\'e6)", QStringLiteral(u"\u0105\u0107")},
        {222, R"(\'a1\'a2)", QStringLiteral(u"\u0E01\u0E02")},
        {178, R"(\'c7\'e1)", QStringLiteral(u"\u0627\u0644")},
        {128, R"(\'82\'a0)", QStringLiteral(u"\u3042")},
        {134, R"(\'b0\'a1)", QStringLiteral(u"\u554A")},
        {136, R"(\'a4\'40)", QStringLiteral(u"\u4E00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("letters.rtf"));
        // For 177 the second entry becomes {\f1\fnil\fcharset177 Other;}. The space after {\f1
        // ends that control word and isn't part of the text, so the expected paragraph has nothing
        // between A and the first letter.
        writeBytes(path, QByteArray(R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}{\f1\fnil\fcharset)")
                             + QByteArray::number(c.charset) + R"( Other;}}\pard A{\f1 )" + c.bytes + R"(}B\par})");
        QString error;
        RichTextBox box;
        ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        EXPECT_EQ(box.document()->begin().text(), u'A' + c.text + u'B');
        // What the window shows is what the save gives a reader.
        const QString saved = dir.filePath(QStringLiteral("saved.rtf"));
        ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(saved), RichTextBox::FileType::Rtf, &error));
        // A second window, so the letters compared come from the saved file and not from the
        // document already loaded.
        RichTextBox again;
        ASSERT_TRUE(again.LoadFile(saved, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        EXPECT_EQ(again.document()->begin().text(), u'A' + c.text + u'B');
    }
}

namespace {

// The entry of the font table the control word `word` (as "\\af", "\\f") of the
// text just before `text` names: "\\fbidi\\fcharset178 Arial;".
QString fontEntryBefore(const QByteArray& rtf, const QString& word, const QString& text)
{
    // Latin-1 maps each byte to one character, so no byte of the file is lost or merged before the
    // search.
    const QString s = QString::fromLatin1(rtf);
    // The first place the text occurs, so the caller's text has to be one that doesn't turn up
    // earlier in the file. The marker strings returned on failure can't equal a font entry, and
    // they tell in the test's message which step found nothing.
    const qsizetype at = s.indexOf(text);
    if (at < 0)
        return QStringLiteral("<no text>");
    // A digit must follow the word directly: \f matches \f12 and gives 12, but passes over \fs24
    // and \fcharset178.
    const QRegularExpression number(QRegularExpression::escape(word) + QStringLiteral("(\\d+)(?![0-9])"));
    // Ends as the last number before the text. The part searched includes the font table, whose
    // entries also begin with \f and a number, so an earlier match must give way to a later one.
    QString n;
    for (auto it = number.globalMatch(s.left(at)); it.hasNext();)
        n = it.next().captured(1);
    if (n.isEmpty())
        return QStringLiteral("<no word>");
    // Takes the entry's control words and its name apart: for number 3, {\f3\fbidi\fcharset178
    // Arial;} gives \fbidi\fcharset178 and Arial. The name may hold no brace, so an entry with a
    // group inside it doesn't match.
    const QRegularExpression entry(QStringLiteral("\\{\\\\f") + n + QStringLiteral("((?:\\\\[a-z]+-?\\d*)*) ?([^;{}]*);"));
    const QRegularExpressionMatch m = entry.match(s);
    return m.hasMatch() ? m.captured(1) + u' ' + m.captured(2) : QStringLiteral("<no entry>");
}

} // namespace

// Copies one run between two documents whose font tables number their fonts differently, then
// looks up in the saved file which entries the run's control words name. The right-to-left and
// East Asian fonts have to travel with the run as well as the font its letters are shown in.
TEST(RtfSavedAgain, TextCopiedIntoAnotherDocumentKeepsItsOtherScriptsFonts)
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("from.rtf"));
    // The copied run names three fonts: 3 for right-to-left text, 2 for East Asian text and 0 for
    // its own letters.
    writeBytes(from, R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}{\f1\fswiss Arial;}{\f2\fnil\fcharset128 MS Mincho;})"
                     R"({\f3\fbidi\fcharset178 Arial;}})"
                     R"(\pard Plain {\rtlch\af3\ltrch\dbch\af2\loch\f0 Copied} after\par})");
    const QString to = dir.filePath(QStringLiteral("to.rtf"));
    // The numbers clash on purpose of the check: 0 is Arial here and Times New Roman in the
    // source, and 3 doesn't exist. MS Mincho is present under another character set, 134 against
    // 128, so a match by name alone would give the wrong entry.
    writeBytes(to, R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\fnil\fcharset134 MS Mincho;}})"
                   R"(\pard Target text\par})");
    QString error;
    RichTextBox source;
    ASSERT_TRUE(source.LoadFile(from, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    QTextCursor c(source.document());
    const qsizetype at = source.document()->toPlainText().indexOf(QStringLiteral("Copied"));
    c.setPosition(int(at));
    // Six is the length of "Copied". KeepAnchor leaves the anchor at the word's start, which makes
    // the move a selection.
    c.setPosition(int(at + 6), QTextCursor::KeepAnchor);
    source.setTextCursor(c);
    const QString clip = source.SelRTF();

    RichTextBox target;
    ASSERT_TRUE(target.LoadFile(to, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    QTextCursor end(target.document());
    // Just after "Target" with nothing selected, so the paste lands inside the paragraph and
    // replaces none of its text.
    end.setPosition(QStringLiteral("Target").size());
    target.setTextCursor(end);
    ASSERT_TRUE(target.setSelRTF(clip, &error)) << error.toStdString();
    // Typed at the end of the pasted run: it takes the run's formats.
    target.textCursor().insertText(QStringLiteral("X"));
    const QString saved = dir.filePath(QStringLiteral("saved.rtf"));
    ASSERT_TRUE(target.SaveFile(platform::FileWriter::UsersName(saved), RichTextBox::FileType::Rtf, &error));
    const QByteArray rtf = readBytes(saved);
    // "CopiedX" is found only if the typed X stands directly after the pasted word, with no
    // control word between them. The lookup therefore also checks that X was written in the same
    // run.
    EXPECT_EQ(fontEntryBefore(rtf, QStringLiteral("\\rtlch\\af"), QStringLiteral("CopiedX")),
              QStringLiteral("\\fbidi\\fcharset178 Arial")) << rtf.toStdString();
    EXPECT_EQ(fontEntryBefore(rtf, QStringLiteral("\\dbch\\af"), QStringLiteral("CopiedX")),
              QStringLiteral("\\fnil\\fcharset128 MS Mincho")) << rtf.toStdString();
    // The pasted text's own font is the source's, not the target's of its name.
    EXPECT_EQ(fontEntryBefore(rtf, QStringLiteral("\\f"), QStringLiteral("CopiedX")),
              QStringLiteral("\\froman\\fcharset0 Times New Roman")) << rtf.toStdString();

    // Saved again from the reopened file, the same.
    const QString again = dir.filePath(QStringLiteral("again.rtf"));
    // A lookup of three entries says nothing of the rest of the file, so the whole of it is also
    // put through another load and save.
    openAndSave(saved, again);
    EXPECT_TRUE(sameFiles(saved, again)) << readBytes(again).toStdString();
}

// Rows a table begins at other left edges keep them through a save, and a second
// save is the first; where a row's cells have no edges of their own to line up
// by (fewer edges than cells), each row keeps the edges the file gave it.
TEST(RtfSavedAgain, RowsOfATableBegunAtOtherLeftEdges)
{
    const struct {
        const char* rows;
        // What unkeptParts() has to return after the load; an empty list means that nothing is
        // reported as left out.
        QStringList named;
        // In the last case the words end with a line break, so a further \cellx after the row's
        // last edge fails the match. Its second row has two cells but one edge, and has to be
        // written with that one edge.
        std::vector<const char*> written; // each row's words, in order
    } cases[] = {
        {R"(\trowd\trgaph108\trleft-108\cellx2000\cellx4000\pard\intbl A\cell B\cell\row)"
         R"(\trowd\trgaph108\trleft0\cellx2000\cellx4000\pard\intbl C\cell D\cell\row)"
         R"(\trowd\trgaph108\trleft500\cellx2500\cellx4500\pard\intbl E\cell F\cell\row)",
         {},
         {"\\trleft-108\\cellx2000\\cellx4000", "\\trleft0\\cellx2000\\cellx4000", "\\trleft500\\cellx2500\\cellx4500"}},
        {R"(\trowd\trgaph108\trleft-108\cellx2000\cellx4000\pard\intbl A\cell B\cell\row)"
         R"(\trowd\trgaph108\trleft-108\cellx3000\cellx4000\pard\intbl C\cell D\cell\row)",
         {},
         {"\\trleft-108\\cellx2000\\cellx4000", "\\trleft-108\\cellx3000\\cellx4000"}},
        {R"(\trowd\trgaph108\trleft-108\cellx2000\cellx4000\pard\intbl A\cell B\cell\row)"
         R"(\trowd\trgaph108\trleft500\cellx2000\pard\intbl C\cell D\cell\row)",
         {},
         {"\\trleft-108\\cellx2000\\cellx4000\r\n", "\\trleft500\\cellx2000\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.rtf"));
        writeBytes(path, QByteArray(R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}})") + c.rows
                             + R"(\pard after\par})");
        QString error;
        RichTextBox box;
        ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        EXPECT_EQ(box.unkeptParts(), c.named);
        // A case with no expected words ends after the check of the named parts and saves nothing.
        if (c.written.empty())
            continue;
        const QString saved = dir.filePath(QStringLiteral("saved.rtf"));
        ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(saved), RichTextBox::FileType::Rtf, &error));
        const QByteArray rtf = readBytes(saved);
        // Each search starts at the last hit, which holds the rows to their order in the file. It
        // starts on the hit and not past it, so the rows of a case need different words to be told
        // apart. A row that isn't found gives -1, and max then keeps the earlier place for the
        // next row.
        qsizetype from = 0;
        for (const char* row : c.written) {
            const qsizetype at = rtf.indexOf(row, from);
            EXPECT_GE(at, 0) << row << " in\n" << rtf.toStdString();
            from = std::max(from, at);
        }
        const QString again = dir.filePath(QStringLiteral("again.rtf"));
        openAndSave(saved, again);
        EXPECT_TRUE(sameFiles(saved, again)) << readBytes(again).toStdString();
    }
}

// The font's name is itself in bytes of the entry's character set: e3 e5 e3 under 177 read as
// U+05D3 U+05D5 U+05D3. The family of the letter B is compared with that name after the load and
// again after a save.
TEST(RtfSavedAgain, AFontNamedInHebrewKeepsItsNameThroughASave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("named.rtf"));
    writeBytes(path, R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}{\f1\fbidi\fcharset177 \'e3\'e5\'e3;}})"
                     R"(\pard A{\f1 B}\par})");
    QString error;
    RichTextBox box;
    ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    const QString name = QStringLiteral(u"\u05D3\u05D5\u05D3");
    // Walks the fragments of the first paragraph. B is a fragment of its own as long as its format
    // differs from A's. If there is no such fragment the result is an empty string, which fails
    // the comparison.
    const auto familyOfB = [](const QTextDocument& document) {
        for (auto it = document.begin().begin(); !it.atEnd(); ++it)
            if (it.fragment().text() == QStringLiteral("B"))
                return platform::rtf::fontFamily(it.fragment().charFormat());
        return QString();
    };
    EXPECT_EQ(familyOfB(*box.document()), name);
    const QString saved = dir.filePath(QStringLiteral("saved.rtf"));
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(saved), RichTextBox::FileType::Rtf, &error));
    RichTextBox again;
    ASSERT_TRUE(again.LoadFile(saved, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    EXPECT_EQ(familyOfB(*again.document()), name) << readBytes(saved).toStdString();
}

// The table comes from HTML on the clipboard and not from an RTF reader, so its formats are ones
// no file has been through yet. The first save has to write them in a form that a reopened
// document writes again unchanged.
TEST(RtfSavedAgain, ATablePastedIntoTheDocumentIsSavedAsItIsReadBack)
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.rtf"));
    const QString first = dir.filePath(QStringLiteral("first.rtf"));
    const QString second = dir.filePath(QStringLiteral("second.rtf"));
    writeBytes(original, R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}}\pard Before\par})");
    {
        // The block closes the window before the saved file is opened again.
        QString error;
        RichTextBox box;
        ASSERT_TRUE(box.LoadFile(original, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        box.moveCursor(QTextCursor::End);
        auto* pasted = new QMimeData;
        pasted->setHtml(QStringLiteral("<table border=\"1\"><tr><td>a</td><td>b</td></tr></table>"));
        // The clipboard takes ownership of the mime data, so it isn't deleted here.
        QGuiApplication::clipboard()->setMimeData(pasted);
        box.paste();
        // "Before" has a capital B and no small one, so a small b can only have come from the
        // table's second cell.
        ASSERT_TRUE(box.toPlainText().contains(u'b'));
        ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(first), RichTextBox::FileType::Rtf, &error))
            << error.toStdString();
    }
    // Makes sure that a table was written. Two saves of plain text would match as well and show
    // nothing about tables.
    ASSERT_TRUE(readBytes(first).contains("\\cellx"));
    openAndSave(first, second);
    EXPECT_TRUE(sameFiles(first, second)) << "first:\n" << readBytes(first).toStdString()
                                          << "\nsecond:\n" << readBytes(second).toStdString();
}

// A cell that begins with a table has no paragraph of the file's before it: the
// save writes none there.
TEST(RtfSavedAgain, ATableBeginningACellIsWrittenWithNothingBeforeIt)
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.rtf"));
    const QString saved = dir.filePath(QStringLiteral("saved.rtf"));
    // The outer row's first cell opens directly with a paragraph of level 2. The nested row's
    // definition follows its cells, and the \par in \nonesttables is meant for readers that don't
    // know nested tables.
    writeBytes(original, R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}})"
                         R"(\trowd\trgaph108\cellx3000\cellx6000)"
                         R"(\pard\intbl\itap2 a\nestcell b\nestcell)"
                         R"({\*\nesttableprops\trowd\trgaph108\cellx1000\cellx2000\nestrow}{\nonesttables\par})"
                         R"(\pard\intbl\itap1 after\cell Outer B\cell\row\pard after\par})");
    openAndSave(original, saved);
    const QByteArray rtf = readBytes(saved);
    // The last edge of the outer row's definition. From there to the first \itap2 is the stretch
    // in which a paragraph before the nested table would be written.
    const qsizetype cells = rtf.indexOf("\\cellx6000");
    const qsizetype nested = rtf.indexOf("\\itap2");
    ASSERT_GT(cells, 0);
    // Covers a missing \itap2, which gives -1, and also keeps the length passed to mid() positive.
    ASSERT_GT(nested, cells);
    // The lookahead lets \pard through, as that word resets the paragraph's format and doesn't end
    // a paragraph.
    static const QRegularExpression paragraphEnd(QStringLiteral("\\\\par(?![a-z])"));
    EXPECT_FALSE(QString::fromLatin1(rtf.mid(cells, nested - cells)).contains(paragraphEnd)) << rtf.toStdString();
}

// Row borders without cell borders draw nothing in other readers: the window
// draws no grid for them and a save writes none, or the save names what it leaves out.
TEST(RtfSavedAgain, RowBordersWithoutCellBordersGainNoGrid)
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.rtf"));
    const QString saved = dir.filePath(QStringLiteral("saved.rtf"));
    // The row has a top and a bottom border, and neither of its cells has a border word.
    writeBytes(original, R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}})"
                         R"(\trowd\trgaph108\trbrdrt\brdrs\brdrw10\trbrdrb\brdrs\brdrw10\cellx2000\cellx4000)"
                         R"(\pard\intbl A\cell B\cell\row\pard After\par})");
    QString error;
    RichTextBox box;
    ASSERT_TRUE(box.LoadFile(original, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    // Taken after the load and before the save, so the borders have to be named while the user can
    // still decide about saving.
    const QStringList named = box.unkeptParts();
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(saved), RichTextBox::FileType::Rtf, &error))
        << error.toStdString();
    const QByteArray rtf = readBytes(saved);
    // The common beginning of the cell border words, so \clbrdrt, \clbrdrl, \clbrdrb and \clbrdrr
    // are all covered.
    EXPECT_FALSE(rtf.contains("\\clbrdr")) << rtf.toStdString();
    // Compares a whole entry of the list, with its count, and not a part of one.
    EXPECT_TRUE(named.contains(QStringLiteral("1 row's borders"))) << named.join(u'|').toStdString();
}

// An empty paragraph before a table in a cell keeps its own format, shown and saved.
TEST(RtfSavedAgain, AnEmptyParagraphBeforeATableInACellKeepsItsFormat)
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.rtf"));
    const QString saved = dir.filePath(QStringLiteral("saved.rtf"));
    // The empty paragraph is centred at \fs28, while the nested table's text has \fs40 and the
    // text after it \fs24. The three sizes differ, so a format taken from a neighbour shows. The
    // size is in half points: 28 is the 14 points expected below.
    writeBytes(original, R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times New Roman;}})"
                         R"(\trowd\trgaph108\cellx3000\cellx6000)"
                         R"(\pard\intbl\qc\fs28\par)"
                         R"(\pard\intbl\itap2\fs40 a\nestcell b\nestcell)"
                         R"({\*\nesttableprops\trowd\trgaph108\cellx1000\cellx2000\nestrow}{\nonesttables\par})"
                         R"(\pard\intbl\itap1\fs24 y\cell Outer B\cell\row\pard after\par})");
    // The order matters: the pass over the original writes the saved file, which the second pass
    // opens and puts through the same checks.
    for (const QString& path : {original, saved}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        RichTextBox box;
        ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        // Block 0 is the one the document keeps before the outer table, so block 1 is the first
        // inside its first cell. The next check makes sure that it does lie in a table.
        const QTextBlock empty = box.document()->findBlockByNumber(1);
        ASSERT_NE(QTextCursor(empty).currentTable(), nullptr);
        // A block's length counts its closing separator, so 1 means no text.
        EXPECT_EQ(empty.length(), 1);
        EXPECT_EQ(empty.charFormat().fontPointSize(), 14);
        // The mask drops the vertical flags, which may be set along with the horizontal ones.
        EXPECT_EQ(empty.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        if (path == original)
            ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(saved), RichTextBox::FileType::Rtf, &error))
                << error.toStdString();
    }
}
