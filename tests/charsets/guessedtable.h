#pragma once

// One table for every editor that reads a page or a sheet whose charset it may have to
// guess: where the file declares its charset (at the start, late after a long head, only
// in the XML declaration, nowhere; or declared but holding a few stray bytes) × eight
// charsets × the editors, each through the user's whole sequence: Open, Save unedited,
// type letters of the charset, Save (answering the charset question the way the cell
// says), type a letter the charset lacks, Save, Undo, Save, reopen, Save unedited. Every
// file is read back by the system's iconv and compared with the original plus exactly
// the edits.
//
// The sequence lives in guessed_table_test.cpp; each editor brings a driver (how the
// user opens, types, undoes and saves there) and instantiates its cells in a file of its
// own:
//
//   INSTANTIATE_TEST_SUITE_P(Scrivane, GuessedTable,
//                            ::testing::ValuesIn(guessedtable::cells(scrivaneRow())),
//                            guessedtable::cellName);
#include "platform/widgets/messagebox.h"
#include "tests/support/iconv.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace guessedtable {

enum class Kind { Page, Sheet };

// Where the file declares its charset. Start: where every reader finds it (a page's
// first meta, a sheet's @charset). Late: a page's meta after a head longer than the
// prescan reads. XmlOnly: only in `<?xml encoding?>`. None: nowhere, so that the editor
// can only guess. Stray: declared at the start, but a few bytes of one line are none of
// the charset's.
enum class Place { Start, Late, XmlOnly, None, Stray };

// How the user answers the question about a guessed charset (asked only in None cells).
// Named: the file's real charset. Other: another charset, `Charset::other`. Windows1252:
// the guess confirmed. Cancel: nothing is to be written.
enum class Answer { NotAsked, Named, Other, Windows1252, Cancel };

struct Charset {
    const char* name;    // as a file declares it, and as iconv reads it
    const char* native;  // letters of the charset (UTF-8), real text, in the file
    const char* typedIn; // other letters of the charset (UTF-8) that the user types
    const char* lacking; // a letter the charset lacks (UTF-8)
    const char* other;   // a charset of another script, for the Other answer; it reads
                         // every byte, and lacks `typedIn`
    const char* stray;   // bytes that are none of the charset's; "" where every byte is one
};

inline constexpr Charset kCharsets[] = {
    {"Shift_JIS", "第1章 日本語のページ あいう", "漢字かな", "é", "ISO-8859-5", "\x82\xFF"},
    {"EUC-JP", "第1章 日本語のページ あいう", "漢字かな", "ب", "ISO-8859-5", "\xFF\xFE"},
    {"ISO-2022-JP", "第1章 日本語のページ あいう", "漢字かな", "é", "ISO-8859-5", "\x82\xA0"},
    {"GBK", "第一章 中文页面", "汉字", "ب", "ISO-8859-5", "\x81 "},
    {"Big5", "第一章 中文頁面", "漢字", "é", "ISO-8859-5", "\x81 "},
    {"EUC-KR", "제1장 한국어 페이지", "한글", "ب", "ISO-8859-5", "\x81 "},
    {"KOI8-R", "Съешь же ещё этих мягких булок", "Щиюъ", "中", "ISO-8859-2", ""},
    {"windows-1251", "Привет, мир", "Жук", "é", "ISO-8859-2", ""},
};

// How an editor writes a letter the charset it writes in lacks. Reference: as a page's
// "&#NNN;". CssEscape: as a sheet's "\HHHH ". AsksUtf8: it asks whether to save the
// whole text as UTF-8; the table answers No, so that nothing is written.
enum class Lacking { Reference, CssEscape, AsksUtf8 };

