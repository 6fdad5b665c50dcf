// Parts of an RTF file the editor does not show (bookmarks, headers, footers,
// footnotes, comments, fields' instructions) are carried through edit and save.

#include "platform/gui/rtfreader.h"
#include "platform/gui/rtfwriter.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/richtextbox.h"

#include "rtf_testutil.h"
#include "tests/support/testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using platform::RichTextBox;
using platform::RtfReader;
using platform::RtfWriter;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// RTF with its line ends taken out (they mean nothing in RTF), so that a group is
// found whatever line it was broken over.
QByteArray joined(QByteArray rtf)
{
    return rtf.replace("\r", "").replace("\n", "");
}

// The written text with each font word replaced by the family it names in the
// written font table: a carried group is compared whatever number its font got.
QString withFontNames(const QByteArray& rtf)
{
    QMap<QString, QString> families;
    static const QRegularExpression entry(QStringLiteral("\\{\\\\f(\\d+)\\\\[a-z]+(?:\\\\[a-z]+-?\\d*)* ([^;{}]*);\\}"));
    const QString text = QString::fromLatin1(rtf);
    const qsizetype tableEnd = text.indexOf(QLatin1String("}}"), text.indexOf(QLatin1String("{\\fonttbl")));
    for (auto it = entry.globalMatch(text.left(tableEnd + 2)); it.hasNext();) {
        const auto m = it.next();
        families.insert(m.captured(1), m.captured(2));
    }
    QString out = text.mid(tableEnd + 2);
    static const QRegularExpression fontWord(QStringLiteral("\\\\(a?f)(\\d+)"));
    QString result;
    qsizetype last = 0;
    for (auto it = fontWord.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        result += out.mid(last, m.capturedStart() - last);
        result += QStringLiteral("\\%1<%2>").arg(m.captured(1), families.value(m.captured(2), QStringLiteral("?")));
        last = m.capturedEnd();
    }
    return result + out.mid(last);
}

QString soffice()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// What LibreOffice makes of an RTF file: the bookmarks, headers, footers, notes
// and fields of its flat document, one line each, in their order.
QStringList officeParts(const QString& rtfPath, QTemporaryDir& dir)
{
    QProcess p;
    p.start(soffice(), {QStringLiteral("-env:UserInstallation=")
                            + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                        QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("fodt"),
                        QStringLiteral("--outdir"), dir.filePath(QStringLiteral("office")), rtfPath});
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        return {QStringLiteral("<LibreOffice did not finish>")};
    }
    const QString name = QFileInfo(rtfPath).completeBaseName() + QStringLiteral(".fodt");
    const QString xml = QString::fromUtf8(readBytes(dir.filePath(QStringLiteral("office/") + name)));
    static const QRegularExpression parts(QStringLiteral(
        "<text:bookmark(?:-start|-end)? text:name=\"[^\"]*\"/>|<style:(?:header|footer)>|<text:note [^>]*>"
        "|<text:note-body>.*?</text:note-body>|<text:page-number[^>]*>|<text:date [^>]*>[^<]*"),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList found;
    for (auto it = parts.globalMatch(xml); it.hasNext();) {
        QString part = it.next().captured();
        // The date LibreOffice stamps on a date field is the time of reading.
        part.remove(QRegularExpression(QStringLiteral(" text:date-value=\"[^\"]*\"")));
        part.remove(QRegularExpression(QStringLiteral(" style:data-style-name=\"[^\"]*\"")));
        // A note's text, whatever automatic styles carry it.
        if (part.startsWith(QLatin1String("<text:note-body>")))
            part = QStringLiteral("note: ") + part.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).simplified();
        found.append(part);
    }
    return found;
}

QString unrtfText(const QString& path)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        return {};
    QProcess p;
    p.start(unrtf, {QStringLiteral("--text"), path});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Types text after the first place `after` occurs in the box's document.
void typeAfter(RichTextBox& box, const QString& after, const QString& typed)
{
    QTextCursor c = box.document()->find(after);
    ASSERT_FALSE(c.isNull()) << after.toStdString();
    c.clearSelection();
    c.insertText(typed);
}

} // namespace

// LibreOffice's document with bookmarks, a header, a footer, a footnote, a page
// and a date field: a word typed, Save, another word typed, Save again. Nothing
// is asked, and every part is in the file, at its place.
TEST(RtfKeptParts, AnOfficeDocumentKeepsItsPartsThroughTwoEditedSaves)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.rtf"));
    const QByteArray original = readBytes(rtftest::fixture(QStringLiteral("lo_parts.rtf")));
    writeBytes(path, original);
    QString error;
    RichTextBox box;
    ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    EXPECT_EQ(box.unkeptParts(), QStringList());
    typeAfter(box, QStringLiteral("Last paragraph."), QStringLiteral(" Appended"));
    // A message box now would fail the test: there is nothing to ask.
    ASSERT_TRUE(box.mayDropUnkeptParts(nullptr, QStringLiteral("Title"), path));
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    const QByteArray first = readBytes(path);

    RichTextBox again;
    ASSERT_TRUE(again.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    typeAfter(again, QStringLiteral("Introduction"), QStringLiteral(" (brief)"));
    ASSERT_TRUE(again.mayDropUnkeptParts(nullptr, QStringLiteral("Title"), path));
    ASSERT_TRUE(again.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    const QByteArray second = readBytes(path);

    const QString text = withFontNames(joined(second));
    // Each part at its place in the text, the text around it as edited.
    for (const char* expected : {
             "paragraph{\\*\\bkmkend intro} with a note",
             "{\\super\\chftn}{\\*\\footnote \\chftn\\pard\\plain \\s27\\rtlch\\afs20 \\ltrch\\loch\\li340\\ri0\\lin340"
             "\\rin0\\fi-340\\noline\\fs20{\\loch\\tab The footnote text.}}.",
             "{\\*\\bkmkstart second}{\\*\\bkmkend second}Second paragraph, written on ",
             "{\\field{\\*\\fldinst  DATE \\\\@\"M/d/yy\" }{\\fldrslt 12/15/26}}.",
             "Last paragraph. Appended",
         })
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\nin\n" << text.toStdString();
    // The bookmark's start before the font of the text it marks.
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("\\{\\\\\\*\\\\bkmkstart intro\\}(\\\\[a-z]+(<[^>]*>|-?\\d*))* ?Introduction \\(brief\\) paragraph"))))
        << text.toStdString();
    // The head: the header and footer (the footer with its page field), with the
    // fonts they name.
    const qsizetype body = text.indexOf(QLatin1String("\\viewkind4"));
    ASSERT_GT(body, 0);
    const QString head = text.left(body);
    for (const char* expected : {"{\\header\\pard\\plain \\s25\\loch\\tqc\\tx4819", "Running head of the report}\\par }",
                                 "{\\footer\\pard\\plain", "{\\field{\\*\\fldinst  PAGE }{\\fldrslt 1}}",
                                 "{\\*\\pgdsctbl{\\pgdsc0", "{\\*\\ftnsep\\chftnsep}"})
        EXPECT_TRUE(head.contains(QLatin1String(expected))) << expected << "\nin\n" << head.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("\\f<?>"))) << "a carried font word names no font:\n"
                                                         << text.toStdString();

    // Read and written again unedited, the file is the same to the byte.
    QTextDocument back;
    ASSERT_TRUE(RtfReader::read(second, &back).ok);
    EXPECT_EQ(RtfWriter::write(back), second);
    // And the first save's parts are the second's: an edit moved none.
    QTextDocument firstDoc;
    ASSERT_TRUE(RtfReader::read(first, &firstDoc).ok);
    EXPECT_EQ(rtftest::plain(firstDoc), QStringLiteral("Introduction paragraph with a note.|Second paragraph, written "
                                                       "on 12/15/26.|Last paragraph. Appended|"));

    // Other readers: unrtf sees the text, LibreOffice every part.
    const QString unrtf = unrtfText(path);
    if (!unrtf.isEmpty()) {
        for (const char* line : {"Introduction (brief) paragraph with a note.", "Second paragraph, written on 12/15/26.",
                                 "Last paragraph. Appended"})
            EXPECT_TRUE(unrtf.contains(QLatin1String(line))) << line << " in\n" << unrtf.toStdString();
    }
    if (!soffice().isEmpty()) {
        const QString originalPath = dir.filePath(QStringLiteral("original.rtf"));
        writeBytes(originalPath, original);
        const QStringList expected = officeParts(originalPath, dir);
        EXPECT_GE(expected.size(), 8) << expected.join(u'\n').toStdString();
        EXPECT_EQ(officeParts(path, dir), expected);
    }
}

