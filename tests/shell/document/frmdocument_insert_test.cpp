// The document window's ready-made tables and its inserted files and pictures.
#include "shell/document/frmdocument.h"

#include "platform/core/officesuite.h"
#include "platform/widgets/richtextbox.h"
#include "shell/document/insertedpicture.h"
#include "shell/document/richtexttable.h"
#include "tests/picture/cutpictures.h"
#include "tests/shell/document/fakes.h"
#include "tests/support/fakeoffice.h"
#include "tests/support/unwrittenpipe.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>

#include <cstring>

#include <gtest/gtest.h>

namespace {

using shell::FileChoice;

// The fake host records an error as the message, a bar and this context, so a test can look for it
// at the end of the entry.
const QString kInsertContext = QStringLiteral("Velmora : Insert Object v1.04 Vantix");

// Gives each test a temporary folder, a fake host and queued dialog answers. The path of the
// office program is read when make() builds the window, so a test that needs conversion must set
// officeProgram before calling it.
class DocumentInsert : public ::testing::Test {
protected:
    std::unique_ptr<frmDocument> make()
    {
        frmDocument::Services services;
        services.dialogs = std::make_unique<fakes::FakeDialogs>(dialogs);
        services.office = platform::OfficeSuite(officeProgram);
        services.printerPageWidth = [] { return std::optional<int>(); };
        auto window = std::make_unique<frmDocument>(host, std::move(services));
        // A fixed size gives the text area a known scale, since pictures are checked against the
        // width of the viewport.
        window->resize(600, 400);
        window->ReserUndoCounter();
        return window;
    }
    QString path(const QString& name) const { return work.filePath(name); }
    // Insert Text or Object with `name` chosen; a picture is read on a worker
    // thread, so this waits until it is in (or refused).
    void insert(frmDocument& w, const QString& name)
    {
        dialogs.openAnswers.append(shell::FileChoice{path(name), 1});
        // The spy has to be connected before the command runs, or a signal sent during the command
        // would be missed.
        QSignalSpy read(&w, &frmDocument::pictureInserted);
        w.InsertExcelObject_Click();
        // wait() looks for a further signal, so it is skipped when one has already come; otherwise
        // a picture refused at once would cost the full 30 seconds and fail. Other kinds of file
        // are not waited for.
        if (InsertedPicture::isPictureFile(name) && read.isEmpty())
            EXPECT_TRUE(read.wait(30000)) << name.toStdString();
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        // ASSERT leaves just this helper, not the calling test, which goes on without the file.
        // The file is flushed and closed when f goes out of scope.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Walks the blocks in order and asks a cursor in each for its table, giving null if no block
    // lies in one. The table belongs to the document and must not be used after it.
    static QTextTable* firstTable(QTextDocument* document)
    {
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
            QTextCursor c(b);
            if (QTextTable* t = c.currentTable())
                return t;
        }
        return nullptr;
    }
    // A picture is a character with an image format, so the walk goes through the fragments of
    // each block. Qt joins neighbouring characters of equal format into one fragment, so the same
    // picture twice side by side would be listed once.
    static QList<QTextImageFormat> pictures(QTextDocument* document)
    {
        QList<QTextImageFormat> out;
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    out.append(it.fragment().charFormat().toImageFormat());
        return out;
    }

    // The folder and what was written into it are removed when the test ends.
    QTemporaryDir work;
    fakes::FakeHost host;
    fakes::FakeDialogs::State dialogs;
    // Empty unless a test sets it, in which case it names the program that converts documents.
    QString officeProgram;
};

TEST(RichTextTable, ColumnBoundariesFollowTheRoundedWidth)
{
    // The width of one column is rounded first and then multiplied: 8600 / 3 gives 2867, so three
    // columns end at 8601, and 8600 / 6 gives 1433, so six end at 8598. The last boundary may
    // therefore miss 8600 slightly.
    const QList<QList<int>> expected = {
        {8600}, {4300, 8600}, {2867, 5734, 8601}, {2150, 4300, 6450, 8600},
        {1720, 3440, 5160, 6880, 8600}, {1433, 2866, 4299, 5732, 7165, 8598},
    };
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(RichTextTable::boundaries(n), expected.at(n - 1)) << n;
        const QString rtf = RichTextTable::rtf(n);
        // The boundary directly followed by \pard is the last one of the row definition, so it
        // must equal the table's right edge.
        const QRegularExpressionMatch last =
            QRegularExpression(QStringLiteral("\\\\cellx(\\d+)\\\\pard")).match(rtf);
        ASSERT_TRUE(last.hasMatch()) << n;
        EXPECT_EQ(last.captured(1).toInt(), expected.at(n - 1).last()) << n;
        // The boundaries are written once although the table has two rows, because in RTF a row
        // definition holds until the next one.
        EXPECT_EQ(rtf.count(QStringLiteral("\\cellx")), n);
        EXPECT_TRUE(rtf.endsWith(QStringLiteral("\\pard  \\f1\r\n\\par }\r\n")));
    }
}

