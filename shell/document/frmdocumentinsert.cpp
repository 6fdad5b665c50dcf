// The document window's insert commands: the ready-made tables, files and
// pictures put into the text, and the hand-over of pictures to the picture editor.
#include "shell/document/frmdocument.h"

#include "platform/core/folders.h"
#include "platform/gui/rtfformat.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/richtextbox.h"
#include "documentdialogs/documentdialogs.h"
#include "shell/document/documenthost.h"
#include "shell/document/insertedpicture.h"
#include "shell/document/richtexttable.h"
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QPointer>
#include <QThreadPool>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTextCursor>
#include <QTextImageFormat>

namespace {

const QString kInsertObjectContext = QStringLiteral("Velmora : Insert Object v1.04 Vantix");

const QString kInsertObjectFilter = QStringLiteral(
    "Insert Object (*.xls)|*.xls; *.doc; *.ppt; *.mdb; *.wri; *.bmp; *.jpg; *.gif; *.eml;*.txt;*.rtf|"
    "Microsoft Excel(*.xls)|*.xls; | Microsoft Word (*.DOC)|*.doc|MS Power Point |*.ppt|"
    "Microsoft Acces (*.mdb)|*.mdb|Windows 3.1 Write|*.wri|BMP image|*.bmp|GIF image|*.gif|"
    "JPG image|*.jpg|All files|*.*");

} // namespace

void frmDocument::createInsertItems()
{
    mnuEdit_->addSeparator();
    auto* table = new QMenu(QStringLiteral("Insert Ta&ble"), mnuEdit_);
    table->setObjectName(QStringLiteral("mnuEditTable"));
    mnuEdit_->addMenu(table);
    for (int index = 0; index < RichTextTable::kMaxColumns; ++index) {
        QAction* item = table->addAction(QStringLiteral("Insert Table X &%1").arg(index + 1));
        item->setObjectName(QStringLiteral("mnuTab%1").arg(index));
        connect(item, &QAction::triggered, this, [this, index] { mnuTab_Click(index); });
    }
    addItem(mnuEdit_, "InsertExcelObject", QStringLiteral("Insert Text or &Object"), {},
            [this] { InsertExcelObject_Click(); });
    addItem(mnuEdit_, "mnuEditPasteSpecial", QStringLiteral("&Insert Picture"), {},
            [this] { mnuEditPasteSpecial_Click(); });
    // "&Edit Picture" is offered only while a single picture is selected; the
    // window's selection handling shows it. Made here when the menu has none yet.
    QAction* editPicture = mnuEdit_->findChild<QAction*>(QStringLiteral("mnuEditObject"));
    if (!editPicture) {
        for (QAction* a : mnuEdit_->actions())
            if (a->objectName() == QLatin1String("mnuEditObject"))
                editPicture = a;
    }
    if (!editPicture) {
        editPicture = mnuEdit_->addAction(QStringLiteral("&Edit Picture"));
        editPicture->setObjectName(QStringLiteral("mnuEditObject"));
        editPicture->setVisible(false);
    }
    connect(editPicture, &QAction::triggered, this, [this] { mnuEditObject_Click(); });
}

void frmDocument::mnuTab_Click(int Index)
{
    PushUndoSnapshot();
    rtfText_->setSelRTF(RichTextTable::rtf(Index + 1));
}

void frmDocument::InsertExcelObject_Click()
{
    PushUndoSnapshot();
    shell::FileDialogRequest request;
    request.title = QStringLiteral(" Inser MS Office Object ");
    request.filter = kInsertObjectFilter;
    request.filterIndex = 1;
    request.fileName = insertFileName_;
    const std::optional<shell::FileChoice> choice = dialogs_->openFile(this, request);
    if (!choice || choice->path.isEmpty())
        return;
    insertFileName_ = choice->path;
    QString error;
    if (!insertFile(choice->path, &error))
        reportError(error, kInsertObjectContext);
}

bool frmDocument::insertScratchText(QString* error)
{
    if (!rtfText_->setSelRTF(RichTextBox1_->TextRTF(), error))
        return false;
    // What the scratch control could not keep of the file (paragraph borders,
    // tracked changes) is not in the text handed over: the document's next save
    // names it.
    rtfText_->noteUnkeptParts(RichTextBox1_->unkeptParts());
    return true;
}