// What the user meets in an editor: each call returns once the editor has done the work
// (the page shown, the file written), or fails the test.
class EditorDriver {
public:
    virtual ~EditorDriver() = default;
    // Opens the file as the user does, and waits until the editor shows it.
    virtual void open(const QString& path) = 0;
    // Saves as the user does (File > Save); the questions it asks go to the table's hooks.
    virtual void save() = 0;
    // Types `text` through the editor's widget, as a keyboard of its language types it,
    // at the typing place: in a page the end of the first paragraph's text (before its
    // "</p>"), in a sheet the end of the first font name (before its "\"; }").
    virtual void type(const QString& text) = 0;
    // Types `text` at character `at` of the text shown (`shown`): where the editor shows the
    // file's source, there; where it shows the page (a design view, `shown` its body's
    // markup), at the start or end of the paragraph that place is the start or end of.
    // The others cannot be typed into at a place of the test's choice.
    virtual void typeAt(qsizetype at, const QString& text)
    {
        (void)at;
        (void)text;
        ADD_FAILURE() << "this editor is not typed into at a place of choice";
    }
    // Cuts the `length` characters at `from` of the text shown and pastes them at `to` (a
    // place in the text as the cut leaves it), as the user does (Ctrl+X, Ctrl+V).
    virtual void moveLetters(qsizetype from, qsizetype length, qsizetype to)
    {
        (void)from;
        (void)length;
        (void)to;
        ADD_FAILURE() << "this editor's letters are not moved at places of choice";
    }
    // The same with a copy (Ctrl+C): `to` is a place in the text as it stands.
    virtual void copyLetters(qsizetype from, qsizetype length, qsizetype to)
    {
        (void)from;
        (void)length;
        (void)to;
        ADD_FAILURE() << "this editor's letters are not copied at places of choice";
    }
    // Undoes the last edit as the user does (Ctrl+Z), once.
    virtual void undo() = 0;
    // The text the editor shows of the file (its source, or the page's text).
    virtual QString shown() = 0;
};

// What a row of editors does with a cell: run it, refuse the file (the editor says why
// and writes nothing), or none of it applies (the reason is the cell's skip message).
struct CellRule {
    enum class Kind { Run, Refused, NotApplicable } kind = Kind::Run;
    QString reason; // Refused: words of what the editor says; NotApplicable: why
    static CellRule run() { return {}; }
    static CellRule refused(const QString& said) { return {Kind::Refused, said}; }
    static CellRule notApplicable(const QString& why) { return {Kind::NotApplicable, why}; }
};

struct Cell;

// How the cell's files are laid out. AsWritten: lines ending in CR LF, LF and a lone CR,
// as files from several systems are. EngineForm: a page as the web engine writes it out
// (LF only, no line end after "<html>", "</p>" or "</html>"), for an editor that writes
// the page the engine holds, so that only the charset can change the bytes of a save.
enum class Form { AsWritten, EngineForm };

struct EditorRow {
    std::string name; // in the cell's name: letters, digits and '_'
    std::vector<Kind> kinds;
    Form form = Form::AsWritten;
    Lacking lackingInPage = Lacking::Reference;
    Lacking lackingInSheet = Lacking::AsksUtf8;
    std::function<std::unique_ptr<EditorDriver>(const QString& folder)> make;
    std::function<CellRule(const Cell&)> rule = [](const Cell&) { return CellRule::run(); };
};

struct Cell {
    std::shared_ptr<const EditorRow> editor;
    Kind kind = Kind::Page;
    Place place = Place::Start;
    const Charset* charset = nullptr;
    Answer answer = Answer::NotAsked;
    // "Save as UTF-8?" answered Yes (an editor that asks it for a letter the charset
    // lacks): then Undo twice, Save, reopen.
    bool yesToUtf8 = false;
};

// How the cell's editor writes a letter the charset lacks.
inline Lacking lackingFor(const Cell& cell)
{
    return cell.kind == Kind::Page ? cell.editor->lackingInPage : cell.editor->lackingInSheet;
}

// Every cell of `row`: its kinds × places × charsets, the answers only where the file
// declares nothing.
inline std::vector<Cell> cells(const EditorRow& row)
{
    const auto editor = std::make_shared<const EditorRow>(row);
    std::vector<Cell> out;
    for (Kind kind : row.kinds)
        for (Place place : {Place::Start, Place::Late, Place::XmlOnly, Place::None, Place::Stray})
            for (const Charset& charset : kCharsets) {
                if (place != Place::None) {
                    out.push_back({editor, kind, place, &charset, Answer::NotAsked});
                    continue;
                }
                for (Answer answer : {Answer::Named, Answer::Other, Answer::Windows1252, Answer::Cancel})
                    out.push_back({editor, kind, place, &charset, answer});
            }
    // Where the editor asks whether to save as UTF-8, the Yes too: in a file whose charset
    // is known, declared or named by the user (a file with stray bytes has no known reading
    // to convert).
    for (Kind kind : row.kinds) {
        if ((kind == Kind::Page ? row.lackingInPage : row.lackingInSheet) != Lacking::AsksUtf8)
            continue;
        for (Place place : {Place::Start, Place::Late, Place::XmlOnly, Place::None}) {
            if (kind == Kind::Sheet && (place == Place::Late || place == Place::XmlOnly))
                continue;
            for (const Charset& charset : kCharsets)
                out.push_back({editor, kind, place, &charset, place == Place::None ? Answer::Named : Answer::NotAsked,
                               true});
        }
    }
    return out;
}

