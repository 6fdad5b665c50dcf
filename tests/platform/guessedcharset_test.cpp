// A text file read as Windows-1252 only because it declares no charset and is not UTF-8:
// read again in the charset the user names, the edits typed into the guessed reading kept,
// and written in that charset. Fixtures are written, and saves read back, by iconv.
#include "platform/core/textfile.h"
#include "platform/widgets/charsetquestion.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/charsetpages.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::TextFileRecord;

QString lf(const QByteArray& utf8)
{
    return platform::TextFile::convertLineEnds(QString::fromUtf8(utf8), platform::LineEnds::Lf);
}

// Every charset the editors must reread a guessed page in: typed letters at the start of
// the first paragraph land where they were typed, the file's own letters are read again,
// the bytes written are the charset's; an unedited reread gives the file's bytes back.
TEST(GuessedCharset, AnEditedGuessIsReadAgainInTheCharsetChosenAndWrittenInIt)
{
    for (const testenv::CharsetPage& page : testenv::kLateCharsetPages) {
        SCOPED_TRACE(page.charset);
        const QByteArray name = platform::Charsets::encodingForLabel(page.charset).value_or("?");
        const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page, testenv::Declared::None);
        ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";

        TextFileRecord unedited = TextFileRecord::fromBytes(*bytes);
        EXPECT_TRUE(unedited.readByGuess());
        EXPECT_EQ(unedited.rereadIn(name, unedited.text()), lf(testenv::charsetPageUtf8(page, testenv::Declared::None)));
        EXPECT_FALSE(unedited.readByGuess());
        EXPECT_EQ(unedited.bytesFor(unedited.text()), bytes) << "an unedited reread writes the file's bytes";

        TextFileRecord record = TextFileRecord::fromBytes(*bytes);
        const qsizetype at = record.text().indexOf(QStringLiteral("<p>")) + 3;
        QString edited = record.text();
        edited.insert(at, QString::fromUtf8(page.typed));
        edited.append(QStringLiteral("<!-- end -->\n")); // a line typed after the last
        QString why;
        const std::optional<QString> again = record.rereadIn(name, edited, &why);
        ASSERT_TRUE(again.has_value()) << why.toStdString();
        const QByteArray expected =
            testenv::charsetPageUtf8(page, testenv::Declared::None, page.typed) + "<!-- end -->\n";
        EXPECT_EQ(*again, lf(expected));
        const std::optional<QByteArray> written = record.bytesFor(*again);
        ASSERT_TRUE(written.has_value());
        // A text given with LF ends only: its edited lines take the file's usual end.
        EXPECT_EQ(lf(testenv::readBackInCharset(*written, page)), lf(expected));
    }
}

// An editor that follows each character through the edits tells where each came from: a
// line moved away from its place and joined to another is read again as the file's letters
// it is, and the letters typed stay as typed. Matched by where the lines stand, the moved
// letters were taken for typed ones and kept as first misread.
TEST(GuessedCharset, EachCharacterFollowedFromTheFileIsReadAgainWhereverItWasMoved)
{
    // The starts of the lines of `text` (every end LF), and its length last.
    const auto starts = [](const QString& text) {
        std::vector<qsizetype> at{0};
        for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', lf + 1))
            at.push_back(lf + 1);
        at.push_back(text.size() + 1);
        return at;
    };
    // The first paragraph's line (the fourth) moved to the top and joined to the first
    // line; `typed` put before it.
    const auto moved = [&](const QString& text, const QString& typed) {
        const std::vector<qsizetype> at = starts(text);
        return typed + text.mid(at[3], at[4] - 1 - at[3]) + text.left(at[3]) + text.mid(at[4]);
    };
    for (const testenv::CharsetPage& page : testenv::kLateCharsetPages) {
        SCOPED_TRACE(page.charset);
        const QByteArray name = platform::Charsets::encodingForLabel(page.charset).value_or("?");
        const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page, testenv::Declared::None);
        ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
        TextFileRecord record = TextFileRecord::fromBytes(*bytes);
        ASSERT_TRUE(record.readByGuess());
        const QString old = record.text();
        const QString typed = QString::fromUtf8(page.typed);
        const QString edited = moved(old, typed);
        const std::vector<qsizetype> at = starts(old);
        const std::vector<TextFileRecord::Span> kept = {
            {typed.size(), -1},
            {at[4] - 1 - at[3], at[3]},
            {at[3], 0},
            {old.size() - at[4], at[4]},
        };
        QString why;
        const std::optional<QString> again = record.rereadIn(name, edited, &why, nullptr, &kept);
        ASSERT_TRUE(again.has_value()) << why.toStdString();
        EXPECT_EQ(*again, moved(lf(testenv::charsetPageUtf8(page, testenv::Declared::None)), typed));
    }
}

