#pragma once

#include <QString>

namespace shell {

// How a child window's tab shows its source text (title, address or caption).
namespace ChildTabText {

// Tab numbers of the frame's tab pictures.
enum Picture : int {
    KeepPicture = 0,
    PicturePicture = 1,   // picture files; the "Paint" tab
    PictureNewBrowser = 2,
    PictureDocument = 3,
    PicturePopup = 4,
    PictureHomePage = 5,
    PictureDownload = 8,
    PictureMedia = 9,
    PictureRtfDoc = 10,
    PictureMail = 11,
    PicturePdf = 12,
    PictureXml = 13,
    PictureScript = 14,
    PictureSheet = 15,
    PictureStopped = 16,
    PictureSearch = 17,
    PictureLinks = 18,
};

// "hWnd " followed by the handle text.
[[nodiscard]] QString key(const QString& handleText);

// The handle text of a window id: the number with a leading blank for its sign.
[[nodiscard]] QString handleText(qint64 id);

// The source without "http://" and "www." (exact case), cut to 25 characters.
[[nodiscard]] QString caption(const QString& source);

// The picture the source's ending asks for (last four characters, upper-cased),
// or `picture` when the ending names none.
[[nodiscard]] int pictureFor(const QString& source, int picture);

} // namespace ChildTabText
} // namespace shell
