// What the font, colour and list tables say beyond a name, a colour and a number
// style comes back from a save: a font's family and pitch (and the theme font it
// stands for), a colour's theme, tint and shade, a list level's own number text,
// indents and alignment. What cannot come back is named before the save.

#include "platform/widgets/richtextbox.h"
#include "platform/core/filewriter.h"
#include "platform/gui/rtfformat.h"
#include "platform/gui/rtfreader.h"

#include "rtf_testutil.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <functional>

#include <gtest/gtest.h>

using platform::RichTextBox;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The group that opens at `at` (a "{"), braces and all.
QString groupAt(const QString& rtf, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i < rtf.size(); ++i) {
        if (rtf[i] == u'\\') {
            ++i;
        } else if (rtf[i] == u'{') {
            ++depth;
        } else if (rtf[i] == u'}' && --depth == 0) {
            return rtf.mid(at, i - at + 1);
        }
    }
    return rtf.mid(at);
}

struct Font {
    QString name;
    QString words; // the entry's words but its number, \fcharset and \cpg
};

// The font table's entries by number.
QMap<int, Font> fontTable(const QString& rtf)
{
    QMap<int, Font> fonts;
    const QString table = groupAt(rtf, rtf.indexOf(QLatin1String("{\\fonttbl")));
    static const QRegularExpression entry(
        QStringLiteral("\\{((?:\\\\[a-z]+-?\\d* ?)+)(?:\\{[^{}]*\\})?([^;{}\\\\]*)(?:\\{[^{}]*\\})?;\\}"));
    static const QRegularExpression number(QStringLiteral("\\\\f(\\d+)(?![a-z])"));
    static const QRegularExpression restated(QStringLiteral("\\\\(?:fcharset|cpg)\\d+| "));
    for (auto it = entry.globalMatch(table); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString words = m.captured(1);
        const QRegularExpressionMatch n = number.match(words);
        if (!n.hasMatch())
            continue;
        words.remove(n.capturedStart(), n.capturedLength());
        words.remove(restated);
        fonts.insert(n.captured(1).toInt(), Font{m.captured(2).trimmed(), words});
    }
    return fonts;
}

// The words each font of the table has, by its name.
QMap<QString, QString> fontWordsByName(const QString& rtf)
{
    QMap<QString, QString> out;
    const QMap<int, Font> fonts = fontTable(rtf);
    for (const Font& f : fonts)
        out.insert(f.name, f.words);
    return out;
}

// The colour table's entries: "#rrggbb" after the entry's other words.
QStringList colourTable(const QString& rtf)
{
    const QString table = groupAt(rtf, rtf.indexOf(QLatin1String("{\\colortbl")));
    static const QRegularExpression rgb(QStringLiteral("\\\\red(\\d+)\\\\green(\\d+)\\\\blue(\\d+)"));
    QStringList out;
    const QStringList entries = table.mid(10, table.size() - 11).split(u';');
    for (qsizetype i = 0; i + 1 < entries.size(); ++i) {
        QString e = entries[i].trimmed();
        const QRegularExpressionMatch m = rgb.match(e);
        if (m.hasMatch()) {
            const QString colour = QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).name();
            e.remove(m.capturedStart(), m.capturedLength());
            e = e.trimmed() + colour;
        }
        out << e;
    }
    return out;
}

// The colour table entry named by the last `word` (\cf, \highlight) before `text`.
QString colourBefore(const QString& rtf, const QString& word, const QString& text)
{
    const qsizetype tableAt = rtf.indexOf(QLatin1String("{\\colortbl"));
    const qsizetype at = rtf.indexOf(text, tableAt + groupAt(rtf, tableAt).size());
    if (at < 0)
        return QStringLiteral("(no text %1)").arg(text);
    const QRegularExpression number(QStringLiteral("\\\\%1(\\d+)(?![0-9])").arg(word));
    int index = -1;
    for (auto it = number.globalMatch(rtf.left(at)); it.hasNext();)
        index = it.next().captured(1).toInt();
    const QStringList table = colourTable(rtf);
    return index > 0 && index < table.size() ? table[index] : QStringLiteral("(entry %1)").arg(index);
}

