#include "platform/dhtmledit/dhtmledit.h"
#include "platform/dhtmledit/pagetext.h"

#include "tests/support/clicktaken.h"
#include "tests/support/pagetyping.h"
#include "tests/support/familymemory.h"
#include "tests/support/localfileprobe.h"
#include "tests/support/pagescript.h"
#include "tests/support/pipenavigation.h"
#include "tests/support/slowdown.h"
#include "tests/support/unwrittenpipe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "tests/shell/waitfor.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <memory>
#include <optional>

#include <unistd.h>

using platform::DhtmlCmd::Bold;
using platform::DhtmlCmd::SelectAll;
using platform::DhtmlEdit;
using platform::DhtmlResult;
namespace DhtmlError = platform::DhtmlError;
namespace DhtmlStatus = platform::DhtmlStatus;

namespace {

// The page saved is the user's file: a bare path or a name of the suite's own does not compile.
template <typename Name>
concept SavedPage = requires(DhtmlEdit& e, const Name& n) { e.SaveDocument(n); };
static_assert(SavedPage<platform::FileWriter::UsersName> && !SavedPage<platform::FileWriter::OwnName> && !SavedPage<QString>);

constexpr int kWait = 30000 * testenv::kSlowdown;

// Waits until `done` holds, waking at each change the spy records. Asking the
// page (`done`) turns the event loop, so a change may come in while it is
// asked: that one counts, rather than waiting for a further change that never comes.
[[nodiscard]] bool holdsAfterChanges(QSignalSpy& changes, const std::function<bool()>& done)
{
    for (;;) {
        const qsizetype seen = changes.count();
        if (done())
            return true;
        if (changes.count() == seen && !changes.wait(kWait))
            return done();
    }
}

class DhtmlEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        edit = std::make_unique<DhtmlEdit>();
        edit->resize(480, 320);
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    void loadAndWait(const QString& path)
    {
        QSignalSpy complete(edit.get(), &DhtmlEdit::DocumentComplete);
        const DhtmlResult r = edit->LoadDocument(path);
        ASSERT_TRUE(r.ok()) << r.description.toStdString();
        ASSERT_TRUE(complete.wait(kWait));
    }

    // Runs a script of the test's own in the control's script world and waits for its answer.
    QVariant evaluate(const QString& code)
    {
        const std::optional<QVariant> answer =
            testenv::runPageScript(edit->view()->page(), code, QWebEngineScript::ApplicationWorld, kWait);
        EXPECT_TRUE(answer.has_value()) << code.toStdString();
        return answer.value_or(QVariant());
    }

    // Clicks the element `selector` at its centre until the page has taken the click: a
    // page that has only just been shown may not take input yet.
    void click(const QString& selector, Qt::MouseButton button, QSignalSpy& taken)
    {
        const QVariantList centre =
            evaluate(QStringLiteral("(function(){var r=document.querySelector('%1').getBoundingClientRect();"
                                    "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                         .arg(selector))
                .toList();
        ASSERT_EQ(centre.size(), 2);
        QWidget* target = edit->view()->focusProxy();
        ASSERT_NE(target, nullptr);
        const QPoint at(centre[0].toInt(), centre[1].toInt());
        ASSERT_TRUE(testenv::clickUntilTaken(taken, [&] {
            QTest::mouseClick(target, button, Qt::NoModifier, at);
            return true;
        })) << "the page took no click";
        // A click sent again while the page was taking the first is taken too before a
        // caret is put anywhere.
        testenv::PageTyping typing(edit->view());
        ASSERT_TRUE(typing.settle()) << typing.why().toStdString();
    }

    // Opens a copy of the page file `source`, saves it unedited (compared byte for byte),
    // then puts a word into a text of the page drawn at random and saves again: the file
    // differs from the page's file only around that place, and reads as the page the
    // engine holds. False when the design view does not open the page (a failure too
    // when `mustOpen`).
    bool saveAsReadThenEditOnePlace(const QString& source, std::mt19937& random, int number, bool mustOpen)
    {
        const QByteArray bytes = read(source);
        const QString page = write(QFileInfo(source).fileName(), bytes);
        QSignalSpy complete(edit.get(), &DhtmlEdit::DocumentComplete);
        const DhtmlResult loaded = edit->LoadDocument(page);
        if (!loaded.ok()) {
            EXPECT_FALSE(mustOpen) << loaded.description.toStdString();
            return false;
        }
        EXPECT_TRUE(complete.wait(kWait));
        EXPECT_EQ(edit->DocumentHTML().toUtf8(), bytes);
        EXPECT_TRUE(edit->SaveDocument(platform::FileWriter::UsersName(page)).ok());
        EXPECT_EQ(read(page), bytes) << "cmp";

        const QString word = QStringLiteral("Typed%1").arg(number);
        const bool typed =
            evaluate(QStringLiteral("(function(a,b,w){var t=document.createTreeWalker(document.body||document,4),ts=[];"
                                    "for(var n=t.nextNode();n;n=t.nextNode()){var p=n.parentNode.closest("
                                    "'script,style,textarea,title');if(!p&&/\\S/.test(n.data))ts.push(n);}"
                                    "if(!ts.length)return false;var x=ts[a%ts.length];x.insertData(b%(x.data.length+1),w);"
                                    "return true;})(%1,%2,'%3')")
                         .arg(random())
                         .arg(random())
                         .arg(word))
                .toBool();
        if (!typed)
            return true;
        EXPECT_TRUE(edit->SaveDocument(platform::FileWriter::UsersName(page)).ok());
        const QByteArray saved = read(page);
        qsizetype prefix = 0;
        while (prefix < saved.size() && prefix < bytes.size() && saved[prefix] == bytes[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < saved.size() - prefix && suffix < bytes.size() - prefix
               && saved[saved.size() - 1 - suffix] == bytes[bytes.size() - 1 - suffix])
            ++suffix;
        const QByteArray changed = saved.mid(prefix, saved.size() - prefix - suffix);
        EXPECT_TRUE(changed.contains(word.toUtf8()) || saved.count(word.toUtf8()) == 1) << changed.toStdString();
        // The place and the markup around it the engine spells its own way, no more.
        EXPECT_LT(bytes.size() - prefix - suffix, 2000) << changed.toStdString();
        EXPECT_LT(bytes.size() - prefix - suffix, bytes.size() / 2 + 100);
        // Read as the engine reads the page: its template code masked.
        const QString differs = evaluate(
            QStringLiteral("(function(t){var d=new DOMParser().parseFromString(t,'text/html');"
                           "return d.body&&document.body&&d.body.outerHTML===document.body.outerHTML?'':"
                           "(d.body?d.body.outerHTML:'').slice(0,3000);})(%1)")
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray{platform::PageText::maskTemplates(
                                                            QString::fromUtf8(saved), page)
                                                            .masked})
                                           .toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1))).toString();
        EXPECT_EQ(differs, QString());
        return true;
    }

    void show()
    {
        edit->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
    }

    QTemporaryDir dir;
    std::unique_ptr<DhtmlEdit> edit;
};

struct RoundTrip {
    const char* name;
    QByteArray bytes;
};

// Pages already in the form the engine gives them back in: saving must write the very
// bytes that were read.
TEST_F(DhtmlEditTest, PagesInTheEnginesFormRoundTripByteExact)
{
    const QList<RoundTrip> cases = {
        {"doctype, comments and CR LF",
         "<!DOCTYPE html><!-- first --><html lang=\"en\"><head><title>T</title></head>\r\n<body>\r\n"
         "<p class=\"a\" id=\"b\" style=\"color: red;\">one<!-- inner --></p>\r\n</body></html><!-- last -->"},
        {"xml declaration and public doctype",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><html xmlns=\"http://www.w3.org/1999/xhtml\">"
         "<head></head><body>\n<p>y</p>\n</body></html>"},
        {"system doctype", "<!DOCTYPE html SYSTEM \"about:legacy-compat\"><html><head></head><body>s</body></html>"},
        {"attributes in their order",
         "<html><head></head><body><img src=\"a.png\" alt=\"z\" width=\"3\" border=\"0\">"
         "<a title=\"t\" href=\"x.html\" name=\"n\">x</a></body></html>"},
        {"windows-1252",
         "<html><head><meta charset=\"windows-1252\"></head><body>caf\xE9 \x80 \x93q\x94 \xFF</body></html>"},
        {"utf-8 with byte-order mark", "\xEF\xBB\xBF<html><head></head><body>\xC3\xA9t\xC3\xA9 \xE2\x82\xAC</body></html>"},
        {"lone CR", "<html><head></head><body>\r<p>a</p>\r</body></html>"},
        {"utf-16", *platform::TextFile::encodeAs(
                                                   "<html><head></head><body>\u03A9 w</body></html>",
                                                   platform::TextEncoding::Utf16Le)},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = write(QStringLiteral("in.html"), c.bytes);
        const QString out = dir.filePath(QStringLiteral("out.html"));
        QFile::remove(out);
        ASSERT_TRUE(edit->LoadDocument(in).ok());
        const DhtmlResult saved = edit->SaveDocument(platform::FileWriter::UsersName(out));
        ASSERT_TRUE(saved.ok()) << saved.description.toStdString();
        EXPECT_EQ(read(out), c.bytes);
        EXPECT_EQ(edit->CurrentDocumentPath(), QFileInfo(out).absoluteFilePath());
    }
}

