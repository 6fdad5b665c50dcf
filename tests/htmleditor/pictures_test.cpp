/*
 * Tests the picture editor window, from its openers and actions to what it writes beside the page
 * and puts into it. The fixture builds a main form over a fake edit control. It passes the form's
 * picture host scripted dialogs, preset random numbers and a browser that logs addresses. A test
 * opens a picture, picks an entry in the list, calls a handler directly, then checks the files on
 * disk, the window caption and the fake page. Name and tag building are tested as plain functions,
 * and the closing test repeats the background action on a real edit control.
 */
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/lumbraepicturehost.h"
#include "htmleditor/mainform.h"

#include "tests/htmleditor/fakeeditcontrol.h"
#include "tests/shell/waitfor.h"
#include "tests/support/testenv.h"

#include "picture/editorcanvas.h"
#include "picture/form1.h"
#include "imaging/gif.h"
#include "picture/pagetexts.h"

#include "platform/core/folders.h"
#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using platform::MsgAnswer;
using picture::FileDialogSettings;

namespace {

// A file that can't be opened gives an empty array, the same as an empty file. Two equal results
// therefore prove something only when one of the files is known to hold data.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// RGB32 carries no alpha, so the BMP, JPEG and GIF writers all start from plain opaque pixels.
QImage solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// QImageReader looks into the contents, with the suffix merely steering which handler is tried
// first. A bitmap saved under a .jpg name would therefore be told apart. A missing file gives an
// empty array.
QByteArray formatOf(const QString& path)
{
    return QImageReader(path).format();
}

// The picture editor's dialogs: answers in turn (an empty path cancels) and
// records what each was asked.
class PictureDialogsFake : public picture::PictureDialogs {
public:
    // Kept outside the fake because the picture host takes ownership of the dialogs object. The
    // test goes on filling answers and reading asked through the fixture's own copy.
    struct Log {
        // Settings as the editor proposed them, copied before an answer is written in.
        QList<FileDialogSettings> asked;
        // File name and filter index for each coming dialog. A filter of 0 leaves the index the
        // editor proposed.
        QList<QPair<QString, int>> answers;
    };
    explicit PictureDialogsFake(Log& log) : log_(log) {}
    bool openFile(QWidget*, FileDialogSettings& s) override { return answer(s); }
    bool saveFile(QWidget*, FileDialogSettings& s) override { return answer(s); }
    bool chooseColour(QWidget*, QColor&) override { return false; }
    bool chooseFont(QWidget*, QFont&, QColor&) override { return false; }

private:
    // Serves both open and save. It logs the request, takes the next answer and writes it into the
    // caller's settings. With {"", 0} it returns false and leaves them untouched; with {"/x/two",
    // 2} it sets the name and filter 2.
    bool answer(FileDialogSettings& s)
    {
        log_.asked.append(s);
        // A dialog nobody scripted is a test failure, but ADD_FAILURE doesn't stop the test.
        // Returning false makes the editor see a cancel, so it can finish its handler normally.
        if (log_.answers.isEmpty()) {
            ADD_FAILURE() << "unexpected picture dialog";
            return false;
        }
        const auto a = log_.answers.takeFirst();
        if (a.first.isEmpty())
            return false;
        s.fileName = a.first;
        if (a.second > 0)
            s.filterIndex = a.second;
        return true;
    }
    Log& log_;
};

// A preview browser that records where it was sent.
class FakeBrowser : public htmleditor::PreviewBrowser {
public:
    // The window is parented to the owner, which deletes it. Qt::Window keeps it a top-level
    // window despite that parent. The visited list belongs to the fixture, so it can be read after
    // the browser is gone.
    FakeBrowser(QWidget* owner, QStringList& visited) : window_(new QWidget(owner, Qt::Window)), visited_(visited) {}
    QWidget* window() override { return window_; }
    void Navigate(const QString& address) override { visited_.append(address); }
    // Runs the callback at once and reports success, so a preview doesn't wait for the event loop
    // and the test can check right after the click.
    void whenLoaded(std::function<void(bool)> then) override { then(true); }
    void PgSetup_Click(QPrinter&) override {}
    void PrintPrev_Click(QPrinter&) override {}
    void Saveas_Click() override {}

private:
    QWidget* window_;
    QStringList& visited_;
};

// The main window's own file dialogs: every one is cancelled.
class CancellingDialogs : public platform::FileDialogs {
public:
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest&) override { return {}; }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest&) override { return {}; }
};

// The random part 7 for the pair (0, kSeven), 9 for (0, kNine).
constexpr double kSeven = 7.5 / 523681.0;
// The half keeps the value clear of a whole number. Multiplied back by 523681 it gives about 9.5,
// which cuts to 9. With 9.0 a small rounding error could land just below and give 8.
constexpr double kNine = 9.5 / 523681.0;

