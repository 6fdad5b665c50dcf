// A Shift_JIS page declaring nothing, named EUC-JP by the user: its reading then holds
// bytes that are no characters of EUC-JP (shown as U+FFFD). A letter EUC-JP lacks makes
// the editor offer UTF-8; the conversion would write U+FFFD for those bytes, so it is
// refused with the reason and the file is left as it was.
#include "tests/charsets/drivers.h"

#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/messagebox.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/translations.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace guessedtable {
namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

struct AnswerEditor {
    const char* name;
    std::unique_ptr<EditorDriver> (*make)(const QString&);
};

void PrintTo(const AnswerEditor& editor, std::ostream* out) { *out << editor.name; }

const AnswerEditor kAnswerEditors[] = {
    {"Corvello", makeCorvelloDriver},
    {"SourceWindow", makeSourceWindowDriver},
};

class WrongAnswer : public ::testing::TestWithParam<AnswerEditor> {
protected:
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
    std::unique_ptr<EditorDriver> driver;
};

TEST_P(WrongAnswer, SaveAsUtf8NeverWritesBytesItCouldNotRead)
{
    ASSERT_TRUE(dir.isValid());
    const QString page = testenv::translationPage("ja", 60);
    const std::optional<QByteArray> original =
        testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), QStringLiteral("Shift_JIS"));
    ASSERT_TRUE(original.has_value());
    const QString path = dir.filePath(QStringLiteral("page.html"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*original) == original->size());
    }
    testenv::CharsetAnswers answers({QByteArray("euc-jp")});
    QStringList said;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        said.append(r.text);
        return platform::MsgAnswer::Yes; // "save as UTF-8?": yes
    });
    driver = GetParam().make(dir.path());
    driver->open(path);
    driver->type(QStringLiteral("\u0628")); // a letter EUC-JP lacks
    driver->save();

    EXPECT_EQ(answers.asked.size(), 1);
    const QByteArray saved = readAll(path);
    EXPECT_FALSE(saved.contains("\xEF\xBF\xBD")) << "U+FFFD written for the file's bytes";
    EXPECT_EQ(saved.toHex(' '), original->toHex(' ')) << "said: " << said.join(u'|').toStdString();
    EXPECT_TRUE(said.join(u'|').contains(QStringLiteral("would be lost"))) << said.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Editors, WrongAnswer, ::testing::ValuesIn(kAnswerEditors),
                         [](const ::testing::TestParamInfo<AnswerEditor>& info) { return std::string(info.param.name); });

} // namespace
} // namespace guessedtable