// A page opened and saved without an edit is its file, byte for byte, whatever the
// engine would make of it; an edit changes its own line only, and template code on that
// line, wherever it stands, comes back as it was written.
TEST_F(DhtmlEditTest, AnUneditedSaveWritesTheFileAndAnEditOnlyItsOwnLine)
{
    const struct {
        const char* name;
        const char* file;
        QByteArray line;    // holds the word "word" in the element #t
        QByteArray written; // the line after the word is typed in capitals; empty: `line` so
    } rows[] = {
        {"template code in the text", "a.html", "<p id=\"t\">word {{ user.name }} &amp; {% if a < b %}x{% endif %}</p>",
         {}},
        {"server script in a double-quoted value", "a.html",
         "<p id=\"t\"><a href=\"<%= Url.Action(\"Index\", \"Orders\") %>\">word</a></p>", {}},
        {"in a single-quoted value", "a.html", "<p id=\"t\"><input value='<%= Request(\"q\") && x %>'>word</p>", {}},
        {"as an unquoted value", "a.html", "<p id=\"t\"><a href={{ u }}>word</a></p>", {}},
        {"as an attribute", "a.html", "<div {{ attrs }} id=\"t\">word</div>", {}},
        {"in a comment", "a.html", "<p id=\"t\">word<!-- <% x %> {{ y }} --></p>", {}},
        {"in a style and a script", "a.html",
         "<style>p { color: <?= $c ?>; }</style><script>if (a && b) x = \"<?= $y ?>\";</script><p id=\"t\">word</p>", {}},
        {"between table rows", "a.html",
         "<table><tbody><tr><td id=\"t\">word</td></tr>{% endfor %}<tr><td>b</td></tr></tbody></table>", {}},
        {"jinja in a value", "defindex.html", "<p id=\"t\"><a href=\"{{ pathto(\"contents\") }}\">word</a></p>", {}},
        {"twig comparing", "a.twig", "<p id=\"t\">word {% if a < b %}x{% endif %}</p>", {}},
        {"razor", "a.cshtml", "<p id=\"t\">word @Model.Name and @(a < b && c)</p>", {}},
        {"a text area's template", "a.html", "<p id=\"t\">word</p><textarea>{{ body }} {% x %} &amp;</textarea>", {}},
    };
    const QByteArray head = "{# the page's note #}\r\n<!DOCTYPE html>\r\n<html><head><title>{{ title }}</title>"
                            "</head>\r\n<body>\r\n<P CLASS=first>before&nbsp;it \xC2\xA0 &copy;<br />\r\n";
    const QByteArray tail = "\r\n<p>after <b>it</p>\r\n</body>\r\n</html>\r\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray bytes = head + row.line + tail;
        const QString page = write(QString::fromLatin1(row.file), bytes);
        const QString out = dir.filePath(QStringLiteral("out.html"));
        loadAndWait(page);
        EXPECT_EQ(edit->DocumentHTML().toUtf8(), bytes);
        ASSERT_TRUE(edit->SaveDocument(platform::FileWriter::UsersName(out)).ok());
        EXPECT_EQ(read(out), bytes);
        evaluate(QStringLiteral("(function(){var w=document.createTreeWalker(document.getElementById('t'),"
                                "NodeFilter.SHOW_TEXT);for(var n=w.nextNode();n;n=w.nextNode())"
                                "if(n.data.indexOf('word')>=0){n.data=n.data.replace('word','WORD');return;}})()"));
        ASSERT_TRUE(edit->SaveDocument(platform::FileWriter::UsersName(out)).ok());
        QByteArray line = row.written.isEmpty() ? row.line : row.written;
        line.replace("word", "WORD");
        EXPECT_EQ(read(out), head + line + tail);
    }
}

// A page of many megabytes, as large as pages people keep, is edited and saved: the
// renderer that holds it is never ended for its size, and the file holds the edit.
TEST_F(DhtmlEditTest, ALargePageEditedSavesItsEdit)
{
    constexpr int kLargeWait = 200000 * testenv::kSlowdown;
    QByteArray bytes = "<html><head><title>Large</title></head><body>\n<p id=\"t\">word</p>\n";
    for (int n = 1; bytes.size() < 10 * 1000 * 1000; ++n) {
        const QByteArray k = QByteArray::number(n);
        bytes += "<h2>Section " + k + "</h2>\n<p class=\"text\">Text with <b>bold</b>, <i>italic</i>, <a href=\"p" + k
                 + ".html\">a link</a>.</p>\n<table border=\"1\"><tr><td>cell</td><td>" + k + "</td></tr></table>\n";
    }
    bytes += "</body></html>\n";
    const QString page = write(QStringLiteral("large.html"), bytes);
    show();
    QSignalSpy complete(edit.get(), &DhtmlEdit::DocumentComplete);
    QSignalSpy ended(edit.get(), &DhtmlEdit::RendererEnded);
    ASSERT_TRUE(edit->LoadDocument(page).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !complete.isEmpty() || !ended.isEmpty(); }, kLargeWait));
    ASSERT_TRUE(ended.isEmpty()) << "the page's renderer ended while it was read";
    const std::optional<QVariant> typed = testenv::runPageScript(
        edit->view()->page(), QStringLiteral("document.getElementById('t').firstChild.data='WORD';true"),
        QWebEngineScript::ApplicationWorld, kLargeWait);
    ASSERT_TRUE(typed.has_value() && typed->toBool());
    const DhtmlResult saved = edit->SaveDocument(platform::FileWriter::UsersName(page));
    ASSERT_TRUE(saved.ok()) << saved.description.toStdString();
    QByteArray expected = bytes;
    expected.replace("<p id=\"t\">word</p>", "<p id=\"t\">WORD</p>");
    const QByteArray written = read(page);
    EXPECT_TRUE(written == expected) << "cmp: " << written.size() << " bytes written, " << expected.size() << " expected";
    EXPECT_TRUE(ended.isEmpty()) << "the page's renderer ended";
}

