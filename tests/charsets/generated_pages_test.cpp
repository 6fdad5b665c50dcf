// Generated pages in every source editor: a page of Debian's own translation in one of ten
// charsets, of one line (minified) to 10,000, declaring nothing (read by a guess), declaring
// its charset late, only in an XML declaration, or at the start with stray bytes, or given
// its declaration by the user (right or one its bytes do not fit), letters typed, saved with
// the charset question answered with the page's charset. iconv must read the file back as the
// page plus exactly what was typed, and nothing else may be said or asked.
#include "tests/charsets/drivers.h"

#include "platform/core/charsets.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/messagebox.h"
#include "tests/support/charsetanswers.h"
#include "tests/support/property.h"
#include "tests/support/translations.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
    {"OrbiskDocument", makeDocumentDriver, true, 12},
    {"LumbraeSaveCode", [](const QString& folder) { return makeLumbraeDriver(folder, true); }, true, 4, true},
    {"LumbraeDesign", [](const QString& folder) { return makeLumbraeDriver(folder, false); }, false, 4, true},
};

// How the page tells its charset: not at all (the editor guesses and asks); in a meta after
// a head longer than the prescan reads; only in an XML declaration; by a declaration the user
// types into the guessed reading; by one the user types that the file's bytes do not fit (the
// editor must ask, and the declaration written must name the charset the bytes are in); or
// declared at the start with a few stray bytes in its last paragraph.
enum class Declaration { None, Late, XmlOnly, TypedByUser, Wrong, Stray };
const char* const kDeclarationNames[] = {"none", "late", "XML only", "typed by the user", "wrong, typed", "stray bytes"};

// Bytes that are none of the charset's, put before the last paragraph's end; "" where
// every byte is one of its characters.
QByteArray strayBytes(const QByteArray& charset)
{
    if (charset == "Shift_JIS")
        return "\x82\xFF";
    if (charset == "EUC-JP")
        return "\xFF\xFE";
    if (charset == "ISO-2022-JP")
        return "\x82\xA0";
    if (charset == "GBK" || charset == "GB18030" || charset == "Big5" || charset == "EUC-KR")
        return "\x81 ";
    return {};
}

// Codes a page declaring `charset` may hold that its text would not give back: a
// character of two codes (the one read is written as the other), bytes that are no
// character (a lead byte before a space, a byte no table has). None where every code is
// the one of its character.
std::vector<QByteArray> oddCodes(const QByteArray& charset)
{
    if (charset == "Shift_JIS")
        return {"\xED\x40", "\x87\x90", "\x82\xFF"};
    if (charset == "EUC-JP")
        return {"\x8F\xB7\xC2", "\xAD\xF0", "\xFF"};
    if (charset == "Big5")
        return {"\xA2\xCC", "\xF9\xFA", "\x81 "};
    if (charset == "GBK" || charset == "GB18030" || charset == "EUC-KR")
        return {"\x81 ", "\xFF"};
    if (charset == "ISO-8859-7")
        return {"\xAE", "\xD2"};
    if (charset == "windows-1251")
        return {"\x98"};
    // Every escape form browsers read (JIS-Roman, half-width katakana, the 1978 set), each
    // between ASCII letters: two escapes in a row are an error to a browser.
    if (charset == "ISO-2022-JP")
        return {"[\x1B(J\\~\x1B(B]", "[\x1B(I6E\x1B(B]", "[\x1B$@4A;z\x1B(B]"};
    return {};
}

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
        const QByteArray charsetName(charset.charset);
        const bool oneLine = *rc::gen::weightedElement<bool>({{1, true}, {5, false}});
        // Most pages short, some of thousands of lines, now and then one of up to 10,000.
        const qsizetype paragraphs = *rc::gen::weightedOneOf<qsizetype>(
            {{6, rc::gen::inRange<qsizetype>(1, 40)}, {3, rc::gen::inRange<qsizetype>(1, 3000)},
             {1, rc::gen::inRange<qsizetype>(1, 10001)}});
        const qsizetype from = *rc::gen::inRange<qsizetype>(0, 200);
        std::vector<Declaration> forms = {Declaration::None, Declaration::Late, Declaration::XmlOnly};
        if (editor.typesMarkup)
            forms.push_back(Declaration::TypedByUser);
        // ISO-2022-JP's bytes are 7-bit, which every charset offered reads as something.
        if (editor.typesMarkup && charsetName != "ISO-2022-JP")
            forms.push_back(Declaration::Wrong);
        // Stray bytes on a line of their own, which no edit touches (the design view opens
        // such a page read-only).
        if (!editor.webEngine || editor.typesMarkup)
            if (!strayBytes(charsetName).isEmpty() && !oneLine && paragraphs >= 2)
                forms.push_back(Declaration::Stray);
        const Declaration declaration = *rc::gen::elementOf(forms);
        // Lines ending in CR LF, as pages written on other systems do (the web engine's
        // editors get its own layout: LF).
        const bool crlf = !editor.webEngine && *rc::gen::arbitrary<bool>();
        const QStringList& lines = testenv::translationLines(charset.language);
        // Two letters of a line (a blank typed at a paragraph's end is the engine's "&nbsp;").
        const QString letters =
            QString(lines.at(*rc::gen::inRange<qsizetype>(0, lines.size()))).remove(u' ').left(2);
        const QString name = QString::fromLatin1(charset.charset);

        QString page = testenv::translationPage(charset.language, paragraphs, from, oneLine);
        const QString head = QStringLiteral("<html><head><title>apt</title></head>");
        switch (declaration) {
        case Declaration::Late:
            page.replace(head, QStringLiteral("<html><head><title>apt</title><style>\n")
                                   + QStringLiteral("p.note { margin: 0 0 1em 0; color: #333 }\n").repeated(1600)
                                   + QStringLiteral("</style><meta charset=\"%1\"></head>").arg(name));
            break;
        case Declaration::XmlOnly:
            page.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(name));
            break;
        case Declaration::Stray:
            page.replace(head, QStringLiteral("<html><head><meta charset=\"%1\"><title>apt</title></head>").arg(name));
            break;
        default: break;
        }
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
        std::optional<QByteArray> original = testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), name);
        RC_ASSERT(original.has_value());
        const QByteArray stray = declaration == Declaration::Stray ? strayBytes(charsetName) : QByteArray();
        if (!stray.isEmpty())
            original->insert(original->lastIndexOf("</p>"), stray);
        // A wrong declaration names a charset that the file's bytes are not, whoever reads
        // them: UTF-8 that iconv refuses, or ISO-2022-JP, which has no 8-bit byte. (The
        // multi-byte charsets' tables as browsers have them read more pairs of bytes than
        // iconv's do: a charset iconv refuses may still read the bytes, and then answers.)
        QString wrong;
        if (declaration == Declaration::Wrong) {
            std::vector<QString> misfits = {QStringLiteral("ISO-2022-JP")};
            if (!testenv::iconv(*original, QStringLiteral("UTF-8"), QStringLiteral("UTF-8")))
                misfits.push_back(QStringLiteral("UTF-8"));
            wrong = *rc::gen::elementOf(misfits);
        }
        RC_LOG() << editor.name << ": " << charset.charset << ", " << paragraphs
                 << (oneLine ? " paragraphs on one line" : " lines") << (crlf ? " (CR LF)" : "") << " from line "
                 << from << ", declaration " << kDeclarationNames[int(declaration)] << " " << wrong.toStdString()
                 << ", typed \"" << letters.toStdString() << "\"\n";
        const QString path = dir.filePath(QStringLiteral("page%1.html").arg(++sequence));
        {
            QFile file(path);
            RC_ASSERT(file.open(QIODevice::WriteOnly) && file.write(*original) == original->size());
        }
        const QByteArray answer = *platform::Charsets::encodingForLabel(charset.charset);
        int asked = 0;
        QString question;
        platform::CharsetQuestion::setHook([&](const QString& text) -> std::optional<QByteArray> {
            ++asked;
            question = text;
            return answer;
        });
        QStringList said;
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            said.append(r.text);
            return platform::MsgAnswer::No; // "save as UTF-8?": nothing is written
        });

        driver->open(path);
        QString typed;
        QString expected = page;
        if (declaration == Declaration::TypedByUser || declaration == Declaration::Wrong) {
            typed = QStringLiteral("<meta charset=\"%1\">").arg(declaration == Declaration::Wrong ? wrong : name);
            if (charsetName == "ISO-2022-JP") {
                // In the head: after a paragraph's shifted bytes, which may read as a tag
                // left open, a browser would see no declaration in it, nor does the editor.
                driver->typeAt(driver->shown().indexOf(QStringLiteral("</head>")), typed);
                expected.insert(expected.indexOf(QStringLiteral("</head>")), typed);
                typed.clear();
            } else {
                driver->type(typed);
            }
        }
        driver->type(letters);
        typed += letters;
        driver->save();

        expected.insert(expected.indexOf(QStringLiteral("</p>")), typed);
        // A wrong declaration goes into the file naming the charset its bytes are in.
        if (declaration == Declaration::Wrong)
            expected.replace(QStringLiteral("<meta charset=\"%1\">").arg(wrong),
                             QStringLiteral("<meta charset=\"%1\">").arg(QString::fromLatin1(answer)));
        QByteArray saved = readAll(path);
        RC_LOG() << "said: " << said.join(u'|').toStdString() << "; asked " << asked << ": " << question.toStdString()
                 << "; " << original->size() << " -> " << saved.size() << " bytes\n";
        // The stray bytes stay as they were, where they were.
        if (!stray.isEmpty()) {
            const qsizetype at = saved.lastIndexOf(stray);
            RC_ASSERT(at >= 0);
            RC_ASSERT(saved.mid(at + stray.size()).startsWith("</p>"));
            saved.remove(at, stray.size());
        }
        const std::optional<QByteArray> back = testenv::iconv(saved, name, QStringLiteral("UTF-8"));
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
        // The web engine's view opens a page with stray bytes read-only, saying why (its
        // source window's Save Code writes it); nothing else is said.
        if (editor.webEngine && declaration == Declaration::Stray) {
            RC_ASSERT(said.size() == 1);
            RC_ASSERT(said.first().contains(QStringLiteral("not all characters of the charset it declares")));
        } else {
            RC_ASSERT(said.isEmpty());
        }
        // Asked once when nothing tells the charset, or what the user typed cannot be it (the
        // question then says so); a declaration typed that fits is the answer.
        RC_ASSERT(asked == (declaration == Declaration::None || declaration == Declaration::Wrong ? 1 : 0));
        if (declaration == Declaration::Wrong)
            RC_ASSERT(question.contains(wrong, Qt::CaseInsensitive));
    });
}

