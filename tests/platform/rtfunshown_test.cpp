// What an RTF file holds that the editor does not show (hidden text, pictures it
// cannot draw, embedded objects) comes back from a save at its place, edited or
// not; where its text is gone the save names it first.

#include "platform/gui/rtfreader.h"
#include "platform/gui/rtfwriter.h"
#include "platform/widgets/richtextbox.h"

#include "rtf_testutil.h"

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using platform::RichTextBox;
using platform::RtfReader;
using platform::RtfWriter;

namespace {

QByteArray joined(QByteArray rtf)
{
    return rtf.replace("\r", "").replace("\n", "");
}

// A picture's data: `n` bytes in hex.
QByteArray hexData(int n)
{
    QByteArray data;
    for (int i = 0; i < n; ++i)
        data += QByteArray::number(0x10 + i % 0xE0, 16);
    return data;
}

const QByteArray kHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard ";

struct Unshown {
    const char* name;
    QByteArray body; // before, the unshown group, after
    QByteArray group; // what the written file holds as it was
    QString shown; // the document's text
    QString kind; // what a save names when its place is gone
    QByteArray before; // what the written file holds right before it, and right after
    QByteArray after;
};

const Unshown kUnshown[] = {
    {"hidden text in a group", "Visible.{\\v  Secret note} More.\\par", "{\\v  Secret note}", "Visible. More.|",
     "1 piece of hidden text", "Visible.", " More."},
    {"hidden text switched on and off", "Visible.\\v  Secret\\v0  More.\\par", "{\\v  Secret}", "Visible. More.|",
     "1 piece of hidden text", "Visible.", " More."},
    {"hidden text before a paragraph's end", "Visible.{\\v Secret \\u233?t\\'e9}\\par More.\\par",
     "{\\v Secret \\u233?t\\u233?}", "Visible.|More.|", "1 piece of hidden text", "Visible.", "\\par"},
    {"a metafile", "Logo {\\pict\\wmetafile8\\picw100\\pich100\\picwgoal600\\pichgoal600 " + hexData(40) + "} here.\\par",
     "{\\pict\\wmetafile8\\picw100\\pich100\\picwgoal600\\pichgoal600 " + hexData(40) + "}", "Logo  here.|",
     "1 picture", "Logo ", " here."},
    {"an enhanced metafile in a shape picture",
     "Logo {\\*\\shppict{\\pict\\emfblip\\picw10\\pich10 " + hexData(30) + "}}{\\nonshppict{\\pict\\wmetafile8 0102}} here.\\par",
     "{\\pict\\emfblip\\picw10\\pich10 " + hexData(30) + "}", "Logo  here.|", "1 picture", "Logo ", " here."},
    {"a PNG that does not decode", "Logo {\\pict\\pngblip\\picw10\\pich10 0102030405} here.\\par",
     "{\\pict\\pngblip\\picw10\\pich10 0102030405}", "Logo  here.|", "1 picture", "Logo ", " here."},
    {"an embedded object with its result",
     "Sum {\\object\\objemb{\\*\\objclass Equation.3}\\objw300\\objh200{\\*\\objdata " + hexData(20)
         + "}{\\result{\\pict\\wmetafile8\\picw10\\pich10 " + hexData(8) + "}}} here.\\par",
     "{\\object\\objemb{\\*\\objclass Equation.3}\\objw300\\objh200{\\*\\objdata " + hexData(20)
         + "}{\\result{\\pict\\wmetafile8\\picw10\\pich10 " + hexData(8) + "}}}",
     "Sum  here.|", "1 object", "Sum ", " here."},
};

} // namespace