// Holds everything the form and its fakes point back to: the dialog log, the random numbers, the
// visited addresses and the close counter. The lambdas in SetUp capture the fixture itself, so
// these members must outlive the form.
class PicturesTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    // Both folders end in a slash, so a file name can simply be appended. The dialog tests also
    // compare the proposed folder with this exact text.
    QString pageFolder;
    QString elsewhere;
    // Plain pointer to the control handed to the form, kept so that tests can set its state and
    // read what was pasted or replaced.
    FakeEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;
    PictureDialogsFake::Log pictureDialogs;
    // Numbers handed out one by one. A new picture name uses two, so tests list them in pairs.
    QList<double> randoms;
    QStringList visited;
    int sharedClosed = 0;

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        testenv::isolate(home.path());
        pageFolder = home.filePath(QStringLiteral("site")) + QLatin1Char('/');
        elsewhere = home.filePath(QStringLiteral("pictures")) + QLatin1Char('/');
        QDir().mkpath(pageFolder);
        QDir().mkpath(elsewhere);
        QDir().mkpath(platform::Folders::suitePath(QStringLiteral("Temp")));
        // The hand-over picture is 40 by 30, while picture() makes 20 by 10. The size alone thus
        // tells whether a window or file holds this default or a picture from the test.
        ASSERT_TRUE(picture::EditorCanvas::writeBitmap(
            solid(40, 30, qRgb(0, 0, 255)), platform::FileWriter::UsersName(platform::Folders::suitePath(QStringLiteral("Temp/default.bmp")))));
        MainForm::Options options;
        options.settings = platform::SettingsStore(home.filePath(QStringLiteral("config")));
        options.suiteRoot = platform::Folders::suiteRoot();
        options.dialogs = std::make_unique<CancellingDialogs>();
        // Each browser made gets the same list, so visits are collected in order whichever browser
        // made them.
        options.browsers = [this](QWidget* owner) { return new FakeBrowser(owner, visited); };
        control = new FakeEditControl;
        control->path = pageFolder + QStringLiteral("index.htm");
        form = std::make_unique<MainForm>(control, std::move(options));
        htmleditor::LumbraePictureHost& host = form->pictureHost();
        // The fake dialogs go in before a test opens the editor, so no real file dialog can block
        // the run.
        host.setDialogs(std::make_unique<PictureDialogsFake>(pictureDialogs));
        // With the list used up it returns 0.0. A test that forgets its numbers then gets names
        // ending in 0, such as pho0.jpg, rather than an odd failure.
        host.random = [this] { return randoms.isEmpty() ? 0.0 : randoms.takeFirst(); };
        host.closeSharedBrowser = [this] { ++sharedClosed; };
    }
    // The form goes first, while the members its lambdas refer to still exist. Left to the
    // destructor, members would go in reverse order, and the lists declared after the form would
    // be destroyed before it.
    void TearDown() override { form.reset(); }

    // Null while no picture window is open, or if the window is of another class. Helpers that
    // build on it need an opened editor.
    picture::Form1* editor() const { return qobject_cast<picture::Form1*>(form->pictureEditor()); }
    // Looks a widget or action up by object name and type. A wrong name or type gives null, which
    // callers here dereference without a check, so a renamed control shows up as a crash.
    template <typename T> T* child(const char* name) const
    {
        return editor()->findChild<T*>(QString::fromLatin1(name));
    }
    // An empty result from openPictureEditor means success; a failure returns its text. The window
    // may be one that was already open, so the reference can be the same across several calls.
    picture::Form1& openOn(const QString& path)
    {
        EXPECT_EQ(form->openPictureEditor(path), QString());
        return *editor();
    }
    QString picture(const QString& folder, const QString& name, QRgb colour = qRgb(200, 10, 10))
    {
        const QString path = folder + name;
        const QImage image = solid(20, 10, colour);
        // Stock Qt reads GIF but can't write it, so these go through the project's writer. The
        // suffix test ignores case because loop.GIF is one of the pictures asked for.
        if (name.endsWith(QLatin1String("gif"), Qt::CaseInsensitive)) {
            imaging::GIF writer;
            EXPECT_TRUE(writer.SaveGIF(image, platform::FileWriter::UsersName(path), false, 0));
        } else {
            EXPECT_TRUE(image.save(path));
        }
        return path;
    }
    // Sets the list and then calls the handler by hand. A combo box sends activated just for a
    // user's pick, and no change signal when the index is already current, so the handler could
    // otherwise be skipped.
    void choose(int index)
    {
        child<QComboBox>("Combo1")->setCurrentIndex(index);
        editor()->Combo1_Click(index);
    }
    // The action button carries its current action in a dynamic property, with values such as JPG,
    // BKG, GLO and REF. Reading it shows which action a click would run.
    QString actionTag() const { return child<QPushButton>("Command3")->property("Tag").toString(); }
};

} // namespace

// The name is the first three characters of the file name, dot included, then the number and the
// new extension: a.gif with 7 becomes a.g7.jpg. A shorter name is used whole, as ab0.gif shows.
TEST(PictureTexts, NewNamesTakeThreeCharactersAndTheRandomPart)
{
    struct Row {
        const char* file;
        double r1, r2;
        const char* extension;
        const char* expected;
    };
    // The logo row fixes how the number is cut. 0.999999 of 273291 is about 273290.73 and of
    // 523681 about 523680.48. Their sum cuts to 796971, while cutting each part first would give
    // 796970.
    const Row rows[] = {
        {"photo.bmp", 0.0, 482.2 / 523681.0, "jpg", "pho482.jpg"},
        {"a.gif", 0.0, kSeven, "jpg", "a.g7.jpg"},
        {"ab", 0.0, 0.0, "gif", "ab0.gif"},
        {"logo.bmp", 0.999999, 0.999999, "jpg", "log796971.jpg"},
        {"x.png", 1.0 / 273291.0, 0.0, "gif", "x.p1.gif"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(picture::newPictureName(QString::fromLatin1(row.file), picture::randomPart(row.r1, row.r2),
                                          QString::fromLatin1(row.extension)),
                  QString::fromLatin1(row.expected));
    }
}

// Compares the whole tag text, including the missing space before align and the line end after a
// linked picture. An empty border leaves "border= " as it is.
TEST(PictureTexts, TagsAreByteExactAndQuotesCannotEndAnAttribute)
{
    struct Row {
        const char* source;
        const char* link;
        const char* border;
        const char* expected;
    };
    // Quotes in a source or link become %22, so the value stays inside its attribute. The
    // ampersand in q.htm?a=1&b=2 passes unchanged.
    const Row rows[] = {
        {"pho482.jpg", "", "0", "<img alt=\"\" hspace=0 src=\"pho482.jpg\"align=baseline border=0 >"},
        {"pho482.jpg", "page2.htm", "0",
         "<a href=\"page2.htm\"><img alt=\"\" hspace=0 src=\"pho482.jpg\"align=baseline border=0 ></a>\r\n"},
        {"a.jpg", "", "", "<img alt=\"\" hspace=0 src=\"a.jpg\"align=baseline border= >"},
        {"my \"best\".gif", "x.htm\" onclick=\"evil()", "2",
         "<a href=\"x.htm%22 onclick=%22evil()\"><img alt=\"\" hspace=0 src=\"my %22best%22.gif\"align=baseline border=2 "
         "></a>\r\n"},
        {"a.jpg", "q.htm?a=1&b=2", "1",
         "<a href=\"q.htm?a=1&b=2\"><img alt=\"\" hspace=0 src=\"a.jpg\"align=baseline border=1 ></a>\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(picture::pictureTag(QString::fromUtf8(row.source), QString::fromUtf8(row.link),
                                      QString::fromUtf8(row.border)),
                  QString::fromUtf8(row.expected));
    }
}