// A few kilobytes of page whose drawing's uses of uses ask for 10^9 rectangles: the
// design view's renderer is still ended at the bound, and says why.
TEST_F(DhtmlEditTest, ASmallPageWhoseDrawingAsksForGigabytesIsStillEnded)
{
    QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\"><defs>"
                   "<g id=\"u0\"><rect width=\"2\" height=\"2\" fill=\"red\"/></g>");
    for (int level = 1; level <= 9; ++level) {
        svg += "<g id=\"u" + QByteArray::number(level) + "\">";
        for (int i = 0; i < 10; ++i)
            svg += "<use href=\"#u" + QByteArray::number(level - 1) + "\" x=\"" + QByteArray::number(i) + "\"/>";
        svg += "</g>";
    }
    svg += "</defs><use href=\"#u9\"/></svg>";
    show();
    QSignalSpy ended(edit.get(), &DhtmlEdit::RendererEnded);
    ASSERT_TRUE(edit->LoadDocument(write(QStringLiteral("laughs.html"), "<html><body><p>before</p>" + svg + "</body></html>")).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 180000 * testenv::kSlowdown));
    auto* reason = edit->view()->findChild<QLabel*>(QStringLiteral("RendererEndedReason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reason->text().contains(QLatin1String("MB a page may take")); }, kWait))
        << reason->text().toStdString();
}

// Pages nobody here wrote, as Debian installs them: templates of a documentation
// generator (Jinja, named ".html") and documentation trees. Each is opened and saved
// unedited, compared byte for byte; then a word is typed at a place drawn at random, and
// the file saved differs from the page's file only around that place, and reads as the
// page the engine holds.
TEST_F(DhtmlEditTest, RealPagesSaveAsReadAndAnEditChangesOnlyItsPlace)
{
    QStringList pages;
    for (const char* folder : {"/usr/share/sphinx/themes/basic", "/usr/share/sphinx/themes/basic/changes",
                               "/usr/share/doc/python-cryptography-doc/html", "/usr/share/doc/lmdb-doc/html",
                               "/usr/share/doc/valgrind/html"}) {
        const QDir dir(QString::fromLatin1(folder));
        const QStringList names = dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        // A few of each tree, spread over it.
        const qsizetype step = std::max<qsizetype>(1, names.size() / 5);
        for (qsizetype i = 0; i < names.size(); i += step)
            pages << dir.filePath(names.at(i));
    }
    if (!pages.contains(QStringLiteral("/usr/share/sphinx/themes/basic/defindex.html")))
        GTEST_SKIP() << "the packages of scripts/packages.txt are not installed";
    show();
    std::mt19937 random(20261217u);
    int opened = 0;
    for (const QString& source : pages) {
        SCOPED_TRACE(source.toStdString());
        // A page the design view does not open (its reason is tested elsewhere) is passed.
        if (saveAsReadThenEditOnePlace(source, random, opened + 1, false))
            ++opened;
    }
    EXPECT_GE(opened, 10);
}

// Server pages and templates nobody here wrote, as Debian installs them (the office
// suite's ASP pages, a Smarty template, pages of the Twig manual, whose samples hold its
// code as text): each opens for editing in the design view, saves unedited byte for
// byte, and an edit at a random place changes only that place.
TEST_F(DhtmlEditTest, RealServerAndTemplatePagesOpenForEditingAndKeepTheirCode)
{
    QStringList pages;
    const QDir webcast(QStringLiteral("/usr/lib/libreoffice/share/config/webcast"));
    for (const QString& name : webcast.entryList({QStringLiteral("*.asp")}, QDir::Files, QDir::Name))
        pages << webcast.filePath(name);
    pages << QStringLiteral("/usr/share/php/smarty4/debug.tpl");
    const QDir twig(QStringLiteral("/usr/share/doc/php-twig/manual/tags"));
    const QStringList names = twig.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (qsizetype i = 0; i < names.size(); i += std::max<qsizetype>(1, names.size() / 6))
        pages << twig.filePath(names.at(i));
    for (const QString& page : pages) {
        if (!QFileInfo::exists(page) || names.isEmpty())
            GTEST_SKIP() << "the packages of scripts/packages.txt are not installed: " << page.toStdString();
    }
    ASSERT_GE(pages.size(), 10);
    show();
    std::mt19937 random(20261218u);
    int number = 0;
    for (const QString& source : pages) {
        SCOPED_TRACE(source.toStdString());
        saveAsReadThenEditOnePlace(source, random, ++number, true);
    }
}

struct TwoSaves {
    const char* name;
    QByteArray bytes;
    QByteArray kept; // what the first save must hold
};

// A page opened and saved, then opened again and saved: the second save writes the very
// bytes of the first, and the first keeps what the author wrote.
TEST_F(DhtmlEditTest, ASavedPageSavedAgainIsByteIdentical)
{
    const QList<TwoSaves> cases = {
        {"pre opening with a blank line", "<html><head></head><body><pre>\n\nline two</pre></body></html>",
         "<pre>\n\nline two</pre>"},
        {"textarea and listing", "<html><head></head><body><textarea>\n\nfirst</textarea><listing>\n\nx</listing></body></html>",
         "<textarea>\n\nfirst</textarea><listing>\n\nx</listing>"},
        {"pre with CR LF", "<html><head></head><body>\r\n<pre>\r\n\r\nline\r\n</pre>\r\n</body></html>",
         "<pre>\r\n\r\nline\r\n</pre>"},
        {"comments", "<!-- a --><html><head><!-- b --></head><body>x<!-- c --></body></html><!-- d -->",
         "<!-- a --><html><head><!-- b --></head><body>x<!-- c --></body></html><!-- d -->"},
        {"CDATA in a script", "<html><head><script>//<![CDATA[\nif (a < b && c > d) {}\n//]]></script></head><body></body></html>",
         "<script>//<![CDATA[\nif (a < b && c > d) {}\n//]]></script>"},
        {"entities", "<html><head></head><body><p>&nbsp;&amp;&lt;&gt;&copy;&#233;&quot;x</p></body></html>",
         "<p>&nbsp;&amp;&lt;&gt;&copy;&#233;&quot;x</p>"},
        {"windows-1252", "<html><head><meta charset=\"windows-1252\"></head><body><pre>\n\ncaf\xE9 \x80</pre></body></html>",
         "<pre>\n\ncaf\xE9 \x80</pre>"},
        {"utf-8 with byte-order mark", "\xEF\xBB\xBF<html><head></head><body><textarea>\n\n\xC3\xA9</textarea></body></html>",
         "\xEF\xBB\xBF<html><head></head><body><textarea>\n\n\xC3\xA9</textarea></body></html>"},
    };
    for (const TwoSaves& c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = dir.filePath(QStringLiteral("first.html"));
        const QString second = dir.filePath(QStringLiteral("second.html"));
        ASSERT_TRUE(edit->LoadDocument(write(QStringLiteral("in.html"), c.bytes)).ok());
        ASSERT_TRUE(edit->SaveDocument(platform::FileWriter::UsersName(first)).ok());
        ASSERT_TRUE(edit->LoadDocument(first).ok());
        ASSERT_TRUE(edit->SaveDocument(platform::FileWriter::UsersName(second)).ok());
        const QByteArray saved = read(first);
        EXPECT_TRUE(saved.contains(c.kept)) << saved.toStdString();
        EXPECT_EQ(read(second), saved);
    }
}

// Saving reuses the text of the parts of the page no change reached: after each kind of
// change, with the page read whole or not in between, the saved file is still exactly the
// engine's own serialisation of the page.
TEST_F(DhtmlEditTest, SavesAfterChangesWriteThePageAsItNowIs)
{
    const QString page = write(QStringLiteral("c.html"),
                               "<!DOCTYPE html><html><head><title>t</title></head><body>\n<p id=\"a\">one</p>\n"
                               "<div id=\"b\"><p>two <b>x</b></p></div>\n<p id=\"c\">three</p><!-- end -->\n"
                               "</body></html>");
    const QString out = dir.filePath(QStringLiteral("out.html"));
    const QStringList changes = {
        QString(),
        QStringLiteral("document.querySelector('#b b').firstChild.data = 'changed & <kept>'"),
        QStringLiteral("document.getElementById('c').setAttribute('title', 'a \"quoted\" title')"),
        QStringLiteral("document.getElementById('a').remove()"),
        QStringLiteral("document.body.appendChild(document.createElement('hr'))"),
        QStringLiteral("document.body.insertBefore(document.createTextNode('loose \u00a0text'), document.body.firstChild)"),
        QStringLiteral("document.querySelector('#b p').appendChild(document.createElement('i')).textContent = 'deep'"),
        QStringLiteral("document.body.setAttribute('bgcolor', '#FFFFFF')"),
        QStringLiteral("document.title = 'new title'"),
        QStringLiteral("document.querySelector('#b b').firstChild.data += ' again'"),
        QStringLiteral("document.getElementById('c').textContent = 'three, and more'"),
    };
    for (const bool readBetween : {false, true}) {
        loadAndWait(page);
        for (const QString& change : changes) {
            SCOPED_TRACE(change.toStdString() + (readBetween ? " (page read before the save)" : ""));
            if (!change.isEmpty())
                evaluate(change);
            // Whatever reads the page whole (the code views, the page map) does not change
            // what the next save writes.
            if (readBetween)
                ASSERT_FALSE(edit->DocumentHTML().isEmpty());
            ASSERT_TRUE(edit->SaveDocument(platform::FileWriter::UsersName(out)).ok());
            const QString plain = evaluate(QStringLiteral("window.__dhtml.serializePlain()")).toString();
            EXPECT_EQ(QString::fromUtf8(read(out)), plain);
            const QString engine = evaluate(QStringLiteral("document.documentElement.outerHTML")).toString();
            EXPECT_EQ(plain, QStringLiteral("<!DOCTYPE html>") + engine);
        }
    }
}

TEST_F(DhtmlEditTest, TextTheParserSwallowedIsCountedAsLost)
{
    // A quote left open takes the rest of the page into a tag that never ends.
    const QByteArray open = "<html><head><title>T</title></head><body><p>Intro text</p>"
                            "<p><img src=\"a.png\" title=\"ok></p>\n<p>The closing words of the page</p>\n</body></html>";
    loadAndWait(write(QStringLiteral("open.html"), open));
    // Unedited, a save writes the file as read, and loses nothing.
    EXPECT_EQ(edit->LostTextLetters(), 0);
    evaluate(QStringLiteral("document.querySelector('p').firstChild.data = 'Intro'"));
    EXPECT_EQ(edit->LostTextLetters(), qsizetype(QStringLiteral("Theclosingwordsofthepage").size()));

    // Whitespace, markup repaired by the parser, references, scripts and a ">" inside a
    // quoted value lose nothing.
    const QByteArray sound = "<html><head><title>T</title><script>var s = '<p>x</p>';</script>"
                             "<style>p { color: red }</style></head><body><p title=\"a > b\">one &amp; two"
                             "<table><tr><td>cell<td>next</table><b><i>crossed</b></i> &copy; &#65;</body>";
    loadAndWait(write(QStringLiteral("sound.html"), sound));
    EXPECT_EQ(edit->LostTextLetters(), 0);
    // Edits made since do not count.
    ASSERT_TRUE(edit->ExecCommand(SelectAll).ok());
    ASSERT_TRUE(edit->ExecCommand(platform::DhtmlCmd::Cut).ok());
    EXPECT_EQ(edit->LostTextLetters(), 0);
}

TEST_F(DhtmlEditTest, SerialisationAddsNothingOfOurs)
{
    // Only what the engine's parser itself supplies appears: no editing marks, styles or
    // attributes of the control.
    edit->setShowBorders(true);
    edit->setShowDetails(true);
    ASSERT_TRUE(edit->LoadDocument(write(QStringLiteral("p.html"), "<table><tr><td>c</td></tr></table><p>hello")).ok());
    // The page's text is its file's, the engine's spelling aside.
    EXPECT_EQ(edit->DocumentHTML(), QStringLiteral("<table><tr><td>c</td></tr></table><p>hello"));
    EXPECT_EQ(evaluate(QStringLiteral("window.__dhtml.serialize()")).toString(),
              QStringLiteral("<html><head></head><body><table><tbody><tr><td>c</td></tr></tbody></table>"
                             "<p>hello</p></body></html>"));
    EXPECT_FALSE(edit->IsDirty());
}

TEST_F(DhtmlEditTest, PageScriptsRefreshAndHandlersStayInert)
{
    const QByteArray page =
        "<html><head><title>Before</title><meta http-equiv=\"refresh\" content=\"0; url=other.html\">"
        "<script>document.title = 'script ran'; document.write('<p>written</p>');</script></head>"
        "<body onload=\"document.title = 'onload ran'\"><p onclick=\"this.id = 'x'\">text</p></body></html>";
    write(QStringLiteral("other.html"), "<html><head><title>Other</title></head><body></body></html>");
    const QString path = write(QStringLiteral("scripted.html"), page);
    loadAndWait(path);
    // Each query is a round trip through the page, so a refresh due at once has been tried.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(edit->DocumentTitle(), QStringLiteral("Before"));
    const QString out = dir.filePath(QStringLiteral("out.html"));
    ASSERT_TRUE(edit->SaveDocument(platform::FileWriter::UsersName(out)).ok());
    EXPECT_EQ(read(out), page);
    EXPECT_FALSE(edit->IsDirty());
    EXPECT_EQ(edit->view()->page()->url().path(), QFileInfo(path).absoluteFilePath());
}

TEST_F(DhtmlEditTest, QueriesMadeDuringALoadSeeTheNewPage)
{
    const QString a = write(QStringLiteral("a.html"), "<html><head><title>A</title></head><body>a</body></html>");
    const QString b = write(QStringLiteral("b.html"), "<html><head><title>B</title></head><body>b</body></html>");
    QSignalSpy complete(edit.get(), &DhtmlEdit::DocumentComplete);
    ASSERT_TRUE(edit->LoadDocument(a).ok());
    EXPECT_EQ(edit->DocumentTitle(), QStringLiteral("A"));
    ASSERT_TRUE(edit->LoadDocument(b).ok());
    EXPECT_EQ(edit->DocumentHTML(), QString::fromUtf8(read(b)));
    ASSERT_TRUE(edit->setDocumentHTML(QStringLiteral("<html><head><title>C</title></head><body>c</body></html>")).ok());
    EXPECT_EQ(edit->DocumentTitle(), QStringLiteral("C"));
    EXPECT_EQ(edit->CurrentDocumentPath(), QFileInfo(b).absoluteFilePath()) << "putting the page keeps its path";
    ASSERT_TRUE(edit->NewDocument().ok());
    EXPECT_EQ(edit->DocumentHTML(), QStringLiteral("<html><head></head><body></body></html>"));
    EXPECT_TRUE(edit->CurrentDocumentPath().isEmpty());
    // One completion per document that became current (the control's first empty page
    // may have completed before the spy was made).
    while (complete.count() < 4)
        ASSERT_TRUE(complete.wait(kWait));
    EXPECT_LE(complete.count(), 5);
}

TEST_F(DhtmlEditTest, HandlersOfTheControlsEventsCanQueryIt)
{
    // The window's document-complete handler reads the page and runs get commands from
    // inside the event: that must answer, not wait for itself.
    QString html;
    QVariant font;
    bool answered = false;
    QObject::connect(edit.get(), &DhtmlEdit::DocumentComplete, edit.get(), [&] {
        html = edit->DocumentHTML();
        font = edit->ExecCommand(platform::DhtmlCmd::GetFontName).value;
        answered = true;
    });
    const QString path = write(QStringLiteral("h.html"), "<html><head></head><body><p>h</p></body></html>");
    QSignalSpy complete(edit.get(), &DhtmlEdit::DocumentComplete);
    ASSERT_TRUE(edit->LoadDocument(path).ok());
    while (!answered || html.isEmpty())
        ASSERT_TRUE(complete.wait(kWait));
    EXPECT_EQ(html, QString::fromUtf8(read(path)));
    EXPECT_TRUE(font.isValid());
}

// A window handles DocumentComplete queued: while it waits on the page (reading its
// source after a load), its handler runs inside that wait and asks the page again. Those
// questions are answered as soon as the page answers, never only when a wait runs out
// (a wait that runs out leaves the question unanswered: ExecCommand fails and the HTML
// comes back empty).
TEST_F(DhtmlEditTest, AHandlerRunInsideAnotherWaitGetsItsAnswersAtOnce)
{
    int handled = 0;
    QObject::connect(
        edit.get(), &DhtmlEdit::DocumentComplete, edit.get(),
        [&] {
            EXPECT_TRUE(edit->ExecCommand(platform::DhtmlCmd::GetBlockFmtNames).ok());
            EXPECT_FALSE(edit->DocumentHTML().isEmpty());
            ++handled;
        },
        Qt::QueuedConnection);
    const QString path = write(QStringLiteral("w.html"), "<html><head></head><body><p>w</p></body></html>");
    QSignalSpy complete(edit.get(), &DhtmlEdit::DocumentComplete);
    for (int load = 1; load <= 8; ++load) {
        ASSERT_TRUE(edit->LoadDocument(path).ok());
        EXPECT_FALSE(edit->DocumentHTML().isEmpty()); // the outer wait
        while (handled < load)
            ASSERT_TRUE(complete.wait(kWait));
    }
}

TEST_F(DhtmlEditTest, TheFirstEmptyPageCompletesOnce)
{
    DhtmlEdit fresh;
    QSignalSpy complete(&fresh, &DhtmlEdit::DocumentComplete);
    ASSERT_TRUE(complete.wait(kWait));
    EXPECT_EQ(fresh.DocumentHTML(), QStringLiteral("<html><head></head><body></body></html>"));
    EXPECT_EQ(complete.count(), 1);
    EXPECT_FALSE(fresh.IsDirty());
}

struct BadFile {
    const char* name;
    QByteArray bytes;
    qint32 number;
    const char* description;
};

TEST_F(DhtmlEditTest, DesignViewRefusesPagesItCannotEdit)
{
    QByteArray binary(64, 'a');
    binary[10] = '\0';
    const QList<BadFile> cases = {
        {"nul byte", binary, DhtmlError::NotSupported, "the file is not a text page"},
        // Server script no placeholder can stand for: a run never closed.
        {"asp never closed", "<html><body <% If x Then class=a><p>y</p></body></html>", DhtmlError::FilterServerScript,
         "the page holds server-side script"},
        {"php never closed", "<html><body><?php echo 1;</body></html>", DhtmlError::FilterServerScript,
         "the page holds server-side script"},
    };
    const QString good = write(QStringLiteral("good.html"), "<html><head><title>Good</title></head><body></body></html>");
    loadAndWait(good);
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const DhtmlResult r = edit->LoadDocument(write(QStringLiteral("bad.html"), c.bytes));
        EXPECT_EQ(r.number, c.number);
        EXPECT_EQ(r.description, QString::fromLatin1(c.description));
        EXPECT_EQ(edit->CurrentDocumentPath(), QFileInfo(good).absoluteFilePath());
        EXPECT_EQ(edit->DocumentTitle(), QStringLiteral("Good"));
    }

    EXPECT_EQ(edit->LoadDocument(dir.filePath(QStringLiteral("missing.html"))).number, DhtmlError::FileNotFound);
    EXPECT_EQ(edit->LoadDocument(dir.filePath(QStringLiteral("no/such/page.html"))).number, DhtmlError::PathNotFound);
    EXPECT_EQ(edit->LoadDocument(dir.path()).number, DhtmlError::AccessDenied);
    EXPECT_EQ(edit->LoadDocument(QString()).number, DhtmlError::InvalidArgument);

    QFile huge(dir.filePath(QStringLiteral("huge.html")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(16 * 1024 * 1024 + 1));
    huge.close();
    const DhtmlResult tooLarge = edit->LoadDocument(huge.fileName());
    EXPECT_EQ(tooLarge.number, DhtmlError::NotSupported);
    EXPECT_EQ(tooLarge.description, QStringLiteral("the page is larger than 16 MiB"));
}

// Printing into a PDF file writes the file as every save does: a pipe or a folder
// under the name is refused and the print reported failed, a file with a second
// name keeps it, holding the same PDF under both.
TEST_F(DhtmlEditTest, PrintingToAPdfFileWritesItThroughTheSuitesWriter)
{
    loadAndWait(write(QStringLiteral("page.html"), "<html><body><p>printed words</p></body></html>"));
    const auto print = [&](const QString& pdf) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        std::optional<bool> ended;
        const DhtmlResult started = edit->PrintDocument(&printer, [&](bool ok) { ended = ok; });
        EXPECT_TRUE(started.ok()) << started.description.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, kWait));
        return ended.value_or(true);
    };

    const QString pdf = write(QStringLiteral("out.pdf"), "old");
    const QString other = dir.filePath(QStringLiteral("other name.pdf"));
    ASSERT_EQ(::link(QFile::encodeName(pdf).constData(), QFile::encodeName(other).constData()), 0);
    EXPECT_TRUE(print(pdf));
    EXPECT_TRUE(read(pdf).startsWith("%PDF"));
    EXPECT_EQ(read(other), read(pdf));

    testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("pipe.pdf")));
    ASSERT_TRUE(pipe.made());
    const QString folder = dir.filePath(QStringLiteral("folder.pdf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : {pipe.path(), folder}) {
        SCOPED_TRACE(name.toStdString());
        bool ok = true;
        EXPECT_TRUE(pipe.endsWithoutHelp([&] { ok = print(name); }));
        EXPECT_FALSE(ok);
    }
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// A name that is no regular file is refused at once in either view; the page
// shown stays and the window answers.
TEST_F(DhtmlEditTest, ANameThatIsNotARegularFileIsRefusedAtOnce)
{
    testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("pipe.html")));
    ASSERT_TRUE(pipe.made());
    const QString good = write(QStringLiteral("good.html"), "<html><head><title>Good</title></head><body></body></html>");
    loadAndWait(good);
    for (const QString& name : testenv::notRegularFiles(dir.path(), QStringLiteral("page.html"), pipe)) {
        for (const bool browse : {false, true}) {
            SCOPED_TRACE((browse ? "browse " : "design ") + name.toStdString());
            edit->setBrowseMode(browse);
            DhtmlResult r;
            EXPECT_TRUE(pipe.endsWithoutAWriter([&] { r = edit->LoadDocument(name); }));
            EXPECT_EQ(r.number, DhtmlError::AccessDenied);
            EXPECT_TRUE(r.description.contains(QStringLiteral("not a regular file"))) << r.description.toStdString();
            EXPECT_EQ(edit->CurrentDocumentPath(), QFileInfo(good).absoluteFilePath());
            EXPECT_TRUE(testenv::eventLoopTurns());
        }
    }
    edit->setBrowseMode(false);
}