// The levels of the list the paragraph with `text` is an item of: each
// {\listlevel} group without blanks and line ends, its \fN words by the name of
// their font (\f(Symbol); "\f?" for a number the table lacks).
QStringList listLevelsOf(const QString& rtf, const QString& text)
{
    const qsizetype at = rtf.indexOf(text);
    static const QRegularExpression ls(QStringLiteral("\\\\ls(\\d+)(?![0-9])"));
    int list = -1;
    for (auto it = ls.globalMatch(rtf.left(at)); it.hasNext();)
        list = it.next().captured(1).toInt();
    static const QRegularExpression override(QStringLiteral("\\{\\\\listoverride(?![a-z])[^{}]*\\}"));
    static const QRegularExpression listid(QStringLiteral("\\\\listid(-?\\d+)"));
    QString id;
    for (auto it = override.globalMatch(rtf); it.hasNext();) {
        const QString o = it.next().captured();
        if (ls.match(o).captured(1).toInt() == list)
            id = listid.match(o).captured(1);
    }
    const QMap<int, Font> fonts = fontTable(rtf);
    static const QRegularExpression listStart(QStringLiteral("\\{\\\\list(?![a-z])"));
    static const QRegularExpression fontWord(QStringLiteral("\\\\f(\\d+)(?![a-z0-9])"));
    for (auto it = listStart.globalMatch(rtf); it.hasNext();) {
        const QString group = groupAt(rtf, it.next().capturedStart());
        // The list's own \listid stands after its levels.
        if (listid.match(group, group.lastIndexOf(QLatin1String("\\listid"))).captured(1) != id)
            continue;
        QStringList levels;
        for (qsizetype l = group.indexOf(QLatin1String("{\\listlevel")); l >= 0;
             l = group.indexOf(QLatin1String("{\\listlevel"), l + 1)) {
            QString level = groupAt(group, l);
            level.remove(u'\r').remove(u'\n').remove(u' ');
            QString named;
            qsizetype from = 0;
            for (auto f = fontWord.globalMatch(level); f.hasNext();) {
                const QRegularExpressionMatch m = f.next();
                named += level.mid(from, m.capturedStart() - from);
                const auto font = fonts.constFind(m.captured(1).toInt());
                named += QStringLiteral("\\f(%1)").arg(font == fonts.constEnd() ? QStringLiteral("?") : font->name);
                from = m.capturedEnd();
            }
            levels << named + level.mid(from);
        }
        return levels;
    }
    return {QStringLiteral("(no list for %1)").arg(text)};
}

// Loads a file, applies `edit`, saves it; returns the save and what it named.
QString roundTrip(const QString& source, const std::function<void(RichTextBox&)>& edit, QStringList* named)
{
    QTemporaryDir dir;
    RichTextBox box;
    QString error;
    EXPECT_TRUE(box.LoadFile(source, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    if (edit)
        edit(box);
    *named = box.unkeptParts();
    const QString path = dir.filePath(QStringLiteral("saved.rtf"));
    EXPECT_TRUE(box.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error))
        << error.toStdString();
    return QString::fromLatin1(readFile(path));
}

void typeAtStart(RichTextBox& box)
{
    QTextCursor(box.document()).insertText(QStringLiteral("Typed "));
}

// A document in the form a word processor of the themed kind writes: theme
// fonts, the colour table with each theme colour's words, a Symbol bullet.
QString themedDocument(QTemporaryDir& dir)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose "
        "02020603050405020304}Times New Roman;}{\\f3\\fbidi \\froman\\fcharset2\\fprq2{\\*\\panose 05050102010706020507}"
        "Symbol;}\r\n{\\flomajor\\f31500\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Calibri Light;}}\r\n"
        "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\ctextone\\ctint255\\cshade255\\red0\\green0\\blue0;"
        "\\caccentone\\ctint255\\cshade191\\red47\\green84\\blue150;\\ctexttwo\\ctint153\\cshade255\\red132\\green151\\blue176;}\r\n"
        "{\\*\\listtable{\\list\\listtemplateid-1046357458\\listhybrid{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0"
        "\\leveljcn0\\levelfollow0\\levelstartat1\\levelspace360\\levelindent0{\\leveltext\\leveltemplateid67698689"
        "\\'01\\u-3913 ?;}{\\levelnumbers;}\\f3\\fbias0\\hres0\\chhres0 \\fi-360\\li720\\lin720 }{\\listname ;}"
        "\\listid1409425652}}\r\n{\\*\\listoverridetable{\\listoverride\\listid1409425652\\listoverridecount0\\ls1}}\r\n"
        "\\pard\\plain \\ltrpar\\ql \\f0\\fs24 Plain {\\cf1 black} and {\\cf3 theme black} and {\\cf4 accent} with "
        "{\\highlight5 tinted} and {\\v\\cf4 hidden accent}text.\\par\r\n"
        "{\\f31500 Heading in the theme font}\\par\r\n"
        "\\trowd\\clbrdrt\\brdrs\\brdrw10\\brdrcf4\\cellx3000\\pard\\intbl Bordered cell\\cell\\row\r\n"
        "\\pard \\ltrpar\\ql \\fi-360\\li720\\ls1\\ilvl0 Bullet item\\par\r\n}";
    const QString path = dir.filePath(QStringLiteral("themed.rtf"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(rtf);
    return path;
}

} // namespace

// Each font comes back with its family and pitch as read (and the theme font it
// is), not as a font of no family: the word processor's own fonts, and a
// themed file's; unedited and after typing, and nothing is named for them.
TEST(RtfTableWords, FontsKeepTheirFamilyAndPitch)
{
    QTemporaryDir dir;
    const struct {
        QString file;
        QMap<QString, QString> expected;
    } files[] = {
        {rtftest::fixture(QStringLiteral("lo_list_labels.rtf")),
         {{QStringLiteral("Liberation Serif"), QStringLiteral("\\froman\\fprq2")},
          {QStringLiteral("Liberation Mono"), QStringLiteral("\\fmodern\\fprq1")}}},
        {themedDocument(dir),
         {{QStringLiteral("Times New Roman"), QStringLiteral("\\fbidi\\froman\\fprq2")},
          {QStringLiteral("Calibri Light"), QStringLiteral("\\flomajor\\fbidi\\froman\\fprq2")}}},
    };
    for (const auto& [file, expected] : files) {
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(file.toStdString() + (typed ? " typed" : " unedited"));
            QStringList named;
            const QString saved = roundTrip(file, typed ? typeAtStart : std::function<void(RichTextBox&)>(), &named);
            const QMap<QString, QString> fonts = fontWordsByName(saved);
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                EXPECT_EQ(fonts.value(it.key(), QStringLiteral("(missing)")).toStdString(), it.value().toStdString())
                    << it.key().toStdString() << "\n" << saved.left(600).toStdString();
            EXPECT_TRUE(named.filter(QStringLiteral("\\f")).isEmpty()) << named.join(u',').toStdString();
        }
    }
}

