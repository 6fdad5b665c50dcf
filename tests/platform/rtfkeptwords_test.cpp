// Words of a file that the window does not show but other word processors read
// come back from a save, edited or not: the fonts and formats a run gives the
// text of other scripts (\af, \afs, \ab, \acf... after \loch, \hich, \dbch,
// \rtlch) and the script its own font was given in, a row's left edge, the
// section's page numbering, the document's default font; and text pasted in a
// font of a name the document has keeps its own font's definition.

#include "platform/widgets/richtextbox.h"
#include "tests/support/wordprocessor.h"

#include <QColor>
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
// the text's font and the script it was given in, the fonts and formats of the
// other scripts by the words that chose them ("dbch af", "rtlch afs", "hich
// acf"), the script of the text, the row's left edge and cell edges, and the page
// numbering words of the section. Read from the words the file has, not from the
// writer's habits: destinations and the tables are passed over, groups restore
// what they changed, \plain resets the text's and \trowd the row's words.
std::map<QString, QString> inForceAt(const QByteArray& rtf, const QString& marker)
{
    std::map<int, FontDef> fonts;
    std::vector<QString> colours; // "auto" or #rrggbb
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
    const auto readColourTable = [&](qsizetype from) {
        int rgb[3] = {-1, -1, -1};
        static const QRegularExpression entry(QStringLiteral("\\\\(red|green|blue)(\\d+)|;|\\}"));
        const QString table = QString::fromLatin1(rtf.mid(from + 1));
        for (auto it = entry.globalMatch(table); it.hasNext();) {
            const auto m = it.next();
            if (m.captured() == u"}")
                return from + 1 + m.capturedEnd();
            if (m.captured() == u";") {
                colours.push_back(rgb[0] < 0 ? QStringLiteral("auto")
                                             : QColor(rgb[0], std::max(rgb[1], 0), std::max(rgb[2], 0)).name());
                rgb[0] = rgb[1] = rgb[2] = -1;
            } else {
                rgb[m.captured(1) == u"red" ? 0 : m.captured(1) == u"green" ? 1 : 2] = m.captured(2).toInt();
            }
        }
        return n;
    };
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
            if (next.startsWith("{\\colortbl")) {
                i = readColourTable(i);
                continue;
            }
            if (next.startsWith("{\\*") || next.startsWith("{\\stylesheet")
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
                s.words[QStringLiteral("script")] = word;
            } else if (word == u"f") {
                s.words[QStringLiteral("font")] = fontName(value);
                if (s.cls.isEmpty())
                    s.words.erase(QStringLiteral("font given in"));
                else
                    s.words[QStringLiteral("font given in")] = s.cls;
            } else if (word == u"af" || word == u"afs" || word == u"ab" || word == u"ai" || word == u"acf"
                       || word == u"aexpnd" || word.startsWith(u"aul") || word == u"aup" || word == u"adn"
                       || word == u"astrike" || word == u"acaps" || word == u"ascaps") {
                // The kinds of underline are one format, raising and lowering another.
                const QString format = word.startsWith(u"aul") ? QStringLiteral("aul")
                                       : word == u"adn"        ? QStringLiteral("aup")
                                                               : word;
                const QString slot = (s.rtl ? QStringLiteral("rtlch ") : QString())
                                     + (s.cls.isEmpty() ? QString() : s.cls + u' ') + format;
                QString& v = s.words[slot];
                if (word == u"af")
                    v = fontName(value);
                else if (word == u"acf")
                    v = value >= 0 && std::size_t(value) < colours.size() ? colours[std::size_t(value)] : QStringLiteral("auto");
                else if (format == u"aul")
                    v = word;
                else if (word == u"adn")
                    v = QString::number(-value);
                else
                    v = hasValue ? QString::number(value) : QStringLiteral("on");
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
