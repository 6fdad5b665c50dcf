// A note made of a local page names copies of the page's own pictures, kept
// beside it, and the file address of every other local address.
#include "shell/browser/notepictures.h"

#include "platform/webview/localframes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An unreadable file gives empty bytes, the same as an empty one, so a comparison means something
// only when one side is known to exist. The tests below compare against source pictures whose
// saving was asserted, so a missing copy shows up as a difference.
QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sends one markup through keep with each kind of local address in it, then checks both the
// rewritten text and the folder of copies. Pictures under the page's folder are copied; a hidden
// one, one outside that folder, a text file and a linked page are named by file address instead.
TEST(NotePicturesTest, CopiesThePagesOwnPicturesBesideTheNoteAndNamesNothingElseOfTheDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir home(dir.path());
    for (const char* folder : {"site/img", "site/.hidden", "Links", "elsewhere"})
        ASSERT_TRUE(home.mkpath(QLatin1String(folder)));
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (const char* name : {"site/logo.png", "site/.hidden/key.png", "elsewhere/out.png"})
        ASSERT_TRUE(picture.save(home.filePath(QLatin1String(name))));
    // Another picture under the same name.
    ASSERT_TRUE(picture.scaled(6, 3).save(home.filePath(QStringLiteral("site/img/logo.png"))));
    {
        QFile text(home.filePath(QStringLiteral("site/notes.txt")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("notes");
    }
    // No page.htm is written: the test needs only its path, which sets the folder that counts as
    // the page's own.
    const QString pagePath = home.filePath(QStringLiteral("site/page.htm"));
    const QUrl page = platform::LocalFrames::treeAddress(pagePath);
    // Takes the page's own address and swaps the path, giving the form a picture has in a page
    // shown from the local tree. The lambda after it names a file by its plain file: address, so
    // both spellings get tested.
    const auto at = [&](const char* name) {
        QUrl url = page;
        url.setPath(home.filePath(QLatin1String(name)));
        return url.toString();
    };
    const auto file = [&](const char* name) { return QUrl::fromLocalFile(home.filePath(QLatin1String(name))).toString(); };
    // The blank in the note's name has to come out as %20 in the addresses, while the folder on
    // disk keeps the blank.
    const QString notePath = home.filePath(QStringLiteral("Links/Day01 Kept.html"));
    // %1 stands twice, to show that a repeated picture is copied once. %6 names site/img/logo.png
    // again, by its file: address and in a background attribute, and must lead to the same copy as
    // %2. The web link's &amp; must come through unchanged.
    const QString markup =
        QStringLiteral("<p><img src=\"%1\"> <img alt=\"again\" src=\"%1\"> <img src=\"%2\"> <img src=\"%3\">"
                       " <img src=\"%4\"> <img src=\"%5\"> <td background=\"%6\">x</td>"
                       " <a href=\"%7\">other page</a> <a href=\"http://example.invalid/a?b=1&amp;c=2\">web</a></p>")
            .arg(at("site/logo.png"), at("site/img/logo.png"), at("site/.hidden/key.png"), file("elsewhere/out.png"),
                 at("site/notes.txt"), file("site/img/logo.png"), at("site/other.htm"));

    const QString kept = shell::NotePictures::keep(markup, notePath, page);

    const QString copies = QStringLiteral("Day01%20Kept_files/");
    // All values go in with one arg call, which fills the markers in a single pass. With chained
    // calls the %20 inside the folder name could be taken for a marker itself.
    const QString expected =
        QStringLiteral("<p><img src=\"%1logo.png\"> <img alt=\"again\" src=\"%1logo.png\"> <img src=\"%1logo-2.png\">"
                       " <img src=\"%2\"> <img src=\"%3\"> <img src=\"%4\"> <td background=\"%1logo-2.png\">x</td>"
                       " <a href=\"%5\">other page</a> <a href=\"http://example.invalid/a?b=1&amp;c=2\">web</a></p>")
            .arg(copies, file("site/.hidden/key.png"), file("elsewhere/out.png"), file("site/notes.txt"),
                 file("site/other.htm"));
    EXPECT_EQ(kept, expected);
    const QDir folder(home.filePath(QStringLiteral("Links/Day01 Kept_files")));
    // Four references to the page's own pictures leave exactly two files, one for each different
    // picture.
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("logo-2.png"),
                                                                      QStringLiteral("logo.png")}));
    EXPECT_EQ(bytes(folder.filePath(QStringLiteral("logo.png"))), bytes(home.filePath(QStringLiteral("site/logo.png"))));

    // A page that is not local keeps its markup as it is, and no folder is made.
    const QString web = QStringLiteral("<img src=\"http://example.invalid/p.png\">");
    EXPECT_EQ(shell::NotePictures::keep(web, home.filePath(QStringLiteral("Links/Web.html")),
                                        QUrl(QStringLiteral("http://example.invalid/"))),
              web);
    EXPECT_FALSE(home.exists(QStringLiteral("Links/Web_files")));
}

