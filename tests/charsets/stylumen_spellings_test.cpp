// Style sheets whose bytes are all characters of the charset their @charset rule names,
// though the charset's converter would write their text in other bytes: ISO-2022-JP with
// runs in JIS-Roman ("ESC ( J", where "\" is the yen sign and "~" the overline; one left
// open across line ends), half-width katakana ("ESC ( I") and the 1978 set ("ESC $ @");
// Shift_JIS with NEC's row 13 and the IBM rows' codes. A browser reads them, and so must
// Stylumen: open them in its real window, take letters typed into a rule, and save them
// with every line the edit did not touch byte for byte and the edited one in the charset
// (iconv reads the file back as the sheet plus what was typed). Reopened and saved unedited,
// the file does not change. The sheets are laid out as Stylumen writes every sheet, so that
// its lines are the file's lines.
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/messagebox.h"
#include "stylesheet/frmstylumenor.h"
#include "stylesheet/stylesheetmodel.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/charsetpages.h"
#include "tests/support/iconv.h"
#include "tests/support/property.h"
#include "tests/support/translations.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A rule as Stylumen lays it out.
QByteArray rule(const QByteArray& selector, const QByteArray& body)
{
    return selector + "\r\n\t{\r\n\t\t" + body + "\r\n\t}\r\n";
}

struct Sheet {
    const char* name;
    QByteArray bytes;
    const char* readAs;       // iconv's name of the charset, as browsers read it
    QString shown;            // text the sheet must show as read
    QString typed;            // letters typed into p.lead's font name
    bool sevenBit;            // every byte of the file below 0x80
};

std::vector<Sheet> sheets()
{
    const QByteArray kanji = *testenv::iconv(QStringLiteral("\u6F22\u5B57").toUtf8(), QStringLiteral("UTF-8"),
                                             QStringLiteral("ISO-2022-JP"));
    QByteArray old = kanji;
    old.replace("\x1B$B", "\x1B$@");
    const QByteArray iso = "@charset \"ISO-2022-JP\";\r\n"
                           + rule("body", "font-family: \"" + kanji + "\"")
                           + rule("p.lead", "font-family: \"Lead\"; content: \"price \x1B(J100\\~\x1B(B yen\";")
                           + rule("p.old", "content: \"old " + old + " set\"")
                           + rule("p.kana", "content: \"kana \x1B(I6E\x1B(B end\"")
                           // A JIS-Roman run left open across line ends: "\" and "~" of
                           // the lines after read as the yen sign and the overline.
                           + rule("p.open", "content: \"\x1B(J100\\\"")
                           + rule("p.yen\\~\x1B(B", "content: \"back \\\\ slash\"") + "\r\n";
    const QByteArray sjis = "@charset \"Shift_JIS\";\r\n"
                            + rule("body", "font-family: \"\x82\xA0\"")
                            + rule("p.lead", "font-family: \"Lead\";")
                            + rule("p.nec", "content: \"nec \x87\x40\x87\x54 ibm \xED\x40\xFA\x40\xFA\x5C end\"") + "\r\n";
    return {
        {"Iso2022JpOfEveryEscapeForm", iso, "ISO-2022-JP-3",
         QStringLiteral("price 100\u00A5\u203E yen|old \u6F22\u5B57 set|kana \uFF76\uFF85 end|100\u00A5\"|"
                        "p.yen\u00A5\u203E\r\n|back \\\\ slash"),
         QStringLiteral("\u30C6\u30B9\u30C8\uFF76\u00A5"), true},
        {"ShiftJisOfNecAndIbmCodes", sjis, "WINDOWS-31J",
         QStringLiteral("nec \u2460\u2160 ibm \u7E8A\u2170\u7E8A end"), QStringLiteral("\u30C6\u30B9\u30C8"), false},
    };
}

// Printed as its name, in the failures' "where GetParam() = ...".
void PrintTo(const Sheet& sheet, std::ostream* out) { *out << sheet.name; }