// Each unshown group is in the file a save writes, unedited and after a word is
// typed before it, at its place between the text around it; the file read again
// shows the same text.
TEST(RtfUnshownParts, ComeBackFromASaveEditedOrNot)
{
    for (const Unshown& row : kUnshown) {
        SCOPED_TRACE(row.name);
        RichTextBox box;
        QString error;
        ASSERT_TRUE(box.setTextRTF(QString::fromLatin1(kHead + row.body + "}"), &error)) << error.toStdString();
        EXPECT_EQ(rtftest::plain(*box.document()), row.shown);
        EXPECT_EQ(box.unkeptParts(), QStringList());

        const QByteArray unedited = joined(box.TextRTF().toLatin1());
        EXPECT_TRUE(unedited.contains(row.group)) << unedited.toStdString();

        QTextCursor start(box.document());
        start.insertText(QStringLiteral("Typed "));
        const QByteArray edited = joined(box.TextRTF().toLatin1());
        EXPECT_TRUE(edited.contains(row.group)) << edited.toStdString();
        // At its place: after the text before it, before the text after it.
        const qsizetype at = edited.indexOf(row.group);
        EXPECT_TRUE(edited.left(at).endsWith(row.before)) << edited.toStdString();
        EXPECT_TRUE(edited.mid(at + row.group.size()).startsWith(row.after)) << edited.toStdString();
        EXPECT_EQ(edited.count(row.group), 1);
        EXPECT_EQ(box.unkeptParts(), QStringList());

        RichTextBox again;
        ASSERT_TRUE(again.setTextRTF(QString::fromLatin1(edited), &error)) << error.toStdString();
        EXPECT_EQ(rtftest::plain(*again.document()), QStringLiteral("Typed ") + row.shown);
        EXPECT_TRUE(joined(again.TextRTF().toLatin1()).contains(row.group));
    }
}

// The text an unshown group stands before deleted, the save names the group;
// Undo brings it back and nothing is named.
TEST(RtfUnshownParts, AreNamedWhenTheirPlaceIsDeleted)
{
    for (const Unshown& row : kUnshown) {
        SCOPED_TRACE(row.name);
        RichTextBox box;
        ASSERT_TRUE(box.setTextRTF(QString::fromLatin1(kHead + row.body + "}")));
        QTextCursor all(box.document());
        all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        all.removeSelectedText();
        EXPECT_EQ(box.unkeptParts(), QStringList{row.kind});
        EXPECT_FALSE(joined(box.TextRTF().toLatin1()).contains(row.group));
        box.document()->undo();
        EXPECT_EQ(box.unkeptParts(), QStringList());
        EXPECT_TRUE(joined(box.TextRTF().toLatin1()).contains(row.group));
    }
}

