#include "platform/core/filewriter.h"
#include "platform/widgets/richtextbox.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A small reader of its own: the fonts a word processor holds in force at the
// first letter of `text`, by the kind of text each is for. A \f said after
// \dbch is the East Asian text's, after \rtlch the right-to-left text's, and
// otherwise (no script, \loch or \hich) the Latin text's; \plain takes them all back.
QMap<QString, QString> fontsAt(const QByteArray& rtf, const QByteArray& text)
{
    struct State {
        bool rtl = false;
        int script = 0; // 0 none, 1 loch, 2 hich, 3 dbch
        QMap<QString, int> fonts;
        bool fontTable = false;
    };
    std::vector<State> stack{State{}};
    QMap<int, QString> names;
    int tableFont = -1;
    QByteArray tableName;
    const qsizetype at = rtf.indexOf(text);
    if (at < 0)
        return {{"missing", QString::fromLatin1(text)}};
    for (qsizetype i = 0; i < at;) {
        const char c = rtf[i];
        if (c == '{') {
            stack.push_back(stack.back());
            ++i;
        } else if (c == '}') {
            if (stack.back().fontTable && tableFont >= 0 && !(stack.end() - 2)->fontTable)
                tableFont = -1;
            stack.pop_back();
            ++i;
        } else if (c == '\\' && i + 1 < at && std::isalpha(uchar(rtf[i + 1]))) {
            qsizetype j = i + 1;
            while (j < at && std::isalpha(uchar(rtf[j])))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < at && (rtf[k] == '-' || std::isdigit(uchar(rtf[k]))))
                ++k;
            while (k < at && std::isdigit(uchar(rtf[k])))
                ++k;
            const int number = rtf.mid(j, k - j).toInt();
            if (k < at && rtf[k] == ' ')
                ++k;
            i = k;
            State& s = stack.back();
            if (word == "fonttbl")
                s.fontTable = true;
            else if (s.fontTable && word == "f")
                tableFont = number, tableName.clear();
            else if (word == "plain")
                s.fonts.clear(), s.rtl = false, s.script = 0;
            else if (word == "rtlch")
                s.rtl = true;
            else if (word == "ltrch")
                s.rtl = false;
            else if (word == "loch" || word == "hich" || word == "dbch")
                s.script = word == "loch" ? 1 : word == "hich" ? 2 : 3;
            else if (word == "f")
                s.fonts[s.rtl ? "complex" : s.script == 3 ? "asian" : "latin"] = number;
        } else if (c == '\\') {
            i += 2;
        } else {
            if (stack.back().fontTable && tableFont >= 0 && c != '\r' && c != '\n') {
                if (c == ';')
                    names[tableFont] = QString::fromLatin1(tableName.trimmed());
                else
                    tableName += c;
            }
            ++i;
        }
    }
    QMap<QString, QString> out;
    for (auto it = stack.back().fonts.cbegin(); it != stack.back().fonts.cend(); ++it)
        out[it.key()] = names.value(it.value(), "?");
    return out;
}

} // namespace

// Fonts said for more than one kind of text ahead of the same letters are each
// the font of their kind: a save keeps every one of them, not only the last.
TEST(RtfScriptFonts, EveryKindOfTextsFontComesBackFromASaveEditedOrNot)
{
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}"
                            "{\\f2\\fmodern Courier New;}{\\f3\\fnil\\fcharset128 MS Mincho;}"
                            "{\\f4\\fnil\\fcharset177 David;}}\n";
    const struct {
        const char* words;
        QMap<QString, QString> fonts;
    } cases[] = {
        {"\\f1\\dbch\\f3", {{"latin", "Arial"}, {"asian", "MS Mincho"}}},
        {"\\rtlch\\f4\\ltrch\\f2", {{"latin", "Courier New"}, {"complex", "David"}}},
        {"\\ltrch\\f2\\rtlch\\f4", {{"latin", "Courier New"}, {"complex", "David"}}},
        {"\\loch\\f1\\hich\\f3", {{"latin", "MS Mincho"}}},
        {"\\hich\\f3\\loch\\f1\\dbch\\f3\\rtlch\\f4", {{"latin", "Arial"}, {"asian", "MS Mincho"}, {"complex", "David"}}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& row : cases) {
        SCOPED_TRACE(row.words);
        const QByteArray original = head + "\\pard\\plain{\\f2 Before}\\par\n\\pard\\plain " + row.words
                                    + " Marked text\\par\n}\n";
        ASSERT_EQ(fontsAt(original, "Marked text"), row.fonts);
        QFile file(dir.filePath("in.rtf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(original);
        file.close();
        platform::RichTextBox box;
        QString error;
        ASSERT_TRUE(box.LoadFile(file.fileName(), platform::RichTextBox::FileType::Rtf, &error)) << error.toStdString();
        EXPECT_TRUE(box.unkeptParts().isEmpty()) << box.unkeptParts().join("; ").toStdString();
        const QString savedName = dir.filePath("out.rtf");
        ASSERT_TRUE(box.SaveFile(platform::FileWriter::UsersName(savedName), platform::RichTextBox::FileType::Rtf, &error))
            << error.toStdString();
        QFile saved(savedName);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray written = saved.readAll();
        EXPECT_EQ(fontsAt(written, "Marked text"), row.fonts) << written.toStdString();

        // A word typed into the text is in the text's fonts, and the text keeps them.
        QTextCursor cursor(box.document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::EndOfWord);
        cursor.insertText(" typed");
        const QByteArray edited = box.fileBytes();
        EXPECT_EQ(fontsAt(edited, "Marked"), row.fonts) << edited.toStdString();
        EXPECT_EQ(fontsAt(edited, "typed"), row.fonts) << edited.toStdString();
    }
}
