#include "shell/module1windows.h"

#include "platform/widgets/plaintext.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/richtextbox.h"
#include "platform/core/filewriter.h"
#include "platform/core/twips.h"
#include "shell/childtabtext.h"
#include "shell/childwindow.h"
#include "shell/frmmain.h"
#include "shell/module1status.h"
#include "shell/pictures.h"
#include "shell/tabstrip.h"

#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPrinterInfo>

#include <optional>

namespace Module1 {
namespace {

// A report window's text kept under the name the suite made for it in its Temp folder:
// never written through a link planted there.
bool saveOwnText(const platform::RichTextBox& box, const QString& path)
{
    return platform::FileWriter::save(platform::FileWriter::OwnName(path),
                                      box.fileBytes(platform::RichTextBox::FileType::Text))
        .ok();
}

using shell::ChildTabText::PictureDocument;

constexpr qint64 kHtmlViewLimit = 1'500'000;
constexpr qint64 kLinkModeLimit = 300'000;

// A new document window's width: the printer's page width less 1000 twips, or
// 10563 twips when that is below 2000 (also when there is no printer).
int documentWidthTwips()
{
    int width = 0;
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull()) {
        const QPageSize page = printer.defaultPageSize();
        width = static_cast<int>(page.size(QPageSize::Point).width() * 20.0) - 1000;
    }
    return width < 2000 ? 10563 : width;
}

// Makes, captions, sizes and shows a document window; null when the program has none.
shell::DocumentChild* makeDocument(frmMain& frame, const QString& caption)
{
    shell::ChildFactory* factory = frame.childFactory();
    shell::DocumentChild* document = factory ? factory->createDocument(frame) : nullptr;
    if (!document)
        return nullptr;
    document->form()->setWindowTitle(caption);
    QMdiSubWindow* sub = frame.subWindow(document);
    if (sub && !(sub->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
        const double dpi = platform::logicalDpi(&frame);
        sub->resize(platform::twipsToPixels(documentWidthTwips(), dpi), platform::twipsToPixels(5000, dpi));
    }
    frame.showChild(document);
    return document;
}

void useHtmlIcon(frmMain& frame, shell::DocumentChild* document)
{
    if (QMdiSubWindow* sub = frame.subWindow(document))
        sub->setWindowIcon(shell::Pictures::htmlDocument());
}

} // namespace

void OpenBrowserWindow(BrowserHost& frame, const QString& address, int picture, const QString& caption)
{
    shell::ChildFactory* factory = frame.childFactory();
    if (!factory)
        return;
    shell::BrowserChild* browser = factory->createBrowser(frame);
    if (!browser)
        return;
    AddChildTab(frame, caption.isEmpty() ? address : caption, frame.handleText(browser), picture);
    if (address != QLatin1String("Home Page")) {
        browser->setStartingAddress(address);
        browser->Navigate(address);
    } else {
        browser->setStartingAddress(QString());
        browser->GoHome();
    }
    frame.showChild(browser);
}

void NewDocumentWindow(frmMain& frame, const QString& path, const QString& caption, int mode, const QString& saveAs)
{
    shell::DocumentChild* document = makeDocument(frame, caption);
    if (!document)
        return;
    platform::RichTextBox* text = document->rtfText();
    // The file as it is read: a change made while it reads, or after (a rewrite of the
    // same length stamped in the same tick of the clock too), shows at the next save,
    // whatever the file's size.
    std::optional<platform::WholeRead> reading;
    if (path != kEmpty)
        reading.emplace(path);
    QString error;
    const bool loaded = !text || path == kEmpty || text->LoadFile(path, platform::RichTextBox::FileType::RtfOrText, &error);
    platform::FileIdentity identity = reading ? reading->identity() : platform::FileIdentity();
    QString shownCaption = caption;
    if (!loaded && QFileInfo::exists(path)) {
        // A file that is there but could not be read (too large, no rights, a
        // pipe or a folder) must not be overwritten by a Save of the empty
        // window: it stays untitled, and the status line says why.
        shownCaption = QStringLiteral("Document");
        document->form()->setWindowTitle(shownCaption);
        ShowError(frame, error, QStringLiteral("Velmora Vantix"));
    }
    // The window's file as it read or wrote it: its Save asks before writing over
    // another program's change made since.
    if (text && saveAs != kEmpty && loaded && saveOwnText(*text, saveAs) && saveAs == shownCaption)
        identity = platform::FileWriter::lastSaveOf(platform::FileWriter::OwnName(saveAs));
    if (loaded)
        document->keepFileIdentity(identity);
    // A window captioned with the name it was written under keeps that name as the suite's.
    if (saveAs != kEmpty && saveAs == shownCaption)
        document->keepOwnName(platform::FileWriter::OwnName(saveAs));
    // The limits look at the file's size in bytes.
    const qint64 size = path != kEmpty ? QFileInfo(path).size() : 0;
    if (mode == 1 && size < kHtmlViewLimit) {
        document->HTMLViewMode();
        useHtmlIcon(frame, document);
    } else if (mode == 2 && size < kLinkModeLimit) {
        document->mode4_Click();
        document->HTMLLink();
    }
    AddChildTab(frame, shownCaption, frame.handleText(document), PictureDocument);
    document->ReserUndoCounter();
    // The window holds what its file holds: closing it has nothing to save.
    if (text && loaded && path != kEmpty)
        text->setTag(QStringLiteral("Documnt not changed"));
}

void NewDocumentFromText(frmMain& frame, const QString& text, const QString& caption, int mode, const QString& saveAs)
{
    shell::DocumentChild* document = makeDocument(frame, caption);
    if (!document)
        return;
    platform::RichTextBox* box = document->rtfText();
    if (box && text != kEmpty)
        box->setText(text);
    const bool written = box && saveAs != kEmpty && saveOwnText(*box, saveAs);
    if (written)
        document->keepFileIdentity(platform::FileWriter::lastSaveOf(platform::FileWriter::OwnName(saveAs)));
    if (saveAs != kEmpty && saveAs == caption)
        document->keepOwnName(platform::FileWriter::OwnName(saveAs));
    // The limits look at the text's length in characters.
    const qint64 length = text != kEmpty ? text.size() : 0;
    if (mode == 1 && length < kHtmlViewLimit) {
        document->HTMLViewMode();
        document->HTMLLink();
        useHtmlIcon(frame, document);
    } else if (mode == 2 && length < kLinkModeLimit) {
        document->HTMLLink();
    }
    const QString handle = frame.handleText(document);
    AddChildTab(frame, caption, handle, PictureDocument);
    // A text just written to the window's own file (a page's source) is saved: closing
    // the window unedited asks nothing. The marks of the modes above change no text.
    if (written && saveAs == caption)
        box->setTag(QStringLiteral("Documnt not changed"));
    if (mode == 3) {
        // Written through the window and closed at once, without a question.
        if (box)
            box->setTag(QStringLiteral("Documnt not changed"));
        if (QMdiSubWindow* sub = frame.subWindow(document))
            sub->close();
    }
}

void AddChildTab(BrowserHost& frame, const QString& source, const QString& handleText, int picture)
{
    shell::TabStrip* tabs = frame.tabMain();
    const int index = tabs->addKeyedTab(shell::ChildTabText::key(handleText), shell::ChildTabText::caption(source),
                                        picture);
    tabs->setCurrentIndex(index);
    tabs->setTabToolTip(index, platform::plainToolTip(source));
}

void UpdateChildTab(BrowserHost& frame, const QString& source, const QString& handleText, int picture)
{
    shell::TabStrip* tabs = frame.tabMain();
    const QString key = shell::ChildTabText::key(handleText);
    const int number = shell::ChildTabText::pictureFor(source, picture);
    if (tabs->count() < 2)
        return;
    const int index = tabs->indexOfKey(key);
    if (index < 0)
        return;
    tabs->setTabText(index, shell::ChildTabText::caption(source));
    if (number != shell::ChildTabText::KeepPicture)
        tabs->setPicture(index, number);
    tabs->setTabToolTip(index, platform::plainToolTip(source));
}

void RemoveChildTab(BrowserHost& frame, const QString& handleText)
{
    frame.tabMain()->removeKey(shell::ChildTabText::key(handleText));
}

void SetDocumentWordWrap(frmMain& frame, int mode)
{
    auto* document = dynamic_cast<shell::DocumentChild*>(frame.activeChild());
    platform::RichTextBox* text = document ? document->rtfText() : nullptr;
    if (!text)
        return;
    if (mode == 0)
        text->setTargetDevice(platform::RichTextBox::WrapMode::NoWrap);
    else if (mode == 1)
        text->setTargetDevice(platform::RichTextBox::WrapMode::WindowWidth);
}

void PasteClipboardAsDocument(frmMain& frame, const QString& token)
{
    const bool html = token == QLatin1String("CLIPPASTE_HTM_OBJECT");
    if (!html && token != QLatin1String("CLIPPASTE_TXT_OBJECT"))
        return;
    shell::ChildFactory* factory = frame.childFactory();
    shell::DocumentChild* document = factory ? factory->createDocument(frame) : nullptr;
    if (!document) {
        platform::showMessage(&frame, QStringLiteral("Velmora"),
                              QStringLiteral("This program has no document window to paste the clipboard into."),
                              platform::MsgButtons::Ok);
        return;
    }
    frame.showChild(document);
    document->mnuEditPaste_Click();
    if (html)
        document->HTMLViewMode();
}

} // namespace Module1
