#include "downloader/frmimagescan.h"

#include "downloader/pagetext.h"
#include "downloader/windowtools.h"

#include "platform/webview/pagescripts.h"
#include "platform/core/filewriter.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"
#include "platform/core/twips.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"
#include "platform/webview/localframes.h"
#include "platform/widgets/richtextbox.h"
#include "platform/widgets/webviewhost.h"
#include "platform/webview/pagecommands.h"
#include "platform/widgets/filedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace downloader {

namespace {

// The editable working page: it loads its blank page and nothing else, so frames and
// pictures of the pasted HTML fetch nothing.
class PastePage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QUrl allowed;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return isMainFrame && url == allowed;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// The page's body as a paste of it gave it: every source made absolute.
const QString kPageHtml = QStringLiteral(
    "(function(){var b=document.body;if(!b)return '';var c=b.cloneNode(true);"
    "var o=b.querySelectorAll('[src]'),k=c.querySelectorAll('[src]');"
    "for(var i=0;i<k.length&&i<o.length;i++){var s=o[i].src;if(typeof s==='string'&&s)k[i].setAttribute('src',s);}"
    "return c.innerHTML;})()");

QString jsString(const QString& text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json) + QStringLiteral("[0]");
}

} // namespace

QString frmImageScan::blankPagePath()
{
    return platform::Folders::suitePath(QStringLiteral("Temp/Temp2.html"));
}

QString frmImageScan::imagePagePath()
{
    return platform::Folders::suitePath(QStringLiteral("Temp/ImageScan.html"));
}