// The edits that take a part's place away, and those that do not: a save names
// exactly what it leaves out; No writes nothing, Yes writes the rest, and the
// next save asks nothing.
TEST(RtfKeptParts, ASaveNamesOnlyThePartsWhoseTextIsGone)
{
    using Edit = std::function<void(RichTextBox&)>;
    auto remove = [](const QString& text) {
        return [text](RichTextBox& box) {
            QTextCursor c = box.document()->find(text);
            ASSERT_FALSE(c.isNull()) << text.toStdString();
            c.removeSelectedText();
        };
    };
    const struct {
        const char* name;
        Edit edit;
        QStringList leftOut;
        // Text the written file holds (font words taken out), and text it does not.
        QString written;
        QString notWritten;
    } rows[] = {
        {"typing in the middle moves the bookmark's end with its text",
         [](RichTextBox& box) { typeAfter(box, QStringLiteral("Introduction paragraph"), QStringLiteral(" one")); },
         {},
         QStringLiteral("paragraph one{\\*\\bkmkend intro} with"),
         {}},
        {"the text a bookmark stands at deleted", remove(QStringLiteral("Second paragraph, written on ")),
         {QStringLiteral("1 bookmark")},
         QStringLiteral("{\\*\\bkmkstart intro}"),
         QStringLiteral("bkmkstart second")},
        {"a field's result deleted", remove(QStringLiteral("12/15/26")), {QStringLiteral("1 field")},
         QStringLiteral("written on .\\par"), QStringLiteral("DATE")},
        {"a field's result typed over",
         [](RichTextBox& box) {
             QTextCursor c = box.document()->find(QStringLiteral("12/15/26"));
             ASSERT_FALSE(c.isNull());
             c.insertText(QStringLiteral("1/1/27"));
         },
         {},
         QStringLiteral("{\\field{\\*\\fldinst  DATE \\\\@\"M/d/yy\" }{\\fldrslt 1/1/27}}"),
         {}},
        {"the character a footnote stands before deleted", remove(QStringLiteral("note.")),
         {QStringLiteral("1 footnote")},
         QStringLiteral("{\\header"), QStringLiteral("footnote")},
        {"a whole paragraph deleted",
         [](RichTextBox& box) {
             QTextCursor c(box.document());
             c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
             c.removeSelectedText();
         },
         {QStringLiteral("1 bookmark"), QStringLiteral("1 footnote")},
         QStringLiteral("{\\*\\bkmkstart second}"), QStringLiteral("bkmkstart intro")},
        {"deleted, then undone", 
         [remove](RichTextBox& box) {
             remove(QStringLiteral("Second paragraph, written on 12/15/26"))(box);
             box.document()->undo();
         },
         {},
         QStringLiteral("{\\*\\bkmkstart second}{\\*\\bkmkend second}Second"),
         {}},
        {"cut and put back at the end as rich text",
         [](RichTextBox& box) {
             QTextCursor c = box.document()->find(QStringLiteral("Second paragraph, written on 12/15/26"));
             ASSERT_FALSE(c.isNull());
             box.setTextCursor(c);
             const QString rtf = box.SelRTF();
             box.setSelText(QString());
             QTextCursor end(box.document());
             end.movePosition(QTextCursor::End);
             box.setTextCursor(end);
             box.setSelRTF(rtf);
         },
         {},
         QStringLiteral("{\\*\\bkmkstart second}{\\*\\bkmkend second}Second paragraph, written on {\\field"),
         {}},
        {"copied and put in again as rich text: the bookmark is the document's once, the field is one more",
         [](RichTextBox& box) {
             QTextCursor c = box.document()->find(QStringLiteral("Second paragraph, written on 12/15/26"));
             ASSERT_FALSE(c.isNull());
             box.setTextCursor(c);
             const QString rtf = box.SelRTF();
             QTextCursor end(box.document());
             end.movePosition(QTextCursor::End);
             box.setTextCursor(end);
             box.setSelRTF(rtf);
         },
         {},
         QStringLiteral("{\\*\\bkmkstart second}{\\*\\bkmkend second}Second paragraph, written on {\\field"),
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.rtf"));
        writeBytes(path, readBytes(rtftest::fixture(QStringLiteral("lo_parts.rtf"))));
        QString error;
        RichTextBox box;
        ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        row.edit(box);
        EXPECT_EQ(box.unkeptParts(), row.leftOut);
        if (!row.leftOut.isEmpty()) {
            const QByteArray before = readBytes(path);
            testenv::MessageRecorder no(platform::MsgAnswer::No);
            EXPECT_FALSE(box.mayDropUnkeptParts(nullptr, QStringLiteral("Title"), path));
            ASSERT_EQ(no.shown.size(), 1);
            for (const QString& part : row.leftOut)
                EXPECT_TRUE(no.shown[0].text.contains(part)) << no.shown[0].text.toStdString();
            EXPECT_EQ(readBytes(path), before);
        }
        {
            testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
            EXPECT_TRUE(box.mayDropUnkeptParts(nullptr, QStringLiteral("Title"), path));
            EXPECT_EQ(yes.shown.size(), row.leftOut.isEmpty() ? 0 : 1);
        }
        ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        // Asked once: the next save has nothing more to leave out.
        EXPECT_TRUE(box.unkeptParts().isEmpty());
        QString written = QString::fromLatin1(joined(readBytes(path)));
        written.remove(QRegularExpression(QStringLiteral("\\\\f\\d+ ?")));
        EXPECT_TRUE(written.contains(row.written)) << row.written.toStdString() << "\nin\n" << written.toStdString();
        if (!row.notWritten.isEmpty())
            EXPECT_FALSE(written.contains(row.notWritten)) << written.toStdString();
        EXPECT_LE(written.count(QLatin1String("bkmkstart second")), 1) << written.toStdString();
        // The header is the document's, whatever happened to the text.
        EXPECT_TRUE(written.contains(QLatin1String("Running head of the report"))) << written.toStdString();
    }
}

// A carried group of a document in another code page, naming fonts and colours
// by the numbers of its own tables: written in 7 bits, its characters and the
// fonts and colours they are shown in stay what they were.
TEST(RtfKeptParts, ACarriedGroupKeepsItsCharactersFontsAndColours)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0"
                           "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1\\froman\\fcharset204 Liberation Serif;}}"
                           "{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}"
                           "{\\header\\pard\\plain\\f1\\cf2 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 {\\uc2\\u1046\\'c6\\'c6}\\par}"
                           "\\pard\\f0 Body{\\*\\bkmkstart \\'e7\\'e0\\'ec\\'e5\\'f2\\'ea\\'e0}\\cf1 \\'f2\\'e5\\'ea\\'f1\\'f2\\par}";
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(rtf, &doc).ok);
    EXPECT_EQ(rtftest::plain(doc), QString::fromUtf16(u"Body\u0442\u0435\u043a\u0441\u0442|"));
    const QByteArray written = RtfWriter::write(doc);
    for (const char c : written)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << written.toStdString();
    const QString text = withFontNames(joined(written));
    // \u1055 is П: the header's word in Unicode, its own \uc2 fallback gone.
    EXPECT_TRUE(text.contains(QLatin1String("{\\header\\pard\\plain\\f<Liberation Serif>\\cf")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("\\u1055?\\u1088?\\u1080?\\u1074?\\u1077?\\u1090? {\\uc2\\u1046??}")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("{\\*\\bkmkstart \\u1079?\\u1072?\\u1084?\\u1077?\\u1090?\\u1082?\\u1072?}")))
        << text.toStdString();
    // The header's colour number is red in the written colour table.
    const QRegularExpressionMatch cf = QRegularExpression(QStringLiteral("\\{\\\\header[^}]*\\\\cf(\\d+)")).match(text);
    ASSERT_TRUE(cf.hasMatch()) << text.toStdString();
    const QString table = QString::fromLatin1(written).section(QLatin1String("{\\colortbl"), 1).section(u'}', 0, 0);
    const QStringList colours = table.split(u';');
    ASSERT_LT(cf.captured(1).toInt(), colours.size()) << table.toStdString();
    EXPECT_EQ(colours[cf.captured(1).toInt()], QStringLiteral("\\red255\\green0\\blue0"));

    // Read back, the characters are the same: the file says the same again.
    QTextDocument back;
    ASSERT_TRUE(RtfReader::read(written, &back).ok);
    EXPECT_EQ(RtfWriter::write(back), written);

    // A text put in the control's place afterwards carries nothing of it.
    RichTextBox box;
    ASSERT_TRUE(box.setTextRTF(QString::fromLatin1(rtf)));
    box.setText(QStringLiteral("plain"));
    EXPECT_FALSE(box.TextRTF().contains(QLatin1String("header")));
}

