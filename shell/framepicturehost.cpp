/*
 * Lets the picture editor act on the main frame. Pictures go into the active document at its text
 * cursor or behind the child windows as a background, and other calls open a browser window or pop
 * up the frame's menus. When the editor closes, the tab strip is set back to the active child.
 */
#include "shell/framepicturehost.h"

#include "shell/childwindow.h"
#include "shell/childtabtext.h"
#include "shell/frameclientarea.h"
#include "shell/frmmain.h"
#include "shell/module1windows.h"
#include "shell/tabstrip.h"


#include "platform/widgets/menupopup.h"
#include "platform/widgets/richtextbox.h"

#include <QMenu>
#include <QPixmap>
#include <QTextCursor>

namespace shell {

namespace {

DocumentChild* activeDocument(const frmMain& frame)
{
    ChildWindow* child = frame.activeChild();
    // Stricter than FramePictureHost::activeChild(), which reports a child with an unknown tag as
    // a document; here such a child gives null and the insertion is dropped.
    if (!child || child->Tag() != QLatin1String("Document"))
        return nullptr;
    return dynamic_cast<DocumentChild*>(child);
}

// The picture number of a picture tab.
constexpr int kPictureTab = 1;

} // namespace

QString FramePictureHost::programTitle() const
{
    return QStringLiteral("Velmora");
}

picture::PictureHost::ActiveChild FramePictureHost::activeChild() const
{
    ChildWindow* child = frame_.activeChild();
    if (!child)
        return ActiveChild::None;
    if (child->Tag() == QLatin1String("Browser"))
        return ActiveChild::Browser;
    if (child->Tag() == QLatin1String("Popup"))
        return ActiveChild::Popup;
    return ActiveChild::Document;
}

void FramePictureHost::pasteIntoDocument(const QImage& picture)
{
    DocumentChild* document = activeDocument(frame_);
    if (!document || !document->rtfText())
        return;
    // textCursor() returns a copy, but the copy edits the same document, so it need not be set
    // back.
    document->rtfText()->textCursor().insertImage(picture);
}

void FramePictureHost::embedIntoDocument(const QString&, const QImage& picture)
{
    DocumentChild* document = activeDocument(frame_);
    if (!document || !document->rtfText())
        return;
    // The editor's own picture, the one the hand-over file was written from: read back
    // from the file it would be a second full copy of the same pixels.
    if (!picture.isNull())
        document->rtfText()->textCursor().insertImage(picture);
}

void FramePictureHost::setBackground(const QImage& picture)
{
    // A null image becomes a null pixmap, which the client area doesn't draw, so this also removes
    // the background.
    frame_.mdiArea()->setPicture(QPixmap::fromImage(picture));
}

void FramePictureHost::openBrowserWindow(const QString& address, const QString& caption)
{
    Module1::OpenBrowserWindow(frame_, address, kPictureTab, caption);
}

void FramePictureHost::popupPlugs(const QPoint& globalPos)
{
    platform::popupMenuAt(frame_.mnuPlugs(), globalPos);
}

void FramePictureHost::popupHelp(const QPoint& globalPos)
{
    platform::popupMenuAt(frame_.mnuHelp(), globalPos);
}

void FramePictureHost::editorClosed()
{
    // The handle's text leads to the tab: it is made into a key, and the key is looked up in the
    // strip.
    const QString handle = frame_.handleText(frame_.activeChild());
    if (handle.isEmpty())
        return;
    const int index = frame_.tabMain()->indexOfKey(ChildTabText::key(handle));
    // With no tab under that key the index is negative and the current tab stays.
    if (index >= 0)
        frame_.tabMain()->setCurrentIndex(index);
}

} // namespace shell
