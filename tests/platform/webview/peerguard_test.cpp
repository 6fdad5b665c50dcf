// A document read as XML that a local page shows is served with the suite's
// script as the first thing inside its root element, the rest as it was.
#include "platform/webview/localframes.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

const QByteArray kScriptStart = "<script xmlns=\"http://www.w3.org/1999/xhtml\"><![CDATA[";

// The first element inside the root, as the engine's parser meets it.
QString firstInsideRoot(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && ++depth == 2)
            return reader.namespaceUri().toString() + QLatin1Char(' ') + reader.name().toString();
    }
    return reader.hasError() ? QStringLiteral("error: ") + reader.errorString() : QString();
}

TEST(PeerGuard, GoesFirstInsideTheRootAndLeavesTheRestAsItWas)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray rootTag; // the root's start tag as written
    } cases[] = {
        {"drawing", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>go()</script></svg>",
         "<svg xmlns=\"http://www.w3.org/2000/svg\">"},
        {"declaration, comment, instruction, document type with declarations of its own",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a > b -->\n<?xml-stylesheet href=\"s.css\"?>\n"
         "<!DOCTYPE data [ <!ENTITY e \"x > y\"> <!ATTLIST data a CDATA \"]\"> ]>\n"
         "<data a=\"1 > 0\" b='/>'><x:script xmlns:x=\"http://www.w3.org/1999/xhtml\">go()</x:script></data>",
         "<data a=\"1 > 0\" b='/>'>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray guarded = platform::LocalFrames::withPeerGuard(c.bytes);
        const qsizetype at = c.bytes.indexOf(c.rootTag) + c.rootTag.size();
        ASSERT_TRUE(guarded.startsWith(c.bytes.left(at)));
        EXPECT_TRUE(guarded.mid(at).startsWith(kScriptStart));
        EXPECT_TRUE(guarded.endsWith(c.bytes.mid(at)));
        EXPECT_TRUE(guarded.contains("RTCPeerConnection"));
        EXPECT_EQ(firstInsideRoot(guarded), QStringLiteral("http://www.w3.org/1999/xhtml script"));
    }
}

// An empty root may still run its load event's script: it is given the guard
// to hold. A document whose root cannot be found is not served.
TEST(PeerGuard, AnEmptyRootHoldsItAndNoRootMeansNothingServed)
{
    const QByteArray empty = "<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"go()\"/>";
    const QByteArray guarded = platform::LocalFrames::withPeerGuard(empty);
    EXPECT_TRUE(guarded.startsWith("<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"go()\">" + kScriptStart));
    EXPECT_TRUE(guarded.endsWith("</script></svg>"));
    EXPECT_EQ(firstInsideRoot(guarded), QStringLiteral("http://www.w3.org/1999/xhtml script"));
    for (const QByteArray& refused :
         {QByteArray("\xFF\xFE<\0s\0v\0g\0/\0>\0", 14), QByteArray("just text"), QByteArray("<!-- open"),
          QByteArray("<svg a=\"open")}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_TRUE(platform::LocalFrames::withPeerGuard(refused).isEmpty());
    }
}

} // namespace
