// Pasted HTML names pictures by address: the control must not read local files
// for them; only pictures the clipboard carries itself (data: addresses) show.
#include "platform/widgets/richtextbox.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The using declaration makes the control's paste handler public here, so a test can hand it a
// QMimeData directly and leave the system clipboard alone.
class PasteBox : public platform::RichTextBox {
public:
    using RichTextBox::insertFromMimeData;
};

QByteArray pngBytes(QRgb colour)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The picture each image in the document shows, by its name.
QList<QPair<QString, QImage>> shownPictures(QTextDocument* doc)
{
    QList<QPair<QString, QImage>> pictures;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QString name = f.toImageFormat().name();
            // The resource may come back as a decoded image or as the raw bytes of a picture file,
            // so both are tried before the picture counts as missing.
            const QVariant v = doc->resource(QTextDocument::ImageResource, QUrl(name));
            QImage image = v.value<QImage>();
            if (image.isNull() && v.typeId() == QMetaType::QByteArray)
                image.loadFromData(v.toByteArray());
            pictures.append({name, image});
        }
    return pictures;
}

} // namespace

TEST(RichTextBoxPaste, HtmlPicturesAreNotReadFromLocalFiles)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath("secret.png");
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(qRgb(255, 0, 0)));
    file.close();

    PasteBox box;
    // With this base address the bare name in the third img tag resolves to the file just written,
    // so that form too could find it.
    box.document()->setBaseUrl(QUrl::fromLocalFile(dir.path() + "/"));
    box.resize(400, 300);
    QMimeData html;
    // The same red file is named three ways, by file address, plain path and relative name; the
    // fourth picture is blue and carried in the tag itself. The letters between them show later
    // that the text arrived whole.
    html.setHtml("<p>a<img src=\"" + QUrl::fromLocalFile(secret).toString() + "\">b<img src=\"" + secret +
                 "\">c<img src=\"secret.png\">d<img src=\"data:image/png;base64," +
                 QString::fromLatin1(pngBytes(qRgb(0, 0, 255)).toBase64()) + "\"></p>");
    box.insertFromMimeData(&html);
    (void)box.document()->documentLayout()->documentSize();
    // Layout and painting can both ask for pictures, so each is forced before the document's
    // resources are looked at.
    box.show();
    box.repaint();

    const auto pictures = shownPictures(box.document());
    ASSERT_EQ(pictures.size(), 4);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(pictures[i].first.toStdString());
        EXPECT_TRUE(pictures[i].second.isNull()) << "a local file was read";
    }
    ASSERT_FALSE(pictures[3].second.isNull()) << "the clipboard's own picture shows";
    EXPECT_EQ(pictures[3].second.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(box.toPlainText().remove(QChar::ObjectReplacementCharacter), "abcd");
}
