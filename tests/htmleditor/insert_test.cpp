// The HTML, Insert and Setup menus against the fake control: every snippet as
// handed to the page, files picked into the page folder, links, the date and
// symbol windows, and the colours; the web-engine control's picture command.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/insertsnippets.h"
#include "htmleditor/mainform.h"

#include "codeview/frmcodeeditor.h"
#include "codeview/sourceeditorprofile.h"
#include "insertdialogs/form3.h"
#include "insertdialogs/frmsymbols.h"
#include "tests/htmleditor/fakeeditcontrol.h"
#include "tests/support/unwrittenpipe.h"

#include "platform/core/settingsstore.h"
#include "platform/core/textfile.h"
#include "platform/dhtmledit/dhtmledit.h"
#include "platform/dhtmledit/imagedialog.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QFileInfo>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// Answers open dialogs and colour dialogs from queues, recording each request.
class QueuedDialogs : public platform::FileDialogs {
public:
    // The log lives outside the dialogs object because that object is moved into the form. The
    // test can then go on queueing answers and reading requests. Answers are taken from the front,
    // and an empty optional stands for a cancelled dialog.
    struct Log {
        QList<std::optional<platform::FileChoice>> files;
        QList<platform::FileDialogRequest> fileRequests;
        QList<std::optional<std::int32_t>> colours;
        QList<platform::ColorDialogRequest> colourRequests;
    };
    // The log is held by reference, so it must outlive the form that owns this object. The fixture
    // declares its log before its form, and members are destroyed in reverse order, which keeps
    // that true.
    explicit QueuedDialogs(Log& log) : log_(log) {}
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest& r) override { return file(r); }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest& r) override { return file(r); }
    std::optional<std::int32_t> chooseColor(QWidget*, const platform::ColorDialogRequest& r) override
    {
        // The request is recorded before the queue is checked, so a dialog that had no answer
        // waiting still shows up in the log.
        log_.colourRequests.append(r);
        if (log_.colours.isEmpty()) {
            // An unplanned dialog fails the test and is answered as cancelled, so the run goes on
            // instead of waiting for a user.
            ADD_FAILURE() << "unexpected colour dialog";
            return std::nullopt;
        }
        return log_.colours.takeFirst();
    }

private:
    // Open and save dialogs share this one queue, so answers must be queued in the order the
    // dialogs appear, whichever kind they are. A save as prompt uses up an answer just as an open
    // dialog does.
    std::optional<platform::FileChoice> file(const platform::FileDialogRequest& r)
    {
        log_.fileRequests.append(r);
        if (log_.files.isEmpty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return std::nullopt;
        }
        return log_.files.takeFirst();
    }
    Log& log_;
};

// Records the message boxes shown, answering each with Ok (a question with `answer`).
class Boxes {
public:
    // This is read when a question is shown, not when the object is made, so a test can change it
    // between two commands.
    platform::MsgAnswer answer = platform::MsgAnswer::Yes;
    Boxes()
    {
        // The hook captures this object, so it must be replaced before the object goes away. The
        // destructor does that.
        platform::setMessageHook([this](const platform::MessageRequest& r) {
            shown.append({r.title, r.text});
            return r.buttons == platform::MsgButtons::YesNo ? answer : platform::MsgAnswer::Ok;
        });
    }
    ~Boxes()
    {
        // A failing hook is left behind rather than none, so a message box shown after this
        // object's scope ends counts as a test failure and is answered with Cancel.
        platform::setMessageHook([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unexpected message box: " << r.title.toStdString() << ": " << r.text.toStdString();
            return platform::MsgAnswer::Cancel;
        });
    }
    [[nodiscard]] QStringList titles() const
    {
        QStringList t;
        for (const auto& [title, text] : shown)
            t.append(title);
        return t;
    }
    QList<std::pair<QString, QString>> shown;
};

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing file
// cannot pass for an empty one in a comparison.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// An empty path still makes a choice here, which differs from the empty optional of a cancelled
// dialog. The tests use both to check that neither inserts anything.
std::optional<platform::FileChoice> pick(const QString& path)
{
    return platform::FileChoice{path, 1};
}

const QString kCrLf = QStringLiteral("\r\n");

// The order of the members matters. The folder comes first because the paths and the settings are
// built from it, and the form comes last so that it is destroyed before the dialog log and the
// settings it was given.
class InsertTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("root"));
    QString site = dir.filePath(QStringLiteral("site"));
    QString pagePath = site + QStringLiteral("/page.html");
    platform::SettingsStore settings{dir.filePath(QStringLiteral("config"))};
    QueuedDialogs::Log dialogs;
    // SetUp makes the control and hands it to the form. The fixture does not delete it and keeps
    // the pointer just to read what was recorded, so it is of use only while the form lives.
    FakeEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(root));
        // SetUp creates the root folder by itself but not the site folder, so this write has to
        // create the page's parent folder as well. The write helper below counts on the same thing
        // for its new folders.
        ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(pagePath), "<html><body><p>Hi</p></body></html>"));
        MainForm::Options options;
        // The form gets its own copy of the store. A later test reads through the fixture's copy a
        // value the form has stored, so the two must share the same settings underneath.
        options.settings = settings;
        options.dialogs = std::make_unique<QueuedDialogs>(dialogs);
        options.suiteRoot = root;
        options.workingDirectory = dir.path();
        control = new FakeEditControl;
        form = std::make_unique<MainForm>(control, std::move(options));
        form->Form_Load(QString());
        // Draining comes before clearing, so whatever the start-up still had waiting is dropped
        // along with the rest and a test begins with an empty command list.
        control->drain();
        control->commands.clear(); // the window's own start-up queries
    }

    // Commands that copy files need a page that has a folder, so those tests call this first. A
    // failed assertion in here returns from this helper alone, and the calling test carries on.
    void loadPage()
    {
        // The call gets a copy of the path, so pagePath stays a sound value to compare with,
        // whatever happens to the argument.
        QString path = pagePath;
        form->DHTMLLoad2(path);
        control->drain();
        ASSERT_EQ(control->path, pagePath);
        control->pasted.clear();
        control->commands.clear();
    }
    void write(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), bytes)); }
    template <typename T = QToolButton>
    T* child(const char* name) const { return form->findChild<T*>(QString::fromLatin1(name)); }
    // This writes the Tag properties that the colour commands set after a dialog, so snippets can
    // be tested without one. The size goes in as typed text, which lets a row try an empty or
    // non-numeric size.
    void setColours(const QString& fore, const QString& back, const QString& size)
    {
        child("cmdColor1")->setProperty("Tag", fore);
        child("cmdColor2")->setProperty("Tag", back);
        child<QComboBox>("FontSizeCombo")->setEditText(size);
    }
};

} // namespace

// ---------------------------------------------------------------- the snippets

