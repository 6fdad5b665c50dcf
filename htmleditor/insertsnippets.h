#pragma once

#include <QByteArray>
#include <QString>

// The ready-made HTML of Lumbrae's HTML and Insert menus, built without any
// window: every text here is handed to the page exactly as returned. File
// names are written with "&", "<", ">" and '"' as character references, so a
// name that holds them cannot end an attribute or start a tag.
namespace InsertSnippets {

// The marker that follows a media file name in an embed element's source while
// the page is in the editing control.
inline constexpr const char* kMediaMarker = "CLASSE2147418113";

// "&", "<", ">" and '"' as "&amp;", "&lt;", "&gt;" and "&quot;"; the rest unchanged.
[[nodiscard]] QString escapeName(const QString& fileName);

// The size list's text when the number it starts with is not 0, else "1".
[[nodiscard]] QString sizeOrOne(const QString& sizeText);

// Applet, sounds and videos of a picked file (its bare name).
[[nodiscard]] QString applet(const QString& fileName);
[[nodiscard]] QString backSound(const QString& fileName);
[[nodiscard]] QString embedSound(const QString& fileName);
[[nodiscard]] QString backVideo(const QString& fileName);
[[nodiscard]] QString embedVideo(const QString& fileName);

// The bordered box of "&Border" item 0 to 7 (the style word "", "dotted", ...
// "ridge"), with the border width text, the fore colour text and the back
// colour text; item 8 and any other index give the layer.
[[nodiscard]] QString border(int item, const QString& width, const QString& fore, const QString& back);
[[nodiscard]] QString layer();

// Fixed script snippets of "&Web Models".
[[nodiscard]] QString bookmark();
[[nodiscard]] QString emailButton();
[[nodiscard]] QString searchForm();
[[nodiscard]] QString feedbackForm();
[[nodiscard]] QString fileControl();

// Form controls.
[[nodiscard]] QString textBox(const QString& fore, const QString& back);
[[nodiscard]] QString checkBox();
[[nodiscard]] QString optionButton();
[[nodiscard]] QString textArea();
[[nodiscard]] QString listBox();
[[nodiscard]] QString comboBox();

// The paragraph a link to a file becomes where the link command cannot take the selection.
[[nodiscard]] QString linkParagraph(const QString& target);

// Text bound for the page from a file or the clipboard: refused when it is not
// text (a NUL byte in its first 8 KiB) or is larger than 16 MiB. Empty when
// accepted, otherwise the reason as a sentence.
inline constexpr qint64 kMaxPageText = qint64(16) * 1024 * 1024;
inline constexpr qint64 kTextProbe = 8 * 1024;
[[nodiscard]] QString refusalOf(const QByteArray& bytes);
[[nodiscard]] QString refusalOf(const QString& text);

// A web model or example file's text as the hidden text box reads it: a rich
// text file gives its plain text (paragraphs ending in CR LF), any other file its
// decoded text unchanged. False with `error` set when the file cannot be read or
// is refused (see refusalOf).
bool readModelFile(const QString& path, QString& text, QString* error);

} // namespace InsertSnippets
