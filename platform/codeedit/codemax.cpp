#include "platform/codeedit/codemax.h"
#include "platform/widgets/overwritequestion.h"

#include "platform/codeedit/codemaxdialogs.h"
#include "platform/codeedit/codemaxlexers.h"
#include "platform/codeedit/codemaxsettings.h"
#include "platform/codeedit/editorglobals.h"
#include "platform/codeedit/macrodata.h"
#include "platform/core/charsets.h"
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/printpages.h"

#include <Qsci/qsciprinter.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFile>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace platform {
namespace {

using B = QsciScintillaBase;

constexpr int kBookmarkMarker = 1;
constexpr int kHighlightMarker = 2;
// Line flag bit n is marker kFlagMarkerBase + n; bit value 2 is the breakpoint mark.
constexpr int kFlagMarkerBase = 16;
constexpr int kBreakpointMarker = kFlagMarkerBase + 1;
constexpr int kFlagMask = 0xFF << kFlagMarkerBase;
constexpr int kMarginMask = (1 << kBookmarkMarker) | kFlagMask;

constexpr int kNumberMargin = 0;
constexpr int kSymbolMargin = 1;

QColor fromColorNumber(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// What Enter should type: the text's first line end, CR LF when it has none.
template <typename Text>
QString firstLineEnd(const Text& text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at] != '\r' && text[at] != '\n')
        ++at;
    if (at == text.size())
        return QStringLiteral("\r\n");
    if (text[at] == '\n')
        return QStringLiteral("\n");
    return at + 1 < text.size() && text[at + 1] == '\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
}

QString numberText(qint64 number, int style)
{
    switch (style) {
    case 0: return QString::number(number, 8);
    case 2: return QString::number(number, 16).toUpper();
    case 3: return QString::number(number, 2);
    default: return QString::number(number);
    }
}

// Matches of `needle` lying wholly in [from, to), found without regard to case.
// The editor folds only ASCII letters when it ignores case, so a needle holding
// other letters ("ä" should also find "Ä") is looked for in the text here; each
// hit is then checked by the editor itself for the whole-word rule.
QList<std::pair<long, long>> foldedMatches(const QsciScintillaBase& editor, const QByteArray& needle, int flags,
                                           long from, long to)
{
    QList<std::pair<long, long>> found;
    if (to <= from)
        return found;
    QByteArray bytes(to - from, '\0');
    editor.SendScintilla(B::SCI_GETTEXTRANGE, from, to, bytes.data());
    const QString text = QString::fromUtf8(bytes);
    const QString pattern = QString::fromUtf8(needle);
    // Byte offset of every UTF-16 position, for positions in the editor.
    QList<long> offset(text.size() + 1, 0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const long size = c < 0x80 ? 1 : c < 0x800 ? 2 : QChar::isHighSurrogate(c) ? 4 : QChar::isLowSurrogate(c) ? 0 : 3;
        offset[i + 1] = offset[i] + size;
    }
    for (qsizetype at = text.indexOf(pattern, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(pattern, at + 1, Qt::CaseInsensitive)) {
        const long start = from + offset[at];
        const long end = from + offset[at + pattern.size()];
        const QByteArray hit = bytes.mid(offset[at], end - start);
        editor.SendScintilla(B::SCI_SETSEARCHFLAGS, (flags & B::SCFIND_WHOLEWORD) | B::SCFIND_MATCHCASE);
        editor.SendScintilla(B::SCI_SETTARGETRANGE, start, end);
        if (editor.SendScintilla(B::SCI_SEARCHINTARGET, static_cast<unsigned long>(hit.size()), hit.constData()) == start)
            found.append({start, end});
    }
    editor.SendScintilla(B::SCI_SETSEARCHFLAGS, flags);
    return found;
}

bool needsFolding(const QByteArray& needle, int flags)
{
    return !(flags & B::SCFIND_MATCHCASE)
        && std::any_of(needle.begin(), needle.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The editor's search in its target, from `from` towards `to` (backwards when
// to < from): the match's start with the target set on it, or -1.
long searchTarget(QsciScintillaBase& editor, const QByteArray& needle, int flags, long from, long to)
{
    if (!needsFolding(needle, flags)) {
        editor.SendScintilla(B::SCI_SETSEARCHFLAGS, flags);
        editor.SendScintilla(B::SCI_SETTARGETRANGE, from, to);
        return editor.SendScintilla(B::SCI_SEARCHINTARGET, static_cast<unsigned long>(needle.size()), needle.constData());
    }
    const auto found = foldedMatches(editor, needle, flags, std::min(from, to), std::max(from, to));
    if (found.isEmpty())
        return -1;
    const auto [start, end] = to < from ? found.last() : found.first();
    editor.SendScintilla(B::SCI_SETTARGETRANGE, start, end);
    return start;
}

// The line end most lines of `bytes` have, counted as the text-file record counts
// them (of ends used equally often, the one that got there first); CR LF for none.
QString mostCommonLineEnd(QByteArrayView bytes)
{
    std::array<qsizetype, 3> count{}; // LF, CR, CR LF
    int most = -1;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        int kind = 0; // LF
        if (bytes[i] == '\r') {
            kind = 1;
            if (i + 1 < n && bytes[i + 1] == '\n') {
                kind = 2;
                ++i;
            }
        } else if (bytes[i] != '\n') {
            continue;
        }
        if (++count[size_t(kind)] > (most < 0 ? 0 : count[size_t(most)]))
            most = kind;
    }
    static const char* const kEnds[] = {"\n", "\r", "\r\n"};
    return QString::fromLatin1(kEnds[most < 0 ? 2 : most]);
}

// Line ends in `bytes` as the editor counts them: CR LF, lone CR and lone LF each one.
long lineEndsIn(QByteArrayView bytes)
{
    long count = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++count;
    }
    return count;
}

CodeMaxStandardDialogs& standardDialogs()
{
    static CodeMaxStandardDialogs dialogs;
    return dialogs;
}

} // namespace

class CodeMax::Recorder {
public:
    QList<MacroStep> steps;
};