// The file Stylumen saved: every line but the edited one (p.lead's declarations) as
// `original` has it, byte for byte, and read back by iconv the text `expected`. (Stylumen
// writes a rebuilt rule's declarations parted by "; ", and reads a rule trimmed of
// blanks: line ends are compared without the blanks before them; the fixtures' edited
// rules end in ";".)
void expectKept(const QByteArray& original, const QByteArray& saved, const QString& expected, const QString& readAs)
{
    const QList<QByteArray> before = original.split('\n');
    const QList<QByteArray> after = saved.split('\n');
    ASSERT_EQ(after.size(), before.size()) << saved.toStdString();
    int edited = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i].contains("\"Lead\"")) {
            ++edited;
            continue;
        }
        EXPECT_EQ(after[i].toHex(' ').toStdString(), before[i].toHex(' ').toStdString()) << "line " << i + 1;
    }
    ASSERT_EQ(edited, 1);
    const std::optional<QByteArray> back = testenv::iconv(saved, readAs, QStringLiteral("UTF-8"));
    ASSERT_TRUE(back.has_value()) << "iconv refuses the file saved: " << saved.toHex(' ').toStdString();
    static const QRegularExpression blanksAtEnd(QStringLiteral(" +\r\n"));
    EXPECT_EQ(QString::fromUtf8(*back).replace(blanksAtEnd, QStringLiteral("\r\n")).toStdString(),
              QString(expected).replace(blanksAtEnd, QStringLiteral("\r\n")).toStdString());
}

// Stylumen's real window, its questions and messages heard.
class StylumenWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::setMessageHook([this](const platform::MessageRequest& request) {
            said.append(request.text);
            return platform::MsgAnswer::No;
        });
        platform::CharsetQuestion::setHook([this](const QString& question) -> std::optional<QByteArray> {
            said.append(question);
            return std::nullopt;
        });
    }
    void TearDown() override
    {
        if (window) {
            window->model().ruleChanged = window->model().fileChanged = false;
            window.reset();
        }
        platform::setMessageHook([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unexpected message box: " << r.text.toStdString();
            return platform::MsgAnswer::Cancel;
        });
        testenv::failOnCharsetQuestion();
    }
    void open(const QString& path)
    {
        if (window)
            window->model().ruleChanged = window->model().fileChanged = false;
        window = std::make_unique<frmStylumenor>(dir.path());
        window->openDialog = [path](QWidget*) { return path; };
        window->saveDialog = [](QWidget*) { return QString(); };
        window->findChild<QAction*>(QStringLiteral("mnuOpen"))->trigger();
    }
    // Clicks rule `rule` in the class list and types at the end of its font name, before
    // the closing quote, through the field's input method.
    void type(const QString& text, const QString& rule = QStringLiteral("p.lead"))
    {
        auto* list = window->findChild<QListWidget*>(QStringLiteral("lsvClasses"));
        const QList<QListWidgetItem*> found = list->findItems(rule, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << "no rule " << rule.toStdString() << " in the list";
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        auto* field = window->findChild<QLineEdit*>(QStringLiteral("cFontFamily"));
        ASSERT_NE(field, nullptr);
        const qsizetype quote = field->text().lastIndexOf(QLatin1Char('"'));
        ASSERT_GT(quote, 0) << field->text().toStdString();
        field->setFocus();
        field->setCursorPosition(int(quote));
        testenv::typeThroughInputMethod(field, text);
        ASSERT_TRUE(field->text().contains(text)) << "the typing did not reach the field";
    }

    QTemporaryDir dir;
    QStringList said;
    std::unique_ptr<frmStylumenor> window;
};

class StylumenSpellings : public StylumenWindow, public ::testing::WithParamInterface<Sheet> {};