// Fields whose shown result is not one run of text in one paragraph: an untouched
// document writes each of them once, whole, and a save of it names nothing.
TEST(RtfKeptParts, AFieldIsWrittenOnceWholeWhateverItsResultHolds)
{
    const struct {
        const char* name;
        QByteArray body;
        const char* instruction; // occurs once in what is written
        QString plain; // the text shown
        const char* written; // what is written around it
    } rows[] = {
        {"a field that shows nothing",
         "\\pard A {\\field\\fldlock{\\*\\fldinst SET total 1}{\\fldrslt }}B\\par",
         "SET total 1", QStringLiteral("A B|"),
         "A {\\field\\fldlock{\\*\\fldinst SET total 1}{\\fldrslt }}B\\par"},
        {"a field that shows nothing at the end of a paragraph",
         "\\pard A{\\field{\\*\\fldinst SET total 1}{\\fldrslt }}\\par \\pard B\\par",
         "SET total 1", QStringLiteral("A|B|"),
         "A{\\field{\\*\\fldinst SET total 1}{\\fldrslt }}\\par"},
        {"a table of contents over three paragraphs",
         "\\pard Intro\\par {\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt \\pard One\\tab 1\\par \\pard Two\\tab 2\\par "
         "\\pard Three\\tab 3\\par }}\\pard After\\par",
         "TOC \\\\o \"1-3\"", QStringLiteral("Intro|One\t1|Two\t2|Three\t3|After|"),
         "{\\fldrslt One\\tab 1\\par\\pard Two\\tab 2\\par\\pard Three\\tab 3\\par}}\\pard After\\par"},
        {"a table of contents with an empty paragraph",
         "\\pard Intro\\par {\\field{\\*\\fldinst TOC}{\\fldrslt \\pard One\\par \\pard\\par \\pard Two\\par }}\\pard After\\par",
         "TOC", QStringLiteral("Intro|One||Two|After|"),
         "{\\fldrslt One\\par\\pard\\par\\pard Two\\par}}\\pard After\\par"},
        {"a field in another's result",
         "\\pard A {\\field{\\*\\fldinst QUOTE}{\\fldrslt pre {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} post}} C\\par",
         "QUOTE", QStringLiteral("A pre 7 post C|"),
         "A {\\field{\\*\\fldinst QUOTE}{\\fldrslt pre {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} post}} C\\par"},
        {"a field whose result is another field",
         "\\pard A {\\field{\\*\\fldinst QUOTE}{\\fldrslt {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}} C\\par",
         "QUOTE", QStringLiteral("A 7 C|"),
         "A {\\field{\\*\\fldinst QUOTE}{\\fldrslt {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}} C\\par"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}" + row.body + "}";
        QTextDocument doc;
        ASSERT_TRUE(RtfReader::read(rtf, &doc).ok);
        EXPECT_EQ(rtftest::plain(doc), row.plain);
        EXPECT_EQ(RtfWriter::partsLeftOut(doc), QStringList());
        const QByteArray written = RtfWriter::write(doc);
        QString text = QString::fromLatin1(joined(written));
        text.remove(QRegularExpression(QStringLiteral("\\\\f\\d+ ?")));
        EXPECT_EQ(text.count(QLatin1String(row.instruction)), 1) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(row.written))) << row.written << "\nin\n" << text.toStdString();
        // Read back, it is the same document: written again, the same bytes.
        QTextDocument back;
        ASSERT_TRUE(RtfReader::read(written, &back).ok);
        EXPECT_EQ(rtftest::plain(back), row.plain);
        EXPECT_EQ(RtfWriter::write(back), written);
    }
}

// Text typed in the box at a field's result: at its end it is the user's own text,
// after the field (a word processor that updates the field would otherwise throw
// it away); inside the result it edits the result.
TEST(RtfKeptParts, TextTypedAtTheEndOfAFieldsResultIsNotPartOfTheField)
{
    const QByteArray nested = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard A {\\field{\\*\\fldinst QUOTE}{\\fldrslt pre "
                              "{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} post}} C\\par}";
    const struct {
        const char* name;
        QString caretAfter; // the caret goes after the first place this occurs
        QString typed;
        const char* written;
        QByteArray document; // LibreOffice's document when empty
    } rows[] = {
        {"typed after the result", QStringLiteral("12/15/26"), QStringLiteral(" today"),
         "{\\fldrslt 12/15/26}} today."},
        {"typed after the result, the caret come back to it",
         QStringLiteral("12/15/26."), QStringLiteral("\bx"), "{\\fldrslt 12/15/26}}x\\par"},
        {"typed inside the result", QStringLiteral("12/15"), QStringLiteral("!"), "{\\fldrslt 12/15!/26}}."},
        {"typed after a field inside another's result", QStringLiteral("pre 7"), QStringLiteral("!"),
         "{\\fldrslt pre {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}! post}} C", nested},
        {"typed after both", QStringLiteral("7 post"), QStringLiteral("!"),
         "{\\fldrslt 7}} post}}! C", nested},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RichTextBox box;
        QString error;
        const QByteArray document =
            row.document.isEmpty() ? readBytes(rtftest::fixture(QStringLiteral("lo_parts.rtf"))) : row.document;
        ASSERT_TRUE(box.setTextRTF(QString::fromLatin1(document), &error))
            << error.toStdString();
        QTextCursor c = box.document()->find(row.caretAfter);
        ASSERT_FALSE(c.isNull());
        c.clearSelection();
        box.setTextCursor(c);
        for (const QChar ch : row.typed) {
            // A key press as the box gets it from the keyboard.
            const bool back = ch == u'\b';
            QKeyEvent press(QEvent::KeyPress, back ? Qt::Key_Backspace : Qt::Key_unknown, Qt::NoModifier,
                            back ? QString() : QString(ch));
            QApplication::sendEvent(&box, &press);
        }
        QString written = QString::fromLatin1(joined(box.TextRTF().toLatin1()));
        written.remove(QRegularExpression(QStringLiteral("\\\\f\\d+ ?")));
        EXPECT_TRUE(written.contains(QLatin1String(row.written))) << row.written << "\nin\n" << written.toStdString();
        EXPECT_EQ(written.count(QLatin1String("fldinst")), row.document.isEmpty() ? 3 : 2) << written.toStdString();
    }
}

// A paragraph split inside a bookmark (Enter in its text): the bookmark still
// ends where its text ends, after the second half, not after the first; a
// paragraph that merely holds the same part elsewhere keeps it where it was.
TEST(RtfKeptParts, AParagraphSplitInsideABookmarkKeepsItsEndAfterItsText)
{
    const struct {
        const char* name;
        const char* document;
        QStringList splitAfter; // Enter is pressed after the first place each occurs
        const char* written;
    } rows[] = {
        {"Enter inside the bookmark's only paragraph",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard {\\*\\bkmkstart b}One two{\\*\\bkmkend b}\\par}",
         {QStringLiteral("One")}, "two{\\*\\bkmkend b}"},
        {"Enter twice, the later split first",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard {\\*\\bkmkstart b}One two three{\\*\\bkmkend b}\\par}",
         {QStringLiteral("One two"), QStringLiteral("One")}, "three{\\*\\bkmkend b}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RichTextBox box;
        QString error;
        ASSERT_TRUE(box.setTextRTF(QString::fromLatin1(row.document), &error)) << error.toStdString();
        const int blocks = box.document()->blockCount();
        for (const QString& after : row.splitAfter) {
            QTextCursor c = box.document()->find(after);
            ASSERT_FALSE(c.isNull());
            c.clearSelection();
            box.setTextCursor(c);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&box, &press);
        }
        ASSERT_EQ(box.document()->blockCount(), blocks + row.splitAfter.size());
        QString written = QString::fromLatin1(joined(box.TextRTF().toLatin1()));
        written.remove(QRegularExpression(QStringLiteral("\\\\f\\d+ ?")));
        EXPECT_TRUE(written.contains(QLatin1String(row.written))) << row.written << "\nin\n" << written.toStdString();
        EXPECT_EQ(written.count(QLatin1String("bkmkend")), 1) << written.toStdString();
        EXPECT_TRUE(box.unkeptParts().isEmpty());
    }
}

// The user agreed to leave a bookmark out, saved, then undid the deletion: the
// text is back and so is its bookmark, in the next save, asked about no more.
TEST(RtfKeptParts, UndoAfterASaveThatLeftAPartOutBringsThePartBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.rtf"));
    writeBytes(path, readBytes(rtftest::fixture(QStringLiteral("lo_parts.rtf"))));
    QString error;
    RichTextBox box;
    ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    QTextCursor c = box.document()->find(QStringLiteral("Second paragraph, written on "));
    ASSERT_FALSE(c.isNull());
    c.removeSelectedText();
    {
        testenv::MessageRecorder yes(platform::MsgAnswer::Yes);
        ASSERT_TRUE(box.mayDropUnkeptParts(nullptr, QStringLiteral("Title"), path));
        ASSERT_EQ(yes.shown.size(), 1);
    }
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    EXPECT_FALSE(readBytes(path).contains("bkmkstart second"));

    box.document()->undo();
    EXPECT_EQ(box.unkeptParts(), QStringList());
    ASSERT_TRUE(box.mayDropUnkeptParts(nullptr, QStringLiteral("Title"), path));
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    QString written = QString::fromLatin1(joined(readBytes(path)));
    written.remove(QRegularExpression(QStringLiteral("\\\\f\\d+ ?")));
    EXPECT_TRUE(written.contains(QLatin1String("{\\*\\bkmkstart second}{\\*\\bkmkend second}Second paragraph")))
        << written.toStdString();

    // Deleted again, it is left out as the user said before.
    c = box.document()->find(QStringLiteral("Second paragraph, written on "));
    ASSERT_FALSE(c.isNull());
    c.removeSelectedText();
    EXPECT_EQ(box.unkeptParts(), QStringList());
    EXPECT_FALSE(box.TextRTF().contains(QLatin1String("bkmkstart second")));
}

