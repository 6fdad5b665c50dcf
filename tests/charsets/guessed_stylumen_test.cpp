// Stylumen's cells of the guessed-charset table (guessedtable.h): the sheets × the eight
// charsets, through the user's whole sequence there: Open, Save unedited, type letters of
// the charset into the first font name, Save (answering the charset question as the cell
// says), type a letter the charset lacks, Save, Ctrl+Z in the field, Save, reopen, Save
// unedited.
//
// Stylumen writes a sheet from its class list, each rule laid out over lines of its own,
// at every save: no sheet it saves comes back byte for byte. So the file is read back by
// iconv and its rules (selectors and declarations, as Stylumen's reader and a browser's
// read them alike) are compared with those of the original plus exactly the edits. A
// sheet declares its charset only by an @charset rule at its very start: the places
// "late" and "only in the XML declaration" are a page's. Stylumen has no Undo command of
// its own; the user's undo is the field's Ctrl+Z.
#include "tests/charsets/guessedtable.h"

#include "platform/core/charsets.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/messagebox.h"
#include "stylesheet/frmstylumenor.h"
#include "stylesheet/stylesheetmodel.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/charsetpages.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace guessedtable {
namespace {

struct SheetCell {
    Place place = Place::Start;
    const Charset* charset = nullptr;
    Answer answer = Answer::NotAsked;
};

std::vector<SheetCell> sheetCells()
{
    std::vector<SheetCell> out;
    for (Place place : {Place::Start, Place::None, Place::Stray})
        for (const Charset& charset : kCharsets) {
            if (place != Place::None) {
                out.push_back({place, &charset, Answer::NotAsked});
                continue;
            }
            for (Answer answer : {Answer::Named, Answer::Other, Answer::Windows1252, Answer::Cancel})
                out.push_back({place, &charset, answer});
        }
    return out;
}

std::string sheetCellName(const ::testing::TestParamInfo<SheetCell>& info)
{
    static const char* const kPlaces[] = {"Start", "Late", "XmlOnly", "None", "Stray"};
    static const char* const kAnswers[] = {"", "_Named", "_Other", "_Windows1252", "_Cancel"};
    std::string name = std::string("Stylumen_Sheet_") + kPlaces[int(info.param.place)] + "_" + info.param.charset->name +
                       kAnswers[int(info.param.answer)];
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            c = '_';
    return name;
}

// Printed as its name, in the failures' "where GetParam() = ...".
void PrintTo(const SheetCell& cell, std::ostream* out)
{
    *out << sheetCellName(::testing::TestParamInfo<SheetCell>(cell, 0));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The rules of a sheet's text as Stylumen reads them: each selector and its body, white
// space made one blank.
QStringList rulesOf(const QString& text)
{
    QStringList out;
    const StyleSheetModel::ReadResult read = StyleSheetModel::parse(text);
    out << QStringLiteral("head: ") + read.header.simplified();
    for (const ClassEntry& entry : read.entries)
        out << entry.name.simplified() + QStringLiteral(" { ") + entry.body.simplified() + QStringLiteral(" }");
    out << QStringLiteral("tail: ") + read.trailer.simplified();
    return out;
}

class StylumenSheets : public ::testing::TestWithParam<SheetCell> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::setMessageHook([this](const platform::MessageRequest& request) {
            said.append(request);
            const bool yesNo = request.buttons == platform::MsgButtons::YesNo
                               || request.buttons == platform::MsgButtons::YesNoCancel;
            return yesNo ? platform::MsgAnswer::No : platform::MsgAnswer::Ok;
        });
        const SheetCell cell = GetParam();
        platform::CharsetQuestion::setHook([this, cell](const QString& question) -> std::optional<QByteArray> {
            asked.append(question);
            switch (cell.answer) {
            case Answer::Named: return platform::Charsets::encodingForLabel(cell.charset->name);
            case Answer::Other: return platform::Charsets::encodingForLabel(cell.charset->other);
            case Answer::Windows1252: return QByteArray("windows-1252");
            case Answer::Cancel: return std::nullopt;
            case Answer::NotAsked: break;
            }
            ADD_FAILURE() << "asked which charset the sheet is in, though it declares it";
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
    void save() { window->mnuSave_Click(); }
    QLineEdit* font() { return window->findChild<QLineEdit*>(QStringLiteral("cFontFamily")); }
    // Clicks the rule p.lead in the class list, then types at the end of its font name
    // (before the closing quote) through the field's input method.
    void type(const QString& text)
    {
        auto* list = window->findChild<QListWidget*>(QStringLiteral("lsvClasses"));
        const QList<QListWidgetItem*> found = list->findItems(QStringLiteral("p.lead"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << "no rule p.lead in the list";
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        QLineEdit* field = font();
        ASSERT_NE(field, nullptr);
        const qsizetype quote = field->text().lastIndexOf(QLatin1Char('"'));
        ASSERT_GT(quote, 0) << field->text().toStdString();
        field->setFocus();
        field->setCursorPosition(int(quote));
        testenv::typeThroughInputMethod(field, text);
        ASSERT_TRUE(field->text().contains(text)) << "the typing did not reach the field";
    }
    void undo() { QTest::keyClick(font(), Qt::Key_Z, Qt::ControlModifier); }
    int questionsSaid()
    {
        int count = 0;
        for (const platform::MessageRequest& request : std::as_const(said)) {
            if (request.buttons == platform::MsgButtons::YesNo)
                ++count;
            else
                ADD_FAILURE() << "unexpected message: " << request.text.toStdString();
        }
        said.clear();
        return count;
    }

    QTemporaryDir dir;
    QList<platform::MessageRequest> said;
    QStringList asked;
    std::unique_ptr<frmStylumenor> window;
};

TEST_P(StylumenSheets, TheWholeSequenceKeepsTheSheetInItsCharset)
{
    const SheetCell& cell = GetParam();
    const Charset& charset = *cell.charset;
    if (cell.place == Place::Stray && !*charset.stray)
        GTEST_SKIP() << "not applicable: every byte is one of " << charset.name << "'s letters, as a browser reads it";
    const std::optional<QByteArray> original = fileBytes(Kind::Sheet, cell.place, charset);
    ASSERT_TRUE(original.has_value()) << "iconv cannot write the fixture";
    const QString path = dir.filePath(QStringLiteral("guessed.css"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*original) == original->size());
    }
    const QString name = QString::fromLatin1(charset.name);
    // A Stray sheet's line of stray bytes keeps them; the rest is read in the charset.
    const auto rulesIn = [&](QByteArray bytes) {
        if (cell.place == Place::Stray) {
            const qsizetype at = bytes.indexOf(charset.stray);
            if (at < 0)
                return QStringList{QStringLiteral("<the stray bytes are gone>")};
            bytes.remove(at, qstrlen(charset.stray));
        }
        return rulesOf(readBack(bytes, name));
    };
    const auto rulesWith = [&](const QByteArray& typed) {
        return rulesOf(QString::fromUtf8(fileText(Kind::Sheet, cell.place, charset, typed)));
    };

    open(path);
    if (cell.place == Place::Stray && !said.isEmpty()) {
        // Refused with the reason, where the charset's converter would not give the bytes
        // back: what a save could not write again is never opened.
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].text.contains(QStringLiteral("not all characters of the charset it declares")))
            << said[0].text.toStdString();
        said.clear();
        EXPECT_NE(window->model().Mfilename, path);
        EXPECT_EQ(readFile(path).toHex(' '), original->toHex(' '));
        return;
    }
    ASSERT_EQ(window->model().Mfilename, path) << "not opened";
    if (cell.place == Place::Start)
        EXPECT_TRUE(window->model().sheetText().contains(QString::fromUtf8(charset.native)));

    save();
    EXPECT_TRUE(asked.isEmpty()) << "asked about the charset before any edit";
    EXPECT_EQ(questionsSaid(), 0);
    const QByteArray unedited = readFile(path);
    EXPECT_EQ(rulesIn(unedited), rulesWith({})) << "an unedited sheet keeps its rules, in its charset";

    // Letters of the charset: written in it once the charset is known.
    const QString typedIn = QString::fromUtf8(charset.typedIn);
    type(typedIn);
    if (cell.place == Place::None && cell.answer == Answer::Named && QByteArray(charset.name) == "ISO-2022-JP") {
        // Read as ASCII, the kanji's bytes hold quotes: the guessed rules are not the
        // sheet's, and an edit of them cannot go into it. Said, and nothing written.
        save();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].text.contains(QStringLiteral("rules are not the ones it has in iso-2022-jp")))
            << said[0].text.toStdString();
        said.clear();
        EXPECT_EQ(readFile(path).toHex(' '), unedited.toHex(' '));
        return;
    }
    save();
    EXPECT_EQ(asked.size(), cell.place == Place::None ? 1 : 0);
    asked.clear();
    const bool writesInCharset = cell.answer == Answer::NotAsked || cell.answer == Answer::Named;
    // Another charset or Windows-1252 lacks the letters typed: "save as UTF-8?", No.
    const bool asksUtf8 = cell.answer == Answer::Other || cell.answer == Answer::Windows1252;
    EXPECT_EQ(questionsSaid(), asksUtf8 ? 1 : 0);
    const QByteArray afterFirst = readFile(path);
    if (writesInCharset)
        EXPECT_EQ(rulesIn(afterFirst), rulesWith(typedIn.toUtf8()));
    else
        EXPECT_EQ(afterFirst.toHex(' '), unedited.toHex(' ')) << "written, though nothing may be";