TEST_F(PicturesTest, OpenersNeedAPageFileAndShowTheBoundWindow)
{
    // Two menu entries and the toolbar button lead to the same window, so each must be enabled
    // before the openers are tried.
    for (const QString& name : {QStringLiteral("mnuInsertPictureG"), QStringLiteral("mnuTools(2)")})
        EXPECT_TRUE(form->findChild<QAction*>(name)->isEnabled()) << name.toStdString();
    EXPECT_TRUE(form->toolbarButton(QStringLiteral("Picture"))->isEnabled());

    // A page without a file is offered a save first; declined, no window opens.
    control->path.clear();
    {
        // The recorder is confined to this block, so the box it caught belongs to the pathless
        // page and not to the opening that follows.
        testenv::MessageRecorder messages;
        form->findChild<QAction*>(QStringLiteral("mnuInsertPictureG"))->trigger();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].title, QStringLiteral("Saving this Document v1.04"));
    }
    EXPECT_EQ(form->pictureEditor(), nullptr);

    control->path = pageFolder + QStringLiteral("index.htm");
    form->toolbarButton(QStringLiteral("Picture"))->trigger();
    picture::Form1* f = editor();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    // Opened without a picture of its own, the window loads the default bitmap, which the 40 by 30
    // canvas confirms.
    EXPECT_EQ(f->windowTitle(), platform::Folders::suitePath(QStringLiteral("Temp/default.bmp")));
    EXPECT_EQ(f->canvas().size(), QSize(40, 30));
    EXPECT_TRUE(child<QAction>("mnupopMove")->isChecked());
    auto* combo = child<QComboBox>("Combo1");
    // The tests address the actions by index 0 to 5, so a new or moved entry changes what every
    // choose() call does.
    ASSERT_EQ(combo->count(), 6);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(child<QPushButton>("Command3")->text(), QStringLiteral("Copy as JPG Picture quality 100%"));
    EXPECT_EQ(actionTag(), QStringLiteral("JPG"));
    QStringList links;
    for (QAction* a : child<QMenu>("mnuLink")->actions())
        links.append(a->text());
    EXPECT_EQ(links, (QStringList{"File Link", "My Links", "My Favorites", "http://www.", "mailto:"}));

    // The Tools entry shows the same window again.
    form->findChild<QAction*>(QStringLiteral("mnuTools(2)"))->trigger();
    // Comparing pointers shows that the open window is reused and not replaced by an equal one.
    EXPECT_EQ(editor(), f);
}

