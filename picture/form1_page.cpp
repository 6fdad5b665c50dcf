// The picture editor window bound to a web page: its pictures are written into
// the page's folder and put into the page by the action list, the Close button
// replaces the page's selected picture, and the links pick files and shortcuts
// for the page.
#include "picture/form1.h"

#include "picture/editortexts.h"
#include "picture/pagebinding.h"
#include "picture/pagetexts.h"
#include "picture/picturehost.h"

#include "platform/core/filewriter.h"
#include "platform/core/folders.h"
#include "platform/core/foldercopy.h"
#include "platform/widgets/foldercopyquestion.h"
#include "platform/widgets/messagebox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace picture {

namespace {

const QString kActionTitle = QStringLiteral("Radura Zirudar o1.01.1 Vuvod");
const QString kSavingTitle = QStringLiteral("Quarn Web Edit: Saving");
const QString kLinkFileTitle = QStringLiteral("InsertEmail v1.01.1 Betta");
const QString kSaveAsFilter = QStringLiteral(
    "JPEG Picture (*.jpg)|*.jpg|Graphics Interchang Picture (*.gif)|*.gif|Bitmap Picture (*.bmp)|*.bmp");
const QString kShortcutFilter = QStringLiteral("URL Files|*.URL|Text Files|*.URL|URL Files|*.URL");
const QString kOverwrite = QStringLiteral("OVERWRITE");
// New names are drawn again while they are taken; this many draws find a free
// one in any page folder a person keeps.
constexpr int kNameDraws = 1000;

} // namespace

QString Form1::readoutXY(QPoint at) const
{
    const QString lead = page_ ? QStringLiteral("     X:") : QStringLiteral(" X:");
    return lead + QString::number(at.x()) + QStringLiteral("  Y:") + QString::number(at.y());
}

QString Form1::readoutRGB(const QColor& colour) const
{
    const QString lead = page_ ? QStringLiteral("     RGB: ") : QStringLiteral(" RGB: ");
    return lead + colorToHtml(colourNumber(colour.red(), colour.green(), colour.blue()));
}

void Form1::pageFormLoad()
{
    setModeChecks(SelectionState::Mode::Move);
    combo1_->setCurrentIndex(0);
    Combo1_Click(0);
    make_default_Image();
}

void Form1::pageActivate()
{
    cancelButton_->setEnabled(page_->selectionType() == QLatin1String("IMG"));
}

