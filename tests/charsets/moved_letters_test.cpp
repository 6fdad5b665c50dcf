// A page read by a guess, letters of one line cut (or copied) and pasted into another, saved
// naming the page's charset: each letter moved is the file's own bytes where it now stands,
// never the guess's reading of them written in that charset, and so are bytes that are no
// character of it moved with them. Through each source editor's
// window, the file compared with `cmp` against the page made by iconv with the same moves.
#include "tests/charsets/drivers.h"

#include "platform/widgets/messagebox.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/cmpfiles.h"
#include "tests/support/iconv.h"
#include "tests/support/translations.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace guessedtable {
namespace {

using testenv::cmpFiles;

bool writeFile(const QString& path, const QByteArray& bytes) { return testenv::writeWhole(path, bytes); }

struct Moved {
    const char* editor;
    std::unique_ptr<EditorDriver> (*make)(const QString&);
    const char* charset;
    const char* language;
    const char* stray; // bytes that are no character of it, on a line of their own; "" for none
    bool crlf;
};

void PrintTo(const Moved& row, std::ostream* out)
{
    *out << row.editor << " " << row.charset << (*row.stray ? " with stray bytes" : "") << (row.crlf ? " CR LF" : "");
}

class GuessedMovedLetters : public ::testing::TestWithParam<Moved> {
protected:
    void TearDown() override
    {
        driver.reset();
        testenv::failOnCharsetQuestion();
    }
    // Three letters from the start of the first paragraph go to the start of the third; two
    // from the end of the second paragraph to the end of the first; the stray bytes with a
    // letter either side to the start of the fourth; cut, or copied.
    void checkMoves(bool copy);
    std::unique_ptr<EditorDriver> driver;
};

void GuessedMovedLetters::checkMoves(bool copy)
{
    const Moved& row = GetParam();
    const QString charset = QString::fromLatin1(row.charset);
    const QStringList& lines = testenv::translationLines(row.language);
    ASSERT_GE(lines.size(), 40);
    const QString lineEnd = row.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const auto page = [&](const QStringList& paragraphs) {
        QString text = QStringLiteral("<html><head><title>apt</title></head><body>") + lineEnd;
        for (const QString& p : paragraphs)
            text += QStringLiteral("<p>") + p + QStringLiteral("</p>") + lineEnd;
        return text + QStringLiteral("</body></html>") + lineEnd;
    };
    const auto in = [&](const QString& text) { return testenv::iconv(text.toUtf8(), QStringLiteral("UTF-8"), charset); };
    // U+0001 stands for the stray bytes in the text, which iconv cannot write.
    QStringList paragraphs = {lines[30], lines[31], lines[32], lines[33], QStringLiteral("str\u0001ay")};
    // The letters moved, and their bytes in the file (one character a byte as guessed).
    const QString first = paragraphs[0].left(3);
    const QString second = paragraphs[1].right(2);
    const std::optional<QByteArray> firstBytes = in(first);
    const std::optional<QByteArray> secondBytes = in(second);
    ASSERT_TRUE(firstBytes && secondBytes);
    QStringList moved = paragraphs;
    moved[0] = (copy ? paragraphs[0] : paragraphs[0].mid(3)) + second;
    moved[1] = copy ? paragraphs[1] : paragraphs[1].chopped(2);
    moved[2] = first + paragraphs[2];
    const QString strayPiece = QStringLiteral("r\u0001a");
    moved[3] = strayPiece + paragraphs[3];
    moved[4] = copy ? paragraphs[4] : QStringLiteral("sty");
    std::optional<QByteArray> original = in(page(paragraphs));
    std::optional<QByteArray> expected = in(page(moved));
    ASSERT_TRUE(original && expected) << "iconv cannot write the page";
    for (QByteArray* bytes : {&*original, &*expected})
        bytes->replace('\x01', row.stray);
    const qsizetype strayWidth = 2 + qsizetype(qstrlen(row.stray));
    ASSERT_FALSE(*row.stray && testenv::iconv(*original, charset, QStringLiteral("UTF-8")).has_value())
        << "iconv reads the stray bytes";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("apt.html"));
    const QString expectedPath = dir.filePath(QStringLiteral("expected.html"));
    ASSERT_TRUE(writeFile(path, *original) && writeFile(expectedPath, *expected));
    driver = row.make(dir.path());
    driver->open(path);
    // Where paragraph `n`'s text starts and ends in the text shown.
    const auto start = [this](int n) {
        const QString shown = driver->shown();
        qsizetype at = -1;
        for (int k = 0; k <= n; ++k)
            at = shown.indexOf(QStringLiteral("<p>"), at + 1);
        return at < 0 ? -1 : at + 3;
    };
    const auto end = [this, &start](int n) { return driver->shown().indexOf(QStringLiteral("</p>"), start(n)); };
    ASSERT_GT(start(2), 0);
    // The second paragraph's last letters to the first's end, then the first's first letters
    // to the third's start.
    if (copy) {
        driver->copyLetters(end(1) - secondBytes->size(), secondBytes->size(), end(0));
        driver->copyLetters(start(0), firstBytes->size(), start(2));
        driver->copyLetters(start(4) + 2, strayWidth, start(3));
    } else {
        driver->moveLetters(end(1) - secondBytes->size(), secondBytes->size(), end(0));
        driver->moveLetters(start(0), firstBytes->size(), start(2) - firstBytes->size());
        driver->moveLetters(start(4) + 2, strayWidth, start(3));
    }
    {
        testenv::CharsetAnswers answers({QByteArray(row.charset).toLower()});
        QStringList said;
        platform::setMessageHook([&said](const platform::MessageRequest& r) {
            said.append(r.text);
            return platform::MsgAnswer::Ok;
        });
        driver->save();
        EXPECT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(said.isEmpty()) << said.join(u'|').toStdString();
    }
    EXPECT_EQ(cmpFiles(expectedPath, path).toStdString(), "");
}

TEST_P(GuessedMovedLetters, LettersCutAndPastedIntoAnotherLineAreTheFilesBytes) { checkMoves(false); }

TEST_P(GuessedMovedLetters, LettersCopiedAndPastedIntoAnotherLineAreTheFilesBytes) { checkMoves(true); }

std::vector<Moved> rows()
{
    struct Editor {
        const char* name;
        std::unique_ptr<EditorDriver> (*make)(const QString&);
    };
    const Editor editors[] = {{"Scrivane", makeScrivaneDriver},
                              {"Corvello", makeCorvelloDriver},
                              {"SourceWindow", makeSourceWindowDriver},
                              {"OrbiskDocument", makeDocumentDriver}};
    std::vector<Moved> out;
    for (const Editor& editor : editors) {
        out.push_back({editor.name, editor.make, "Big5", "zh_TW", "", false});
        out.push_back({editor.name, editor.make, "Shift_JIS", "ja", "\x82\xFF", true});
        out.push_back({editor.name, editor.make, "GBK", "zh_CN", "\x81\x7F", false});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Editors, GuessedMovedLetters, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Moved>& info) {
                             return std::string(info.param.editor) + "_" +
                                    QByteArray(info.param.charset).replace('-', '_').toStdString() +
                                    (*info.param.stray ? "_Stray" : "") + (info.param.crlf ? "_CrLf" : "");
                         });

} // namespace
} // namespace guessedtable
