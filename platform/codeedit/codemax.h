#pragma once

#include "platform/core/letterorigins.h"
#include "platform/core/textfile.h"

#include <Qsci/qsciscintilla.h>

#include <QList>
#include <QPixmap>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QsciLexer;

namespace platform {

class CodeMaxDialogs;

// The line-end and encoding a text came from, so that saving writes it back the same way.
struct CodeMaxFileFormat {
    TextEncoding encoding = TextEncoding::Utf8;
    // What Enter types: "\r\n", "\n" or "\r".
    QString lineEnd = QStringLiteral("\r\n");
};

// The selection as GetSelectionRange gives it. Lines and columns count from 0;
// columns are characters. The caret is where typing goes: the moving end of the
// selection, not necessarily its start.
struct CodeMaxRange {
    int StartLineNo = 0;
    int StartColNo = 0;
    int EndLineNo = 0;
    int EndColNo = 0;
    int CaretLine = 0;
};

// The text font. Name is kept as it was given: when the font is not installed
// the platform draws another, but Font().Name still answers the given name, so
// stored settings do not drift to the substitute.
struct CodeMaxFont {
    QString Name = QStringLiteral("Lucia Console");
    double Size = 8.0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;

    friend bool operator==(const CodeMaxFont&, const CodeMaxFont&) = default;
};

// Every display setting the options dialog edits and the settings store keeps.
struct CodeMaxOptions {
    std::array<int, 31> colors{};
    bool ShowLineTips = true;
    bool ShowLeftMargin = false;
    bool SelectionBounds = true;
    bool NumberLines = true;
    int FirstLineNumber = 1;
    int NumberStyle = 1;
    CodeMaxFont Font;

    friend bool operator==(const CodeMaxOptions&, const CodeMaxOptions&) = default;
};

// Command numbers of RunCommand.
namespace CodeMaxCommand {
inline constexpr int SelectLine = 136;
inline constexpr int SelectAll = 137;
inline constexpr int GotoLine = 168;    // data: the line (from 0); -1 asks the user
inline constexpr int Replace = 169;
inline constexpr int FindPrev = 174;
inline constexpr int FindNext = 176;
inline constexpr int Find = 178;
inline constexpr int Delete = 195;      // the selection, or the character after the caret
inline constexpr int ToggleBookmark = 204;
inline constexpr int PrevBookmark = 205;
inline constexpr int NextBookmark = 206;
inline constexpr int ClearBookmarks = 207;
inline constexpr int RecordMacro = 213; // starts a recording, or ends the running one
inline constexpr int PlayMacro0 = 214;  // 214 + n plays slot n (n = 0..9)
inline constexpr int PlayMacro9 = 223;
inline constexpr int Properties = 224;  // the options dialog
inline constexpr int ShowWhiteSpace = 238;
inline constexpr int HideWhiteSpace = 239;
} // namespace CodeMaxCommand

// Colour slots (SetColor/GetColor). A colour is a colour number, red in the
// lowest byte (0x00BBGGRR), or -1: "none of its own", the current language's
// own colour for that part. Every foreground slot is followed by its background.
namespace CodeMaxColor {
inline constexpr int Window = 0;          // background of all text whose own background is -1
inline constexpr int LeftMargin = 1;      // background of the marker strip
inline constexpr int Bookmark = 2;        // bookmark mark: outline
inline constexpr int BookmarkBk = 3;      //                fill
inline constexpr int Text = 4;
inline constexpr int Number = 6;
inline constexpr int Keyword = 8;
inline constexpr int Operator = 10;
inline constexpr int ScopeKeyword = 12;
inline constexpr int Comment = 14;
inline constexpr int String = 16;
inline constexpr int TagText = 18;
inline constexpr int TagEntity = 20;
inline constexpr int TagElementName = 22;
inline constexpr int TagAttributeName = 24;
inline constexpr int LineNumber = 26;
inline constexpr int LineNumberBk = 27;
inline constexpr int HDividerLines = 28;  // the long-line edge mark
inline constexpr int VDividerLines = 29;  // indentation guides
inline constexpr int HighlightedLine = 30;// background of the LineHighlight line
inline constexpr int Count = 31;
} // namespace CodeMaxColor

// The suite's code editor control, over QScintilla. Every instance shares the
// registered languages, hot keys and macro slots of EditorGlobals.
//
// Members keep the names the suite calls them by. Lines count from 0.
//
// Display switches and what they show here:
//   SelectionBounds  the selection is painted to the window's right edge on every
//                    line it spans (off: only over the selected characters)
//   ShowLeftMargin   a strip left of the text for bookmark and breakpoint marks
//                    (off: the marks are drawn over the line numbers instead)
//   NumberLines      the line-number column
//   ShowLineTips     while the vertical scroll bar is dragged, a tip names the
//                    line shown at the top
// NumberStyle: 0 octal, 1 decimal, 2 hexadecimal, 3 binary; FirstLineNumber is
// the number shown beside the first line.
//
// Files: LoadFromFile reads through the suite's text-file record (a byte-order
// mark decides; otherwise valid UTF-8, otherwise Windows-1252) and keeps it, so
// SaveToFile writes an unchanged text back byte for byte and an edited one with
// only its edited lines changed: each line keeps its own end, a new line takes
// the end most lines of the file have, which is also what Enter types. A file
// holding a NUL character, UTF-16 that is not whole UTF-16 characters, or a file
// of kMaxFileBytes or more is refused with a reason and the text stays as it was.
// Text that came from no file is written UTF-8 without BOM with its line ends as
// they stand; Enter types CR LF in it.
class CodeMax : public QsciScintilla {
    Q_OBJECT
public:
    // Files of this size or more are refused; a macro stops playing once the text reaches it.
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