// An account that lost track of the file's letters between two typings (a change reported
// over a typed stretch gives all it covers as typed) is not taken over the lines matched.
// In ISO-2022-JP the letters lost are all ASCII in the guessed reading, the escapes among
// them: read as typed they stay the guess's letters, which the charset cannot write back.
TEST(GuessedCharset, AnAccountGivingTheFilesEscapesAsTypedIsNotTaken)
{
    const QString page = QStringLiteral("<html><head><title>apt</title></head><body><p id=\"p\">"
                                        "\u30BD\u30B1\u30C3\u30C8\u3092\u30EA\u30B9\u30F3</p></body></html>");
    const std::optional<QByteArray> bytes = testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), QStringLiteral("ISO-2022-JP"));
    ASSERT_TRUE(bytes.has_value());
    TextFileRecord record = TextFileRecord::fromBytes(*bytes);
    ASSERT_TRUE(record.readByGuess());
    const QString old = record.text();
    const QString meta = QStringLiteral("<meta charset=\"ISO-2022-JP\">");
    const QString typed = QStringLiteral("\u6CE8\u610F:");
    const qsizetype head = old.indexOf(QStringLiteral("</head>"));
    const qsizetype end = old.indexOf(QStringLiteral("</p>"));
    const QString edited = old.left(head) + meta + old.mid(head, end - head) + typed + old.mid(end);
    ASSERT_EQ(record.typedAnswer(edited), std::optional<QByteArray>("iso-2022-jp"));
    // Everything from the declaration to the letters given as typed.
    const std::vector<TextFileRecord::Span> kept = {
        {head, 0}, {meta.size() + (end - head) + typed.size(), -1}, {old.size() - end, end}};
    QString why;
    const std::optional<QString> again = record.rereadIn("iso-2022-jp", edited, &why, nullptr, &kept);
    ASSERT_TRUE(again.has_value()) << why.toStdString();
    QString expected = page;
    expected.insert(expected.indexOf(QStringLiteral("</p>")), typed);
    expected.insert(expected.indexOf(QStringLiteral("</head>")), meta);
    EXPECT_EQ(*again, expected);
    EXPECT_TRUE(record.canHold(*again));
    const std::optional<QByteArray> written = record.bytesFor(*again);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(testenv::iconv(*written, QStringLiteral("ISO-2022-JP"), QStringLiteral("UTF-8")), expected.toUtf8());
}

// After a reread the user may undo it and the typing before it: the text is then the
// guessed reading again, the file as it was. It is written as the file's bytes (not as the
// guessed letters in the charset named, nor as their references), and the record is the
// guess again, so that a new edit asks anew.
TEST(GuessedCharset, TheGuessedReadingBroughtBackAfterARereadIsTheFileAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const testenv::CharsetPage& page : testenv::kLateCharsetPages) {
        SCOPED_TRACE(page.charset);
        const QByteArray name = platform::Charsets::encodingForLabel(page.charset).value_or("?");
        const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page, testenv::Declared::None);
        ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
        TextFileRecord record = TextFileRecord::fromBytes(*bytes);
        const QString guessed = record.text();
        QString edited = guessed;
        edited.insert(edited.indexOf(QStringLiteral("<p>")) + 3, QString::fromUtf8(page.typed));
        ASSERT_TRUE(record.rereadIn(name, edited).has_value());
        ASSERT_FALSE(record.readByGuess());

        EXPECT_TRUE(record.canHold(guessed));
        EXPECT_EQ(record.withReferences(guessed), guessed);
        EXPECT_EQ(record.bytesFor(guessed), bytes);
        const QString path = dir.filePath(QStringLiteral("page.html"));
        QString error;
        ASSERT_TRUE(record.write(platform::FileWriter::UsersName(path), guessed, &error)) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), *bytes);
        EXPECT_TRUE(record.readByGuess()) << "the guessed reading written is a guess again";
        EXPECT_EQ(record.charset(), QByteArray());
    }
}