struct CodeMax::FindState {
    CodeMaxFind last;
    CodeMaxReplace lastReplace;
};

CodeMax::CodeMax(QWidget* parent)
    : QsciScintilla(parent), recorder_(std::make_unique<Recorder>()), find_(std::make_unique<FindState>())
{
    setObjectName(QStringLiteral("CodeMax"));
    setUtf8(true);
    setEolMode(EolWindows);
    std::copy(CodeMaxSettings::defaultColors().begin(), CodeMaxSettings::defaultColors().end(),
              options_.colors.begin());

    markerDefine(Bookmark, kBookmarkMarker);
    markerDefine(Background, kHighlightMarker);
    SetImageList({});

    connect(this, &QsciScintilla::selectionChanged, this, &CodeMax::SelChange);
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &CodeMax::KeyPress);
    connect(this, &QsciScintillaBase::SCN_MACRORECORD, this, [this](unsigned int message, unsigned long wParam, void* lParam) {
        if (!recording_ || !MacroData::isRecordable(message))
            return;
        MacroStep step;
        step.message = message;
        step.wParam = static_cast<std::int32_t>(static_cast<long>(wParam));
        if (MacroData::carriesText(message)) {
            const char* text = static_cast<const char*>(lParam);
            if (message == SCI_ADDTEXT || message == SCI_APPENDTEXT)
                step.text = QByteArray(text, static_cast<qsizetype>(wParam));
            else
                step.text = QByteArray(text ? text : "");
            step.wParam = message == SCI_REPLACESEL ? 0 : step.wParam;
        }
        recorder_->steps.append(step);
    });
    // The widget reports exactly what went out and came in, in bytes of its UTF-8 text.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int, int, int, int, int, int) {
                if (!origins_.known() || !(type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
                    return;
                if (!text && length > 0) {
                    origins_.forget();
                    return;
                }
                const QString changed = QString::fromUtf8(text, length);
                const auto at = static_cast<qsizetype>(SendScintilla(SCI_COUNTCODEUNITS, 0UL, static_cast<long>(position)));
                if (type & SC_MOD_INSERTTEXT)
                    origins_.inserted(at, changed);
                else
                    origins_.removed(at, changed);
            });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &CodeMax::clipboardChanged);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { updateLineNumberTexts(); });
    connect(this, &QsciScintilla::linesChanged, this, [this] { updateNumberMarginWidth(); });
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int) {
        if (!options_.ShowLineTips)
            return;
        const int top = firstVisibleLine();
        QToolTip::showText(QCursor::pos(), tr("Line %1").arg(numberText(qint64(top) + options_.FirstLineNumber, options_.NumberStyle)), this);
    });

    SetOptions(options_);
}

CodeMax::~CodeMax()
{
    setLexer(nullptr);
}

QString CodeMax::Text() const
{
    // Not QsciScintilla::text, whose decoding drops a leading U+FEFF: that character
    // is the text's own and goes back to the file on saving.
    const long size = SendScintilla(SCI_GETLENGTH);
    QByteArray bytes(size + 1, '\0');
    SendScintilla(SCI_GETTEXT, static_cast<unsigned long>(size + 1), bytes.data());
    bytes.truncate(size);
    return TextFile::fromUtf8(bytes);
}

void CodeMax::SetText(const QString& text)
{
    // Not QsciScintilla::setText, which also drops the undo history: replacing the
    // whole text is one step the user can undo, unless the caller resets the history.
    const bool readOnly = isReadOnly();
    if (readOnly)
        setReadOnly(false);
    SendScintilla(SCI_SETTEXT, 0UL, text.toUtf8().constData());
    if (readOnly)
        setReadOnly(true);
}

QString CodeMax::SelectedText() const
{
    return selectedText();
}

void CodeMax::SetSelectedText(const QString& text)
{
    replaceSelectedText(text);
}

QString CodeMax::CurrentWord() const
{
    auto* self = const_cast<CodeMax*>(this);
    long pos = self->SendScintilla(SCI_GETCURRENTPOS);
    long start = self->SendScintilla(SCI_WORDSTARTPOSITION, pos, 1L);
    long end = self->SendScintilla(SCI_WORDENDPOSITION, pos, 1L);
    if (start >= end && pos > 0) {
        const long before = self->SendScintilla(SCI_POSITIONBEFORE, pos);
        const int ch = static_cast<int>(self->SendScintilla(SCI_GETCHARAT, before)) & 0xFF;
        const bool blank = ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
        const bool word = self->SendScintilla(SCI_WORDENDPOSITION, before, 1L) > before;
        if (!blank && !word) {
            start = self->SendScintilla(SCI_WORDSTARTPOSITION, before, 1L);
            end = self->SendScintilla(SCI_WORDENDPOSITION, before, 1L);
        }
    }
    if (start >= end)
        return {};
    QByteArray bytes(end - start, '\0');
    self->SendScintilla(SCI_GETTEXTRANGE, start, end, bytes.data());
    return QString::fromUtf8(bytes);
}

int CodeMax::LineCount() const
{
    return lines();
}

QString CodeMax::LanguageName() const
{
    return languageName_;
}

void CodeMax::SetLanguageName(const QString& name)
{
    languageName_ = name;
    std::unique_ptr<QsciLexer> next = makeLexer(name);
    setLexer(next.get());
    lexer_ = std::move(next);
    applyFont();
    applyLexerColours();
    applyMargins();
}

CodeMaxRange CodeMax::GetSelectionRange() const
{
    CodeMaxRange range;
    int line = 0;
    int index = 0;
    if (hasSelectedText()) {
        getSelection(&range.StartLineNo, &range.StartColNo, &range.EndLineNo, &range.EndColNo);
    } else {
        getCursorPosition(&line, &index);
        range.StartLineNo = range.EndLineNo = line;
        range.StartColNo = range.EndColNo = index;
    }
    getCursorPosition(&line, &index);
    range.CaretLine = line;
    return range;
}