bool frmDocument::insertFile(const QString& path, QString* error)
{
    const QString kind = path.right(3).toUpper();
    if (kind == QLatin1String("TXT") || kind == QLatin1String("RTF")) {
        // The scratch control reads the file (rich text or plain) and hands its
        // content, formats included, to the selection.
        if (!RichTextBox1_->LoadFile(path, platform::RichTextBox::FileType::RtfOrText, error))
            return false;
        return insertScratchText(error);
    }
    if (kind == QLatin1String("DOC")) {
        // Word documents through the office suite's conversion, as Open does; a
        // "Word document" that holds rich text needs no conversion.
        QFile file;
        QString reason;
        if (!platform::TextFile::openRegularFile(path, file, &reason)) {
            *error = QStringLiteral("%1 cannot be opened: %2").arg(QDir::toNativeSeparators(path), reason);
            return false;
        }
        if (file.read(5) == "{\\rtf")
            return RichTextBox1_->LoadFile(path, platform::RichTextBox::FileType::Rtf, error) &&
                   insertScratchText(error);
        file.close();
        const platform::OfficeSuite::Conversion converted = office_.convert(path, QStringLiteral("rtf"));
        if (!converted.ok) {
            *error = converted.error;
            return false;
        }
        return RichTextBox1_->LoadFile(converted.output, platform::RichTextBox::FileType::Rtf, error) &&
               insertScratchText(error);
    }
    if (InsertedPicture::isPictureFile(path))
        return insertPicture(path, error);
    return insertFileObject(path, error);
}

bool frmDocument::insertPicture(const QString& path, QString* /*error*/)
{
    const quint64 id = nextPicture_++;
    picturesReading_.emplace(id, rtfText_->textCursor());
    const int width = rtfText_->viewport()->width() - 8;
    QPointer<frmDocument> self(this);
    QThreadPool::globalInstance()->start([self, id, path, width] {
        InsertedPicture::Picture picture = InsertedPicture::read(path, width);
        QMetaObject::invokeMethod(
            qApp,
            [self, id, path, picture = std::move(picture)] {
                if (!self)
                    return;
                const auto it = self->picturesReading_.find(id);
                if (it == self->picturesReading_.end())
                    return;
                QTextCursor cursor = it->second;
                self->picturesReading_.erase(it);
                if (!picture.error.isEmpty()) {
                    self->reportError(picture.error, kInsertObjectContext);
                    emit self->pictureInserted(path, false);
                    return;
                }
                platform::RichTextBox* text = self->rtfText_;
                const QString name = platform::rtf::addPicture(text->document(), picture.image, picture.kind,
                                                               picture.bytes);
                QTextImageFormat format;
                format.setName(name);
                format.setWidth(picture.display.width());
                format.setHeight(picture.display.height());
                cursor.insertImage(format);
                text->setTextCursor(cursor);
                emit self->pictureInserted(path, true);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void frmDocument::mnuEditObject_Click()
{
    // The selected picture goes to the picture editor through the editor's
    // hand-over file; nothing is reported when there is no editor.
    if (rtfText_->SelText().isEmpty())
        return;
    QTextCursor cursor = rtfText_->textCursor();
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    if (to - from != 1)
        return;
    QTextCursor at(rtfText_->document());
    at.setPosition(to);
    const QTextImageFormat image = at.charFormat().toImageFormat();
    if (!image.isValid())
        return;
    const QImage picture =
        qvariant_cast<QImage>(rtfText_->document()->resource(QTextDocument::ImageResource, QUrl(image.name())));
    const QString folder = platform::Folders::suitePath(QStringLiteral("Temp"));
    if (picture.isNull() || !QDir().mkpath(folder))
        return;
    const QString handOver = QDir(folder).filePath(QStringLiteral("default.bmp"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "BMP"))
        return;
    // The suite's own name for the picture editor: never written through a link
    // planted there; one that was not written is said, and nothing is opened.
    if (const platform::WriteResult written = platform::FileWriter::save(platform::FileWriter::OwnName(handOver), bytes); !written) {
        platform::showMessage(this, QStringLiteral("Velmora"), written.message(), platform::MsgButtons::Ok,
                              platform::MsgIcon::Warning);
        return;
    }
    (void)host_.openPicture(handOver);
}

void frmDocument::mnuEditPasteSpecial_Click()
{
    PushUndoSnapshot();
    // The editor opens on the picture it stored last; nothing is reported when
    // there is no editor.
    (void)host_.openPicture(QDir(platform::Folders::suitePath(QStringLiteral("Temp"))).filePath(QStringLiteral("default.bmp")));
    rtfText_->setFocus();
}