// Headers and footers belong to the section they stand in; a document is written
// as one section, so those of a later section would become the first's. They are
// named as left out instead, and the first section keeps its own.
TEST(RtfKeptParts, TheHeadersOfALaterSectionAreNamedNotGivenToTheFirst)
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\header\\pard First head\\par}"
                           "{\\footer\\pard First foot\\par}\\pard One\\par\\sect\\sectd"
                           "{\\header\\pard Second head\\par}{\\footer\\pard Second foot\\par}\\pard Two\\par}";
    QTextDocument doc;
    const RtfReader::Result read = RtfReader::read(rtf, &doc);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.unkept, (QStringList{QStringLiteral("1 header"), QStringLiteral("1 footer")}));
    const QByteArray written = RtfWriter::write(doc);
    EXPECT_TRUE(written.contains("First head")) << written.toStdString();
    EXPECT_TRUE(written.contains("First foot")) << written.toStdString();
    EXPECT_FALSE(written.contains("Second head")) << written.toStdString();
    EXPECT_FALSE(written.contains("Second foot")) << written.toStdString();

    // The control names them before a save.
    RichTextBox box;
    ASSERT_TRUE(box.setTextRTF(QString::fromLatin1(rtf)));
    EXPECT_EQ(box.unkeptParts(), (QStringList{QStringLiteral("1 header"), QStringLiteral("1 footer")}));
}

// LibreOffice's own documents as it writes them in RTF: a fax template whose sender
// block and logo stand in text frames, and an index example whose picture stands in
// a frame. The editor shows neither frames nor what is in them: a save, with a word
// typed or unedited, names them before it writes the file without them, and No
// leaves the file as it was.
TEST(RtfKeptParts, TextFramesAndWhatTheyHoldAreNamedBeforeASaveDropsThem)
{
    const struct {
        const char* fixture;
        QStringList named;
    } rows[] = {
        {"lo_fax_frames.rtf", {"3 text frames", "1 picture", "6 fields"}},
        {"lo_frame_picture.rtf", {"1 text frame", "1 picture"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixture);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("document.rtf"));
        const QByteArray original = readBytes(rtftest::fixture(QString::fromLatin1(row.fixture)));
        writeBytes(path, original);
        QString error;
        RichTextBox box;
        ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(typed ? "a word typed" : "unedited");
            if (typed) {
                QTextCursor c(box.document());
                c.movePosition(QTextCursor::End);
                c.insertText(QStringLiteral(" word"));
            }
            testenv::MessageRecorder no(platform::MsgAnswer::No);
            EXPECT_FALSE(box.mayDropUnkeptParts(nullptr, QStringLiteral("Title"), path));
            ASSERT_EQ(no.shown.size(), 1);
            for (const QString& part : row.named)
                EXPECT_TRUE(no.shown[0].text.contains(part)) << part.toStdString() << " in\n"
                                                             << no.shown[0].text.toStdString();
            EXPECT_EQ(readBytes(path), original);
        }
    }
}

// A document cut off after its first 50,000 bytes (a download or a copy that
// stopped) reads as far as it goes; a save says that its end is missing before it
// writes over the file, and No leaves the file as it was.
TEST(RtfKeptParts, ADocumentThatEndsEarlyIsSaidToBeDamagedBeforeASaveWritesOverIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.rtf"));
    const QByteArray cut = readBytes(rtftest::fixture(QStringLiteral("lo_frame_picture.rtf"))).left(50000);
    ASSERT_EQ(cut.size(), 50000);
    writeBytes(path, cut);
    QString error;
    RichTextBox box;
    ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    testenv::MessageRecorder no(platform::MsgAnswer::No);
    EXPECT_FALSE(box.mayDropUnkeptParts(nullptr, QStringLiteral("Title"), path));
    ASSERT_EQ(no.shown.size(), 1);
    EXPECT_TRUE(no.shown[0].text.contains(QLatin1String("damaged"))) << no.shown[0].text.toStdString();
    EXPECT_EQ(readBytes(path), cut);
}

// LibreOffice's agenda template as RTF: tables whose rows have one, two or three
// cells of their own widths (a "discussion" row of one cell under a row of three),
// with hairline borders on some sides of some cells. Read and written back
// unedited, every row has its own cells at their own edges with their own borders,
// and the text of each cell stays in its cell.
TEST(RtfKeptParts, RowsOfOneCellAndHairlineBordersAreKeptThroughAnUneditedSave)
{
    const auto rows = [](const QByteArray& rtf) {
        QStringList out;
        static const QRegularExpression row(QStringLiteral("\\\\trowd(.*?)\\\\row(?![a-z])"),
                                            QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression edge(QStringLiteral("\\\\cellx(-?\\d+)"));
        static const QRegularExpression cellEnd(QStringLiteral("\\\\cell(?![a-z])"));
        // A side: its style word and width, in whichever order they are written.
        static const QRegularExpression border(QStringLiteral(
            "\\\\clbrdr([tlbr])(?:\\\\brdrw(\\d+)|\\\\brdrcf\\d+)*\\\\(brdr(?!w\\d|cf)[a-z]+)(?:\\\\brdrw(\\d+)|\\\\brdrcf\\d+)*"));
        for (auto it = row.globalMatch(QString::fromLatin1(rtf)); it.hasNext();) {
            const QString body = it.next().captured(1);
            QStringList edges;
            for (auto e = edge.globalMatch(body); e.hasNext();) {
                const QRegularExpressionMatch m = e.next();
                // The cell's borders: the words between the edge before and its own.
                const qsizetype from =
                    edges.isEmpty() ? 0 : body.lastIndexOf(QLatin1String("\\cellx"), m.capturedStart() - 1);
                QStringList sides;
                for (auto b = border.globalMatch(body.mid(from, m.capturedStart() - from)); b.hasNext();) {
                    const QRegularExpressionMatch side = b.next();
                    const QString width = side.captured(2).isEmpty() ? side.captured(4) : side.captured(2);
                    sides.append(side.captured(1) + u':' + side.captured(3) + u':' + width);
                }
                sides.sort();
                edges.append(m.captured(1) + u'[' + sides.join(u',') + u']');
            }
            out.append(edges.join(u' ') + QStringLiteral(" / %1 cells").arg(body.count(cellEnd)));
        }
        return out;
    };
    const QByteArray original = readBytes(rtftest::fixture(QStringLiteral("lo_agenda_rows.rtf")));
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(original, &doc).ok);
    const QByteArray written = RtfWriter::write(doc);
    const QStringList before = rows(original);
    ASSERT_GE(before.size(), 20);
    static const QRegularExpression oneCell(QStringLiteral("(^|\\n)8640\\[[^]]*\\] / 1 cells"));
    ASSERT_TRUE(before.join(u'\n').contains(oneCell)) << before.join(u'\n').toStdString();
    ASSERT_TRUE(before.join(u'\n').contains(QLatin1String("t:brdrhair:1"))) << before.join(u'\n').toStdString();
    EXPECT_EQ(rows(written), before);
    // The one-cell rows' text is still in one cell each.
    QTextDocument back;
    ASSERT_TRUE(RtfReader::read(written, &back).ok);
    EXPECT_EQ(rtftest::plain(back), rtftest::plain(doc));
}

// The page a document is laid out on (its size, margins, a turned or mirrored page,
// the header's distance) and whether its first page has a header of its own
// (\titlepg, the first-page header itself carried in the head) and the number of
// its first page come back from an
// unedited save: LibreOffice reads the saved file with the first page's own header
// on the first page, on the same paper. A later section's own page settings cannot
// stand in a document written as one section: they are named before a save (as in
// LibreOffice's fax template, whose later pages have another top margin), not
// given to the first.
TEST(RtfKeptParts, ThePageSettingsAndTheFirstPagesOwnHeaderAreKeptOrNamed)
{
    const QByteArray small = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\margl1134\\margt2000\\pgnstart5"
                             "\\sectd\\pgwsxn11906\\pghsxn16838\\titlepg{\\headerf\\pard First head\\par}"
                             "{\\header\\pard Other head\\par}\\pard Body\\par}";
    QTextDocument doc;
    const RtfReader::Result read = RtfReader::read(small, &doc);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.unkept, QStringList());
    const QByteArray written = RtfWriter::write(doc);
    for (const char* setting : {"\\titlepg", "\\paperw11906", "\\paperh16838", "\\margl1134", "\\margt2000",
                                "\\pgwsxn11906", "\\pghsxn16838", "\\pgnstart5"})
        EXPECT_TRUE(written.contains(QByteArray(setting) + '\\') || written.contains(QByteArray(setting) + '\r'))
            << setting << " in\n" << written.toStdString();

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!soffice.isEmpty()) {
        QTemporaryDir dir;
        writeBytes(dir.filePath(QStringLiteral("saved.rtf")), written);
        QProcess lo;
        lo.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("fodt"),
                           QStringLiteral("--outdir"), dir.path(), dir.filePath(QStringLiteral("saved.rtf"))});
        ASSERT_TRUE(lo.waitForFinished(180000));
        const QByteArray fodt = readBytes(dir.filePath(QStringLiteral("saved.fodt")));
        ASSERT_FALSE(fodt.isEmpty()) << lo.readAllStandardError().toStdString();
        EXPECT_TRUE(fodt.contains("style:master-page-name=\"First_20_Page\"")) << "the first page has the other header";
        EXPECT_TRUE(fodt.contains("fo:page-width=\"8.2681in\"")) << "another paper";
        EXPECT_FALSE(fodt.contains("fo:page-width=\"8.5in\"")) << "another paper";
    }

    // The fax template: the first section's settings are kept, its later sections' named.
    QTextDocument fax;
    const RtfReader::Result faxRead =
        RtfReader::read(readBytes(rtftest::fixture(QStringLiteral("lo_fax_frames.rtf"))), &fax);
    ASSERT_TRUE(faxRead.ok);
    EXPECT_TRUE(faxRead.unkept.contains(QStringLiteral("2 later sections' page settings"))) << faxRead.unkept.join(", ").toStdString();
    const QByteArray faxWritten = RtfWriter::write(fax);
    for (const char* setting : {"\\titlepg", "\\margmirror", "\\paperw12240", "\\margt3816"})
        EXPECT_TRUE(faxWritten.contains(setting)) << setting;

    // Columns (a résumé of LibreOffice's: a narrow column beside a wide one in each
    // section, parted by column breaks) are not laid out here: named with their
    // breaks, and no column count is written that would flow the whole text over
    // columns of other widths.
    {
        const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\sectd\\cols2\\colno1\\colw6422\\colsr0"
                               "\\colno2\\colw3215\\pard Name\\par\\column\\pard Education\\par}";
        QTextDocument columns;
        const RtfReader::Result again = RtfReader::read(rtf, &columns);
        ASSERT_TRUE(again.ok);
        EXPECT_EQ(again.unkept, (QStringList{QStringLiteral("1 column layout"), QStringLiteral("1 column break")}));
        EXPECT_FALSE(RtfWriter::write(columns).contains("\\cols")) << RtfWriter::write(columns).toStdString();
    }

    // A later section that turns the page or gives its first page a header of its own.
    for (const char* later : {"\\lndscpsxn", "\\titlepg"}) {
        SCOPED_TRACE(later);
        const QByteArray rtf = QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\sectd\\pgwsxn12240\\pard One\\par"
                                          "\\sect\\sectd\\pgwsxn12240") + later + "\\pard Two\\par}";
        QTextDocument two;
        const RtfReader::Result again = RtfReader::read(rtf, &two);
        ASSERT_TRUE(again.ok);
        EXPECT_EQ(again.unkept, QStringList{QStringLiteral("1 later section's page settings")});
        EXPECT_FALSE(RtfWriter::write(two).contains(QByteArray(later))) << "given to the first section";
    }
}

