// A page of UTF-8, declaring it or no charset at all, that holds one stray byte (no
// character of UTF-8), in every editor: it is read as UTF-8 (never the whole page as
// Windows-1252), and a letter typed into it
// is written as UTF-8 with the stray byte kept as it was, or the editor refuses the page
// with the reason and writes nothing over it. Never a lone byte under the declaration.
#include "tests/charsets/drivers.h"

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

struct StrayEditor {
    const char* name;
    std::function<std::unique_ptr<EditorDriver>(const QString&)> make;
};

void PrintTo(const StrayEditor& editor, std::ostream* out) { *out << editor.name; }

const StrayEditor kStrayEditors[] = {
    {"Scrivane", makeScrivaneDriver},
    {"Corvello", makeCorvelloDriver},
    {"SourceWindow", makeSourceWindowDriver},
    {"OrbiskDocument", makeDocumentDriver},
    {"LumbraeSaveCode", [](const QString& folder) { return makeLumbraeDriver(folder, true); }},
    {"LumbraeDesign", [](const QString& folder) { return makeLumbraeDriver(folder, false); }},
};

class StrayUtf8 : public ::testing::TestWithParam<StrayEditor> {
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

TEST_P(StrayUtf8, OneStrayByteNeverMakesThePageAnotherCharset)
{
    ASSERT_TRUE(dir.isValid());
    for (const char* declaration : {"<meta charset=\"utf-8\">", ""}) {
        SCOPED_TRACE(*declaration ? "declared" : "undeclared");
        // Laid out as the web engine writes a page, so that only the edit changes bytes.
        const QByteArray original = QByteArray("<html><head>") + declaration + "<title>T</title></head><body>\n"
                                    "<p id=\"p\">\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80</p>\n"
                                    "<p id=\"q\">caf\xE9 \xD0\xBC\xD0\xB8\xD1\x80</p>\n</body></html>";
        const QString path = dir.filePath(QStringLiteral("stray%1.html").arg(*declaration ? 1 : 2));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
        }
        QStringList said;
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            said.append(r.text);
            return platform::MsgAnswer::No;
        });
        testenv::failOnCharsetQuestion();
        driver.reset();
        driver = GetParam().make(dir.path());
        driver->open(path);
        const bool refused = !said.isEmpty();
        if (refused)
            EXPECT_TRUE(said.join(u'|').contains(QStringLiteral("UTF-8 but for a few stray bytes")))
                << said.join(u'|').toStdString();
        else
            EXPECT_TRUE(driver->shown().contains(QStringLiteral("Привет, мир"))) << driver->shown().toStdString();
        said.clear();

        driver->type(QStringLiteral("ё"));
        driver->save();
        QByteArray edited = original;
        edited.insert(edited.indexOf("</p>"), "\xD1\x91");
        const QByteArray saved = readAll(path);
        if (saved == original)
            EXPECT_TRUE(refused) << "the letter typed was not written, and nothing said why";
        else
            EXPECT_EQ(saved.toHex(' '), edited.toHex(' ')) << "said: " << said.join(u'|').toStdString();
        said.clear();
    }
}

// An ISO-2022-JP page declaring nothing is all 7-bit bytes: Lumbrae's page view would read
// the letters' runs as markup, so the page opens read-only there, saying why, and no save
// writes over it; Save Code asks which charset it is in, as for any guessed page, and
// writes the letter typed in it.
TEST(UndeclaredIso2022, LumbraeNeverRewritesIt)
{
    const QString page = testenv::translationPage("ja", 3);
    for (const bool saveCode : {false, true}) {
        SCOPED_TRACE(saveCode ? "Save Code" : "design view");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::optional<QByteArray> original =
            testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), QStringLiteral("ISO-2022-JP"));
        ASSERT_TRUE(original.has_value());
        const QString path = dir.filePath(QStringLiteral("page.html"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*original) == original->size());
        }
        QStringList said;
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            said.append(r.text);
            return platform::MsgAnswer::No;
        });
        testenv::CharsetAnswers answers({QByteArray("iso-2022-jp")});
        std::unique_ptr<EditorDriver> driver = makeLumbraeDriver(dir.path(), saveCode);
        driver->open(path);
        EXPECT_TRUE(said.join(u'|').contains(QStringLiteral("ISO-2022 shifts"))) << said.join(u'|').toStdString();
        driver->save();
        EXPECT_EQ(readAll(path).toHex(' '), original->toHex(' ')) << "an unedited save";
        driver->type(QStringLiteral("\u6F22"));
        driver->save();
        if (saveCode) {
            QString typed = page;
            typed.insert(page.indexOf(QStringLiteral("</p>")), QStringLiteral("\u6F22"));
            EXPECT_EQ(answers.asked.size(), 1);
            EXPECT_EQ(testenv::iconv(readAll(path), QStringLiteral("ISO-2022-JP"), QStringLiteral("UTF-8")),
                      std::optional<QByteArray>(typed.toUtf8()));
        } else {
            EXPECT_TRUE(answers.asked.isEmpty());
            EXPECT_EQ(readAll(path).toHex(' '), original->toHex(' ')) << "a save after typing";
        }
        driver.reset();
        platform::setMessageHook([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unexpected message box: " << r.text.toStdString();
            return platform::MsgAnswer::Cancel;
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Editors, StrayUtf8, ::testing::ValuesIn(kStrayEditors),
                         [](const ::testing::TestParamInfo<StrayEditor>& info) { return std::string(info.param.name); });

} // namespace
} // namespace guessedtable