// Runs the six actions on pictures inside and outside the page folder. Each row checks the written
// file, the caption, the pasted tag, the body background and any message, so a side effect in the
// wrong place shows up too.
TEST_F(PicturesTest, ActionsWriteBesideThePageAndPutTheTagIn)
{
    struct Row {
        const char* what;
        // Index passed to choose(), counted from 0 in the list's order.
        int entry;
        QString picture;        // the file opened
        QString written;        // a file the action writes ("" none)
        QByteArray format;      // its format
        QString caption;        // the window caption after
        QString html;           // what the page got ("" nothing)
        QString background;     // the body's background after
        QString message;        // a box shown
    };
    const QString img = QStringLiteral("<img alt=\"\" hspace=0 src=\"%1\"align=baseline border=0 >");
    const QString photo = picture(elsewhere, QStringLiteral("photo.bmp"));
    const QString outerGif = picture(elsewhere, QStringLiteral("anim.gif"));
    const QString innerGif = picture(pageFolder, QStringLiteral("loop.GIF"));
    const QString innerJpg = picture(pageFolder, QStringLiteral("shot.jpg"));
    const QString logo = picture(pageFolder, QStringLiteral("logo.bmp"));
    // The same file as logo, written with an extra "./". The project check of this action compares
    // the spelling, so the row expects the refusal and an unchanged caption.
    const QString respelled = pageFolder + QStringLiteral("./logo.bmp");
    const QString none;
    const Row rows[] = {
        {"JPG", 0, photo, pageFolder + "pho7.jpg", "jpeg", pageFolder + "pho7.jpg", img.arg("pho7.jpg"), none, none},
        {"JPG short name", 0, outerGif, pageFolder + "ani7.jpg", "jpeg", pageFolder + "ani7.jpg", img.arg("ani7.jpg"), none, none},
        {"GIF", 1, photo, pageFolder + "pho7.gif", "gif", pageFolder + "pho7.gif", img.arg("pho7.gif"), none, none},
        {"IMG copies a GIF", 2, outerGif, pageFolder + "anim.gif", "gif", pageFolder + "anim.gif", img.arg("anim.gif"), none, none},
        {"IMG on a GIF beside the page", 2, innerGif, none, QByteArray(), pageFolder + "loop.GIF", img.arg("loop.GIF"), none, none},
        {"IMG on a JPEG is JPG", 2, innerJpg, pageFolder + "sho7.jpg", "jpeg", pageFolder + "sho7.jpg", img.arg("sho7.jpg"), none, none},
        {"BKG", 3, photo, pageFolder + "pho7.jpg", "jpeg", pageFolder + "pho7.jpg", none, "pho7.jpg", none},
        {"GLO", 4, logo, none, QByteArray(), logo, img.arg("logo.bmp"), none, none},
        {"GLO outside", 4, photo, none, QByteArray(), photo, none, none, "This is not Poject Object"},
        {"GLO other spelling", 4, respelled, none, QByteArray(), respelled, none, none, "This is not Poject Object"},
        {"REF on a bitmap", 5, logo, pageFolder + "logo.jpg", "jpeg", pageFolder + "logo.jpg", img.arg("logo.bmp"), none, none},
        {"REF outside", 5, photo, none, QByteArray(), photo, none, none, "This is not Poject Object"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A file left from an earlier run of the same name would make the editor draw another
        // number, or hide that nothing was written.
        if (!row.written.isEmpty())
            QFile::remove(row.written);
        control->pasted.clear();
        control->body.clear();
        control->bodyUndoSteps.clear();
        picture::Form1& f = openOn(row.picture);
        choose(row.entry);
        // Set afresh for each row because some actions draw no name and would leave their numbers
        // for the next one.
        randoms = {0.0, kSeven};
        testenv::MessageRecorder messages;
        f.Command3_Click();
        // For rows that write nothing, pho7.jpg is the name a wrongly run JPG action would have
        // made from photo.bmp.
        if (row.written.isEmpty()) {
            EXPECT_FALSE(QFile::exists(pageFolder + "pho7.jpg"));
        } else {
            EXPECT_EQ(formatOf(row.written), row.format);
        }
        EXPECT_EQ(f.windowTitle(), row.caption);
        EXPECT_EQ(control->pasted, row.html.isEmpty() ? QList<QString>{} : QList<QString>{row.html});
        EXPECT_EQ(control->body.value(QStringLiteral("background")), row.background);
        // The background must be recorded as a single undo step, and a row without a background
        // must record none.
        EXPECT_EQ(control->bodyUndoSteps,
                  row.background.isEmpty() ? QStringList() : QStringList{QStringLiteral("background")});
        if (row.message.isEmpty()) {
            EXPECT_TRUE(messages.shown.isEmpty());
        } else {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].text, row.message);
            EXPECT_EQ(messages.shown[0].title, QStringLiteral("Quarn Web Edit"));
        }
        // The results must go before the next row. A pho7.jpg left by the background row would
        // fail the check in "GLO outside", which expects that no such file exists.
        for (const QString& made : {QStringLiteral("pho7.jpg"), QStringLiteral("pho7.gif"), QStringLiteral("ani7.jpg"),
                                    QStringLiteral("sho7.jpg"), QStringLiteral("anim.gif"), QStringLiteral("logo.jpg")})
            QFile::remove(pageFolder + made);
    }
    // The copied GIF is the original file, byte for byte.
    const QByteArray original = bytesOf(outerGif);
    // The loop removed its copy, so this one is newly made. Equal bytes show that the file was
    // copied and not decoded and written again, which the format check can't tell.
    openOn(outerGif);
    choose(2);
    editor()->Command3_Click();
    EXPECT_EQ(bytesOf(pageFolder + "anim.gif"), original);
}

// Refresh writes the canvas over a GIF beside the page: an animation's frames
// (Qt's own spinner, twelve of them) go only once the user says so; No leaves
// the file and the page as they were.
TEST_F(PicturesTest, RefreshOverAnAnimatedGifAsksBeforeItsFramesGo)
{
    const QString spinner = QStringLiteral("/usr/share/qt6/doc/global/template/images/spinner.gif");
    // The picture comes from an installed Qt package. Without it the test is skipped, since
    // picture() makes single-frame GIFs and those can't raise the question.
    if (!QFile::exists(spinner))
        GTEST_SKIP() << "no animated GIF to open (Debian package qt6-base-dev)";
    const QString path = pageFolder + QStringLiteral("spinner.gif");
    ASSERT_TRUE(QFile::copy(spinner, path));
    // QFile::copy takes over the permissions of the installed file, which may be read-only. The
    // editor has to be able to write over the copy.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray original = bytesOf(path);
    // Guards the premise: with a single frame there would be nothing to ask about.
    ASSERT_GT(QImageReader(path).imageCount(), 1);
    // No has to come first because Yes flattens the file to one frame. In the other order the
    // second turn would open a still picture.
    for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        SCOPED_TRACE(answer == MsgAnswer::Yes ? "yes" : "no");
        control->pasted.clear();
        picture::Form1& f = openOn(path);
        choose(5);
        ASSERT_EQ(actionTag(), QStringLiteral("REF"));
        testenv::MessageRecorder messages(answer);
        f.Command3_Click();
        ASSERT_EQ(messages.shown.size(), 1) << "the frames went unasked";
        EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNo);
        EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("frames"))) << messages.shown[0].text.toStdString();
        if (answer == MsgAnswer::No) {
            EXPECT_EQ(bytesOf(path), original);
            EXPECT_TRUE(control->pasted.isEmpty());
        } else {
            EXPECT_EQ(QImageReader(path).imageCount(), 1);
            EXPECT_EQ(control->pasted, QList<QString>{QStringLiteral(
                                           "<img alt=\"\" hspace=0 src=\"spinner.gif\"align=baseline border=0 >")});
        }
    }
}