TEST_F(DocumentInsert, ThreeColumnTableReplacesTheSelectionAndReadsBackFromRtf)
{
    auto w = make();
    w->rtfText()->setText(QStringLiteral("before XX after"));
    // Position 7 is just after "before ", so exactly the two X are selected and have to give way
    // to the table.
    w->rtfText()->select(7, 2);
    // The position in the undo history is noted first, so that a snapshot taken by the command
    // shows as a higher number.
    const int snapshots = w->history().pos();
    w->findChild<QAction*>(QStringLiteral("mnuTab2"))->trigger();
    EXPECT_GT(w->history().pos(), snapshots) << "an undo snapshot comes first";
    EXPECT_FALSE(w->rtfText()->Text().contains(QStringLiteral("XX")));

    // Saved as RTF and read back: a 2 x 3 table with bold labels.
    platform::RichTextBox back;
    // A second control reads the RTF, so the checks apply to what a saved file would hold and not
    // to the live document.
    ASSERT_TRUE(back.setTextRTF(w->rtfText()->TextRTF()));
    QTextTable* table = firstTable(back.document());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 3);
    for (int c = 0; c < 3; ++c) {
        QTextCursor label = table->cellAt(0, c).firstCursorPosition();
        label.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        EXPECT_EQ(label.selectedText(), QStringLiteral("LABEL %1").arg(c + 1));
        // A cursor reports the format of the character before it, so it is moved one character
        // into the label; at the very start of the cell it would not be reading the label's first
        // letter.
        QTextCursor inside = table->cellAt(0, c).firstCursorPosition();
        inside.movePosition(QTextCursor::NextCharacter);
        EXPECT_EQ(inside.charFormat().fontWeight(), QFont::Bold);
        QTextCursor text = table->cellAt(1, c).firstCursorPosition();
        text.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // Blanks around the text of the second row are ignored, while the labels above must match
        // exactly.
        EXPECT_EQ(text.selectedText().trimmed(), QStringLiteral("Text %1").arg(c + 1));
    }
}

// Uses the real LibreOffice to read the saved table, as a check independent of this program's own
// RTF reader, and is skipped where it is not installed.
TEST_F(DocumentInsert, TableReadsBackThroughTheInstalledOfficeSuite)
{
    const QString office = platform::OfficeSuite::findInstalled();
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    auto w = make();
    // The index counts from 0, so 2 means three columns, which gives the six cells expected in the
    // two rows below.
    w->mnuTab_Click(2);
    const QString saved = path(QStringLiteral("table.rtf"));
    QString error;
    ASSERT_TRUE(w->rtfText()->SaveFile(platform::FileWriter::UsersName(saved), platform::RichTextBox::FileType::Rtf, &error)) << error.toStdString();
    const auto converted = platform::OfficeSuite(office).convert(saved, QStringLiteral("html"));
    ASSERT_TRUE(converted.ok) << converted.error.toStdString();
    QFile html(converted.output);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    // Lower case makes the counts independent of how the converter writes its tags, and searching
    // for the opening without > also finds tags with attributes.
    const QString page = QString::fromUtf8(html.readAll()).toLower();
    EXPECT_EQ(page.count(QStringLiteral("<tr")), 2);
    EXPECT_EQ(page.count(QStringLiteral("<td")), 6);
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("<b>\\s*label 1"))));
}