// A table inside a table cell (LibreOffice's RTF of a web page's nested table)
// is a table inside that cell, before the cell's own paragraph, and a save
// writes it so: read again, the save has the same tables, and names nothing.
TEST(RtfKeptParts, ATableInsideATableCellStaysATableInsideTheCell)
{
    const QString rtf = QString::fromLatin1(readBytes(rtftest::fixture(QStringLiteral("lo_nested_table.rtf"))));
    ASSERT_FALSE(rtf.isEmpty());
    // Each table's cells, row by row, a table inside a cell in brackets after the
    // cell's paragraphs before it.
    const std::function<QString(QTextFrame*)> tables = [&tables](QTextFrame* frame) {
        QString out;
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            auto* table = qobject_cast<QTextTable*>(it.currentFrame());
            if (!table)
                continue;
            out += u'[';
            for (int r = 0; r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    out += u'|';
                    for (auto in = cell.begin(); !in.atEnd(); ++in) {
                        if (auto* inner = qobject_cast<QTextTable*>(in.currentFrame())) {
                            QString text;
                            for (int ir = 0; ir < inner->rows(); ++ir)
                                for (int ic = 0; ic < inner->columns(); ++ic) {
                                    const QTextTableCell innerCell = inner->cellAt(ir, ic);
                                    QTextCursor c(innerCell.firstCursorPosition());
                                    c.setPosition(innerCell.lastPosition(), QTextCursor::KeepAnchor);
                                    text += u'|' + c.selectedText();
                                }
                            out += u'[' + text + u']';
                        } else if (in.currentBlock().length() > 1) {
                            out += in.currentBlock().text();
                        }
                    }
                }
                out += u'\n';
            }
            out += u']';
        }
        return out;
    };
    RichTextBox box;
    ASSERT_TRUE(box.setTextRTF(rtf));
    const QString read = tables(box.document()->rootFrame());
    EXPECT_TRUE(read.contains(QStringLiteral("[|Inner 1|Inner 2|Inner 3|Inner 4]"))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("|Outer A"))) << read.toStdString();
    EXPECT_EQ(box.unkeptParts(), QStringList{});
    const QString saved = box.TextRTF();
    RichTextBox again;
    ASSERT_TRUE(again.setTextRTF(saved));
    EXPECT_EQ(tables(again.document()->rootFrame()).toStdString(), read.toStdString()) << saved.toStdString();
    EXPECT_EQ(again.unkeptParts(), QStringList{});
}

// A section break after a paragraph mark ("\par \sect", as LibreOffice writes each
// change of page or columns) ends no paragraph of its own: an unedited save of a
// document of several sections adds no empty lines. A break right after text ends
// that text's paragraph.
TEST(RtfKeptParts, ASectionBreakAfterAParagraphMarkAddsNoEmptyParagraph)
{
    const struct {
        const char* rtf;
        const char* text;
    } rows[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard One\\par \\sect\\sectd\\pard Two\\par \\sect\\sectd\\pard Three\\par}",
         "One\nTwo\nThree"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard One\\sect\\sectd\\pard Two\\par}", "One\nTwo"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rtf);
        QTextDocument doc;
        ASSERT_TRUE(RtfReader::read(QByteArray(row.rtf), &doc).ok);
        EXPECT_EQ(doc.toPlainText().trimmed(), QLatin1String(row.text));
        QTextDocument again;
        ASSERT_TRUE(RtfReader::read(RtfWriter::write(doc), &again).ok);
        EXPECT_EQ(again.toPlainText().trimmed(), QLatin1String(row.text));
    }
}

// LibreOffice's CV and résumé templates as RTF: their headings belong to the
// outline numbering, a list that shows no number but a tab before the heading
// (the heading's outline level and its indent where the list text is shown).
// Here they are plain paragraphs: a save names that numbering as left out, and
// the résumé's rules above and below its headings (paragraph borders). Its
// column breaks go with its columns, and are named with them.
TEST(RtfKeptParts, HeadingsOutlineNumberingBordersAndColumnBreaksAreNamedBeforeASaveDropsThem)
{
    const struct {
        const char* fixture;
        QStringList named;
    } rows[] = {
        {"lo_cv_headings.rtf", {QStringLiteral("1 heading's outline numbering")}},
        {"lo_resume_columns.rtf",
         {QStringLiteral("4 headings' outline numbering"), QStringLiteral("3 column breaks"),
          QStringLiteral("3 paragraph borders")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixture);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("document.rtf"));
        const QByteArray original = readBytes(rtftest::fixture(QString::fromLatin1(row.fixture)));
        ASSERT_FALSE(original.isEmpty());
        writeBytes(path, original);
        QString error;
        RichTextBox box;
        ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        // The written file has neither: what is named is what a save drops. (Its
        // list words are those of the items of its lists, no heading's.)
        const QByteArray written = box.TextRTF().toLatin1();
        int items = 0;
        for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
            items += b.textList() ? 1 : 0;
        const QByteArray body = written.mid(written.indexOf("\\viewkind"));
        EXPECT_EQ(QString::fromLatin1(body).count(QRegularExpression(QStringLiteral("\\\\ls\\d"))), items)
            << written.toStdString();
        EXPECT_FALSE(written.contains("\\column")) << written.toStdString();
        testenv::MessageRecorder no(platform::MsgAnswer::No);
        EXPECT_FALSE(box.mayDropUnkeptParts(nullptr, QStringLiteral("Title"), path));
        EXPECT_EQ(no.shown.size(), 1);
        if (no.shown.empty())
            continue;
        for (const QString& part : row.named)
            EXPECT_TRUE(no.shown[0].text.contains(part)) << part.toStdString() << " in\n"
                                                         << no.shown[0].text.toStdString();
        EXPECT_EQ(readBytes(path), original);
    }

    // A column break in running text ends its paragraph's text there and is named,
    // once per break. A paragraph's border (a rule above or below a heading) is
    // named once per paragraph; a side without a line, a cell's border and a
    // numbered or bulleted list are kept or show nothing, and name nothing.
    const struct {
        const char* body;
        QString plain;
        QStringList unkept;
    } breaks[] = {
        {"\\pard One\\column Two\\par", QStringLiteral("One|Two|"), {QStringLiteral("1 column break")}},
        {"\\pard One\\par\\column\\pard Two\\par\\column\\pard Three\\par", QStringLiteral("One|Two|Three|"),
         {QStringLiteral("2 column breaks")}},
        {"\\pard\\brdrt\\brdrhair\\brdrw1\\brdrl\\brdrnone\\brdrb\\brdrs One\\par Two\\par\\pard\\box\\brdrdb Three\\par",
         QStringLiteral("One|Two|Three|"), {QStringLiteral("3 paragraph borders")}},
        {"\\pard One\\par\\pard\\brdrb\\brdrs Last, without a paragraph mark", QStringLiteral("One|Last, without a paragraph mark"),
         {QStringLiteral("1 paragraph border")}},
        {"\\pard\\brdrt\\brdrnone\\brdrl\\brdrnil One\\par\\trowd\\clbrdrt\\brdrs\\cellx2000\\pard\\intbl A\\cell\\row"
         "\\pard Two\\par",
         QStringLiteral("One|A|Two|"), {}},
    };
    for (const auto& row : breaks) {
        SCOPED_TRACE(row.body);
        QTextDocument doc;
        const RtfReader::Result read =
            RtfReader::read(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}") + row.body + "}", &doc);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.unkept, row.unkept);
        EXPECT_EQ(rtftest::plain(doc), row.plain);
    }
    QTextDocument lists;
    const RtfReader::Result listsRead = RtfReader::read(readBytes(rtftest::fixture(QStringLiteral("lo_lists.rtf"))), &lists);
    ASSERT_TRUE(listsRead.ok);
    EXPECT_EQ(listsRead.unkept, QStringList());
}

