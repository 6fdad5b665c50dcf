// A page read by a guess (each byte one Windows-1252 letter) is written back in the charset
// the user names, or read again in it, at any length: thousands of lines, or one long
// minified line. Every byte the user did not edit stays as it was, whatever the editor
// rewrote around it. Pages are made of Debian's own translations, written and read back by
// the system's iconv, and the edits are generated.
#include "platform/core/charsets.h"
#include "platform/core/textfile.h"
#include "tests/support/property.h"
#include "tests/support/translations.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using platform::TextFileRecord;

// `text` with every "&#NNN;" reference replaced by its letter.
QString resolved(const QString& text)
{
    static const QRegularExpression reference(QStringLiteral("&#([0-9]+);"));
    QString out;
    qsizetype at = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        const char32_t code = m.captured(1).toUInt();
        out += QString::fromUcs4(&code, 1);
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

// `bytes` read by iconv in `charset`, or why not.
QString readBack(const QByteArray& bytes, const char* charset)
{
    const std::optional<QByteArray> utf8 = testenv::iconv(bytes, QString::fromLatin1(charset), QStringLiteral("UTF-8"));
    return utf8 ? resolved(QString::fromUtf8(*utf8)) : QStringLiteral("<not %1>").arg(QString::fromLatin1(charset));
}

// An edit of the page: at a place where the page is in plain ASCII (before a paragraph,
// at a line's start), `removed` characters of the page's text taken away (whole
// paragraphs) and `typed` typed.
struct Edit {
    qsizetype at = 0; // in the page's real text
    qsizetype removed = 0;
    QString typed;
};

// The page and its misreading with the same edits: the real text edited (what iconv must
// read back), and the guessed reading edited as the user edits it in the editor.
struct Edited {
    QString expected;
    QString misread;
};

std::optional<Edited> applyEdits(const QString& page, const QByteArray& bytes, std::vector<Edit> edits,
                                 const char* charset)
{
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    Edited out{page, platform::TextFile::fromWindows1252(bytes)};
    qsizetype lastAt = page.size() + 1;
    for (const Edit& edit : edits) {
        if (edit.at + edit.removed > lastAt)
            continue; // overlapping the edit after it
        lastAt = edit.at;
        // Where the place is in the bytes: the page up to it, written alone, is as long
        // (the page is in ASCII there, so a shifting charset is back in its start state).
        const std::optional<QByteArray> head =
            testenv::iconv(page.left(edit.at).toUtf8(), QStringLiteral("UTF-8"), QString::fromLatin1(charset));
        const std::optional<QByteArray> cut = testenv::iconv(page.mid(edit.at, edit.removed).toUtf8(),
                                                             QStringLiteral("UTF-8"), QString::fromLatin1(charset));
        if (!head || !cut)
            return std::nullopt;
        out.expected.replace(edit.at, edit.removed, edit.typed);
        out.misread.replace(head->size(), cut->size(), edit.typed);
    }
    return out;
}

// Places before each paragraph of `page`.
std::vector<qsizetype> paragraphStarts(const QString& page)
{
    std::vector<qsizetype> out;
    for (qsizetype at = page.indexOf(QStringLiteral("<p>")); at >= 0; at = page.indexOf(QStringLiteral("<p>"), at + 1))
        out.push_back(at);
    return out;
}

// Saves the edited misreading in the charset named, and reads it again in it first; both
// must give the real text with exactly the edits.
// Edits side by side (a paragraph typed where one was taken away) may be refused, with
// the reason, but never a save of one edit: nothing is written then.
void checkSaves(const QByteArray& bytes, const Edited& edited, const char* charset, size_t edits)
{
    const QByteArray name = platform::Charsets::encodingForLabel(charset).value_or("?");
    TextFileRecord record = TextFileRecord::fromBytes(bytes);
    RC_ASSERT(record.readByGuess());
    QString why;
    const std::optional<QByteArray> written = record.bytesWithEdit(name, edited.misread, &why);
    if (!written) {
        RC_ASSERT(edits > 1);
        RC_ASSERT(why.contains(QStringLiteral("cuts a character")));
        RC_ASSERT(!record.rereadIn(name, edited.misread, &why).has_value());
        RC_ASSERT(record.readByGuess()); // the record as it was
        RC_CLASSIFY(true, "refused");
        return;
    }
    RC_ASSERT(readBack(*written, charset) == edited.expected);

    const std::optional<QString> again = record.rereadIn(name, edited.misread, &why);
    RC_ASSERT(again.has_value());
    RC_ASSERT(*again == edited.expected);
    // A letter the charset lacks goes as a reference, as a page's editor writes it.
    const std::optional<QString> html = record.withReferences(*again);
    RC_ASSERT(html.has_value());
    const std::optional<QByteArray> rewritten = record.bytesFor(*html);
    RC_ASSERT(rewritten.has_value());
    RC_ASSERT(readBack(*rewritten, charset) == edited.expected);
}

// The pages where the alignment used to give up: thousands of lines whose first and last
// lines the editor rewrote (as a web engine writes a page out), and one minified line.
TEST(GuessedLength, EveryUneditedLineOfALongGuessedPageKeepsItsBytes)
{
    struct Case {
        const char* charset;
        const char* language;
        qsizetype paragraphs;
        bool oneLine;
    };
    for (const Case& c : {Case{"Shift_JIS", "ja", 2500, false}, Case{"EUC-KR", "ko", 2209, false},
                          Case{"GBK", "zh_CN", 3000, true}}) {
        SCOPED_TRACE(c.charset);
        const QString page = testenv::translationPage(c.language, c.paragraphs, 0, c.oneLine);
        const std::optional<QByteArray> bytes =
            testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), QString::fromLatin1(c.charset));
        ASSERT_TRUE(bytes.has_value());
        const std::vector<qsizetype> starts = paragraphStarts(page);
        const QString typed = testenv::translationLines(c.language).at(7).left(3);
        // The first and last lines rewritten, one letter typed in the middle.
        const std::optional<Edited> edited =
            applyEdits(page, *bytes,
                       {{0, 0, QStringLiteral("<!DOCTYPE html>\n")}, {starts[starts.size() / 2], 0, typed},
                        {page.lastIndexOf(QStringLiteral("</body>")), 0, QStringLiteral("<p>end</p>")}},
                       c.charset);
        ASSERT_TRUE(edited.has_value());
        const QByteArray name = platform::Charsets::encodingForLabel(c.charset).value_or("?");
        TextFileRecord record = TextFileRecord::fromBytes(*bytes);
        QString why;
        const std::optional<QByteArray> written = record.bytesWithEdit(name, edited->misread, &why);
        ASSERT_TRUE(written.has_value()) << why.toStdString();
        EXPECT_EQ(readBack(*written, c.charset), edited->expected);
        EXPECT_LT(written->size(), bytes->size() + 64) << "unedited letters written as references";
        const std::optional<QString> again = record.rereadIn(name, edited->misread, &why);
        ASSERT_TRUE(again.has_value()) << why.toStdString();
        EXPECT_EQ(*again, edited->expected);
    }
}