TEST_F(DocumentInsert, InsertTextOrObjectByTheFileKind)
{
    // The mixed case of the endings shows that the kind of a file is told without regard to case.
    write(QStringLiteral("plain.TXT"), "plain words");
    write(QStringLiteral("rich.Rtf"), "{\\rtf1\\ansi {\\b bold} words\\par}");
    // The content is not a Word document; the test relies on the fake converter, whose output
    // starts with "Converted letter".
    write(QStringLiteral("letter.doc"), "not rich text");
    write(QStringLiteral("sheet.docx"), "zip");
    QImage small(4, 3, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(path(QStringLiteral("dot.png"))));
    ASSERT_TRUE(small.save(path(QStringLiteral("dot.jpg"))));
    ASSERT_TRUE(small.save(path(QStringLiteral("dot.bmp"))));
    // Has to come before the windows are made in the loop, because each takes a copy of the path
    // as it is built.
    officeProgram = fakes::installFakeOffice(work.path());

    struct Case {
        const char* file;
        std::function<void(frmDocument&)> check;
    };
    const Case cases[] = {
        {"plain.TXT", [](frmDocument& w) { EXPECT_TRUE(w.rtfText()->Text().startsWith("plain words")); }},
        {"rich.Rtf",
         [](frmDocument& w) {
             EXPECT_TRUE(w.rtfText()->Text().startsWith("bold words"));
             w.rtfText()->select(0, 4);
             // SelBold may hold no value, and that does not equal true, so the check also fails
             // when the state is unknown.
             EXPECT_EQ(w.rtfText()->SelBold(), true);
         }},
        {"letter.doc", [](frmDocument& w) { EXPECT_TRUE(w.rtfText()->Text().startsWith("Converted letter")); }},
        {"sheet.docx", [](frmDocument& w) { EXPECT_TRUE(w.rtfText()->Text().contains("sheet.docx")); }},
        {"dot.png", [](frmDocument& w) { EXPECT_EQ(pictures(w.rtfText()->document()).size(), 1); }},
        {"dot.jpg", [](frmDocument& w) { EXPECT_EQ(pictures(w.rtfText()->document()).size(), 1); }},
        {"dot.bmp", [](frmDocument& w) { EXPECT_EQ(pictures(w.rtfText()->document()).size(), 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto w = make();
        insert(*w, QString::fromLatin1(c.file));
        EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join('\n').toStdString();
        c.check(*w);
        // The host is shared by the windows of all cases, so its errors are cleared to keep one
        // failure from showing up in the next case.
        host.errors.clear();
    }
    EXPECT_EQ(dialogs.openRequests.first().title, QStringLiteral(" Inser MS Office Object "));

    // A picture survives the document's RTF.
    auto w = make();
    // The picture is written to RTF and read by a second control, so it has to be held in the
    // document's own data.
    insert(*w, QStringLiteral("dot.png"));
    platform::RichTextBox back;
    ASSERT_TRUE(back.setTextRTF(w->rtfText()->TextRTF()));
    EXPECT_EQ(pictures(back.document()).size(), 1);
}

// A rich-text file inserted into the document: what the editor cannot keep of
// it (a paragraph's border, a tracked deletion) is named by the document's save,
// as for a file opened, and what it carries (hidden text) stays in the text.
TEST_F(DocumentInsert, AnInsertedRichTextFileNamesWhatASaveWouldLeaveOut)
{
    // The file holds a boxed paragraph, a deletion kept as a revision and hidden text, so one
    // insertion covers both what is reported and what is carried along.
    write(QStringLiteral("notes.rtf"),
          "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
          "\\pard\\box\\brdrs\\brdrw10 Boxed words\\par"
          "\\pard Keep {\\deleted old words} this{\\v  secret}.\\par}");
    auto w = make();
    w->rtfText()->setText(QStringLiteral("Opened text"));
    // The list is empty beforehand, so whatever it names after the insertion comes from the
    // inserted file.
    ASSERT_TRUE(w->rtfText()->unkeptParts().isEmpty());
    w->rtfText()->setSelStart(6);
    insert(*w, QStringLiteral("notes.rtf"));
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join('\n').toStdString();
    ASSERT_TRUE(w->rtfText()->Text().contains(QStringLiteral("Boxed words")));
    const QStringList named = w->rtfText()->unkeptParts();
    EXPECT_TRUE(named.contains(QStringLiteral("1 paragraph border"))) << named.join(", ").toStdString();
    EXPECT_TRUE(named.contains(QStringLiteral("1 tracked deletion"))) << named.join(", ").toStdString();
    // Hidden text is kept with its \v mark, so it neither disappears nor becomes visible when the
    // document is saved.
    EXPECT_TRUE(w->rtfText()->TextRTF().contains(QStringLiteral("{\\v  secret}")));
}

TEST_F(DocumentInsert, BrokenAndHugePictures)
{
    // The first eight bytes are a correct PNG signature and the rest is filler, so the file looks
    // like a picture but cannot be decoded. The length is given because the signature is binary
    // data.
    write(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'x'));
    auto w = make();
    w->rtfText()->setText(QStringLiteral("kept"));
    insert(*w, QStringLiteral("broken.png"));
    ASSERT_EQ(host.errors.size(), 1);
    // The bar separates the message from its context, so this also shows that the error was
    // reported under the insert command.
    EXPECT_TRUE(host.errors.first().endsWith(QLatin1Char('|') + kInsertContext));
    EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("kept"));
    EXPECT_TRUE(pictures(w->rtfText()->document()).isEmpty());

    // A wide picture is kept at a reduced size and shown at the text's width.
    QImage wide(InsertedPicture::kMaxSide * 2, 40, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(path(QStringLiteral("wide.png"))));
    insert(*w, QStringLiteral("wide.png"));
    const QList<QTextImageFormat> shown = pictures(w->rtfText()->document());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_LE(shown.first().width(), w->rtfText()->viewport()->width());
    // The image format holds just a name; the pixels lie in the document's resources under that
    // name, which is where the size actually kept can be seen.
    const QImage kept = qvariant_cast<QImage>(
        w->rtfText()->document()->resource(QTextDocument::ImageResource, QUrl(shown.first().name())));
    EXPECT_EQ(kept.width(), InsertedPicture::kMaxSide);

    // A header that asks for more than the limit is refused, not allocated.
    const InsertedPicture::Picture refused = [&] {
        // A BMP header claiming 60000 x 60000 pixels of 32 bits with no data.
        QByteArray bmp("BM", 2);
        // Appends the lowest byte first, as BMP stores its numbers: 60000 is 0xEA60 and becomes 60
        // EA 00 00.
        const auto le32 = [](QByteArray& b, quint32 v) {
            for (int i = 0; i < 4; ++i)
                b.append(char((v >> (8 * i)) & 0xFF));
        };
        const auto le16 = [](QByteArray& b, quint16 v) {
            b.append(char(v & 0xFF));
            b.append(char(v >> 8));
        };
        // The sizes add up: two letters, three numbers of four bytes and the 40 bytes of the
        // second header make 54, which is given both as the file's length and as the place where
        // the pixels start.
        le32(bmp, 54);
        le32(bmp, 0);
        le32(bmp, 54);
        le32(bmp, 40);
        le32(bmp, 60000);
        le32(bmp, 60000);
        le16(bmp, 1);
        le16(bmp, 32);
        le32(bmp, 0);
        le32(bmp, 0);
        le32(bmp, 0);
        le32(bmp, 0);
        le32(bmp, 0);
        le32(bmp, 0);
        QFile f(path(QStringLiteral("huge.bmp")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bmp);
        // Closed before the read, since f is still in scope there and its bytes might not have
        // reached the file yet.
        f.close();
        return InsertedPicture::read(path(QStringLiteral("huge.bmp")), 500);
    }();
    EXPECT_FALSE(refused.error.isEmpty());
}

// The window reads pictures as every program does: a file cut short, or one whose
// data cannot fill the frame it states, is refused with a message naming it and
// nothing goes in; whole files of each kind go in.
TEST_F(DocumentInsert, APictureCutShortOrTooHollowForItsFrameIsRefusedWithAMessage)
{
    // One window takes all the cut files in turn, so the text check after the first loop also
    // shows that no refusal left anything behind.
    auto w = make();
    w->rtfText()->setText(QStringLiteral("kept"));
    for (const picturetest::PictureFile& cut : picturetest::cutPictureFiles()) {
        SCOPED_TRACE(cut.name.toStdString());
        write(cut.name, cut.bytes);
        // Errors are not cleared here; the count before each file shows that it adds exactly one
        // message.
        const qsizetype before = host.errors.size();
        insert(*w, cut.name);
        ASSERT_EQ(host.errors.size(), before + 1);
        // The message shows the path in the platform's own form, so the expected path is converted
        // in the same way.
        EXPECT_TRUE(host.errors.last().contains(QDir::toNativeSeparators(path(cut.name))));
        EXPECT_TRUE(host.errors.last().contains(QLatin1String("cut short"))) << host.errors.last().toStdString();
        EXPECT_TRUE(pictures(w->rtfText()->document()).isEmpty());
    }
    EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("kept"));
    for (const picturetest::PictureFile& whole : picturetest::wholePictureFiles()) {
        SCOPED_TRACE(whole.name.toStdString());
        write(whole.name, whole.bytes);
        // A picture takes up one character in the document, so a growth of exactly one means that
        // it went in, and without an extra paragraph.
        const qsizetype before = w->rtfText()->document()->characterCount();
        insert(*w, whole.name);
        EXPECT_EQ(w->rtfText()->document()->characterCount(), before + 1);
    }
    // The total still equals the number of cut files, so none of the whole files caused a message.
    EXPECT_TRUE(host.errors.size() == qsizetype(picturetest::cutPictureFiles().size()))
        << host.errors.join('\n').toStdString();
}

TEST_F(DocumentInsert, CancelledDialogAndPictureEditorHandOver)
{
    auto w = make();
    w->rtfText()->setText(QStringLiteral("same"));
    // With no answer queued the fake dialog acts as cancelled; the text must stay and no error may
    // be reported.
    w->InsertExcelObject_Click(); // no answer: cancelled
    EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("same"));
    EXPECT_TRUE(host.errors.isEmpty());

    // Edit Picture with only text selected does nothing; Insert Picture opens
    // the editor on its hand-over file and reports nothing.
    w->rtfText()->select(0, 4);
    w->mnuEditObject_Click();
    EXPECT_TRUE(host.pictures.isEmpty());
    w->mnuEditPasteSpecial_Click();
    ASSERT_EQ(host.pictures.size(), 1);
    EXPECT_TRUE(host.pictures.first().endsWith(QStringLiteral("Temp/default.bmp")));
    EXPECT_TRUE(host.errors.isEmpty());

    // The Tools menu's "Quarn &Paint" runs the same command.
    QAction* paint = w->findChild<QAction*>(QStringLiteral("mnuToolsPaint"));
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->text(), QStringLiteral("Quarn &Paint"));
    paint->trigger();
    ASSERT_EQ(host.pictures.size(), 2);
    // Both commands hand over the same path, so the hand-over file is used again instead of a new
    // one being made for each call.
    EXPECT_EQ(host.pictures.at(1), host.pictures.at(0));
}