TEST_F(InsertTest, EverySnippetReachesThePageAsWritten)
{
    struct Row {
        const char* item;    // the menu item's objectName
        QString fore, back, size;
        QString expected;
    };
    const QString red = QStringLiteral("#FF0000"), face = QStringLiteral("buttonface");
    // An empty style still leaves the space before it. With red, 1 and no style the result is
    // "#FF0000 1px " with a trailing blank, and the frame without a style is expected to contain
    // just that.
    const auto side = [](const QString& c, const QString& n, const QString& s) {
        return c + QStringLiteral(" ") + n + QStringLiteral("px ") + s;
    };
    // The four borders share one colour, width and style, while the background comes from the
    // second colour button. The text is compared character for character, so the doubled semicolon
    // and the line breaks are part of what is expected.
    const auto box = [&](const QString& c, const QString& n, const QString& s, const QString& b) {
        return QStringLiteral("<DIV ID=Frame1\r\nstyle=\"BORDER-RIGHT: ") + side(c, n, s) +
               QStringLiteral("; PADDING-RIGHT: 1px; BORDER-TOP: ") + side(c, n, s) +
               QStringLiteral("; PADDING-BOTTOM: 1px; BORDER-LEFT: ") + side(c, n, s) +
               QStringLiteral("; PADDING-TOP: 1px; BORDER-BOTTOM: ") + side(c, n, s) +
               QStringLiteral("; HEIGHT: 150px; ; WIDTH: 300px; BACKGROUND-COLOR: ") + b + QStringLiteral("\" > \r\n</DIV>\r\n");
    };
    // Both list snippets end with this text and differ only in their opening tag. The indentation
    // grows from one to three spaces and has to match exactly.
    const QString options = QStringLiteral(" <option value=\"Option1\">This is option 1</option>\r\n"
                                           "  <option value=\"Option2\">This is option 2</option>\r\n"
                                           "   <option value=\"Option3\">This is option 3</option>\r\n</select>");
    // The rows also cover the size rule. An empty size gives 1, "5" gives SIZE=5 on the line and
    // 5px borders on frame 3, and "abc" on frame 7 falls back to 1px. No page is loaded here, so
    // these commands have to work on an unsaved document.
    const Row rows[] = {
        {"InsertEmail", red, face, {}, QStringLiteral("<BR>")},
        {"InsertLine", red, face, {}, QStringLiteral("<HR color=#FF0000 style=\"WIDTH: 688px; HEIGHT: 2px\" SIZE=1>")},
        {"InsertLine", red, face, QStringLiteral("5"), QStringLiteral("<HR color=#FF0000 style=\"WIDTH: 688px; HEIGHT: 2px\" SIZE=5>")},
        {"InsertButton", red, face, {},
         QStringLiteral("<INPUT class=button style=\"LEFT: 317px; TOP: 158px; HEIGHT: 22px; BACKGROUND-COLOR: buttonface\" "
                        "type=submit value=search>")},
        {"mnuInsframes(0)", red, face, {}, box(red, QStringLiteral("1"), QString(), face)},
        {"mnuInsframes(3)", red, face, QStringLiteral("5"), box(red, QStringLiteral("5"), QStringLiteral("solid"), face)},
        {"mnuInsframes(7)", QStringLiteral("#00FF00"), QStringLiteral("#0000FF"), QStringLiteral("abc"),
         box(QStringLiteral("#00FF00"), QStringLiteral("1"), QStringLiteral("ridge"), QStringLiteral("#0000FF"))},
        {"mnuInsframes(8)", red, face, {},
         QStringLiteral("<div id=\"layer1\" style=\"width:200px; height:200px; position:absolute; left:0px; top:40px; "
                        "z-index:1;\"><p>&nbsp;</p></div>")},
        {"mnuJavaBookmark", red, face, {},
         QStringLiteral("<A \r\nhref = \"javascript:window.external.AddFavorite('http://INSERT YOUR SIDE HERE')\"<>Click "
                        "here to ADD this site to bookmarks</A>")},
        {"mnuInsButton", red, face, {},
         QStringLiteral("<INPUT class=searchbox style=\"BORDER-LEFT-COLOR: #FF0000; BORDER-BOTTOM-COLOR: #FF0000; "
                        "BORDER-TOP-COLOR: #FF0000; BORDER-RIGHT-COLOR: #FF0000; BACKGROUND: buttonface; WIDTH: 177px; "
                        "HEIGHT: 22px\" maxLength=256 size=24 value=text1_value name=text_name>")},
        {"mnuInsCheck", red, face, {}, QStringLiteral("<input type=\"Checkbox\" name=\"Checkbox1\" value=\"Checkbox1_Value\">")},
        {"mnuInsOption", red, face, {}, QStringLiteral("<input type=\"Radio\" name=\"radio\" value=\"value\">")},
        {"mnuInsText", red, face, {}, QStringLiteral("<textarea name=\"comments\" cols=\"10\" rows=\"10\"></textarea>")},
        {"mnuInsList1", red, face, {}, QStringLiteral("<select name=\"select_Name\" size=\"2\">\r\n") + options},
        {"mnuInsList2", red, face, {}, QStringLiteral("<select name=\"select_Name\" >\r\n") + options},
        {"mnuInsFile", red, face, {},
         QStringLiteral("<form method=\"POST\" enctype=\"multipart/form-data\" action=\"--WEBBOT-SELF--\">\r\n"
                        "<!--webbot bot=\"FileUpload\" U-File=\"_private/form_results.csv\" S-Format=\"TEXT/CSV\" "
                        "S-Label-Fields=\"TRUE\" --><p>\r\n"
                        "<input type=\"file\" name=\"File1\" size=\"24\"><input type=\"submit\" value=\"Submit\" "
                        "name=\"Button1\"><input type=\"reset\" value=\"Reset\" name=\"Button2\"></p>\r\n</form>")},
    };
    for (const Row& row : rows) {
        // The size is part of the trace because InsertLine appears twice and the item name alone
        // would not tell which row failed.
        SCOPED_TRACE(std::string(row.item) + " size=" + row.size.toStdString());
        setColours(row.fore, row.back, row.size);
        // Clearing per row lets the comparison below check for exactly one paste, so a command
        // that inserted twice would fail too.
        control->pasted.clear();
        QAction* item = child<QAction>(row.item);
        ASSERT_NE(item, nullptr);
        // Triggering a disabled action does nothing, so without this check a greyed item would
        // look like a snippet that failed to paste.
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_EQ(control->pasted, QStringList{row.expected});
    }
}

