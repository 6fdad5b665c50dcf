/*
 * Checks the decisions made about a document from its path or caption: how to open it, whether it
 * has a file yet, in which format and under which name it is saved, and whether unsaved changes
 * allow the program to go on. Most tests walk a table of inputs and expected results, with a trace
 * naming the row, so one failing row doesn't hide the rest. The last test works on real files
 * instead, asking about a name that switches between an oversized text and a pipe while it is
 * being read.
 */
#include "shell/document/documentfiles.h"

#include "tests/support/nameswapper.h"
#include "tests/support/unwrittenpipe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace F = shell::DocumentFiles;
using F::OpenAction;

// The choice compares the last three characters without regard to case and needs no dot. So
// "letter.docx" ends in "ocx" and is Other, "photo.jpeg" ends in "peg" and is Other too, while
// "xhtml" ends in "tml" and opens as Html just like "notes.html".
TEST(DocumentFiles, OpenActionByTheLastThreeCharacters)
{
    struct Row {
        const char* path;
        OpenAction action;
    };
    const Row rows[] = {
        {"/d/letter.doc", OpenAction::WordDocument}, {"/d/LETTER.DOC", OpenAction::WordDocument},
        {"/d/letter.docx", OpenAction::Other},       {"/d/a.jpg", OpenAction::Picture},
        {"/d/a.BMP", OpenAction::Picture},           {"/d/a.gif", OpenAction::Picture},
        {"/d/a.ico", OpenAction::Picture},           {"/d/photo.jpeg", OpenAction::Other},
        {"/d/s.xls", OpenAction::OfficeFile},        {"/d/s.ppt", OpenAction::OfficeFile},
        {"/d/s.mdb", OpenAction::OfficeFile},        {"/d/m.eml", OpenAction::Mail},
        {"/d/r.rtf", OpenAction::RichText},          {"/d/p.htm", OpenAction::Html},
        {"/d/notes.html", OpenAction::Html},         {"/d/x.xml", OpenAction::Html},
        {"/d/info.nfo", OpenAction::Nfo},            {"/d/notes.txt", OpenAction::Other},
        {"/d/noextension", OpenAction::Other},       {"/d/xhtml", OpenAction::Html},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(F::openActionFor(QString::fromLatin1(r.path)), r.action);
    }
    // The kind is those three characters in upper case, so "html" files are known as "TML", not
    // "HTML".
    EXPECT_EQ(F::kindOf(QStringLiteral("notes.html")), QStringLiteral("TML"));
}

// An untitled caption is never rich text, whatever else holds; among titled ones only .doc and
// .rtf are, in either case.
TEST(DocumentFiles, UntitledAndSaveFormat)
{
    struct Row {
        const char* caption;
        bool untitled;
        bool rich;
    };
    const Row rows[] = {
        {"Document", true, false},
        {"/home/u/Notes", true, false},              // no "." at all
        {"Source of www.example.com", true, false},  // names no file
        {"/home/u/report.doc", false, true},
        {"/home/u/report.RTF", false, true},
        {"/home/u/page.htm", false, false},
        {"/home/u/page.html", false, false},
        {"/home/u.name/README", false, false},       // a "." anywhere counts
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.caption);
        EXPECT_EQ(F::isUntitled(QString::fromLatin1(r.caption)), r.untitled);
        EXPECT_EQ(F::savesAsRichText(QString::fromLatin1(r.caption)), r.rich);
    }
}

TEST(DocumentFiles, SaveAsPreselectsTheFilterFromTheCaption)
{
    // The index counts from 1, as in the save dialog's filter list. An extension without a filter
    // of its own, such as .log, falls back to 1, the same as a caption with no extension.
    struct Row {
        const char* caption;
        int index;
    };
    const Row rows[] = {{"Document", 1}, {"/a/b.rtf", 1}, {"/a/b.doc", 2}, {"/a/b.txt", 3}, {"/a/b.HTM", 4},
                        {"/a/b.html", 5}, {"/a/b.xml", 6}, {"/a/b.bat", 7}, {"/a/b.ini", 8}, {"/a/b.log", 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.caption);
        EXPECT_EQ(F::saveAsFilterIndex(QString::fromLatin1(r.caption)), r.index);
    }
}

TEST(DocumentFiles, SaveAsTargetByFilterIndex)
{
    // Filters 1 to 6 put their own extension in place of whatever follows the last dot of the file
    // name, or append it when there is none: "a.b.c" with filter 3 becomes "a.b.txt". Filters 7 to
    // 9 leave the chosen path as it is. Only 1 and 2 give rich text.
    struct Row {
        const char* chosen;
        int index;
        const char* path;
        bool rich;
    };
    const Row rows[] = {
        {"/d/letter", 3, "/d/letter.txt", false},
        {"/d/letter.rtf", 3, "/d/letter.txt", false},
        {"/d/letter.txt", 1, "/d/letter.rtf", true},
        {"/d/letter", 2, "/d/letter.doc", true},
        {"/d/page", 4, "/d/page.HTM", false},
        {"/d/page.htm", 5, "/d/page.HTML", false},
        {"/d/data", 6, "/d/data.XML", false},
        {"/d/run.cmd", 7, "/d/run.cmd", false},
        {"/d/setup", 8, "/d/setup", false},
        {"/d/any.thing", 9, "/d/any.thing", false},
        {"/d/v1.2/letter", 1, "/d/v1.2/letter.rtf", true}, // a dot in a folder is no extension
        {"/d/a.b.c", 3, "/d/a.b.txt", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.chosen << " filter " << r.index);
        const F::SaveTarget t = F::saveAsTarget(QString::fromLatin1(r.chosen), r.index);
        EXPECT_EQ(t.path, QString::fromLatin1(r.path));
        EXPECT_EQ(t.richText, r.rich);
    }
}

