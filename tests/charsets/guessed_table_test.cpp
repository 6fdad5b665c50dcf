// The user's whole sequence over every cell of the guessed-charset table (guessedtable.h):
// unedited bytes are kept, typed text is written in the charset the file really is (or
// the one the user names for it), a letter it lacks never as raw bytes, Undo lands where
// the edit was, and every file reads back by iconv as the original plus exactly the edits.
#include "tests/charsets/guessedtable.h"

#include "platform/core/charsets.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/messagebox.h"
#include "tests/support/charsetanswers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace guessedtable {

std::ostream& operator<<(std::ostream& out, const Cell& cell)
{
    return out << cellName(::testing::TestParamInfo<Cell>(cell, 0));
}

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool asksYesOrNo(const platform::MessageRequest& request)
{
    return request.buttons == platform::MsgButtons::YesNo || request.buttons == platform::MsgButtons::YesNoCancel;
}

} // namespace


void GuessedTable::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    platform::setMessageHook([this](const platform::MessageRequest& request) {
        said.append(request);
        // "Save as UTF-8?" is answered No: nothing is written.
        return asksYesOrNo(request) ? platform::MsgAnswer::No : platform::MsgAnswer::Ok;
    });
    const Cell& cell = GetParam();
    platform::CharsetQuestion::setHook([this, cell](const QString& question) -> std::optional<QByteArray> {
        asked.append(question);
        switch (cell.answer) {
        case Answer::Named: return platform::Charsets::encodingForLabel(cell.charset->name);
        case Answer::Other: return platform::Charsets::encodingForLabel(cell.charset->other);
        case Answer::Windows1252: return QByteArray("windows-1252");
        case Answer::Cancel: return std::nullopt;
        case Answer::NotAsked: break;
        }
        ADD_FAILURE() << "asked which charset the file is in, though it declares it: " << question.toStdString();
        return std::nullopt;
    });
}

void GuessedTable::TearDown()
{
    driver.reset();
    platform::setMessageHook([](const platform::MessageRequest& r) {
        ADD_FAILURE() << "unexpected message box: " << r.title.toStdString() << ": " << r.text.toStdString();
        return platform::MsgAnswer::Cancel;
    });
    testenv::failOnCharsetQuestion();
}

int GuessedTable::questionsSaid()
{
    int count = 0;
    for (const platform::MessageRequest& request : std::as_const(said)) {
        if (asksYesOrNo(request))
            ++count;
        else
            ADD_FAILURE() << "unexpected message: " << request.text.toStdString();
    }
    said.clear();
    return count;
}


// What the file holds after a save of `typed` (UTF-8) at the typing place, as the cell's
// answer says it is written: nothing when it must stay as it was.
struct Expected {
    enum { Untouched, InCharset, Bytes } how = Untouched;
    QByteArray bytes; // Bytes: exactly these; Untouched: the file's bytes
    QString text;     // InCharset: read back in the file's charset (references resolved)
};