TEST_F(InsertTest, ScriptSnippetsKeepTheirShapeAndPlaceholders)
{
    // These three snippets are checked by their start, their end and one piece in between. The
    // addresses they contain are left out of the comparison.
    struct Row {
        const char* item;
        QString begins, ends;
        QString holds;
    };
    // In the search row the middle piece overlaps the ending. Together they show that the form's
    // address ends in /search right before the method attribute.
    const Row rows[] = {
        {"mnuJavaEmail", QStringLiteral("<BODY>\r\n<P><!-- START OF SCRIPT --><FORM><INPUT onclick=\"parent.location='mailto:"),
         QStringLiteral("'\" type=button value=\"Sent me mail\">\r\n</FORM><!-- END OF SCRIPT --></P>"),
         QStringLiteral("?subject=Insert_subject&amp;cc=")},
        {"mnuJavaSearch", QStringLiteral("<FORM name=f action=http"),
         QStringLiteral(" method=get><INPUT size=25 name=q>\r\n<INPUT type=submit value=Search></FORM>"),
         QStringLiteral("/search method=get")},
        {"mnuInsertFeadback", QStringLiteral("<FORM action=http"),
         QStringLiteral("<br><INPUT type=submit value=\"Submit FeedBack\"> <INPUT type=reset value=\"Clear Form\">"),
         QStringLiteral("/cgi-bin/FormMail.cgi><input name=recipient type=hidden value=")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        control->pasted.clear();
        child<QAction>(row.item)->trigger();
        // This has to be an assertion that stops the test, since reading the first element of an
        // empty list below would not be valid.
        ASSERT_EQ(control->pasted.size(), 1);
        const QString& html = control->pasted.first();
        EXPECT_TRUE(html.startsWith(row.begins)) << html.toStdString();
        EXPECT_TRUE(html.endsWith(row.ends)) << html.toStdString();
        EXPECT_TRUE(html.contains(row.holds)) << html.toStdString();
    }
    // The form is built here by a direct call, without going through the menu, so its fixed part
    // can be compared as one long run of text.
    const QString feedback = InsertSnippets::feedbackForm();
    EXPECT_TRUE(feedback.contains(QStringLiteral("<input name=subject type=hidden value=\"Contact E-mail\"> <TABLE width=400> "
                                                 "<TR> <TD>Your E-mail:</TD> <TD><input name=email size=26></TD></TR><TR> "
                                                 "<TD>Your Name:</TD> <TD> <input name=realname size=26></TD></TR> <TR>  <TD "
                                                 "vAlign=top>Your Note:</TD>  <TD><TEXTAREA")));
    EXPECT_FALSE(feedback.contains(QStringLiteral("</FORM>"), Qt::CaseInsensitive));
}

// ---------------------------------------------------------------- picked files

TEST_F(InsertTest, PickedMediaIsCopiedBesideThePageAndNamedBare)
{
    loadPage();
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    write(elsewhere + QStringLiteral("/a.wav"), "new sound");
    // This file has the same name as the one in the other folder but different bytes, so reading
    // it back tells whether the copy replaced it.
    write(site + QStringLiteral("/a.wav"), "older sound");
    write(site + QStringLiteral("/b.mid"), "beside the page");
    Boxes boxes;

    // From another folder: the older a.wav beside the page is the user's; kept when
    // they say No (and nothing inserted), replaced when they say Yes.
    boxes.answer = platform::MsgAnswer::No;
    dialogs.files = {pick(elsewhere + QStringLiteral("/a.wav"))};
    form->mnuInsSounds_Click(2);
    EXPECT_EQ(bytesOf(site + QStringLiteral("/a.wav")), QByteArray("older sound"));
    EXPECT_TRUE(control->pasted.isEmpty()) << control->pasted.join(u'\n').toStdString();
    // One question was asked and, since the answer was No, the command stopped before the insert.
    // After the Yes below the count is 2, so the second pick asked again and showed nothing else.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown.last().second.contains(QStringLiteral("Replace it?")));
    boxes.answer = platform::MsgAnswer::Yes;
    dialogs.files = {pick(elsewhere + QStringLiteral("/a.wav"))};
    form->mnuInsSounds_Click(2);
    EXPECT_EQ(bytesOf(site + QStringLiteral("/a.wav")), QByteArray("new sound"));
    EXPECT_EQ(boxes.shown.size(), 2);
    // The list is emptied here so that the check after the linked folder pick covers both later
    // picks and shows that neither asked a question.
    boxes.shown.clear();
    EXPECT_EQ(control->pasted,
              QStringList{QStringLiteral("<embed src=\"a.wavCLASSE2147418113\" width=\"235\" height=\"46\" border=\"1\" "
                                         "align=\"middle\" hidden=\"false\" controls=\"smallconsole\" loop=\"false\" "
                                         "autostart=\"true\">\r\n</embed>\r\n")});

    // Already beside the page: nothing copied, the name inserted.
    control->pasted.clear();
    dialogs.files = {pick(site + QStringLiteral("/b.mid"))};
    // The number selects the kind of element. For sounds, 1 gives a bgsound element and 2 an embed
    // element. For videos, 1 gives an img with dynsrc and 2 the same embed with a height of 235
    // instead of 46.
    form->mnuInsSounds_Click(1);
    EXPECT_EQ(control->pasted,
              QStringList{QStringLiteral("<P><bgsound balance=0  src=\"b.mid\"  volume=1 loop=2></bgsound></P>\r\n")});

    // Through a linked folder that is the page folder: never copied onto itself.
    const QString linked = dir.filePath(QStringLiteral("linked"));
    // The link gives a.wav a second path. Comparing the paths as text would take them for two
    // files, ask about replacing, and then copy the file over itself. Unchanged bytes and no
    // question show that the two are recognised as one file.
    ASSERT_TRUE(QFile::link(site, linked));
    control->pasted.clear();
    dialogs.files = {pick(linked + QStringLiteral("/a.wav"))};
    form->mnuInsVideos_Click(2);
    EXPECT_EQ(bytesOf(site + QStringLiteral("/a.wav")), QByteArray("new sound"));
    EXPECT_EQ(control->pasted,
              QStringList{QStringLiteral("<embed src=\"a.wavCLASSE2147418113\" width=\"235\" height=\"235\" border=\"1\" "
                                         "align=\"middle\" hidden=\"false\" controls=\"smallconsole\" loop=\"false\" "
                                         "autostart=\"true\">\r\n</embed>\r\n")});
    EXPECT_TRUE(boxes.shown.isEmpty());

    // A name that could end the attribute is written as references.
    write(elsewhere + QStringLiteral("/x&<y>\"z.avi"), "video");
    control->pasted.clear();
    // The name x&<y>"z.avi holds four characters with a meaning in HTML. In the markup they become
    // &amp;, &lt;, &gt; and &quot;. A file system that allows these characters in names is needed,
    // as on Linux.
    dialogs.files = {pick(elsewhere + QStringLiteral("/x&<y>\"z.avi"))};
    form->mnuInsVideos_Click(1);
    EXPECT_EQ(control->pasted,
              QStringList{QStringLiteral("<p><img dynsrc=\"x&amp;&lt;y&gt;&quot;z.avi\" start=\"fileopen\" ></p>")});
    // The escaping applies to the markup alone, and the copied file keeps its raw name. A browser
    // turns the references back into that same name when it reads the attribute.
    EXPECT_TRUE(QFile::exists(site + QStringLiteral("/x&<y>\"z.avi")));
}

TEST_F(InsertTest, AppletNamesAndTheDialogItKeeps)
{
    loadPage();
    const QString classes = dir.filePath(QStringLiteral("classes"));
    write(classes + QStringLiteral("/Clock.class"), "c");
    write(classes + QStringLiteral("/Clock.cls"), "c");
    // The code attribute keeps the full file name, while the name attribute loses a .class ending
    // and no other. Clock.class is named Clock, but Clock.cls stays Clock.cls.
    struct Row {
        const char* file;
        const char* code;
        const char* name;
    };
    for (const Row& row : {Row{"Clock.class", "Clock.class", "Clock"}, Row{"Clock.cls", "Clock.cls", "Clock.cls"}}) {
        SCOPED_TRACE(row.file);
        control->pasted.clear();
        dialogs.files = {pick(classes + u'/' + QLatin1String(row.file))};
        form->mnuInsApplet_Click();
        // The three values are passed in one call, so they are put in together and a percent sign
        // in a file name could not be taken for a later placeholder.
        EXPECT_EQ(control->pasted, QStringList{QStringLiteral("<applet width=300 height=300 alt=\"MISSING FILE: %1\" code=\"%2\" "
                                                              "name=\"%3\" CODEBASE=InsertURL align=\"middle\" >\r\n</applet>")
                                                   .arg(QLatin1String(row.file), QLatin1String(row.code),
                                                        QLatin1String(row.name))});
        EXPECT_TRUE(QFile::exists(site + u'/' + QLatin1String(row.file)));
    }
    // This is a reference into the request list, so it is good only until another dialog is
    // recorded. The sound command below appends a request, which is why the checks after it call
    // last() again instead of using this name.
    const platform::FileDialogRequest& applet = dialogs.fileRequests.last();
    EXPECT_EQ(applet.filter, QStringLiteral("Java Aplet |*.class;*.cls"));
    EXPECT_EQ(QDir::cleanPath(applet.initialFolder), QDir::cleanPath(root + QStringLiteral("/Database")));
    // The applet keeps the dialog's last name; sound and video clear it first.
    EXPECT_EQ(applet.fileName, classes + QStringLiteral("/Clock.class"));
    // The two names differ because the request was recorded before its answer came. The second
    // request carried the first pick, Clock.class, and the dialog object has since taken over the
    // second pick, Clock.cls.
    EXPECT_EQ(form->commonDialog1().fileName, classes + QStringLiteral("/Clock.cls"));
    // A cancelled answer is enough here, as the request is logged before the answer is taken.
    dialogs.files = {std::nullopt};
    form->mnuInsSounds_Click(1);
    EXPECT_EQ(dialogs.fileRequests.last().fileName, QString());
    EXPECT_EQ(dialogs.fileRequests.last().filter, QStringLiteral("Sounds |*.mid; *.wav; *.mp3; *.wma; *.asf; *.aif; *.snd"));
}

TEST_F(InsertTest, CancelledPicksInsertAndShowNothingAndAFailedCopyIsReportedAfterTheInsert)
{
    loadPage();
    Boxes boxes;
    // The commands are wrapped in functions so that one loop can run them all. Seven commands with
    // two kinds of answer make fourteen runs, and none of them may leave a trace in the control or
    // show a box.
    const std::function<void()> commands[] = {
        [&] { form->mnuInsApplet_Click(); },       [&] { form->mnuInsSounds_Click(1); },
        [&] { form->mnuInsVideos_Click(2); },      [&] { form->mnuInsertDatadase_Click(); },
        [&] { form->mnuInserLink_Click(); },       [&] { form->mnuInsertMy_Click(); },
        [&] { form->mnuInsertFavorites_Click(); },
    };
    for (const auto& command : commands) {
        // The first run is cancelled and the second returns a choice with an empty path. Both have
        // to end the command before anything is copied or inserted.
        dialogs.files = {std::nullopt};
        command();
        dialogs.files = {pick(QString())};
        command();
    }
    EXPECT_TRUE(dialogs.files.isEmpty());
    EXPECT_TRUE(control->pasted.isEmpty());
    EXPECT_TRUE(control->commands.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());

    // A file that cannot be copied: the element is inserted, then the failure shown.
    dialogs.files = {pick(dir.filePath(QStringLiteral("gone/a.wav")))};
    // The folder "gone" is not created, so there is nothing to copy. The insert is kept all the
    // same, and the box title names the command that failed.
    form->mnuInsSounds_Click(1);
    EXPECT_EQ(control->pasted.size(), 1);
    EXPECT_EQ(boxes.titles(), QStringList{QStringLiteral("Quarn Web Edit: mnuInsSounds_Click")});
}

TEST_F(InsertTest, FilePickingNeedsASavedPage)
{
    Boxes boxes;
    // No page is loaded in this part, so each command first shows its message and then a save
    // dialog. Cancelling that dialog has to end the command, otherwise it would open a file dialog
    // of its own and find the queue empty.
    dialogs.files = {std::nullopt, std::nullopt, std::nullopt}; // each save as is cancelled
    form->mnuInsApplet_Click();
    form->mnuInserLink_Click();
    form->mnuInsertPicture_Click();
    EXPECT_EQ(boxes.titles(), QStringList(3, QStringLiteral("Saving this Document v1.04")));
    EXPECT_TRUE(dialogs.files.isEmpty());
    EXPECT_TRUE(control->commands.isEmpty());
    EXPECT_TRUE(control->pasted.isEmpty());

    loadPage();
    form->mnuInsertPicture_Click();
    // With a saved page the picture command opens no dialog through the form. It passes 5017 with
    // the prompt option to the control and leaves the asking to it.
    ASSERT_EQ(control->commands.size(), 1);
    EXPECT_EQ(control->commands[0].id, 5017);
    EXPECT_EQ(control->commands[0].option, EditControl::kPrompt);
}

// ---------------------------------------------------------------- examples and web models

TEST_F(InsertTest, ExamplesComeFromTheJavaFolderOfTheSuiteRoot)
{
    const QString java = root + QStringLiteral("/Database/Java/");
    write(java + QStringLiteral("MSCalendar.jsc"), "<b>calendar</b>");
    write(java + QStringLiteral("Excel.jsc"), "x"); // one character: nothing
    // One character is inserted here, while the one-character file of the numbered examples is
    // ignored. The lower limit on length therefore belongs to mnuInsAX1_Click and not to this
    // command.
    write(java + QStringLiteral("Calculator.jsc"), "c");
    // The length is given because the bytes contain a NUL. Without it the array would end after
    // "bin" and pass as ordinary text.
    write(java + QStringLiteral("MSGraph.jsc"), QByteArray("bin\0ary", 7));
    Boxes boxes;
    form->mnuInsAX1_Click(1);
    form->mnuInsAX1_Click(2);
    form->mnuInsAX1_Click(4); // missing
    form->mnuDropDown_Click(); // missing: the empty text inserts nothing
    form->mnuJavaCalculator_Click();
    EXPECT_EQ(control->pasted, (QStringList{QStringLiteral("<b>calendar</b>"), QStringLiteral("c")}));
    EXPECT_TRUE(boxes.shown.isEmpty());

    // Number 3 reads the file with the NUL in it. It is refused with a message, and the paste
    // count stays at the two entries from before.
    form->mnuInsAX1_Click(3);
    EXPECT_EQ(control->pasted.size(), 2);
    ASSERT_EQ(boxes.shown.size(), 1);
    // Title and text are compared by their beginning alone, so the test does not depend on what
    // follows.
    EXPECT_TRUE(boxes.shown[0].first.startsWith(QStringLiteral("DeActivate UI Objrct error ")));
    EXPECT_TRUE(boxes.shown[0].second.startsWith(QStringLiteral("DeActivate UI Objrct: ")));
    // The page's own text buffer is not the example's.
    EXPECT_FALSE(form->richTxtBox.Text.contains(QStringLiteral("calendar")));
}

TEST_F(InsertTest, WebModelsInsertTextRichTextAsPlainAndRefuseTheRest)
{
    const QString models = root + QStringLiteral("/Database/");
    write(models + QStringLiteral("plain.jsc"), "<p>model</p>\r\n<i>two</i>");
    // The extension says HTML but the content is rich text, so the choice has to be made from the
    // content. The bold group loses its formatting and the paragraph mark becomes a line break,
    // which gives "bold", CR LF, "second".
    write(models + QStringLiteral("rich.htm"), "{\\rtf1\\ansi {\\b bold}\\par second}");
    write(models + QStringLiteral("binary.htm"), QByteArray("<p>\0</p>", 8));
    Boxes boxes;
    // The first pick answers the toolbar button and the other three answer the direct calls, in
    // this order.
    dialogs.files = {pick(models + QStringLiteral("plain.jsc")), pick(models + QStringLiteral("rich.htm")),
                     pick(models + QStringLiteral("binary.htm")), pick(models + QStringLiteral("missing.htm"))};
    child<QToolButton>("cmdData")->click();
    form->mnuInsertDatadase_Click();
    form->mnuInsertDatadase_Click();
    form->mnuInsertDatadase_Click();
    EXPECT_EQ(control->pasted, (QStringList{QStringLiteral("<p>model</p>\r\n<i>two</i>"), QStringLiteral("bold\r\nsecond")}));
    // The two boxes belong to the binary and the missing model. A missing model is reported,
    // whereas a missing example in the test above is passed over silently.
    EXPECT_EQ(boxes.titles(), QStringList(2, QStringLiteral("InsertDatadase_Click")));
    const platform::FileDialogRequest& request = dialogs.fileRequests.first();
    EXPECT_EQ(request.filter, QStringLiteral("Internet Files(*.html,*.htm,*.js)|*.htm*;*.jsc;*.vbc;*.js|(*.jsc)|*.jsc"));
    EXPECT_EQ(QDir::cleanPath(request.initialFolder), QDir::cleanPath(models));
    EXPECT_EQ(request.fileName, QString());
}

TEST_F(InsertTest, AWebModelThatIsAPipeADeviceOrAFolderIsRefusedAtOnce)
{
    const QString models = root + QStringLiteral("/Database/");
    // The folder has to exist before the pipe can be made in it, and no file is written here that
    // would create it along the way.
    QDir().mkpath(models);
    // Opening a named pipe for reading waits until some process opens it for writing. No one
    // writes to this one, so a command that simply opened the file would hang.
    testenv::UnwrittenPipe pipe(models + QStringLiteral("pipe.htm"));
    ASSERT_TRUE(pipe.made());
    for (const QString& special : testenv::notRegularFiles(models, QStringLiteral("model.htm"), pipe)) {
        SCOPED_TRACE(special.toStdString());
        // A new object for each path starts with an empty list, so exactly one title is expected
        // every time round.
        Boxes boxes;
        dialogs.files = {pick(special)};
        // The command runs inside the pipe helper, which reports whether it ended by itself. The
        // refusal therefore has to come from looking at the kind of file before trying to read it.
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] { form->mnuInsertDatadase_Click(); }));
        EXPECT_TRUE(control->pasted.isEmpty());
        ASSERT_EQ(boxes.titles(), QStringList{QStringLiteral("InsertDatadase_Click")});
        EXPECT_TRUE(boxes.shown.first().second.contains(QStringLiteral("not a regular file")))
            << boxes.shown.first().second.toStdString();
    }
}