// The names of the paragraph styles of an RTF file's style sheet, by number: the
// text of "{\sN ... Name;}" after its last control word.
static QMap<int, QString> styleNames(const QByteArray& rtf)
{
    QMap<int, QString> names;
    const qsizetype sheet = rtf.indexOf("{\\stylesheet");
    if (sheet < 0)
        return names;
    static const QRegularExpression entry(QStringLiteral("\\{\\\\s(\\d+)(?![a-z])([^{}]*);\\}"));
    static const QRegularExpression lastWord(QStringLiteral("^.*\\\\[a-z]+-?\\d* ?"));
    // The style sheet ends where the list table or the body begins.
    const QString text = QString::fromLatin1(rtf.mid(sheet, rtf.indexOf("\\pard", sheet) - sheet));
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names.insert(m.captured(1).toInt(), m.captured(2).remove(lastWord).trimmed());
    }
    return names;
}

// A paragraph's spacing of lines, keeping on the page, outline level and style
// (by the name the file's style sheet gives it), as a line.
static QStringList paragraphSettings(const QTextDocument& doc, const QMap<int, QString>& styles)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        QStringList line;
        if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
            line << QStringLiteral("lines %1 %2").arg(f.lineHeightType()).arg(f.lineHeight());
        if (f.nonBreakableLines())
            line << QStringLiteral("keep");
        if (f.boolProperty(platform::rtf::KeepWithNext))
            line << QStringLiteral("keepn");
        if (f.hasProperty(platform::rtf::OutlineLevel))
            line << QStringLiteral("outline %1").arg(f.intProperty(platform::rtf::OutlineLevel));
        if (f.hasProperty(platform::rtf::ParagraphStyle))
            line << QStringLiteral("style \"%1\"").arg(styles.value(f.intProperty(platform::rtf::ParagraphStyle), QStringLiteral("?")));
        out << line.join(u' ');
    }
    return out;
}

// LibreOffice's résumé, fax and index example as RTF: their paragraphs' line
// spacing, keeping with the next paragraph or together, outline levels and
// styles (the style sheet with their names and formats) come back from a save,
// unedited and after a word is typed.
TEST(RtfKeptParts, LineSpacingKeepingOutlineLevelsAndParagraphStylesComeBackFromASave)
{
    const struct {
        const char* fixture;
        QStringList some; // settings some paragraph of the document has
    } rows[] = {
        {"lo_resume_columns.rtf",
         {QStringLiteral("keepn outline 0 style \"Heading 1\""), QStringLiteral("lines 1 120 style \"Text Body\"")}},
        {"lo_fax_frames.rtf", {QStringLiteral("lines 1 121.667"), QStringLiteral("keep")}},
        {"lo_frame_picture.rtf",
         {QStringLiteral("keepn outline 1 style \"Heading 2\""), QStringLiteral("keepn style \"Table Contents\"")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixture);
        const QByteArray original = readBytes(rtftest::fixture(QString::fromLatin1(row.fixture)));
        ASSERT_FALSE(original.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("document.rtf"));
        writeBytes(path, original);
        QString error;
        RichTextBox box;
        ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        const QStringList read = paragraphSettings(*box.document(), styleNames(original));
        for (const QString& setting : row.some)
            EXPECT_TRUE(std::any_of(read.begin(), read.end(), [&](const QString& line) { return line.contains(setting); }))
                << setting.toStdString() << " in\n" << read.join(u'\n').toStdString();
        for (const bool edited : {false, true}) {
            SCOPED_TRACE(edited ? "a word typed" : "unedited");
            if (edited) {
                box.setTextCursor(QTextCursor(box.document()));
                for (const QChar ch : QStringLiteral("Word ")) {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                    QApplication::sendEvent(&box, &press);
                }
            }
            ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
            const QByteArray saved = readBytes(path);
            RichTextBox again;
            ASSERT_TRUE(again.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
            EXPECT_EQ(paragraphSettings(*again.document(), styleNames(saved)), read);
            EXPECT_EQ(styleNames(saved), styleNames(original));
        }
    }
}

// Other word processors take a paragraph style's value for what a styled
// paragraph does not state: a heading the user aligns left, in a style that
// centres it with double spacing, states its own alignment and spacing.
TEST(RtfKeptParts, AStyledParagraphStatesWhatTheUserChangedFromItsStyle)
{
    RichTextBox box;
    ASSERT_TRUE(box.setTextRTF(QStringLiteral(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\qc\\sl480\\slmult1 Title;}}"
        "\\pard\\s1\\qc\\sl480\\slmult1 Heading\\par\\pard\\s0 Body\\par}")));
    box.setTextCursor(QTextCursor(box.document()));
    box.setSelAlignment(RichTextBox::AlignLeft);
    QTextCursor c(box.document());
    QTextBlockFormat single = c.blockFormat();
    single.setLineHeight(100, QTextBlockFormat::SingleHeight);
    c.setBlockFormat(single);
    const QString written = box.TextRTF();
    const qsizetype heading = written.indexOf(QLatin1String("Heading"));
    const QString props = written.mid(written.lastIndexOf(QLatin1String("\\pard"), heading),
                                      heading - written.lastIndexOf(QLatin1String("\\pard"), heading));
    static const QRegularExpression words(QStringLiteral("\\\\([a-z]+-?\\d*)"));
    QStringList said;
    for (auto it = words.globalMatch(props); it.hasNext();)
        said << it.next().captured(1);
    EXPECT_TRUE(said.contains(QLatin1String("s1"))) << props.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("ql"))) << props.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("sl0"))) << props.toStdString();
    EXPECT_FALSE(said.contains(QLatin1String("qc"))) << props.toStdString();
}

// The runs of an RTF file's body that name a character style, as "text = style
// name" (the name the file's style sheet gives "{\*\csN ... Name;}").
static QStringList characterStyledRuns(const QByteArray& rtf)
{
    const QString text = QString::fromLatin1(joined(rtf));
    QMap<int, QString> names;
    static const QRegularExpression entry(QStringLiteral("\\{\\\\\\*\\\\cs(\\d+)(?![a-z\\d])([^{}]*);\\}"));
    static const QRegularExpression lastWord(QStringLiteral("^.*\\\\[a-z]+-?\\d* ?"));
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names.insert(m.captured(1).toInt(), m.captured(2).remove(lastWord).trimmed());
    }
    // In the body a style's word stands inside the group of the text it styles.
    const qsizetype body = text.indexOf(QLatin1String("\\pard"));
    static const QRegularExpression use(QStringLiteral("\\\\cs(\\d+)(?![a-z\\d])([^{}]*)\\}"));
    static const QRegularExpression words(QStringLiteral("\\\\[a-z]+-?\\d* ?"));
    QStringList out;
    for (auto it = use.globalMatch(text, body); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out << QStringLiteral("%1 = %2").arg(m.captured(2).remove(words).trimmed(),
                                             names.value(m.captured(1).toInt(), QStringLiteral("?")));
    }
    return out;
}