bool Form1::pageAction()
{
    const QString tag = command3_->property("Tag").toString();
    commitFloating();
    const QString picturePath = windowTitle();
    const QString pictureFolder = folderOf(picturePath);
    const QString pictureName = fileNameOf(picturePath);
    const QString pageFolder = folderOf(page_->pagePath());
    auto fail = [this](const QString& text) {
        showInfo(kActionTitle, text);
        return false;
    };
    if (pageFolder.isEmpty())
        return fail(QStringLiteral("The page has no file yet, so its pictures have no folder: save the page first."));

    // A name beside the page that no file has yet, so no picture of the page is lost.
    auto newName = [&](const QString& extension) {
        for (int draw = 0; draw < kNameDraws; ++draw) {
            const double r1 = page_->nextRandom();
            const double r2 = page_->nextRandom();
            const QString name = newPictureName(pictureName, randomPart(r1, r2), extension);
            if (!QFileInfo::exists(pageFolder + name))
                return name;
        }
        return QString();
    };
    auto writeJpeg = [&](QString& path, const platform::FileIdentity& agreed) {
        jpegQuality_ = slider1_->value();
        return saveAsJpeg(path, agreed); // reports its own failure
    };

    QString source;
    const bool jpegAction = tag == QLatin1String("JPG") || tag == QLatin1String("BKG") ||
                            (tag == QLatin1String("IMG") && !isGifPath(picturePath));
    if (jpegAction || tag == QLatin1String("GIF")) {
        const QString name = newName(jpegAction ? QStringLiteral("jpg") : QStringLiteral("gif"));
        if (name.isEmpty())
            return fail(QStringLiteral("No free name for the picture was found in %1.").arg(pageFolder));
        QString path = pageFolder + name;
        // A name no file had: a file another program puts there meanwhile is kept.
        const platform::FileIdentity none = platform::FileIdentity::absentAt(path);
        if (jpegAction) {
            if (!writeJpeg(path, none))
                return false;
        } else if (!saveAsGif(path, none)) {
            return fail(QStringLiteral("The picture cannot be written to %1.").arg(path));
        }
        if (tag == QLatin1String("BKG")) {
            (void)page_->setPageBackground(name);
            return true;
        }
        source = name;
    } else if (tag == QLatin1String("IMG")) {
        // The window's file from here on: the picture's own file where it is the page's
        // already, else the page's copy as the copy made it, never a look at the name
        // afterwards (another program may write it as soon as it stands there).
        platform::FileIdentity shown = fileIdentity_;
        if (pictureFolder != pageFolder) {
            // Another picture of that name beside the page is replaced only when the user says so.
            const platform::FolderCopyResult copy =
                platform::copyIntoFolderAsking(this, host_.programTitle(), picturePath, pageFolder);
            if (copy.anotherFileThere && !copy.copied)
                return false;
            if (!copy.ok())
                return fail(copy.error);
            shown = copy.written;
        }
        source = pictureName;
        setWindowTitle(pageFolder + pictureName);
        fileIdentity_ = shown;
    } else if (tag == QLatin1String("GLO") || tag == QLatin1String("REF")) {
        if (pictureFolder != pageFolder) {
            platform::showMessage(this, host_.programTitle(), QStringLiteral("This is not Poject Object"));
            return false;
        }
        source = pictureName;
        if (tag == QLatin1String("REF")) {
            QString path = picturePath;
            if (isGifPath(path)) {
                // Written over the picture's own file: an animation's other frames
                // go only once the user says so.
                if (!mayDropFrames())
                    return false;
                if (!saveAsGif(path, fileIdentity_))
                    return fail(QStringLiteral("The picture cannot be written to %1.").arg(path));
            } else {
                // The window's file is the one known; a bitmap is refreshed as a JPEG of
                // its name, another file, which no question was asked about.
                const bool ownFile = pathWithType(path, QStringLiteral("jpg")) == path;
                if (!writeJpeg(path, ownFile ? fileIdentity_ : platform::FileIdentity()))
                    return false;
            }
        }
    } else {
        return false;
    }

    const QString html = pictureTag(source, text3_->text(), text2_->text());
    if (cancelButton_->property("Tag").toString() == kOverwrite)
        return page_->replaceSelectionHtml(html);
    return page_->insertHtml(html);
}

void Form1::pageReplace()
{
    const QString tag = command3_->property("Tag").toString();
    if (tag != QLatin1String("GIF") && tag != QLatin1String("JPG"))
        return;
    const QString old = windowTitle();
    const platform::MsgAnswer answer = platform::showMessage(
        this, QStringLiteral("Create New Image: "),
        QStringLiteral("Do you want to delete the old image ") + old + QStringLiteral(" from your project folder"),
        platform::MsgButtons::YesNoCancel, platform::MsgIcon::Warning);
    if (answer != platform::MsgAnswer::Yes)
        return;
    // The new file and its tag come first: the old file goes only once both
    // stand, so a failed write leaves the page's picture where it was.
    cancelButton_->setProperty("Tag", kOverwrite);
    const bool placed = pageAction();
    cancelButton_->setProperty("Tag", QString());
    if (!placed)
        return;
    if (QFileInfo(old).absoluteFilePath() == QFileInfo(windowTitle()).absoluteFilePath())
        return;
    if (QFileInfo::exists(old) && !platform::FileWriter::remove(platform::FileWriter::UsersName(old)))
        showInfo(kActionTitle, QStringLiteral("The old picture %1 cannot be deleted.").arg(old));
}