    explicit CodeMax(QWidget* parent = nullptr);
    ~CodeMax() override;

    // Text: put replaces all (undoable; call ResetEditState to drop the history). The
    // file format stays as the last load left it: SetNoFile for new text.
    [[nodiscard]] QString Text() const;
    void SetText(const QString& text);
    // The selection, empty if none; putting replaces the selection or inserts at the caret.
    [[nodiscard]] QString SelectedText() const;
    void SetSelectedText(const QString& text);
    // The word at the caret. When no word touches the caret and the character just
    // before it is neither a word character nor blank (the "=" just typed after
    // "href"), the word that ends at that character.
    [[nodiscard]] QString CurrentWord() const;
    [[nodiscard]] int LineCount() const;

    // Empty for plain text, one of "c/c++", "basic", "java", "pascal", "sql",
    // "html", "xml", or a name registered with EditorGlobals, matched without
    // regard to case. Any other name colours nothing; LanguageName answers the
    // name as given.
    [[nodiscard]] QString LanguageName() const;
    void SetLanguageName(const QString& name);

    [[nodiscard]] CodeMaxRange GetSelectionRange() const;

    // False with `error` set (a sentence) when refused; the text then stays.
    bool LoadFromFile(const QString& path, QString* error = nullptr);
    // Whole or nothing, into the user's file `path` (opened, or chosen to save it as).
    // False with `error` set when the file cannot be written or the
    // file's encoding cannot hold a character of the text (Windows-1252); the
    // caller may then SetFileFormat to UTF-8 and save again.
    bool SaveToFile(const FileWriter::UsersName& path, QString* error = nullptr);
    // The same bytes as a copy under a name of the program's own (a backup, a file
    // handed to another program), written as FileWriter::save writes an OwnName: never
    // through a link or into another file there. The text stays as unsaved as it was,
    // so that a question about its typing still comes.
    bool SaveCopyToFile(const FileWriter::OwnName& path, QString* error = nullptr);
    // The same for `text` instead of the control's own (a text taken from it and
    // changed on its way out).
    bool WriteTextFile(const FileWriter::UsersName& path, const QString& text, QString* error = nullptr);
    // Ends the undo step the last edit is in, so that an edit made after it (after a
    // save) is undone on its own. Every write of the text does it.
    void CloseUndoStep();
    // Whether the file's encoding holds every character of `text`.
    [[nodiscard]] bool CanHold(const QString& text) const;
    // When `text` declares another charset than the file did when it was read or last
    // written, the file's encoding becomes the one declared (TextFileRecord::
    // followDeclaration). Every write calls it; a save that asks first calls it before
    // `CanHold`.
    void FollowDeclaration(const QString& text);
    [[nodiscard]] CodeMaxFileFormat FileFormat() const { return format_; }
    // The charset other than UTF-8 and Windows-1252 the file is read and written in (as
    // the page declares it); empty for any other file.
    [[nodiscard]] QByteArray FileCharset() const { return record_ ? record_->charset() : QByteArray(); }
    // True when the file was read as Windows-1252 only because it declares no charset and
    // is not UTF-8 (TextFileRecord::readByGuess), until the reading is confirmed or
    // another charset chosen.
    [[nodiscard]] bool ReadByGuess();
    void ConfirmReading();
    // The charset a declaration typed into the guessed reading names, when the file's
    // bytes are that charset's (TextFileRecord::typedAnswer): the answer to which charset
    // the file is in, without asking.
    [[nodiscard]] std::optional<QByteArray> TypedAnswer(const QString& text);
    // The charset a declaration typed into a guessed file names that its bytes are not
    // (TextFileRecord::typedMisfit); empty otherwise.
    [[nodiscard]] QByteArray TypedMisfit(const QString& text);
    // The text as the file was read (or last written), its line ends LF; empty without a file.
    [[nodiscard]] QString FileReading();
    // True when `text` is other than the text the file was read (or last written) as.
    [[nodiscard]] bool DiffersFromFile(const QString& text);
    // Reads the guessed file again in charset `name`, the edits made in the guessed
    // reading kept (TextFileRecord::rereadIn): the text becomes the one read again, its
    // undo history starting anew (an undo back into the guessed reading would be written
    // in the charset named). False with `error` set, and nothing changed, when
    // it cannot be read so.
    bool RereadIn(const QByteArray& name, QString* error = nullptr);
    // The encoding the next save writes in (each line keeping its end) and what Enter types.
    void SetFileFormat(const CodeMaxFileFormat& format);
    // The text belongs to no file (new text): it is written in the charset it declares
    // (UTF-8 without one) without BOM with its line ends as they stand, and Enter types CR LF.
    void SetNoFile();
    // Whether the text came from a file (and is written back the way it was read).
    [[nodiscard]] bool HasFile() const { return record_.has_value() || !fileBytes_.isNull(); }