TEST_F(InsertTest, TextBoundForThePageIsRefusedWhenNotTextOrTooLarge)
{
    // The result is the reason for refusing, and an empty string means the text is accepted.
    EXPECT_EQ(InsertSnippets::refusalOf(QByteArray("plain <b>text</b>")), QString());
    // The filler takes up the probe exactly, so the NUL added next sits at index kTextProbe, the
    // first byte that is not looked at.
    QByteArray late(InsertSnippets::kTextProbe, 'a');
    late.append('\0'); // past the probe: still text
    EXPECT_EQ(InsertSnippets::refusalOf(late), QString());
    EXPECT_FALSE(InsertSnippets::refusalOf(QByteArray("a\0b", 3)).isEmpty());
    // The limit itself is still accepted. kMaxPageText bytes pass, and one byte more is refused.
    EXPECT_FALSE(InsertSnippets::refusalOf(QByteArray(InsertSnippets::kMaxPageText + 1, 'a')).isEmpty());
    EXPECT_EQ(InsertSnippets::refusalOf(QByteArray(InsertSnippets::kMaxPageText, 'a')), QString());

    Boxes boxes;
    // The NUL is added as a character of its own between two strings. Clipboard text has to be
    // held to the same rule as files, and nothing of it may reach the page.
    QApplication::clipboard()->setText(QString(QStringLiteral("a")) + QChar(u'\0') + QStringLiteral("b"));
    form->HTMLInsertCLIP_Click();
    EXPECT_TRUE(control->pasted.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].first.startsWith(QStringLiteral("DeActivate UI Objrct error ")));
}