TEST(DocumentFiles, DialogFilters)
{
    const QStringList save = F::dialogFilters(F::kSaveAsFilter);
    // Must hold before the entries are read by position. The list counts from 0 and the filter
    // index from 1, so save[6], the BAT entry, is filter 7 in the tables above.
    ASSERT_EQ(save.size(), 9);
    EXPECT_EQ(save[0], QStringLiteral("Rich Text file (RTF) (*.rtf)"));
    EXPECT_EQ(save[6], QStringLiteral("BAT Files (*.BAT)"));
    EXPECT_EQ(save[8], QStringLiteral("All Files (*.*)"));

    const QStringList open = F::dialogFilters(F::kOpenFilter);
    ASSERT_EQ(open.size(), 13);
    EXPECT_EQ(open[0], QStringLiteral("All Documents (*.txt *.rtf *.doc *.nfo *.htm* *.xml *.xls *.bmp *.eml *jpg "
                                      "*.gif *.ico)"));
    EXPECT_EQ(open[12], QStringLiteral("All Files (*.*)"));
}

TEST(DocumentFiles, SaveQuestionText)
{
    EXPECT_EQ(F::saveQuestion(QStringLiteral("/d/a.txt")),
              QStringLiteral("The text in [/d/a.txt] has changed.\r\nDo you want to save the changes?"));
}

TEST(DocumentFiles, SettleUnsavedChanges)
{
    // `saves` is what the save callback reports back, while `asked` and `saved` say whether each
    // callback is expected to run at all.
    struct Row {
        const char* mark;
        F::Answer answer;
        bool saves;
        bool asked;
        bool saved;
        bool goesOn;
    };
    // The unchanged rows answer Cancel on purpose: if the question were put after all, going on
    // would fail as well as `asked`.
    const Row rows[] = {
        {"Documnt not changed", F::Answer::Cancel, true, false, false, true},
        {"", F::Answer::Cancel, true, false, false, true},
        {"document changed", F::Answer::Cancel, true, false, false, true}, // only the exact text counts
        {"Document Changed", F::Answer::No, true, true, false, true},
        {"Document Changed", F::Answer::Cancel, true, true, false, false},
        {"Document Changed", F::Answer::Yes, true, true, true, true},
        {"Document Changed", F::Answer::Yes, false, true, true, false}, // failed save or cancelled Save As
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << '"' << r.mark << "\" answer " << static_cast<int>(r.answer)
                                        << " saves " << r.saves);
        bool asked = false;
        bool saved = false;
        const bool goesOn = F::settleUnsavedChanges(
            QString::fromLatin1(r.mark),
            [&] {
                asked = true;
                return r.answer;
            },
            [&] {
                saved = true;
                return r.saves;
            });
        EXPECT_EQ(asked, r.asked);
        EXPECT_EQ(saved, r.saved);
        EXPECT_EQ(goesOn, r.goesOn);
    }
}

} // namespace

// Another program keeps swapping the name between a text above the limit and a
// pipe nobody writes to: the look at the file's size and first bytes opens it
// once, without waiting, so it never waits on the pipe and refuses the text each
// time it finds it.
TEST(DocumentFiles, ALargeTextIsJudgedWithoutWaitingOnAPipeSwappedUnderTheName)
{
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("huge.txt"));
    {
        // The inner scope closes the file, so its full size is on disk before it is first judged.
        QFile file(regular);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("some text\r\n"), 11);
        // One byte past the limit is the smallest size that has to be refused.
        ASSERT_TRUE(file.resize(shell::DocumentFiles::kTextOpenLimit + 1));
    }
    // An empty result means the text is accepted. Without a refusal here, while the name is still
    // steady, the count at the end could never rise.
    ASSERT_FALSE(shell::DocumentFiles::refuseLargeText(regular).isEmpty());
    testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("pipe.txt")));
    ASSERT_TRUE(pipe.made());
    const QString name = dir.filePath(QStringLiteral("name.txt"));
    // Declared after the directory and the pipe, so it is destroyed before either of them.
    testenv::NameSwapper swapper(name, regular, pipe.path());
    // Asked at least 3,000 times, and on until the text was found under the name (a
    // busy machine may keep the other program from swapping for a while), within a
    // bound that is checked.
    int refused = 0;
    QElapsedTimer asking;
    asking.start();
    EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
        // With nothing refused after 3,000 rounds the loop carries on until the first refusal or
        // 60 seconds. The clock is read only between calls, so it can't end a call that is stuck
        // on the pipe; the surrounding check is there for that.
        for (int i = 0; (i < 3000 || refused == 0) && asking.elapsed() < 60000; ++i)
            refused += shell::DocumentFiles::refuseLargeText(name).contains(QStringLiteral("too large")) ? 1 : 0;
    }));
    // Shows that the large text was really met under the swapped name; a run that found only the
    // pipe would prove nothing about refusing it.
    EXPECT_GT(refused, 0);
}