    // A letter the charset lacks: "save as UTF-8?", answered No, writes nothing.
    type(QString::fromUtf8(charset.lacking));
    save();
    EXPECT_EQ(questionsSaid(), cell.answer == Answer::Cancel ? 0 : 1);
    if (cell.answer != Answer::Cancel) {
        EXPECT_TRUE(asked.isEmpty()) << "the answer does not hold";
    }
    asked.clear();
    EXPECT_EQ(readFile(path).toHex(' '), afterFirst.toHex(' '));

    // Ctrl+Z in the field takes the letter back: the save writes what the first did.
    undo();
    EXPECT_FALSE(font()->text().contains(QString::fromUtf8(charset.lacking))) << font()->text().toStdString();
    save();
    EXPECT_EQ(questionsSaid(), asksUtf8 ? 1 : 0);
    asked.clear();
    if (writesInCharset)
        EXPECT_EQ(rulesIn(readFile(path)), rulesWith(typedIn.toUtf8()));
    else
        EXPECT_EQ(readFile(path).toHex(' '), unedited.toHex(' '));

    // Reopened and saved unedited: nothing changes.
    const QByteArray before = readFile(path);
    open(path);
    ASSERT_EQ(window->model().Mfilename, path);
    if (cell.place == Place::Start)
        EXPECT_TRUE(window->model().sheetText().contains(QString::fromUtf8(charset.native)));
    save();
    if (cell.place == Place::None)
        EXPECT_EQ(readFile(path).toHex(' '), before.toHex(' ')) << "reopened by a guess and saved unedited";
    else
        EXPECT_EQ(rulesIn(readFile(path)), rulesIn(before)) << "reopened and saved unedited";
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(questionsSaid(), 0);
}

