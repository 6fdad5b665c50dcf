/*
 * Exercises the text side of an FTP client without a network connection: reply strings, directory
 * listings, error numbers, a file collection and a tick-driven timeout go in as literals, and the
 * results are compared with fixed expectations. Listing text passes through ParseFtpListing into a
 * CFTPFiles collection, whose entries are then read back by one-based position. Years are passed
 * in where a listing line carries only a clock time, so those results don't depend on the day of
 * the run. The timestamp test changes the process-wide time zone and default locale, and has to
 * put both back before it ends.
 */
#include "downloader/ftpsupport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>

TEST(FtpReplyText, CodesCompleteRepliesAndPassiveAddresses)
{
    // Text too short to hold a three-digit code gives 0, whereas longer text that doesn't start
    // with a number throws.
    EXPECT_EQ(FtpReply::GetReplyCode("12"), 0);
    EXPECT_EQ(FtpReply::GetReplyCode("230 ok"), 230);
    EXPECT_THROW((void)FtpReply::GetReplyCode("hello"), FtpTypeMismatch);

    // The result is the length of the first complete reply including its line ending, or 0 while
    // more data is needed. In the next case "230 ok" plus CR LF makes 8, and the 331 reply behind
    // it isn't counted.
    EXPECT_EQ(FtpReply::completeLength("230 ok"), 0);
    EXPECT_EQ(FtpReply::completeLength("230 ok\r\n331 next\r\n"), 8);
    // A dash after the code opens a multi-line reply, which stays incomplete until a line has the
    // same code followed by a space. Below, 13 + 10 + 10 = 33 characters belong to the reply and
    // the trailing X is left over.
    EXPECT_EQ(FtpReply::completeLength("230-welcome\r\nsome text\r\n"), 0);
    EXPECT_EQ(FtpReply::completeLength("230-welcome\r\n230-more\r\n230 done\r\nX"), 33);
    EXPECT_EQ(FtpReply::completeLength("226\r\n"), 5);

    const auto a = FtpReply::parse227("227 Entering Passive Mode (10,0,0,1,4,1).");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->host, "10.0.0.1");
    // The last two numbers are the high and low byte of the port: 4 * 256 + 1 = 1025.
    EXPECT_EQ(a->port, 1025);
    // Rejected in turn: no parentheses, five numbers, a non-number, a value above 255, port 0 and
    // seven numbers.
    for (const char* bad : {"227 Entering Passive Mode 10,0,0,1,4,1", "227 (10,0,0,1,4)", "227 (10,0,0,1,4,x)",
                            "227 (300,0,0,1,4,1)", "227 (10,0,0,1,0,0)", "227 (1,2,3,4,5,6,7)"})
        EXPECT_FALSE(FtpReply::parse227(QString::fromLatin1(bad)).has_value()) << bad;
    // The reverse of the passive address: 1100 = 4 * 256 + 76, so the port is sent as 4,76.
    EXPECT_EQ(FtpReply::portArgument("192.168.0.5", 1100), "192,168,0,5,4,76");
}

TEST(FtpReplyText, ErrorTableAndStateNames)
{
    const struct {
        int code;
        int number;
        const char* text; // nullptr: the former text stays
    } cases[] = {
        {331, 38, nullptr}, {350, 40, nullptr}, {421, 41, "Service not available, closing control connection."},
        {425, 42, "Can't open data connection."}, {426, 43, "Connection closed; transfer aborted."},
        {450, 44, "Requested file action not taken."},
        {452, 46, "Requested action not taken. Insufficient storage space in system."},
        {504, 51, "Command not implemented for that parameter."},
        {550, 54, "Requested action not taken. File unavailable (e.g., file not found, no access)."},
        {553, 57, "Requested action not taken. File name not allowed."},
    };
    for (const auto& c : cases) {
        const auto r = FtpReply::MapFtpReply(c.code);
        ASSERT_TRUE(r) << c.code;
        EXPECT_EQ(r->number, c.number);
        EXPECT_EQ(r->text.has_value(), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(*r->text, QString::fromLatin1(c.text));
        }
    }
    // Codes with no table entry give an empty optional, so a caller can tell "no error mapped"
    // from an error without text. The unknown 999 falls in this group too.
    for (int positive : {200, 226, 230, 250, 257, 999})
        EXPECT_FALSE(FtpReply::MapFtpReply(positive).has_value()) << positive;
    EXPECT_EQ(FtpReply::stateName(0), "FTP_CONNECTION_RESOLVING_HOST");
    EXPECT_EQ(FtpReply::stateName(10), "FTP_TRANSFER_COMLETED");
    EXPECT_EQ(FtpReply::stateName(11), "");
    EXPECT_EQ(FtpError::of(13, "ProcessCWDCommand", "x").number, -2147220491);
}