bool CodeMax::LoadFromFile(const QString& path, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // A pipe, device or folder under the name is refused rather than waited on
    // or read for ever.
    QFile file;
    QString reason;
    if (!TextFile::openRegularFile(path, file, &reason))
        return fail(tr("Cannot open \"%1\": %2").arg(path, reason));
    const auto tooLarge = [&] {
        return fail(tr("\"%1\" is too large to edit: the editor takes files below %2 MiB.")
                        .arg(path).arg(kMaxFileBytes / (1024 * 1024)));
    };
    if (file.size() >= kMaxFileBytes)
        return tooLarge();
    // Read up to the cap as the suite reads a file whole: a file that grows meanwhile
    // cannot make the editor read for ever, and the window is told what it read.
    QByteArray bytes;
    bool over = false;
    if (!TextFile::readOpenFile(file, bytes, &reason, kMaxFileBytes - 1, &over))
        return over ? tooLarge() : fail(tr("Cannot read \"%1\": %2").arg(path, reason));

    const QString nulRefused = tr("\"%1\" holds a NUL character, which the editor cannot keep: "
                                  "the file is not opened, so that saving cannot lose what follows it.").arg(path);
    const bool utf16Mark = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (utf16Mark && bytes.size() % 2 != 0)
        return fail(tr("\"%1\" is broken UTF-16: it starts with a UTF-16 byte-order mark, but its bytes are not "
                       "whole UTF-16 characters. It is not opened, so that saving cannot damage it.")
                        .arg(path));
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = QByteArrayView(bytes).sliced(bom ? 3 : 0);
    CodeMaxFileFormat format;
    // A page declaring a charset no converter of the suite knows would be read as
    // another one, and what is typed into it written in that one.
    // A style sheet declares its charset by its @charset rule, not as a page does.
    const Charsets::Declares declares = Charsets::declarationKindOf(path);
    if (const QString unreadable = Charsets::unreadableCharset(bytes, declares); !unreadable.isEmpty())
        return fail(tr("\"%1\" is not opened. %2").arg(path, unreadable));
    // A page in ASCII that declares a charset is in that charset: what is typed into it
    // is written in it.
    const auto asciiInCharset = [&] {
        return std::all_of(body.begin(), body.end(), [](char c) { return uchar(c) < 0x80; })
               && Charsets::charsetOf(bytes, declares).has_value();
    };
    // Never true for a UTF-16 BOM: FF and FE are not UTF-8.
    if (TextFile::isStrictUtf8(body) && (bom || !asciiInCharset())) {
        // UTF-8 is what the editor holds: the file's bytes go in as they are, line
        // ends and all, without a detour through UTF-16. How the file was read is
        // worked out from the bytes when it is first needed (a save), so opening a
        // file of megabytes costs no more than putting its bytes in.
        if (body.contains('\0'))
            return fail(nulRefused);
        SendScintilla(SCI_SETTEXT, 0UL, QByteArray(body.data(), body.size()).constData());
        record_.reset();
        origins_.forget();
        fileBytes_ = bytes;
        format.encoding = bom ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
        format.lineEnd = mostCommonLineEnd(body);
    } else {
        TextFileRecord record = TextFileRecord::fromBytes(bytes, TextFileRecord::LineBreaks::CrLf,
                                                          QStringLiteral("\r\n"), declares);
        const QString& content = record.text();
        if (content.contains(QChar(0)))
            return fail(nulRefused);
        // The editor holds UTF-8, so a lone UTF-16 surrogate would not survive in it.
        if (TextFile::fromUtf8(content.toUtf8()) != content)
            return fail(tr("\"%1\" is broken UTF-16: it holds half of a UTF-16 character pair. It is not "
                           "opened, so that saving cannot damage it.")
                            .arg(path));
        setText(content);
        format.encoding = record.encoding();
        format.lineEnd = record.dominantLineEnd();
        record_ = std::move(record);
        fileBytes_.clear();
        // Every letter of a guessed reading is the file's own, where it stands.
        if (record_->readByGuess())
            origins_.name(record_->text());
        else
            origins_.forget();
    }
    format_ = format;
    declares_ = declares;
    applyLineEnd();
    ResetEditState();
    return true;
}

TextFileRecord* CodeMax::fileRecord()
{
    if (!record_ && !fileBytes_.isNull()) {
        record_ = TextFileRecord::fromBytes(fileBytes_, TextFileRecord::LineBreaks::CrLf, QStringLiteral("\r\n"),
                                           declares_);
        fileBytes_ = QByteArray();
    }
    return record_ ? &*record_ : nullptr;
}

bool CodeMax::ReadByGuess()
{
    const TextFileRecord* record = fileRecord();
    return record && record->readByGuess();
}

std::optional<QByteArray> CodeMax::TypedAnswer(const QString& text)
{
    const TextFileRecord* record = fileRecord();
    return record ? record->typedAnswer(text) : std::nullopt;
}

QByteArray CodeMax::TypedMisfit(const QString& text)
{
    const TextFileRecord* record = fileRecord();
    return record ? record->typedMisfit(text).value_or(QByteArray()) : QByteArray();
}

QString CodeMax::FileReading()
{
    const TextFileRecord* record = fileRecord();
    return record ? record->text() : QString();
}

void CodeMax::ConfirmReading()
{
    if (TextFileRecord* record = fileRecord())
        record->confirmReading();
}

bool CodeMax::DiffersFromFile(const QString& text)
{
    const TextFileRecord* record = fileRecord();
    return !record || record->differs(text);
}

