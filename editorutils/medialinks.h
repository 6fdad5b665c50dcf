#pragma once

#include <QString>

// Media file names are hidden from the editing control while a page is edited:
// a marker follows each media extension, and is taken out again before the page
// is written anywhere.
namespace Declares {

inline constexpr char16_t kMediaMarker[] = u"CLASSE2147418113";

// Appends the marker to every case-sensitive occurrence of the media extensions
// (".wav", ".mid", ... ".swf", in that order), anywhere in the text; `text` is
// changed the same way. ".WAV" is left alone; ".midi" becomes ".mid<marker>i".
QString MaskMediaLinks(QString& text);
// The text without any marker. Unmasking a masked text gives the text back as it
// was, provided it held no marker of its own.
[[nodiscard]] QString UnmaskMediaLinks(const QString& text);

} // namespace Declares