// Each font comes back with its classification (\panose) and its other name
// (\falt), a name in the font's own code page too; unedited and after typing,
// and nothing is named for them.
TEST(RtfTableWords, FontsKeepTheirClassificationAndOtherName)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fonts.rtf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}"
                "Times New Roman{\\*\\falt Times};}\r\n{\\f1\\fnil\\fcharset128\\fprq1{\\*\\panose 02020609040205080304}"
                "\\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9{\\*\\falt \\'96\\'be\\'92\\'a9 Mincho};}}\r\n"
                "\\pard\\f0 Roman {\\f1 Mincho} text.\\par}");
    }
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "unedited");
        QStringList named;
        const QString saved = roundTrip(file, typed ? typeAtStart : std::function<void(RichTextBox&)>(), &named);
        EXPECT_TRUE(saved.contains(QLatin1String("\\froman\\fprq2\\fcharset0{\\*\\panose 02020603050405020304}Times New Roman"
                                                 "{\\*\\falt Times};}")))
            << saved.left(600).toStdString();
        // The name and the other name in the file's code page 932: "ＭＳ 明朝", "明朝 Mincho"; the font in its character set.
        EXPECT_TRUE(saved.contains(QLatin1String("\\fnil\\fprq1\\fcharset128{\\*\\panose 02020609040205080304}"
                                                 "\\u-211?\\u-205? \\u26126?\\u26397?{\\*\\falt \\u26126?\\u26397? Mincho};}")))
            << saved.left(600).toStdString();
        EXPECT_TRUE(named.isEmpty()) << named.join(u',').toStdString();
    }
}

