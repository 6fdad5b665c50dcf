// What an RTF file holds that the editor does not show (hidden text, pictures it
// cannot draw, embedded objects) comes back from a save at its place, edited or
// not; where its text is gone the save names it first.

#include "platform/gui/rtfreader.h"
#include "platform/gui/rtfwriter.h"
#include "platform/widgets/richtextbox.h"

#include "rtf_testutil.h"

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