    // False for an unknown number or a command that found nothing to do.
    // A number registered with EditorGlobals raises RegisteredCommand.
    bool RunCommand(int command, int data = 0);

    void Undo();
    void Redo();
    void Cut();
    void Copy();
    void Paste();
    // Drops the undo history (and marks the text unchanged).
    void ResetEditState();

    // slot 0..30; a slot outside that range is ignored (GetColor answers -1).
    void SetColor(int slot, int color);
    [[nodiscard]] int GetColor(int slot) const;

    [[nodiscard]] bool ShowLineTips() const { return options_.ShowLineTips; }
    void SetShowLineTips(bool on);
    [[nodiscard]] bool ShowLeftMargin() const { return options_.ShowLeftMargin; }
    void SetShowLeftMargin(bool on);
    [[nodiscard]] bool SelectionBounds() const { return options_.SelectionBounds; }
    void SetSelectionBounds(bool on);
    [[nodiscard]] bool NumberLines() const { return options_.NumberLines; }
    void SetNumberLines(bool on);
    [[nodiscard]] int FirstLineNumber() const { return options_.FirstLineNumber; }
    void SetFirstLineNumber(int number);
    [[nodiscard]] int NumberStyle() const { return options_.NumberStyle; }
    void SetNumberStyle(int style);

    [[nodiscard]] CodeMaxFont Font() const { return options_.Font; }
    void SetFont(const CodeMaxFont& font);

    // All display settings at once (the options dialog's view of the control).
    [[nodiscard]] CodeMaxOptions Options() const { return options_; }
    void SetOptions(const CodeMaxOptions& options);

