// A file read by a guess whose lines hold bytes that are no characters of its charset:
// what the user did not touch is written back byte for byte however those lines are
// edited or cut up, the file's letters moved between other lines included.
#include "notepad/frmmain.h"
#include "platform/core/settingsstore.h"
#include "platform/widgets/richtextbox.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/cmpfiles.h"
#include "tests/support/charsetpages.h"
#include "tests/support/iconv.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

using testenv::cmpFiles;

bool writeFile(const QString& path, const QByteArray& bytes) { return testenv::writeWhole(path, bytes); }

QStringList translations(const char* name)
{
    QFile f(QStringLiteral(VELMORA_SOURCE_DIR "/tests/support/translations/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

std::unique_ptr<notepad::frmMain> openWindow(const QTemporaryDir& dir, const QString& path)
{
    notepad::frmMain::Services services;
    services.settings = platform::SettingsStore(dir.filePath("settings"));
    services.office = platform::OfficeSuite(QString());
    services.printerPageWidth = [] { return std::optional<int>(); };
    services.openWithDesktop = [](const QString&) { return platform::LaunchResult{true, {}}; };
    auto window = std::make_unique<notepad::frmMain>(path, std::move(services));
    window->show();
    const QDeadlineTimer deadline(60000);
    while ((window->FirstPaint || window->isLoading()) && !deadline.hasExpired())
        QTest::qWait(10);
    return window;
}

struct StrayFile {
    const char* translations; // Debian's lines of the language
    const char* charset;      // as iconv and the question name it
    const char* stray;        // bytes that are no character of it
    friend void PrintTo(const StrayFile& file, std::ostream* out) { *out << file.charset; }
};

class GuessedStrayLine : public ::testing::TestWithParam<StrayFile> {};

// The second line holds the stray bytes. The user takes a letter from its start, cuts a
// word of it into the fourth line and a word of the first line into the fifth, then saves
// naming the file's charset.
TEST_P(GuessedStrayLine, EditedAndCutUpLeavesEveryLetterMovedAsTheFileHadIt)
{
    const StrayFile& param = GetParam();
    const QStringList source = translations(param.translations);
    ASSERT_GE(source.size(), 16);
    const auto in = [&](const QString& text) {
        return testenv::iconv(text.toUtf8(), QStringLiteral("UTF-8"), QString::fromLatin1(param.charset));
    };
    QList<QByteArray> lines;
    QList<QByteArray> words; // the first two letters of the first and second lines
    for (int i = 0; i < 6; ++i) {
        const QString line = source[10 + i];
        const std::optional<QByteArray> bytes = in(line);
        ASSERT_TRUE(bytes.has_value()) << line.toStdString();
        lines.append(*bytes);
        if (i < 2)
            words.append(in(line.left(2)).value_or(QByteArray()));
    }
    lines[1] = "ab" + lines[1] + param.stray + "cd";
    ASSERT_FALSE(testenv::iconv(lines[1], QString::fromLatin1(param.charset), QStringLiteral("UTF-8")).has_value())
        << "iconv reads the stray bytes";
    const QByteArray original = lines.join("\r\n") + "\r\n";

    QList<QByteArray> edited = lines;
    edited[0] = lines[0].mid(words[0].size());
    edited[1] = "b" + lines[1].mid(2 + words[1].size());
    edited[3] = words[1] + lines[3];
    edited[4] = words[0] + lines[4];
    const QByteArray expected = edited.join("\r\n") + "\r\n";

    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    const QString expectedPath = dir.filePath("expected.txt");
    ASSERT_TRUE(writeFile(path, original) && writeFile(expectedPath, expected));
    auto window = openWindow(dir, path);
    ASSERT_FALSE(window->FirstPaint || window->isLoading());
    platform::RichTextBox* box = window->RTF();
    // Read by the guess, each byte one letter; the window gives each CR LF as two.
    const auto at = [&](int line) {
        int place = 0;
        for (int i = 0; i < line; ++i)
            place += int(lines[i].size()) + 2;
        return place;
    };
    ASSERT_EQ(box->Text().mid(at(2), lines[2].size()), platform::TextFile::fromWindows1252(lines[2]));
    box->select(at(1), 1); // "a"
    window->mnuEdit(6)->trigger();
    box->select(at(1) + 1, int(words[1].size()));
    window->mnuEdit(3)->trigger();
    box->setSelStart(at(3) - 1 - int(words[1].size()));
    window->mnuEdit(5)->trigger();
    box->select(0, int(words[0].size()));
    window->mnuEdit(3)->trigger();
    box->setSelStart(at(4) - 1 - int(words[0].size()));
    window->mnuEdit(5)->trigger();

    {
        testenv::CharsetAnswers answers({QByteArray(param.charset).toLower()});
        testenv::MessageRecorder boxes;
        window->mnuFileSave_Click();
        EXPECT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).text.toStdString();
    }
    EXPECT_EQ(cmpFiles(expectedPath, path).toStdString(), "");
    EXPECT_FALSE(window->DocumentChanged);
    // The window shows what was written: every line but the stray one as iconv reads it.
    const QStringList shown = box->Text().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    ASSERT_GE(shown.size(), edited.size());
    for (int i = 0; i < edited.size(); ++i)
        if (i != 1)
            EXPECT_EQ(shown[i].toStdString(),
                      testenv::iconv(edited[i], QString::fromLatin1(param.charset), QStringLiteral("UTF-8"))
                          .value_or("<iconv>")
                          .toStdString())
                << "line " << i;
}

INSTANTIATE_TEST_SUITE_P(Scrivane, GuessedStrayLine,
                         ::testing::Values(StrayFile{"apt-zh_TW.txt", "BIG5", "\xA4\x7F"},
                                           StrayFile{"apt-ja.txt", "SHIFT_JIS", "\x82\xFF"},
                                           StrayFile{"apt-ko.txt", "EUC-KR", "\xC9\x20"},
                                           StrayFile{"apt-zh_CN.txt", "GBK", "\x81\x7F"}),
                         [](const ::testing::TestParamInfo<StrayFile>& info) {
                             return std::string(QByteArray(info.param.charset).replace('-', '_').constData());
                         });

// The charset question answered with a charset that is not the file's: a word of the file
// moved to another line is the file's bytes still. Written so where the charset named reads
// them whole; otherwise the save says why and writes nothing, never the guess's letters or
// marks in their place.
struct WrongAnswer {
    const char* translations;
    const char* charset; // the file's, as iconv names it
    const char* answer;  // the charset named at the save
    int letters;         // how many letters of the first line move to the third
    bool written;        // whether the charset named reads the bytes moved whole
    friend void PrintTo(const WrongAnswer& row, std::ostream* out)
    {
        *out << row.charset << " as " << row.answer << ", " << row.letters;
    }
};

class GuessedWrongAnswer : public ::testing::TestWithParam<WrongAnswer> {};

TEST_P(GuessedWrongAnswer, MovedLettersAreTheFilesBytesOrTheSaveSaysWhy)
{
    const WrongAnswer& param = GetParam();
    const QStringList source = translations(param.translations);
    ASSERT_GE(source.size(), 24);
    QList<QByteArray> lines;
    for (int i = 0; i < 4; ++i) {
        const std::optional<QByteArray> bytes =
            testenv::iconv(source[20 + i].toUtf8(), QStringLiteral("UTF-8"), QString::fromLatin1(param.charset));
        ASSERT_TRUE(bytes.has_value());
        lines.append(*bytes);
    }
    const QByteArray word =
        testenv::iconv(source[20].left(param.letters).toUtf8(), QStringLiteral("UTF-8"), QString::fromLatin1(param.charset))
            .value_or(QByteArray());
    ASSERT_TRUE(lines[0].startsWith(word) && !word.isEmpty());
    const QByteArray original = lines.join("\r\n") + "\r\n";
    QList<QByteArray> edited = lines;
    edited[0] = lines[0].mid(word.size());
    edited[2] = word + lines[2];
    const QByteArray moved = edited.join("\r\n") + "\r\n";

    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    const QString expectedPath = dir.filePath("expected.txt");
    ASSERT_TRUE(writeFile(path, original) && writeFile(expectedPath, param.written ? moved : original));
    auto window = openWindow(dir, path);
    ASSERT_FALSE(window->FirstPaint || window->isLoading());
    platform::RichTextBox* box = window->RTF();
    box->select(0, int(word.size()));
    window->mnuEdit(3)->trigger();
    box->setSelStart(int(edited[0].size() + 2 + lines[1].size() + 2));
    window->mnuEdit(5)->trigger();
    {
        testenv::CharsetAnswers answers({QByteArray(param.answer)});
        testenv::MessageRecorder boxes;
        window->mnuFileSave_Click();
        EXPECT_EQ(answers.asked.size(), 1);
        if (param.written) {
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).text.toStdString();
        } else {
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown.first().text.contains(QLatin1String(param.answer))) << boxes.shown.first().text.toStdString();
        }
    }
    EXPECT_EQ(cmpFiles(expectedPath, path).toStdString(), "");
    EXPECT_EQ(window->DocumentChanged, !param.written);
}

INSTANTIATE_TEST_SUITE_P(Scrivane, GuessedWrongAnswer,
                         ::testing::Values(WrongAnswer{"apt-ru.txt", "KOI8-R", "utf-8", 3, false},
                                           WrongAnswer{"apt-ru.txt", "KOI8-R", "gb18030", 3, false},
                                           WrongAnswer{"apt-ru.txt", "KOI8-R", "windows-1251", 3, true},
                                           WrongAnswer{"apt-zh_TW.txt", "BIG5", "shift_jis", 2, true},
                                           WrongAnswer{"apt-ja.txt", "SHIFT_JIS", "euc-kr", 2, true},
                                           WrongAnswer{"apt-ko.txt", "EUC-KR", "big5", 2, true}),
                         [](const ::testing::TestParamInfo<WrongAnswer>& info) {
                             return std::string(QByteArray(info.param.charset).replace('-', '_').constData()) + "_as_" +
                                    QByteArray(info.param.answer).replace('-', '_').constData();
                         });

} // namespace