namespace {

QByteArray pngHex()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

// Control words, destinations and groups of other programs' files that the
// editor does not show: each is in the file a save writes, as it was (`kept`),
// or the save names it first (`named`).
struct NotShown {
    const char* name;
    QByteArray body;
    QByteArray kept;
    QString named;
};

const QByteArray kListTable =
    "{\\*\\listtable{\\*\\listpicture{\\pict\\pngblip\\picw3\\pich2 " + pngHex() + "}}"
    "{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}"
    "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";

const NotShown kNotShown[] = {
    {"a bookmark", "{\\*\\bkmkstart mark}Marked{\\*\\bkmkend mark} text.\\par", "{\\*\\bkmkstart mark}", {}},
    {"a field of an instruction it does not know",
     "{\\field{\\*\\fldinst { MERGEFIELD Customer }}{\\fldrslt Customer}} here.\\par", "MERGEFIELD Customer", {}},
    {"a footnote", "Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} A note.} on.\\par", "A note.", {}},
    {"a comment", "Text{\\*\\atnid me}{\\*\\atnauthor Me}\\chatn{\\*\\annotation\\pard\\plain A remark.} on.\\par",
     "A remark.", {}},
    {"a drawing shape",
     "Text {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright900\\shpbottom900{\\sp{\\sn shapeType}{\\sv 1}}}} on.\\par",
     {}, QStringLiteral("1 drawing shape")},
    {"a shape property outside a shape", "Text {\\sp{\\sn fillColor}{\\sv 255}} on.\\par",
     "{\\sp{\\sn fillColor}{\\sv 255}}", {}},
    {"a theme", "{\\*\\themedata 504b030414}Text.\\par", "{\\*\\themedata 504b030414}", {}},
    {"a colour scheme", "{\\*\\colorschememapping 3c3f786d6c}Text.\\par", "{\\*\\colorschememapping 3c3f786d6c}", {}},
    {"a data store", "{\\*\\datastore 0105000002}Text.\\par", "{\\*\\datastore 0105000002}", {}},
    {"a table of XML names", "{\\*\\xmlnstbl {\\xmlns1 http://schemas.example/1}}Text.\\par",
     "{\\*\\xmlnstbl {\\xmlns1 http://schemas.example/1}}", {}},
    {"page styles", "{\\*\\pgdsctbl{\\pgdsc0\\pgdscuse451\\pgwsxn12240\\pghsxn15840 Standard;}}Text.\\par",
     "{\\*\\pgdsctbl{\\pgdsc0\\pgdscuse451\\pgwsxn12240\\pghsxn15840 Standard;}}", {}},
    {"the revisers with a star", "{\\*\\revtbl {Unknown;}{Ann;}}Text.\\par", "{\\*\\revtbl {Unknown;}{Ann;}}", {}},
    {"the revisers without a star", "{\\revtbl {Unknown;}{Ann;}}Text.\\par", "{\\revtbl {Unknown;}{Ann;}}", {}},
    {"another program's destination", "Text {\\*\\foo bar} on.\\par", "{\\*\\foo bar}", {}},
    {"another program's destination in a picture",
     "Logo {\\pict\\pngblip\\picw3\\pich2{\\*\\foo crop}" + pngHex() + "} here.\\par", {},
     QStringLiteral("1 other part")},
    {"a picture of the list table", kListTable + "{\\listtext\\'95\\tab}\\ls1 Item.\\par", {},
     QStringLiteral("1 other part")},
    {"a character style",
     "{\\stylesheet{\\s0 Normal;}{\\*\\cs10\\additive\\b Strong;}}{\\cs10\\b strong} text.\\par", "\\cs10", {}},
    {"a paragraph from right to left", "\\rtlpar Right to left.\\par", "\\rtlpar", {}},
    {"a group of a word it does not know", "Text {\\foo more} on.\\par", {}, QStringLiteral("(\\foo)")},
    {"a page number in the text", "Page \\chpgn  of the text.\\par", {}, QStringLiteral("(\\chpgn)")},
    {"a cell's paddings",
     "\\trowd\\clpadl300\\clpadfl3\\clpadt40\\clpadft3\\cellx3000\\pard\\intbl A\\cell\\row\\pard After.\\par",
     "\\clpadl300\\clpadfl3\\clpadt40\\clpadft3", {}},
};

} // namespace

// Every control word, destination or group the editor does not show is kept
// through a save, unedited and after a word is typed at the start, or named
// by the save before it writes: none goes without a word.
TEST(RtfUnshownParts, WhatIsNotShownIsKeptOrNamed)
{
    for (const NotShown& row : kNotShown) {
        SCOPED_TRACE(row.name);
        RichTextBox box;
        QString error;
        ASSERT_TRUE(box.setTextRTF(QString::fromLatin1(kHead + row.body + "}"), &error)) << error.toStdString();
        const QStringList named = box.unkeptParts();
        if (!row.named.isEmpty()) {
            EXPECT_EQ(named.filter(row.named, Qt::CaseSensitive).size(), 1) << named.join(u',').toStdString();
            continue;
        }
        EXPECT_EQ(named, QStringList());
        EXPECT_TRUE(joined(box.TextRTF().toLatin1()).contains(row.kept)) << box.TextRTF().toStdString();
        QTextCursor start(box.document());
        start.insertText(QStringLiteral("Typed "));
        const QByteArray edited = joined(box.TextRTF().toLatin1());
        EXPECT_TRUE(edited.contains(row.kept)) << edited.toStdString();
        EXPECT_EQ(box.unkeptParts(), QStringList());
        // Read again, the file keeps it still.
        RichTextBox again;
        ASSERT_TRUE(again.setTextRTF(QString::fromLatin1(edited), &error)) << error.toStdString();
        EXPECT_TRUE(joined(again.TextRTF().toLatin1()).contains(row.kept));
    }
}