    // The highlighted line, -1 for none.
    [[nodiscard]] int LineHighlight() const { return highlightedLine_; }
    void SetLineHighlight(int line);

    // A flag byte per line; the bit of value 2 shows a breakpoint mark. The
    // flags follow their line when text above it changes.
    void SetLineFlags(int line, int flags);
    [[nodiscard]] int GetLineFlags(int line) const;
    [[nodiscard]] bool HasBookmark(int line) const;

    // The image list: picture n marks the lines whose flag bit n is set (at most
    // 8 pictures are used). An empty list restores the control's own marks.
    void SetImageList(const QList<QPixmap>& pictures);
    [[nodiscard]] int ImageCount() const { return imageCount_; }

    // device is ignored (0); flags 12 asks for a printer, 13 uses the default
    // printer. False when cancelled or when nothing could be printed.
    bool PrintText(int device, int flags);

    void SetFocus();
    // The control's place in its window, in twips.
    [[nodiscard]] int Left() const;
    [[nodiscard]] int Width() const;
    [[nodiscard]] int Height() const;
    void SetLeft(int twips);
    void SetWidth(int twips);
    void SetHeight(int twips);

    [[nodiscard]] bool IsRecordingMacro() const { return recording_; }
    [[nodiscard]] bool IsWhiteSpaceShown() const;

    // The dialogs the find, replace, go-to, options and print commands use; null
    // restores the control's own. Not owned.
    void setDialogs(CodeMaxDialogs* dialogs);
    [[nodiscard]] CodeMaxDialogs& dialogs() const;

    // Styles the whole text now instead of as it comes into view.
    void ColouriseAll();

signals:
    void SelChange();
    // The character is already in the text when this is raised.
    void KeyPress(int character);
    // button: 1 left, 2 right, 4 middle.
    void MouseDown(int button);
    void MouseUp(int button);
    void GotFocus();
    // A command registered with EditorGlobals, by hot key or RunCommand.
    void RegisteredCommand(int command);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Recorder;

    // The clipboard changed: what it holds, pasted here, is the letters of the selection
    // when it is their text (a copy of the selection, or with none of the caret's line).
    void clipboardChanged();
    void applyLexerColours();
    void applyLineEnd();
    void applyMargins();
    void applyFont();
    void updateLineNumberTexts();
    void updateNumberMarginWidth();
    void toggleRecording();
    bool playMacro(int slot);
    bool doFind(bool forward, bool askFirst);
    bool doReplace();
    bool replaceAll(const QByteArray& needle, const QByteArray& replacement, int flags);
    bool gotoLine(int data);
    bool moveToBookmark(bool forward);

    CodeMaxOptions options_;
    CodeMaxFileFormat format_;
    // How the file was read, while the text came from one; for a UTF-8 file made
    // from its bytes (kept until then) when first needed.
    std::optional<TextFileRecord> record_;
    // For a file read by a guess: where each letter of the text came from, so that the
    // reading again in the charset named takes each of the file's letters as its own bytes
    // wherever it was moved.
    LetterOrigins origins_;
    QByteArray fileBytes_;
    // Where the file of `fileBytes_` declares its charset.
    platform::Charsets::Declares declares_ = platform::Charsets::Declares::Page;
    TextFileRecord* fileRecord();
    // The bytes of `text` for no file (in the charset it declares); empty with `error`
    // set when that charset cannot hold it.
    [[nodiscard]] std::optional<QByteArray> bytesOfNoFile(const QString& text, QString* error) const;
    // True, with `error` set, when the file's encoding cannot hold `text`.
    [[nodiscard]] bool refuseUnheld(const TextFileRecord& record, const QString& text, QString* error) const;
    QString languageName_;
    std::unique_ptr<QsciLexer> lexer_;
    int highlightedLine_ = -1;
    int imageCount_ = 0;
    int numberMarginDigits_ = -1;
    bool recording_ = false;
    std::unique_ptr<Recorder> recorder_;
    CodeMaxDialogs* dialogs_ = nullptr;
    struct FindState;
    std::unique_ptr<FindState> find_;
};

} // namespace platform