// Each colour comes back with its theme, tint and shade, in the text, as a
// highlight, in hidden text and as a cell's border: the themed black and the plain black stay two
// colours. A colour the user gives the text has no theme words.
TEST(RtfTableWords, ColoursKeepTheirThemeTintAndShade)
{
    QTemporaryDir dir;
    const QString file = themedDocument(dir);
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "unedited");
        QStringList named;
        const QString saved = roundTrip(file, typed ? typeAtStart : std::function<void(RichTextBox&)>(), &named);
        EXPECT_EQ(colourBefore(saved, QStringLiteral("cf"), QStringLiteral("black")), QStringLiteral("#000000"));
        EXPECT_EQ(colourBefore(saved, QStringLiteral("cf"), QStringLiteral("theme black")),
                  QStringLiteral("\\ctextone\\ctint255\\cshade255#000000"));
        EXPECT_EQ(colourBefore(saved, QStringLiteral("cf"), QStringLiteral("accent")),
                  QStringLiteral("\\caccentone\\ctint255\\cshade191#2f5496"));
        EXPECT_EQ(colourBefore(saved, QStringLiteral("(?:highlight|cb|chcbpat)"), QStringLiteral("tinted")),
                  QStringLiteral("\\ctexttwo\\ctint153\\cshade255#8497b0"));
        EXPECT_EQ(colourBefore(saved, QStringLiteral("cf"), QStringLiteral("hidden accent")),
                  QStringLiteral("\\caccentone\\ctint255\\cshade191#2f5496"));
        EXPECT_EQ(colourBefore(saved, QStringLiteral("brdrcf"), QStringLiteral("Bordered cell")),
                  QStringLiteral("\\caccentone\\ctint255\\cshade191#2f5496"));
        EXPECT_TRUE(named.isEmpty()) << named.join(u',').toStdString();
    }

    // The user colours "accent" red, and the themed black plain black: no theme words go with them.
    QStringList named;
    const QString saved = roundTrip(
        file,
        [](RichTextBox& box) {
            const QString text = box.document()->toPlainText();
            for (const auto& [word, colour] : {std::pair{QStringLiteral("accent "), QColor(Qt::red)},
                                               std::pair{QStringLiteral("theme black"), QColor(Qt::black)}}) {
                box.select(int(text.indexOf(word)), int(word.trimmed().size()));
                box.setSelColor(platform::rtf::colorToNumber(colour));
            }
        },
        &named);
    EXPECT_EQ(colourBefore(saved, QStringLiteral("cf"), QStringLiteral("accent")), QStringLiteral("#ff0000"));
    EXPECT_EQ(colourBefore(saved, QStringLiteral("cf"), QStringLiteral("theme black")), QStringLiteral("#000000"));
    EXPECT_EQ(colourBefore(saved, QStringLiteral("cf"), QStringLiteral("hidden accent")),
              QStringLiteral("\\caccentone\\ctint255\\cshade191#2f5496"));
}

// Each list comes back with the levels it was read with: their number text
// ("(a)", a dash, a Symbol bullet), indents, alignment and font; unedited and
// after typing. A list whose style the user changes is written by the save's
// own levels.
TEST(RtfTableWords, ListsKeepTheLevelsTheyWereReadWith)
{
    QTemporaryDir dir;
    const QString office = rtftest::fixture(QStringLiteral("lo_list_labels.rtf"));
    const QString themed = themedDocument(dir);
    const QString officeRtf = QString::fromLatin1(readFile(office));
    const QString themedRtf = QString::fromLatin1(readFile(themed));
    const struct {
        QString file;
        QString original;
        QString item;
    } items[] = {
        {office, officeRtf, QStringLiteral("Unpack the sources")},
        {office, officeRtf, QStringLiteral("The build folder is separate")},
        {themed, themedRtf, QStringLiteral("Bullet item")},
    };
    for (const auto& [file, original, item] : items) {
        const QStringList levels = listLevelsOf(original, item);
        ASSERT_FALSE(levels.isEmpty());
        // (The word processor's dash names a font its table lacks: any font may stand there.)
        const auto anyFont = [](QStringList l) {
            return l.replaceInStrings(QRegularExpression(QStringLiteral("\\\\f\\([^)]*\\)")), QStringLiteral("\\f"));
        };
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(item.toStdString() + (typed ? " typed" : " unedited"));
            QStringList named;
            const QString saved = roundTrip(file, typed ? typeAtStart : std::function<void(RichTextBox&)>(), &named);
            const QStringList got = listLevelsOf(saved, item);
            if (levels.join(QString()).contains(QLatin1String("\\f(?)")))
                EXPECT_EQ(anyFont(got), anyFont(levels));
            else
                EXPECT_EQ(got, levels);
            EXPECT_TRUE(named.filter(QStringLiteral("list")).isEmpty()) << named.join(u',').toStdString();
        }
    }
    EXPECT_TRUE(listLevelsOf(themedRtf, QStringLiteral("Bullet item")).first().contains(QLatin1String("\\f(Symbol)")));

    // The "(a)" list made a bulleted one: its levels are the save's bullets.
    QStringList named;
    const QString saved = roundTrip(
        office,
        [](RichTextBox& box) {
            for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
                if (b.text() == QLatin1String("Unpack the sources")) {
                    QTextListFormat f = b.textList()->format();
                    f.setStyle(QTextListFormat::ListDisc);
                    b.textList()->setFormat(f);
                }
        },
        &named);
    const QStringList levels = listLevelsOf(saved, QStringLiteral("Unpack the sources"));
    ASSERT_FALSE(levels.isEmpty());
    EXPECT_TRUE(levels.first().contains(QLatin1String("\\levelnfc23"))) << levels.join(u'\n').toStdString();
    EXPECT_FALSE(levels.join(QString()).contains(QLatin1String("(\\'00)"))) << levels.join(u'\n').toStdString();
    // The other list keeps its own.
    EXPECT_EQ(listLevelsOf(saved, QStringLiteral("The build folder")).size(),
              listLevelsOf(officeRtf, QStringLiteral("The build folder")).size());
}

