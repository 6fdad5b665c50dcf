/*
 * These tests pin down how HTML pages are named, checked, read, encoded and written, how media
 * links are masked, and how restore points bring a page back. Most tests are tables of input and
 * expected result, with SCOPED_TRACE naming the failing row. The tests that touch the disk work
 * inside a QTemporaryDir, so no state passes from one test to the next. Within a restore test the
 * order of calls matters: points are added or the ghost is listed first, then items, counted from
 * 1, are inspected and restored.
 */
#include "editorutils/medialinks.h"
#include "htmleditor/editcontrol.h"
#include "htmleditor/pagefile.h"
#include "htmleditor/restorepoints.h"

#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Whose name a page is written under is part of the name's type, said where the name is
// made: a bare path compiles for none of the page writers, and the editing control
// saves only the user's page.
using platform::FileWriter::OwnName;
using platform::FileWriter::UsersName;
template <typename Name>
concept PageWritten = requires(const Name& n, QString* error) { PageFile::writeBytes(n, QByteArray(), error); };
template <typename Name>
concept RestorePointOf = requires(RestorePoints& r, const Name& n) { r.add(QByteArray(), n); };
template <typename Name>
concept SavedByTheControl = requires(EditControl& c, const Name& n) { c.SaveDocument(n); };
// A requires expression turns a call that does not compile into false, so these rules are checked
// while building and need no test run. Giving a name type an implicit conversion from QString
// would stop the build here.
static_assert(PageWritten<UsersName> && PageWritten<OwnName> && PageWritten<PageFile::PageName> && !PageWritten<QString>);
static_assert(RestorePointOf<UsersName> && RestorePointOf<OwnName> && !RestorePointOf<QString>);
static_assert(SavedByTheControl<UsersName> && !SavedByTheControl<OwnName> && !SavedByTheControl<QString>);

// The marker text for a file that won't open keeps a missing file from comparing equal to an empty
// one.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes under the user's name, as the tests use this to play the user changing a file behind the
// code's back.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    return platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), bytes);
}

} // namespace