// Generated: a page of one to 10,000 lines (or one minified line) of a translation in one
// of ten charsets, declaring nothing; edits anywhere (paragraphs typed, taken away, letters
// typed before one, the first and last lines rewritten); saved in the charset named, and
// read again in it. iconv must read the file back as the page plus exactly the edits.
TEST(GuessedLength, GeneratedPagesKeepTheirTextThroughAnEditedSave)
{
    testenv::checkSequences(40, [] {
        const auto& charset = testenv::kTranslationCharsets[*rc::gen::inRange<size_t>(
            0, std::size(testenv::kTranslationCharsets))];
        const bool oneLine = *rc::gen::weightedElement<bool>({{1, true}, {5, false}});
        const qsizetype paragraphs = *rc::gen::oneOf(rc::gen::inRange<qsizetype>(1, 40),
                                                     rc::gen::inRange<qsizetype>(1, 10000));
        const qsizetype from = *rc::gen::inRange<qsizetype>(0, 200);
        const QString page = testenv::translationPage(charset.language, paragraphs, from, oneLine);
        const std::optional<QByteArray> bytes =
            testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), QString::fromLatin1(charset.charset));
        RC_ASSERT(bytes.has_value());
        RC_PRE(TextFileRecord::fromBytes(*bytes).readByGuess()); // pure ASCII or valid UTF-8 is no guess

        const std::vector<qsizetype> starts = paragraphStarts(page);
        const QStringList& lines = testenv::translationLines(charset.language);
        const int count = *rc::gen::inRange(0, 6);
        std::vector<Edit> edits;
        for (int k = 0; k < count; ++k) {
            const size_t where = *rc::gen::inRange<size_t>(0, starts.size());
            const qsizetype at = starts[where];
            switch (*rc::gen::inRange(0, 4)) {
            case 0: { // a paragraph typed, in the page's language
                const QString line = lines.at(*rc::gen::inRange<qsizetype>(0, lines.size()));
                edits.push_back({at, 0, QStringLiteral("<p>") + line + QStringLiteral("</p>")});
                break;
            }
            case 1: // a paragraph taken away
                edits.push_back({at, page.indexOf(QStringLiteral("</p>"), at) + 4 - at, QString()});
                break;
            case 2: // letters typed, one of them maybe a letter the charset lacks
                edits.push_back({at, 0, lines.at(*rc::gen::inRange<qsizetype>(0, lines.size())).left(2)
                                            + (*rc::gen::arbitrary<bool>() ? QStringLiteral("\u0628") : QString())});
                break;
            default: // the first line rewritten, as a web engine writes a page out
                edits.push_back({0, 0, QStringLiteral("<!DOCTYPE html>")});
                break;
            }
        }
        RC_LOG() << charset.charset << ", " << paragraphs << (oneLine ? " paragraphs on one line" : " lines")
                 << ", from line " << from << " of the translation; edits:";
        for (const Edit& edit : edits)
            RC_LOG() << " at " << edit.at << " -" << edit.removed << " +\"" << edit.typed.toStdString() << "\"";
        RC_LOG() << "\n";
        const std::optional<Edited> edited = applyEdits(page, *bytes, edits, charset.charset);
        RC_ASSERT(edited.has_value());
        checkSaves(*bytes, *edited, charset.charset, edits.size());
    });
}