// A page that names a pipe by its full address, with or without the host
// "localhost", as a picture, a style sheet and a frame: in either view the
// engine never waits on the pipe, and the picture is done with at once.
TEST_F(DhtmlEditTest, APageNamingAPipeByItsFullAddressLeavesNoReaderOnIt)
{
    testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("pipe.png")));
    ASSERT_TRUE(pipe.made());
    const QString address = QUrl::fromLocalFile(pipe.path()).toString();
    QString onHost = address;
    onHost.replace(QStringLiteral("file:///"), QStringLiteral("file://localhost/"));
    for (const QString& named : {address, onHost}) {
        const QString page =
            write(QStringLiteral("page.html"),
                  QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body><p>named</p>"
                                 "<img src=\"%1\"><iframe src=\"%1\"></iframe></body></html>")
                      .arg(named)
                      .toUtf8());
        for (const bool browse : {false, true}) {
            SCOPED_TRACE((browse ? "browse " : "design ") + named.toStdString());
            edit->setBrowseMode(browse);
            loadAndWait(page);
            EXPECT_TRUE(testenv::noReaderWaitsUntil(
                pipe.path(), [&] { return evaluate(QStringLiteral("document.images[0].complete")).toBool(); }));
        }
    }
    edit->setBrowseMode(false);
}