// A list override's own levels (a list that starts elsewhere or is formatted
// apart from its list) cannot be carried: the save names them by their words.
TEST(RtfTableWords, AListOverridesOwnLevelsAreNamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("override.rtf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
            "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
            "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}}"
            "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
            "{\\listoverride\\listid7\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls2}}"
            "\\pard\\ls1\\fi-360\\li720 One\\par\\pard\\ls2\\fi-360\\li720 Five\\par}");
    f.close();
    RichTextBox box;
    QString error;
    ASSERT_TRUE(box.LoadFile(path, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    const QString named = box.unkeptParts().join(u',');
    EXPECT_TRUE(named.contains(QLatin1String("\\lfolevel"))) << named.toStdString();
    EXPECT_TRUE(named.contains(QLatin1String("\\listoverridestartat"))) << named.toStdString();
    // The plain override and the list's own words name nothing.
    EXPECT_FALSE(named.contains(QLatin1String("listoverridecount"))) << named.toStdString();
    EXPECT_FALSE(named.contains(QLatin1String("listtemplateid"))) << named.toStdString();
}

// The languages of text copied from a German document into an English one: the
// copied text that had the German document's default language stays German, a
// French run and a French hidden note stay French, and the English document
// keeps its own default. No language word is named before a save.
TEST(RtfTableWords, CopiedTextKeepsItsLanguagesInAnotherDocument)
{
    QTemporaryDir dir;
    const auto write = [&dir](const QString& name, const QByteArray& rtf) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf);
        return path;
    };
    const QString german = write(QStringLiteral("german.rtf"),
                                 "{\\rtf1\\ansi\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                                 "\\pard Hallo Welt{\\v\\lang1036 une note}, {\\lang1036\\noproof bonjour}.\\par}");
    const QString english = write(QStringLiteral("english.rtf"),
                                  "{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                                  "\\pard English text.\\par}");
    RichTextBox from;
    QString error;
    ASSERT_TRUE(from.LoadFile(german, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    EXPECT_TRUE(from.unkeptParts().isEmpty()) << from.unkeptParts().join(u',').toStdString();
    from.selectAll();
    from.copy();
    RichTextBox to;
    ASSERT_TRUE(to.LoadFile(english, RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    to.moveCursor(QTextCursor::End);
    to.paste();
    const QString path = dir.filePath(QStringLiteral("saved.rtf"));
    ASSERT_TRUE(to.SaveFile(platform::FileWriter::UsersName(path), RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    const QString saved = QString::fromLatin1(readFile(path));
    EXPECT_TRUE(saved.startsWith(QLatin1String("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{"))) << saved.toStdString();

    QTextDocument read;
    ASSERT_TRUE(platform::RtfReader::read(saved.toLatin1(), &read).ok);
    QStringList runs;
    for (QTextBlock b = read.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            runs << it.fragment().text() + u'|' + it.fragment().charFormat().stringProperty(platform::rtf::Language);
    EXPECT_EQ(runs, (QStringList{QStringLiteral("English text.|"), QStringLiteral("Hallo Welt|\\lang1031"),
                                 QStringLiteral(",|\\lang1031"), QStringLiteral(" |\\lang1031"),
                                 QStringLiteral("bonjour|\\lang1036\\noproof"),
                                 QStringLiteral(".|\\lang1031")}))
        << saved.toStdString();
    // The hidden note is written in its own language.
    EXPECT_TRUE(saved.contains(QRegularExpression(QStringLiteral("\\{\\\\v[^{}]*\\\\lang1036[^{}]* une note\\}"))))
        << saved.toStdString();
}

// Rows kept on one page (\trkeep), given before or after their cells' edges,
// and a row kept with the next (\trkeepfollow) are saved kept so, unedited and
// after typing, each row as read; nothing is named for them.
TEST(RtfTableWords, RowsKeptOnOnePageStaySo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rows.rtf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                "\\trowd\\trkeep\\trkeepfollow\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row\r\n"
                "\\trowd\\cellx2000\\cellx4000\\trkeep\\pard\\intbl c\\cell d\\cell\\row\r\n"
                "\\trowd\\cellx2000\\cellx4000\\pard\\intbl e\\cell f\\cell\\row\r\n"
                "\\pard After.\\par}");
    }
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "unedited");
        QStringList named;
        const QString saved = roundTrip(file, typed ? typeAtStart : std::function<void(RichTextBox&)>(), &named);
        QStringList rows;
        static const QRegularExpression definition(QStringLiteral("\\\\trowd[^\\r\\n]*"));
        for (auto it = definition.globalMatch(saved); it.hasNext();) {
            const QString row = it.next().captured();
            QStringList keeping;
            static const QRegularExpression keep(QStringLiteral("\\\\trkeep(?:follow)?(?![a-z])"));
            for (auto k = keep.globalMatch(row); k.hasNext();)
                keeping << k.next().captured();
            keeping.sort();
            rows << keeping.join(QString());
        }
        EXPECT_EQ(rows, (QStringList{QStringLiteral("\\trkeep\\trkeepfollow"), QStringLiteral("\\trkeep"), QString()}))
            << saved.toStdString();
        EXPECT_TRUE(named.isEmpty()) << named.join(u',').toStdString();
    }
}

// Two fonts of one name with other families stay two fonts, the text of each
// in its own, unedited and after typing (typed text inside the second font's
// text takes the second); text the user gives another font loses the words.
TEST(RtfTableWords, TwoFontsOfOneNameStayTwo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("twice.rtf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fprq2 Courier;}{\\f1\\fmodern\\fprq1 Courier;}"
                "{\\f2\\fswiss\\fprq2 Arial;}}\r\n\\pard\\f0 Serif {\\f1 mono} text {\\f2 sans}.\\par}");
    }
    // The font table's entry the last \fN before `text` names: "Courier\froman\fprq2".
    const auto fontOf = [](const QString& saved, const QString& text) {
        const QMap<int, Font> fonts = fontTable(saved);
        const qsizetype body = saved.indexOf(QLatin1String("\\viewkind"));
        const qsizetype at = saved.indexOf(text, body);
        static const QRegularExpression number(QStringLiteral("\\\\f(\\d+)(?![a-z\\d])"));
        int font = 0;
        for (auto it = number.globalMatch(saved.mid(body, at - body)); it.hasNext();)
            font = it.next().captured(1).toInt();
        return fonts.value(font).name + fonts.value(font).words;
    };
    const auto typeInMono = [](RichTextBox& box) {
        QTextCursor at = box.document()->find(QStringLiteral("mono"));
        at.setPosition(at.selectionStart() + 2);
        box.setTextCursor(at);
        box.insertPlainText(QStringLiteral("typed"));
    };
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "unedited");
        QStringList named;
        const QString saved = roundTrip(file, typed ? std::function<void(RichTextBox&)>(typeInMono)
                                                    : std::function<void(RichTextBox&)>(), &named);
        EXPECT_EQ(fontOf(saved, QStringLiteral("Serif")), QStringLiteral("Courier\\froman\\fprq2")) << saved.toStdString();
        EXPECT_EQ(fontOf(saved, typed ? QStringLiteral("motypedno") : QStringLiteral("mono")),
                  QStringLiteral("Courier\\fmodern\\fprq1")) << saved.toStdString();
        EXPECT_EQ(fontOf(saved, QStringLiteral("sans")), QStringLiteral("Arial\\fswiss\\fprq2")) << saved.toStdString();
        EXPECT_TRUE(named.isEmpty()) << named.join(u',').toStdString();
    }
    QStringList named;
    const QString saved = roundTrip(
        file,
        [](RichTextBox& box) {
            QTextCursor at = box.document()->find(QStringLiteral("mono"));
            QTextCharFormat arial;
            arial.setFontFamilies({QStringLiteral("Arial")});
            at.mergeCharFormat(arial);
        },
        &named);
    EXPECT_EQ(fontOf(saved, QStringLiteral("mono")), QStringLiteral("Arial\\fswiss\\fprq2")) << saved.toStdString();
}