// LibreOffice's résumé template as RTF gives its section titles the character
// style "Strong Emphasis": a save, unedited or after a word is typed in one of
// them, keeps the style on each title (with the style sheet that names it).
TEST(RtfKeptParts, CharacterStylesComeBackFromASave)
{
    const QByteArray original = readBytes(rtftest::fixture(QStringLiteral("lo_cv_headings.rtf")));
    ASSERT_FALSE(original.isEmpty());
    const QStringList styled = characterStyledRuns(original);
    ASSERT_TRUE(styled.contains(QStringLiteral("About me = Strong Emphasis"))) << styled.join(u'\n').toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.rtf"));
    writeBytes(path, original);
    QString error;
    RichTextBox box;
    ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    for (const QString& part : box.unkeptParts())
        EXPECT_FALSE(part.contains(QLatin1String("style"))) << part.toStdString();
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    EXPECT_EQ(characterStyledRuns(readBytes(path)), styled);
    // A word typed inside "About me" takes the style of the text around it.
    RichTextBox again;
    ASSERT_TRUE(again.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    const QTextCursor found = again.document()->find(QStringLiteral("About me"));
    ASSERT_FALSE(found.isNull());
    QTextCursor at(again.document());
    at.setPosition(found.selectionStart() + 6);
    again.setTextCursor(at);
    for (const QChar ch : QStringLiteral("all ")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&again, &press);
    }
    ASSERT_TRUE(again.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    QStringList edited = styled;
    edited.replace(edited.indexOf(QStringLiteral("About me = Strong Emphasis")), QStringLiteral("About all me = Strong Emphasis"));
    EXPECT_EQ(characterStyledRuns(readBytes(path)), edited);
}

// A table's style (word processors name one for every table) is kept on its
// rows through a save; a section's style, and the styles of a table whose rows
// name different ones, are named before a save drops them.
TEST(RtfKeptParts, TableStylesAreKeptAndSectionStylesNamed)
{
    const QByteArray head = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}"
                            "{\\*\\ds1 Wide section;}{\\*\\ts2\\tsrowd\\trgaph108 Grid;}{\\*\\ts3\\tsrowd Plain;}}";
    const struct {
        const char* body;
        QStringList unkept;
        int rowsStyled; // rows written with \ts2
    } rows[] = {
        {"\\sectd\\ds1\\pard One\\par", {QStringLiteral("1 section style")}, 0},
        {"\\trowd\\ts2\\cellx2000\\pard\\intbl A\\cell\\row\\trowd\\ts2\\cellx2000\\pard\\intbl B\\cell\\row"
         "\\pard Two\\par",
         {}, 2},
        {"\\trowd\\ts2\\cellx2000\\pard\\intbl A\\cell\\row\\trowd\\ts3\\cellx2000\\pard\\intbl C\\cell\\row"
         "\\pard Two\\par",
         {QStringLiteral("1 table style")}, 0},
        {"\\pard One\\par", {}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        QTextDocument doc;
        const RtfReader::Result read = RtfReader::read(head + row.body + "}", &doc);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.unkept, row.unkept);
        const QString written = QString::fromLatin1(joined(RtfWriter::write(doc)));
        const QString body = written.mid(written.indexOf(QLatin1String("\\pard")) - 200);
        EXPECT_EQ(body.count(QRegularExpression(QStringLiteral("\\\\trowd[^{}]*?\\\\ts2(?!\\d)"))), row.rowsStyled)
            << written.toStdString();
    }
}

// The name, in the file's style sheet, of the paragraph style of the paragraph
// that holds `text` ("" for none).
static QString paragraphStyleOf(const QByteArray& rtf, const QString& text)
{
    const QString all = QString::fromLatin1(joined(rtf));
    const qsizetype at = all.indexOf(text, all.indexOf(QLatin1String("\\pard")));
    if (at < 0)
        return QStringLiteral("(no such text)");
    const QString props = all.mid(all.lastIndexOf(QLatin1String("\\pard"), at), at);
    static const QRegularExpression style(QStringLiteral("\\\\s(\\d+)(?![a-z\\d])"));
    const QRegularExpressionMatch m = style.match(props.left(props.indexOf(text)));
    return m.hasMatch() ? styleNames(rtf).value(m.captured(1).toInt(), QStringLiteral("?")) : QString();
}

// A styled paragraph copied and pasted keeps its paragraph and character styles:
// in its own document, in one whose style sheet numbers the same styles
// otherwise, and in an empty one (which takes the style sheet along).
TEST(RtfKeptParts, APastedParagraphKeepsItsStyles)
{
    const QString source = QStringLiteral(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1\\qc\\b Title;}{\\*\\cs2\\i Emphasis;}}"
        "\\pard\\plain\\s1\\qc\\b Big {\\cs2\\i word}\\par\\pard\\plain\\s0 Body\\par}");
    const QString other = QStringLiteral(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\*\\cs1\\i Emphasis;}{\\s5\\qc\\b Title;}}"
        "\\pard\\plain\\s0 Other\\par}");
    for (const QString& target : {QString(), other, QStringLiteral("same")}) {
        SCOPED_TRACE(target.isEmpty() ? "into an empty document" : target == other ? "into another" : "into its own");
        RichTextBox from;
        ASSERT_TRUE(from.setTextRTF(source));
        QTextCursor c(from.document());
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        from.setTextCursor(c);
        from.copy();
        RichTextBox into;
        RichTextBox* box = &into;
        if (target == QLatin1String("same"))
            box = &from;
        else if (!target.isEmpty())
            ASSERT_TRUE(into.setTextRTF(target));
        QTextCursor end(box->document());
        end.movePosition(QTextCursor::End);
        box->setTextCursor(end);
        box->paste();
        const QByteArray written = box->TextRTF().toLatin1();
        const qsizetype pasted = target == QLatin1String("same") ? written.lastIndexOf("Big") : written.indexOf("Big");
        ASSERT_GE(pasted, 0) << written.toStdString();
        EXPECT_EQ(paragraphStyleOf(written.left(written.indexOf("\\pard")) + written.mid(written.lastIndexOf("\\pard", pasted)),
                                   QStringLiteral("Big")),
                  QStringLiteral("Title"))
            << written.toStdString();
        EXPECT_EQ(characterStyledRuns(written).count(QStringLiteral("word = Emphasis")), box == &from ? 2 : 1)
            << written.toStdString();
    }
}

// How many paragraphs LibreOffice reads from an RTF file (-1 when it did not).
// The paragraphs LibreOffice reads in each of the RTF files, by base name: one
// run of the word processor for all of them, whose start is most of its time.
static QMap<QString, int> officeParagraphs(const QStringList& rtfPaths, QTemporaryDir& dir)
{
    QProcess p;
    p.start(soffice(), QStringList{QStringLiteral("-env:UserInstallation=")
                                       + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                                   QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("fodt"),
                                   QStringLiteral("--outdir"), dir.filePath(QStringLiteral("office"))}
                           + rtfPaths);
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    QMap<QString, int> counts;
    for (const QString& rtfPath : rtfPaths) {
        const QString base = QFileInfo(rtfPath).completeBaseName();
        const QString xml =
            QString::fromUtf8(readBytes(dir.filePath(QStringLiteral("office/") + base + QStringLiteral(".fodt"))));
        const qsizetype body = xml.indexOf(QLatin1String("<office:text"));
        if (body < 0) {
            counts.insert(base, -1);
            continue;
        }
        static const QRegularExpression paragraph(QStringLiteral("<text:[ph][ />]"));
        int n = 0;
        for (auto it = paragraph.globalMatch(xml, body); it.hasNext(); it.next())
            ++n;
        counts.insert(base, n);
    }
    return counts;
}

// A section that begins after a section break and ends the document holds an
// empty paragraph of its own (LibreOffice's résumé ends so, after its last
// bullet): an unedited save keeps it, where other word processors see it too.
TEST(RtfKeptParts, TheEmptyParagraphThatEndsTheLastSectionComesBackFromASave)
{
    const QByteArray head = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    const struct {
        QByteArray rtf;
        const char* blocks;
    } rows[] = {
        {head + "\\pard A\\par \\sect\\sectd\\sbknone}", "A||"},
        {head + "\\pard A\\par \\sect \\sect\\sectd}", "A|||"},
        {head + "\\pard A\\par \\sect}", "A|"},
        {head + "\\pard A\\par \\sect\\sectd\\pard B\\par}", "A|B|"},
        {head + "\\pard A\\sect\\sectd\\pard B}", "A|B"},
        {readBytes(rtftest::fixture(QStringLiteral("lo_resume_columns.rtf"))), nullptr},
    };
    QTemporaryDir dir;
    QStringList files; // each row's original and its save, for the word processor
    for (const auto& row : rows) {
        SCOPED_TRACE(row.blocks ? row.rtf.constData() : "lo_resume_columns.rtf");
        ASSERT_FALSE(row.rtf.isEmpty());
        QTextDocument doc;
        ASSERT_TRUE(RtfReader::read(row.rtf, &doc).ok);
        if (row.blocks)
            EXPECT_EQ(rtftest::plain(doc), QLatin1String(row.blocks));
        const QByteArray saved = RtfWriter::write(doc);
        QTextDocument again;
        ASSERT_TRUE(RtfReader::read(saved, &again).ok);
        EXPECT_EQ(rtftest::plain(again), rtftest::plain(doc));
        const QString number = QString::number(files.size() / 2);
        files << dir.filePath(QStringLiteral("original") + number + QStringLiteral(".rtf"))
              << dir.filePath(QStringLiteral("saved") + number + QStringLiteral(".rtf"));
        writeBytes(files[files.size() - 2], row.rtf);
        writeBytes(files.last(), saved);
    }
    if (soffice().isEmpty())
        return;
    const QMap<QString, int> paragraphs = officeParagraphs(files, dir);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.blocks ? row.rtf.constData() : "lo_resume_columns.rtf");
        const QString number = QString::number(i);
        const int before = paragraphs.value(QStringLiteral("original") + number, -1);
        EXPECT_GT(before, 0);
        EXPECT_EQ(paragraphs.value(QStringLiteral("saved") + number, -1), before);
    }
}