bool CodeMax::RereadIn(const QByteArray& name, QString* error)
{
    TextFileRecord* record = fileRecord();
    if (!record)
        return false;
    const QString before = Text();
    // Each letter of the file read again as the letter it is, wherever it was moved.
    const std::optional<std::vector<TextFileRecord::Span>> kept = origins_.spansOfLfText(before);
    const std::optional<QString> again = record->rereadIn(name, before, error, nullptr, kept ? &*kept : nullptr);
    if (!again)
        return false;
    origins_.forget();
    format_.encoding = record->encoding();
    // Line ends are never part of a character, so the text read again has the lines the
    // editor's text has: each keeps the end it has in the editor.
    QStringList ends;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i] == u'\r' && i + 1 < before.size() && before[i + 1] == u'\n')
            ends.append(QStringLiteral("\r\n")), ++i;
        else if (before[i] == u'\r' || before[i] == u'\n')
            ends.append(QString(before[i]));
    }
    const QStringList lines = again->split(u'\n');
    QString now;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        now += lines[i];
        if (i + 1 < lines.size())
            now += lines.size() == ends.size() + 1 ? ends[i] : format_.lineEnd;
    }
    if (now != before) {
        selectAll();
        replaceSelectedText(now);
    }
    // The history starts anew (the text stays unsaved): an undo back into the guessed
    // reading would give the next save that reading's letters to write in the charset
    // named, or as UTF-8.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    return true;
}

void CodeMax::FollowDeclaration(const QString& text)
{
    if (TextFileRecord* record = fileRecord()) {
        record->followDeclaration(text);
        format_.encoding = record->encoding();
    }
}

std::optional<QByteArray> CodeMax::bytesOfNoFile(const QString& text, QString* error) const
{
    // Text of no file: in the charset it declares (UTF-8 without one), without BOM, its
    // line ends as they stand.
    const std::optional<QByteArray> declared = Charsets::declaredIn(text, declares_);
    if (!declared || *declared == "utf-8")
        return text.toUtf8();
    std::optional<QByteArray> bytes = Charsets::encode(text, *declared);
    if (!bytes && error)
        *error = tr("The text holds characters that the charset it declares (%1) cannot hold.")
                     .arg(QString::fromLatin1(*declared));
    return bytes;
}

bool CodeMax::refuseUnheld(const TextFileRecord& record, const QString& text, QString* error) const
{
    if (record.canHold(text))
        return false;
    if (error)
        *error = tr("The text holds characters that the file's encoding (%1) cannot hold.")
                     .arg(record.charset().isEmpty() ? QStringLiteral("Windows-1252") : QString::fromLatin1(record.charset()));
    return true;
}

bool CodeMax::WriteTextFile(const FileWriter::UsersName& path, const QString& text, QString* error)
{
    // A copy under a name of the program's own goes through SaveCopyToFile.
    noteTextWrite(path.path());
    FollowDeclaration(text);
    TextFileRecord* record = fileRecord();
    if (!record) {
        const std::optional<QByteArray> bytes = bytesOfNoFile(text, error);
        if (!bytes || !TextFile::writeBytes(path, *bytes, error))
            return false;
        CloseUndoStep();
        return true;
    }
    if (refuseUnheld(*record, text, error))
        return false;
    if (!record->write(path, text, error))
        return false;
    CloseUndoStep();
    return true;
}

void CodeMax::CloseUndoStep()
{
    // An empty group ends the step the last typing is in: what is typed next is not
    // merged into it.
    beginUndoAction();
    endUndoAction();
}

bool CodeMax::SaveCopyToFile(const FileWriter::OwnName& path, QString* error)
{
    const QString text = Text();
    FollowDeclaration(text);
    std::optional<QByteArray> bytes;
    if (const TextFileRecord* record = fileRecord()) {
        if (refuseUnheld(*record, text, error))
            return false;
        bytes = record->bytesFor(text);
        if (!bytes) {
            if (error)
                *error = tr("The text holds characters that the file's encoding cannot hold.");
            return false;
        }
    } else {
        bytes = bytesOfNoFile(text, error);
        if (!bytes)
            return false;
    }
    // A copy goes under a name of the program's own (a backup, a hand-over file): a
    // link or another file planted there is left as it is, never written into.
    const WriteResult written = FileWriter::save(path, *bytes);
    if (!written && error)
        *error = written.message();
    return written.ok();
}

bool CodeMax::SaveToFile(const FileWriter::UsersName& path, QString* error)
{
    if (!WriteTextFile(path, Text(), error))
        return false;
    SendScintilla(SCI_SETSAVEPOINT);
    return true;
}

bool CodeMax::CanHold(const QString& text) const
{
    if (record_)
        return record_->canHold(text);
    // A file read as UTF-8 whose record is not made yet holds every character; a text of
    // no file is written in the charset it declares.
    if (!fileBytes_.isNull())
        return true;
    const std::optional<QByteArray> declared = Charsets::declaredIn(text, declares_);
    return !declared || *declared == "utf-8" || Charsets::encode(text, *declared).has_value();
}

void CodeMax::SetNoFile()
{
    declares_ = Charsets::Declares::Page;
    record_.reset();
    origins_.forget();
    fileBytes_ = QByteArray();
    format_ = {};
    applyLineEnd();
}

void CodeMax::SetFileFormat(const CodeMaxFileFormat& format)
{
    TextFileRecord* record = format.encoding != format_.encoding ? fileRecord() : nullptr;
    if (record)
        record->setEncoding(format.encoding);
    format_ = format;
    if (record_)
        format_.encoding = record_->encoding();
    applyLineEnd();
}

void CodeMax::applyLineEnd()
{
    if (format_.lineEnd == QLatin1String("\n"))
        setEolMode(EolUnix);
    else if (format_.lineEnd == QLatin1String("\r"))
        setEolMode(EolMac);
    else
        setEolMode(EolWindows);
}