// Colour table entries with theme words and no red, green and blue ("auto" of a
// theme): the text, a highlight, a cell's border and a footnote in them come back
// in an entry with those words and no colour, unedited and after typing; the
// entry the file gave as plain auto stays auto. Nothing is named for them.
TEST(RtfTableWords, AutoColoursKeepTheirThemeWords)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("auto.rtf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                "{\\colortbl;\\red255\\green0\\blue0;\\ctextone;\\cmaindarkone\\ctint255\\cshade255;;}\r\n"
                "\\pard Plain {\\cf1 red} {\\cf2 text one} {\\cf3 dark one} {\\cf4 plain auto} "
                "{\\highlight3 lit} and a note{\\super\\chftn{\\footnote\\pard{\\super\\chftn}{\\cf2 Note text.}}}.\\par\r\n"
                "\\trowd\\clbrdrt\\brdrs\\brdrw10\\brdrcf3\\cellx3000\\pard\\intbl Bordered cell\\cell\\row\r\n"
                "\\pard After.\\par}");
    }
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "unedited");
        QStringList named;
        const QString saved = roundTrip(file, typed ? typeAtStart : std::function<void(RichTextBox&)>(), &named);
        EXPECT_EQ(colourBefore(saved, QStringLiteral("cf"), QStringLiteral("red")), QStringLiteral("#ff0000"));
        EXPECT_EQ(colourBefore(saved, QStringLiteral("cf"), QStringLiteral("text one")), QStringLiteral("\\ctextone"))
            << saved.toStdString();
        EXPECT_EQ(colourBefore(saved, QStringLiteral("cf"), QStringLiteral("dark one")),
                  QStringLiteral("\\cmaindarkone\\ctint255\\cshade255"));
        EXPECT_EQ(colourBefore(saved, QStringLiteral("cf"), QStringLiteral("plain auto")), QStringLiteral("(entry 0)"));
        EXPECT_EQ(colourBefore(saved, QStringLiteral("(?:highlight|cb|chcbpat)"), QStringLiteral("lit")),
                  QStringLiteral("\\cmaindarkone\\ctint255\\cshade255"));
        EXPECT_EQ(colourBefore(saved, QStringLiteral("cf"), QStringLiteral("Note text.")), QStringLiteral("\\ctextone"));
        EXPECT_EQ(colourBefore(saved, QStringLiteral("brdrcf"), QStringLiteral("Bordered cell")),
                  QStringLiteral("\\cmaindarkone\\ctint255\\cshade255"));
        EXPECT_TRUE(named.isEmpty()) << named.join(u',').toStdString();
    }
}