// Printed as its name, in the failures' "where GetParam() = ...".
std::ostream& operator<<(std::ostream& out, const Cell& cell);

inline std::string cellName(const ::testing::TestParamInfo<Cell>& info)
{
    static const char* const kKinds[] = {"Page", "Sheet"};
    static const char* const kPlaces[] = {"Start", "Late", "XmlOnly", "None", "Stray"};
    static const char* const kAnswers[] = {"", "_Named", "_Other", "_Windows1252", "_Cancel"};
    const Cell& cell = info.param;
    std::string name = cell.editor->name + "_" + kKinds[int(cell.kind)] + "_" + kPlaces[int(cell.place)] + "_" +
                       cell.charset->name + kAnswers[int(cell.answer)] + (cell.yesToUtf8 ? "_YesToUtf8" : "");
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            c = '_';
    return name;
}

// Where the user types: before the first of these in the file's text.
inline QByteArray typingAnchor(Kind kind) { return kind == Kind::Page ? "</p>" : "\"; }"; }

// The file's text (UTF-8), `typed` at the typing place. Lines end in CR LF, LF and a lone
// CR, as files from several systems do. A Stray file's stray bytes are not in it: see
// `fileBytes`.
inline QByteArray fileText(Kind kind, Place place, const Charset& charset, const QByteArray& typed = {})
{
    const QByteArray name(charset.name);
    const QByteArray native(charset.native);
    if (kind == Kind::Sheet) {
        const QByteArray rules = "body { margin: 0 }\r\np.lead { font-family: \"" + native + typed +
                                 "\"; }\n/* " + native + " */\rp.note { content: \"" + native + "\" }\r\n";
        return (place == Place::Start || place == Place::Stray ? "@charset \"" + name + "\";\r\n" : QByteArray()) +
               rules;
    }
    const QByteArray body = "<body>\r\n<p id=\"p\">" + native + typed + "</p>\n<p id=\"q\">" + native +
                            "</p>\r</body></html>\r\n";
    switch (place) {
    case Place::Start:
    case Place::Stray:
        return "<html>\r\n<head><meta charset=\"" + name + "\"><title>T</title></head>\r\n" + body;
    case Place::Late:
        return "<html>\r\n<head><title>T</title><style>\r\n" +
               QByteArray("p.note { margin: 0 0 1em 0; color: #333 }\r\n").repeated(1600) + "</style>\r\n<meta charset=\"" +
               name + "\"></head>\r\n" + body;
    case Place::XmlOnly:
        return "<?xml version=\"1.0\" encoding=\"" + name + "\"?>\r\n<html>\r\n<head><title>T</title></head>\r\n" + body;
    case Place::None: break;
    }
    return "<html>\r\n<head><title>T</title></head>\r\n" + body;
}

// As fileText, in the layout `form` says.
inline QByteArray fileText(Form form, Kind kind, Place place, const Charset& charset, const QByteArray& typed = {})
{
    if (form == Form::AsWritten || kind == Kind::Sheet)
        return fileText(kind, place, charset, typed);
    const QByteArray name(charset.name);
    const QByteArray native(charset.native);
    const QByteArray body =
        "<body>\n<p id=\"p\">" + native + typed + "</p>\n<p id=\"q\">" + native + "</p>\n</body></html>";
    switch (place) {
    case Place::Start:
    case Place::Stray: return "<html><head><meta charset=\"" + name + "\"><title>T</title></head>" + body;
    case Place::Late:
        return "<html><head><title>T</title><style>\n" +
               QByteArray("p.note { margin: 0 0 1em 0; color: #333 }\n").repeated(1600) + "</style><meta charset=\"" +
               name + "\"></head>" + body;
    case Place::XmlOnly:
        return "<?xml version=\"1.0\" encoding=\"" + name + "\"?><html><head><title>T</title></head>" + body;
    case Place::None: break;
    }
    return "<html><head><title>T</title></head>" + body;
}