bool CodeMax::RunCommand(int command, int data)
{
    namespace C = CodeMaxCommand;
    switch (command) {
    case C::SelectLine: {
        const int line = GetSelectionRange().CaretLine;
        if (line + 1 < lines())
            setSelection(line, 0, line + 1, 0);
        else
            setSelection(line, 0, line, static_cast<int>(SendScintilla(SCI_LINELENGTH, line)));
        return true;
    }
    case C::SelectAll:
        selectAll(true);
        return true;
    case C::GotoLine: return gotoLine(data);
    case C::Replace: return doReplace();
    case C::FindPrev: return doFind(false, find_->last.text.isEmpty());
    case C::FindNext: return doFind(true, find_->last.text.isEmpty());
    case C::Find: return doFind(true, true);
    case C::Delete:
        SendScintilla(SCI_CLEAR);
        return true;
    case C::ToggleBookmark: {
        const int line = GetSelectionRange().CaretLine;
        if (HasBookmark(line))
            markerDelete(line, kBookmarkMarker);
        else
            markerAdd(line, kBookmarkMarker);
        return true;
    }
    case C::PrevBookmark: return moveToBookmark(false);
    case C::NextBookmark: return moveToBookmark(true);
    case C::ClearBookmarks:
        markerDeleteAll(kBookmarkMarker);
        return true;
    case C::RecordMacro:
        toggleRecording();
        return true;
    case C::Properties: {
        CodeMaxOptions options = options_;
        if (!dialogs().editOptions(this, options))
            return false;
        SetOptions(options);
        return true;
    }
    case C::ShowWhiteSpace:
        setWhitespaceVisibility(WsVisible);
        return true;
    case C::HideWhiteSpace:
        setWhitespaceVisibility(WsInvisible);
        return true;
    default:
        break;
    }
    if (command >= C::PlayMacro0 && command <= C::PlayMacro9)
        return playMacro(command - C::PlayMacro0);
    if (EditorGlobals().IsRegisteredCommand(command)) {
        emit RegisteredCommand(command);
        return true;
    }
    return false;
}

void CodeMax::Undo()
{
    undo();
}

void CodeMax::Redo()
{
    redo();
}

void CodeMax::Cut()
{
    cut();
}

void CodeMax::Copy()
{
    copy();
}

void CodeMax::Paste()
{
    paste();
}

void CodeMax::ResetEditState()
{
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
}

void CodeMax::SetColor(int slot, int color)
{
    if (slot < 0 || slot >= CodeMaxColor::Count)
        return;
    options_.colors[slot] = color;
    applyLexerColours();
    applyMargins();
}

int CodeMax::GetColor(int slot) const
{
    if (slot < 0 || slot >= CodeMaxColor::Count)
        return -1;
    return options_.colors[slot];
}

void CodeMax::SetShowLineTips(bool on)
{
    options_.ShowLineTips = on;
}

void CodeMax::SetShowLeftMargin(bool on)
{
    options_.ShowLeftMargin = on;
    applyMargins();
}

void CodeMax::SetSelectionBounds(bool on)
{
    options_.SelectionBounds = on;
    SendScintilla(SCI_SETSELEOLFILLED, on ? 1L : 0L);
}

void CodeMax::SetNumberLines(bool on)
{
    options_.NumberLines = on;
    applyMargins();
}

void CodeMax::SetFirstLineNumber(int number)
{
    options_.FirstLineNumber = number;
    applyMargins();
}

void CodeMax::SetNumberStyle(int style)
{
    options_.NumberStyle = style;
    applyMargins();
}

void CodeMax::SetFont(const CodeMaxFont& font)
{
    options_.Font = font;
    applyFont();
    applyLexerColours();
    applyMargins();
}

void CodeMax::SetOptions(const CodeMaxOptions& options)
{
    options_ = options;
    SendScintilla(SCI_SETSELEOLFILLED, options_.SelectionBounds ? 1L : 0L);
    applyFont();
    applyLexerColours();
    applyMargins();
}

void CodeMax::SetLineHighlight(int line)
{
    markerDeleteAll(kHighlightMarker);
    highlightedLine_ = -1;
    if (line >= 0 && line < lines()) {
        markerAdd(line, kHighlightMarker);
        highlightedLine_ = line;
    }
}

void CodeMax::SetLineFlags(int line, int flags)
{
    if (line < 0 || line >= lines())
        return;
    // Raw messages: the flag markers without a symbol are not QScintilla's own.
    for (int bit = 0; bit < 8; ++bit) {
        SendScintilla(SCI_MARKERDELETE, line, kFlagMarkerBase + bit);
        if (flags & (1 << bit))
            SendScintilla(SCI_MARKERADD, line, kFlagMarkerBase + bit);
    }
}

int CodeMax::GetLineFlags(int line) const
{
    if (line < 0 || line >= lines())
        return 0;
    return static_cast<int>((markersAtLine(line) & kFlagMask) >> kFlagMarkerBase) & 0xFF;
}

void CodeMax::SetImageList(const QList<QPixmap>& pictures)
{
    imageCount_ = int(std::min<qsizetype>(pictures.size(), 8));
    // The marks already on lines keep their place; only their pictures change.
    for (int bit = 0; bit < 8; ++bit) {
        const int marker = kFlagMarkerBase + bit;
        if (bit < imageCount_ && !pictures[bit].isNull())
            markerDefine(pictures[bit], marker);
        else if (marker == kBreakpointMarker)
            markerDefine(Circle, marker);
        else
            SendScintilla(SCI_MARKERDEFINE, marker, static_cast<long>(SC_MARK_EMPTY));
    }
    setMarkerBackgroundColor(QColor(0xC0, 0, 0), kBreakpointMarker);
    setMarkerForegroundColor(QColor(0x80, 0, 0), kBreakpointMarker);
}

bool CodeMax::HasBookmark(int line) const
{
    return line >= 0 && line < lines() && (markersAtLine(line) & (1 << kBookmarkMarker));
}

namespace {

// The editor's pages drawn onto any paged device (a PDF made in memory, say), with
// the printer's settings: each new page is begun on that device.
class PagesPrinter : public QsciPrinter {
public:
    bool printOnto(QsciScintillaBase* editor, QPagedPaintDevice& pages)
    {
        if (&pages == this)
            return printRange(editor);
        onto_ = &pages;
        QPainter painter(&pages);
        const bool printed = painter.isActive() && printRange(editor, painter);
        onto_ = nullptr;
        return printed;
    }
    bool newPage() override { return onto_ ? onto_->newPage() : QsciPrinter::newPage(); }

private:
    QPagedPaintDevice* onto_ = nullptr;
};

} // namespace