// Fonts of other scripts: each comes back with its own character set (and code
// page), two of one name with other character sets stay two, the text in each
// reads back as the same characters (typed text too), and a Symbol font's
// characters are the bytes they were; unedited and after typing inside the
// Cyrillic and at the start. Nothing is named for them.
TEST(RtfTableWords, FontsKeepTheirCharacterSets)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("scripts.rtf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}"
                "{\\f1\\froman\\fcharset204\\fprq2 Times New Roman;}{\\f2\\fswiss\\fcharset161\\cpg1253\\fprq2 Arial;}"
                "{\\f3\\fnil\\fcharset128\\fprq1 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}{\\f4\\ftech\\fcharset2 Symbol;}}\r\n"
                "\\pard\\f0 Caf\\'e9 {\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2} {\\f2 \\'c1\\'e5\\'e9\\'e1} "
                "{\\f3 \\'93\\'fa\\'96\\'7b} {\\f4 a\\'b7} end"
                "{\\super\\chftn{\\footnote\\pard{\\super\\chftn}{\\f1 \\'c4\\'e0}}}.\\par}");
    }
    QTextDocument original;
    ASSERT_TRUE(platform::RtfReader::read(readFile(file), &original).ok);
    const QString text = original.toPlainText().trimmed();
    ASSERT_EQ(text, QString::fromUtf8("Café Привет Αεια 日本 a• end."));
    // The font table's entry the last \fN before `text` names, without its number.
    const auto fontOf = [](const QString& saved, const QString& text) {
        const qsizetype body = saved.indexOf(QLatin1String("\\viewkind"));
        const qsizetype at = saved.indexOf(text, body);
        if (at < 0)
            return QStringLiteral("(no text %1)").arg(text);
        static const QRegularExpression number(QStringLiteral("\\\\f(\\d+)(?![a-z\\d])"));
        QString font = QStringLiteral("0");
        for (auto it = number.globalMatch(saved.mid(body, at - body)); it.hasNext();)
            font = it.next().captured(1);
        const qsizetype entry = saved.indexOf(QStringLiteral("{\\f%1\\").arg(font));
        return entry < 0 ? QStringLiteral("(no font %1)").arg(font)
                         : groupAt(saved, entry).mid(3 + font.size()).chopped(2);
    };
    const auto typeInCyrillic = [](RichTextBox& box) {
        QTextCursor at = box.document()->find(QString::fromUtf8("Привет"));
        at.setPosition(at.selectionStart() + 2);
        box.setTextCursor(at);
        box.insertPlainText(QString::fromUtf8("жé"));
        typeAtStart(box);
    };
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "unedited");
        QStringList named;
        const QString saved = roundTrip(file, typed ? std::function<void(RichTextBox&)>(typeInCyrillic)
                                                    : std::function<void(RichTextBox&)>(), &named);
        EXPECT_EQ(fontOf(saved, QStringLiteral("Caf")), QStringLiteral("\\froman\\fprq2\\fcharset0 Times New Roman"))
            << saved.toStdString();
        const QString cyrillic = typed ? QStringLiteral("\\u1055?\\u1088?\\u1078?\\u233?") : QStringLiteral("\\u1055?\\u1088?");
        EXPECT_EQ(fontOf(saved, cyrillic), QStringLiteral("\\froman\\fprq2\\fcharset204 Times New Roman"))
            << saved.toStdString();
        EXPECT_EQ(fontOf(saved, QStringLiteral("\\u913?")), QStringLiteral("\\fswiss\\fprq2\\fcharset161\\cpg1253 Arial"));
        EXPECT_EQ(fontOf(saved, QStringLiteral("\\u26085?")),
                  QStringLiteral("\\fnil\\fprq1\\fcharset128\\u-211?\\u-205? \\u26126?\\u26397?"));
        EXPECT_EQ(fontOf(saved, QStringLiteral("a\\'b7")), QStringLiteral("\\ftech\\fcharset2 Symbol"));
        // The footnote's Cyrillic is in the Cyrillic font too.
        EXPECT_EQ(fontOf(saved, QStringLiteral("\\u1044?\\u1072?")), QStringLiteral("\\froman\\fprq2\\fcharset204 Times New Roman"))
            << saved.toStdString();
        EXPECT_TRUE(named.isEmpty()) << named.join(u',').toStdString();
        QTextDocument again;
        ASSERT_TRUE(platform::RtfReader::read(saved.toLatin1(), &again).ok);
        EXPECT_EQ(again.toPlainText().trimmed(),
                  typed ? QString::fromUtf8("Typed Café Пржéивет Αεια 日本 a• end.") : text);
    }
}