TEST_P(StylumenSpellings, TheSheetIsEditedAndSavedKeepingTheBytesOfWhatWasNotEdited)
{
    const Sheet& sheet = GetParam();
    const QString readAs = QString::fromLatin1(sheet.readAs);
    const std::optional<QByteArray> asRead = testenv::iconv(sheet.bytes, readAs, QStringLiteral("UTF-8"));
    ASSERT_TRUE(asRead.has_value()) << "iconv does not read the fixture";
    const QString text = QString::fromUtf8(*asRead);
    for (const QString& piece : sheet.shown.split(u'|'))
        ASSERT_TRUE(text.contains(piece)) << "the fixture is not what it means to be: " << text.toStdString();
    const QString path = dir.filePath(QStringLiteral("spelled.css"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(sheet.bytes) == sheet.bytes.size());
    }

    open(path);
    ASSERT_TRUE(said.isEmpty()) << said.join(u'|').toStdString();
    ASSERT_EQ(window->model().Mfilename, path) << "not opened";
    const QString shown = window->model().sheetText();
    for (const QString& piece : sheet.shown.split(u'|'))
        EXPECT_TRUE(shown.contains(piece)) << piece.toStdString() << " not in " << shown.toStdString();

    type(sheet.typed);
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_TRUE(said.isEmpty()) << said.join(u'|').toStdString();
    const QByteArray saved = readFile(path);
    if (sheet.sevenBit) {
        EXPECT_TRUE(std::none_of(saved.begin(), saved.end(), [](char b) { return uchar(b) >= 0x80; }))
            << "8-bit bytes (UTF-8?) in " << saved.toHex(' ').toStdString();
    }
    QString expected = text;
    expected.replace(QStringLiteral("\"Lead\""), QStringLiteral("\"Lead%1\"").arg(sheet.typed));
    expectKept(sheet.bytes, saved, expected, readAs);

    // Reopened and saved unedited: still so.
    open(path);
    ASSERT_EQ(window->model().Mfilename, path) << "not opened again: " << said.join(u'|').toStdString();
    ASSERT_TRUE(window->mnuSave_Click());
    EXPECT_TRUE(said.isEmpty()) << said.join(u'|').toStdString();
    expectKept(sheet.bytes, readFile(path), expected, readAs);
}

INSTANTIATE_TEST_SUITE_P(Sheets, StylumenSpellings, ::testing::ValuesIn(sheets()),
                         [](const ::testing::TestParamInfo<Sheet>& info) { return std::string(info.param.name); });