// pho7.jpg already stands beside the page, so the first pair of numbers is rejected and the second
// gives pho9.jpg. The old file must keep its bytes. No entry is chosen, as a newly opened window
// starts on the JPG action.
TEST_F(PicturesTest, ATakenNameIsDrawnAgainAndLinkAndBorderGoInAsTyped)
{
    const QString photo = picture(elsewhere, QStringLiteral("photo.bmp"));
    // A different colour from the photo, so writing over this file would change its bytes.
    const QString taken = picture(pageFolder, QStringLiteral("pho7.jpg"), qRgb(1, 2, 3));
    const QByteArray before = bytesOf(taken);
    picture::Form1& f = openOn(photo);
    child<QLineEdit>("Text3")->setText(QStringLiteral("page2.htm"));
    child<QLineEdit>("Text2")->setText(QString());
    randoms = {0.0, kSeven, 0.0, kNine};
    f.Command3_Click();
    EXPECT_EQ(bytesOf(taken), before);
    EXPECT_EQ(formatOf(pageFolder + "pho9.jpg"), QByteArray("jpeg"));
    EXPECT_EQ(control->pasted,
              QList<QString>{"<a href=\"page2.htm\"><img alt=\"\" hspace=0 src=\"pho9.jpg\"align=baseline border= ></a>\r\n"});
}

TEST_F(PicturesTest, SliderBelowFullQualityWritesThePreviewAtThatQuality)
{
    // A noisy picture, so quality shows in the file's size.
    QImage noise(120, 90, QImage::Format_RGB32);
    // Fixed formulas keep the noise the same in every run. The remainder makes sharp jumps that
    // cost JPEG space: in row 0 the red value is 222 at x=6 and 3 at x=7.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * x + y * 7) % 256, (x * y) % 256));
    const QString path = elsewhere + QStringLiteral("noise.bmp");
    ASSERT_TRUE(noise.save(path));
    picture::Form1& f = openOn(path);
    randoms = {0.0, kSeven};
    f.Command3_Click();
    const qint64 full = QFileInfo(pageFolder + "noi7.jpg").size();

    // After the first action the window stands on the JPEG it wrote. Opening the bitmap again
    // makes both files come from the same pixels, so that quality alone sets their sizes apart.
    openOn(path);
    child<QSlider>("Slider1")->setValue(20);
    EXPECT_EQ(child<QPushButton>("Command3")->text(), QStringLiteral("Copy as JPG Picture quality 20%"));
    EXPECT_EQ(actionTag(), QStringLiteral("JPG"));
    randoms = {0.0, kNine};
    editor()->Command3_Click();
    const qint64 low = QFileInfo(pageFolder + "noi9.jpg").size();
    EXPECT_GT(full, 0);
    EXPECT_GT(low, 0);
    // Asks for less than half the size instead of merely smaller, so that a tiny difference
    // between encoder runs can't pass for a lower quality.
    EXPECT_LT(low * 2, full);
}