// Where an edit goes, found by markup (ASCII, which no character of the ten charsets holds
// as a byte of its own, outside ISO-2022-JP's shifted runs), so the same in every reading of
// the page: a paragraph's end or the start of its text (inside the long line of a page on one
// line), the title, the head's end (near the declarations).
enum class Place { ParagraphEnd, ParagraphStart, InTitle, HeadEnd };
const char* const kPlaceNames[] = {"paragraph end", "paragraph start", "title", "head end"};

// Where in `text` (a page's text, or its bytes one character a byte) the place is, the
// `nth` of its kind counted round; -1 where the page has none.
qsizetype placeIn(const QString& text, Place place, qsizetype nth)
{
    const QString anchor = place == Place::ParagraphEnd     ? QStringLiteral("</p>")
                           : place == Place::ParagraphStart ? QStringLiteral("<p")
                           : place == Place::InTitle        ? QStringLiteral("</title>")
                                                            : QStringLiteral("</head>");
    // Inside a shifted run (escape "$" to escape "("), ASCII bytes are halves of characters.
    const auto shifted = [&text](qsizetype at) {
        return text.lastIndexOf(QStringLiteral("\x1B$"), at) > text.lastIndexOf(QStringLiteral("\x1B("), at);
    };
    std::vector<qsizetype> found;
    for (qsizetype at = text.indexOf(anchor); at >= 0; at = text.indexOf(anchor, at + 1))
        if (!shifted(at))
            found.push_back(place == Place::ParagraphStart ? text.indexOf(u'>', at) + 1 : at);
    return found.empty() ? -1 : found[size_t(nth) % found.size()];
}

// `letters` as a page in `charset` holds them: its bytes, a character it lacks as a decimal
// character reference (or nothing when `references` is false and one is lacking).
std::optional<QByteArray> bytesIn(const QString& letters, const QString& charset, bool references)
{
    QByteArray out;
    for (const char32_t c : letters.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (const std::optional<QByteArray> bytes = testenv::iconv(one.toUtf8(), QStringLiteral("UTF-8"), charset))
            out += *bytes;
        else if (references)
            out += "&#" + QByteArray::number(uint(c)) + ';';
        else
            return std::nullopt;
    }
    return out;
}