// The tilde goes before the extension for a swap page and in front of the file name for a preview.
// A folder such as my.htm.d stays untouched, and a name without a dot gets its tilde at the end.
// In a.htm.htm both extensions are marked, so unswapPath has to take out both tildes to get the
// page back.
TEST(PageFile, SwapPreviewAndSaveAsNamesChangeOnlyTheFileName)
{
    struct Row {
        const char* page;
        const char* swap;
        const char* preview;
    };
    const Row rows[] = {
        {"/site/index.html", "/site/index~.html", "/site/~index.html"},
        {"/site/PAGE.HTM", "/site/PAGE~.HTM", "/site/~PAGE.HTM"},
        {"/my.htm.d/page.xml", "/my.htm.d/page~.xml", "/my.htm.d/~page.xml"},
        {"/site/readme", "/site/readme~", "/site/~readme"},
        {"/site/a.htm.htm", "/site/a~.htm~.htm", "/site/~a.htm.htm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        const QString page = QString::fromLatin1(row.page);
        const QString swap = PageFile::swapPath(page);
        EXPECT_EQ(swap, QString::fromLatin1(row.swap));
        EXPECT_NE(swap, page);
        EXPECT_TRUE(PageFile::isSwapPage(swap));
        EXPECT_FALSE(PageFile::isSwapPage(page));
        EXPECT_EQ(PageFile::unswapPath(swap), page);
        EXPECT_EQ(PageFile::tempCopyPath(page), QString::fromLatin1(row.preview));
    }
    // An empty path, as for a page that has no file yet, must not count as a swap page.
    EXPECT_FALSE(PageFile::isSwapPage(QString()));
}

// A swap page is a name the program made beside the user's page: whatever another
// program planted there since the page was opened is never written into; the user's
// own page, a link the user made included, is written as it always was.
TEST(PageFile, ASwapPageIsNeverWrittenThroughWhatWasPlantedAtItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString thesis = dir.filePath(QStringLiteral("thesis.txt"));
    const QByteArray thesisBytes = "my thesis\n";
    const auto putThesis = [&] {
        QFile file(thesis);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(thesisBytes) == thesisBytes.size();
    };
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };
    const QString swap = PageFile::swapPath(dir.filePath(QStringLiteral("index.html")));
    struct Row {
        const char* name;
        std::function<bool()> plant;
    };
    // The lambdas hold dir, thesis and swap by reference and run later in the loop, so those must
    // be declared before the table and outlive it. Writing through the link to no file would
    // create gone.txt, which is why the loop checks that this file stays absent.
    const std::vector<Row> rows = {
        {"a link to the user's file", [&] { return QFile::link(thesis, swap); }},
        {"a link to no file", [&] { return QFile::link(dir.filePath(QStringLiteral("gone.txt")), swap); }},
        {"a folder", [&] { return QDir().mkdir(swap); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The thesis is written afresh for each row, so a row that damaged it cannot make the
        // following rows fail as well.
        ASSERT_TRUE(putThesis());
        // What the previous row left is either a link, which remove takes away, or a folder, which
        // needs removeRecursively. One of the two calls has nothing to do each time, so their
        // results are ignored.
        QFile::remove(swap);
        QDir(swap).removeRecursively();
        ASSERT_TRUE(row.plant());
        QString error;
        EXPECT_FALSE(PageFile::writeBytes(platform::FileWriter::OwnName(swap), "<p>page</p>", &error));
        EXPECT_FALSE(error.isEmpty()) << "the refusal says why";
        EXPECT_EQ(bytesOf(thesis), thesisBytes);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone.txt"))));
    }
    // Nothing planted: the swap page is written; the user's page through the user's link too.
    QFile::remove(swap);
    QDir(swap).removeRecursively();
    QString error;
    ASSERT_TRUE(PageFile::writeBytes(platform::FileWriter::OwnName(swap), "<p>swap</p>", &error)) << error.toStdString();
    EXPECT_EQ(bytesOf(swap), QByteArray("<p>swap</p>"));
    const QString page = dir.filePath(QStringLiteral("page.html"));
    // Here the page itself is a link to the thesis. Under UsersName the write follows it, so the
    // new bytes turn up in the thesis, the very thing refused above under OwnName.
    ASSERT_TRUE(QFile::link(thesis, page));
    ASSERT_TRUE(PageFile::writeBytes(platform::FileWriter::UsersName(page), "<p>page</p>", &error)) << error.toStdString();
    EXPECT_EQ(bytesOf(thesis), QByteArray("<p>page</p>"));
}

// A dot counts only in the file name: /my.site/mypage still gets .html, while my.page is kept
// although its ending is no HTML one.
TEST(PageFile, SaveAsAddsHtmlOnlyToANameWithoutADot)
{
    const std::pair<const char*, const char*> rows[] = {
        {"/site/mypage", "/site/mypage.html"},
        {"/site/my.page", "/site/my.page"},
        {"/my.site/mypage", "/my.site/mypage.html"},
    };
    for (const auto& [typed, saved] : rows)
        EXPECT_EQ(PageFile::withHtmlExtension(QString::fromLatin1(typed)), QString::fromLatin1(saved)) << typed;
}

// checkText gets the raw bytes and the text decoded from them, and answers with number 0 when the
// page may be loaded. Server script is refused here only where a run is left open, such as <%
// without its %>.
TEST(PageFile, TextChecksRefuseBinaryAndServerScript)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        std::uint32_t number;
    };
    // The two arrays sit on either side of the 8192-byte window: index 8191 is the last byte
    // looked at for a NUL, and 8500 lies beyond it.
    QByteArray nulLate(9000, 'a');
    nulLate[8500] = '\0';
    QByteArray nulEarly(9000, 'a');
    nulEarly[8191] = '\0';
    // The picture and the UTF-16 page are given with their lengths, 16 and 8, because a QByteArray
    // made from a bare literal ends at the first NUL. The UTF-16 row also shows that NUL bytes
    // alone do not refuse a page that begins with the byte order mark FF FE.
    const Row rows[] = {
        {"plain page", "<html><body>hi</body></html>", 0},
        {"xml declaration", "<?xml version=\"1.0\"?><html></html>", 0},
        {"NUL within the first 8 KiB", nulEarly, PageFile::kNotSupported},
        {"NUL after the first 8 KiB", nulLate, 0},
        {"picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), PageFile::kNotSupported},
        // Closed runs reach the engine as placeholders; one never closed would be the engine's.
        {"asp in a tag", "<html><body <% Response.Write(1) %>></body></html>", 0},
        {"asp in a tag, never closed", "<html><body <% Response.Write(1) ></body></html>", PageFile::kServerScript},
        {"asp in the page's text", "<html><body><pre><%= data.answer %></pre></body></html>", 0},
        {"asp in a quoted value", "<html><body><input value=\"<%= data.answer %>\"></body></html>", 0},
        {"php block", "<html><?php echo 1; ?></html>", 0},
        {"php block never closed", "<html><?php echo 1;</html>", PageFile::kServerScript},
        {"php after xml", "<?xml version=\"1.0\"?><p><?= $x ?></p>", 0},
        {"UTF-16 page", QByteArray("\xFF\xFE<\0p\0>\0", 8), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PageFile::Failure failure = PageFile::checkText(row.bytes, platform::TextFile::decode(row.bytes));
        EXPECT_EQ(failure.number, row.number);
        // A description must come with a refusal and must be empty without one.
        EXPECT_EQ(failure.description.isEmpty(), row.number == 0);
    }
}

// A page read from its file is judged by its name too: the same bytes are a server's
// page under a server page's name and a plain page that shows them under another.
TEST(PageFile, ReadJudgesServerScriptByTheFilesName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The <%= run is never closed, so the file's name alone decides between the rows.
    const QByteArray sample = "<html><body><input value=\"<%= data.answer \"></body></html>";
    const struct {
        const char* name;
        std::uint32_t refusal;
    } rows[] = {{"index.html", 0}, {"index.htm", 0}, {"index.asp", PageFile::kServerScript},
                {"index.php", PageFile::kServerScript}, {"view.JSP", PageFile::kServerScript}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QString::fromLatin1(row.name));
        ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), sample));
        PageFile::Page page;
        PageFile::Failure failure;
        // read succeeds even for a page that is refused: the verdict is in page.refusal and the
        // bytes are still delivered, while failure is for files that could not be read at all. The
        // view.JSP row shows that the extension is compared without regard to case.
        ASSERT_TRUE(PageFile::read(path, page, failure));
        EXPECT_EQ(page.refusal.number, row.refusal);
        EXPECT_EQ(page.bytes, sample);
    }
}

