// Orbisk's browser window's decisions that need no web view.
#include "shell/browser/navigationrules.h"

#include "platform/webview/navigationrules.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

namespace rules = shell::NavigationRules;

// Runs beforeNavigate over a table of inputs, one fresh call a row, so no state passes between
// rows; the pass value a caller would hand to its next call is checked as a result. In these rows
// the caption is updated exactly when the address is neither intercepted nor let through by a
// pass.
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
    // The ending decides, whatever its case: setup.EXE is caught, but file.zip?x=1 ends in its
    // query and is not. The same zip is caught as a file: address and not as a bare drive path. A
    // pass lasts two calls, "ZIP" to "ZIP2" to empty; an unknown one stays and stops nothing.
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

TEST(NavigationRulesTest, AddressBoxText)
{
    EXPECT_EQ(rules::addressBoxText(QStringLiteral(" http://a/\r\nb ")), QStringLiteral("http://a/ b"));
    EXPECT_EQ(rules::addressBoxText(QStringLiteral("file:///tmp/a%20b.htm")), QStringLiteral("/tmp/a b.htm"));
    // What the address box shows for a local page is entered again as that very file.
    for (const char* path : {"/home/a/100%41 off %zz #1 ?/page%2e.htm", "/home/a/caf\u00e9/\u65e5\u672c.htm",
                             "/home/a/My Pages/a.htm"}) {
        SCOPED_TRACE(path);
        // The name holds a literal %41, which the encoded address spells %2541. Decoding once
        // gives the name back; decoding twice would give "A" and lead to another file.
        const QUrl file = QUrl::fromLocalFile(QString::fromUtf8(path));
        EXPECT_EQ(platform::NavigationRules::toUrl(rules::addressBoxText(file.toString(QUrl::FullyEncoded))), file);
    }
}

} // namespace