TEST_F(DhtmlEditTest, BrowseViewShowsRefusedPagesButNeverSavesThem)
{
    edit->setBrowseMode(true);
    const QByteArray script = "<html><head><title>Script</title></head><body><% x </body></html>";
    loadAndWait(write(QStringLiteral("page.asp"), script));
    EXPECT_EQ(edit->DocumentTitle(), QStringLiteral("Script"));
    const QString out = dir.filePath(QStringLiteral("out.html"));
    EXPECT_EQ(edit->SaveDocument(platform::FileWriter::UsersName(out)).number, DhtmlError::FilterServerScript);
    EXPECT_FALSE(QFile::exists(out));

    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("pic.png"));
    ASSERT_TRUE(picture.save(png));
    loadAndWait(png);
    EXPECT_EQ(evaluate(QStringLiteral("document.images.length ? document.images[0].naturalWidth : -1")).toInt(), 8);
    EXPECT_EQ(edit->SaveDocument(platform::FileWriter::UsersName(out)).number, DhtmlError::NotSupported);
    EXPECT_FALSE(QFile::exists(out));
}

// Beside the page, and by their full file addresses: the control serves each through
// its own scheme, the suite's reader opening the file, so the engine never opens a file
// of the user's itself (the runtime read check sees that it does not).
TEST_F(DhtmlEditTest, PicturesAndStylesComeFromThePagesFolder)
{
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("site/img"))));
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("site/img/p.png"))));
    picture = QImage(9, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("site/img/whole.png"))));
    write(QStringLiteral("site/style.css"), "p { margin-left: 33px; }");
    write(QStringLiteral("site/whole.css"), "h1 { margin-left: 44px; }");
    const QByteArray whole = QUrl::fromLocalFile(dir.filePath(QStringLiteral("site"))).toEncoded();
    loadAndWait(write(QStringLiteral("site/index.html"),
                      "<html><head><link rel=\"stylesheet\" href=\"style.css\">"
                      "<link rel=\"stylesheet\" href=\"" + whole + "/whole.css\"></head>"
                      "<body><h1>h</h1><p><img src=\"img/p.png\"><img src=\"" + whole + "/img/whole.png\"></p></body></html>"));
    EXPECT_EQ(evaluate(QStringLiteral("document.images[0].naturalWidth")).toInt(), 7);
    EXPECT_EQ(evaluate(QStringLiteral("document.images[1].naturalWidth")).toInt(), 9);
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.querySelector('p')).marginLeft")).toString(),
              QStringLiteral("33px"));
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.querySelector('h1')).marginLeft")).toString(),
              QStringLiteral("44px"));
}