// A guessed sheet, its charset named, then a letter it lacks typed and "save as UTF-8?"
// answered Yes: the file is UTF-8 and says so by an @charset rule at its very start (as
// the question promises), so that a browser does not read it in the page's charset.
TEST_P(StylumenSheets, SavedAsUtf8ItDeclaresUtf8)
{
    const SheetCell& cell = GetParam();
    if (cell.place != Place::None || cell.answer != Answer::Named)
        GTEST_SKIP() << "not applicable: the sheet declares its charset, or the user does not name it";
    if (QByteArray(cell.charset->name) == "ISO-2022-JP")
        GTEST_SKIP() << "not applicable: its rules read otherwise as Windows-1252, so the edit is refused";
    const Charset& charset = *cell.charset;
    const std::optional<QByteArray> original = fileBytes(Kind::Sheet, cell.place, charset);
    ASSERT_TRUE(original.has_value()) << "iconv cannot write the fixture";
    const QString path = dir.filePath(QStringLiteral("guessed.css"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*original) == original->size());
    }
    open(path);
    type(QString::fromUtf8(charset.typedIn));
    save();
    EXPECT_EQ(asked.size(), 1);
    platform::setMessageHook([this](const platform::MessageRequest& request) {
        said.append(request);
        return request.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::Yes : platform::MsgAnswer::Ok;
    });
    type(QString::fromUtf8(charset.lacking));
    save();
    EXPECT_EQ(questionsSaid(), 1);
    const QByteArray saved = readFile(path);
    EXPECT_TRUE(saved.startsWith("@charset \"utf-8\";")) << saved.left(80).toStdString();
    const std::optional<QByteArray> utf8 = testenv::iconv(saved, QStringLiteral("UTF-8"), QStringLiteral("UTF-8"));
    ASSERT_TRUE(utf8.has_value()) << "not UTF-8";
    EXPECT_TRUE(QString::fromUtf8(saved).contains(QString::fromUtf8(charset.native) + QString::fromUtf8(charset.typedIn)
                                                  + QString::fromUtf8(charset.lacking)));
}

