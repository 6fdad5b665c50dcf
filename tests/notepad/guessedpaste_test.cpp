// A file read by a guess: the file's letters the user copies or moves elsewhere in the
// window, or types beside, are still the file's letters when the charset is named at Save.
#include "notepad/frmmain.h"
#include "platform/core/settingsstore.h"
#include "platform/widgets/richtextbox.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/charsetpages.h"
#include "tests/support/iconv.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray inCharset(const char* utf8, const char* charset)
{
    return testenv::iconv(QByteArray(utf8), QStringLiteral("UTF-8"), QString::fromLatin1(charset)).value_or("<iconv>");
}

struct Move {
    const char* name;
    int menuItem; // the Edit menu's Cut (3) or Copy (4)
    friend void PrintTo(const Move& move, std::ostream* out) { *out << move.name; }
};

class GuessedPaste : public ::testing::TestWithParam<Move> {};

TEST_P(GuessedPaste, LettersOfTheFileTakenElsewhereAreWrittenAsTheFileHadThem)
{
    QTemporaryDir dir;
    // Shift_JIS declared nowhere, its last line holding two bytes that are no character
    // of it; the line ends as files from several systems do.
    const QByteArray word = inCharset("日本語", "SHIFT_JIS");
    const QByteArray first = word + inCharset("のページ", "SHIFT_JIS");
    const QByteArray second = "plain line here";
    const QByteArray third = "stray \x82\xFF here";
    const QByteArray original = first + "\r\n" + second + "\n" + third + "\r";
    const QString path = dir.filePath("notes.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(original) == original.size());
    }
    notepad::frmMain::Services services;
    services.settings = platform::SettingsStore(dir.filePath("settings"));
    services.office = platform::OfficeSuite(QString());
    services.printerPageWidth = [] { return std::optional<int>(); };
    services.openWithDesktop = [](const QString&) { return platform::LaunchResult{true, {}}; };
    notepad::frmMain window(path, std::move(services));
    window.show();
    const QDeadlineTimer deadline(60000);
    while ((window.FirstPaint || window.isLoading()) && !deadline.hasExpired())
        QTest::qWait(10);
    ASSERT_FALSE(window.FirstPaint || window.isLoading());
    platform::RichTextBox* box = window.RTF();
    // Read by the guess, each byte one letter: the word is its first bytes.
    const int shownFirst = int(first.size()) + 2; // the first line and its CR LF
    ASSERT_EQ(box->Text().mid(shownFirst, second.size()), QString::fromLatin1(second));
    box->select(0, int(word.size()));
    window.mnuEdit(GetParam().menuItem)->trigger();
    const bool cut = GetParam().menuItem == 3;
    const int at = shownFirst - (cut ? int(word.size()) : 0) + 6; // after "plain "
    box->setSelStart(at);
    window.mnuEdit(5)->trigger();

    testenv::CharsetAnswers answers({QByteArray("shift_jis")});
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(answers.asked.size(), 1);
    const QByteArray expected = (cut ? first.mid(word.size()) : first) + "\r\n" + "plain " + word + "line here" +
                                "\n" + third + "\r";
    EXPECT_EQ(bytesOf(path).toHex(' '), expected.toHex(' '));
    // The window shows what was written: the word in its own letters.
    EXPECT_TRUE(box->Text().contains(QStringLiteral("plain 日本語line here"))) << box->Text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Scrivane, GuessedPaste, ::testing::Values(Move{"Copied", 4}, Move{"Moved", 3}),
                         [](const ::testing::TestParamInfo<Move>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A word typed at a paragraph's start, a break typed further on in that paragraph, then a
// letter typed inside the word: the toolkit reports the change over the whole stretch, and
// the file's letters between the word and the break are still the file's (one of them moved
// to another line, so that matching lines alone misreads more).
TEST(GuessedTyping, ALetterTypedInsideATypedWordLeavesTheFileLettersAfterIt)
{
    QTemporaryDir dir;
    const QByteArray moved = inCharset("在", "BIG5");
    const QByteArray kept = inCharset("望", "BIG5");
    const QByteArray original = "x%a\r\n " + kept + " %.*s\r\n " + moved + " %.*s\r\n";
    const QString path = dir.filePath("notes.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(original) == original.size());
    }
    notepad::frmMain::Services services;
    services.settings = platform::SettingsStore(dir.filePath("settings"));
    services.office = platform::OfficeSuite(QString());
    services.printerPageWidth = [] { return std::optional<int>(); };
    services.openWithDesktop = [](const QString&) { return platform::LaunchResult{true, {}}; };
    notepad::frmMain window(path, std::move(services));
    window.show();
    const QDeadlineTimer deadline(60000);
    while ((window.FirstPaint || window.isLoading()) && !deadline.hasExpired())
        QTest::qWait(10);
    ASSERT_FALSE(window.FirstPaint || window.isLoading());
    platform::RichTextBox* box = window.RTF();
    // Each byte one letter: the third line's letter of two bytes moves after the "x".
    const int third = 5 + int(kept.size()) + 6 + 2;
    box->select(third + 1, int(moved.size()));
    window.mnuEdit(3)->trigger();
    box->setSelStart(1);
    window.mnuEdit(5)->trigger();
    const int second = 5 + int(moved.size());
    box->setSelStart(second);
    testenv::typeThroughInputMethod(box, QStringLiteral("取為 %"));
    box->setSelStart(second + 4 + 1 + int(kept.size()) + 3); // after " 望 %."
    QTest::keyClick(box, Qt::Key_Return);
    box->setSelStart(second + 3);
    testenv::typeThroughInputMethod(box, QStringLiteral("程"));

    testenv::CharsetAnswers answers({QByteArray("big5")});
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(answers.asked.size(), 1);
    const QByteArray expected = "x" + moved + "%a\r\n" + inCharset("取為 程%", "BIG5") + " " + kept + " %.\r\n*s\r\n  %.*s\r\n";
    EXPECT_EQ(bytesOf(path).toHex(' '), expected.toHex(' '));
    EXPECT_TRUE(box->Text().contains(QStringLiteral("取為 程% 望 %."))) << box->Text().toStdString();
}

} // namespace
