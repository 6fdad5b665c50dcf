// The browser window's decisions that need no web view.
#include "shell/browser/navigationrules.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace rules = shell::NavigationRules;

TEST(NavigationRulesTest, DownloadInterceptionAndPassState)
{
    struct Row {
        const char* address;
        const char* pass;
        bool use;
        bool intercept;
        bool caption;
        const char* passAfter;
    };
    const Row rows[] = {
        {"http://h/setup.EXE", "", true, true, false, ""},
        {"http://h/file.zip?x=1", "", true, false, true, ""},
        {"C:\\Downloads\\a.zip", "", true, false, true, ""},
        {"file:///C:/Downloads/a.zip", "", true, true, false, ""},
        {"http://h/p.jpg", "", true, true, false, ""},
        {"http://h/p.jpeg", "", true, false, true, ""},
        {"http://h/p.gif", "", true, false, true, ""},
        {"http://h/installer.msi", "", true, true, false, ""},
        {"http://h/a.tgz", "", false, false, true, ""},
        {"http://h/a.zip", "ZIP", true, false, false, "ZIP2"},
        {"http://h/a.zip", "ZIP2", true, false, false, ""},
        {"http://h/a.zip", "other", true, true, false, "other"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.address << " pass=" << row.pass << " use=" << row.use);
        const auto result =
            rules::beforeNavigate(QString::fromLatin1(row.address), QString::fromLatin1(row.pass), row.use);
        EXPECT_EQ(result.intercept, row.intercept);
        EXPECT_EQ(result.updateCaption, row.caption);
        EXPECT_EQ(result.passState, QString::fromLatin1(row.passAfter));
    }
}

TEST(NavigationRulesTest, DroppedText)
{
    struct Row {
        const char* dropped;
        const char* address;
    };
    const Row rows[] = {
        {"www.example.org", "http://www.example.org"},
        {"WwW.Example.org\r\n", "http://WwW.Example.org"},
        {"http://a.example/x@y", "http://a.example/x@y"},
        {"MAILTO:someone@example.org", "MAILTO:someone@example.org"},
        {"Httpx", "Httpx"},
        {"someone@example.org", "mailto:someone@example.org"},
        {"two\r\nlines of text", "two lines of text"},
        {"  \r\n \r\n ", ""},
        {"file:///home/u/My%20Pages/a.htm", "/home/u/My Pages/a.htm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dropped);
        EXPECT_EQ(rules::droppedAddress(QString::fromLatin1(row.dropped)), QString::fromLatin1(row.address));
    }
}

TEST(NavigationRulesTest, AddressBoxTextAndHistory)
{
    EXPECT_EQ(rules::addressBoxText(QStringLiteral(" http://a/\r\nb ")), QStringLiteral("http://a/ b"));
    EXPECT_EQ(rules::addressBoxText(QStringLiteral("file:///tmp/a%20b.htm")), QStringLiteral("/tmp/a b.htm"));

    QStringList history;
    rules::addToHistory(history, QStringLiteral("A"));
    rules::addToHistory(history, QStringLiteral("B"));
    rules::addToHistory(history, QStringLiteral("A"));
    EXPECT_EQ(history, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    rules::addToHistory(history, QStringLiteral("a"));
    EXPECT_EQ(history.size(), 3) << "the comparison is exact";
}

TEST(NavigationRulesTest, AddressesForTheWebView)
{
    QTemporaryDir dir;
    EXPECT_EQ(rules::toUrl(QStringLiteral("http://127.0.0.1:8/a;b$(c).zip")).toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:8/a;b$(c).zip"));
    EXPECT_EQ(rules::toUrl(dir.path()), QUrl::fromLocalFile(dir.path()));
    EXPECT_EQ(rules::toUrl(QStringLiteral("example.org/a")), QUrl(QStringLiteral("http://example.org/a")));
    EXPECT_EQ(rules::toUrl(QStringLiteral("about:blank")), QUrl(QStringLiteral("about:blank")));
    for (const char* bad : {"", "   ", "no such address", "http://"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(rules::toUrl(QString::fromLatin1(bad)).isValid());
    }
}

TEST(NavigationRulesTest, LoadLightSteps)
{
    struct Row {
        qint64 progress;
        bool offline;
        bool complete;
        QRgb colour;
    };
    const Row rows[] = {
        {0, false, false, 0xff0000},       {5000, false, false, 0xff0000},   {5001, false, false, 0xff8080},
        {100001, false, false, 0xff8000},  {250000, false, false, 0xffff80}, {250001, false, false, 0xffff00},
        {300001, false, false, 0xffff80},  {400001, false, false, 0xffffc0}, {550001, false, false, 0x00ff00},
        {550001, true, false, 0xff8000},   {1000000, true, true, 0x00c000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.progress << " offline=" << row.offline);
        EXPECT_EQ(rules::progressLight(row.progress, row.offline, row.complete).rgb() & 0xffffff, row.colour);
    }
}

} // namespace