TEST_F(DhtmlEditTest, EncodingIsKeptAndMissingCharactersBecomeReferences)
{
    const QString path = write(QStringLiteral("w.html"), "<html><head></head><body>\xE9</body></html>");
    ASSERT_TRUE(edit->LoadDocument(path).ok());
    ASSERT_TRUE(edit->setDocumentHTML(QStringLiteral("<html><head></head><body>\u00E9 \u03A9 \U0001F600</body></html>")).ok());
    ASSERT_TRUE(edit->SaveDocument(platform::FileWriter::UsersName(path)).ok());
    EXPECT_EQ(read(path), QByteArray("<html><head></head><body>\xE9 &#937; &#128512;</body></html>"));
}

TEST_F(DhtmlEditTest, TypingMakesThePageDirtyAndSavingCleansIt)
{
    show();
    const QString path = write(QStringLiteral("t.html"), "<html><head></head><body><p id=\"p\">abc</p></body></html>");
    loadAndWait(path);
    EXPECT_FALSE(edit->IsDirty());
    QSignalSpy clicked(edit.get(), &DhtmlEdit::onclick);
    click(QStringLiteral("#p"), Qt::LeftButton, clicked);
    QSignalSpy changed(edit.get(), &DhtmlEdit::DisplayChanged);
    QTest::keyClicks(edit->view()->focusProxy(), QStringLiteral("XYZ"));
    ASSERT_TRUE(holdsAfterChanges(changed, [&] { return !(!edit->DocumentHTML().contains(QStringLiteral("XYZ"))); }));
    ASSERT_TRUE(holdsAfterChanges(changed, [&] { return !(!edit->IsDirty()); }));
    // The keyboard's undo takes the typing back.
    QTest::keyClick(edit->view()->focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(holdsAfterChanges(changed, [&] { return !(edit->DocumentHTML().contains(QStringLiteral("XYZ"))); }));

    QTest::keyClicks(edit->view()->focusProxy(), QStringLiteral("Q"));
    ASSERT_TRUE(holdsAfterChanges(changed, [&] { return !(!edit->DocumentHTML().contains(QStringLiteral("Q"))); }));
    ASSERT_TRUE(edit->SaveDocument(platform::FileWriter::UsersName(path)).ok());
    EXPECT_FALSE(edit->IsDirty());
    EXPECT_TRUE(read(path).contains("Q"));
}

// A page loaded while the view already holds the keyboard (a window that opens with the
// keyboard in its page) takes what is typed at once, with no click into it first: a
// new page and a file alike.
TEST_F(DhtmlEditTest, APageLoadedIntoAViewHoldingTheKeyboardTakesTheFirstKeys)
{
    show();
    edit->activateWindow();
    edit->setFocus(Qt::OtherFocusReason);
    const QString path = write(QStringLiteral("k.html"), "<html><head></head><body><p id=\"p\">abc</p></body></html>");
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "a file" : "a new page");
        QSignalSpy complete(edit.get(), &DhtmlEdit::DocumentComplete);
        ASSERT_TRUE((file ? edit->LoadDocument(path) : edit->setDocumentHTML(QStringLiteral("<p>abc</p>"))).ok());
        ASSERT_TRUE(complete.wait(kWait));
        QWidget* keys = edit->view()->focusProxy();
        ASSERT_NE(keys, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return keys->hasFocus(); }, kWait)) << "the view lost the keyboard";
        QSignalSpy changed(edit.get(), &DhtmlEdit::DisplayChanged);
        QTest::keyClicks(keys, QStringLiteral("hello"));
        QString html = edit->DocumentHTML();
        while (!html.contains(QStringLiteral("hello")) && changed.wait(kWait))
            html = edit->DocumentHTML();
        EXPECT_TRUE(html.contains(QStringLiteral("hello"))) << html.toStdString();
    }
}

// A long run of edits made the ways an author makes them (typing, Enter and Backspace on
// the keyboard, the control's commands on a selection, HTML put in), reads of the page
// (whole, by nodes, the selection) and saves, in an order drawn at random: every file
// saved, and every reading of the page's text, is read by the engine's parser as the
// very page it holds at that moment.
TEST_F(DhtmlEditTest, EverySaveInARandomRunOfEditsReadsAndSavesWritesThePageAsItIs)
{
    show();
    QByteArray page = "<!DOCTYPE html><html><head><title>Run</title></head><body>\n<h1 id=\"h\">Title caf\xC3\xA9</h1>\n";
    for (int i = 0; i < 12; ++i)
        page += "<p>Paragraph " + QByteArray::number(i) + " with <b>bold</b> and <i>some</i> words.</p>\n";
    page += "<ul><li>one</li><li>two</li></ul>\n<table border=\"1\"><tr><td>cell a</td><td>cell b</td></tr></table>\n"
            "</body></html>\n";
    loadAndWait(write(QStringLiteral("run.html"), page));
    QSignalSpy clicked(edit.get(), &DhtmlEdit::onclick);
    click(QStringLiteral("#h"), Qt::LeftButton, clicked);
    // The widget that takes the keys is made anew with each page.
    const auto keys = [this] { return edit->view()->focusProxy(); };
    QSignalSpy changed(edit.get(), &DhtmlEdit::DisplayChanged);

    const auto plain = [this] { return evaluate(QStringLiteral("window.__dhtml.serializePlain()")).toString(); };
    // The page a text makes, read by the engine's parser, against the page as it now is:
    // empty when they are the same.
    const auto differs = [this](const QString& text) {
        return evaluate(QStringLiteral("(function(t){var d=new DOMParser().parseFromString(t,'text/html');"
                                       "var a=d.documentElement.outerHTML,b=document.documentElement.outerHTML;"
                                       "return a===b?'':a+'\\n---- the page ----\\n'+b;})(%1)")
                            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
                                     .mid(1)
                                     .chopped(1)))
            .toString();
    };
    // Selects `length` characters (a caret for 0) at a place in the text of a block, picked
    // by the two numbers.
    const auto selectSomewhere = [this](quint32 which, quint32 at, quint32 length) {
        return evaluate(QStringLiteral(
                            "(function(a,b,c){var w=document.createTreeWalker(document.body,4),ts=[];"
                            "for(var n=w.nextNode();n;n=w.nextNode())"
                            "if(/\\S/.test(n.data)&&n.parentNode.closest('h1,h2,h3,p,li,td,div'))ts.push(n);"
                            "if(!ts.length)return false;var t=ts[a%ts.length],x=b%(t.data.length+1),"
                            "y=Math.min(t.data.length,x+c);var r=document.createRange();r.setStart(t,x);r.setEnd(t,y);"
                            "var s=getSelection();s.removeAllRanges();s.addRange(r);return true;})(%1,%2,%3)")
                            .arg(which)
                            .arg(at)
                            .arg(length))
            .toBool();
    };
    const int commands[] = {platform::DhtmlCmd::Bold, platform::DhtmlCmd::Italic, platform::DhtmlCmd::Underline,
                            platform::DhtmlCmd::SetBlockFmt, platform::DhtmlCmd::Hyperlink,
                            platform::DhtmlCmd::RemoveFormat, platform::DhtmlCmd::JustifyCenter,
                            platform::DhtmlCmd::Undo, platform::DhtmlCmd::Redo, platform::DhtmlCmd::Indent};
    const QStringList blocks = {QStringLiteral("Heading 2"), QStringLiteral("Paragraph"), QStringLiteral("Address")};

    for (const quint32 seed : {20261214u, 7u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        int saves = 0;
        for (int step = 0; step < 70; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const quint32 kind = random() % 8;
            if (kind <= 1) {
                // Typing: a word of its own, after an Enter or a Backspace now and then; the
                // word showing in the page says the keys before it were taken too.
                ASSERT_TRUE(selectSomewhere(random(), random(), 0));
                const quint32 extra = random() % 4;
                if (extra == 0)
                    QTest::keyClick(keys(), Qt::Key_Return);
                else if (extra == 1)
                    QTest::keyClick(keys(), Qt::Key_Backspace);
                const QString word = QStringLiteral("w%1s%2").arg(step).arg(seed % 100);
                QTest::keyClicks(keys(), word);
                while (!plain().contains(word))
                    ASSERT_TRUE(changed.wait(kWait)) << "the typing did not reach the page";
            } else if (kind == 2) {
                ASSERT_TRUE(selectSomewhere(random(), random(), 1 + random() % 6));
                const int command = commands[random() % std::size(commands)];
                QVariant value;
                if (command == platform::DhtmlCmd::SetBlockFmt)
                    value = blocks.at(int(random() % blocks.size()));
                else if (command == platform::DhtmlCmd::Hyperlink)
                    value = QStringLiteral("http://127.0.0.1/p%1.html").arg(step);
                (void)edit->ExecCommand(command, platform::DhtmlExecOpt::DontPromptUser, value);
            } else if (kind == 3) {
                ASSERT_TRUE(selectSomewhere(random(), random(), random() % 3));
                ASSERT_TRUE(edit->PasteHTML(QStringLiteral("<span title=\"s%1\">put &amp; in</span>").arg(step)).ok());
            } else if (kind == 4) {
                // Reads of the page, as the code views and the page map make them.
                DhtmlResult r;
                const QString html = edit->DocumentHTML(&r);
                ASSERT_TRUE(r.ok());
                EXPECT_EQ(differs(html), QString());
                ASSERT_FALSE(edit->PageNodes(&r).isEmpty());
                (void)edit->SelectionHTML(&r);
                ASSERT_TRUE(r.ok());
            } else if (kind == 5) {
                // A change made outside the editing commands (an attribute, as the
                // inspector sets one).
                evaluate(QStringLiteral("(function(n){var e=document.body.children;if(e.length)"
                                        "e[n%e.length].setAttribute('data-step','%1');})(%2)")
                             .arg(step)
                             .arg(random()));
            } else {
                const QString out = dir.filePath(QStringLiteral("save%1.html").arg(saves++ % 3));
                const DhtmlResult saved = edit->SaveDocument(platform::FileWriter::UsersName(out));
                ASSERT_TRUE(saved.ok()) << saved.description.toStdString();
                ASSERT_EQ(differs(QString::fromUtf8(read(out))), QString()) << "save " << saves;
            }
        }
        EXPECT_GT(saves, 10);
        loadAndWait(write(QStringLiteral("run.html"), page));
        click(QStringLiteral("#h"), Qt::LeftButton, clicked);
    }
    // The judge itself: for this page the plain serialisation is the engine's own.
    EXPECT_EQ(plain(), QStringLiteral("<!DOCTYPE html>") +
                           evaluate(QStringLiteral("document.documentElement.outerHTML")).toString());
}