// A document that begins with a table (LibreOffice's agenda templates) has no
// paragraph before it: a save adds none, where one written before the table
// stays.
TEST(RtfKeptParts, ADocumentThatBeginsWithATableGainsNoParagraphBeforeIt)
{
    const QByteArray head = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    const QByteArray table = "\\trowd\\cellx2000\\pard\\intbl A\\cell\\row\\pard B\\par}";
    const struct {
        QByteArray rtf;
        bool paragraphFirst;
    } rows[] = {
        {head + table, false},
        {head + "\\pard\\par" + table, true},
        {readBytes(rtftest::fixture(QStringLiteral("lo_agenda_orange.rtf"))), false},
    };
    QTemporaryDir dir;
    QStringList files; // each row's original and its save, for the word processor
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rtf.left(80).constData());
        ASSERT_FALSE(row.rtf.isEmpty());
        QTextDocument doc;
        ASSERT_TRUE(RtfReader::read(row.rtf, &doc).ok);
        QByteArray saved = RtfWriter::write(doc);
        for (int again = 0; again < 2; ++again) {
            const qsizetype body = saved.indexOf("\\pard") >= 0 ? std::min(saved.indexOf("\\pard"), saved.indexOf("\\trowd")) : -1;
            static const QRegularExpression mark(QStringLiteral("\\\\par(?![a-z])"));
            const qsizetype firstMark = QString::fromLatin1(saved).indexOf(mark, body);
            EXPECT_EQ(firstMark < saved.indexOf("\\trowd"), row.paragraphFirst) << saved.mid(body, 200).toStdString();
            QTextDocument read;
            ASSERT_TRUE(RtfReader::read(saved, &read).ok);
            EXPECT_EQ(rtftest::plain(read), rtftest::plain(doc));
            saved = RtfWriter::write(read);
        }
        const QString number = QString::number(files.size() / 2);
        files << dir.filePath(QStringLiteral("original") + number + QStringLiteral(".rtf"))
              << dir.filePath(QStringLiteral("saved") + number + QStringLiteral(".rtf"));
        writeBytes(files[files.size() - 2], row.rtf);
        writeBytes(files.last(), saved);
    }
    if (soffice().isEmpty())
        return;
    const QMap<QString, int> paragraphs = officeParagraphs(files, dir);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].rtf.left(80).constData());
        const QString number = QString::number(i);
        const int before = paragraphs.value(QStringLiteral("original") + number, -1);
        EXPECT_GT(before, 0);
        EXPECT_EQ(paragraphs.value(QStringLiteral("saved") + number, -1), before);
    }
}

// The paragraph styles of the paragraphs LibreOffice reads from an RTF file, in
// order, by their names (an automatic style by the style it is based on).
static QStringList officeParagraphStyles(const QString& rtfPath, QTemporaryDir& dir)
{
    QProcess p;
    p.start(soffice(), {QStringLiteral("-env:UserInstallation=")
                            + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                        QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("fodt"),
                        QStringLiteral("--outdir"), dir.filePath(QStringLiteral("office")), rtfPath});
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        return {QStringLiteral("<LibreOffice did not finish>")};
    }
    const QString xml = QString::fromUtf8(readBytes(
        dir.filePath(QStringLiteral("office/") + QFileInfo(rtfPath).completeBaseName() + QStringLiteral(".fodt"))));
    QMap<QString, QString> based;
    static const QRegularExpression automatic(
        QStringLiteral("<style:style style:name=\"([^\"]+)\" style:family=\"paragraph\" style:parent-style-name=\"([^\"]+)\""));
    for (auto it = automatic.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        based.insert(m.captured(1), m.captured(2));
    }
    static const QRegularExpression paragraph(QStringLiteral("<text:[ph] [^>]*?text:style-name=\"([^\"]+)\""));
    QStringList out;
    for (auto it = paragraph.globalMatch(xml, xml.indexOf(QLatin1String("<office:text"))); it.hasNext();) {
        const QString name = it.next().captured(1);
        out << based.value(name, name);
    }
    return out;
}

// An empty paragraph just before a table (LibreOffice's agenda: a "Text body"
// line under the title) keeps its style and spacing through a save.
TEST(RtfKeptParts, AnEmptyParagraphBeforeATableKeepsItsFormat)
{
    const QByteArray inline_ = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s21\\sa120 Text body;}}"
                               "\\pard\\s21\\sa120 A\\par\\pard\\s21\\sa120\\par"
                               "\\trowd\\cellx2000\\pard\\intbl X\\cell\\row\\pard B\\par}";
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(inline_, &doc).ok);
    const QByteArray written = joined(RtfWriter::write(doc));
    const qsizetype table = written.indexOf("\\trowd");
    const QByteArray before = written.mid(written.lastIndexOf("\\pard", table), table - written.lastIndexOf("\\pard", table));
    EXPECT_TRUE(before.contains("\\s21") && before.contains("\\sa120")) << written.toStdString();

    if (soffice().isEmpty())
        return;
    QTemporaryDir dir;
    const QByteArray original = readBytes(rtftest::fixture(QStringLiteral("lo_agenda_rows.rtf")));
    ASSERT_FALSE(original.isEmpty());
    const QString path = dir.filePath(QStringLiteral("agenda.rtf"));
    writeBytes(path, original);
    const QStringList styles = officeParagraphStyles(path, dir);
    ASSERT_GT(styles.size(), 20);
    RichTextBox box;
    QString error;
    ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    EXPECT_EQ(officeParagraphStyles(path, dir), styles);
}

// Each paragraph's spacing above and below and its indents as LibreOffice reads
// them from an RTF file (through its paragraph style where the paragraph does not
// say), one line each.
static QStringList officeParagraphSpacing(const QString& rtfPath, QTemporaryDir& dir)
{
    QProcess p;
    p.start(soffice(), {QStringLiteral("-env:UserInstallation=")
                            + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                        QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("fodt"),
                        QStringLiteral("--outdir"), dir.filePath(QStringLiteral("office")), rtfPath});
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        return {QStringLiteral("<LibreOffice did not finish>")};
    }
    const QString xml = QString::fromUtf8(readBytes(
        dir.filePath(QStringLiteral("office/") + QFileInfo(rtfPath).completeBaseName() + QStringLiteral(".fodt"))));
    static const QRegularExpression style(QStringLiteral(
        "<style:style style:name=\"([^\"]+)\" style:family=\"paragraph\"([^>]*?)(?:/>|>(.*?)</style:style>)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression parent(QStringLiteral("style:parent-style-name=\"([^\"]+)\""));
    static const QRegularExpression props(QStringLiteral("<style:paragraph-properties([^>]*)"));
    const QStringList keys = {QStringLiteral("fo:margin-top"), QStringLiteral("fo:margin-bottom"),
                              QStringLiteral("fo:margin-left"), QStringLiteral("fo:margin-right"),
                              QStringLiteral("fo:text-indent")};
    QMap<QString, QPair<QString, QMap<QString, double>>> styles;
    for (auto it = style.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QMap<QString, double> values;
        const QString given = props.match(m.captured(3)).captured(1);
        for (const QString& key : keys) {
            const QRegularExpression value(key + QStringLiteral("=\"(-?[\\d.]+)in\""));
            const QRegularExpressionMatch v = value.match(given);
            if (v.hasMatch())
                values.insert(key, v.captured(1).toDouble());
        }
        styles.insert(m.captured(1), {parent.match(m.captured(2)).captured(1), values});
    }
    static const QRegularExpression paragraph(QStringLiteral("<text:[ph] [^>]*?text:style-name=\"([^\"]+)\""));
    QStringList out;
    for (auto it = paragraph.globalMatch(xml, xml.indexOf(QLatin1String("<office:text"))); it.hasNext();) {
        const QString name = it.next().captured(1);
        QStringList line;
        for (const QString& key : keys) {
            double found = 0;
            for (QString at = name; !at.isEmpty() && styles.contains(at); at = styles[at].first)
                if (styles[at].second.contains(key)) {
                    found = styles[at].second[key];
                    break;
                }
            line << QString::number(found, 'f', 2);
        }
        out << line.join(u' ');
    }
    return out;
}

// A styled paragraph with no spacing or indent of its own where its style has
// some (LibreOffice's résumé and letters: "Text Body" lines without the space
// below) says so in the file, or other word processors give it its style's.
TEST(RtfKeptParts, AStyledParagraphStatesItsZeroSpacingAndIndents)
{
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}"
                                           "{\\s1\\sb120\\sa240\\li720\\ri360\\fi-360 Indented;}}"
                                           "\\pard\\s1\\sb0\\sa0\\li0\\ri0\\fi0 Flat\\par\\pard\\s0 Body\\par}"),
                                &doc)
                    .ok);
    const QByteArray written = joined(RtfWriter::write(doc));
    const qsizetype text = written.indexOf("Flat");
    const QByteArray props = written.mid(written.lastIndexOf("\\pard", text), text - written.lastIndexOf("\\pard", text));
    for (const char* word : {"\\sb0", "\\sa0", "\\li0", "\\ri0", "\\fi0"})
        EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(QLatin1String(word)) + QStringLiteral("(?![\\d])"))
                        .match(QString::fromLatin1(props))
                        .hasMatch())
            << word << " in " << props.toStdString();

    if (soffice().isEmpty())
        return;
    QTemporaryDir dir;
    const QByteArray original = readBytes(rtftest::fixture(QStringLiteral("lo_resume_columns.rtf")));
    ASSERT_FALSE(original.isEmpty());
    const QString path = dir.filePath(QStringLiteral("resume.rtf"));
    writeBytes(path, original);
    const QStringList spacing = officeParagraphSpacing(path, dir);
    ASSERT_GT(spacing.size(), 20);
    RichTextBox box;
    QString error;
    ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    EXPECT_EQ(officeParagraphSpacing(path, dir), spacing);
}
