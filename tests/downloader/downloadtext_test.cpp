#include "downloader/cregister.h"
#include "downloader/downloadtext.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct LocaleScope {
    explicit LocaleScope(const QLocale& l) : old(QLocale()) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(old); }
    QLocale old;
};

} // namespace

TEST(DownloadText, ByteSizesAcrossTheUnitBoundaries)
{
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        double count;
        const char* text;
    } cases[] = {
        {0, "0 Bytes"},          {1023, "1023 Bytes"},    {1024, "1024 Bytes"},       {1025, "1.00 KB"},
        {1536, "1.50 KB"},       {1048576, "1024.00 KB"}, {1572864, "1.50 MB"},       {1073741824, "1,024.00 MB"},
        {5368709120.0, "5,120.00 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PROBas::FormatByteSize(c.count), QString::fromLatin1(c.text)) << c.count;
}

TEST(DownloadText, TimeTextsAndRemainingSeconds)
{
    EXPECT_EQ(DownloadText::ConvertTime(3725), "01:02:05");
    EXPECT_EQ(DownloadText::ConvertTime(59), "00:00:59");
    EXPECT_EQ(DownloadText::ConvertTime(60), "00:01:00");
    EXPECT_EQ(DownloadText::ConvertTime(0), "00:00:00");
    EXPECT_EQ(DownloadText::ConvertTime(90000), "25:00:00"); // a day or more keeps counting hours
    EXPECT_EQ(DownloadText::ConvertTime(-5), "00:00:00");
    // 1023 bytes left at 1 thousand bytes a second: nothing whole; 61,440 bytes: one minute.
    EXPECT_EQ(DownloadText::ConvertTime(DownloadText::secondsLeft(1023, 1)), "00:00:00");
    EXPECT_EQ(DownloadText::ConvertTime(DownloadText::secondsLeft(61440, 1)), "00:01:00");
    EXPECT_EQ(DownloadText::secondsLeft(61440, 0), 0);
}

TEST(DownloadText, SpeedIsFlooredBytesPerSecondInThousands)
{
    EXPECT_FALSE(DownloadText::transferSpeed(1000, 0).has_value());
    EXPECT_DOUBLE_EQ(*DownloadText::transferSpeed(12345, 1.0), 12.35);
    EXPECT_DOUBLE_EQ(*DownloadText::transferSpeed(1999, 2.0), 1.0); // 999.5 floors to 999 -> .999 -> 1.00
    EXPECT_DOUBLE_EQ(*DownloadText::transferSpeed(20'000'000'000LL, 10.0), 2000000.0);
    EXPECT_EQ(DownloadText::speedText(0.5), ".50");
    EXPECT_EQ(DownloadText::speedText(12.3), "12.30");
    EXPECT_EQ(DownloadText::speedText(12.345), "12.345");
    EXPECT_EQ(DownloadText::speedText(1500), "1500.00");
}

TEST(DownloadText, HeaderValuesAndFolders)
{
    const QString key = QStringLiteral("Content-Length:");
    EXPECT_EQ(ummmmm::GetHeaderValue("HTTP/1.0 200 OK\r\nContent-Length: 5120\r\nX: y", key), "5120");
    EXPECT_FALSE(ummmmm::GetHeaderValue("HTTP/1.0 200 OK\r\ncontent-length: 5120\r\n", key).has_value());
    EXPECT_EQ(ummmmm::GetHeaderValue("Content-Length:5120", key), "120");
    EXPECT_EQ(ummmmm::GetHeaderValue("A\r\nContent-Length:", key), "");
    EXPECT_EQ(ummmmm::GetHeaderValue("A\r\nContent-Length: ", key), "");
    EXPECT_FALSE(ummmmm::GetHeaderValue("", key).has_value());

    EXPECT_EQ(downloader::mNew::FolderOfPath("/a/b.txt"), "/a/");
    EXPECT_EQ(downloader::mNew::FolderOfPath("b.txt"), "");
    EXPECT_EQ(downloader::mNew::FolderOfPath("/"), "/");
}

TEST(DownloadAddress, HttpAddressesSplitIntoHostPortPathAndName)
{
    const struct {
        const char* url;
        const char* hostText;
        const char* host;
        quint16 port;
        const char* path;
        const char* name;
    } cases[] = {
        {"http://server/files/a.zip", "server", "server", 80, "/files/a.zip", "a.zip"},
        {"http://h:81/a.zip", "h:81", "h", 81, "/a.zip", "a.zip"},
        {"HTTP://server/dir/", "server", "server", 80, "/dir/", ""},
        {"https://secure.test/x", "secure.test", "secure.test", 443, "/x", "x"},
        {"http://[::1]:8080/a", "[::1]:8080", "::1", 8080, "/a", "a"},
        {"http://server", "server", "server", 80, "/", ""},
        {"http://s/a b/\xc3\xa9t\xc3\xa9.zip", "s", "s", 80, "/a%20b/%C3%A9t%C3%A9.zip", "\xc3\xa9t\xc3\xa9.zip"},
        {"http://s/a%20b?q=1", "s", "s", 80, "/a%20b?q=1", "a%20b?q=1"},
        {"http://s/100%", "s", "s", 80, "/100%25", "100%"},
        // An "@" after the host's end is no user part: the host stays the one written first.
        {"http://good.test?@evil.test/a.zip", "good.test", "good.test", 80, "/?@evil.test/a.zip", "a.zip"},
        {"http://good.test#@evil.test/a.zip", "good.test", "good.test", 80, "/#@evil.test/a.zip", "a.zip"},
        {"http://u:p@good.test/a@b.zip", "good.test", "good.test", 80, "/a@b.zip", "a@b.zip"},
    };
    for (const auto& c : cases) {
        const auto a = DownloadAddress::splitHttp(QString::fromUtf8(c.url));
        ASSERT_TRUE(a.has_value()) << c.url;
        EXPECT_EQ(a->hostText, QString::fromUtf8(c.hostText)) << c.url;
        EXPECT_EQ(a->host, QString::fromUtf8(c.host)) << c.url;
        EXPECT_EQ(a->port, c.port) << c.url;
        EXPECT_EQ(a->path, QByteArray(c.path)) << c.url;
        EXPECT_EQ(a->fileName, QString::fromUtf8(c.name)) << c.url;
    }
    for (const char* bad : {"gopher://x/a", "http://h:99999/a", "http://h:x/a", "http:///a", "no address"})
        EXPECT_FALSE(DownloadAddress::splitHttp(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_FALSE(DownloadAddress::refusal("http://h/a\r\nX-Evil: 1").isEmpty());
    EXPECT_FALSE(DownloadAddress::refusal(QStringLiteral("http://h/a\tb")).isEmpty());
    EXPECT_TRUE(DownloadAddress::refusal("http://h/a b").isEmpty());
}

TEST(DownloadAddress, RequestBytesWithAndWithoutRangeAndProxy)
{
    const auto a = DownloadAddress::splitHttp("http://server/files/a.zip");
    ASSERT_TRUE(a);
    EXPECT_EQ(DownloadAddress::buildRequest(*a, {}),
              QByteArray("GET /files/a.zip HTTP/1.0\r\nAccept: *.*, */*\r\n"
                         "User-Agent: Ostrelle Software Downloader\r\nReferer: server\r\nHost: server\r\n\r\n"));
    EXPECT_EQ(DownloadAddress::buildRequest(*a, {false, true, 10'000'000'000LL}),
              QByteArray("GET /files/a.zip HTTP/1.1\r\nAccept: *.*, */*\r\nRange: bytes=10000000000-\r\n"
                         "User-Agent: Ostrelle Software Downloader\r\nReferer: server\r\nHost: server\r\n"
                         "Connection: close\r\n\r\n"));
    const auto p = DownloadAddress::splitHttp("ftp://h:2121/pub/a.zip");
    ASSERT_TRUE(p);
    EXPECT_TRUE(DownloadAddress::buildRequest(*p, {true, false, 0}).startsWith("GET ftp://h:2121/pub/a.zip HTTP/1.0\r\n"));
}

TEST(DownloadAddress, FtpAddressesTheMainWindowWay)
{
    const QString anon = QStringLiteral("anon@x.invalid");
    const struct {
        const char* url;
        const char* user;
        const char* password;
        const char* host;
        quint16 port;
        const char* folder;
        const char* file;
    } cases[] = {
        {"ftp://me:secret@server/pub/tools/a.zip:2121", "me", "secret", "server", 2121, "/pub/tools", "a.zip"},
        {"ftp://server/pub/a.zip", "anonymous", "anon@x.invalid", "server", 21, "/pub", "a.zip"},
        {"ftp://server/a.zip", "anonymous", "anon@x.invalid", "server", 21, "", "a.zip"},
        {"ftp://h:2121/pub/a.zip", "anonymous", "anon@x.invalid", "h", 2121, "/pub", "a.zip"},
        {"FTP://me@server/a.zip", "me", "", "server", 21, "", "a.zip"},
        {"ftp://server", "anonymous", "anon@x.invalid", "", 21, "", ""}, // no "/": no host, the connect prompt follows
    };
    for (const auto& c : cases) {
        const auto a = DownloadAddress::splitFtp(QString::fromLatin1(c.url), anon);
        ASSERT_TRUE(a.has_value()) << c.url;
        EXPECT_EQ(a->user, QString::fromLatin1(c.user)) << c.url;
        EXPECT_EQ(a->password, QString::fromLatin1(c.password)) << c.url;
        EXPECT_EQ(a->host, QString::fromLatin1(c.host)) << c.url;
        EXPECT_EQ(a->port, c.port) << c.url;
        EXPECT_EQ(a->folder, QString::fromLatin1(c.folder)) << c.url;
        EXPECT_EQ(a->file, QString::fromLatin1(c.file)) << c.url;
    }
}

TEST(CRegisterStore, KeyPathsValuesAndEmptyAsMissing)
{
    QTemporaryDir dir;
    CRegister reg(dir.path());
    const auto hive = CRegister::HKEY_LOCAL_MACHINE;
    EXPECT_EQ(CRegister::TrimKeyPath("\\Software\\Quarn Download\\Settings\\"), "Software\\Quarn Download\\Settings");
    EXPECT_EQ(CRegister::TrimKeyPath("\\\\a\\\\"), "\\a\\");
    EXPECT_EQ(reg.REGGetSetting(hive, "\\Software\\Quarn Download\\Settings", "SavePath", "dflt"), "dflt");
    ASSERT_TRUE(reg.REGSaveSetting(hive, "\\Software\\Quarn Download\\Settings", "SavePath", "/tmp/x"));
    for (const char* path : {"Software\\Quarn Download\\Settings", "\\Software\\Quarn Download\\Settings\\",
                             "Software\\Quarn Download\\Settings\\"})
        EXPECT_EQ(reg.REGGetSetting(hive, QString::fromLatin1(path), "savepath", "dflt"), "/tmp/x") << path;
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("Quarn Download.ini")));
    ASSERT_TRUE(reg.REGSaveSetting(hive, DownloaderSettings::kSection, "Rollback Amount", ""));
    EXPECT_EQ(DownloaderSettings::read(reg, "Rollback Amount", "1024"), "1024");
    EXPECT_TRUE(reg.REGDeleteSetting(hive, DownloaderSettings::kSection, "SavePath"));
    EXPECT_FALSE(reg.REGDeleteSetting(hive, DownloaderSettings::kSection, "SavePath"));
    EXPECT_EQ(DownloaderSettings::read(reg, "SavePath", "dflt"), "dflt");
}
