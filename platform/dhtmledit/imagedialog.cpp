/*
 * Builds a form that collects a picture's source and its alternate text, and lets OK be pressed
 * once the source holds more than blanks. Browse does no more than fill the source box, so a
 * picked path and a typed one are read back the same way. The source is handed out trimmed but
 * otherwise as entered; turning it into an address for the page is a separate step, sourceFor,
 * which is static and works from its arguments and the disk alone.
 */
#include "platform/dhtmledit/imagedialog.h"
#include "platform/widgets/filedialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

ImageDialog::ImageDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImage"));
    setWindowTitle(QStringLiteral("Picture"));
    auto* form = new QFormLayout(this);
    auto* row = new QHBoxLayout;
    txtSource_ = new QLineEdit(this);
    txtSource_->setObjectName(QStringLiteral("txtSource"));
    txtSource_->setPlaceholderText(QStringLiteral("picture file or address"));
    auto* browseButton = new QPushButton(QStringLiteral("&Browse..."), this);
    browseButton->setObjectName(QStringLiteral("cmdBrowse"));
    row->addWidget(txtSource_, 1);
    row->addWidget(browseButton);
    // A row whose field is a layout gets no buddy for its caption, which then shows its
    // "&" instead of taking Alt+P: the caption is given its box.
    auto* sourceCaption = new QLabel(QStringLiteral("&Picture source:"), this);
    sourceCaption->setObjectName(QStringLiteral("lblSource"));
    sourceCaption->setBuddy(txtSource_);
    form->addRow(sourceCaption, row);
    txtAlt_ = new QLineEdit(this);
    txtAlt_->setObjectName(QStringLiteral("txtAlt"));
    form->addRow(QStringLiteral("&Alternate text:"), txtAlt_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    cmdOK_ = buttons->button(QDialogButtonBox::Ok);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    // The box starts empty and no textChanged has come yet, so the first state is set by hand.
    cmdOK_->setEnabled(false);
    form->addRow(buttons);
    connect(browseButton, &QPushButton::clicked, this, &ImageDialog::browse);
    // setText in browse() emits textChanged too, so a picked file enables OK just as typing does.
    connect(txtSource_, &QLineEdit::textChanged, this,
            [this](const QString& text) { cmdOK_->setEnabled(!text.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString ImageDialog::source() const
{
    return txtSource_->text().trimmed();
}

QString ImageDialog::alternativeText() const
{
    return txtAlt_->text();
}

void ImageDialog::browse()
{
    // The page's pictures mostly lie beside it; the working folder is nobody's.
    const QString folder = !pageFolder_.isEmpty()
                               ? pageFolder_
                               : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        picker_ ? picker_(this, folder)
                : platform::DialogStart::openFileName(
                      this, QStringLiteral("Picture"), folder,
                      QStringLiteral("Pictures (*.gif *.jpg *.jpeg *.png *.bmp *.svg *.webp);;All files (*)"));
    // A cancelled pick gives an empty path and leaves what was typed before.
    if (!path.isEmpty())
        txtSource_->setText(path);
}

QString ImageDialog::sourceFor(const QString& typed, const QString& pageFolder)
{
    const QString text = typed.trimmed();
    const QFileInfo file(text);
    // Web addresses, relative paths and absolute paths that name a folder or nothing on disk stay
    // as typed, but for outer blanks.
    if (text.isEmpty() || !QDir::isAbsolutePath(text) || !file.isFile())
        return text;
    // cleanPath makes "/site/" and "/site" equal. A file in a folder below, such as "/site/img",
    // does not match and becomes a URL.
    if (!pageFolder.isEmpty() && QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(pageFolder))
        return file.fileName();
    return QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
}

} // namespace platform