// A picture that names several sizes (srcset, also of a <picture>'s sources)
// is shown from one of them rather than from its src: each size of the page's
// own is copied too, and any other is named by its file.
TEST(NotePicturesTest, CopiesEverySizeAPictureNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir home(dir.path());
    for (const char* folder : {"site", "Links", "elsewhere"})
        ASSERT_TRUE(home.mkpath(QLatin1String(folder)));
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(home.filePath(QStringLiteral("site/small.png"))));
    // The blank in this name matters in srcset, where a blank ends the address and starts the
    // size. That is why the helpers below encode fully, giving big%20one.png.
    ASSERT_TRUE(picture.scaled(10, 6).save(home.filePath(QStringLiteral("site/big one.png"))));
    ASSERT_TRUE(picture.save(home.filePath(QStringLiteral("elsewhere/out.png"))));
    const QUrl page = platform::LocalFrames::treeAddress(home.filePath(QStringLiteral("site/page.htm")));
    const auto at = [&](const char* name) {
        QUrl url = page;
        url.setPath(home.filePath(QLatin1String(name)));
        return url.toString(QUrl::FullyEncoded);
    };
    const auto file = [&](const char* name) {
        return QUrl::fromLocalFile(home.filePath(QLatin1String(name))).toString(QUrl::FullyEncoded);
    };
    // The raw strings need the x delimiter because the media attribute contains )" and would end a
    // plain one. The missing blank before %3 checks that a comma straight after a size still
    // separates two entries.
    const QString markup =
        QStringLiteral(R"x(<picture><source srcset="%2 2x" media="(min-width: 1px)">)x"
                       R"x(<img src="%1" srcset="%1 1x, %2 2x,%3 3x" sizes="5px"></picture>)x")
            .arg(at("site/small.png"), at("site/big one.png"), file("elsewhere/out.png"));

    const QString kept = shell::NotePictures::keep(markup, home.filePath(QStringLiteral("Links/Kept.html")), page);

    // The rewritten srcset puts a comma and a blank between entries, also where the markup had the
    // comma alone. Here arg fills %1 only, the lowest marker, so the %20 in the names stays.
    EXPECT_EQ(kept, QStringLiteral(R"x(<picture><source srcset="Kept_files/big%20one.png 2x" media="(min-width: 1px)">)x"
                                   R"x(<img src="Kept_files/small.png" srcset="Kept_files/small.png 1x, )x"
                                   R"x(Kept_files/big%20one.png 2x, %1 3x" sizes="5px"></picture>)x")
                        .arg(file("elsewhere/out.png")));
    EXPECT_EQ(bytes(home.filePath(QStringLiteral("Links/Kept_files/big one.png"))),
              bytes(home.filePath(QStringLiteral("site/big one.png"))));
}

