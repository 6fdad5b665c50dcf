// After the charset question was answered with another charset than the guess, the editor
// shows the file read again in it, its history starting anew: no Undo brings the guessed
// reading back for a save to write as references or after a question about UTF-8.

#include "tests/charsets/drivers.h"

#include "platform/core/charsets.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/messagebox.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/iconv.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

namespace guessedtable {
namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

using MakeDriver = std::unique_ptr<EditorDriver> (*)(const QString&);
struct Editor {
    const char* name;
    MakeDriver make;
};
const Editor kEditors[] = {
    {"Scrivane", makeScrivaneDriver},
    {"Corvello", makeCorvelloDriver},
    {"SourceWindow", makeSourceWindowDriver},
};

class UndoPastAnswer : public ::testing::TestWithParam<std::tuple<Editor, const Charset*>> {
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

TEST_P(UndoPastAnswer, UndoAfterTheRereadNeverBringsBackTheGuessedReading)
{
    const auto& [editor, charset] = GetParam();
    ASSERT_TRUE(dir.isValid());
    const QByteArray utf8 = fileText(Kind::Page, Place::None, *charset);
    const QString name = QString::fromLatin1(charset->name);
    const std::optional<QByteArray> original = testenv::iconv(utf8, QStringLiteral("UTF-8"), name);
    ASSERT_TRUE(original.has_value());
    const QString path = dir.filePath(QStringLiteral("guessed.html"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*original) == original->size());
    }
    int asked = 0;
    platform::CharsetQuestion::setHook([&](const QString&) -> std::optional<QByteArray> {
        ++asked;
        return platform::Charsets::encodingForLabel(charset->name);
    });
    QStringList said;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        said.append(r.text);
        return platform::MsgAnswer::No; // "save as UTF-8?": nothing is written
    });

    driver = editor.make(dir.path());
    driver->open(path);
    const QString guessed = driver->shown();
    driver->type(QString::fromUtf8(charset->typedIn));
    driver->save();
    ASSERT_EQ(asked, 1);
    const QByteArray typedUtf8 = fileText(Kind::Page, Place::None, *charset, charset->typedIn);
    ASSERT_EQ(readAll(path), testenv::iconv(typedUtf8, QStringLiteral("UTF-8"), name).value_or("<iconv>"))
        << "the answer's save";

    // Undo as often as a user might: the guessed reading never comes back, and a save
    // writes the file as the answer's save did.
    for (int k = 0; k < 8; ++k) {
        driver->undo();
        ASSERT_NE(driver->shown(), guessed) << "Undo brought back the guessed reading";
    }
    driver->save();
    EXPECT_EQ(readAll(path), testenv::iconv(typedUtf8, QStringLiteral("UTF-8"), name).value_or("<iconv>"))
        << "after Undo: " << readAll(path).toStdString();
    EXPECT_TRUE(said.isEmpty()) << said.join(u'|').toStdString();
    EXPECT_EQ(asked, 1) << "the answer holds";
}

INSTANTIATE_TEST_SUITE_P(Editors, UndoPastAnswer,
                         ::testing::Combine(::testing::ValuesIn(kEditors),
                                            ::testing::Values(&kCharsets[0], &kCharsets[5], &kCharsets[7])),
                         [](const ::testing::TestParamInfo<UndoPastAnswer::ParamType>& info) {
                             std::string name =
                                 std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param)->name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace
} // namespace guessedtable