// The cell's file as written in its charset by iconv; a Stray file has the charset's
// stray bytes at the end of its last text (a line the user does not type into).
inline std::optional<QByteArray> fileBytes(Form form, Kind kind, Place place, const Charset& charset)
{
    std::optional<QByteArray> bytes =
        testenv::iconv(fileText(form, kind, place, charset), QStringLiteral("UTF-8"), QString::fromLatin1(charset.name));
    if (bytes && place == Place::Stray) {
        const QByteArray last = kind == Kind::Sheet ? "\" }\r\n" : form == Form::EngineForm ? "</p>\n</body>" : "</p>\r</body>";
        const qsizetype at = bytes->lastIndexOf(last);
        if (at < 0)
            return std::nullopt;
        bytes->insert(at, charset.stray);
    }
    return bytes;
}

inline std::optional<QByteArray> fileBytes(Kind kind, Place place, const Charset& charset)
{
    return fileBytes(Form::AsWritten, kind, place, charset);
}

// `text` with every "&#NNN;" and "\HHHH " reference replaced by its letter.
inline QString resolved(const QString& text)
{
    static const QRegularExpression reference(QStringLiteral("&#([0-9]+);|\\\\([0-9A-Fa-f]{1,6}) ?"));
    QString out;
    qsizetype at = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        bool ok = false;
        const char32_t code = m.capturedLength(1) ? m.captured(1).toUInt(&ok) : m.captured(2).toUInt(&ok, 16);
        out += QString::fromUcs4(&code, 1);
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

// `saved` read by iconv in `charset` with references resolved, or a description of why it
// is not that charset.
inline QString readBack(const QByteArray& saved, const QString& charset)
{
    const std::optional<QByteArray> back = testenv::iconv(saved, charset, QStringLiteral("UTF-8"));
    if (!back)
        return QStringLiteral("<not %1: %2>").arg(charset, QString::fromLatin1(saved.left(400).toHex(' ')));
    return resolved(QString::fromUtf8(*back));
}

// `letters` as an editor writes them in `charset` (by iconv), a letter it lacks as
// `lacking` says; nothing when the editor must ask for UTF-8 instead.
inline std::optional<QByteArray> written(const QString& letters, const QString& charset, Lacking lacking)
{
    QByteArray out;
    for (const QChar* it = letters.constBegin(); it != letters.constEnd();) {
        const char32_t code = QChar::isHighSurrogate(it->unicode()) && it + 1 != letters.constEnd()
                                  ? QChar::surrogateToUcs4(it[0], it[1])
                                  : it->unicode();
        const QString letter = QString::fromUcs4(&code, 1);
        it += letter.size();
        if (const std::optional<QByteArray> bytes = testenv::iconv(letter.toUtf8(), QStringLiteral("UTF-8"), charset)) {
            out += *bytes;
            continue;
        }
        switch (lacking) {
        case Lacking::Reference: out += "&#" + QByteArray::number(quint32(code)) + ";"; break;
        case Lacking::CssEscape: out += "\\" + QByteArray::number(quint32(code), 16).toUpper() + " "; break;
        case Lacking::AsksUtf8: return std::nullopt;
        }
    }
    return out;
}

// The table's fixture: the sequence is its one TEST_P (guessed_table_test.cpp); a driver
// file instantiates it with its editor's cells.
class GuessedTable : public ::testing::TestWithParam<Cell> {
protected:
    void SetUp() override;
    void TearDown() override;
    // The Yes/No questions said since the last call (the "save as UTF-8?" kind); any other
    // message but one after such a question fails the test.
    int questionsSaid();
    // The rest of the sequence of a cell answering Yes to "save as UTF-8?", after the
    // letters of the charset were typed and saved (guessed_table_test.cpp).
    void yesToUtf8Sequence(const QString& typedIn, const QString& lacking, const QByteArray& original,
                           const QByteArray& afterFirst, bool firstWritten);

    QTemporaryDir dir;
    QList<platform::MessageRequest> said; // every message box, answered No to Yes/No and Ok else
    QStringList asked;                    // every charset question, answered as the cell says
    std::unique_ptr<EditorDriver> driver;
};

} // namespace guessedtable