TEST_F(DhtmlEditTest, KeyboardCutAndPasteWork)
{
    show();
    loadAndWait(write(QStringLiteral("k.html"), "<html><head></head><body><p id=\"p\">alpha</p></body></html>"));
    QSignalSpy clicked(edit.get(), &DhtmlEdit::onclick);
    click(QStringLiteral("#p"), Qt::LeftButton, clicked);
    QWidget* keys = edit->view()->focusProxy();
    QSignalSpy changed(edit.get(), &DhtmlEdit::DisplayChanged);
    QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(holdsAfterChanges(changed, [&] { return !(edit->SelectionType() != QStringLiteral("Text")); }));
    QTest::keyClick(keys, Qt::Key_X, Qt::ControlModifier);
    ASSERT_TRUE(holdsAfterChanges(changed, [&] { return !(edit->DocumentHTML().contains(QStringLiteral("alpha"))); }));
    QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(holdsAfterChanges(changed, [&] { return !(!edit->DocumentHTML().contains(QStringLiteral("alphaalpha"))); }));
}

TEST_F(DhtmlEditTest, EnterStartsAParagraphOrADivAsSet)
{
    show();
    for (const bool useDiv : {false, true}) {
        SCOPED_TRACE(useDiv ? "div" : "p");
        edit->setUseDivOnCarriageReturn(useDiv);
        loadAndWait(write(QStringLiteral("e.html"), "<html><head></head><body><span id=\"s\">one</span></body></html>"));
        QSignalSpy clicked(edit.get(), &DhtmlEdit::onclick);
        click(QStringLiteral("#s"), Qt::LeftButton, clicked);
        QWidget* keys = edit->view()->focusProxy();
        QTest::keyClick(keys, Qt::Key_End);
        QTest::keyClick(keys, Qt::Key_Return);
        QTest::keyClicks(keys, QStringLiteral("two"));
        QSignalSpy changed(edit.get(), &DhtmlEdit::DisplayChanged);
        ASSERT_TRUE(holdsAfterChanges(changed, [&] { return !(!edit->DocumentHTML().contains(QStringLiteral("two"))); }));
        const QString html = edit->DocumentHTML();
        EXPECT_TRUE(html.contains(useDiv ? QStringLiteral("<div><span>two</span></div>") : QStringLiteral("<p><span>two</span></p>")))
            << html.toStdString();
    }
}

TEST_F(DhtmlEditTest, ClickedPictureIsAControlSelection)
{
    show();
    loadAndWait(write(QStringLiteral("c.html"),
                      "<html><head></head><body><p id=\"t\">some text</p>"
                      "<img id=\"i\" src=\"none.png\" width=\"60\" height=\"40\" style=\"display:block\"></body></html>"));
    EXPECT_EQ(edit->SelectionType(), QStringLiteral("None"));
    QSignalSpy clicked(edit.get(), &DhtmlEdit::onclick);
    click(QStringLiteral("#i"), Qt::LeftButton, clicked);
    EXPECT_EQ(edit->SelectionType(), QStringLiteral("Control"));
    const platform::DhtmlElement picture = edit->ActiveElement();
    EXPECT_EQ(picture.tagName, QStringLiteral("IMG"));
    EXPECT_EQ(picture.id, QStringLiteral("i"));
    EXPECT_TRUE(picture.outerHTML.startsWith(QStringLiteral("<img id=\"i\"")));

    click(QStringLiteral("#t"), Qt::LeftButton, clicked);
    EXPECT_EQ(edit->SelectionType(), QStringLiteral("None"));
    EXPECT_EQ(edit->ActiveElement().tagName, QStringLiteral("P"));
    ASSERT_TRUE(edit->ExecCommand(SelectAll).ok());
    EXPECT_EQ(edit->SelectionType(), QStringLiteral("Text"));
    EXPECT_TRUE(edit->SelectionText().contains(QStringLiteral("some text")));
}

TEST_F(DhtmlEditTest, ActiveLinkGivesItsFileAddressAndRightClickAsksForTheMenu)
{
    show();
    const QString path = write(QStringLiteral("l.html"),
                               "<html><head></head><body><p><a id=\"a\" href=\"sub/other.html#x\" "
                               "style=\"font-size:40px\">link</a></p></body></html>");
    loadAndWait(path);
    QSignalSpy menu(edit.get(), &DhtmlEdit::ShowContextMenu);
    click(QStringLiteral("#a"), Qt::RightButton, menu);
    const QRect linkOnScreen(edit->view()->mapToGlobal(QPoint(0, 0)), QSize(edit->width(), 60));
    EXPECT_TRUE(linkOnScreen.contains(menu.last().at(0).toInt(), menu.last().at(1).toInt()));
    const platform::DhtmlElement link = edit->ActiveElement();
    EXPECT_EQ(link.tagName, QStringLiteral("A"));
    QUrl expected = QUrl::fromLocalFile(dir.filePath(QStringLiteral("sub/other.html")));
    expected.setFragment(QStringLiteral("x"));
    EXPECT_EQ(link.href, expected.toString(QUrl::FullyEncoded));
    EXPECT_EQ(edit->CurrentDocumentPath(), QFileInfo(path).absoluteFilePath()) << "no navigation from a link";
}

TEST_F(DhtmlEditTest, CommandStatesAnswerWithTheChange)
{
    loadAndWait(write(QStringLiteral("s.html"), "<html><head></head><body><p><b>bold</b></p></body></html>"));
    ASSERT_TRUE(edit->ExecCommand(SelectAll).ok());
    EXPECT_EQ(edit->QueryStatus(Bold), DhtmlStatus::Latched);
    ASSERT_TRUE(edit->ExecCommand(Bold).ok());
    EXPECT_EQ(edit->QueryStatus(Bold), DhtmlStatus::Enabled);
    EXPECT_TRUE(edit->IsDirty());
    EXPECT_EQ(edit->QueryStatus(4999), DhtmlStatus::NotSupported);
    EXPECT_EQ(edit->ExecCommand(4999).number, DhtmlError::NotSupported);
    const DhtmlResult font = edit->ExecCommand(platform::DhtmlCmd::GetFontName);
    EXPECT_TRUE(font.ok());
    EXPECT_FALSE(font.value.toString().isEmpty());

    edit->setBrowseMode(true);
    ASSERT_TRUE(edit->ExecCommand(SelectAll).ok());
    EXPECT_LT(edit->QueryStatus(Bold), DhtmlStatus::Enabled) << "browse view edits nothing";
}