// Checks that a large picture is read off the window's thread, scaled down and put in at the right
// place.
TEST_F(DocumentInsert, AHugePictureIsReadScaledWhileTheWindowGoesOn)
{
    // 16000 x 16000 pixels, red on the left half and blue on the right, as a
    // small two-colour PNG.
    {
        // One bit per pixel keeps this image at about 32 MB, where 32 bits would take about 1 GB,
        // and the enclosing block frees it before the window starts to read.
        QImage huge(16000, 16000, QImage::Format_Mono);
        huge.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
        for (int y = 0; y < huge.height(); ++y) {
            uchar* line = huge.scanLine(y);
            // A line of 16000 pixels is 2000 bytes, so the first 1000 bytes are 8000 pixels of
            // colour 0, red, and the other 1000 are 8000 pixels of colour 1, blue.
            std::memset(line, 0x00, 1000);
            std::memset(line + 1000, 0xFF, 1000);
        }
        ASSERT_TRUE(huge.save(path(QStringLiteral("huge.png"))));
    }
    auto w = make();
    w->rtfText()->setText(QStringLiteral("before after"));
    w->rtfText()->setSelStart(7);
    dialogs.openAnswers.append(FileChoice{path(QStringLiteral("huge.png")), 1});
    // Connected before the command, so the one signal sent at the end of the read cannot be
    // missed.
    QSignalSpy read(w.get(), &frmDocument::pictureInserted);
    int ticks = 0;
    QTimer clock;
    // The timer can tick just while the event loop runs, so the count shows whether events were
    // handled during the read.
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(10);
    w->InsertExcelObject_Click();
    EXPECT_TRUE(read.isEmpty()) << "the command returns while the picture is being read";
    // Waiting runs the event loop, which lets the timer tick and the worker's result reach the
    // window.
    ASSERT_TRUE(read.wait(60000));
    EXPECT_GT(ticks, 0) << "the window's events ran meanwhile";
    // The second argument of the signal tells whether the picture went in; a refusal sends the
    // signal as well.
    EXPECT_EQ(read.first().at(1).toBool(), true);
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join('\n').toStdString();

    const QList<QTextImageFormat> shown = pictures(w->rtfText()->document());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_LE(shown.first().width(), w->rtfText()->viewport()->width());
    const QImage kept = qvariant_cast<QImage>(
        w->rtfText()->document()->resource(QTextDocument::ImageResource, QUrl(shown.first().name())));
    // The source is square, so both sides come down to the limit and the proportions are kept.
    EXPECT_EQ(kept.size(), QSize(InsertedPicture::kMaxSide, InsertedPicture::kMaxSide));
    // One point near the left edge and one near the right show that the scaled picture covers the
    // whole source and not just a part of it.
    EXPECT_EQ(QColor(kept.pixel(10, 2000)), QColor(Qt::red));
    EXPECT_EQ(QColor(kept.pixel(InsertedPicture::kMaxSide - 10, 2000)), QColor(Qt::blue));
    // Put in where the caret was when the command ran.
    EXPECT_EQ(w->rtfText()->Text().left(7), QStringLiteral("before "));
    // The picture itself is the character at 7, so the text after it starts at 8.
    EXPECT_EQ(w->rtfText()->Text().mid(8), QStringLiteral("after"));
}

} // namespace