bool CodeMax::PrintText(int /*device*/, int flags)
{
    PagesPrinter printer;
    if (!dialogs().preparePrinter(this, printer, flags == 12))
        return false;
    return printPages(printer, [&](QPagedPaintDevice& pages) { return printer.printOnto(this, pages); }).ok();
}

void CodeMax::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

int CodeMax::Left() const
{
    return pixelsToTwips(x(), logicalDpi(this));
}

int CodeMax::Width() const
{
    return pixelsToTwips(width(), logicalDpi(this));
}

int CodeMax::Height() const
{
    return pixelsToTwips(height(), logicalDpi(this));
}

void CodeMax::SetLeft(int twips)
{
    move(twipsToPixels(twips, logicalDpi(this)), y());
}

void CodeMax::SetWidth(int twips)
{
    resize(twipsToPixels(twips, logicalDpi(this)), height());
}

void CodeMax::SetHeight(int twips)
{
    resize(width(), twipsToPixels(twips, logicalDpi(this)));
}

bool CodeMax::IsWhiteSpaceShown() const
{
    return whitespaceVisibility() != WsInvisible;
}

void CodeMax::setDialogs(CodeMaxDialogs* dialogs)
{
    dialogs_ = dialogs;
}

CodeMaxDialogs& CodeMax::dialogs() const
{
    return dialogs_ ? *dialogs_ : standardDialogs();
}

void CodeMax::ColouriseAll()
{
    SendScintilla(SCI_COLOURISE, 0L, -1L);
}

void CodeMax::keyPressEvent(QKeyEvent* event)
{
    const QKeySequence key(event->keyCombination());
    if (const auto command = EditorGlobals().CommandForKey(key)) {
        event->accept();
        emit RegisteredCommand(*command);
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

void CodeMax::clipboardChanged()
{
    if (!origins_.known())
        return;
    const QString held = QGuiApplication::clipboard()->text();
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    const bool none = !hasSelectedText();
    const QString selection = none ? text(line) : selectedText();
    const long start = none ? SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line))
                            : SendScintilla(SCI_GETSELECTIONSTART);
    const auto at = static_cast<qsizetype>(SendScintilla(SCI_COUNTCODEUNITS, 0UL, start));
    origins_.clipboardHolds(held, at, selection);
}

void CodeMax::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(buttonCode(event->button()));
    QsciScintilla::mousePressEvent(event);
}

void CodeMax::mouseReleaseEvent(QMouseEvent* event)
{
    QsciScintilla::mouseReleaseEvent(event);
    emit MouseUp(buttonCode(event->button()));
}

void CodeMax::focusInEvent(QFocusEvent* event)
{
    QsciScintilla::focusInEvent(event);
    emit GotFocus();
}

void CodeMax::contextMenuEvent(QContextMenuEvent* event)
{
    // The window around the control pops up its own menu on the right button.
    event->accept();
}

void CodeMax::applyLexerColours()
{
    const auto& c = options_.colors;
    const auto color = [&](int slot, const QColor& own) { return c[slot] == -1 ? own : fromColorNumber(c[slot]); };
    const QColor window = c[CodeMaxColor::Window] == -1 ? QColor(Qt::white) : fromColorNumber(c[CodeMaxColor::Window]);
    if (!lexer_) {
        setColor(color(CodeMaxColor::Text, QColor(Qt::black)));
        setPaper(color(CodeMaxColor::Text + 1, window));
    } else {
        QsciLexer& lex = *lexer_;
        const QColor defaultPaper = c[CodeMaxColor::Window] == -1 ? lex.defaultPaper() : window;
        lex.setDefaultPaper(defaultPaper);
        const int styles = 1 << std::max(lex.styleBitsNeeded(), 5);
        for (int style = 0; style < std::min(styles, 256); ++style) {
            if (lex.description(style).isEmpty())
                continue;
            const int slot = colorSlotForStyle(lex, style);
            lex.setColor(color(slot, lex.defaultColor(style)), style);
            const QColor ownPaper = c[CodeMaxColor::Window] == -1 ? lex.defaultPaper(style) : window;
            lex.setPaper(color(slot + 1, ownPaper), style);
        }
    }
    setMarkerForegroundColor(color(CodeMaxColor::Bookmark, QColor(0x00, 0x00, 0x80)), kBookmarkMarker);
    setMarkerBackgroundColor(color(CodeMaxColor::BookmarkBk, QColor(0x80, 0x80, 0xFF)), kBookmarkMarker);
    setMarkerBackgroundColor(color(CodeMaxColor::HighlightedLine, QColor(0xFF, 0xFF, 0xC0)), kHighlightMarker);
    setEdgeColor(color(CodeMaxColor::HDividerLines, QColor(0xC0, 0xC0, 0xC0)));
    setIndentationGuidesForegroundColor(color(CodeMaxColor::VDividerLines, QColor(0xC0, 0xC0, 0xC0)));
}

void CodeMax::applyMargins()
{
    const auto& c = options_.colors;
    // Line numbers: the editor counts in decimal from 1 itself; other styles and
    // starts are written into a text margin for the lines in view.
    const bool native = options_.NumberStyle == 1 && options_.FirstLineNumber == 1;
    setMarginType(kNumberMargin, native ? NumberMargin : TextMarginRightJustified);
    numberMarginDigits_ = -1;
    updateNumberMarginWidth();
    setMarginsForegroundColor(c[CodeMaxColor::LineNumber] == -1 ? QColor(Qt::black) : fromColorNumber(c[CodeMaxColor::LineNumber]));
    setMarginsBackgroundColor(c[CodeMaxColor::LineNumberBk] == -1 ? palette().color(QPalette::Button)
                                                                  : fromColorNumber(c[CodeMaxColor::LineNumberBk]));

    setMarginWidth(kSymbolMargin, options_.ShowLeftMargin ? 16 : 0);
    if (c[CodeMaxColor::LeftMargin] == -1) {
        setMarginType(kSymbolMargin, SymbolMargin);
    } else {
        setMarginType(kSymbolMargin, SymbolMarginColor);
        setMarginBackgroundColor(kSymbolMargin, fromColorNumber(c[CodeMaxColor::LeftMargin]));
    }
    setMarginMarkerMask(kSymbolMargin, kMarginMask);
    setMarginMarkerMask(kNumberMargin, options_.ShowLeftMargin ? 0 : kMarginMask);
    updateLineNumberTexts();
}