TEST(PageFile, ReadKeepsTheBytesAndReadsInvalidUtf8AsWindows1252)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.htm"));
    // E9 followed by a space is not valid UTF-8, which forces the fallback. Windows-1252 has é at
    // E9 and the euro sign at 80 but assigns no character to 81, so that byte tests whether
    // decoding and encoding again loses anything.
    const QByteArray bytes("<p>caf\xE9 \x80 \x81\r\n</p>");
    ASSERT_TRUE(writeFile(path, bytes));
    PageFile::Page page;
    PageFile::Failure failure;
    ASSERT_TRUE(PageFile::read(path, page, failure));
    EXPECT_EQ(page.encoding, platform::TextEncoding::Windows1252);
    EXPECT_EQ(page.bytes, bytes);
    EXPECT_TRUE(page.text.contains(QStringLiteral("caf\u00E9 \u20AC")));
    EXPECT_EQ(PageFile::encode(page.text, page.encoding), bytes);
}

TEST(PageFile, ReadRefusesMissingAndOversizedFilesWithoutReading)
{
    QTemporaryDir dir;
    PageFile::Page page;
    // This text is a marker: it must still be there after both failed reads, so a failing read may
    // not clear or half fill the caller's page.
    page.text = QStringLiteral("kept");
    PageFile::Failure failure;
    EXPECT_FALSE(PageFile::read(dir.filePath(QStringLiteral("none.html")), page, failure));
    EXPECT_EQ(failure.number, PageFile::kFileNotFound);

    const QString big = dir.filePath(QStringLiteral("big.html"));
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Resizing gives the file a length one byte over the limit without writing any content.
    ASSERT_TRUE(file.resize(PageFile::kMaxPageBytes + 1));
    file.close();
    EXPECT_FALSE(PageFile::read(big, page, failure));
    EXPECT_EQ(failure.number, PageFile::kNotSupported);
    EXPECT_EQ(failure.description, QStringLiteral("the page is larger than 16 MiB"));
    EXPECT_EQ(page.text, QStringLiteral("kept"));
    EXPECT_TRUE(PageFile::loadErrorMessage(failure).startsWith(
        QStringLiteral("NOTSUPPORTED (the page is larger than 16 MiB): Activate View mode")));
}