// ---------------------------------------------------------------- hyperlinks

TEST_F(InsertTest, ShortcutLinksTakeTheAddressAndCopyNothing)
{
    const QString links = root + QStringLiteral("/Links");
    const QString favourites = root + QStringLiteral("/Favorites");
    write(links + QStringLiteral("/Suite.URL"), "[InternetShortcut]\r\nURL=http://velmora.example/a,b\r\n");
    // This file differs from the usual form, with a blank before the section name, another section
    // and BASEURL as the key. The address still has to be found in it.
    write(favourites + QStringLiteral("/fav.url"), " [Default]\r\nBASEURL=https://fav.example/\r\n");
    Boxes boxes;

    // The reported state of 5016 decides the route. Enabled sends the address to the control as a
    // command without a prompt, and disabled leads to a message or a new paragraph, as tested
    // below.
    control->statuses.insert(5016, EditControl::kEnabled);
    dialogs.files = {pick(links + QStringLiteral("/Suite.URL")), pick(favourites + QStringLiteral("/fav.url"))};
    // No page was loaded. That is fine for shortcuts, since their address is linked and no file
    // has to be copied next to the page.
    form->mnuInsertMy_Click();
    form->mnuInsertFavorites_Click();
    ASSERT_EQ(control->commands.size(), 2);
    for (const FakeEditControl::Command& c : control->commands) {
        EXPECT_EQ(c.id, 5016);
        EXPECT_EQ(c.option, EditControl::kDontPrompt);
    }
    // An address has no folder: it is linked whole.
    EXPECT_EQ(control->commands[0].value.toString(), QStringLiteral("http://velmora.example/a,b"));
    EXPECT_EQ(control->commands[1].value.toString(), QStringLiteral("https://fav.example/"));
    // The dialog is opened with a pattern as its file name, which points it at the folder and
    // narrows the list to shortcuts at once.
    EXPECT_EQ(dialogs.fileRequests[0].fileName, links + QStringLiteral("/*.URL"));
    EXPECT_EQ(dialogs.fileRequests[1].fileName, favourites + QStringLiteral("/*.URL"));
    EXPECT_EQ(dialogs.fileRequests[0].filter, QStringLiteral("URL Files|*.URL|Text Files|*.URL|URL Files|*.URL"));

    // The link command unavailable: refused on some elements, a new paragraph elsewhere.
    control->statuses.insert(5016, EditControl::kDisabled);
    struct Row {
        const char* tag;
        const char* message; // nullptr: the paragraph
    };
    const Row rows[] = {
        {"TABLE", "You cant Put Hyperlink on this Table, mark a object in the table. "},
        {"BUTTON", "You cant Put Hyperlink on this Button , Use code to do that "},
        {"HR", "You cant Put Hyperlink on this <HR> Object Unmark object. "},
        {"P", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        boxes.shown.clear();
        control->pasted.clear();
        // The form takes the name of the selected element from the tooltip of its status bar, so
        // setting it here stands in for a selection in the page.
        form->statusBar()->setToolTip(QString::fromLatin1(row.tag));
        dialogs.files = {pick(links + QStringLiteral("/Suite.URL"))};
        form->mnuInsertMy_Click();
        if (row.message) {
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown[0].first, QStringLiteral("Quarn Web Edit"));
            EXPECT_EQ(boxes.shown[0].second, QString::fromLatin1(row.message));
            EXPECT_TRUE(control->pasted.isEmpty());
        } else {
            EXPECT_TRUE(boxes.shown.isEmpty());
            // The address is used twice, as the target and as the visible text, because there is
            // no selection that could serve as the text.
            EXPECT_EQ(control->pasted, QStringList{QStringLiteral("<p><a href=\"http://velmora.example/a,b\"> "
                                                                  "http://velmora.example/a,b</a></p>")});
        }
    }
}