// Every font of a save's table is named, the Symbol font of the save's own
// bullets too: a bulleted list the user makes, and one read with the file's
// Symbol font for its bullets; the bullets are that font's.
TEST(RtfTableWords, TheBulletsFontIsNamed)
{
    QTemporaryDir dir;
    const auto bulletTyped = [](RichTextBox& box) {
        QTextCursor at(box.document());
        at.movePosition(QTextCursor::End);
        at.insertBlock();
        at.insertText(QStringLiteral("Made a bullet"));
        box.setTextCursor(at);
        box.setSelBullet(true);
    };
    for (const QString& file : {rtftest::fixture(QStringLiteral("lo_list_labels.rtf")), themedDocument(dir)}) {
        SCOPED_TRACE(file.toStdString());
        QStringList named;
        const QString saved = roundTrip(file, bulletTyped, &named);
        const QString table = groupAt(saved, saved.indexOf(QLatin1String("{\\fonttbl")));
        QMap<int, QString> names;
        const QMap<int, Font> fonts = fontTable(saved);
        for (auto it = fonts.cbegin(); it != fonts.cend(); ++it)
            names.insert(it.key(), it->name);
        EXPECT_EQ(names.size(), table.count(QRegularExpression(QStringLiteral("\\{\\\\f\\d")))) << table.toStdString();
        ASSERT_FALSE(names.isEmpty()) << table.toStdString();
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            EXPECT_FALSE(it.value().isEmpty()) << "font " << it.key() << " of " << table.toStdString();
        // The bullet of the item made is drawn in the Symbol font.
        const qsizetype item = saved.indexOf(QLatin1String("Made a bullet"));
        const qsizetype pn = saved.lastIndexOf(QLatin1String("\\pnf"), item);
        ASSERT_GT(pn, 0) << saved.toStdString();
        EXPECT_EQ(names.value(QStringView(saved).mid(pn + 4).toString().section(u'\\', 0, 0).toInt()), QStringLiteral("Symbol"))
            << saved.toStdString();
    }
}
