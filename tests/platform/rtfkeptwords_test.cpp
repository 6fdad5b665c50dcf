// Words of a file that the window does not show but other word processors read
// come back from a save, edited or not: the fonts a run gives the text of other
// scripts (\af after \loch, \hich, \dbch, \rtlch), a row's left edge, the
// section's page numbering, the document's default font; and text pasted in a
// font of a name the document has keeps its own font's definition.

#include "platform/widgets/richtextbox.h"
#include "tests/support/wordprocessor.h"

#include <QFile>
#include <QRegularExpression>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using platform::RichTextBox;

namespace {

class PasteBox : public RichTextBox {
public:
    using RichTextBox::insertFromMimeData;
};

// A font table's entry as a reader takes it: its name, family and character set.
struct FontDef {
    QString name;
    QString family = QStringLiteral("fnil");
    int charset = 0;
};

// What a reader of the file has in force where `marker` first stands in the text:
// the text's font, the fonts of the other scripts by the words that chose them
// ("dbch af", "rtlch af"), the row's left edge and cell edges, and the page
// numbering words of the section. Read from the words the file has, not from the
// writer's habits: destinations and the tables are passed over, groups restore
// what they changed, \plain resets the text's and \trowd the row's words.
std::map<QString, QString> inForceAt(const QByteArray& rtf, const QString& marker)
{
    std::map<int, FontDef> fonts;
    int deff = 0;
    struct State {
        std::map<QString, QString> words;
        bool rtl = false;
        QString cls; // loch, hich or dbch
    };
    std::vector<State> stack(1);
    std::map<QString, QString> section;
    QString text;
    const auto fontName = [&fonts](int n) {
        const auto it = fonts.find(n);
        return it == fonts.end() ? QStringLiteral("(font %1)").arg(n)
                                 : QStringLiteral("%1 \\%2 charset%3").arg(it->second.name, it->second.family).arg(it->second.charset);
    };
    const auto result = [&]() {
        std::map<QString, QString> out = stack.back().words;
        if (!out.count(QStringLiteral("font")))
            out[QStringLiteral("font")] = fontName(deff);
        // The font of text that names none (the document's styles, its numbers).
        out[QStringLiteral("default font")] = fontName(deff);
        for (const auto& [k, v] : section)
            out[k] = v;
        return out;
    };
    qsizetype i = 0;
    const qsizetype n = rtf.size();
    // The font table: each entry's number, family, character set and name.
    const auto readFontTable = [&](qsizetype from) {
        int depth = 0;
        FontDef def;
        int number = -1;
        for (qsizetype j = from; j < n; ++j) {
            const char c = rtf[j];
            if (c == '{') {
                ++depth;
                if (depth == 3) { // {\*\panose ...} and the like
                    int d = 1;
                    while (++j < n && d > 0)
                        d += rtf[j] == '{' ? 1 : rtf[j] == '}' ? -1 : 0;
                    --j;
                    --depth;
                }
            } else if (c == '}') {
                if (--depth == 0)
                    return j + 1;
            } else if (c == '\\') {
                qsizetype k = j + 1;
                while (k < n && std::isalpha(static_cast<unsigned char>(rtf[k])))
                    ++k;
                const QByteArray word = rtf.mid(j + 1, k - j - 1);
                qsizetype e = k;
                while (e < n && (rtf[e] == '-' || std::isdigit(static_cast<unsigned char>(rtf[e]))))
                    ++e;
                const int value = rtf.mid(k, e - k).toInt();
                if (e < n && rtf[e] == ' ')
                    ++e;
                if (word == "f")
                    number = value;
                else if (word == "fcharset")
                    def.charset = value;
                else if (word == "fnil" || word == "froman" || word == "fswiss" || word == "fmodern"
                         || word == "fscript" || word == "fdecor" || word == "ftech" || word == "fbidi")
                    def.family = QString::fromLatin1(word);
                j = e - 1;
            } else if (c == ';') {
                def.name = def.name.trimmed();
                fonts[number] = def;
                def = FontDef{};
            } else if (c != '\r' && c != '\n') {
                def.name += QLatin1Char(c);
            }
        }
        return n;
    };
    const auto skipGroup = [&](qsizetype from) {
        int d = 0;
        for (qsizetype j = from; j < n; ++j) {
            if (rtf[j] == '\\') {
                ++j;
            } else if (rtf[j] == '{') {
                ++d;
            } else if (rtf[j] == '}' && --d == 0) {
                return j + 1;
            }
        }
        return n;
    };
    while (i < n) {
        const char c = rtf[i];
        if (c == '{') {
            const QByteArray next = rtf.mid(i, 12);
            if (next.startsWith("{\\fonttbl")) {
                i = readFontTable(i);
                continue;
            }
            if (next.startsWith("{\\*") || next.startsWith("{\\colortbl") || next.startsWith("{\\stylesheet")
                || next.startsWith("{\\info") || next.startsWith("{\\pntext") || next.startsWith("{\\listtext")) {
                i = skipGroup(i);
                continue;
            }
            stack.push_back(stack.back());
            ++i;
            continue;
        }
        if (c == '}') {
            if (stack.size() > 1)
                stack.pop_back();
            ++i;
            continue;
        }
        if (c == '\\') {
            qsizetype k = i + 1;
            if (k < n && !std::isalpha(static_cast<unsigned char>(rtf[k]))) {
                text += rtf[k] == '\'' ? QChar(u'?') : QChar::fromLatin1(rtf[k]);
                i = rtf[k] == '\'' ? k + 3 : k + 1;
                continue;
            }
            while (k < n && std::isalpha(static_cast<unsigned char>(rtf[k])))
                ++k;
            const QString word = QString::fromLatin1(rtf.mid(i + 1, k - i - 1));
            qsizetype e = k;
            while (e < n && (rtf[e] == '-' || std::isdigit(static_cast<unsigned char>(rtf[e]))))
                ++e;
            const bool hasValue = e > k;
            const int value = rtf.mid(k, e - k).toInt();
            if (e < n && rtf[e] == ' ')
                ++e;
            i = e;
            State& s = stack.back();
            if (word == u"deff") {
                deff = value;
            } else if (word == u"plain") {
                s.words.clear();
                s.rtl = false;
                s.cls.clear();
            } else if (word == u"rtlch" || word == u"ltrch") {
                s.rtl = word == u"rtlch";
            } else if (word == u"loch" || word == u"hich" || word == u"dbch") {
                s.cls = word;
            } else if (word == u"f") {
                s.words[QStringLiteral("font")] = fontName(value);
            } else if (word == u"af") {
                const QString slot = (s.rtl ? QStringLiteral("rtlch ") : QString())
                                     + (s.cls.isEmpty() ? QString() : s.cls + u' ') + QStringLiteral("af");
                s.words[slot] = fontName(value);
            } else if (word == u"trowd") {
                s.words.erase(QStringLiteral("trleft"));
                s.words.erase(QStringLiteral("cellx"));
            } else if (word == u"trleft" || word == u"cellx") {
                QString& v = s.words[word];
                v = word == u"cellx" && !v.isEmpty() ? v + u' ' + QString::number(value) : QString::number(value);
            } else if (word.startsWith(u"pgn") && word != u"pgnstarts") {
                section[QStringLiteral("page numbers")] += u'\\' + word + (hasValue ? QString::number(value) : QString());
            } else if (word == u"par" || word == u"cell" || word == u"row") {
                text.clear();
            }
            continue;
        }
        if (c != '\r' && c != '\n') {
            text += QLatin1Char(c);
            if (text.endsWith(marker))
                return result();
        }
        ++i;
    }
    return {{QStringLiteral("missing"), marker}};
}

QString shown(const std::map<QString, QString>& words)
{
    QStringList out;
    for (const auto& [k, v] : words)
        out << k + u'=' + v;
    return out.join(QStringLiteral("; "));
}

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

const Case kCases[] = {
    {"fonts of other scripts",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
     "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fnil\\fcharset128 MS Mincho;}{\\f3\\fswiss\\fcharset0 Tahoma;}}\r\n"
     "\\pard\\plain\\rtlch\\af3\\ltrch\\f1\\loch\\af1\\hich\\af1\\dbch\\af2\\loch Latin words here\\par\r\n"
     "\\pard\\plain\\f1 Other words\\par}\r\n",
     "words here"},
    {"a row's negative left edge",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n"
     "\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4000\\pard\\intbl One words\\cell Two\\cell\\row\r\n"
     "\\pard Words after\\par}\r\n",
     "words"},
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

namespace {

// The fonts the word processor reads a document's text in (the text's own, East
// Asian and complex-script fonts, its default style's) and where it places its
// tables, from its flat document: "font-name-asian=MS Mincho", "margin-left=-0.15in".
QStringList officeReading(const QString& fodt)
{
    QStringList out;
    static const QRegularExpression font(QStringLiteral("style:(font-name(?:-asian|-complex)?)=\"([^\"]+)\""));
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
// runs with fonts for their East Asian and complex-script characters, a table
// set a cell's gap left of the margin.
const char kOfficeDocument[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0\\froman\\fcharset0 Liberation Serif;}"
    "{\\f1\\fswiss\\fcharset0 Liberation Sans;}{\\f2\\fnil\\fcharset128 MS Mincho;}{\\f3\\fswiss\\fcharset0 Tahoma;}}\r\n"
    "\\pard\\plain Default words\\par\r\n"
    "\\pard\\plain\\rtlch\\af3\\ltrch\\f0\\loch\\af0\\hich\\af0\\dbch\\af2\\loch Mixed words\\par\r\n"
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