TEST_F(InsertTest, FileLinksCopyFromElsewhereOnly)
{
    loadPage();
    control->statuses.insert(5016, EditControl::kEnabled);
    const QString other = dir.filePath(QStringLiteral("other"));
    write(other + QStringLiteral("/doc.pdf"), "pdf");
    write(site + QStringLiteral("/here.txt"), "here");
    // The first file lies outside the page's folder and has to be copied, the second is already
    // beside the page, and the third dialog is cancelled.
    dialogs.files = {pick(other + QStringLiteral("/doc.pdf")), pick(site + QStringLiteral("/here.txt")), std::nullopt};
    form->mnuInserLink_Click();
    form->mnuInserLink_Click();
    // A cancel after an earlier choice inserts nothing.
    form->mnuInserLink_Click();
    EXPECT_EQ(bytesOf(site + QStringLiteral("/doc.pdf")), QByteArray("pdf"));
    ASSERT_EQ(control->commands.size(), 2);
    // Both links are bare names, since both files are in the page's folder by the time the link is
    // made.
    EXPECT_EQ(control->commands[0].value.toString(), QStringLiteral("doc.pdf"));
    EXPECT_EQ(control->commands[1].value.toString(), QStringLiteral("here.txt"));
    // The file name is empty even after two earlier picks. The link command clears it before
    // opening the dialog, unlike the applet command, so a cancel cannot fall back on the previous
    // file.
    EXPECT_EQ(dialogs.fileRequests[2].fileName, QString());
    EXPECT_EQ(dialogs.fileRequests[0].initialFolder, site + u'/');

    control->commands.clear();
    // Here the link command is sent with the prompt option and without a picked file, so the
    // control asks for the address itself. The clear command sends 5050 with the default option.
    form->mnuInserAnvor_Click(1);
    form->mnuInsClear_Click();
    ASSERT_EQ(control->commands.size(), 2);
    EXPECT_EQ(std::make_pair(control->commands[0].id, control->commands[0].option), std::make_pair(5016, EditControl::kPrompt));
    EXPECT_EQ(std::make_pair(control->commands[1].id, control->commands[1].option), std::make_pair(5050, EditControl::kDefault));
}

// ---------------------------------------------------------------- date and symbols

TEST_F(InsertTest, SymbolsAndDateWriteIntoThePage)
{
    auto* fonts = child<QComboBox>("FontCombo");
    // The text in the font box counts as the page's current font, and the symbol window's font is
    // compared with it below. It is typed in, so no such font has to be installed.
    fonts->setEditText(QStringLiteral("PageFont"));
    form->mnuInsSymbol_Click();
    auto* symbols = form->findChild<frmSymbols*>();
    ASSERT_NE(symbols, nullptr);
    EXPECT_TRUE(symbols->isVisible());
    EXPECT_EQ(symbols->property("Tag").toString(), QStringLiteral("MainForm"));

    struct Row {
        QString font;
        QString expected;
    };
    // A symbol in the page's own font goes in as the bare character. One from another font is
    // wrapped in a FONT element, as it would otherwise be shown in the wrong face.
    for (const Row& row : {Row{QStringLiteral("PageFont"), QStringLiteral("\u00a9")},
                           Row{QStringLiteral("Other"), QStringLiteral("<FONT face=\"Other\">\u00a9</FONT>")}}) {
        SCOPED_TRACE(row.font.toStdString());
        // The window is opened and looked up again in each round, because a pointer from an
        // earlier round may belong to a window that has been deleted.
        form->mnuInsSymbol_Click();
        symbols = form->findChild<frmSymbols*>();
        ASSERT_NE(symbols, nullptr);
        symbols->cboFonts()->addItem(row.font);
        // The new entry was added at the end, so the last index selects it even if the box already
        // lists installed fonts.
        symbols->cboFonts()->setCurrentIndex(symbols->cboFonts()->count() - 1);
        symbols->txtInsert()->setText(QStringLiteral("\u00a9"));
        control->pasted.clear();
        symbols->cmdInsert_Click();
        EXPECT_EQ(control->pasted, QStringList{row.expected});
        // Deferred deletes are not carried out by simply going on in the test. Sending them here
        // removes a window that is waiting for deletion, so the next lookup cannot find the old
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    form->mnuInsDate_Click();
    auto* date = form->findChild<Form3*>();
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->property("Tag").toString(), QStringLiteral("MainForm"));
    ASSERT_GT(date->lstDates()->count(), 0);
    // The row is made both current and selected, so the window finds it whichever of the two it
    // reads.
    date->lstDates()->setCurrentRow(0);
    date->lstDates()->item(0)->setSelected(true);
    // The text is read from the list rather than written into the test, so the result does not
    // depend on the day or the locale. It is copied before the insert, which may close the window.
    const QString chosen = date->lstDates()->item(0)->text();
    control->pasted.clear();
    date->cmdInsert_Click();
    EXPECT_EQ(control->pasted, QStringList{chosen});
}

// ---------------------------------------------------------------- colours

TEST_F(InsertTest, TextColoursSetTheSelectionAndTheirButton)
{
    auto* fore = child("cmdColor1");
    auto* back = child("cmdColor2");
    fore->setProperty("Tag", QStringLiteral("#123456"));
    fore->setToolTip(QStringLiteral("#123456"));

    // The dialog's numbers hold blue in the high byte and red in the low byte. 0xFF0000 therefore
    // becomes #0000FF, and 0x0000FF becomes #FF0000. The first answer is a cancel, which must
    // leave the button as it was.
    dialogs.colours = {std::nullopt, 0xFF0000, 0x0000FF};
    form->mnuFormatColor_Click(); // cancelled
    EXPECT_EQ(fore->property("Tag").toString(), QStringLiteral("#123456"));
    EXPECT_EQ(fore->toolTip(), QStringLiteral("#123456"));
    EXPECT_TRUE(control->commands.isEmpty());

    form->mnuFormatBack_Click(); // pure blue
    ASSERT_EQ(control->commands.size(), 1);
    EXPECT_EQ(control->commands[0].id, 5042);
    EXPECT_EQ(control->commands[0].option, EditControl::kDontPrompt);
    EXPECT_EQ(control->commands[0].value.toString(), QStringLiteral("#0000FF"));
    EXPECT_EQ(back->property("Tag").toString(), QStringLiteral("#0000FF"));
    EXPECT_EQ(back->toolTip(), QStringLiteral("#0000FF"));
    // The button keeps the colour in two forms. Tag and tooltip hold the HTML text, and BackColor
    // holds the dialog's number unchanged.
    EXPECT_EQ(back->property("BackColor").toInt(), 0xFF0000);

    form->mnuFormatColor_Click(); // pure red
    EXPECT_EQ(control->commands[1].id, 5046);
    EXPECT_EQ(fore->property("Tag").toString(), QStringLiteral("#FF0000"));
    // The buttons' colours reach the snippets.
    control->pasted.clear();
    // The button snippet takes its background from the second colour button, so the blue picked
    // above has to appear in it.
    form->InsertButton_Click();
    ASSERT_EQ(control->pasted.size(), 1);
    EXPECT_TRUE(control->pasted[0].contains(QStringLiteral("BACKGROUND-COLOR: #0000FF")));
}