// A page with the head and end written by hand, one tag a line, as the web engine's
// editors get it: the engine writes those its own way at every save.
QString handWritten(QString page)
{
    page.replace(QStringLiteral("<html><head><title>apt</title></head><body>"),
                 QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title>apt</title>\n</head>\n<body>"));
    page.replace(QStringLiteral("</body></html>"), QStringLiteral("</body>\n</html>\n"));
    return page;
}

// What of a page an editor must keep as it was plus the edits: all of it; for the web
// engine's, which write the rest their own way, its title and its paragraphs, the first
// to the last.
QString comparable(const Editor& editor, const QString& text)
{
    if (!editor.webEngine)
        return text;
    const qsizetype title = text.indexOf(QStringLiteral("<title>"));
    const qsizetype titleEnd = text.indexOf(QStringLiteral("</title>"));
    const qsizetype first = text.indexOf(QStringLiteral("<p"));
    const qsizetype last = text.lastIndexOf(QStringLiteral("</p>"));
    if (title < 0 || titleEnd < title || first < 0 || last < first)
        return QStringLiteral("<no title or paragraphs>");
    return text.mid(title, titleEnd - title) + u'\n' + text.mid(first, last + 4 - first);
}

// Several edits at random places, and the charset question answered at random: with the
// page's charset, another one, Windows-1252, or Cancel, and "save as UTF-8?" (where a letter
// typed has no byte in the charset chosen) with Yes or No. The file is then, as iconv reads
// it, the page plus exactly the edits; or its bytes plus exactly the edits' bytes in the
// charset chosen; or unchanged (Cancel, No, or a refusal said); or, saved as UTF-8, UTF-8
// without a character standing for bytes it could not read.
// An ISO-2022-JP page declaring it, with runs of every escape form browsers read
// (JIS-Roman, half-width katakana, the 1978 set) at every paragraph's start and end, is
// then, as iconv reads it, the page plus exactly the edits.
// A page declaring its charset, with codes its text would not give back (characters of two
// codes, bytes that are no character) at every paragraph's start and end, is then its
// bytes plus exactly the edits' bytes.
// The web engine's editors, which write a page's head and end their own way, are held to
// its title and paragraphs; their design view is typed into at paragraphs' starts and ends.
TEST_P(GeneratedPages, EditsAtRandomPlacesAndAnyAnswerKeepEveryOtherByte)
{
    const Editor& editor = GetParam();
    ASSERT_TRUE(dir.isValid());
    driver = editor.make(dir.path());
    int sequence = 0;
    testenv::checkSequences(editor.ciRuns, [&] {
        const auto& charset = testenv::kTranslationCharsets[*rc::gen::inRange<size_t>(
            0, std::size(testenv::kTranslationCharsets))];
        // Lumbrae opens an ISO-2022-JP page declaring nothing read-only (the test above).
        RC_PRE(!(editor.webEngine && QByteArray(charset.charset) == "ISO-2022-JP"));
        const QByteArray charsetName(charset.charset);
        const QString name = QString::fromLatin1(charset.charset);
        const bool oneLine = *rc::gen::weightedElement<bool>({{1, true}, {4, false}});
        const qsizetype paragraphs = *rc::gen::weightedOneOf<qsizetype>(
            {{6, rc::gen::inRange<qsizetype>(1, 40)}, {2, rc::gen::inRange<qsizetype>(1, 3000)},
             {1, rc::gen::inRange<qsizetype>(1, 10001)}});
        const qsizetype from = *rc::gen::inRange<qsizetype>(0, 200);
        std::vector<Declaration> forms = {Declaration::None, Declaration::None, Declaration::XmlOnly};
        if (editor.typesMarkup)
            forms.push_back(Declaration::TypedByUser);
        if (editor.typesMarkup && charsetName != "ISO-2022-JP")
            forms.push_back(Declaration::Wrong);
        // Declared at the start, with codes its text would not give back at every
        // paragraph's start and end, where the edits go.
        // (The design view opens such a page read-only, saying why: the test above.)
        if ((!editor.webEngine || editor.typesMarkup) && !oddCodes(charsetName).empty())
            forms.push_back(Declaration::Stray);
        const Declaration declaration = *rc::gen::elementOf(forms);
        const bool crlf = !editor.webEngine && *rc::gen::arbitrary<bool>();
        // The web engine's editors: the design view is typed into at a paragraph's start or
        // end; Save Code in its title too (text before "</head>" the engine moves into the
        // body). Neither gets markup typed (the engine would make it a tag or escape it).
        std::vector<Place> places = {Place::ParagraphEnd, Place::ParagraphStart};
        if (!editor.webEngine || editor.typesMarkup)
            places.push_back(Place::InTitle);
        if (!editor.webEngine)
            places.push_back(Place::HeadEnd);
        const QStringList& lines = testenv::translationLines(charset.language);
        struct Edit {
            Place place;
            qsizetype nth;
            QString letters;
        };
        std::vector<Edit> edits(*rc::gen::inRange<size_t>(1, 5));
        for (Edit& edit : edits) {
            edit.place = *rc::gen::elementOf(places);
            edit.nth = *rc::gen::inRange<qsizetype>(0, 20000);
            QString line = lines.at(*rc::gen::inRange<qsizetype>(0, lines.size()));
            if (editor.webEngine)
                line.remove(QRegularExpression(QStringLiteral("[<>&\u00A0]")));
            edit.letters = line.remove(u' ').left(3);
            RC_PRE(!edit.letters.isEmpty());
        }
        // The answer, where the question comes: the page's charset, another of the ten,
        // Windows-1252, or Cancel (nothing). The bytes of ISO-2022-JP hold markup in their
        // shifted runs: only its own charset or Cancel are answers whose outcome is told here.
        std::vector<std::optional<QByteArray>> answers = {*platform::Charsets::encodingForLabel(charset.charset),
                                                          std::nullopt};
        if (charsetName != "ISO-2022-JP") {
            answers.push_back(QByteArray("windows-1252"));
            for (const auto& other : testenv::kTranslationCharsets)
                if (QByteArray(other.charset) != charsetName)
                    answers.push_back(*platform::Charsets::encodingForLabel(other.charset));
        }
        const std::optional<QByteArray> answer = *rc::gen::elementOf(answers);
        const bool yesToUtf8 = *rc::gen::arbitrary<bool>();

        QString page = testenv::translationPage(charset.language, paragraphs, from, oneLine);
        if (declaration == Declaration::XmlOnly)
            page.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(name));
        if (declaration == Declaration::Stray)
            page.replace(QStringLiteral("<html><head><title>apt</title></head>"),
                         QStringLiteral("<html><head><meta charset=\"%1\"><title>apt</title></head>").arg(name));
        if (crlf)
            page.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        if (editor.webEngine) // the head and end as written by hand (the test above)
            page = handWritten(page);
        // ISO-2022-JP's letters are ASCII bytes in shifted runs, where "<p" may stand: the
        // places of its odd codes are marked in the text, by a control character no run holds.
        const bool shifted = charsetName == "ISO-2022-JP";
        if (declaration == Declaration::Stray && shifted)
            page.replace(QRegularExpression(QStringLiteral("(<p[^>]*>)(.*?)(</p>)"),
                                            QRegularExpression::DotMatchesEverythingOption),
                         QStringLiteral("\\1") + QChar(1) + QStringLiteral("\\2") + QChar(1) + QStringLiteral("\\3"));
        std::optional<QByteArray> original = testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), name);
        RC_ASSERT(original.has_value());
        if (declaration == Declaration::Stray && shifted) {
            const std::vector<QByteArray> odd = oddCodes(charsetName);
            size_t next = *rc::gen::inRange<size_t>(0, odd.size());
            for (qsizetype at = original->indexOf('\x01'); at >= 0; at = original->indexOf('\x01', at))
                original->replace(at, 1, odd[next++ % odd.size()]);
        } else if (declaration == Declaration::Stray) {
            const std::vector<QByteArray> odd = oddCodes(charsetName);
            size_t next = *rc::gen::inRange<size_t>(0, odd.size());
            for (qsizetype at = original->indexOf("<p"); at >= 0; at = original->indexOf("<p", at + 1)) {
                original->insert(original->indexOf('>', at) + 1, odd[next++ % odd.size()]);
                original->insert(original->indexOf("</p>", at), odd[next++ % odd.size()]);
            }
        }
        QString wrong;
        if (declaration == Declaration::Wrong) {
            std::vector<QString> misfits = {QStringLiteral("ISO-2022-JP")};
            if (!testenv::iconv(*original, QStringLiteral("UTF-8"), QStringLiteral("UTF-8")))
                misfits.push_back(QStringLiteral("UTF-8"));
            wrong = *rc::gen::elementOf(misfits);
        }
        const bool asks = declaration == Declaration::None || declaration == Declaration::Wrong;
        RC_LOG() << editor.name << ": " << charset.charset << ", " << paragraphs
                 << (oneLine ? " paragraphs on one line" : " lines") << (crlf ? " (CR LF)" : "") << " from line "
                 << from << ", declaration " << kDeclarationNames[int(declaration)] << " " << wrong.toStdString()
                 << ", answer " << (asks ? (answer ? answer->toStdString() : "Cancel") : "none asked")
                 << ", save as UTF-8: " << (yesToUtf8 ? "Yes" : "No") << ", edits:";
        for (const Edit& edit : edits)
            RC_LOG() << " \"" << edit.letters.toStdString() << "\" at " << kPlaceNames[int(edit.place)] << " "
                     << edit.nth;
        RC_LOG() << "\n";
        const QString path = dir.filePath(QStringLiteral("edited%1.html").arg(++sequence));
        {
            QFile file(path);
            RC_ASSERT(file.open(QIODevice::WriteOnly) && file.write(*original) == original->size());
        }
        int asked = 0;
        platform::CharsetQuestion::setHook([&](const QString&) {
            ++asked;
            return answer;
        });
        QStringList said;
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            said.append(r.text);
            return yesToUtf8 ? platform::MsgAnswer::Yes : platform::MsgAnswer::No;
        });

        driver->open(path);
        // The text as typed, in the page's own reading and (one character a byte) in its bytes.
        QString expected = page;
        QString typedMeta;
        // Typed in the first paragraph, or for ISO-2022-JP in the head (after shifted bytes
        // that read as a tag left open, it is no declaration).
        const QString typedBefore = charsetName == "ISO-2022-JP" ? QStringLiteral("</head>") : QStringLiteral("</p>");
        if (declaration == Declaration::TypedByUser || declaration == Declaration::Wrong) {
            typedMeta = QStringLiteral("<meta charset=\"%1\">").arg(declaration == Declaration::Wrong ? wrong : name);
            driver->typeAt(driver->shown().indexOf(typedBefore), typedMeta);
            expected.insert(expected.indexOf(typedBefore), typedMeta);
        }
        QString allLetters;
        for (const Edit& edit : edits) {
            const qsizetype at = placeIn(driver->shown(), edit.place, edit.nth);
            const qsizetype there = placeIn(expected, edit.place, edit.nth);
            RC_ASSERT(at >= 0);
            RC_ASSERT(there >= 0);
            driver->typeAt(at, edit.letters);
            expected.insert(there, edit.letters);
            allLetters += edit.letters;
        }
        driver->save();
        const QByteArray saved = readAll(path);
        RC_LOG() << "said: " << said.join(u'|').toStdString() << "; asked " << asked << "; " << original->size()
                 << " -> " << saved.size() << " bytes\n";
        RC_ASSERT(asked == (asks ? 1 : 0));
        if (declaration == Declaration::Stray && shifted) {
            // Every code of the page is a character as browsers read it: iconv (as
            // ISO-2022-JP-3, which reads half-width katakana too) reads the file as the page
            // read plus exactly the edits, and nothing is said.
            const std::optional<QByteArray> read =
                testenv::iconv(*original, QStringLiteral("ISO-2022-JP-3"), QStringLiteral("UTF-8"));
            RC_ASSERT(read.has_value());
            QString wanted = QString::fromUtf8(*read);
            for (const Edit& edit : edits) {
                const qsizetype there = placeIn(wanted, edit.place, edit.nth);
                RC_ASSERT(there >= 0);
                wanted.insert(there, edit.letters);
            }
            const std::optional<QByteArray> back =
                testenv::iconv(saved, QStringLiteral("ISO-2022-JP-3"), QStringLiteral("UTF-8"));
            RC_ASSERT(back.has_value());
            RC_ASSERT(comparable(editor, QString::fromUtf8(*back)) == comparable(editor, wanted));
            RC_ASSERT(said.isEmpty());
            return;
        }
        const QByteArray chosen = asks && answer ? *answer : *platform::Charsets::encodingForLabel(charset.charset);
        if (asks && !answer) { // Cancel: nothing written
            RC_ASSERT(saved == *original);
            return;
        }
        if (chosen == *platform::Charsets::encodingForLabel(charset.charset) && declaration != Declaration::Stray) {
            if (declaration == Declaration::Wrong)
                expected.replace(typedMeta, QStringLiteral("<meta charset=\"%1\">").arg(QString::fromLatin1(chosen)));
            const std::optional<QByteArray> back = testenv::iconv(saved, name, QStringLiteral("UTF-8"));
            RC_ASSERT(back.has_value());
            RC_ASSERT(comparable(editor, QString::fromUtf8(*back)) == comparable(editor, expected));
            RC_ASSERT(said.isEmpty());
            return;
        }
        // Another charset: the bytes read, the edits in it.
        const QString chosenName = QString::fromLatin1(chosen);
        if (declaration == Declaration::Stray) {
            // The design view opens a page with bytes that are no character read-only, saying
            // so (its source window's Save Code writes it).
            RC_ASSERT(said.isEmpty()
                      || (editor.webEngine && said.size() == 1
                          && said.first().contains(QStringLiteral("not all characters of the charset it declares"))));
        } else if (saved == *original) {
            // Refused (said why), or "save as UTF-8?" answered No.
            RC_ASSERT(!said.isEmpty());
            return;
        }
        QByteArray expectedBytes = *original;
        bool lacking = false;
        if (!typedMeta.isEmpty())
            expectedBytes.insert(expectedBytes.indexOf(typedBefore.toLatin1()),
                                 QStringLiteral("<meta charset=\"%1\">").arg(chosenName).toLatin1());
        for (const Edit& edit : edits) {
            const qsizetype at = placeIn(QString::fromLatin1(expectedBytes), edit.place, edit.nth);
            const std::optional<QByteArray> bytes = bytesIn(edit.letters, chosenName, true);
            lacking = lacking || !bytesIn(edit.letters, chosenName, false);
            expectedBytes.insert(at, *bytes);
        }
        if (declaration == Declaration::Stray) { // the file's own charset: every other byte as it was
            if (editor.webEngine) {
                const QString engine = comparable(editor, QString::fromLatin1(saved));
                const QString wanted = comparable(editor, QString::fromLatin1(expectedBytes));
                qsizetype same = 0;
                while (same < engine.size() && same < wanted.size() && engine[same] == wanted[same])
                    ++same;
                RC_LOG() << "first difference at " << same << ": " << engine.mid(same - 16, 40).toLatin1().toHex(' ').toStdString()
                         << " for " << wanted.mid(same - 16, 40).toLatin1().toHex(' ').toStdString() << "\n";
                RC_ASSERT(engine == wanted);
                return;
            }
            qsizetype same = 0;
            while (same < saved.size() && same < expectedBytes.size() && saved[same] == expectedBytes[same])
                ++same;
            RC_LOG() << "first difference at byte " << same << ": "
                     << saved.mid(std::max<qsizetype>(0, same - 16), 40).toHex(' ').toStdString() << " for "
                     << expectedBytes.mid(std::max<qsizetype>(0, same - 16), 40).toHex(' ').toStdString() << "\n";
            RC_ASSERT(saved == expectedBytes);
            return;
        }
        // A declaration typed that names the charset chosen (in its own spelling) may stay
        // as typed, or be written as the chosen name.
        const auto asComparable = [&editor, &typedMeta, &chosenName](const QByteArray& bytes) {
            QString text = QString::fromLatin1(bytes);
            if (!typedMeta.isEmpty())
                text.replace(typedMeta, QStringLiteral("<meta charset=\"%1\">").arg(chosenName), Qt::CaseInsensitive);
            return comparable(editor, text);
        };
        if (asComparable(saved) == asComparable(expectedBytes))
            return;
        // A charset with shifts writes edits side by side as one run, where each edit alone
        // would shift back and forth between them.
        if (chosen == "iso-2022-jp") {
            const auto oneRun = [](QByteArray bytes) { return bytes.replace("\x1B(B\x1B$B", ""); };
            if (asComparable(oneRun(saved)) == asComparable(oneRun(expectedBytes)))
                return;
        }
        // Written as UTF-8 after a Yes, where a letter typed had no byte in the charset chosen:
        // only a reading known to be right, so no character stands for bytes it could not read.
        RC_ASSERT(lacking && yesToUtf8);
        RC_ASSERT(testenv::iconv(saved, QStringLiteral("UTF-8"), QStringLiteral("UTF-8")).has_value());
        const QString written = QString::fromUtf8(saved);
        RC_ASSERT(!written.contains(QChar(0xFFFD)));
        RC_ASSERT(!written.contains(QStringLiteral("&#65533;")));
        for (const Edit& edit : edits)
            RC_ASSERT(written.contains(edit.letters));
    });
}