TEST(FtpListing, UnixAndDosLines)
{
    const QString listing = QStringLiteral(
        "total 12\r\n"
        "-rw-r--r--   1 owner    group        1234 Jan 15  2004 read me.txt\r\n"
        "drwxr-xr-x   2 owner group 4096 Mar  3 12:30 docs\r\n"
        "lrwxrwxrwx 1 o g 7 Jan 1 2001 bin -> usr/bin\r\n"
        "lrwxrwxrwx 1 o g 7 Jan 1 2001 libc -> lib/libc.so.6\r\n"
        "-rw-r--r-- 1 o g 5 jan 1 2001 lower\r\n"
        "drwxr-xr-x 2 o g 0 Jan 1 2001 .\r\n"
        "drwxr-xr-x 2 o g 0 Jan 1 2001 ..\r\n"
        "\r\n"
        "TOTAL 3\r\n"
        "01-15-04  10:30AM       <DIR>          Program Files\r\n"
        "02-01-99  09:00PM              120 a.txt\r\n"
        "01-01-04  01:00AM       <DIR>          .\r\n");
    const CFTPFiles files = ParseFtpListing(listing, 2026);
    // Thirteen lines leave eight entries: both total lines, the blank line and the Unix "." and
    // ".." are dropped, while the DOS "." is kept as the last entry.
    ASSERT_EQ(files.Count(), 8);
    const CFTPFile& f = files.Item(1);
    EXPECT_EQ(f.FileName, "read me.txt");
    EXPECT_EQ(f.FileSize, 1234);
    EXPECT_EQ(f.LastWriteTime->date(), QDate(2004, 1, 15));
    EXPECT_EQ(f.Permissions, "-rw-r--r--");
    EXPECT_EQ(f.Owner, "owner");
    EXPECT_FALSE(f.IsDirectory);
    EXPECT_TRUE(files.Item(2).IsDirectory);
    // This line has 12:30 in place of a year, so the date takes the 2026 given to the parser.
    EXPECT_EQ(files.Item(2).LastWriteTime->date(), QDate(2026, 3, 3));
    EXPECT_EQ(files.Item(3).FileName, "bin");
    EXPECT_EQ(files.Item(3).FilePath, "usr/bin");
    // Both links start with "l", yet only the one to usr/bin counts as a directory; the one to
    // lib/libc.so.6 is a file.
    EXPECT_TRUE(files.Item(3).IsDirectory);
    EXPECT_FALSE(files.Item(4).IsDirectory);
    // The lower-case "jan" isn't recognised as a month. The entry survives with its name and size,
    // so LastWriteTime must be checked before it is dereferenced.
    EXPECT_FALSE(files.Item(5).LastWriteTime.has_value());
    EXPECT_EQ(files.Item(5).FileSize, 5);
    EXPECT_TRUE(files.Item(6).IsDirectory);
    EXPECT_EQ(files.Item(6).FileName, "Program Files");
    EXPECT_EQ(files.Item(6).LastWriteTime->date(), QDate(2004, 1, 15));
    EXPECT_EQ(files.Item(7).FileSize, 120);
    // DOS dates are month first with a two-digit year: 02-01-99 is 1 February 1999, while 04 above
    // becomes 2004.
    EXPECT_EQ(files.Item(7).LastWriteTime->date(), QDate(1999, 2, 1));
    EXPECT_EQ(files.Item(8).FileName, ".");
    EXPECT_EQ(files.Item(6).FileName, "Program Files");
    EXPECT_EQ(ParseFtpListing(QString()).Count(), 0);
    EXPECT_THROW((void)files.Item(9), std::out_of_range);
}