// An edit inside a character of several bytes (between the bytes its guessed reading
// shows as two letters) cannot say what those bytes were: refused, the guess kept. In an
// 8-bit charset every byte is a letter, so no edit cuts one.
TEST(GuessedCharset, AnEditInsideACharacterIsRefusedAndTheGuessKept)
{
    for (const testenv::CharsetPage& page : testenv::kLateCharsetPages) {
        SCOPED_TRACE(page.charset);
        const QByteArray name = platform::Charsets::encodingForLabel(page.charset).value_or("?");
        const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page, testenv::Declared::None);
        ASSERT_TRUE(bytes.has_value());
        const QString native = QString::fromUtf8(page.native);
        const qsizetype firstLetter = native.indexOf(QRegularExpression(QStringLiteral("[^\\x00-\\x7F]")));
        ASSERT_GE(firstLetter, 0);
        const std::optional<QByteArray> letterBytes =
            testenv::iconv(native.mid(firstLetter, 1).toUtf8(), QStringLiteral("UTF-8"), QString::fromLatin1(page.charset));
        ASSERT_TRUE(letterBytes.has_value());
        const bool multiByte = letterBytes->size() > 1 && !QByteArray(page.charset).startsWith("ISO-2022");

        TextFileRecord record = TextFileRecord::fromBytes(*bytes);
        // The letter's first byte stands right after the ASCII before it.
        const QByteArray asciiBefore = native.left(firstLetter).toUtf8();
        const qsizetype letterAt = record.text().indexOf(QStringLiteral("<p>") + QString::fromLatin1(asciiBefore)) + 3
                                   + asciiBefore.size();
        QString edited = record.text();
        edited.insert(letterAt + 1, u'X');
        QString why;
        const std::optional<QString> again = record.rereadIn(name, edited, &why);
        if (multiByte) {
            EXPECT_FALSE(again.has_value());
            EXPECT_TRUE(why.contains(QString::fromLatin1(name))) << why.toStdString();
            EXPECT_TRUE(record.readByGuess());
            EXPECT_EQ(record.bytesFor(record.text()), bytes) << "the record is as it was";
        } else if (!QByteArray(page.charset).startsWith("ISO-2022")) {
            ASSERT_TRUE(again.has_value()) << why.toStdString();
            QString expected = lf(testenv::charsetPageUtf8(page, testenv::Declared::None));
            expected.insert(expected.indexOf(QStringLiteral("<p>")) + 3 + firstLetter + 1, u'X');
            EXPECT_EQ(*again, expected);
        }
    }
}