TEST_F(InsertTest, PageColoursStartFromTheirOwnColourAndMarkThePageChanged)
{
    struct Row {
        const char* item;
        const char* property;
        std::int32_t initial;
    };
    // The starting colours use the dialog's byte order. 16777215 is white, 16711680 is blue and
    // 255 is red. The last two rows colour the selection and not the page, so they name no page
    // property.
    const Row rows[] = {
        {"mnuFormatBackground", "bgColor", 16777215}, {"mnuFormatForground", "fgColor", 0},
        {"mnuFormatLinks", "linkColor", 16711680},    {"mnuFormatVLinks", "vlinkColor", 255},
        {"mnuFormatALinks", "alinkColor", 255},       {"mnuFormatColor", nullptr, 0},
        {"mnuFormatBack", nullptr, 16777215},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        control->colours.clear();
        control->dirty = false;
        // Another colour chosen last time never carries over.
        dialogs.colours = {0x336699};
        child<QAction>(row.item)->trigger();
        ASSERT_EQ(dialogs.colourRequests.size(), 1);
        // Each row answers with the same colour, so a command that began with the last choice
        // would show that colour here from the second row on.
        EXPECT_EQ(dialogs.colourRequests[0].colour, row.initial);
        EXPECT_TRUE(dialogs.colourRequests[0].fullOpen);
        dialogs.colourRequests.clear();
        if (row.property) {
            // 0x336699 has 33 for blue, 66 for green and 99 for red, which written in HTML order
            // gives #996633. The whole table is compared, so setting a second property by mistake
            // would fail as well.
            EXPECT_EQ(control->colours, (QHash<QString, QString>{{QString::fromLatin1(row.property), QStringLiteral("#996633")}}));
            EXPECT_TRUE(control->IsDirty().value);
        }
    }

    // Links, then a cancelled visited-links colour: only the links change.
    control->colours.clear();
    dialogs.colours = {0x00FF00, std::nullopt};
    // Both answers are queued up front. The first command takes the green, and the second gets the
    // cancel and must not reuse the colour just chosen.
    form->mnuFormatLinks_Click();
    form->mnuFormatVLinks_Click();
    EXPECT_EQ(control->colours, (QHash<QString, QString>{{QStringLiteral("linkColor"), QStringLiteral("#00FF00")}}));
}

TEST_F(InsertTest, FixedBackgroundTogglesTheBodyAttribute)
{
    QAction* fix = child<QAction>("mnuFormatPictureFix");
    ASSERT_NE(fix, nullptr);
    control->body.insert(QStringLiteral("bgProperties"), QStringLiteral("fixed")); // as loaded
    EXPECT_FALSE(fix->isChecked());
    // The menu item starts unchecked although the page already has the attribute, so the first
    // click turns the setting on and leaves the value as it is. One click has to flip the mark
    // exactly once, as a second flip would bring it back to unchecked.
    fix->trigger();
    EXPECT_TRUE(fix->isChecked());
    EXPECT_EQ(control->body.value(QStringLiteral("bgProperties")), QStringLiteral("fixed"));
    // Calling the handler directly has to flip the mark too. Switching off removes the attribute
    // altogether instead of setting it to an empty value.
    form->mnuFormatPictureFix_Click();
    EXPECT_FALSE(fix->isChecked());
    EXPECT_FALSE(control->body.contains(QStringLiteral("bgProperties")));
}

TEST_F(InsertTest, ButtonsAndTheToolbarRunTheirCommands)
{
    struct Row {
        std::function<void()> press;
        int command;
    };
    // Two buttons, the toolbar action and a toolbar menu entry lead to the same two commands, 5046
    // for the text colour and 5042 for its background. Each press uses up one queued colour.
    const Row rows[] = {
        {[&] { child("Command4")->click(); }, 5046},
        {[&] { child("Command5")->click(); }, 5042},
        {[&] { form->toolbarButton(QStringLiteral("Color"))->trigger(); }, 5046},
        {[&] { form->Toolbar1_ButtonMenuClick(QStringLiteral("Color2")); }, 5042},
    };
    for (const Row& row : rows) {
        control->commands.clear();
        dialogs.colours = {0x010203};
        row.press();
        ASSERT_EQ(control->commands.size(), 1);
        EXPECT_EQ(control->commands[0].id, row.command);
    }
    dialogs.colours = {0x010203};
    form->Toolbar1_ButtonMenuClick(QStringLiteral("Color3"));
    // Color3 belongs to the links and changes the page's own colour instead of sending a command
    // for the selection. 0x010203 is written as #030201, with red and blue changed round.
    EXPECT_EQ(control->colours.value(QStringLiteral("linkColor")), QStringLiteral("#030201"));
    EXPECT_TRUE(form->toolbarButton(QStringLiteral("Color"))->isEnabled());

    // The source button opens the source view of a saved page.
    loadPage();
    // The source view is opened for a page with a file, which is why the page is loaded first.
    // Without one the form might ask to save.
    child("cmdCode")->click();
    EXPECT_EQ(form->Tag, QStringLiteral("Edit"));
    EXPECT_TRUE(form->codeEditor()->isVisible());
    // No stored language: index 1, which the window stores from then on.
    EXPECT_EQ(settings.intValue(codeview::htmlEditorProfile().settingsApplication, QStringLiteral("Settings"),
                                QStringLiteral("Language"), -1),
              1);
}

// ---------------------------------------------------------------- the web-engine control

namespace {

// The wait ends when the condition holds, not at the first signal, because a load that was already
// under way can complete before the wanted one.
template <typename Condition>
bool waitForPage(EditControl* control, Condition done)
{
    QSignalSpy completes(control, &EditControl::DocumentComplete);
    // At most four completions are awaited, with up to a minute for each. A timeout ends the loop
    // early, but the condition is tested once more on return, so its result decides.
    for (int i = 0; i < 4 && !done(); ++i) {
        if (!completes.wait(60000))
            break;
    }
    return done();
}

// A page file with a paragraph, and a picture beside it, shown in a real control.
void openPictureFolder(DhtmlEditControl& control, const QTemporaryDir& dir, const QString& path)
{
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), "<!DOCTYPE html><html><head><title>T</title></head><body><p id=a>One</p></body></html>"));
    // The content is not a real picture. The tests look at the name and the markup, so the file
    // just has to exist.
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(dir.filePath(QStringLiteral("pic.png"))), "png"));
    QWidget* view = control.widget();
    view->resize(400, 300);
    view->show();
    ASSERT_FALSE(control.LoadDocument(path).failed());
    ASSERT_TRUE(waitForPage(&control, [&] { return control.CurrentDocumentPath().value == path; }));
}

} // namespace

