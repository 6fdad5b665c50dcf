// Generated pages in every source editor: a page of Debian's own translation in one of ten
// charsets, of one line to thousands, declaring nothing (read by a guess) or given its
// declaration by the user, letters typed, saved with the charset question answered with
// the page's charset. iconv must read the file back as the page plus exactly what was
// typed, and nothing else may be said or asked.
#include "tests/charsets/drivers.h"

#include "platform/core/charsets.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/messagebox.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/property.h"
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

struct Editor {
    const char* name;
    std::function<std::unique_ptr<EditorDriver>(const QString&)> make;
    bool typesMarkup; // what is typed is the page's source (not text of the page shown)
    int ciRuns;       // sequences in CI: the web engine's editors are slow
    bool webEngine = false;
};

const Editor kEditors[] = {
    {"Scrivane", makeScrivaneDriver, true, 12},
    {"Corvello", makeCorvelloDriver, true, 12},
    {"SourceWindow", makeSourceWindowDriver, true, 12},
    {"LumbraeSaveCode", [](const QString& folder) { return makeLumbraeDriver(folder, true); }, true, 4, true},
    {"LumbraeDesign", [](const QString& folder) { return makeLumbraeDriver(folder, false); }, false, 4, true},
};

// How the page tells its charset: not at all (the editor guesses and asks), or by a
// declaration the user types into the guessed reading.
enum class Declaration { None, TypedByUser };

// Printed as its name, in the failures' "where GetParam() = ...".
void PrintTo(const Editor& editor, std::ostream* out) { *out << editor.name; }

class GeneratedPages : public ::testing::TestWithParam<Editor> {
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

TEST_P(GeneratedPages, ATranslationPageKeepsItsTextThroughAnEditedSave)
{
    const Editor& editor = GetParam();
    ASSERT_TRUE(dir.isValid());
    driver = editor.make(dir.path());
    int sequence = 0;
    testenv::checkSequences(editor.ciRuns, [&] {
        const auto& charset = testenv::kTranslationCharsets[*rc::gen::inRange<size_t>(
            0, std::size(testenv::kTranslationCharsets))];
        // Lumbrae opens an ISO-2022-JP page declaring nothing read-only (its 7-bit runs
        // would be markup to the page view): a test of its own has it.
        RC_PRE(!(editor.webEngine && QByteArray(charset.charset) == "ISO-2022-JP"));
        const bool oneLine = *rc::gen::weightedElement<bool>({{1, true}, {5, false}});
        const qsizetype paragraphs =
            *rc::gen::oneOf(rc::gen::inRange<qsizetype>(1, 40), rc::gen::inRange<qsizetype>(1, 3000));
        const qsizetype from = *rc::gen::inRange<qsizetype>(0, 200);
        const Declaration declaration =
            editor.typesMarkup ? *rc::gen::element(Declaration::None, Declaration::TypedByUser) : Declaration::None;
        // Lines ending in CR LF, as pages written on other systems do (the web engine's
        // editors get its own layout: LF).
        const bool crlf = !editor.webEngine && *rc::gen::arbitrary<bool>();
        const QStringList& lines = testenv::translationLines(charset.language);
        // Two letters of a line (a blank typed at a paragraph's end is the engine's "&nbsp;").
        const QString letters =
            QString(lines.at(*rc::gen::inRange<qsizetype>(0, lines.size()))).remove(u' ').left(2);
        RC_LOG() << editor.name << ": " << charset.charset << ", " << paragraphs
                 << (oneLine ? " paragraphs on one line" : " lines") << (crlf ? " (CR LF)" : "") << " from line "
                 << from << ", declaration "
                 << (declaration == Declaration::None ? "none" : "typed by the user") << ", typed \""
                 << letters.toStdString() << "\"\n";

        QString page = testenv::translationPage(charset.language, paragraphs, from, oneLine);
        if (crlf)
            page.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        // The web engine's editors get the head and end of a page as written by hand, which
        // the engine writes out otherwise (its first and last lines change at every save):
        // every paragraph must still come back as it was.
        if (editor.webEngine) {
            page.replace(QStringLiteral("<html><head><title>apt</title></head><body>"),
                         QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title>apt</title>\n</head>\n<body>"));
            page.replace(QStringLiteral("</body></html>"), QStringLiteral("</body>\n</html>\n"));
        }
        const QString name = QString::fromLatin1(charset.charset);
        const std::optional<QByteArray> original = testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), name);
        RC_ASSERT(original.has_value());
        const QString path = dir.filePath(QStringLiteral("page%1.html").arg(++sequence));
        {
            QFile file(path);
            RC_ASSERT(file.open(QIODevice::WriteOnly) && file.write(*original) == original->size());
        }
        int asked = 0;
        platform::CharsetQuestion::setHook([&](const QString&) -> std::optional<QByteArray> {
            ++asked;
            return platform::Charsets::encodingForLabel(charset.charset);
        });
        QStringList said;
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            said.append(r.text);
            return platform::MsgAnswer::No; // "save as UTF-8?": nothing is written
        });

        driver->open(path);
        QString typed;
        if (declaration == Declaration::TypedByUser) {
            typed = QStringLiteral("<meta charset=\"%1\">").arg(name);
            driver->type(typed);
        }
        driver->type(letters);
        typed += letters;
        driver->save();

        QString expected = page;
        expected.insert(page.indexOf(QStringLiteral("</p>")), typed);
        const QByteArray saved = readAll(path);
        const std::optional<QByteArray> back = testenv::iconv(saved, name, QStringLiteral("UTF-8"));
        RC_LOG() << "said: " << said.join(u'|').toStdString() << "; asked " << asked << "; " << original->size()
                 << " -> " << saved.size() << " bytes\n";
        RC_ASSERT(back.has_value());
        // The engine writes the head and end of the page its own way: from the first
        // paragraph to the last, the file is the page plus exactly what was typed.
        const auto paragraphsOf = [&editor](const QString& text) {
            if (!editor.webEngine)
                return text;
            const qsizetype first = text.indexOf(QStringLiteral("<p"));
            const qsizetype last = text.lastIndexOf(QStringLiteral("</p>"));
            return first < 0 || last < first ? QStringLiteral("<no paragraphs>") : text.mid(first, last + 4 - first);
        };
        RC_ASSERT(paragraphsOf(QString::fromUtf8(*back)) == paragraphsOf(expected));
        RC_ASSERT(said.isEmpty());
        // Asked once when nothing tells the charset; a declaration typed is the answer.
        RC_ASSERT(asked == (declaration == Declaration::None ? 1 : 0));
    });
}

INSTANTIATE_TEST_SUITE_P(Editors, GeneratedPages, ::testing::ValuesIn(kEditors),
                         [](const ::testing::TestParamInfo<Editor>& info) { return std::string(info.param.name); });

} // namespace
} // namespace guessedtable
