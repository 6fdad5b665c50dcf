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
// writes a rebuilt rule's declarations each followed by "; ", and reads a rule trimmed of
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

class StylumenSpellings : public ::testing::TestWithParam<Sheet> {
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
    // Clicks p.lead in the class list and types at the end of its font name, before the
    // closing quote, through the field's input method.
    void type(const QString& text)
    {
        auto* list = window->findChild<QListWidget*>(QStringLiteral("lsvClasses"));
        const QList<QListWidgetItem*> found = list->findItems(QStringLiteral("p.lead"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << "no rule p.lead in the list";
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

} // namespace
