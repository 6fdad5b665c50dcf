// Lumbrae with a page written by hand in Shift_JIS, declaring nothing: its web engine writes
// such a page otherwise than the file (its tags, its line ends), yet a save with no edit is
// no edit, and asks nothing; the charset the user names for the page holds for its file
// when Lumbrae starts again.
#include "tests/charsets/drivers.h"

#include "platform/widgets/messagebox.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/translations.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace guessedtable {
namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class LumbraeGuessedPage : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::setMessageHook([this](const platform::MessageRequest& r) {
            said.append(r.text);
            return platform::MsgAnswer::No;
        });
        page = testenv::translationPage("ja", 2500)
                   .replace(u'\n', QStringLiteral("\r\n"))
                   .replace(QStringLiteral("<p>"), QStringLiteral("<P>"))
                   .replace(QStringLiteral("</body>"), QStringLiteral("</BODY>"));
        const std::optional<QByteArray> bytes = testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), QStringLiteral("Shift_JIS"));
        ASSERT_TRUE(bytes);
        original = *bytes;
        path = dir.filePath(QStringLiteral("page.html"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
    }
    void TearDown() override
    {
        driver.reset();
        platform::setMessageHook([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unexpected message box: " << r.text.toStdString();
            return platform::MsgAnswer::Cancel;
        });
        testenv::failOnCharsetQuestion();
    }
    QTemporaryDir dir;
    QString page;
    QByteArray original;
    QString path;
    QStringList said;
    std::unique_ptr<EditorDriver> driver;
};

TEST_P(LumbraeGuessedPage, AnUneditedSaveAsksNothingAndWritesTheFilesOwnBytes)
{
    testenv::CharsetAnswers answers({std::nullopt});
    driver = makeLumbraeDriver(dir.path(), GetParam());
    driver->open(path);
    driver->save();
    EXPECT_EQ(answers.asked.size(), 0);
    EXPECT_TRUE(fileBytes(path) == original) << "said: " << said.join(u'|').toStdString();
}

TEST_P(LumbraeGuessedPage, TheCharsetNamedHoldsAfterARestart)
{
    testenv::CharsetAnswers answers({QByteArray("shift_jis")});
    driver = makeLumbraeDriver(dir.path(), GetParam());
    driver->open(path);
    driver->type(QStringLiteral("漢字"));
    driver->save();
    ASSERT_EQ(answers.asked.size(), 1);
    driver.reset(); // Lumbrae ends, and starts again with the same settings

    driver = makeLumbraeDriver(dir.path(), GetParam());
    driver->open(path);
    EXPECT_TRUE(driver->shown().contains(QStringLiteral("インストールされているバージョン:漢字")))
        << "the page read as Shift_JIS again";
    driver->type(QStringLiteral("かな"));
    driver->save();
    EXPECT_EQ(answers.asked.size(), 1) << "asked again after the restart";
    const std::optional<QByteArray> back = testenv::iconv(fileBytes(path), QStringLiteral("Shift_JIS"), QStringLiteral("UTF-8"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(QString::fromUtf8(*back).contains(QStringLiteral("インストールされているバージョン:漢字かな</p>")));
}

INSTANTIATE_TEST_SUITE_P(LumbraeDesign, LumbraeGuessedPage, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(LumbraeSaveCode, LumbraeGuessedPage, ::testing::Values(true));

} // namespace
} // namespace guessedtable