// Generated sheets of a translation's lines, one rule each, in one of the ten charsets,
// with spellings the converter would not write put in (ISO-2022-JP's JIS-Roman, half-width
// katakana and 1978-set runs, one JIS-Roman run left open across line ends; Shift_JIS's
// NEC and IBM codes): letters typed into rules, saved, reopened and saved unedited, in any
// order. After every save every line but the edited rules' declarations is as the file had
// it, byte for byte (the blank that ends a rule's line after an edit's save included), and
// iconv reads the file as the sheet plus exactly what was typed.
TEST_F(StylumenWindow, GeneratedSheetsKeepTheirBytesThroughEditsSavesAndReopening)
{
    testenv::checkSequences(12, [&] {
        const auto& charset = testenv::kTranslationCharsets[*rc::gen::inRange<size_t>(
            0, std::size(testenv::kTranslationCharsets))];
        const QByteArray name(charset.charset);
        const QString readAs = name == "ISO-2022-JP" ? QStringLiteral("ISO-2022-JP-3")
                               : name == "Shift_JIS" ? QStringLiteral("WINDOWS-31J")
                                                     : QString::fromLatin1(name);
        std::vector<QByteArray> spellings = {QByteArray()};
        if (name == "ISO-2022-JP")
            spellings = {{}, "[\x1B(J\\~\x1B(B]", "[\x1B(I6E\x1B(B]", "[\x1B$@4A;z\x1B(B]", "[\x1B(J100\\"};
        else if (name == "Shift_JIS")
            spellings = {{}, "\xED\x40", "\x87\x90", "\xFA\x5C"};
        const QStringList& lines = testenv::translationLines(charset.language);
        RC_ASSERT(!lines.isEmpty());
        const int rules = *rc::gen::inRange(1, 60);
        const qsizetype from = *rc::gen::inRange<qsizetype>(0, lines.size());
        // Letters of the translation, none that CSS reads otherwise inside a string.
        const auto plain = [](QString text) {
            static const QRegularExpression special(QStringLiteral("[\"\\\\{};~\\s]"));
            return text.remove(special);
        };
        QByteArray sheet = "@charset \"" + name + "\";\r\n";
        std::vector<QString> fonts;
        std::vector<bool> leftOpen; // the rule's run is left open
        bool runOpen = false;
        for (int k = 0; k < rules; ++k) {
            const QString font = QStringLiteral("%1 %2").arg(k).arg(plain(lines[(from + k) % lines.size()]).left(30));
            const std::optional<QByteArray> fontBytes =
                testenv::iconv(font.toUtf8(), QStringLiteral("UTF-8"), QString::fromLatin1(name));
            RC_ASSERT(fontBytes.has_value());
            QByteArray spelling = *rc::gen::elementOf(spellings);
            // One run left open at a time: the next rule's letters close it.
            if (spelling.endsWith('\\') && runOpen)
                spelling.clear();
            runOpen = spelling.endsWith('\\');
            fonts.push_back(font);
            leftOpen.push_back(runOpen);
            sheet += rule("p.r" + QByteArray::number(k),
                          "font-family: \"" + *fontBytes + "\"; content: \"c" + spelling + "\";");
        }
        sheet += "\r\n";
        const std::optional<QByteArray> asRead = testenv::iconv(sheet, readAs, QStringLiteral("UTF-8"));
        RC_ASSERT(asRead.has_value());
        QString expected = QString::fromUtf8(*asRead);
        const QString path = dir.filePath(QStringLiteral("generated.css"));
        {
            QFile file(path);
            RC_ASSERT(file.open(QIODevice::WriteOnly) && file.write(sheet) == sheet.size());
        }
        RC_LOG() << name.toStdString() << ", " << rules << " rules from line " << from << "\n";
        said.clear();
        open(path);
        RC_ASSERT(said.isEmpty());
        RC_ASSERT(window->model().Mfilename == path);
        QByteArray before = sheet;
        const int steps = *rc::gen::inRange(1, 5);
        for (int step = 0; step < steps; ++step) {
            std::vector<int> edited;
            if (*rc::gen::weightedElement<bool>({{3, true}, {1, false}})) {
                // Not the rule whose run is left open: its line's bytes carry the run on.
                const int k = *rc::gen::inRange(0, rules);
                RC_PRE(!leftOpen[size_t(k)]);
                const QString& line = lines[*rc::gen::inRange<qsizetype>(0, lines.size())];
                QString typed = plain(line).left(2);
                if (name == "ISO-2022-JP" && *rc::gen::arbitrary<bool>())
                    typed += QStringLiteral("\uFF76\u00A5");
                RC_PRE(!typed.isEmpty());
                RC_LOG() << "type \"" << typed.toStdString() << "\" into p.r" << k << ", Save\n";
                type(typed, QStringLiteral("p.r%1").arg(k));
                const QString font = fonts[size_t(k)];
                expected.replace(QStringLiteral("\"%1\"").arg(font), QStringLiteral("\"%1%2\"").arg(font, typed));
                fonts[size_t(k)] = font + typed;
                edited.push_back(k);
            } else {
                RC_LOG() << "reopen, Save\n";
                open(path);
                RC_ASSERT(window->model().Mfilename == path);
            }
            RC_ASSERT(window->mnuSave_Click());
            RC_ASSERT(said.isEmpty());
            const QByteArray saved = readFile(path);
            const QList<QByteArray> was = before.split('\n');
            const QList<QByteArray> now = saved.split('\n');
            RC_ASSERT(now.size() == was.size());
            for (qsizetype i = 0; i < was.size(); ++i) {
                const bool editedLine = std::any_of(edited.begin(), edited.end(), [&](int k) {
                    return i > 0 && was[i - 1].startsWith("\t{") && was[i - 2] == "p.r" + QByteArray::number(k) + "\r";
                });
                if (!editedLine && now[i] != was[i])
                    RC_FAIL("line " + std::to_string(i + 1) + " changed: " + was[i].toHex(' ').toStdString() + " -> "
                            + now[i].toHex(' ').toStdString());
            }
            const std::optional<QByteArray> back = testenv::iconv(saved, readAs, QStringLiteral("UTF-8"));
            RC_ASSERT(back.has_value());
            static const QRegularExpression blanksAtEnd(QStringLiteral(" +\r\n"));
            RC_ASSERT(QString::fromUtf8(*back).replace(blanksAtEnd, QStringLiteral("\r\n"))
                      == QString(expected).replace(blanksAtEnd, QStringLiteral("\r\n")));
            before = saved;
        }
    });
}

} // namespace