// Opening a pipe for reading normally blocks until someone opens it for writing, which would
// freeze the window. Each attempt therefore has to end while the pipe has no writer.
TEST_F(DocumentInsert, APipeADeviceOrAFolderIsRefusedAtOnce)
{
    // Opened and inserted as each kind the window tells by its name: rich text,
    // plain text, a Word document and a picture.
    officeProgram = fakes::installFakeOffice(work.path());
    for (const char* name : {"letter.rtf", "notes.txt", "report.doc", "photo.png"}) {
        const QString fifo = path(QStringLiteral("fifo-") + QLatin1String(name));
        // A new pipe for each name stays in place while the paths built from it are tried.
        testenv::UnwrittenPipe pipe(fifo);
        ASSERT_TRUE(pipe.made());
        for (const QString& special : testenv::notRegularFiles(work.path(), QLatin1String(name), pipe)) {
            SCOPED_TRACE(special.toStdString());
            // Pictures are tested through the reader itself, because the window reads them on a
            // worker thread and its command returning would not show that the read had ended.
            if (InsertedPicture::isPictureFile(name)) {
                InsertedPicture::Picture read;
                EXPECT_TRUE(pipe.endsWithoutAWriter([&] { read = InsertedPicture::read(special, 500); }));
                EXPECT_TRUE(read.error.contains(QStringLiteral("not a regular file"))) << read.error.toStdString();
                continue;
            }
            // /dev/zero is named for no kind (it goes in as a file object): the
            // pipe, its link and the folder carry the name.
            auto w = make();
            w->rtfText()->setText(QStringLiteral("kept"));
            // The host is shared between the windows, so it is emptied to make the count of one
            // message apply to this path alone.
            host.errors.clear();
            dialogs.openAnswers.append(shell::FileChoice{special, 1});
            EXPECT_TRUE(pipe.endsWithoutAWriter([&] { w->InsertExcelObject_Click(); }));
            // A device path carries none of the four names, so no message is expected for it; here
            // it just has to end without blocking.
            if (!special.startsWith(QStringLiteral("/dev/"))) {
                ASSERT_EQ(host.errors.size(), 1);
                EXPECT_TRUE(host.errors.first().contains(QStringLiteral("not a regular file")))
                    << host.errors.first().toStdString();
                EXPECT_EQ(w->rtfText()->Text(), QStringLiteral("kept"));
            }
        }
    }
}