frmImageScan::frmImageScan(ImageScanHost& owner, QWebEngineView& mainBrowser)
    : QWidget(&owner.hostWindow(), Qt::Window), owner_(owner), mainBrowser_(&mainBrowser)
{
    setObjectName(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Images Scan"));
    // Its pages come up after it is shown: readied for them, it keeps the native
    // window the window manager stacks above the main window.
    platform::holdWebViews(this);
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    WebBrowser1 = new QWebEngineView(Picture1);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // The picture page is the suite's own report: it runs no scripts.
    WebBrowser1->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    connect(WebBrowser1, &QWebEngineView::loadFinished, this, &frmImageScan::WebBrowser1_DocumentComplete);
    Command1 = new QPushButton(QStringLiteral("Save Notes"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(QStringLiteral("You can Drag And Drop images to your document"));
    Command1->setIcon(pictures::icon(pictures::tables::downloader, QStringLiteral("SaveNotes")));
    connect(Command1, &QPushButton::clicked, this, &frmImageScan::Command1_Click);

    // The working controls: nothing of the scan depends on their being seen.
    WebBrowser2 = new QWebEngineView(this);
    WebBrowser2->setObjectName(QStringLiteral("WebBrowser2"));
    WebBrowser2->setPage(new PastePage(WebBrowser2));
    WebBrowser2->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    WebBrowser2->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    WebBrowser2->hide();
    RichTextBox1 = new platform::RichTextBox(this);
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    RichTextBox2 = new platform::RichTextBox(this);
    RichTextBox2->setObjectName(QStringLiteral("RichTextBox2"));
    RichTextBox3 = new platform::RichTextBox(this);
    RichTextBox3->setObjectName(QStringLiteral("RichTextBox3"));
    for (QWidget* w : {static_cast<QWidget*>(RichTextBox1), static_cast<QWidget*>(RichTextBox2),
                       static_cast<QWidget*>(RichTextBox3)})
        w->hide();

    const double dpi = platform::logicalDpi(this);
    resize(platform::twipsToPixels(7935, dpi), platform::twipsToPixels(4320, dpi));

    chooseNotesFile = [this](const QString& proposed) -> std::optional<QString> {
        const QString path = platform::DialogStart::saveFileName(this, QStringLiteral("Save As"), proposed,
                                                          QStringLiteral("Web Page, complete (*.htm *.html)"));
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
}

frmImageScan::~frmImageScan()
{
    // Scripts still running answer when the pages go; their results are dropped.
    closing_ = true;
}

void frmImageScan::Form_Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    const QWidget& owner = owner_.hostWindow();
    if (owner.windowState() == Qt::WindowNoState)
        setGeometry(owner.geometry().x(), owner.geometry().y(), owner.width(), owner.height() / 2);
    show();

    // The blank page, made editable once it is there. It and the scan's page are the
    // suite's own names in Temp: never written through a link or into another file
    // planted there. Without its blank page the scan cannot go on, and says why.
    const QString blank = blankPagePath();
    if (!writeOwnPage(blank, platform::TextFile::encode(PageText::blankPage())))
        return;
    const QUrl blankUrl = QUrl::fromLocalFile(blank);
    static_cast<PastePage*>(WebBrowser2->page())->allowed = blankUrl;
    setWindowTitle(QStringLiteral("View Images: ") + (mainBrowser_ ? platform::LocalFrames::shownUrl(*mainBrowser_->page()).toString() : QString()));
    connect(WebBrowser2, &QWebEngineView::loadFinished, this, [this](bool) {
        platform::runInPage(*WebBrowser2->page(), QStringLiteral("document.designMode = 'on';"),
                                           QWebEngineScript::ApplicationWorld);
        pasteInto();
    }, Qt::SingleShotConnection);
    WebBrowser2->load(blankUrl);
}

void frmImageScan::pasteInto()
{
    // The user's clipboard is left alone: a script of the suite's own world reads the page.
    if (!mainBrowser_) {
        finishScan({});
        return;
    }
    QPointer<frmImageScan> self(this);
    platform::runInPage(*mainBrowser_->page(), kPageHtml, QWebEngineScript::ApplicationWorld, [self](const QVariant& value) {
        if (!self || self->closing_)
            return;
        const QString script = QStringLiteral("(function(h){if(document.body)document.body.innerHTML=h;"
                                              "return document.documentElement?document.documentElement.innerHTML:'';})(")
            + jsString(platform::LocalFrames::shownInMarkup(value.toString())) + QStringLiteral(")");
        platform::runInPage(*self->WebBrowser2->page(), script, QWebEngineScript::ApplicationWorld, [self](const QVariant& pasted) {
            if (self && !self->closing_)
                self->finishScan(pasted.toString());
        });
    });
}

void frmImageScan::finishScan(const QString& html)
{
    RichTextBox1->setText(html);
    RichTextBox2->clear();
    RichTextBox3->clear();
    RichTextBox2->setSelText(QStringLiteral("<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">"));
    RichTextBox2->setSelText(QStringLiteral("<META content=\"MSHTML 6.00.2600.0\" name=GENERATOR></HEAD>"));
    RichTextBox2->setSelText(QStringLiteral("<BODY>\r\n"));
    HTMLLink();
    RichTextBox2->setSelText(QStringLiteral("</BODY>"));
    const QString page = imagePagePath();
    owner_.showImageList(RichTextBox3->Text());
    // A page that could not be written is not shown: what stands under its name is not it.
    if (writeOwnPage(page, RichTextBox2->fileBytes(platform::RichTextBox::FileType::Text)))
        WebBrowser1->load(QUrl::fromLocalFile(page));
    emit scanned();
}

bool frmImageScan::writeOwnPage(const QString& path, const QByteArray& bytes)
{
    const platform::WriteResult written = platform::FileWriter::save(platform::FileWriter::OwnName(path), bytes);
    if (!written)
        platform::showMessage(this, QStringLiteral("View Images"), written.message(), platform::MsgButtons::Ok,
                              platform::MsgIcon::Warning);
    return written.ok();
}

void frmImageScan::HTMLLink()
{
    RichTextBox3->clear();
    RichTextBox1->setSelStart(0);
    const PageText::ImageScan scan = PageText::HTMLLink(RichTextBox1->Text());
    RichTextBox2->setSelText(scan.imageLines);
    RichTextBox3->setSelText(scan.listLines);
}

void frmImageScan::WebBrowser1_DocumentComplete()
{
    if (isMinimized())
        showNormal();
    mDialogHook::SetFormTopMost(&owner_.hostWindow());
    mDialogHook::SetFormTopMost(this);
    // Making the main window topmost maps it anew, above this window that lies at its
    // own top left: this window is brought back up over it.
    raise();
    activateWindow();
    emit pictureComplete();
}

void frmImageScan::Command1_Click()
{
    const auto path = chooseNotesFile ? chooseNotesFile(QFileInfo(imagePagePath()).fileName()) : std::nullopt;
    if (path && !path->isEmpty())
        (void)platform::WebPageCommands::savePageInto(*WebBrowser1->page(), this, *path); // a refusal is said there
}

void frmImageScan::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isMinimized())
        return;
    const double dpi = platform::logicalDpi(this);
    const int w = platform::pixelsToTwips(width(), dpi);
    const int h = platform::pixelsToTwips(height(), dpi);
    auto px = [dpi](int twips) { return platform::twipsToPixels(twips, dpi); };
    Command1->move(px(w - 1690), px(h - 640));
    if (w - 10 > 0)
        Picture1->setGeometry(0, 0, px(w - 10), px(h));
    WebBrowser1->setGeometry(Picture1->rect());
    Command1->raise();
}

} // namespace downloader