void CodeMax::applyFont()
{
    const CodeMaxFont& f = options_.Font;
    QFont font(f.Name);
    if (f.Size > 0)
        font.setPointSizeF(f.Size);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.Strikethrough);
    if (lexer_) {
        lexer_->setDefaultFont(font);
        lexer_->setFont(font, -1);
    } else {
        setFont(font);
    }
    QFont margin = font;
    margin.setUnderline(false);
    margin.setStrikeOut(false);
    setMarginsFont(margin);
}

void CodeMax::updateNumberMarginWidth()
{
    int digits = 0;
    if (options_.NumberLines) {
        const qint64 last = qint64(options_.FirstLineNumber) + std::max(lines(), 1) - 1;
        digits = static_cast<int>(
            numberText(std::max<qint64>(last, qAbs(qint64(options_.FirstLineNumber))), options_.NumberStyle).size());
    }
    if (digits == numberMarginDigits_) // measured only when the widest number grows or shrinks
        return;
    numberMarginDigits_ = digits;
    if (digits == 0)
        setMarginWidth(kNumberMargin, 0);
    else
        setMarginWidth(kNumberMargin, QStringLiteral("0") + QString(digits + 1, QLatin1Char('9')));
}

void CodeMax::updateLineNumberTexts()
{
    if (!options_.NumberLines || (options_.NumberStyle == 1 && options_.FirstLineNumber == 1))
        return;
    const int first = firstVisibleLine();
    const int count = static_cast<int>(SendScintilla(SCI_LINESONSCREEN)) + 2;
    const int total = lines();
    for (int line = std::max(0, first); line < std::min(total, first + count); ++line) {
        const QString text = numberText(qint64(line) + options_.FirstLineNumber, options_.NumberStyle);
        const QByteArray bytes = text.toUtf8();
        SendScintilla(SCI_MARGINSETTEXT, line, bytes.constData());
        SendScintilla(SCI_MARGINSETSTYLE, line, static_cast<long>(STYLE_LINENUMBER));
    }
}

void CodeMax::toggleRecording()
{
    if (!recording_) {
        recorder_->steps.clear();
        recording_ = true;
        SendScintilla(SCI_STARTRECORD);
        return;
    }
    SendScintilla(SCI_STOPRECORD);
    recording_ = false;
    if (recorder_->steps.isEmpty())
        return;
    EditorGlobals globals;
    globals.SetMacroData(globals.NextRecordingSlot(), MacroData::write(recorder_->steps));
    recorder_->steps.clear();
}

bool CodeMax::playMacro(int slot)
{
    const auto steps = MacroData::read(EditorGlobals().GetMacroData(slot));
    if (!steps || steps->isEmpty())
        return false;
    beginUndoAction();
    for (const MacroStep& step : *steps) {
        const long length = SendScintilla(SCI_GETLENGTH);
        long w = step.wParam;
        switch (step.message) {
        case SCI_INSERTTEXT:
            if (w > length)
                w = length;
            [[fallthrough]];
        case SCI_REPLACESEL:
        case SCI_ADDTEXT:
        case SCI_APPENDTEXT:
        case SCI_SEARCHNEXT:
        case SCI_SEARCHPREV:
            SendScintilla(step.message, static_cast<unsigned long>(w), step.text.constData());
            break;
        case SCI_GOTOPOS:
            SendScintilla(step.message, static_cast<unsigned long>(std::clamp(w, 0L, length)), 0L);
            break;
        case SCI_GOTOLINE:
            SendScintilla(step.message, static_cast<unsigned long>(std::max(w, 0L)), 0L);
            break;
        default:
            SendScintilla(step.message, static_cast<unsigned long>(w), 0L);
            break;
        }
        // A few steps (select all, duplicate) double the text each time round; a
        // recording from a file stops before the text outgrows what could be saved.
        if (SendScintilla(SCI_GETLENGTH) >= kMaxFileBytes)
            break;
    }
    endUndoAction();
    return true;
}

bool CodeMax::doFind(bool forward, bool askFirst)
{
    CodeMaxFind request = find_->last;
    if (askFirst) {
        const auto asked = dialogs().askFind(this, find_->last);
        if (!asked || asked->text.isEmpty())
            return false;
        request = *asked;
        find_->last = request;
        forward = !request.backwards;
    } else if (request.backwards) {
        // Find Next follows the direction chosen in the dialog; Find Previous goes the other way.
        forward = !forward;
    }
    const QByteArray needle = request.text.toUtf8();
    int flags = 0;
    if (request.matchCase)
        flags |= SCFIND_MATCHCASE;
    if (request.wholeWord)
        flags |= SCFIND_WHOLEWORD;
    const long length = SendScintilla(SCI_GETLENGTH);
    const long selStart = SendScintilla(SCI_GETSELECTIONSTART);
    const long selEnd = SendScintilla(SCI_GETSELECTIONEND);
    const auto search = [&](long from, long to) { return searchTarget(*this, needle, flags, from, to); };
    long found = forward ? search(selEnd, length) : search(selStart, 0);
    if (found < 0) // wrap round
        found = forward ? search(0, selEnd) : search(length, selStart);
    if (found < 0)
        return false;
    const long end = SendScintilla(SCI_GETTARGETEND);
    SendScintilla(SCI_SETSEL, found, end);
    SendScintilla(SCI_SCROLLCARET);
    return true;
}