TEST_P(GuessedTable, TheWholeSequenceKeepsTheFileInItsCharset)
{
    const Cell& cell = GetParam();
    const Charset& charset = *cell.charset;
    const CellRule rule = cell.editor->rule(cell);
    if (rule.kind == CellRule::Kind::NotApplicable)
        GTEST_SKIP() << "not applicable: " << rule.reason.toStdString();
    if (cell.place == Place::Stray && !*charset.stray)
        GTEST_SKIP() << "not applicable: every byte is one of " << charset.name << "'s letters, as a browser reads it";
    if (cell.kind == Kind::Sheet && (cell.place == Place::Late || cell.place == Place::XmlOnly))
        GTEST_SKIP() << "not applicable: a sheet declares its charset only by an @charset rule at its very start";

    const std::optional<QByteArray> original = fileBytes(cell.kind, cell.place, charset);
    ASSERT_TRUE(original.has_value()) << "iconv cannot write the fixture";
    const QString path = dir.filePath(cell.kind == Kind::Page ? QStringLiteral("guessed.html") : QStringLiteral("guessed.css"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*original) == original->size());
    }
    driver = cell.editor->make(dir.path());
    ASSERT_TRUE(driver);
    const QString typedIn = QString::fromUtf8(charset.typedIn);
    const QString lacking = QString::fromUtf8(charset.lacking);

    driver->open(path);
    if (rule.kind == CellRule::Kind::Refused) {
        // Refused with the reason; typing and saving write nothing over it.
        bool told = false;
        for (const platform::MessageRequest& request : std::as_const(said))
            told = told || request.text.contains(rule.reason);
        EXPECT_TRUE(told) << "the editor does not say \"" << rule.reason.toStdString() << "\"";
        said.clear();
        driver->type(typedIn);
        driver->save();
        said.clear();
        EXPECT_EQ(readFile(path).toHex(' '), original->toHex(' ')) << "a refused file is written over";
        return;
    }
    const bool found = cell.place == Place::Start || cell.place == Place::Late || cell.place == Place::XmlOnly;
    if (found) {
        EXPECT_TRUE(driver->shown().contains(QString::fromUtf8(charset.native)))
            << "not shown in " << charset.name << ": " << driver->shown().left(300).toStdString();
    }
    if (cell.place == Place::Stray)
        said.clear(); // an editor may say, on opening, that it opens such a file read-only

    driver->save();
    EXPECT_EQ(readFile(path).toHex(' '), original->toHex(' ')) << "an unedited file comes back as it was";
    EXPECT_TRUE(asked.isEmpty()) << "asked about the charset before any edit";
    EXPECT_EQ(questionsSaid(), 0);

    // The charset the edit is written in, as the answer says (none: nothing written).
    QString writing = QString::fromLatin1(charset.name);
    if (cell.answer == Answer::Other)
        writing = QString::fromLatin1(charset.other);
    else if (cell.answer == Answer::Windows1252)
        writing = QStringLiteral("windows-1252");
    const QByteArray anchor = typingAnchor(cell.kind);
    const auto expectedFor = [&](const QString& typed) -> Expected {
        if (cell.answer == Answer::Cancel)
            return {};
        const std::optional<QByteArray> letters = written(typed, writing, lackingFor(cell));
        if (!letters)
            return {};
        if (writing == QString::fromLatin1(charset.name))
            return {Expected::InCharset, {}, QString::fromUtf8(fileText(cell.kind, cell.place, charset, typed.toUtf8()))};
        // Read in another charset: every byte of the file kept, the letters inserted.
        QByteArray bytes = *original;
        bytes.insert(bytes.indexOf(anchor), *letters);
        return {Expected::Bytes, bytes, {}};
    };
    QByteArray lastWritten = *original;
    const auto expectSaved = [&](const Expected& expected, const char* step) {
        SCOPED_TRACE(step);
        const QByteArray saved = readFile(path);
        switch (expected.how) {
        case Expected::Untouched: EXPECT_EQ(saved.toHex(' '), lastWritten.toHex(' ')) << "written, where nothing may be"; return;
        case Expected::Bytes: EXPECT_EQ(saved.toHex(' '), expected.bytes.toHex(' ')); break;
        case Expected::InCharset: {
            QByteArray readable = saved;
            if (cell.place == Place::Stray) {
                // The line of stray bytes keeps them; the rest is the charset's.
                const qsizetype at = saved.indexOf(charset.stray);
                EXPECT_GE(at, 0) << "the stray bytes are gone: " << saved.mid(saved.indexOf("id=\"q\"")).toHex(' ').toStdString();
                if (at >= 0)
                    readable.remove(at, qstrlen(charset.stray));
            }
            EXPECT_EQ(readBack(readable, QString::fromLatin1(charset.name)), expected.text);
            break;
        }
        }
        lastWritten = saved;
    };

    // Letters of the charset: a guessed file asks once which charset it is in.
    driver->type(typedIn);
    driver->save();
    EXPECT_EQ(asked.size(), cell.place == Place::None ? 1 : 0) << asked.join(QStringLiteral(" | ")).toStdString();
    const Expected first = expectedFor(typedIn);
    const bool asksUtf8First = cell.answer != Answer::Cancel && lackingFor(cell) == Lacking::AsksUtf8 &&
                               !written(typedIn, writing, Lacking::AsksUtf8);
    EXPECT_EQ(questionsSaid(), asksUtf8First ? 1 : 0) << "whether \"save as UTF-8?\" is asked";
    expectSaved(first, "letters of the charset typed");
    const QByteArray afterFirst = lastWritten;

    // A letter the charset lacks: a reference, or the question whether to save as UTF-8.
    asked.clear();
    driver->type(lacking);
    driver->save();
    const Expected second = expectedFor(typedIn + lacking);
    const bool asksUtf8Second = cell.answer != Answer::Cancel && lackingFor(cell) == Lacking::AsksUtf8;
    EXPECT_EQ(questionsSaid(), asksUtf8Second ? 1 : 0) << "whether \"save as UTF-8?\" is asked";
    if (cell.answer != Answer::Cancel) {
        EXPECT_TRUE(asked.isEmpty()) << "the answer does not hold: " << asked.join(QStringLiteral(" | ")).toStdString();
    }
    expectSaved(second, "a letter the charset lacks typed");

    // Undo takes the last letter away, and nothing else.
    asked.clear();
    driver->undo();
    driver->save();
    EXPECT_EQ(questionsSaid(), asksUtf8First ? 1 : 0) << "whether \"save as UTF-8?\" is asked after Undo";
    if (first.how == Expected::Untouched)
        EXPECT_EQ(readFile(path).toHex(' '), original->toHex(' '));
    else if (lastWritten != afterFirst)
        expectSaved(first, "after Undo");
    else
        EXPECT_EQ(readFile(path).toHex(' '), afterFirst.toHex(' ')) << "after Undo";

    // Reopened: shown in its charset, and an unedited save changes nothing.
    const QByteArray before = readFile(path);
    asked.clear();
    driver->open(path);
    said.clear();
    if (found && first.how != Expected::Untouched) {
        EXPECT_TRUE(driver->shown().contains(QString::fromUtf8(charset.native))) << driver->shown().left(300).toStdString();
    }
    driver->save();
    EXPECT_EQ(readFile(path).toHex(' '), before.toHex(' ')) << "reopened and saved unedited";
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(questionsSaid(), 0);
}

// Built before every editor has its driver.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GuessedTable);

} // namespace guessedtable