// A declaration of UTF-8 typed into a guessed page, which its bytes are not, and the guess
// confirmed: the page is written as the bytes read plus what was typed, its declaration
// naming windows-1252, never UTF-8 over bytes that are not.
TEST_P(GeneratedPages, AWrongDeclarationTypedThenTheGuessConfirmedIsWrittenNamingTheGuess)
{
    const Editor& editor = GetParam();
    if (!editor.typesMarkup)
        GTEST_SKIP() << "not applicable: what is typed there is the page's text, not its markup";
    ASSERT_TRUE(dir.isValid());
    driver = editor.make(dir.path());
    QString page = testenv::translationPage("ru", 3);
    if (editor.webEngine) {
        page.replace(QStringLiteral("<html><head><title>apt</title></head><body>"),
                     QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title>apt</title>\n</head>\n<body>"));
        page.replace(QStringLiteral("</body></html>"), QStringLiteral("</body>\n</html>\n"));
    }
    const std::optional<QByteArray> original = testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), QStringLiteral("KOI8-R"));
    ASSERT_TRUE(original.has_value());
    const QString path = dir.filePath(QStringLiteral("page.html"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*original) == original->size());
    }
    QStringList asked;
    platform::CharsetQuestion::setHook([&](const QString& question) -> std::optional<QByteArray> {
        asked.append(question);
        return QByteArray("windows-1252");
    });
    platform::setMessageHook([](const platform::MessageRequest& r) {
        ADD_FAILURE() << "unexpected message box: " << r.text.toStdString();
        return platform::MsgAnswer::No;
    });
    driver->open(path);
    driver->type(QStringLiteral("<meta charset=\"utf-8\">ok"));
    driver->save();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(QStringLiteral("utf-8"))) << asked.first().toStdString();
    QByteArray expected = *original;
    expected.insert(expected.indexOf("</p>"), "<meta charset=\"windows-1252\">ok");
    const QByteArray saved = readAll(path);
    const auto paragraphsOf = [&editor](const QByteArray& bytes) {
        if (!editor.webEngine)
            return bytes;
        const qsizetype first = bytes.indexOf("<p");
        const qsizetype last = bytes.lastIndexOf("</p>");
        return first < 0 || last < first ? QByteArray("<no paragraphs>") : bytes.mid(first, last + 4 - first);
    };
    EXPECT_EQ(paragraphsOf(saved), paragraphsOf(expected));
}