// A file that declares its charset, or is UTF-8, or ASCII, was read by no guess.
TEST(GuessedCharset, OnlyAFileDeclaringNothingAndNotUtf8IsAGuess)
{
    const struct {
        const char* bytes;
        platform::Charsets::Declares kind;
        bool guessed;
    } rows[] = {
        {"<p>caf\xE9</p>", platform::Charsets::Declares::Page, true},
        {"<meta charset=windows-1252><p>caf\xE9</p>", platform::Charsets::Declares::Page, false},
        {"<meta charset=iso-8859-1><p>caf\xE9</p>", platform::Charsets::Declares::Page, false},
        {"<p>caf\xC3\xA9</p>", platform::Charsets::Declares::Page, false},
        {"<p>cafe</p>", platform::Charsets::Declares::Page, false},
        {"\xEF\xBB\xBF<p>caf\xE9</p>", platform::Charsets::Declares::Page, false},
        {"p { font-family: \"caf\xE9\" }", platform::Charsets::Declares::Sheet, true},
        {"@charset \"windows-1252\";\np { font-family: \"caf\xE9\" }", platform::Charsets::Declares::Sheet, false},
        {"<meta charset=x-made-up><p>caf\xE9</p>", platform::Charsets::Declares::Page, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(TextFileRecord::fromBytes(row.bytes, TextFileRecord::LineBreaks::CrLf, QStringLiteral("\r\n"), row.kind)
                      .readByGuess(),
                  row.guessed);
    }
}

// The shared question: the charsets offered (the guess first, every one of them one the
// suite reads and writes), the one chosen in the real dialog returned, Cancel giving none.
TEST(GuessedCharset, TheQuestionOffersTheGuessFirstAndReturnsTheChoice)
{
    const QList<QByteArray> offered = platform::CharsetQuestion::offered();
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(offered.first(), QByteArray("windows-1252"));
    for (const char* name : {"utf-8", "shift_jis", "euc-jp", "iso-2022-jp", "gbk", "big5", "euc-kr", "koi8-r", "windows-1251"})
        EXPECT_TRUE(offered.contains(QByteArray(name))) << name;
    for (const QByteArray& name : offered)
        EXPECT_TRUE(platform::Charsets::canConvert(name)) << name.constData();

    platform::CharsetQuestion::setHook({}); // the real dialog
    const auto failAgain = qScopeGuard(&testenv::failOnCharsetQuestion);
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        QString seen;
        int chosenAtFirst = -2;
        bool okAtFirst = true;
        // Answers the dialog once it is the modal window; the check repeats until then.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QLatin1String("frmGuessedCharset"))
                return;
            answer.stop();
            seen = dialog->findChild<QLabel*>(QStringLiteral("lblQuestion"))->text();
            auto* charsets = dialog->findChild<QComboBox*>(QStringLiteral("cboCharset"));
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
            // The guess is not chosen for the user: OK waits for a charset.
            chosenAtFirst = charsets->currentIndex();
            okAtFirst = buttons->button(QDialogButtonBox::Ok)->isEnabled();
            charsets->setCurrentIndex(charsets->findData(QByteArray("euc-kr")));
            buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        answer.start(10);
        const std::optional<QByteArray> chosen =
            platform::CharsetQuestion::ask(nullptr, QStringLiteral("T"), QStringLiteral("/tmp/page.html"));
        EXPECT_EQ(chosen, accept ? std::optional<QByteArray>("euc-kr") : std::nullopt);
        EXPECT_TRUE(seen.contains(QStringLiteral("page.html"))) << seen.toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("Windows-1252, a guess"))) << seen.toStdString();
        EXPECT_EQ(chosenAtFirst, -1) << "a charset chosen for the user";
        EXPECT_FALSE(okAtFirst) << "OK would take the guess";
    }
}

} // namespace


// Letters typed right after the escape back to ASCII that ends a long run of a page's
// letters in ISO-2022-JP (and elsewhere in the page): the cut after the escape is between
// characters, and the page is read again with the letters where they were typed.
TEST(GuessedCharset, LettersTypedAfterTheEscapeEndingALongRunAreReadAgain)
{
    const QString page = QStringLiteral("<html><head><title>apt</title></head><body><p>")
                         + QStringLiteral("\u30BD\u30B1\u30C3\u30C8").repeated(50) + QStringLiteral("</p></body></html>");
    const std::optional<QByteArray> bytes = testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), QStringLiteral("ISO-2022-JP"));
    ASSERT_TRUE(bytes.has_value());
    const QString typed = QStringLiteral("\u30A4\u30F3\u30B9");
    const auto withTyped = [&typed](QString text) {
        text.insert(text.indexOf(QStringLiteral("</p>")), typed);
        return text.insert(text.indexOf(QStringLiteral("</head>")), typed);
    };
    TextFileRecord record = TextFileRecord::fromBytes(*bytes);
    ASSERT_TRUE(record.readByGuess());
    QString why;
    const std::optional<QString> again = record.rereadIn("iso-2022-jp", withTyped(record.text()), &why);
    ASSERT_TRUE(again.has_value()) << why.toStdString();
    EXPECT_EQ(*again, withTyped(page));
    const std::optional<QByteArray> written = record.bytesFor(*again);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(testenv::iconv(*written, QStringLiteral("ISO-2022-JP"), QStringLiteral("UTF-8")), withTyped(page).toUtf8());
}