TEST(FtpListing, NamesAreKeptAsSentAndLinksLoseTheirTarget)
{
    // What follows the one space after the date (or after a DOS size) is the name, runs of
    // spaces, spaces at its start and all; a link's " -> target" is not part of its name.
    const struct {
        const char* line;
        const char* name;
        // The split is at the first arrow: " a -> b -> c" gives the name " a" and the target "b ->
        // c".
        const char* target;
        // Empty for a DOS directory, whose line has <DIR> where the size would be; that differs
        // from a size of 0.
        std::optional<qint64> size;
    } rows[] = {
        {"-rw-r--r--   1 owner    group      300001 Dec 17 12:30 two  spaces.bin", "two  spaces.bin", "", 300001},
        {"-rw-r--r--   1 owner    group         7 Jan 15  2004   lead.bin", "  lead.bin", "", 7},
        {"-rw-r--r--   1 owner    group         7 Jan 15  2004 trail  ", "trail  ", "", 7},
        {"-rw-r--r--\t1 owner\tgroup\t9\tJan\t15\t2004\ttabbed  name", "tabbed  name", "", 9},
        {"lrwxrwxrwx   1 owner    group        15 Dec 17 12:30 link  one.bin -> two  spaces.bin", "link  one.bin",
         "two  spaces.bin", 15},
        {"lrwxrwxrwx   1 owner    group        15 Dec 17 12:30  a -> b -> c", " a", "b -> c", 15},
        {"02-01-99  09:00PM              120 two  spaced.txt", "two  spaced.txt", "", 120},
        {"02-01-99  09:00PM              120  lead.txt", " lead.txt", "", 120},
        {"02-01-99  09:00PM       <DIR>          a  folder", "a  folder", "", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        const CFTPFiles files = ParseFtpListing(QString::fromUtf8(row.line) + "\r\n", 2026);
        ASSERT_EQ(files.Count(), 1);
        EXPECT_EQ(files.Item(1).FileName, QString::fromUtf8(row.name));
        EXPECT_EQ(files.Item(1).FilePath, QString::fromUtf8(row.target));
        EXPECT_EQ(files.Item(1).FileSize, row.size);
    }
    // Lines ended by LF alone are lines too.
    const CFTPFiles lf = ParseFtpListing("-rw-r--r-- 1 o g 1 Jan 1 2001 a\n-rw-r--r-- 1 o g 2 Jan 1 2001 b  c\n", 2026);
    ASSERT_EQ(lf.Count(), 2);
    EXPECT_EQ(lf.Item(2).FileName, "b  c");
}

TEST(FtpListing, DatesCarryAndFail)
{
    // Excess days carry into the next month: February 2004 has 29 days, so day 31 lands on 2
    // March. Month 13 likewise becomes January of the next year.
    EXPECT_EQ(BuildListingDate("31", "Feb", "2004"), QDate(2004, 3, 2));
    EXPECT_EQ(BuildListingDate("1", "13", "2004"), QDate(2005, 1, 1));
    EXPECT_FALSE(BuildListingDate("1", "jan", "2004").has_value());
    EXPECT_FALSE(BuildListingDate("x", "Jan", "2004").has_value());
    // A clock time in the year position makes the fourth argument supply the year.
    EXPECT_EQ(BuildListingDate("3", "Mar", "12:30", 2031), QDate(2031, 3, 3));
}

TEST(FtpSupportClasses, ListPositionsAndTimeoutTicks)
{
    CFTPFiles list;
    CFTPFile a, b, c;
    a.FileName = "x";
    b.FileName = "x";
    c.FileName = "z";
    list.Add(a, "x");
    // A repeated key is accepted and adds a second entry, which is why two remain after one
    // removal.
    list.Add(b, "x");
    list.Add(c, "z");
    list.Remove(1);
    ASSERT_EQ(list.Count(), 2);
    // Removal closes the gap, so "z" moves from position 3 to 2 and position 3 no longer exists.
    EXPECT_EQ(list.Item(2).FileName, "z");
    EXPECT_THROW(list.Remove(3), std::out_of_range);

    const struct {
        int limit;
        int falseUpTo; // Timeout reads false after this many ticks, true after one more
    } cases[] = {{30, 30}, {0, 0}, {5, 5}};
    for (const auto& c : cases) {
        CTimeout t;
        t.setTimeoutValue(c.limit);
        t.StartTimer();
        for (int i = 0; i < c.falseUpTo; ++i)
            t.tick();
        EXPECT_FALSE(t.Timeout()) << c.limit;
        t.tick();
        EXPECT_TRUE(t.Timeout()) << c.limit;
        EXPECT_FALSE(t.Timeout()) << c.limit; // the read that reported it stopped the counter
    }
    CTimeout negative;
    negative.setTimeoutValue(-1);
    negative.StartTimer();
    // With limit -1 the timeout is due at once, before the first tick, unlike limit 0, which needs
    // one.
    EXPECT_TRUE(negative.Timeout());
    CTimeout never;
    never.setTimeoutValue(32767);
    never.StartTimer();
    for (int i = 0; i < 40000; ++i)
        never.tick();
    // A limit of 32767 doesn't expire even after 40000 ticks, well past the limit itself.
    EXPECT_FALSE(never.Timeout());
    CTimeout reset;
    reset.setTimeoutValue(30);
    reset.StartTimer();
    for (int i = 0; i < 20; ++i)
        reset.tick();
    // Reset restarts the count but leaves the timer running: 20 + 30 ticks would exceed the limit,
    // yet only the 31st tick after the reset expires it, with no second StartTimer.
    reset.Reset();
    for (int i = 0; i < 30; ++i)
        reset.tick();
    EXPECT_FALSE(reset.Timeout());
    reset.tick();
    EXPECT_TRUE(reset.Timeout());
}

TEST(FtpReplyText, ModificationTimesReadAsDatesInThisMachinesZone)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library picks up the changed TZ only when told to, so this must follow qputenv.
    tzset();
    const QLocale oldLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const struct {
        const char* stamp;
        const char* text;
    } cases[] = {
        {"20261214202704", "Monday, 14 December 2026 at 21:27:04"}, // the server's UTC, an hour later in Berlin
        {"20260701000000.123", "Wednesday, 1 July 2026 at 02:00:00"},
        {"2026121420270", "2026121420270"},   // not a time: as given
        {"20261314202704", "20261314202704"}, // no 13th month
        {"abcdefghijklmn", "abcdefghijklmn"},
        {"", ""},
    };
    // EXPECT rather than ASSERT matters here: a failed ASSERT would return early and leave the
    // zone and locale changed for later tests.
    for (const auto& c : cases)
        EXPECT_EQ(FtpReply::stampText(QString::fromLatin1(c.stamp)), QString::fromUtf8(c.text)) << c.stamp;
    QLocale::setDefault(oldLocale);
    // A null array means TZ was not set at all, which differs from set but empty, so it is removed
    // instead of written back.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}