// A page in `charset` of the paragraphs `paragraphs` (each given as its bytes), declaring
// it at the start; for the web engine's editors the head and end written by hand.
QByteArray declaredPage(const Editor& editor, const QByteArray& charset, const std::vector<QByteArray>& paragraphs)
{
    QByteArray page = "<html><head><meta charset=\"" + charset + "\"><title>apt</title></head><body>\n";
    // The first paragraph is the one the design view's driver types into.
    for (const QByteArray& paragraph : paragraphs)
        page += (page.contains("<p") ? "<p>" : "<p id=\"p\">") + paragraph + "</p>\n";
    page += "</body></html>";
    if (editor.webEngine)
        page = handWritten(QString::fromLatin1(page)).toLatin1();
    return page;
}

// The bytes iconv writes for `text` in `charset`.
QByteArray iconvBytes(const QString& text, const QString& charset)
{
    const std::optional<QByteArray> bytes = testenv::iconv(text.toUtf8(), QStringLiteral("UTF-8"), charset);
    EXPECT_TRUE(bytes.has_value()) << text.toStdString();
    return bytes.value_or(QByteArray());
}

// A page declaring ISO-2022-JP that holds each of its escape forms: a run in the 1983 set
// ("ESC $ B"), one in JIS-Roman ("ESC ( J", whose "\" is the yen sign), one in the 1978
// set ("ESC $ @"), which its converter would write in ASCII and "ESC $ B", and one of
// half-width katakana ("ESC ( I"), which it cannot write at all. Every editor reads it as a
// browser does, without a word, and writes what is typed in ISO-2022-JP, never as UTF-8,
// half-width katakana in their own set: iconv (as ISO-2022-JP-3, which reads that set too)
// reads the file back as the page plus what was typed (a character the charset lacks as
// its reference), and the runs not edited keep their escapes byte for byte.
TEST_P(GeneratedPages, AnIso2022JpPageOfEveryEscapeFormTakesTypedLettersInIt)
{
    const Editor& editor = GetParam();
    ASSERT_TRUE(dir.isValid());
    driver = editor.make(dir.path());
    const QByteArray roman = "price \x1B(J100\\~\x1B(B yen";
    QByteArray old = iconvBytes(QStringLiteral("old \u6F22\u5B57 set"), QStringLiteral("ISO-2022-JP"));
    old.replace("\x1B$B", "\x1B$@");
    ASSERT_TRUE(old.contains("\x1B$@"));
    const QByteArray kana = "kana \x1B(I6E\x1B(B end";
    const QByteArray original =
        declaredPage(editor, "ISO-2022-JP",
                     {iconvBytes(QStringLiteral("first \u3053\u3093 line"), QStringLiteral("ISO-2022-JP")), roman, old,
                      kana});
    struct Case {
        const char* name;
        QString typed;
        QString written; // as iconv reads it back
        bool mayRefuse;
    };
    const Case cases[] = {
        {"katakana", QStringLiteral("\u30C6\u30B9\u30C8"), QStringLiteral("\u30C6\u30B9\u30C8"), false},
        {"half-width katakana", QStringLiteral("\uFF83\uFF7D\uFF84\u00A5"), QStringLiteral("\uFF83\uFF7D\uFF84\u00A5"), false},
        {"and a letter it lacks", QStringLiteral("\u30C6\u00E9"), QStringLiteral("\u30C6&#233;"), true},
    };
    int sequence = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("jis%1.html").arg(++sequence));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
        }
        const std::optional<QByteArray> read = testenv::iconv(original, QStringLiteral("ISO-2022-JP-3"), QStringLiteral("UTF-8"));
        ASSERT_TRUE(read.has_value());
        const QString page = QString::fromUtf8(*read);
        QStringList said;
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            said.append(r.text);
            return platform::MsgAnswer::No;
        });
        int asked = 0;
        platform::CharsetQuestion::setHook([&](const QString&) -> std::optional<QByteArray> {
            ++asked;
            return std::nullopt;
        });
        driver->open(path);
        EXPECT_TRUE(driver->shown().contains(QStringLiteral("price 100\u00A5\u203E yen")))
            << driver->shown().toStdString();
        EXPECT_TRUE(driver->shown().contains(QStringLiteral("kana \uFF76\uFF85 end"))) << driver->shown().toStdString();
        driver->type(c.typed);
        driver->save();
        const QByteArray saved = readAll(path);
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(std::none_of(saved.begin(), saved.end(), [](char b) { return uchar(b) >= 0x80; }))
            << "8-bit bytes (UTF-8?) in " << saved.toHex(' ').toStdString();
        // A letter the charset lacks: written as its reference, or the save refused with the
        // reason (a source editor asks whether to save the page as UTF-8, and No was said).
        if (c.mayRefuse && !said.isEmpty()) {
            EXPECT_EQ(saved, original);
            continue;
        }
        EXPECT_TRUE(said.isEmpty()) << said.join(u'|').toStdString();
        EXPECT_TRUE(saved.contains("<p>" + roman + "</p>")) << saved.toStdString();
        EXPECT_TRUE(saved.contains("<p>" + old + "</p>")) << saved.toStdString();
        EXPECT_TRUE(saved.contains("<p>" + kana + "</p>")) << saved.toStdString();
        const std::optional<QByteArray> back = testenv::iconv(saved, QStringLiteral("ISO-2022-JP-3"), QStringLiteral("UTF-8"));
        ASSERT_TRUE(back.has_value()) << saved.toHex(' ').toStdString();
        QString expected = page;
        expected.insert(expected.indexOf(QStringLiteral("</p>")), c.written);
        EXPECT_EQ(comparable(editor, QString::fromUtf8(*back)).toStdString(), comparable(editor, expected).toStdString());
    }
    driver.reset(); // closed while what its questions are told of is still here
}