TEST(PageFile, EncodeWritesWhatACodePageLacksAsReferences)
{
    // The euro sign has a byte of its own in Windows-1252, 80, so it is not turned into a
    // reference. U+2713 becomes decimal 10003, and U+1F600, two units in a QString, must become
    // the single reference 128512 and not one for each half.
    EXPECT_EQ(PageFile::encode(QStringLiteral("\u20AC \u2713 \U0001F600"), platform::TextEncoding::Windows1252),
              QByteArray("\x80 &#10003; &#128512;"));
    // UTF-8 can hold the same check mark, so it is written as its three bytes after the byte order
    // mark, with no reference.
    EXPECT_EQ(PageFile::encode(QStringLiteral("\u2713"), platform::TextEncoding::Utf8Bom),
              QByteArray("\xEF\xBB\xBF\xE2\x9C\x93"));
}

TEST(PageFile, TemplateIsTwelveCrLfLinesStampedOnceAndDeclaresUtf8)
{
    // A fixed time and locale are passed in, so the expected stamp depends neither on the clock
    // nor on the machine's settings.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6));
    const QLocale locale(QLocale::German, QLocale::Germany);
    const QString page = PageFile::newPageTemplate(now, locale);
    ASSERT_TRUE(page.endsWith(QStringLiteral("</html>\r\n")));
    const QStringList lines = page.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 13); // twelve lines and the empty rest after the last line end
    // Splitting at CR LF would leave a lone LF hidden inside a line, so this looks for an LF that
    // has no CR before it.
    EXPECT_FALSE(page.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_EQ(lines[3], QStringLiteral("<!-- Generated by Velmora 1.04.5 date: ")
                            + locale.toString(now.date(), QLocale::ShortFormat) + u' '
                            + locale.toString(now.time(), QLocale::ShortFormat) + QStringLiteral(" -->"));
    EXPECT_TRUE(lines[4].contains(QStringLiteral("charset=utf-8")));
    EXPECT_EQ(lines[2], QStringLiteral("<title>Untitled</title>"));
}