// A picture a page shows by its inline style (a background) is copied too,
// whether the style names it by its whole address or beside the page.
TEST(NotePicturesTest, CopiesThePicturesAnInlineStyleShows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir home(dir.path());
    for (const char* folder : {"site/img", "Links"})
        ASSERT_TRUE(home.mkpath(QLatin1String(folder)));
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(home.filePath(QStringLiteral("site/img/back.png"))));
    ASSERT_TRUE(picture.scaled(7, 2).save(home.filePath(QStringLiteral("site/band.png"))));
    const QUrl page = platform::LocalFrames::treeAddress(home.filePath(QStringLiteral("site/page.htm")));
    QUrl band = page;
    band.setPath(home.filePath(QStringLiteral("site/band.png")));
    // Three cases: a name relative to the page inside &quot; marks, a whole address in single
    // quotes sharing its style with a web picture, and a bare fragment, which names no file.
    const QString markup =
        QStringLiteral(R"x(<div style="color: red; background-image: url(&quot;img/back.png&quot;)">a</div>)x"
                       R"x(<p style="background: url('%1') repeat-x, url(http://example.invalid/w.png)">b</p>)x"
                       R"x(<p style="background: url(#none)">c</p>)x")
            .arg(band.toString(QUrl::FullyEncoded));

    const QString kept = shell::NotePictures::keep(markup, home.filePath(QStringLiteral("Links/Kept.html")), page);

    // Only the addresses of the page's own pictures change. The kind of quotes, the other
    // declarations, the web picture and #none stay as written.
    EXPECT_EQ(kept, QStringLiteral(R"x(<div style="color: red; background-image: url(&quot;Kept_files/back.png&quot;)">a</div>)x"
                                   R"x(<p style="background: url('Kept_files/band.png') repeat-x, url(http://example.invalid/w.png)">b</p>)x"
                                   R"x(<p style="background: url(#none)">c</p>)x"));
    EXPECT_EQ(bytes(home.filePath(QStringLiteral("Links/Kept_files/back.png"))),
              bytes(home.filePath(QStringLiteral("site/img/back.png"))));
}

// A note written again under its name (the page sent once more, a note kept
// over) names the copies already beside it instead of adding a new copy of
// each picture every time; a picture changed since is copied anew.
TEST(NotePicturesTest, ANoteWrittenAgainReusesTheSameCopies)
{
    // Calls keep three times with the same markup and note path. The first two find the picture
    // unchanged and must agree on logo.png; the third finds other content under the same name.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir home(dir.path());
    for (const char* folder : {"site", "Temp"})
        ASSERT_TRUE(home.mkpath(QLatin1String(folder)));
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString logo = home.filePath(QStringLiteral("site/logo.png"));
    ASSERT_TRUE(picture.save(logo));
    const QUrl page = platform::LocalFrames::treeAddress(home.filePath(QStringLiteral("site/page.htm")));
    QUrl at = page;
    at.setPath(logo);
    const QString markup = QStringLiteral("<img src=\"%1\">").arg(at.toString(QUrl::FullyEncoded));
    const QString note = home.filePath(QStringLiteral("Temp/Send.html"));
    const QDir copies(home.filePath(QStringLiteral("Temp/Send_files")));

    EXPECT_EQ(shell::NotePictures::keep(markup, note, page), QStringLiteral("<img src=\"Send_files/logo.png\">"));
    EXPECT_EQ(shell::NotePictures::keep(markup, note, page), QStringLiteral("<img src=\"Send_files/logo.png\">"));
    // Equal markup alone would not show that nothing was added, so the folder is listed too.
    EXPECT_EQ(copies.entryList(QDir::Files), QStringList{QStringLiteral("logo.png")});

    // Name and dimensions stay the same and only the colour differs, so the old copy no longer
    // matches its source.
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(logo));
    // The new content gets the next free name, logo-2.png, rather than replacing logo.png, so
    // markup that already names the first copy still shows the red picture.
    EXPECT_EQ(shell::NotePictures::keep(markup, note, page), QStringLiteral("<img src=\"Send_files/logo-2.png\">"));
    EXPECT_EQ(bytes(copies.filePath(QStringLiteral("logo-2.png"))), bytes(logo));
    EXPECT_NE(bytes(copies.filePath(QStringLiteral("logo.png"))), bytes(logo)) << "the first note's copy stays";
}

} // namespace