// A page declaring ISO-2022-JP whose JIS-Roman run ("ESC ( J") is left open across a line
// end, as browsers and iconv read it: the next line's "\" is the yen sign and its "~" the
// overline there too. Every editor shows them so; letters typed into the line that opens
// the run are written in ISO-2022-JP with the line's own escape kept, and the line the run
// runs into is written back byte for byte, so that iconv reads the file as the page plus
// what was typed.
TEST_P(GeneratedPages, AJisRomanRunLeftOpenAcrossALineEndIsReadAndKeptAsTheFileHasIt)
{
    const Editor& editor = GetParam();
    ASSERT_TRUE(dir.isValid());
    driver = editor.make(dir.path());
    const QByteArray opens = iconvBytes(QStringLiteral("first \u3053\u3093"), QStringLiteral("ISO-2022-JP")) +
                             " price \x1B(J100\\";
    const QByteArray runsInto = "\\200~ yen\x1B(B end";
    const QByteArray original = declaredPage(editor, "ISO-2022-JP", {opens, runsInto, "after \\ back"});
    const QString path = dir.filePath(QStringLiteral("roman.html"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
    }
    const std::optional<QByteArray> read = testenv::iconv(original, QStringLiteral("ISO-2022-JP"), QStringLiteral("UTF-8"));
    ASSERT_TRUE(read.has_value());
    const QString page = QString::fromUtf8(*read);
    ASSERT_TRUE(page.contains(QStringLiteral("<p>\u00A5200\u203E yen end</p>"))) << page.toStdString();
    QStringList said;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        said.append(r.text);
        return platform::MsgAnswer::No;
    });
    int asked = 0;
    platform::CharsetQuestion::setHook([&](const QString&) -> std::optional<QByteArray> {
        ++asked;
        return std::nullopt;
    });
    driver->open(path);
    const QString shown = driver->shown();
    EXPECT_TRUE(shown.contains(QStringLiteral("price 100\u00A5"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\u00A5200\u203E yen end"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("after \\ back"))) << shown.toStdString();
    const QString typed = QStringLiteral("\u30C6\u30B9\u30C8");
    driver->type(typed);
    driver->save();
    const QByteArray saved = readAll(path);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(said.isEmpty()) << said.join(u'|').toStdString();
    EXPECT_TRUE(std::none_of(saved.begin(), saved.end(), [](char b) { return uchar(b) >= 0x80; }))
        << "8-bit bytes (UTF-8?) in " << saved.toHex(' ').toStdString();
    // The lines not edited, byte for byte; the edited one with its own escape to JIS-Roman.
    EXPECT_TRUE(saved.contains("<p>" + runsInto + "</p>\n<p>after \\ back</p>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(" price \x1B(J100\\")) << saved.toStdString();
    const std::optional<QByteArray> back = testenv::iconv(saved, QStringLiteral("ISO-2022-JP"), QStringLiteral("UTF-8"));
    ASSERT_TRUE(back.has_value()) << saved.toHex(' ').toStdString();
    QString expected = page;
    expected.insert(expected.indexOf(QStringLiteral("</p>")), typed);
    EXPECT_EQ(comparable(editor, QString::fromUtf8(*back)).toStdString(), comparable(editor, expected).toStdString());
    driver.reset(); // closed while what its questions are told of is still here
}

// A page declaring Shift_JIS that holds NEC's row 13 and the IBM rows' codes, which
// browsers read (as Windows-31J) and the converter writes under other codes: every editor
// shows their characters as iconv reads them as Windows-31J, and writes the page back with
// only what was typed added, each of those codes as it was.
TEST_P(GeneratedPages, AShiftJisPageOfNecAndIbmCodesIsReadAsDeclaredAndKeepsThem)
{
    const Editor& editor = GetParam();
    ASSERT_TRUE(dir.isValid());
    driver = editor.make(dir.path());
    const QByteArray odd = "nec \x87\x40\x87\x54 ibm \xED\x40\xFA\x40\xFA\x5C end";
    const QByteArray original = declaredPage(
        editor, "Shift_JIS", {iconvBytes(QStringLiteral("first \u3042 line"), QStringLiteral("SHIFT_JIS")), odd});
    const QString path = dir.filePath(QStringLiteral("sjis.html"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
    }
    const std::optional<QByteArray> oddText = testenv::iconv(odd, QStringLiteral("WINDOWS-31J"), QStringLiteral("UTF-8"));
    ASSERT_TRUE(oddText.has_value());
    QStringList said;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        said.append(r.text);
        return platform::MsgAnswer::No;
    });
    int asked = 0;
    platform::CharsetQuestion::setHook([&](const QString&) -> std::optional<QByteArray> {
        ++asked;
        return std::nullopt;
    });
    driver->open(path);
    EXPECT_TRUE(driver->shown().contains(QString::fromUtf8(*oddText))) << driver->shown().toStdString();
    const QString typed = QStringLiteral("\u30C6\u30B9\u30C8");
    driver->type(typed);
    driver->save();
    EXPECT_TRUE(said.isEmpty()) << said.join(u'|').toStdString();
    EXPECT_EQ(asked, 0);
    QByteArray expected = original;
    expected.insert(expected.indexOf("</p>"), iconvBytes(typed, QStringLiteral("SHIFT_JIS")));
    const QByteArray saved = readAll(path);
    if (editor.webEngine)
        EXPECT_EQ(comparable(editor, QString::fromLatin1(saved)).toStdString(),
                  comparable(editor, QString::fromLatin1(expected)).toStdString());
    else
        EXPECT_EQ(saved.toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    driver.reset(); // closed while what its questions are told of is still here
}

// A page of UTF-8 declaring nothing whose stray bytes outnumber its letters, so that it
// is read as Windows-1252 by a guess: the charset question offers UTF-8, and that answer
// writes the page as its bytes with what was typed added in UTF-8, each stray byte kept.
TEST_P(GeneratedPages, Utf8IsAnAnswerForAGuessedPageAndKeepsItsStrayBytes)
{
    const Editor& editor = GetParam();
    ASSERT_TRUE(dir.isValid());
    driver = editor.make(dir.path());
    QByteArray original = "<html><head><title>apt</title></head><body>\n<p id=\"p\">caf\xC3\xA9 line</p>\n"
                          "<p>old \xE9\xE8\xE0\xF9 bytes</p>\n</body></html>";
    if (editor.webEngine)
        original = handWritten(QString::fromLatin1(original)).toLatin1();
    const QString path = dir.filePath(QStringLiteral("strays.html"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
    }
    QStringList said;
    platform::setMessageHook([&](const platform::MessageRequest& r) {
        said.append(r.text);
        return platform::MsgAnswer::No;
    });
    int asked = 0;
    platform::CharsetQuestion::setHook([&](const QString&) -> std::optional<QByteArray> {
        ++asked;
        return QByteArray("utf-8");
    });
    driver->open(path);
    const QString typed = QStringLiteral("\u65E5\u672C");
    driver->type(typed);
    driver->save();
    EXPECT_TRUE(platform::CharsetQuestion::offered().contains("utf-8"));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(said.isEmpty()) << said.join(u'|').toStdString();
    QByteArray expected = original;
    expected.insert(expected.indexOf("</p>"), typed.toUtf8());
    const QByteArray saved = readAll(path);
    if (editor.webEngine)
        EXPECT_EQ(comparable(editor, QString::fromLatin1(saved)).toStdString(),
                  comparable(editor, QString::fromLatin1(expected)).toStdString());
    else
        EXPECT_EQ(saved.toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    driver.reset(); // closed while what its questions are told of is still here
}

// Letters moved between lines of a guessed page: a page of Debian's lines in one of the
// multi-byte or 8-bit charsets, declaring nothing, maybe with bytes that are no character of
// it with a letter either side on a line of their own, maybe CR LF; a few times letters cut
// or copied from a paragraph's start or end (that line's too, the stray bytes with them) and
// pasted at another paragraph's start or end; saved naming the page's charset. The file is
// then byte for byte the page iconv makes with the same moves, the stray bytes kept wherever
// they went.
TEST_P(GeneratedPages, LettersMovedBetweenLinesOfAGuessedPageAreItsOwnBytes)
{
    const Editor& editor = GetParam();
    if (editor.webEngine)
        GTEST_SKIP() << "not applicable: the web engine writes the page its own way";
    ASSERT_TRUE(dir.isValid());
    driver = editor.make(dir.path());
    int sequence = 0;
    testenv::checkSequences(editor.ciRuns, [&] {
        const auto& charset = testenv::kTranslationCharsets[*rc::gen::inRange<size_t>(
            0, std::size(testenv::kTranslationCharsets))];
        // ISO-2022-JP's letters are ASCII bytes between escapes: a piece cut out of a run
        // is no text of its own.
        RC_PRE(QByteArray(charset.charset) != "ISO-2022-JP");
        const QString name = QString::fromLatin1(charset.charset);
        const QStringList& lines = testenv::translationLines(charset.language);
        const qsizetype count = *rc::gen::inRange<qsizetype>(2, 40);
        const qsizetype from = *rc::gen::inRange<qsizetype>(0, lines.size());
        const bool crlf = *rc::gen::arbitrary<bool>();
        const QByteArray stray = *rc::gen::arbitrary<bool>() ? strayBytes(charset.charset) : QByteArray();
        // U+0001 stands for the stray bytes in the text (iconv cannot write them), a letter
        // either side of them: they move together.
        QStringList paragraphs;
        for (qsizetype k = 0; k < count; ++k)
            paragraphs.append(lines[(from + k) % lines.size()]);
        paragraphs.append(QStringLiteral("st\u0001y"));
        const QByteArray strayUnit = stray.isEmpty() ? QByteArray("ra") : "r" + stray + "a";
        const QString lineEnd = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        const auto encode = [&](const QString& text) -> std::optional<QByteArray> {
            std::optional<QByteArray> bytes = testenv::iconv(text.toUtf8(), QStringLiteral("UTF-8"), name);
            if (bytes)
                bytes->replace('\x01', strayUnit);
            return bytes;
        };
        const auto bytesOf = [&](const QStringList& texts) -> std::optional<QByteArray> {
            QString page = QStringLiteral("<html><head><title>apt</title></head><body>") + lineEnd;
            for (const QString& text : texts)
                page += QStringLiteral("<p>") + text + QStringLiteral("</p>") + lineEnd;
            return encode(page + QStringLiteral("</body></html>") + lineEnd);
        };
        struct Move {
            qsizetype from, to, letters;
            bool fromEnd, toEnd, copy;
        };
        std::vector<Move> moves(*rc::gen::inRange<size_t>(1, 5));
        for (Move& move : moves) {
            // The line of stray bytes (the last) is one move's source in four.
            move.from = *rc::gen::inRange(0, 4) == 0 ? count : *rc::gen::inRange<qsizetype>(0, count);
            move.to = *rc::gen::inRange<qsizetype>(0, count);
            move.to += move.to >= move.from ? 1 : 0;
            move.letters = *rc::gen::inRange<qsizetype>(1, 6);
            move.fromEnd = *rc::gen::arbitrary<bool>();
            move.toEnd = *rc::gen::arbitrary<bool>();
            move.copy = *rc::gen::arbitrary<bool>();
        }
        const std::optional<QByteArray> original = bytesOf(paragraphs);
        RC_ASSERT(original.has_value());
        RC_LOG() << editor.name << ": " << charset.charset << ", " << count << " paragraphs from line " << from
                 << (crlf ? " (CR LF)" : "") << (stray.isEmpty() ? "" : ", stray bytes") << ", moves:";
        for (const Move& move : moves)
            RC_LOG() << " " << move.letters << " letters " << (move.copy ? "copied" : "cut") << " from the " << (move.fromEnd ? "end" : "start") << " of "
                     << move.from << " to the " << (move.toEnd ? "end" : "start") << " of " << move.to;
        RC_LOG() << "\n";
        const QString path = dir.filePath(QStringLiteral("moved%1.html").arg(++sequence));
        {
            QFile file(path);
            RC_ASSERT(file.open(QIODevice::WriteOnly) && file.write(*original) == original->size());
        }
        int asked = 0;
        platform::CharsetQuestion::setHook([&](const QString&) {
            ++asked;
            return platform::Charsets::encodingForLabel(charset.charset);
        });
        QStringList said;
        platform::setMessageHook([&](const platform::MessageRequest& r) {
            said.append(r.text);
            return platform::MsgAnswer::No;
        });
        driver->open(path);
        // Where paragraph `n`'s text starts in the text shown (each byte one letter).
        const auto start = [this](qsizetype n) {
            const QString shown = driver->shown();
            qsizetype at = -1;
            for (qsizetype k = 0; k <= n; ++k)
                at = shown.indexOf(QStringLiteral("<p>"), at + 1);
            return at + 3;
        };
        const auto end = [this, &start](qsizetype n) { return driver->shown().indexOf(QStringLiteral("</p>"), start(n)); };
        QStringList moved = paragraphs;
        for (const Move& move : moves) {
            QString& source = moved[move.from];
            const qsizetype letters = std::min(move.letters, source.size());
            if (letters == 0)
                continue;
            const QString piece = move.fromEnd ? source.right(letters) : source.left(letters);
            const std::optional<QByteArray> pieceBytes = encode(piece);
            RC_ASSERT(pieceBytes.has_value());
            const qsizetype width = pieceBytes->size();
            const qsizetype at = move.fromEnd ? end(move.from) - width : start(move.from);
            // The place to paste, in the text as the cut leaves it (a copy leaves it as it is).
            qsizetype to = move.toEnd ? end(move.to) : start(move.to);
            if (move.copy) {
                driver->copyLetters(at, width, to);
            } else {
                if (to > at)
                    to -= width;
                driver->moveLetters(at, width, to);
                source = move.fromEnd ? source.chopped(letters) : source.mid(letters);
            }
            moved[move.to] = move.toEnd ? moved[move.to] + piece : piece + moved[move.to];
        }
        driver->save();
        const std::optional<QByteArray> expected = bytesOf(moved);
        RC_ASSERT(expected.has_value());
        const QByteArray saved = readAll(path);
        RC_LOG() << "said: " << said.join(u'|').toStdString() << "; asked " << asked << "\n";
        qsizetype same = 0;
        while (same < saved.size() && same < expected->size() && saved[same] == expected->at(same))
            ++same;
        RC_LOG() << "first difference at byte " << same << ": "
                 << saved.mid(std::max<qsizetype>(0, same - 16), 40).toHex(' ').toStdString() << " for "
                 << expected->mid(std::max<qsizetype>(0, same - 16), 40).toHex(' ').toStdString() << "\n";
        RC_ASSERT(asked == 1);
        RC_ASSERT(said.isEmpty());
        RC_ASSERT(saved == *expected);
    });
}

INSTANTIATE_TEST_SUITE_P(Editors, GeneratedPages, ::testing::ValuesIn(kEditors),
                         [](const ::testing::TestParamInfo<Editor>& info) { return std::string(info.param.name); });

} // namespace
} // namespace guessedtable