// Tags match in all lower or all upper case but not mixed, as <Frameset shows, and <frameset>
// without attributes does not count. Media needs both an embed tag and a lower-case extension:
// a.WAV fails inside a tag, and a.mid fails inside a paragraph.
TEST(PageFile, LoaderTestsAreCaseSensitiveAsWritten)
{
    struct Row {
        const char* text;
        bool frameset;
        bool media;
    };
    const Row rows[] = {
        {"<frameset rows=\"*\">", true, false},
        {"<FRAMESET cols=\"*\">", true, false},
        {"<Frameset rows=\"*\">", false, false},
        {"<frameset>", false, false},
        {"<embed src=\"a.mid\">", false, true},
        {"<EMBED src=\"a.wav\">", false, true},
        {"<embed src=\"a.WAV\">", false, false},
        {"<embed src=\"a.swf\">", false, false},
        {"<p>a.mid</p>", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const QString text = QString::fromLatin1(row.text);
        EXPECT_EQ(PageFile::isFrameset(text), row.frameset);
        EXPECT_EQ(PageFile::embedsMedia(text), row.media);
    }
}

TEST(PageFile, HeadScanAndTheLostPageLimits)
{
    // The limits are tested at their edges: a page of 600 is never reported, and at 601 a rest of
    // 299 counts as lost while 300 does not.
    EXPECT_FALSE(PageFile::lostMostOfPage(600, 0));
    EXPECT_TRUE(PageFile::lostMostOfPage(601, 299));
    EXPECT_FALSE(PageFile::lostMostOfPage(601, 300));

    QString text = QStringLiteral("<html><HEAD>");
    // Positions count from 1, which leaves 0 free for not found. The text is 12 characters long
    // here, so 120 - 12 - 1 = 107 fillers bring it to 119 and the second <HEAD> starts at position
    // 120. The first one follows the six characters of <html>, at 7.
    text += QString(120 - text.size() - 1, u'x') + QStringLiteral("<HEAD>");
    const PageFile::HeadScan two = PageFile::scanHead(text);
    EXPECT_EQ(two.first, 7);
    EXPECT_EQ(two.second, 120);
    EXPECT_EQ(PageFile::headErrorMessage(two),
              QStringLiteral("<HEAD> Error scan at position 7 AND 120 : You must correct that error in HTML source code mode !!!"));
    // Lower-case tags are not seen by the scan, so even two of them give 0 and 0.
    const PageFile::HeadScan lower = PageFile::scanHead(QStringLiteral("<head><head>"));
    EXPECT_EQ(lower.first, 0);
    EXPECT_EQ(lower.second, 0);
    EXPECT_EQ(PageFile::unexpectedMessage(700, 12),
              QStringLiteral("Unexpected Error 700 > 12 Activate View mode you can edit this document in HTML code mode !!! "));
}

TEST(PageFile, LoadErrorNames)
{
    EXPECT_EQ(PageFile::loadErrorName(PageFile::kServerScript), QStringLiteral("FILTER SERVERSCRIPT"));
    EXPECT_EQ(PageFile::loadErrorName(0x80070002u), QStringLiteral("E FILE NOT FOUND"));
    EXPECT_EQ(PageFile::loadErrorName(8), QStringLiteral("CANNOT LOCK REQUEST"));
    // A number without a name of its own gives the general text, where only the description tells
    // what happened; 12345 itself does not appear.
    EXPECT_EQ(PageFile::loadErrorMessage({12345, QStringLiteral("odd")}),
              QStringLiteral("Unexpected Error  (odd): Activate View mode you can edit this document in HTML code mode !!!"));
}

// The marker goes right behind each listed extension wherever it stands, in plain text as well as
// in links. In tune.midi the match is .mid, so the marker lands before the last i, and unmasking
// must still give back the whole word.
TEST(MediaLinks, MaskingMarksListedExtensionsCaseSensitively)
{
    const std::pair<const char*, const char*> rows[] = {
        {"sound.wav", "sound.wavCLASSE2147418113"},
        {"sound.WAV", "sound.WAV"},
        {"tune.midi", "tune.midCLASSE2147418113i"},
        {"a.mpeg b.mpg", "a.mpegCLASSE2147418113 b.mpgCLASSE2147418113"},
        {"<p>x.swf and y.avi</p>", "<p>x.swfCLASSE2147418113 and y.aviCLASSE2147418113</p>"},
        {"", ""},
    };
    for (const auto& [plain, masked] : rows) {
        SCOPED_TRACE(plain);
        QString text = QString::fromLatin1(plain);
        const QString result = Declares::MaskMediaLinks(text);
        EXPECT_EQ(result, QString::fromLatin1(masked));
        // The argument is changed in place as well as returned, so a caller that needs the plain
        // text must keep a copy.
        EXPECT_EQ(text, result);
        EXPECT_EQ(Declares::UnmaskMediaLinks(result), QString::fromLatin1(plain));
    }
}

// Members are initialised in the order they are declared, so dir must stay first: the other two
// paths are built from it. The Temp folder is only named here, not created.
class RestorePointsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString temp = dir.filePath(QStringLiteral("Temp"));
    QString page = dir.filePath(QStringLiteral("index.html"));
};

TEST_F(RestorePointsTest, FirstPointHidesGhostAndRestoresTheBytesAsRead)
{
    RestorePoints points(temp);
    EXPECT_TRUE(points.ghostVisible());
    // The lone E9 is not valid UTF-8, so a point that went through text decoding on its way to
    // disk would not compare equal below.
    const QByteArray bytes("<p>caf\xE9</p>\r\n");
    points.add(bytes, platform::FileWriter::UsersName(page));
    EXPECT_FALSE(points.ghostVisible());
    EXPECT_EQ(points.item(1).caption, QStringLiteral("Backup 1 [index.html]"));
    EXPECT_EQ(points.item(1).tag, page);
    EXPECT_FALSE(points.item(2).visible);
    EXPECT_EQ(bytesOf(points.fileFor(1)), bytes);

    // The page is changed after the point was made, so the final comparison can only hold if
    // restore really wrote the page.
    ASSERT_TRUE(writeFile(page, "changed since"));
    const RestorePoints::Restored restored = points.restore(1);
    EXPECT_TRUE(restored.ok) << restored.error.toStdString();
    EXPECT_EQ(restored.pagePath, page);
    EXPECT_EQ(bytesOf(page), bytes);
}

