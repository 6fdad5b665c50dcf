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
#include <QRegularExpression>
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

// The labels of every charset declaration of `text`: a page's meta charset (also in
// http-equiv's content), its XML declaration's encoding, a sheet's @charset.
QStringList declaredLabels(const QString& text)
{
    static const QRegularExpression declaration(
        QStringLiteral("(?:<meta[^>]*charset\\s*=\\s*[\"']?|<\\?xml[^>]*encoding\\s*=\\s*[\"']|@charset\\s*\")"
                       "([A-Za-z0-9_.:-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList labels;
    for (auto it = declaration.globalMatch(text); it.hasNext();)
        labels.append(it.next().captured(1));
    return labels;
}

// `text` with the label of each of its charset declarations written `label`.
QString withDeclaredLabel(QString text, const QString& label)
{
    for (const QString& old : declaredLabels(text)) {
        for (const QString& form : {QStringLiteral("charset=\"%1\""), QStringLiteral("charset=%1"),
                                    QStringLiteral("encoding=\"%1\""), QStringLiteral("@charset \"%1\"")})
            text.replace(form.arg(old), form.arg(label));
    }
    return text;
}

} // namespace


void GuessedTable::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    const Cell& cell = GetParam();
    platform::setMessageHook([this, yes = cell.yesToUtf8](const platform::MessageRequest& request) {
        said.append(request);
        // "Save as UTF-8?" is answered No (nothing is written) but in the cells of its Yes.
        if (!asksYesOrNo(request))
            return platform::MsgAnswer::Ok;
        return yes ? platform::MsgAnswer::Yes : platform::MsgAnswer::No;
    });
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
        else if (!request.text.contains(QStringLiteral("not saved")) // after a No or Cancel it may say so
                 && GetParam().place != Place::Stray)                 // and that such a file is read-only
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

    const std::optional<QByteArray> original = fileBytes(cell.editor->form, cell.kind, cell.place, charset);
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
        if (writing == QString::fromLatin1(charset.name)) {
            // Read back as written: the letters the charset holds in it, only the others
            // as references.
            const QString inCharset = QString::fromUtf8(testenv::iconv(*letters, writing, QStringLiteral("UTF-8")).value_or("?"));
            return {Expected::InCharset, {},
                    QString::fromUtf8(fileText(cell.editor->form, cell.kind, cell.place, charset, inCharset.toUtf8()))};
        }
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
            const std::optional<QByteArray> back = testenv::iconv(readable, QString::fromLatin1(charset.name), QStringLiteral("UTF-8"));
            EXPECT_EQ(back ? QString::fromUtf8(*back) : readBack(readable, QString::fromLatin1(charset.name)), expected.text);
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

    if (cell.yesToUtf8) {
        yesToUtf8Sequence(typedIn, lacking, *original, afterFirst, first.how != Expected::Untouched);
        return;
    }

    // A letter the charset lacks: a reference, or the question whether to save as UTF-8.
    asked.clear();
    driver->type(lacking);
    driver->save();
    const Expected second = expectedFor(typedIn + lacking);
    // A file holding bytes that are no characters of its charset would lose them as UTF-8:
    // the editor says so instead of asking.
    const bool offersUtf8 = cell.answer != Answer::Cancel && lackingFor(cell) == Lacking::AsksUtf8;
    const bool asksUtf8Second = offersUtf8 && cell.place != Place::Stray;
    bool toldLost = false;
    for (const platform::MessageRequest& request : std::as_const(said))
        toldLost = toldLost || request.text.contains(QStringLiteral("would be lost"));
    EXPECT_EQ(toldLost, offersUtf8 && cell.place == Place::Stray) << "whether a save as UTF-8 is refused";
    EXPECT_EQ(questionsSaid(), asksUtf8Second ? 1 : 0) << "whether \"save as UTF-8?\" is asked";
    if (cell.answer != Answer::Cancel) {
        EXPECT_TRUE(asked.isEmpty()) << "the answer does not hold: " << asked.join(QStringLiteral(" | ")).toStdString();
    }
    expectSaved(second, "a letter the charset lacks typed");

    // Undo takes the last letter away, and nothing else.
    asked.clear();
    driver->undo();
    driver->save();
    // Where nothing was written since the file was read, the typing before may be in the
    // same undo step as the letter, and go with it.
    const int afterUndo = questionsSaid();
    if (first.how == Expected::Untouched) {
        EXPECT_EQ(readFile(path).toHex(' '), original->toHex(' ')) << "after Undo";
    } else {
        EXPECT_EQ(afterUndo, 0) << "\"save as UTF-8?\" asked after Undo";
        if (lastWritten != afterFirst)
            expectSaved(first, "after Undo");
        else
            EXPECT_EQ(readFile(path).toHex(' '), afterFirst.toHex(' ')) << "after Undo";
    }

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

// The file's text as its bytes declare it: read by iconv in the charset every declaration
// of it names (all naming one), or without any in UTF-8 where its bytes are UTF-8 and else
// in `fallback`; a byte-order mark of UTF-8 agrees with a UTF-8 declaration. The charset
// read in goes to `charset`; a description of the fault where the bytes do not agree.
static QString textAsDeclared(const QByteArray& saved, const QString& fallback, QString* charset)
{
    const QStringList labels = declaredLabels(QString::fromLatin1(saved));
    QString name = labels.isEmpty() ? (testenv::iconv(saved, QStringLiteral("UTF-8"), QStringLiteral("UTF-8")) ? QStringLiteral("UTF-8") : fallback)
                                    : labels.first();
    for (const QString& label : labels)
        if (label.compare(name, Qt::CaseInsensitive) != 0)
            return QStringLiteral("<declarations disagree: %1>").arg(labels.join(QStringLiteral(", ")));
    *charset = name;
    const std::optional<QByteArray> back = testenv::iconv(saved, name, QStringLiteral("UTF-8"));
    if (!back)
        return QStringLiteral("<not %1, as it declares: %2>").arg(name, QString::fromLatin1(saved.left(400).toHex(' ')));
    QString text = QString::fromUtf8(*back);
    if (name.compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0 && text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// "Save as UTF-8?" answered Yes after the letter the charset lacks: the file is UTF-8 (every
// declaration saying so) with exactly the edits; two Ctrl+Z and a Save leave the original
// with at most the letters of the charset typed first, in bytes its declaration names
// (the change of the declaration undone, or the undo records following it), nothing lost
// or swallowed; reopened it shows its text, and an unedited save changes nothing.
void GuessedTable::yesToUtf8Sequence(const QString& typedIn, const QString& lacking, const QByteArray& original,
                                     const QByteArray& afterFirst, bool firstWritten)
{
    const Cell& cell = GetParam();
    const Charset& charset = *cell.charset;
    const QString path = dir.filePath(cell.kind == Kind::Page ? QStringLiteral("guessed.html") : QStringLiteral("guessed.css"));
    const auto expectedText = [&](const QString& typed) {
        return QString::fromUtf8(fileText(cell.editor->form, cell.kind, cell.place, charset, typed.toUtf8()));
    };
    ASSERT_TRUE(firstWritten) << "the letters of the charset were not written: "
                              << readFile(path).left(300).toHex(' ').toStdString();

    asked.clear();
    driver->type(lacking);
    driver->save();
    EXPECT_EQ(questionsSaid(), 1) << "\"save as UTF-8?\" is not asked";
    EXPECT_TRUE(asked.isEmpty()) << "the answer does not hold: " << asked.join(QStringLiteral(" | ")).toStdString();
    QString read;
    const QString asUtf8 = textAsDeclared(readFile(path), QString::fromLatin1(charset.name), &read);
    EXPECT_EQ(read.toUpper(), QStringLiteral("UTF-8")) << "saved as UTF-8";
    EXPECT_EQ(withDeclaredLabel(asUtf8, QString::fromLatin1(charset.name)), expectedText(typedIn + lacking))
        << "saved as UTF-8, every declaration saying so";

    // Two Ctrl+Z: whether the change of the declaration is one of the steps taken back or
    // not, what is left is the original plus the start of the edits, never less.
    driver->undo();
    driver->undo();
    driver->save();
    EXPECT_EQ(questionsSaid(), 0) << "a question after Undo";
    EXPECT_TRUE(asked.isEmpty());
    const QByteArray undone = readFile(path);
    const QString back = withDeclaredLabel(textAsDeclared(undone, QString::fromLatin1(charset.name), &read),
                                           QString::fromLatin1(charset.name));
    EXPECT_TRUE(back == expectedText(typedIn) || back == expectedText(QString()))
        << "after two Undo and a Save, read as it declares (" << read.toStdString() << "):\n"
        << back.toStdString() << "\nexpected the original with or without \"" << typedIn.toStdString() << "\"";
    if (read.compare(QString::fromLatin1(charset.name), Qt::CaseInsensitive) == 0 && back == expectedText(typedIn))
        EXPECT_EQ(undone.toHex(' '), afterFirst.toHex(' ')) << "back in its charset: as the first save wrote it";
    if (back == expectedText(QString()) && read.compare(QString::fromLatin1(charset.name), Qt::CaseInsensitive) == 0)
        EXPECT_EQ(undone.toHex(' '), original.toHex(' ')) << "back in its charset unedited: its own bytes";

    // Reopened: shown as read, and an unedited save changes nothing.
    asked.clear();
    driver->open(path);
    said.clear();
    EXPECT_TRUE(driver->shown().contains(QString::fromUtf8(charset.native))) << driver->shown().left(300).toStdString();
    driver->save();
    EXPECT_EQ(readFile(path).toHex(' '), undone.toHex(' ')) << "reopened and saved unedited";
    EXPECT_TRUE(asked.isEmpty()) << asked.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(questionsSaid(), 0);
}

// Built before every editor has its driver.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GuessedTable);

} // namespace guessedtable