bool CodeMax::doReplace()
{
    bool any = false;
    CodeMaxReplace last = find_->lastReplace;
    while (const auto request = dialogs().askReplace(this, last)) {
        last = *request;
        find_->lastReplace = last;
        find_->last = last.find;
        if (last.find.text.isEmpty())
            continue;
        const QByteArray needle = last.find.text.toUtf8();
        const QByteArray replacement = last.replaceWith.toUtf8();
        int flags = 0;
        if (last.find.matchCase)
            flags |= SCFIND_MATCHCASE;
        if (last.find.wholeWord)
            flags |= SCFIND_WHOLEWORD;
        SendScintilla(SCI_SETSEARCHFLAGS, flags);
        if (last.action == CodeMaxReplace::Action::ReplaceAll) {
            if (replaceAll(needle, replacement, flags))
                any = true;
            return any;
        }
        // Replace the selection when it is a match, then select the next match.
        const long selStart = SendScintilla(SCI_GETSELECTIONSTART);
        const long selEnd = SendScintilla(SCI_GETSELECTIONEND);
        if (selEnd > selStart) {
            if (searchTarget(*this, needle, flags, selStart, selEnd) == selStart
                && SendScintilla(SCI_GETTARGETEND) == selEnd) {
                SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(replacement.size()), replacement.constData());
                SendScintilla(SCI_SETSEL, selStart, SendScintilla(SCI_GETTARGETEND));
                any = true;
            }
        }
        const CodeMaxFind saved = find_->last;
        find_->last.backwards = false;
        doFind(true, false);
        find_->last = saved;
    }
    return any;
}

bool CodeMax::replaceAll(const QByteArray& needle, const QByteArray& replacement, int flags)
{
    // Every match first, left to right and never overlapping.
    QList<std::pair<long, long>> matches;
    if (needsFolding(needle, flags)) {
        long end = -1;
        for (const auto& match : foldedMatches(*this, needle, flags, 0, SendScintilla(SCI_GETLENGTH))) {
            if (match.first >= end) {
                matches.append(match);
                end = match.second;
            }
        }
    } else {
        SendScintilla(SCI_SETSEARCHFLAGS, flags);
        const long length = SendScintilla(SCI_GETLENGTH);
        for (long from = 0; from < length;) {
            SendScintilla(SCI_SETTARGETRANGE, from, length);
            const long start = SendScintilla(SCI_SEARCHINTARGET, static_cast<unsigned long>(needle.size()), needle.constData());
            if (start < 0)
                break;
            const long end = SendScintilla(SCI_GETTARGETEND);
            matches.append({start, end});
            from = std::max(end, start + 1);
        }
    }
    if (matches.isEmpty())
        return false;

    // The replaced text is built once and put in over the span from the first match to
    // the end of the last in one edit: one undo step, and a file of megabytes with
    // thousands of matches costs about one copy of it, where replacing match by match
    // made the editor move its text and its line index once per match.
    const long spanStart = matches.first().first;
    const long spanEnd = matches.last().second;
    QByteArray span(spanEnd - spanStart, Qt::Uninitialized);
    SendScintilla(SCI_GETTEXTRANGE, spanStart, spanEnd, span.data());
    QByteArray out;
    out.reserve(span.size() + matches.size() * (replacement.size() - needle.size()) + 16);
    long copied = spanStart;
    for (const auto& [start, end] : matches) {
        out.append(span.constData() + (copied - spanStart), start - copied);
        out.append(replacement);
        copied = end;
    }

    // The marks of the lines in the span (bookmarks, line flags, the highlighted line)
    // stay on their lines: one edit over many lines would gather them on its first.
    const long firstLine = SendScintilla(SCI_LINEFROMPOSITION, spanStart);
    const long lastLine = SendScintilla(SCI_LINEFROMPOSITION, spanEnd);
    const long addedPerMatch = lineEndsIn(replacement);
    QList<std::pair<long, long>> marks; // new line, markers
    long delta = 0;
    qsizetype m = 0;
    for (long line = SendScintilla(SCI_MARKERNEXT, firstLine, -1L); line >= 0 && line <= lastLine;
         line = SendScintilla(SCI_MARKERNEXT, line + 1, -1L)) {
        const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, line);
        long target = -1;
        for (; m < matches.size(); ++m) {
            const auto [start, end] = matches[m];
            const long startLine = SendScintilla(SCI_LINEFROMPOSITION, start);
            if (end > lineStart) {
                if (start < lineStart) // the line begins inside this match: it goes where the match began
                    target = startLine + delta;
                break;
            }
            delta += addedPerMatch - (SendScintilla(SCI_LINEFROMPOSITION, end) - startLine);
        }
        marks.append({target >= 0 ? target : line + delta, SendScintilla(SCI_MARKERGET, line)});
    }

    beginUndoAction();
    SendScintilla(SCI_SETTARGETRANGE, spanStart, spanEnd);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(out.size()), out.constData());
    endUndoAction();
    if (!marks.isEmpty()) {
        const long newLast = SendScintilla(SCI_LINEFROMPOSITION, spanStart + static_cast<long>(out.size()));
        for (long line = firstLine; line <= newLast; ++line)
            SendScintilla(SCI_MARKERDELETE, line, -1L);
        for (const auto& [line, markers] : marks)
            SendScintilla(SCI_MARKERADDSET, line, markers);
    }
    return true;
}

bool CodeMax::gotoLine(int data)
{
    int line = data;
    if (data == -1) {
        const auto asked = dialogs().askLine(this, GetSelectionRange().CaretLine + 1, lines());
        if (!asked)
            return false;
        line = *asked - 1;
    }
    if (line < 0 || line >= lines())
        return false;
    setCursorPosition(line, 0);
    ensureLineVisible(line);
    return true;
}

bool CodeMax::moveToBookmark(bool forward)
{
    const int caret = GetSelectionRange().CaretLine;
    const int mask = 1 << kBookmarkMarker;
    int line = forward ? markerFindNext(caret + 1, mask) : markerFindPrevious(caret - 1, mask);
    if (line < 0) // wrap round
        line = forward ? markerFindNext(0, mask) : markerFindPrevious(lines() - 1, mask);
    if (line < 0)
        return false;
    setCursorPosition(line, 0);
    ensureLineVisible(line);
    return true;
}

} // namespace platform

