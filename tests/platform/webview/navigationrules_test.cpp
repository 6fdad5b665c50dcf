// The decisions every browser window shares that need no web view.
#include "platform/webview/navigationrules.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace rules = platform::NavigationRules;

// Adding A, B and A again must leave A, B: the repeated address moves to the front and its older
// entry goes. A lowercase a then counts as a new address, which makes three entries.
TEST(NavigationRulesTest, HistoryHoldsEachAddressOnceNewestFirst)
{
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
    // A directory that really exists gives an absolute local path, which must come back as a file
    // URL and not as a host name.
    QTemporaryDir dir;
    EXPECT_EQ(rules::toUrl(QStringLiteral("http://127.0.0.1:8/a;b$(c).zip")).toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:8/a;b$(c).zip"));
    EXPECT_EQ(rules::toUrl(dir.path()), QUrl::fromLocalFile(dir.path()));
    EXPECT_EQ(rules::toUrl(QStringLiteral("example.org/a")), QUrl(QStringLiteral("http://example.org/a")));
    EXPECT_EQ(rules::toUrl(QStringLiteral("about:blank")), QUrl(QStringLiteral("about:blank")));
    // A host and its port, typed without the kind of address: the host is no kind.
    EXPECT_EQ(rules::toUrl(QStringLiteral("localhost:8000/a?b")), QUrl(QStringLiteral("http://localhost:8000/a?b")));
    EXPECT_EQ(rules::toUrl(QStringLiteral("example.org:8080")), QUrl(QStringLiteral("http://example.org:8080")));
    EXPECT_FALSE(rules::namesRefusedScheme(QStringLiteral("localhost:8000")));
    // Refusal is reported as an invalid QUrl. In the last entry x is no port number, so the
    // host-and-port reading that accepts localhost:8000/a?b must not yield a valid address here.
    for (const char* bad : {"", "   ", "no such address", "http://", "javascript:1", "data:1,x", "localhost:x/a"}) {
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
    // The pairs 5000/5001 and 250000/250001 pin the step to just past the limit. At 550001 offline
    // alone turns green to orange, while the last row shows that complete wins over offline.
    const Row rows[] = {
        {0, false, false, 0xff0000},       {5000, false, false, 0xff0000},   {5001, false, false, 0xff8080},
        {100001, false, false, 0xff8000},  {250000, false, false, 0xffff80}, {250001, false, false, 0xffff00},
        {300001, false, false, 0xffff80},  {400001, false, false, 0xffffc0}, {550001, false, false, 0x00ff00},
        {550001, true, false, 0xff8000},   {1000000, true, true, 0x00c000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.progress << " offline=" << row.offline);
        // QColor::rgb() returns an opaque alpha in the top byte, so it is masked off to match the
        // table's plain RGB values.
        EXPECT_EQ(rules::progressLight(row.progress, row.offline, row.complete).rgb() & 0xffffff, row.colour);
    }
}

} // namespace