// On one long line of a charset of shifts, edits one after the other: a paragraph taken
// away, and letters typed further on. The letters after the paragraph taken away are the
// file's, and read again as they were, each from the set its bytes are read in.
TEST(GuessedLength, EditsOnOneLongLineOfShiftsKeepTheLettersBetween)
{
    struct Case {
        const char* charset;
        const char* language;
        qsizetype paragraphs;
        qsizetype from;
        std::vector<Edit> edits;
    };
    const Case cases[] = {
        {"ISO-2022-JP", "ja", 15, 94, {{169, 0, QStringLiteral("\u30A4\u30F3")}, {109, 29, QString()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        const QString page = testenv::translationPage(c.language, c.paragraphs, c.from, true);
        const std::optional<QByteArray> bytes =
            testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), QString::fromLatin1(c.charset));
        ASSERT_TRUE(bytes.has_value());
        const std::optional<Edited> edited = applyEdits(page, *bytes, c.edits, c.charset);
        ASSERT_TRUE(edited.has_value());
        const QByteArray name = platform::Charsets::encodingForLabel(c.charset).value_or("?");
        TextFileRecord record = TextFileRecord::fromBytes(*bytes);
        ASSERT_TRUE(record.readByGuess());
        QString why;
        const std::optional<QByteArray> written = record.bytesWithEdit(name, edited->misread, &why);
        ASSERT_TRUE(written.has_value()) << why.toStdString();
        EXPECT_EQ(readBack(*written, c.charset), edited->expected);
        const std::optional<QString> again = record.rereadIn(name, edited->misread, &why);
        ASSERT_TRUE(again.has_value()) << why.toStdString();
        EXPECT_EQ(*again, edited->expected);
        const std::optional<QByteArray> saved = record.bytesFor(*again);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(readBack(*saved, c.charset), edited->expected);
    }
}

} // namespace

// Find > Replace All changes every line of a long page, or every few letters of a minified
// one: no line is left unchanged to anchor on, and the page repeats its lines, so no piece
// of it is found once either. Every letter of the file between the replacements is still
// the file's, in the charset named, never a misreading written as typed.
TEST(GuessedLength, ReplaceAllOverALongGuessedPageKeepsEveryLetterBetween)
{
    struct Case {
        const char* charset;
        const char* language;
        qsizetype paragraphs;
        bool oneLine;
    };
    const Case cases[] = {
        {"Shift_JIS", "ja", 10000, false}, {"Shift_JIS", "ja", 3000, true}, {"EUC-KR", "ko", 10000, true},
        {"KOI8-R", "ru", 10000, false},    {"Big5", "zh_TW", 5000, false},  {"GBK", "zh_CN", 10000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + (c.oneLine ? " minified" : " lines") + " " + std::to_string(c.paragraphs));
        const QString page = testenv::translationPage(c.language, c.paragraphs, 0, c.oneLine);
        const std::optional<QByteArray> bytes = testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), QString::fromLatin1(c.charset));
        ASSERT_TRUE(bytes);
        const auto replaceAll = [](QString text) {
            return text.replace(QStringLiteral("<p>"), QStringLiteral("<p class=\"x\">")).replace(QStringLiteral("</p>"), QString());
        };
        const QString expected = replaceAll(page);
        TextFileRecord record = TextFileRecord::fromBytes(*bytes);
        const QString edited = replaceAll(record.text());
        const QByteArray name = QByteArray(c.charset).toLower();
        QString why;
        const std::optional<QByteArray> written = record.bytesWithEdit(name, edited, &why);
        ASSERT_TRUE(written) << why.toStdString();
        // Where the file read back first differs from the page edited, and what it holds there.
        const auto firstDifference = [&expected](const QString& got) {
            const auto [head, tail] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
            const qsizetype at = qsizetype(head - got.begin());
            return at == got.size() && at == expected.size() ? std::string()
                                                              : "at " + std::to_string(at) + ": " + got.mid(at, 80).toStdString();
        };
        EXPECT_EQ(firstDifference(readBack(*written, c.charset)), "");
        const std::optional<QString> again = record.rereadIn(name, edited, &why);
        ASSERT_TRUE(again) << why.toStdString();
        EXPECT_EQ(firstDifference(*again), "");
    }
}