// A page whose renderer ended with nothing typed is still the page as read: its
// text, title and Save are those of the file; what needs the page fails until the
// next load.
TEST_F(DhtmlEditTest, ADeadRendererKeepsThePageAsReadUntilTheNextLoad)
{
    const QByteArray bytes = "<html><head><title>D</title></head>\r\n<body>d</body></html>";
    const QString path = write(QStringLiteral("d.html"), bytes);
    loadAndWait(path);
    QSignalSpy died(edit->view()->page(), &QWebEnginePage::renderProcessTerminated);
    edit->view()->page()->load(QUrl(QStringLiteral("chrome://crash")));
    ASSERT_TRUE(died.wait(kWait));
    EXPECT_TRUE(edit->rendererEnded());

    DhtmlResult r;
    EXPECT_EQ(edit->DocumentHTML(&r), QString::fromUtf8(bytes));
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(edit->IsDirty(&r));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(edit->DocumentTitle(&r), QStringLiteral("D"));
    edit->QueryStatus(Bold, &r);
    EXPECT_EQ(r.number, DhtmlError::Unexpected);
    const QString out = dir.filePath(QStringLiteral("out.html"));
    EXPECT_TRUE(edit->SaveDocument(platform::FileWriter::UsersName(out)).ok());
    QByteArray saved;
    ASSERT_TRUE(platform::TextFile::readBytes(out, saved));
    EXPECT_EQ(saved, bytes) << "cmp";

    ASSERT_TRUE(edit->LoadDocument(path).ok());
    EXPECT_EQ(edit->DocumentTitle(&r), QStringLiteral("D"));
    EXPECT_TRUE(r.ok());
}

TEST_F(DhtmlEditTest, ClickPositionIsInTheViewsOwnPixelsAtAnyZoom)
{
    show();
    loadAndWait(write(QStringLiteral("z.html"), "<html><head></head><body><p id=\"p\">text</p></body></html>"));
    QWidget* target = edit->view()->focusProxy();
    ASSERT_NE(target, nullptr);
    for (const qreal zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        edit->view()->page()->setZoomFactor(zoom);
        // The page takes a new zoom on its own time: its width in its own pixels tells.
        const int viewWidth = edit->view()->width();
        ASSERT_TRUE(waitFor(
            [&] { return std::abs(evaluate(QStringLiteral("window.innerWidth")).toDouble() * zoom - viewWidth) <= 2 * zoom; },
            kWait));
        const QPoint at(120, 90);
        QSignalSpy clicked(edit.get(), &DhtmlEdit::onclick);
        ASSERT_TRUE(testenv::clickUntilTaken(clicked, [&] {
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
            return true;
        })) << "the page took no click";
        // The page counts in its own pixels; the answer is back in the view's, within a
        // pixel of rounding.
        EXPECT_NEAR(edit->ClickPosition().x(), at.x(), zoom);
        EXPECT_NEAR(edit->ClickPosition().y(), at.y(), zoom);
    }
}

} // namespace

namespace {

// The design view runs none of a page's scripts: a page in the home folder that
// would read the files around it reports nothing, and still shows its picture,
// its style sheet and its frame.
TEST_F(DhtmlEditTest, DesignViewOfALocalPageRunsNoScriptThatReadsFiles)
{
    testenv::LocalFileProbe probe;
    ASSERT_TRUE(probe.valid());
    edit->show();
    loadAndWait(probe.pagePath());
    EXPECT_TRUE(testenv::LocalFileProbe::showsFrame(*edit->view()));
    EXPECT_TRUE(testenv::LocalFileProbe::showsDrawings(*edit->view()));
    EXPECT_EQ(testenv::LocalFileProbe::shown(*edit->view()->page()), testenv::LocalFileProbe::expectedShown());
    EXPECT_TRUE(testenv::LocalFileProbe::report(*edit->view()->page(), 2000).isEmpty())
        << edit->view()->page()->title().toStdString();
}

} // namespace

// A 35-byte GIF whose header claims 16384 x 16384 pixels, beside the page and by
// its full file address: both views are refused it by the suite's one picture
// rule, and the program's processes stay under 1 GB (the design view took 2.2 GB).
TEST_F(DhtmlEditTest, APictureThePictureRuleRefusesIsNeverDecoded)
{
    QByteArray gif("GIF89a");
    gif += QByteArray("\x00\x40\x00\x40\x80\x00\x00\x00\x00\x00\xff\xff\xff", 13);
    gif += QByteArray("\x2c\x00\x00\x00\x00\x00\x40\x00\x40\x00\x02\x02\x4c\x01\x00;", 16);
    ASSERT_EQ(gif.size(), 35);
    const QString picture = write(QStringLiteral("hollow.gif"), gif);
    const QString page = write(QStringLiteral("page.html"),
                               "<html><body><img id=a src=\"hollow.gif\"><img id=b src=\"" +
                                   QUrl::fromLocalFile(picture).toEncoded() + "\"><p>after</p></body></html>");
    for (const bool browse : {false, true}) {
        SCOPED_TRACE(browse ? "browse" : "design");
        edit->setBrowseMode(browse);
        testenv::FamilyMemoryPeak memory;
        loadAndWait(page);
        // Each picture decoded, or refused, before the answer.
        (void)testenv::runPageScript(
            edit->view()->page(),
            QStringLiteral("window.decoded = ''; Promise.all([...document.images].map(i => i.decode().then("
                           "() => 'decoded', () => 'refused'))).then(r => { window.decoded = r.join(','); }); 1"),
            QWebEngineScript::ApplicationWorld, kWait);
        QString decoded;
        QTest::qWaitFor([&] {
            const auto answer = testenv::runPageScript(edit->view()->page(), QStringLiteral("window.decoded"),
                                                       QWebEngineScript::ApplicationWorld, kWait);
            decoded = answer ? answer->toString() : QString();
            return !decoded.isEmpty();
        }, kWait);
        EXPECT_EQ(decoded, QStringLiteral("refused,refused"));
        EXPECT_LT(memory.peak(), qint64(1024) * 1024 * 1024) << memory.peak() / (1024 * 1024) << " MB";
    }
    edit->setBrowseMode(false);
}

// A page whose style sheet and picture beside it are 50 GB sparse files (they take
// no disk): both views show the page at once without them, and the engine's
// memory stays where it was instead of growing by gigabytes.
TEST_F(DhtmlEditTest, FilesBesideThePagePastTheSizeBoundAreNotReadWhole)
{
    for (const char* name : {"huge.css", "huge.png"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(50) * 1024 * 1024 * 1024));
    }
    const QString page = write(QStringLiteral("page.html"),
                               "<html><head><title>Huge</title><link rel=\"stylesheet\" href=\"huge.css\"></head>"
                               "<body><img src=\"huge.png\"><p>after</p></body></html>");
    // Each file the page names tells the page it failed; one read whole never does.
    QWebEngineScript failures;
    failures.setInjectionPoint(QWebEngineScript::DocumentCreation);
    failures.setWorldId(QWebEngineScript::ApplicationWorld);
    failures.setSourceCode(QStringLiteral(
        "window.failedLoads = 0;"
        "window.addEventListener('error', e => { if (e.target && e.target.tagName) ++window.failedLoads; }, true);"));
    edit->view()->page()->scripts().insert(failures);
    for (const bool browse : {false, true}) {
        SCOPED_TRACE(browse ? "browse" : "design");
        edit->setBrowseMode(browse);
        const qint64 before = testenv::familyMemory();
        qint64 peak = before;
        QSignalSpy complete(edit.get(), &DhtmlEdit::DocumentComplete);
        ASSERT_TRUE(edit->LoadDocument(page).ok());
        QElapsedTimer clock;
        clock.start();
        const auto settled = [&] {
            if (complete.isEmpty())
                return false;
            const auto failed = testenv::runPageScript(edit->view()->page(), QStringLiteral("window.failedLoads"),
                                                       QWebEngineScript::ApplicationWorld, kWait);
            return failed && failed->toInt() == 2;
        };
        while (!settled() && clock.elapsed() < 30000) {
            QTest::qWait(100);
            peak = std::max(peak, testenv::familyMemory());
        }
        EXPECT_TRUE(settled()) << "the page still waits for the files it names";
        std::printf("%s view: memory %lld MiB before, peak %lld MiB\n", browse ? "browse" : "design",
                    static_cast<long long>(before >> 20), static_cast<long long>(peak >> 20));
        EXPECT_FALSE(complete.isEmpty());
        EXPECT_LT(peak - before, qint64(200) * 1024 * 1024);
        if (!complete.isEmpty())
            EXPECT_TRUE(evaluate(QStringLiteral("document.body.innerText")).toString().contains(QLatin1String("after")));
    }
    edit->setBrowseMode(false);
}