void Form1::pageSaveAs()
{
    FileDialogSettings settings = fileDialog_;
    settings.fileName = pathWithType(windowTitle(), QStringLiteral("jpg"));
    settings.filter = kSaveAsFilter;
    settings.filterIndex = 1;
    settings.flags = 7;
    settings.cancelError = true;
    const bool chosen = dialogs_.saveFile(this, settings);
    fileDialog_ = settings;
    if (!chosen || settings.fileName.isEmpty())
        return;
    QString path = settings.fileName;
    platform::FileIdentity agreed;
    if (!mayWriteChosen(settings.fileName, settings.filterIndex, &agreed) || !mayDropFrames())
        return;
    bool ok = false;
    if (settings.filterIndex == 1) {
        // Written at the slider's quality, from what the canvas shows.
        jpegQuality_ = slider1_->value();
        ok = saveAsJpeg(path, agreed);
        if (ok)
            make_default_Image();
    } else if (settings.filterIndex == 2) {
        QString reason;
        ok = saveAsGif(path, agreed, &reason);
        if (ok)
            make_default_Image();
        else
            showWriteFailure(kSavingTitle, path, reason);
    } else {
        path = pathWithType(path, QStringLiteral("bmp"));
        QString reason;
        // The bitmap holds the working picture without loss.
        ok = canvas_.saveWorking(platform::FileWriter::UsersName(path, agreed), &reason);
        if (ok)
            canvas_.commit();
        if (ok) {
            make_default_Image();
            setWindowTitle(path);
            recordSave(path);
        } else {
            showWriteFailure(kSavingTitle, path, reason);
        }
    }
    setSliderValue(100);
    if (ok)
        newPicture_ = false;
}

void Form1::pageLinkFile()
{
    const QString pageFolder = folderOf(page_->pagePath());
    FileDialogSettings settings = fileDialog_;
    settings.cancelError = true;
    settings.flags = 8;
    settings.folder = pageFolder;
    settings.filter = QStringLiteral("Internet Files(*.*}");
    const bool chosen = dialogs_.openFile(this, settings);
    fileDialog_ = settings;
    if (!chosen || settings.fileName.isEmpty())
        return;
    const QString file = settings.fileName;
    QString error;
    if (folderOf(file) != pageFolder) {
        if (pageFolder.isEmpty()) {
            error = QStringLiteral("The page has no file yet, so the file cannot be put beside it.");
        } else {
            // Another file of that name beside the page is replaced only when the user
            // says so; kept, nothing is linked.
            const platform::FolderCopyResult copy =
                platform::copyIntoFolderAsking(this, kLinkFileTitle, file, pageFolder);
            if (copy.anotherFileThere && !copy.copied)
                return;
            error = copy.error;
        }
    }
    // The page links to the copy beside it, even when the copy failed.
    text3_->show();
    text3_->setText(fileNameOf(file));
    if (!error.isEmpty())
        showInfo(kLinkFileTitle, error);
}

void Form1::mnuLinkMy_Click()
{
    if (page_)
        pageLinkShortcut(false);
}

void Form1::mnuLinkFavorites_Click()
{
    if (page_)
        pageLinkShortcut(true);
}

void Form1::pageLinkShortcut(bool favorites)
{
    FileDialogSettings& dialog = favorites ? favoritesDialog_ : fileDialog_;
    FileDialogSettings settings = dialog;
    settings.folder = favorites ? page_->favoritesFolder()
                                : platform::Folders::suitePath(QStringLiteral("Links")) + QLatin1Char('/');
    settings.filter = kShortcutFilter;
    settings.cancelError = favorites;
    const bool chosen = dialogs_.openFile(this, settings);
    dialog = settings;
    // A cancelled dialog ends the command: its old file name may name a picture,
    // not a shortcut.
    if (!chosen || settings.fileName.isEmpty())
        return;
    text3_->show();
    text3_->setText(page_->readShortcutUrl(settings.fileName));
    QCoreApplication::processEvents();
    command941_->setToolTip(text3_->text());
    text3_->setFocus();
}

} // namespace picture
