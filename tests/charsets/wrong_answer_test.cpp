// A Shift_JIS page declaring nothing, named EUC-JP by the user: its reading then holds
// bytes that are no characters of EUC-JP (shown as U+FFFD). A letter EUC-JP lacks makes
// a source editor offer UTF-8, a page editor write a reference; either would write U+FFFD
// (or its reference) for those bytes, so the save is refused with the reason and the file
// is left as it was.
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
    // It writes a letter the charset lacks as a character reference (a page editor), where
    // a source editor offers UTF-8.
    bool references = false;
};

void PrintTo(const AnswerEditor& editor, std::ostream* out) { *out << editor.name; }

const AnswerEditor kAnswerEditors[] = {
    {"Corvello", makeCorvelloDriver},
    {"SourceWindow", makeSourceWindowDriver},
    {"LumbraeDesign", [](const QString& folder) { return makeLumbraeDriver(folder, false); }, true},
    {"LumbraeSaveCode", [](const QString& folder) { return makeLumbraeDriver(folder, true); }, true},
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
    // Written by hand: lines ending in CR LF.
    const QString page = testenv::translationPage("ja", 60).replace(u'\n', QStringLiteral("\r\n"));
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
    EXPECT_FALSE(saved.contains("&#65533;")) << "U+FFFD written for the file's bytes";
    if (GetParam().references) {
        // Every byte of the file kept as it was, the letter typed as its reference; and so
        // again on the next edit and save, the page now read in the charset named.
        QByteArray expected = *original;
        expected.insert(expected.indexOf("</p>"), "&#1576;");
        EXPECT_EQ(saved.toHex(' '), expected.toHex(' ')) << "said: " << said.join(u'|').toStdString();
        driver->type(QStringLiteral("\u0628"));
        driver->save();
        const QByteArray again = readAll(path);
        EXPECT_FALSE(again.contains("&#65533;")) << "U+FFFD written for the file's bytes";
        if (!again.contains("&#1576;&#1576;")) // refused: the file as it was, and why
            EXPECT_EQ(again.toHex(' '), expected.toHex(' ')) << "said: " << said.join(u'|').toStdString();
        else
            expected.insert(expected.indexOf("</p>"), "&#1576;");
        EXPECT_EQ(again.toHex(' '), expected.toHex(' ')) << "said: " << said.join(u'|').toStdString();
        return;
    }
    EXPECT_EQ(saved.toHex(' '), original->toHex(' ')) << "said: " << said.join(u'|').toStdString();
    EXPECT_TRUE(said.join(u'|').contains(QStringLiteral("would be lost"))) << said.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Editors, WrongAnswer, ::testing::ValuesIn(kAnswerEditors),
                         [](const ::testing::TestParamInfo<AnswerEditor>& info) { return std::string(info.param.name); });

} // namespace
} // namespace guessedtable