// A guessed sheet whose first selector the user renames to begin with an @charset rule
// naming the sheet's charset (the one place Stylumen takes text before the first rule),
// then types letters of it: the rule answers which charset the sheet is in, as its bytes
// read in it, so no question comes, and the file is the sheet in that charset declaring
// it, as a sheet declaring it from the start would be after the same typing.
TEST_P(StylumenSheets, ACharsetRuleTypedAnswersTheQuestion)
{
    const SheetCell& cell = GetParam();
    if (cell.place != Place::None || cell.answer != Answer::Named)
        GTEST_SKIP() << "not applicable: the sheet declares its charset, or the cell answers otherwise";
    if (QByteArray(cell.charset->name) == "ISO-2022-JP")
        GTEST_SKIP() << "not applicable: its rules read otherwise as Windows-1252, so the edit is refused";
    const Charset& charset = *cell.charset;
    const std::optional<QByteArray> original = fileBytes(Kind::Sheet, cell.place, charset);
    ASSERT_TRUE(original.has_value()) << "iconv cannot write the fixture";
    const QString path = dir.filePath(QStringLiteral("guessed.css"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*original) == original->size());
    }
    open(path);
    ASSERT_EQ(window->model().Mfilename, path) << "not opened";
    auto* list = window->findChild<QListWidget*>(QStringLiteral("lsvClasses"));
    const QList<QListWidgetItem*> first = list->findItems(QStringLiteral("body"), Qt::MatchExactly);
    ASSERT_EQ(first.size(), 1);
    const QString rule = QStringLiteral("@charset \"%1\";").arg(QString::fromLatin1(charset.name));
    first.first()->setText(rule + QStringLiteral(" body")); // the label edited, as the user commits it
    ASSERT_TRUE(window->model().sheetText().startsWith(rule)) << window->model().sheetText().left(80).toStdString();
    const QString typedIn = QString::fromUtf8(charset.typedIn);
    type(typedIn);
    save();
    EXPECT_TRUE(asked.isEmpty()) << "asked which charset the sheet is in, though the user declared it";
    EXPECT_EQ(questionsSaid(), 0);
    const QByteArray saved = readFile(path);
    EXPECT_TRUE(saved.startsWith(rule.toLatin1())) << saved.left(80).toStdString();
    EXPECT_EQ(rulesOf(readBack(saved, QString::fromLatin1(charset.name))),
              rulesOf(QString::fromUtf8(fileText(Kind::Sheet, Place::Start, charset, typedIn.toUtf8()))));
}

// The same with an @charset rule naming UTF-8, which the guessed sheet's bytes are not: the
// rule is no answer, so the question comes, saying why; the sheet is read in the charset
// named, and its rule names that charset, as the bytes written are in it.
TEST_P(StylumenSheets, ACharsetRuleTypedThatTheBytesDoNotFitIsAskedAboutAndNamesTheAnswer)
{
    const SheetCell& cell = GetParam();
    if (cell.place != Place::None || cell.answer != Answer::Named)
        GTEST_SKIP() << "not applicable: the sheet declares its charset, or the cell answers otherwise";
    if (QByteArray(cell.charset->name) == "ISO-2022-JP")
        GTEST_SKIP() << "not applicable: its rules read otherwise as Windows-1252, so the edit is refused";
    const Charset& charset = *cell.charset;
    const std::optional<QByteArray> original = fileBytes(Kind::Sheet, cell.place, charset);
    ASSERT_TRUE(original.has_value()) << "iconv cannot write the fixture";
    const QString path = dir.filePath(QStringLiteral("guessed.css"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*original) == original->size());
    }
    open(path);
    ASSERT_EQ(window->model().Mfilename, path) << "not opened";
    auto* list = window->findChild<QListWidget*>(QStringLiteral("lsvClasses"));
    const QList<QListWidgetItem*> first = list->findItems(QStringLiteral("body"), Qt::MatchExactly);
    ASSERT_EQ(first.size(), 1);
    const QString typedRule = QStringLiteral("@charset \"utf-8\";");
    first.first()->setText(typedRule + QStringLiteral(" body"));
    ASSERT_TRUE(window->model().sheetText().startsWith(typedRule)) << window->model().sheetText().left(80).toStdString();
    const QString typedIn = QString::fromUtf8(charset.typedIn);
    type(typedIn);
    save();
    ASSERT_EQ(asked.size(), 1) << "not asked which charset the sheet is in";
    EXPECT_TRUE(asked.first().contains(QStringLiteral("utf-8"))) << asked.first().toStdString();
    EXPECT_EQ(questionsSaid(), 0);
    const QByteArray answer = *platform::Charsets::encodingForLabel(charset.name);
    const QByteArray saved = readFile(path);
    EXPECT_TRUE(saved.startsWith("@charset \"" + answer + "\";")) << saved.left(80).toStdString();
    const QString expected = QString::fromUtf8(fileText(Kind::Sheet, Place::Start, charset, typedIn.toUtf8()))
                                 .replace(QString::fromLatin1(charset.name), QString::fromLatin1(answer));
    EXPECT_EQ(rulesOf(readBack(saved, QString::fromLatin1(charset.name))), rulesOf(expected));
}

INSTANTIATE_TEST_SUITE_P(Stylumen, StylumenSheets, ::testing::ValuesIn(sheetCells()), sheetCellName);

} // namespace
} // namespace guessedtable