TEST(InsertIntoRealPage, PictureDialogAndPageColoursChangeThePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.html"));
    DhtmlEditControl control;
    openPictureFolder(control, dir, path);
    // A failed assertion inside a helper returns from the helper alone. This check stops the test
    // too, which would otherwise go on without a loaded page.
    if (testing::Test::HasFatalFailure())
        return;
    ASSERT_FALSE(control.IsDirty().value);

    // The page colour counts as a change at once.
    ASSERT_FALSE(control.SetDocumentColor(QStringLiteral("linkColor"), QStringLiteral("#00FF00")).failed());
    EXPECT_TRUE(control.IsDirty().value);

    // The picture dialog's answer becomes attributes, never markup.
    control.edit()->setPrompt([&](int id, QVariant* answer) {
        // This function takes the place of the picture box. It fills in the answer as a map of
        // attributes, and returning true accepts it.
        EXPECT_EQ(id, 5017);
        *answer = QVariantMap{{QStringLiteral("src"), platform::ImageDialog::sourceFor(dir.filePath(QStringLiteral("pic.png")), dir.path())},
                              {QStringLiteral("alt"), QStringLiteral("a \"quoted\" <b>text</b>")}};
        return true;
    });
    // A caret at the start of the paragraph; a get command takes the new state.
    QEventLoop loop;
    // The script call returns at once and its result arrives later through the event loop. The
    // local loop waits for that callback, so the caret is in place before the next command runs.
    control.edit()->view()->page()->runJavaScript(
        QStringLiteral("(function(){var r=document.createRange();r.setStart(document.querySelector('#a').firstChild,0);"
                       "r.collapse(true);var s=getSelection();s.removeAllRanges();s.addRange(r);})()"),
        QWebEngineScript::ApplicationWorld, [&](const QVariant&) { loop.quit(); });
    loop.exec();
    ASSERT_TRUE(control.ExecCommand(5012, EditControl::kDontPrompt).ok());
    // The picture command is enabled only as far as the control knows of a caret, so this confirms
    // that the new selection has arrived before the insert is tried.
    EXPECT_EQ(control.QueryStatus(5017).value, EditControl::kEnabled);
    const EditControl::Result<QVariant> done = control.ExecCommand(5017, EditControl::kPrompt);
    EXPECT_TRUE(done.ok()) << done.error.description.toStdString();
    const QString html = control.DocumentHTML().value;
    // The serialiser leaves < and > as they are inside an attribute value.
    EXPECT_TRUE(html.contains(QStringLiteral("<p id=\"a\"><img src=\"pic.png\" alt=\"a &quot;quoted&quot; <b>text</b>\">One</p>")))
        << html.toStdString();

    // Returning false counts as a cancelled box. The control reports that as error 32755 rather
    // than as success with nothing inserted.
    control.edit()->setPrompt([](int, QVariant*) { return false; });
    EXPECT_EQ(control.ExecCommand(5017, EditControl::kPrompt).error.number, 32755u);
}

TEST(ImageDialog, SourceForNamesFilesBesideThePageBareAndOthersAsFileUrls)
{
    QTemporaryDir dir;
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(dir.filePath(QStringLiteral("a.png"))), "p"));
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(dir.filePath(QStringLiteral("sub/b c.png"))), "p"));
    EXPECT_EQ(platform::ImageDialog::sourceFor(dir.filePath(QStringLiteral("a.png")), dir.path()), QStringLiteral("a.png"));
    // A file in a folder below the page is not shortened to a relative path. It becomes a full
    // file address, encoded so that the blank in "b c.png" is written as %20.
    EXPECT_EQ(platform::ImageDialog::sourceFor(dir.filePath(QStringLiteral("sub/b c.png")), dir.path()),
              QUrl::fromLocalFile(dir.filePath(QStringLiteral("sub/b c.png"))).toString(QUrl::FullyEncoded));
    // Text that is already an address is kept, without the blanks around it. A relative name, as
    // in the last check, comes back unchanged.
    EXPECT_EQ(platform::ImageDialog::sourceFor(QStringLiteral(" http://velmora.example/p.png "), dir.path()),
              QStringLiteral("http://velmora.example/p.png"));
    EXPECT_EQ(platform::ImageDialog::sourceFor(QStringLiteral("relative.png"), dir.path()), QStringLiteral("relative.png"));
}

// The real picture box of the control, on a page with a file: its caption takes Alt+P
// to the box (it showed "&Picture source:" as written), Browse starts in the page's
// folder (it started in the working folder), and the file picked there goes in by its
// bare name.
TEST(InsertIntoRealPage, ThePictureBoxBrowsesFromThePagesFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.html"));
    DhtmlEditControl control;
    openPictureFolder(control, dir, path);
    if (testing::Test::HasFatalFailure())
        return;

    QString browsedFrom;
    bool captionTookTheKey = false;
    bool answered = false;
    bool dialogActive = false;
    // The command further down does not return until the picture box is closed. The timer keeps
    // firing in the box's own event loop, so that is where the box can be operated from.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<platform::ImageDialog*>(QApplication::activeModalWidget());
        // Waiting for the window and sending input both process events, so the timer can fire
        // again while this function is still at work. The flag is set before any of that and turns
        // such a second call away.
        if (!dialog || answered)
            return;
        answered = true;
        // A mnemonic reaches only the active window: on a busy machine the box
        // becomes active a moment after it shows.
        dialog->activateWindow();
        dialogActive = QTest::qWaitForWindowActive(dialog, 30000);
        // The focus is first put in the other box. Finding it in the source box afterwards then
        // shows that the key moved it there, and not that it had been there from the start.
        dialog->altBox()->setFocus();
        QTest::keyClick(dialog, Qt::Key_P, Qt::AltModifier);
        captionTookTheKey = dialog->focusWidget() == dialog->sourceBox();
        // The picker takes the place of the file dialog. It notes the folder it was asked to start
        // in and returns the picture beside the page.
        dialog->setPicker([&](QWidget*, const QString& folder) {
            browsedFrom = folder;
            return dir.filePath(QStringLiteral("pic.png"));
        });
        // Browse has to come before OK, because it fills in the source that OK then accepts and
        // the insert uses.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdBrowse")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    poll.start();
    // This call blocks while the box is open, and the timer function does its work during that
    // time. The variables it fills are therefore read only after this line.
    const EditControl::Result<QVariant> done = control.ExecCommand(5017, EditControl::kPrompt);
    poll.stop();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(done.ok()) << done.error.description.toStdString();
    EXPECT_TRUE(dialogActive) << "the picture box never became the active window, so no mnemonic could reach it";
    EXPECT_TRUE(captionTookTheKey) << "Alt+P did not reach the picture source box";
    // Both paths are cleaned first, so a trailing slash in one of them makes no difference.
    EXPECT_EQ(QDir::cleanPath(browsedFrom), QDir::cleanPath(QFileInfo(path).absolutePath()));
    // The description box was left empty, and the element then carries no alt attribute at all.
    EXPECT_TRUE(control.DocumentHTML().value.contains(QStringLiteral("<img src=\"pic.png\">")))
        << control.DocumentHTML().value.toStdString();
}