TEST_F(RestorePointsTest, MenuScrollsAfterTwentyAndEachItemRestoresItsOwnPoint)
{
    RestorePoints points(temp);
    // With 21 points and 20 menu items the oldest drops out: item 1 stands for point 2 and item 20
    // for point 21. The file has to move along with the caption, or an item would restore its
    // neighbour's page.
    for (int n = 1; n <= 21; ++n)
        points.add(QByteArray("page ") + QByteArray::number(n), platform::FileWriter::UsersName(page));
    EXPECT_EQ(points.item(1).caption, QStringLiteral("Backup 2 [index.html]"));
    EXPECT_EQ(points.item(1).restoreFile, points.fileFor(2));
    EXPECT_EQ(points.item(20).caption, QStringLiteral("Backup 21 [index.html]"));
    ASSERT_TRUE(points.restore(1).ok);
    EXPECT_EQ(bytesOf(page), QByteArray("page 2"));
    ASSERT_TRUE(points.restore(20).ok);
    EXPECT_EQ(bytesOf(page), QByteArray("page 21"));
}

TEST_F(RestorePointsTest, StalePointsWriteNothing)
{
    RestorePoints points(temp);
    // This makes 102 points for 100 files, so items 1 to 20 stand for points 83 to 102. Points 101
    // and 102, items 19 and 20, both name file 100, which holds the bytes of point 102.
    for (int n = 1; n <= RestorePoints::kMaxFiles + 2; ++n)
        points.add(QByteArray("page ") + QByteArray::number(n), platform::FileWriter::UsersName(page));
    // Past the cap every point reuses the last file: only the newest item still matches it.
    EXPECT_EQ(points.count(), RestorePoints::kMaxFiles);
    EXPECT_EQ(points.item(20).restoreFile, points.fileFor(100));
    EXPECT_EQ(points.item(19).restoreFile, points.fileFor(100));
    ASSERT_TRUE(writeFile(page, "current"));
    // Item 19 finds a file that was overwritten after its point was made. It must refuse, name
    // that file and leave the page alone; otherwise the user would silently get page 102 in place
    // of page 101.
    const RestorePoints::Restored stale = points.restore(19);
    EXPECT_FALSE(stale.ok);
    EXPECT_TRUE(stale.error.contains(points.fileFor(100)));
    EXPECT_TRUE(stale.error.contains(QStringLiteral("changed")));
    EXPECT_EQ(bytesOf(page), QByteArray("current"));
    EXPECT_TRUE(points.restore(20).ok);
    EXPECT_EQ(bytesOf(page), QByteArray("page 102"));

    // Item 16 is point 83 + 15 = 98, which still has a file of its own, so removing that file
    // tests the missing case apart from the overwritten one.
    ASSERT_TRUE(QFile::remove(points.fileFor(98)));
    // The restore of item 20 has just put page 102 into the page, so it is set back before
    // checking that the next refusal writes nothing.
    ASSERT_TRUE(writeFile(page, "current"));
    const RestorePoints::Restored gone = points.restore(16);
    EXPECT_EQ(points.item(16).restoreFile, points.fileFor(98));
    EXPECT_FALSE(gone.ok);
    EXPECT_TRUE(gone.error.contains(QStringLiteral("gone")));
    EXPECT_EQ(bytesOf(page), QByteArray("current"));
}

TEST_F(RestorePointsTest, GhostListsTwentyFilesWhetherOrNotTheyExist)
{
    // Nothing has created the Temp folder yet, so this holds only if the writer makes the missing
    // folder. The file is there before the RestorePoints object, as if left by an earlier run.
    ASSERT_TRUE(writeFile(QDir(temp).filePath(QStringLiteral("Undo3.html")), "from an earlier run"));
    RestorePoints points(temp);
    points.listGhost();
    EXPECT_FALSE(points.ghostVisible());
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(points.item(i).caption, QStringLiteral("Backup %1").arg(i));
        // A ghost item knows no page, so its tag is the restore file itself, unlike an added
        // point, whose tag is the page's path.
        EXPECT_EQ(points.item(i).tag, points.fileFor(i));
        EXPECT_TRUE(points.item(i).visible);
    }
    // Source and target are the same file here, so emptying the target before the source has been
    // read would lose the only copy. Item 4 is listed just the same but has no file, so its
    // restore fails.
    const RestorePoints::Restored onItself = points.restore(3);
    EXPECT_TRUE(onItself.ok);
    EXPECT_EQ(onItself.pagePath, points.fileFor(3));
    EXPECT_EQ(bytesOf(points.fileFor(3)), QByteArray("from an earlier run"));
    EXPECT_FALSE(points.restore(4).ok);
}
