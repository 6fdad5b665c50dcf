// The status smart scan's sorting of status texts.
#include "shell/browser/statusscan.h"

#include <gtest/gtest.h>

namespace {

using shell::StatusScan::Kind;

// Each row is classified with "NOTAG", which equals no row's text, as the ignored text and with
// the lock off, so neither can cut the sorting short.
TEST(StatusScan, SortsStatusTextsByTheirEnding)
{
    struct Row {
        const char* text;
        Kind kind;
        int picture;
        bool web;
        bool tip;
        const char* announcement;
    };
    // The upper-case rows hold scheme and ending to matching in either case. The web flag is for
    // http alone: the ftp row is still a File, but with web false. Files and media are announced
    // by the last part of their path, mail by the whole address.
    const Row rows[] = {
        {"http://host/files/setup.exe", Kind::File, 3, true, true, "File: setup.exe"},
        {"HTTP://HOST/a.zip", Kind::File, 3, true, true, "File: a.zip"},
        {"ftp://host/x.tgz", Kind::File, 3, false, true, "File: x.tgz"},
        {"http://host/song.MP3", Kind::Media, 4, true, true, "Media: song.MP3"},
        {"http://host/clip.mpeg", Kind::Media, 4, true, true, "Media: clip.mpeg"},
        {"http://host/readme.pdf", Kind::Document, 5, true, false, ""},
        {"http://host/photo.jpeg", Kind::Picture, 6, true, false, ""},
        {"mailto:me@example.org", Kind::Mail, 7, false, true, "mailto:me@example.org ? "},
        {"MAILTO:ME@EXAMPLE.ORG", Kind::Mail, 7, false, true, "MAILTO:ME@EXAMPLE.ORG ? "},
        {"http://host/page.html", Kind::Other, 1, true, false, ""},
        {"Done", Kind::Other, 1, false, false, ""},
        {"", Kind::Other, 1, false, false, ""},
    };
    for (const Row& row : rows) {
        // Names the row in a failure, as all rows share the checks below.
        SCOPED_TRACE(row.text);
        const auto r = shell::StatusScan::classify(QString::fromLatin1(row.text), QStringLiteral("NOTAG"), false);
        EXPECT_FALSE(r.ignored);
        EXPECT_EQ(r.kind, row.kind);
        EXPECT_EQ(r.picture, row.picture);
        EXPECT_EQ(r.webAddress, row.web);
        EXPECT_EQ(r.setsAddressTip, row.tip);
        EXPECT_EQ(r.announcement, QString::fromLatin1(row.announcement));
    }
}

TEST(StatusScan, TheIgnoredTextAndTheLock)
{
    // The address ends in .zip, so without the match it would be sorted as a File.
    const auto ignored = shell::StatusScan::classify(QStringLiteral("http://a/b.zip"), QStringLiteral("http://a/b.zip"),
                                                     false);
    EXPECT_TRUE(ignored.ignored);
    EXPECT_TRUE(shell::StatusScan::classify(QStringLiteral("x"), QStringLiteral("x"), true).ignored)
        << "ignored in the plain mode too";
    // Now only the lock acts: the .zip ending no longer makes a File, yet the status text is still
    // set.
    const auto locked = shell::StatusScan::classify(QStringLiteral("http://a/b.zip"), QStringLiteral("NOTAG"), true);
    EXPECT_TRUE(locked.plain);
    EXPECT_TRUE(locked.setsStatusText);
    EXPECT_EQ(locked.kind, Kind::Other);
}

} // namespace
