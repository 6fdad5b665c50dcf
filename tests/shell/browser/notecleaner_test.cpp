// What a web note keeps of a page's body, cleaned by the real engine: markup
// that runs something, in every form a cleaner by patterns misses, leaves
// nothing that runs, also once the note is read back.
#include "shell/browser/notecleaner.h"
#include "tests/support/pagescript.h"

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <gtest/gtest.h>

namespace {

// The body markup a note keeps of a page whose body is `body` (the page runs
// none of its scripts).
QString kept(const QString& body)
{
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    page.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.setHtml(QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>"),
                 QUrl(QStringLiteral("http://127.0.0.1:9/dir/page.html")));
    if (!loaded.wait(20000))
        return QStringLiteral("no page");
    const auto answer = testenv::runPageScript(&page, shell::NoteCleaner::script(), QWebEngineScript::ApplicationWorld,
                                               10000);
    return answer ? answer->toString() : QStringLiteral("no answer");
}

TEST(NoteCleanerTest, NothingThatRunsSurvivesAndTheRestStays)
{
    struct Case {
        const char* name;
        const char* body;
        QStringList gone; // texts the note must not hold (case-insensitive)
        QStringList kept; // texts it must hold
    } cases[] = {
        {"handler", "<p onclick=\"x()\" OnMouseOver='y()'>text</p>", {"onclick", "onmouseover"}, {"<p>text</p>"}},
        {"script", "<script>x()</script><p>after</p>", {"<script", "x()"}, {"after"}},
        {"template content", "<template><img src=a onerror=x()></template><p>t</p>", {"<template", "onerror"}, {"t"}},
        {"declarative shadow root", "<div><template shadowroot=open><img src=a onerror=x()></template>s</div>",
         {"shadowroot", "onerror"}, {"s</div>"}},
        {"srcdoc", "<iframe srcdoc=\"<script>x()</script>\"></iframe><div srcdoc=y>d</div>", {"srcdoc", "<iframe"},
         {">d</div>"}},
        {"svg script", "<svg><script>x()</script><circle r=1></circle></svg>", {"<script"}, {"<circle"}},
        {"svg animation to a script address",
         "<svg><a><animate attributeName=href values=javascript:x()></animate><text>t</text></a></svg>",
         {"<animate", "javascript"}, {"<text>t</text>"}},
        {"script addresses", "<a href=\" JaVa&#x09;sCrIpT:x()\">a</a><form action=vbscript:x><button formaction=x>"
                             "b</button></form><a href=\"data:text/html,<script>x()</script>\">c</a>",
         {"javascript", "vbscript", "formaction", "data:text/html", "<script"}, {">a</a>", ">c</a>"}},
        {"refresh", "<meta http-equiv=refresh content=\"0;url=http://x/\"><p>m</p>", {"refresh", "<meta"}, {"m"}},
        {"frames and objects", "<object data=x.swf></object><embed src=x><frameset></frameset><p>o</p>",
         {"<object", "<embed", "<frameset"}, {"o"}},
        // Markup that reads differently once written out and read back.
        {"noscript", "<noscript><p title=\"</noscript><img src=x onerror=x()>\"></p></noscript>",
         {"onerror", "<noscript"}, {}},
        {"math style", "<math><mtext><table><mglyph><style><img src=x onerror=x()></style></mglyph></table></mtext>"
                       "</math>",
         {"onerror"}, {}},
        {"addresses made absolute", "<a href=\"other.html\">l</a><a href=\"#here\">h</a><img src=\"p.png\">",
         {}, {"http://127.0.0.1:9/dir/other.html", "href=\"#here\"", "http://127.0.0.1:9/dir/p.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString note = kept(QString::fromUtf8(c.body));
        ASSERT_NE(note, QStringLiteral("no page"));
        ASSERT_NE(note, QStringLiteral("no answer"));
        for (const QString& text : c.gone)
            EXPECT_FALSE(note.contains(text, Qt::CaseInsensitive)) << text.toStdString() << " in " << note.toStdString();
        for (const QString& text : c.kept)
            EXPECT_TRUE(note.contains(text)) << text.toStdString() << " not in " << note.toStdString();
        // Read back, the note is already clean.
        EXPECT_EQ(kept(note), note);
    }
}

} // namespace