// The old picture is deleted only after Yes and once the page has accepted the new tag. In the
// last row the page refuses, a second box reports it, and the old file stays despite the Yes.
TEST_F(PicturesTest, CloseButtonReplacesTheSelectedPictureOnlyOnYes)
{
    struct Row {
        const char* what;
        MsgAnswer answer;
        bool dead;          // the page refuses the new tag
        bool replaced;      // a new file and tag stand
        bool oldKept;
    };
    const Row rows[] = {
        {"yes", MsgAnswer::Yes, false, true, false},
        {"no", MsgAnswer::No, false, false, true},
        {"cancel", MsgAnswer::Cancel, false, false, true},
        {"yes, page refuses the tag", MsgAnswer::Yes, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Made again for each row because the Yes row deletes it.
        const QString old = picture(pageFolder, QStringLiteral("old.bmp"));
        control->replacements.clear();
        control->dead = row.dead;
        picture::Form1& f = openOn(old);
        randoms = {0.0, kSeven};
        // One answer serves every box in the row, including the error box that follows when the
        // page refuses the tag.
        testenv::MessageRecorder messages(row.answer);
        f.CancelButton_Click();
        ASSERT_FALSE(messages.shown.isEmpty());
        EXPECT_EQ(messages.shown[0].title, QStringLiteral("Create New Image: "));
        EXPECT_EQ(messages.shown[0].text,
                  QStringLiteral("Do you want to delete the old image ") + old + QStringLiteral(" from your project folder"));
        EXPECT_EQ(messages.shown[0].buttons, platform::MsgButtons::YesNoCancel);
        if (row.dead) {
            ASSERT_EQ(messages.shown.size(), 2);
            EXPECT_TRUE(messages.shown[1].text.startsWith(QStringLiteral("DeActivate UI Objrct: ")));
        }
        EXPECT_EQ(control->replacements,
                  row.replaced ? QList<QString>{"<img alt=\"\" hspace=0 src=\"old7.jpg\"align=baseline border=0 >"}
                               : QList<QString>{});
        EXPECT_EQ(QFile::exists(old), row.oldKept);
        EXPECT_TRUE(control->pasted.isEmpty());
        EXPECT_TRUE(child<QPushButton>("CancelButton")->property("Tag").toString().isEmpty());
        // Frees the name for the next row. If old7.jpg stayed, the editor would have to draw again
        // and the expected tag would no longer match.
        QFile::remove(pageFolder + "old7.jpg");
        control->dead = false;
    }
    // With any other action the Close button asks nothing and does nothing.
    const QString kept = picture(pageFolder, QStringLiteral("kept.bmp"));
    picture::Form1& f = openOn(kept);
    for (int entry : {2, 3, 4, 5}) {
        choose(entry);
        f.CancelButton_Click(); // an unexpected box fails the test
        EXPECT_TRUE(QFile::exists(kept));
        EXPECT_TRUE(f.isVisible());
    }
}

// The type of the selected element reaches the editor through the status bar's tool tip. The Close
// button is enabled on activation for IMG and disabled for P or an empty type.
TEST_F(PicturesTest, ActivationAndTheListSetTheCloseButton)
{
    picture::Form1& f = openOn(QString());
    f.activateWindow();
    // ActivationChange is sent both when a window gains and when it loses activity and doesn't say
    // which. The window therefore has to be really active before the event is sent by hand.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    auto* close = child<QPushButton>("CancelButton");
    for (const auto& [type, enabled] : {std::pair{"P", false}, std::pair{"IMG", true}, std::pair{"", false}}) {
        form->statusBar()->setToolTip(QString::fromLatin1(type));
        // What the window system sends each time the window becomes active.
        QEvent activated(QEvent::ActivationChange);
        QCoreApplication::sendEvent(&f, &activated);
        EXPECT_EQ(close->isEnabled(), enabled) << type;
    }
    form->statusBar()->setToolTip(QStringLiteral("IMG"));
    QEvent activated(QEvent::ActivationChange);
    QCoreApplication::sendEvent(&f, &activated);
    choose(1);
    EXPECT_TRUE(close->isEnabled());
    choose(4);
    EXPECT_FALSE(close->isEnabled());
    EXPECT_EQ(actionTag(), QStringLiteral("GLO"));
    // Going back to the JPG entry doesn't enable the button again after the project entry disabled
    // it. Choosing this entry first would not show that.
    choose(0);
    EXPECT_FALSE(close->isEnabled());
}

TEST_F(PicturesTest, SaveAsProposesJpgAndChangesTheFileNameOnly)
{
    // The dot in the folder name catches a cut at the last dot of the whole path, which would turn
    // v1.2/three into v1.bmp instead of v1.2/three.bmp.
    const QString dotted = home.filePath(QStringLiteral("v1.2")) + QLatin1Char('/');
    QDir().mkpath(dotted);
    const QString gif = picture(elsewhere, QStringLiteral("anim.gif"));
    picture::Form1& f = openOn(gif);
    struct Row {
        QString chosen;
        int filter;
        QString written;
        QByteArray format;
    };
    // The filter decides the format: 1 is JPEG, 2 is GIF and 3 is BMP. A missing extension is
    // added, and one that doesn't fit is replaced, so four.png with filter 3 becomes four.bmp.
    const Row rows[] = {
        {elsewhere + "one.jpg", 1, elsewhere + "one.jpg", "jpeg"},
        {elsewhere + "two", 2, elsewhere + "two.gif", "gif"},
        {dotted + "three", 3, dotted + "three.bmp", "bmp"},
        {dotted + "four.png", 3, dotted + "four.bmp", "bmp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.written.toStdString());
        // Each save changes the caption, so the next proposal starts from the file just written.
        // After two.gif the dialog must propose two.jpg in the same folder.
        const QString before = f.windowTitle();
        pictureDialogs.answers = {{row.chosen, row.filter}};
        pictureDialogs.asked.clear();
        f.mnuFileSaveAs_Click();
        ASSERT_EQ(pictureDialogs.asked.size(), 1);
        const FileDialogSettings& asked = pictureDialogs.asked[0];
        EXPECT_EQ(asked.fileName, QFileInfo(before).path() + "/" + QFileInfo(before).completeBaseName() + ".jpg");
        EXPECT_EQ(asked.filterIndex, 1);
        EXPECT_EQ(asked.flags, 7);
        EXPECT_TRUE(asked.cancelError);
        EXPECT_EQ(formatOf(row.written), row.format);
        EXPECT_EQ(f.windowTitle(), row.written);
    }
    // Cancelled: nothing is written.
    pictureDialogs.answers = {{QString(), 0}};
    const QString before = f.windowTitle();
    f.mnuFileSaveAs_Click();
    EXPECT_EQ(f.windowTitle(), before);
}

// A file inside the page folder is linked by name alone; one from outside is copied in first.
// Unlike the project action, this accepts the "./" spelling as inside.
TEST_F(PicturesTest, LinksPickFilesAndShortcutsForThePage)
{
    picture::Form1& f = openOn(QString());
    auto* box = child<QLineEdit>("Text3");
    const QString inside = picture(pageFolder, QStringLiteral("doc.png"));
    const QString outside = picture(elsewhere, QStringLiteral("far.png"));
    struct Row {
        QString chosen;
        QString text;
        bool copied;
    };
    for (const Row& row : {Row{inside, "doc.png", false}, Row{outside, "far.png", true},
                           Row{pageFolder + "./doc.png", "doc.png", false}}) {
        SCOPED_TRACE(row.chosen.toStdString());
        // Clears the copy of the earlier row. Otherwise the check for an uncopied file would fail
        // on what that row left behind.
        QFile::remove(pageFolder + "far.png");
        pictureDialogs.answers = {{row.chosen, 0}};
        pictureDialogs.asked.clear();
        f.mnuLinkFile_Click();
        ASSERT_EQ(pictureDialogs.asked.size(), 1);
        EXPECT_EQ(pictureDialogs.asked[0].folder, pageFolder);
        EXPECT_EQ(pictureDialogs.asked[0].flags, 8);
        EXPECT_EQ(box->text(), row.text);
        EXPECT_FALSE(box->isHidden());
        EXPECT_EQ(QFile::exists(pageFolder + "far.png"), row.copied);
        if (row.copied)
            EXPECT_EQ(bytesOf(pageFolder + "far.png"), bytesOf(outside));
    }

    // Another far.png beside the page is the user's: No keeps it and links nothing,
    // Yes replaces it with the picked one.
    const QString theirs = picture(pageFolder, QStringLiteral("far.png"), qRgb(10, 200, 10));
    const QByteArray theirBytes = bytesOf(theirs);
    // A marker text, so that the No turn can show the box was left alone and not merely emptied.
    box->setText(QStringLiteral("before"));
    for (const platform::MsgAnswer answer : {platform::MsgAnswer::No, platform::MsgAnswer::Yes}) {
        const bool yes = answer == platform::MsgAnswer::Yes;
        SCOPED_TRACE(yes ? "Yes" : "No");
        testenv::MessageRecorder messages(answer);
        pictureDialogs.answers = {{outside, 0}};
        f.mnuLinkFile_Click();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.first().buttons, platform::MsgButtons::YesNo);
        EXPECT_EQ(bytesOf(theirs), yes ? bytesOf(outside) : theirBytes);
        EXPECT_EQ(box->text(), yes ? QStringLiteral("far.png") : QStringLiteral("before"));
    }

    // Shortcuts: the address they hold; a cancelled dialog changes nothing.
    const QString favorites = platform::Folders::suitePath(QStringLiteral("Favorites"));
    QDir().mkpath(favorites);
    const QString shortcut = favorites + QStringLiteral("/site.URL");
    QFile file(shortcut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[InternetShortcut]\r\nURL=http://example.org/a\r\n");
    file.close();
    pictureDialogs.answers = {{shortcut, 0}};
    // Cleared once for both shortcut menus: Favorites becomes request 0 and My Links request 1.
    pictureDialogs.asked.clear();
    f.mnuLinkFavorites_Click();
    // Both sides are normalised because a trailing or doubled slash doesn't matter for the
    // comparison. For the Links folder the trailing slash is checked separately, since cleanPath
    // removes it.
    EXPECT_EQ(QDir::cleanPath(pictureDialogs.asked[0].folder), QDir::cleanPath(favorites));
    EXPECT_EQ(box->text(), QStringLiteral("http://example.org/a"));
    EXPECT_EQ(child<QPushButton>("Command941")->toolTip(), QStringLiteral("http://example.org/a"));
    pictureDialogs.answers = {{QString(), 0}};
    f.mnuLinkMy_Click();
    // The suite's own Links, where its shortcuts are written, not the install folder's.
    EXPECT_EQ(QDir::cleanPath(pictureDialogs.asked[1].folder),
              QDir::cleanPath(platform::Folders::suiteRoot() + QStringLiteral("/Links")));
    EXPECT_TRUE(pictureDialogs.asked[1].folder.endsWith(QLatin1Char('/')));
    EXPECT_EQ(box->text(), QStringLiteral("http://example.org/a"));
}

// Follows one window through its hand-overs: the page and picture paths go to the shared settings,
// the preview to a file in Temp, and the closing picture to default.bmp.
TEST_F(PicturesTest, PlugsPreviewSendAndClose)
{
    const QString photo = picture(elsewhere, QStringLiteral("photo.bmp"));
    picture::Form1& f = openOn(photo);
    f.mnuPlugs_Click();
    platform::SettingsStore shared = platform::SettingsStore::user();
    EXPECT_EQ(shared.value("Velmora", "Settings", "DHTMLDocumentPath", QString()), control->path);
    EXPECT_EQ(shared.value("Velmora", "Settings", "LocationPicture", QString()), photo);

    f.mnuFilePreview_Click();
    EXPECT_EQ(visited, QStringList{platform::Folders::suitePath(QStringLiteral("Temp/Preview.html"))});

    // The four page items of the Send menu carry no command.
    const QImage before = f.canvas().stored();
    // The name is built as mnuSendToPage(1) to mnuSendToPage(4). The temporary bytes live until
    // the end of the full statement, and child() copies them into a string before that.
    for (int i = 1; i <= 4; ++i)
        child<QAction>(QStringLiteral("mnuSendToPage(%1)").arg(i).toLatin1().constData())->trigger();
    EXPECT_TRUE(control->pasted.isEmpty());
    EXPECT_EQ(f.canvas().stored(), before);
    EXPECT_EQ(f.windowTitle(), photo);

    // Closing writes the hand-over picture and the placement, closes the shared browser.
    f.close();
    // Deferred deletes wait for an event loop, which this test doesn't run. They are delivered by
    // hand before the window is expected to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sharedClosed, 1);
    EXPECT_EQ(form->pictureEditor(), nullptr);
    // SetUp wrote this file at 40 by 30, so 20 by 10 proves that closing replaced it with the open
    // photo.
    EXPECT_EQ(QImage(platform::Folders::suitePath(QStringLiteral("Temp/default.bmp"))).size(), QSize(20, 10));
    EXPECT_FALSE(shared.value("Quarn Web Edit", "Settings", "PaintWidth", QString()).isEmpty());

    // Minimized: the placement is not stored.
    shared.setValue("Quarn Web Edit", "Settings", "PaintWidth", "9999");
    form->mnuInsertPictureG_Click();
    editor()->showMinimized();
    editor()->close();
    EXPECT_EQ(sharedClosed, 2);
    EXPECT_EQ(shared.value("Quarn Web Edit", "Settings", "PaintWidth", QString()), QStringLiteral("9999"));
}

TEST_F(PicturesTest, ReadOutsLinkBoxAndProjectPics)
{
    picture::Form1& f = openOn(QString());
    auto* readout = child<QLineEdit>("TextXY");
    auto* box = child<QLineEdit>("Text3");
    f.mnuLinkPrefix(QStringLiteral("mailto:"));
    // The prefix mailto: has seven characters, so the cursor stands behind it, ready for the
    // address to be typed.
    EXPECT_EQ(box->cursorPosition(), 7);
    // A release on the canvas leaves the link box; a move over it hides it.
    f.Picture1_MouseUp(1, Qt::NoModifier, {5, 6});
    EXPECT_FALSE(box->isHidden());
    f.Picture1_MouseMove(Qt::NoButton, Qt::NoModifier, {5, 6});
    EXPECT_EQ(readout->text(), QStringLiteral("     X:5  Y:6"));
    EXPECT_TRUE(box->isHidden());
    // Moving over the canvas hides the box but keeps what was typed.
    EXPECT_EQ(box->text(), QStringLiteral("mailto:"));

    // The palette's read-out names the colour under the pointer: black in the grid's first cell.
    auto* palette = child<QWidget>("mseColor");
    // The event is built and sent directly, with no button pressed, so the read-out doesn't depend
    // on where the real pointer is.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 120), palette->mapToGlobal(QPointF(3, 120)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(palette, &move);
    EXPECT_EQ(readout->text(), QStringLiteral("     RGB: #000000"));

    // Edit Project Pics opens in the page folder.
    pictureDialogs.answers = {{QString(), 0}};
    f.mnuFileEdit_Click();
    ASSERT_EQ(pictureDialogs.asked.size(), 1);
    EXPECT_EQ(pictureDialogs.asked[0].folder, pageFolder);
}

// Opening a GIF through the inspector shows a notice yet counts as success and loads the picture.
// A missing file returns an error text and leaves the earlier picture in place.
TEST_F(PicturesTest, InspectorAndPageSetupEntries)
{
    const QString gif = picture(pageFolder, QStringLiteral("anim.gif"));
    {
        testenv::MessageRecorder messages;
        EXPECT_EQ(form->inspectPicture(gif, true), QString());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, QStringLiteral("This Editor can't edit animation GIF'S Images !"));
    }
    EXPECT_EQ(editor()->windowTitle(), gif);
    EXPECT_FALSE(form->inspectPicture(pageFolder + QStringLiteral("missing.jpg"), false).isEmpty());
    EXPECT_EQ(editor()->windowTitle(), gif);

    form->backImagePicture();
    EXPECT_EQ(actionTag(), QStringLiteral("BKG"));
    EXPECT_EQ(child<QPushButton>("Command3")->text(), QStringLiteral("Copy as Page Background Picture"));
    EXPECT_EQ(child<QPushButton>("Command3")->toolTip(), QStringLiteral("Copy picture to project as page background"));
    EXPECT_FALSE(child<QPushButton>("CancelButton")->isEnabled());
    // The background entry changes the button's action while the list stays on entry 0. The list's
    // index alone therefore doesn't tell which action is set.
    EXPECT_EQ(child<QComboBox>("Combo1")->currentIndex(), 0);
}

namespace {

template <typename Condition>
bool waitForPage(EditControl* control, Condition done)
{
    // The path is set a moment after the page reports complete, so wait on the
    // condition itself rather than on one more report that may never come.
    return waitFor(done, 60000);
}

} // namespace

// Repeats the background action with the real edit control in place of the fake, so it does its
// own setup without the fixture. It checks that the attribute reaches the document and can be
// taken back.
TEST(PicturesRealPage, BackgroundActionSetsTheBodyBackground)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    testenv::isolate(home.path());
    QDir().mkpath(platform::Folders::suitePath(QStringLiteral("Temp")));
    const QString site = home.filePath(QStringLiteral("site")) + QLatin1Char('/');
    QDir().mkpath(site);
    const QString path = site + QStringLiteral("p.html");
    // The body starts without a background. Any value read later comes from the action, and taking
    // that back must leave the attribute empty.
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), "<html><head><title>T</title></head><body><p>One</p></body></html>"));
    const QString photo = site + QStringLiteral("photo.bmp");
    ASSERT_TRUE(solid(20, 10, qRgb(9, 9, 9)).save(photo));

    auto* control = new DhtmlEditControl;
    MainForm::Options options;
    options.settings = platform::SettingsStore(home.filePath(QStringLiteral("config")));
    options.suiteRoot = platform::Folders::suiteRoot();
    MainForm form(control, std::move(options));
    control->widget()->resize(400, 300);
    control->widget()->show();
    ASSERT_FALSE(control->LoadDocument(path).failed());
    // The path is compared as exact text, so it has to be built the same way as the one passed to
    // LoadDocument.
    ASSERT_TRUE(waitForPage(control, [&] { return control->CurrentDocumentPath().value == path; }));

    htmleditor::LumbraePictureHost& host = form.pictureHost();
    // A constant gives pho0.jpg. It works because the folder is new: if that name were taken, a
    // further draw would bring the same number again.
    host.random = [] { return 0.0; };
    EXPECT_EQ(form.openPictureEditor(photo), QString());
    auto* editor = qobject_cast<picture::Form1*>(form.pictureEditor());
    ASSERT_NE(editor, nullptr);
    editor->Combo1_Click(3);
    editor->Command3_Click();
    EXPECT_EQ(QImageReader(site + QStringLiteral("pho0.jpg")).format(), QByteArray("jpeg"));
    EXPECT_EQ(control->BodyAttribute(QStringLiteral("background")).value, QStringLiteral("pho0.jpg"));
    // Looks for the attribute in the document's HTML as well, so that the value is shown to be
    // part of the page text and not just of the live body.
    EXPECT_TRUE(control->DocumentHTML().value.contains(QStringLiteral("background=\"pho0.jpg\"")));
    // Setting the background is one step of the page's history.
    EXPECT_TRUE(control->ExecCommand(5049, 0).ok());
    EXPECT_EQ(control->BodyAttribute(QStringLiteral("background")).value, QString());
    editor->close();
}
