#include "platform/dhtmledit/pagetext.h"

#include "platform/core/charsets.h"
#include "tests/support/charsetpages.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <iostream>

using platform::TextEncoding;
namespace PageText = platform::PageText;

namespace {

TEST(DhtmlPageText, CheckTellsTextFromBinaryAndServerScript)
{
    QByteArray lateNul(9000, 'a');
    lateNul[8500] = '\0';
    QByteArray earlyNul(100, 'a');
    earlyNul[50] = '\0';
    // Each row is checked as a plain page ("page.html") and as a server page
    // ("page.asp"), where every "<%" and "<?" but "<?xml" is the server's. A closed run
    // reaches the engine as a placeholder, wherever it stands: only what no placeholder
    // covers (a run never closed) is server script the engine would read as its own.
    const PageText::Verdict text = PageText::Verdict::Text, server = PageText::Verdict::ServerScript;
    const struct {
        const char* name;
        QByteArray bytes;
        PageText::Verdict plain;
        PageText::Verdict named;
    } cases[] = {
        {"plain page", "<html><body>x</body></html>", text, text},
        {"empty", "", text, text},
        {"xml declaration", "<?xml version=\"1.0\"?><html></html>", text, text},
        {"nul early", earlyNul, PageText::Verdict::NotText, PageText::Verdict::NotText},
        {"nul after 8 KiB", lateNul, text, text},
        {"php", "<?php echo 1 ?>", text, text},
        {"short open tag after xml", "<?xml version=\"1.0\"?><p><? x ?></p>", text, text},
        {"upper-case XML is a closed run", "<?XML version=\"1.0\"?>", text, text},
        {"lone marker at the end", "<p>a</p><?", server, server},
        {"php never closed", "<p>a</p><?php echo 1;\n<p>b</p>", server, server},
        {"utf-16 text", *platform::TextFile::encodeAs("<p>a</p>", TextEncoding::Utf16Le), text, text},
        {"utf-16 php", *platform::TextFile::encodeAs("<p><? a ?></p>", TextEncoding::Utf16Be), text, text},
        {"utf-16 php never closed", *platform::TextFile::encodeAs("<p><? a </p>", TextEncoding::Utf16Be), server,
         server},
        // In a tag, between its attributes or as an unquoted value.
        {"between attributes", "<div <%= attrs %>>x</div>", text, text},
        {"as an unquoted value", "<a href=<%= u %>>x</a>", text, text},
        {"right after the tag's name", "<p<% x %>>a</p>", text, text},
        {"in an end tag", "<p>a</p <% x %>>", text, text},
        {"between attributes, never closed", "<div <%= attrs >x</div>", server, server},
        // In the text a page shows.
        {"a code sample's text", "<pre>&lt;p&gt;<%= data.answer %></pre>", text, text},
        {"a paragraph's text", "<p>Time: <% =Now %></p>", text, text},
        {"a table cell", "<table><tr><td><% Response.Write(1) %></td></tr></table>", text, text},
        {"text at the start", "<% b %><p>x</p>", text, text},
        {"a title", "<title><%= t %></title>", text, text},
        {"a text area", "<textarea><? a ?></textarea>", text, text},
        // What a plain page never reads as markup, and writes back as it stands, is no
        // server's; on a server page a "<%" that no "%>" closes is.
        {"a lone marker in prose", "<p>Type <% to open a block.</p>", text, server},
        {"a quoted attribute value", "<input value=\"<%= x %>\" title='<? y ?>'>", text, text},
        {"a comment", "<!-- <% x %> <?php y ?> --><p>z</p>", text, text},
        {"a script's string", "<script>var f = \"<<%0>>\", g = '<?';</script><p>x</p>", text, server},
        {"a script in capitals, with attributes", "<SCRIPT type=\"text/javascript\">a = '<%';</SCRIPT >", text,
         server},
        {"a script never closed runs to the end", "<p>x</p><script>a = '<%", text, server},
        // A comment ends where a browser ends it, so the text after it is read.
        {"after an empty comment", "<!--><p><% x </p><!-- y -->", text, server},
        {"after a comment closed with a bang", "<!-- a --!><div <% x ></div><!-- b -->", server, server},
        // A doctype is written back as its name only: a run never closed there is lost.
        {"in a doctype", "<!DOCTYPE html <%= kind %>><p>y</p>", text, text},
        {"in a doctype, never closed", "<!DOCTYPE html <%= kind ><p>y</p>", server, server},
        // The two-byte runs of ISO-2022 are never markup, nor the server's.
        {"ISO-2022-JP kanji reading <% and <?", "<p>\x1B$B<%<?\x1B(B</p>", text, text},
        {"ISO-2022-JP half-width katakana", "<p>\x1B(I<%\x1B(J</p>", text, text},
        {"ISO-2022-KR shifted out", "\x1B$)C<p>\x0E<?\x0F</p>", text, text},
        {"after the escape back to ASCII", "\x1B$B<%\x1B(B<? x ", server, server},
        {"shifted back in", "\x1B$)C\x0E<%\x0F<? x ", server, server},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PageText::check(c.bytes, QStringLiteral("/site/page.html")), c.plain) << c.name << " (page)";
        EXPECT_EQ(PageText::check(c.bytes), c.plain) << c.name << " (no file)";
        EXPECT_EQ(PageText::check(c.bytes, QStringLiteral("/site/page.asp")), c.named) << c.name << " (server page)";
    }
    // The server pages by their extension, in any case; a dot in a folder's name is none.
    for (const char* name : {"a.asp", "A.ASP", "b.aspx", "c.jsp", "d.phtml", "e.cfm", "index.ejs", "show.html.erb",
                             "g.rhtml", "Site.master"})
        EXPECT_EQ(PageText::check("<p>Type <% here.</p>", QString::fromLatin1(name)), server) << name;
    for (const char* name : {"/site.php/page.html", "/site/page", "/site/.php", "/site/page.php.html"})
        EXPECT_EQ(PageText::check("<p>Type <% here.</p>", QString::fromLatin1(name)), text) << name;
    // A PHP page's last block may run to the page's end, as PHP runs it.
    EXPECT_EQ(PageText::check("<p>a</p><?php echo 1;\n", QStringLiteral("/site/page.php")), text);
    EXPECT_EQ(PageText::check("<p>a</p><?php echo 1;\n", QStringLiteral("/site/page.html")), server);
    // HTML put into a page as it stands (pasted) has no placeholders: every run counts.
    EXPECT_TRUE(PageText::holdsServerScript("<p><%= x %></p>", QStringLiteral("/site/page.html")));
    EXPECT_TRUE(PageText::holdsServerScript("<p>a</p><?php echo 1; ?>", QStringLiteral("/site/page.html")));
    EXPECT_FALSE(PageText::holdsServerScript("<p>a &lt;% b</p>", QStringLiteral("/site/page.html")));
}

// The check runs on every Open, hand-back and paste: a page whose every line holds a
// comment, or an unclosed "<%", must not cost the square of its size. Each page is about
// 1 MB; a scan to the page's end for each of its 10,000 comments takes many seconds.
TEST(DhtmlPageText, CheckIsLinearInThePageSize)
{
    const struct {
        const char* name;
        const char* line;
        PageText::Verdict verdict;
    } rows[] = {
        {"a comment on every line", "<!--l. %1--><p class=\"noindent\">Some text of line %1 of the page.</p>\n",
         PageText::Verdict::Text},
        {"an unclosed <% on every line", "<p>Line %1: type <% to open a block of the server's code.</p>\n",
         PageText::Verdict::Text},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray page = "<!DOCTYPE html>\n<html><body>\n";
        for (int i = 0; page.size() < 1'000'000; ++i)
            page += QString::fromLatin1(row.line).arg(i).toLatin1();
        page += "</body></html>\n";
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(PageText::check(page, QStringLiteral("/site/page.html")), row.verdict);
        // Linear, this is a few milliseconds even on a busy machine.
        EXPECT_LT(timer.elapsed(), 2000);
    }
}

// Template code is hidden from the engine wherever it stands, and given back as it was.
// Each row names the code that must vanish from the masked page.
TEST(DhtmlPageText, TemplateCodeIsMaskedInEveryPositionAndGivenBack)
{
    const struct {
        const char* name;
        const char* file;
        const char* page;
        QStringList code;
    } rows[] = {
        {"asp before the doctype", "a.aspx", "<%@ Page Language=\"C#\" %>\n<!DOCTYPE html><p>x</p>",
         {"<%@ Page Language=\"C#\" %>"}},
        {"in a quoted value", "a.html", "<a href=\"<%= Url.Action(\"Index\", \"Orders\") %>\">x</a>",
         {"<%= Url.Action(\"Index\", \"Orders\") %>"}},
        {"single-quoted, holding a quote", "a.asp", "<input value='<%= Request(\"q\") %>'>", {"<%= Request(\"q\") %>"}},
        {"unquoted value", "a.asp", "<a href=<%= u %>>x</a>", {"<%= u %>"}},
        {"attribute name", "a.asp", "<div <%= attrs %> id=x>y</div>", {"<%= attrs %>"}},
        {"comment", "a.html", "<!-- <% x %> {{ y }} --><p>z</p>", {"<% x %>", "{{ y }}"}},
        {"a comment of nothing but code", "a.html", "<p>a</p><!--{{ y }}--><p>b</p>", {"{{ y }}"}},
        {"style and script", "a.php", "<style>p{color:<?= $c ?>}</style><script>if (a && b) '<? x ?>'</script>",
         {"<?= $c ?>", "<? x ?>"}},
        {"php with && in text", "a.php", "<p><?php if ($a && $b) echo 1; ?></p>", {"<?php if ($a && $b) echo 1; ?>"}},
        {"php never closed", "a.php", "<p>x</p><?php echo 1;\n$a = $b && $c;\n", {"<?php echo 1;\n$a = $b && $c;\n"}},
        {"jinja by its content", "defindex.html",
         "{% extends \"layout.html\" %}\n<a href=\"{{ pathto(\"contents\") }}\">{{ _('Contents') }}</a>{# note #}",
         {"{% extends \"layout.html\" %}", "{{ pathto(\"contents\") }}", "{{ _('Contents') }}", "{# note #}"}},
        {"handlebars", "a.hbs", "<p>{{{ body }}}{{#if a}}<b>x</b>{{/if}}</p>", {"{{{ body }}}", "{{#if a}}", "{{/if}}"}},
        {"twig with <", "a.twig", "<p>{% if a < b %}x{% endif %}</p>", {"{% if a < b %}", "{% endif %}"}},
        {"razor", "a.cshtml",
         "@model Shop.Order\n<p>@Model.Name @(a < b && c)</p>\n@if (a < b && c) {\n<b>@Html.Raw(\"x\")</b>\n}\n"
         "<a href=\"@Url.Action(\"Index\")\">me@example.org</a>",
         {"@model Shop.Order", "@Model.Name", "@(a < b && c)", "@if (a < b && c) {", "@Html.Raw(\"x\")", "\n}",
          "@Url.Action(\"Index\")"}},
        {"smarty", "a.tpl", "<p>{$user.name}{if $a}x{/if}{* note *}</p>", {"{$user.name}", "{if $a}", "{/if}", "{* note *}"}},
        {"title and text area", "a.html", "<title>{{ t }} <%= x %></title><textarea>{% a %}</textarea>",
         {"{{ t }}", "<%= x %>", "{% a %}"}},
        {"in a table between rows", "a.asp", "<table><tr><td>a</td></tr><% next %><tr><td>b</td></tr></table>",
         {"<% next %>"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString page = QString::fromUtf8(row.page);
        const PageText::TemplateRuns runs = PageText::maskTemplates(page, QString::fromLatin1(row.file));
        for (const QString& code : row.code)
            EXPECT_FALSE(runs.masked.contains(code)) << code.toStdString() << " in " << runs.masked.toStdString();
        EXPECT_EQ(PageText::unmaskTemplates(runs.masked, runs), page);
    }
    // In the page's text the placeholder is a comment, which no parser moves; in a tag
    // a word, and a word that stood as an attribute is given back without the ="" the
    // engine writes after it.
    const PageText::TemplateRuns runs = PageText::maskTemplates(QStringLiteral("<p <% a %>><% b %></p>"));
    ASSERT_EQ(runs.runs.size(), 2);
    const QString first = runs.prefix + QStringLiteral("0z"), second = runs.prefix + QStringLiteral("1z");
    EXPECT_EQ(runs.masked,
              QStringLiteral("<p ") + first + QStringLiteral("=\"\"><!--") + second + QStringLiteral("--></p>"));
    EXPECT_EQ(PageText::unmaskTemplates(QStringLiteral("<p ") + first + QStringLiteral("=\"\"><!--") + second
                                            + QStringLiteral("--></p>"),
                                        runs),
              QStringLiteral("<p <% a %>><% b %></p>"));
    // A page without template code is left as it is; a lone "<%" or "{{" is prose.
    for (const char* plain : {"<p>a &amp; b</p>", "<p>type <% to open</p>", "<p>{{ never closed</p>"})
        EXPECT_EQ(PageText::maskTemplates(QString::fromLatin1(plain)).masked, QString::fromLatin1(plain));
}

TEST(DhtmlPageText, ReadingPicksAnEncodingThatWritesTheSameBytesBack)
{
    const struct {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
    } cases[] = {
        {"ascii", "<p>a</p>", TextEncoding::Utf8},
        {"utf-8", "<p>\xC3\xA9</p>", TextEncoding::Utf8},
        {"broken utf-8", "<p>\xE9</p>", TextEncoding::Windows1252},
        {"utf-8 mark", "\xEF\xBB\xBF<p>\xC3\xA9</p>", TextEncoding::Utf8Bom},
        {"utf-8 mark, broken after it", "\xEF\xBB\xBF<p>\xE9</p>", TextEncoding::Windows1252},
        {"utf-16 mark", QByteArray("\xFF\xFE<\0p\0", 6), TextEncoding::Utf16Le},
        {"utf-16 mark, odd length", QByteArray("\xFF\xFE<\0p", 5), TextEncoding::Windows1252},
        {"utf-16 mark, lone surrogate kept", QByteArray("\xFE\xFF\xD8\x00\x00p", 6), TextEncoding::Utf16Be},
    };
    for (const auto& c : cases) {
        platform::PageEncoding encoding = TextEncoding::Utf16Be;
        const QString text = PageText::decode(c.bytes, &encoding);
        EXPECT_EQ(encoding, c.encoding) << c.name;
        EXPECT_EQ(PageText::encode(text, encoding), c.bytes) << c.name;
    }
}

TEST(DhtmlPageText, LineEndsAreFoundAndPutBack)
{
    EXPECT_EQ(PageText::lineEndOf("a\r\nb\nc"), "\r\n");
    EXPECT_EQ(PageText::lineEndOf("a\rb"), "\r");
    EXPECT_EQ(PageText::lineEndOf("a\nb\r\n"), "\n");
    EXPECT_EQ(PageText::lineEndOf("ab"), "\n");
    EXPECT_EQ(PageText::lineEndOf("ab\r"), "\r");
    EXPECT_EQ(PageText::withLineEnds("a\nb\r\nc\rd\n\n", "\r\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
    EXPECT_EQ(PageText::withLineEnds("a\r\n\r\nb", "\n"), "a\n\nb");
}

TEST(DhtmlPageText, EncodingWritesReferencesOnlyForWhatTheEncodingLacks)
{
    const struct {
        const char* name;
        QString html;
        TextEncoding encoding;
        QByteArray bytes;
    } cases[] = {
        {"1252 holds all", QStringLiteral("caf\u00E9 \u20AC"), TextEncoding::Windows1252, "caf\xE9 \x80"},
        {"1252 lacks some", QStringLiteral("\u00E9\u03A9\U0001F600x"), TextEncoding::Windows1252,
         "\xE9&#937;&#128512;x"},
        {"utf-8 holds all", QStringLiteral("\u03A9"), TextEncoding::Utf8, "\xCE\xA9"},
        {"bom kept", QStringLiteral("a"), TextEncoding::Utf8Bom, "\xEF\xBB\xBF" "a"},
        {"utf-16 be", QStringLiteral("a"), TextEncoding::Utf16Be, QByteArray("\xFE\xFF\0a", 4)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageText::encode(c.html, c.encoding), c.bytes) << c.name;
}

QByteArray declaring(const char* charset, const QByteArray& body)
{
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + QByteArray(charset) +
           "\"></head><body>" + body + "</body></html>";
}

// A page that declares a charset, 8-bit or multi-byte, is read in it and written back in
// it, as long as the bytes are its own; otherwise it is read as before, every byte kept,
// and said not to be for editing.
TEST(DhtmlPageText, PagesDeclaringACharsetAreReadAndWrittenInIt)
{
    const struct {
        const char* name;
        QByteArray bytes;
        platform::PageEncoding encoding;
        QString body; // the text between <body> and </body> as read
    } cases[] = {
        {"windows-1251", declaring("windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2"), platform::PageEncoding::singleByte("windows-1251"),
         QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442")},
        {"iso-8859-2 by another name", declaring("Latin2", "\xA3\xF3" "d\xBC"), platform::PageEncoding::singleByte("iso-8859-2"),
         QStringLiteral("\u0141\u00F3d\u017A")},
        {"koi8-r", declaring("koi8-r", "\xF0\xD2\xC9"), platform::PageEncoding::singleByte("koi8-r"),
         QStringLiteral("\u041F\u0440\u0438")},
        {"iso-8859-9 is read as browsers read it", declaring("iso-8859-9", "\x80\xFE"),
         platform::PageEncoding::singleByte("windows-1254"), QStringLiteral("\u20AC\u015F")},
        {"ascii declaring a charset takes it", declaring("windows-1251", "abc"),
         platform::PageEncoding::singleByte("windows-1251"), QStringLiteral("abc")},
        {"ascii declaring windows-1252", declaring("iso-8859-1", "abc"), TextEncoding::Windows1252, QStringLiteral("abc")},
        {"a byte the charset lacks keeps Windows-1252, not for editing", declaring("iso-8859-3", "\xA5\xC0"),
         TextEncoding::Windows1252,
         QStringLiteral("\u00A5\u00C0")},
        {"utf-8 stays utf-8 whatever is declared", declaring("windows-1251", "\xD0\x9F"), TextEncoding::Utf8,
         QStringLiteral("\u041F")},
        {"a multi-byte charset", declaring("shift_jis", "\x82\xA0"), platform::PageEncoding::singleByte("shift_jis"),
         QStringLiteral("\u3042")},
        {"gb2312 as browsers read it", declaring("gb2312", "\xD6\xD0"), platform::PageEncoding::singleByte("gbk"),
         QStringLiteral("\u4E2D")},
        {"a stateful multi-byte charset", declaring("iso-2022-jp", "\x1B$B$\"\x1B(B"),
         platform::PageEncoding::singleByte("iso-2022-jp"), QStringLiteral("\u3042")},
        {"an unknown charset is not taken, not for editing", declaring("x-nothing", "\xE9"), TextEncoding::Windows1252,
         QStringLiteral("\u00E9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::PageEncoding encoding;
        const QString text = PageText::decode(c.bytes, &encoding);
        EXPECT_EQ(encoding.kind, c.encoding.kind);
        EXPECT_EQ(encoding.charset.toStdString(), c.encoding.charset.toStdString());
        EXPECT_TRUE(text.contains(QStringLiteral("<body>") + c.body + QStringLiteral("</body>"))) << text.toStdString();
        EXPECT_EQ(PageText::encode(text, encoding), c.bytes);
        EXPECT_EQ(PageText::declaredEncoding(text).has_value(), std::string(c.name).find("not taken") == std::string::npos);
        EXPECT_EQ(PageText::charsetProblem(c.bytes).isEmpty(),
                  std::string(c.name).find("not for editing") == std::string::npos);
    }

    // A kanji of ISO-2022-JP is two ASCII bytes, which may look like a server script's mark.
    EXPECT_EQ(PageText::check(declaring("iso-2022-jp", "\x1B$B<%\x1B(B")), PageText::Verdict::Text);
    EXPECT_EQ(PageText::check(declaring("iso-2022-jp", "<div <%= x >")), PageText::Verdict::ServerScript);
    EXPECT_EQ(PageText::check(declaring("iso-2022-jp", "<div <%= x %>>")), PageText::Verdict::Text);

    // Characters the charset lacks become references; those it has are its bytes.
    EXPECT_EQ(PageText::encode(QStringLiteral("caf\u00E9 \u00A35 \u017D \u0416 \U0001F600"),
                               platform::PageEncoding::singleByte("windows-1251")),
              QByteArray("caf&#233; &#163;5 &#381; \xC6 &#128512;"));
    EXPECT_EQ(PageText::encode(QStringLiteral("caf\u00E9 \u00A35 \u017D"), platform::PageEncoding::singleByte("iso-8859-2")),
              QByteArray("caf\xE9 &#163;5 \xAE"));
    // In a multi-byte charset too, never a byte of another charset.
    EXPECT_EQ(PageText::encode(QStringLiteral("\u3042caf\u00E9\u00A0"), platform::PageEncoding::singleByte("shift_jis")),
              QByteArray("\x82\xA0" "caf&#233;&#160;"));

    // A page that now declares another charset than when read is written in the new one.
    const platform::PageEncoding cyrillic = platform::PageEncoding::singleByte("windows-1251");
    EXPECT_EQ(PageText::encodingToWrite(QString::fromLatin1(declaring("utf-8", "x")), cyrillic, cyrillic),
              platform::PageEncoding(TextEncoding::Utf8));
    EXPECT_EQ(PageText::encodingToWrite(QString::fromLatin1(declaring("koi8-r", "x")), TextEncoding::Utf8,
                                        platform::PageEncoding(TextEncoding::Utf8)),
              platform::PageEncoding::singleByte("koi8-r"));
    EXPECT_EQ(PageText::encodingToWrite(QString::fromLatin1(declaring("windows-1251", "x")), TextEncoding::Utf8, cyrillic),
              platform::PageEncoding(TextEncoding::Utf8));
}

// A page whose declaration the prescan of its start does not reach (far down a long
// head, or only in its XML declaration) is read in the charset it declares, as a
// browser reads it: saved unedited it gives its own bytes back, and letters typed into
// it are written in its charset, a letter the charset lacks as a reference; every file
// is read back by iconv.
TEST(DhtmlPageText, APageDeclaringItsCharsetLateOrInItsXmlDeclarationIsReadAndWrittenInIt)
{
    for (const testenv::Declared declared : {testenv::Declared::Late, testenv::Declared::XmlOnly}) {
        for (const testenv::CharsetPage& page : testenv::kLateCharsetPages) {
            SCOPED_TRACE(std::string(page.charset) + (declared == testenv::Declared::Late ? " late" : " xml"));
            const std::optional<QByteArray> bytes = testenv::charsetPageBytes(page, declared);
            ASSERT_TRUE(bytes.has_value()) << "iconv cannot write the fixture";
            platform::PageEncoding encoding;
            const QString text = PageText::decode(*bytes, &encoding);
            EXPECT_EQ(encoding.charset, platform::Charsets::encodingForLabel(page.charset).value_or("?"));
            EXPECT_EQ(text, QString::fromUtf8(testenv::charsetPageUtf8(page, declared)));
            EXPECT_TRUE(PageText::charsetProblem(*bytes).isEmpty());
            EXPECT_EQ(PageText::encode(text, encoding), *bytes) << "an unedited page keeps its bytes";

            const QByteArray typed = QByteArray(page.typed) + page.lacking;
            QString edited = text;
            edited.insert(edited.indexOf(QStringLiteral("<p>")) + 3, QString::fromUtf8(typed));
            const QByteArray saved = PageText::encode(edited, PageText::encodingToWrite(edited, encoding,
                                                                                          PageText::declaredEncoding(text)));
            const QByteArray reference = "&#" + QByteArray::number(QString::fromUtf8(page.lacking).toUcs4().value(0)) + ';';
            EXPECT_EQ(testenv::readBackInCharset(saved, page),
                      testenv::charsetPageUtf8(page, declared, QByteArray(page.typed) + reference));
        }
    }
}

} // namespace

// The engine writes every no-break space as "&nbsp;": for a page whose reading holds no
// "&nbsp;" of its own each is the character again (a byte 0xA0 of the file, perhaps
// inside another charset's character); where the file wrote some out, which were is
// unknown and the text stays as the engine wrote it.
TEST(DhtmlPageText, NoBreakSpacesAreGivenBackAsTheFileHadThem)
{
    const QString nbsp(QChar(0x00A0));
    struct Case {
        const char* why;
        QString engine, read, expected;
    };
    const Case cases[] = {
        {"a byte 0xA0 the file holds", QStringLiteral("<p>\u201A&nbsp;x&nbsp;</p>"), QStringLiteral("<p>\u201A") + nbsp + QStringLiteral("x") + nbsp + QStringLiteral("</p>"),
         QStringLiteral("<p>\u201A") + nbsp + QStringLiteral("x") + nbsp + QStringLiteral("</p>")},
        {"the file writes its own out", QStringLiteral("<p>&nbsp;&nbsp;</p>"), QStringLiteral("<p>&NBSP;") + nbsp + QStringLiteral("</p>"),
         QStringLiteral("<p>&nbsp;&nbsp;</p>")},
        {"none written", QStringLiteral("<p>&amp;nbsp;</p>"), QStringLiteral("<p>&amp;nbsp;</p>"),
         QStringLiteral("<p>&amp;nbsp;</p>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(platform::PageText::noBreakSpacesAsRead(c.engine, c.read), c.expected);
    }
}

namespace {

// The engine's "&nbsp;" is the file's byte 0xA0 again only where the page is written one
// byte a character with 0xA0 its no-break space, and the file wrote no "&nbsp;" of its own.
TEST(PageTextNoBreakSpaces, OnlyAnEncodingWritingTheNoBreakSpaceAsByteA0GetsItBack)
{
    const QString html = QStringLiteral("<p>\u0082&nbsp;x</p>");
    const QString read = QStringLiteral("<p>\u0082\u00A0x</p>");
    const QString back = QStringLiteral("<p>\u0082\u00A0x</p>");
    const struct {
        const char* name;
        platform::PageEncoding encoding;
        QString expected;
    } rows[] = {
        {"windows-1252", platform::PageEncoding(TextEncoding::Windows1252), back},
        {"iso-8859-5", platform::PageEncoding::singleByte("iso-8859-5"), back},
        {"windows-1251", platform::PageEncoding::singleByte("windows-1251"), back},
        {"koi8-r (its no-break space is 0x9A)", platform::PageEncoding::singleByte("koi8-r"), html},
        {"shift_jis", platform::PageEncoding::singleByte("shift_jis"), html},
        {"utf-8", platform::PageEncoding(TextEncoding::Utf8), html},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PageText::noBreakSpacesAsRead(html, read, row.encoding), row.expected);
    }
    // A file that writes "&nbsp;" itself: which of them it wrote cannot be told.
    EXPECT_EQ(PageText::noBreakSpacesAsRead(html, QStringLiteral("<p>&nbsp;</p>"),
                                            platform::PageEncoding(TextEncoding::Windows1252)),
              html);
}

} // namespace

namespace {

// The HTML standard's named character references as Python's own library holds them:
// "&name;" (and the old names without ";") to the characters they stand for.
QJsonObject standardNames()
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import html.entities, json, sys; json.dump(html.entities.html5, sys.stdout)")});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

// A letter typed beside any named reference changes the file at the letter only: the
// engine writes the character a name stands for (or "&amp;", "&lt;", "&gt;", "&nbsp;"),
// the file keeps the name. Names the matcher did not know (outside Latin-1 and a few
// dozen others) made the edit's place unfound and the paragraph written the engine's way.
TEST(DhtmlPageText, TypingBesideEveryNamedReferenceChangesOnlyTheTyping)
{
    const QJsonObject names = standardNames();
    ASSERT_GT(names.size(), 2000) << "python3's html.entities";
    int failed = 0;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        const QString reference = QLatin1Char('&') + it.key();
        const QString value = it.value().toString();
        // The engine's own spelling of the character in a page's text.
        QString engine = value;
        if (value == QLatin1String("&"))
            engine = QStringLiteral("&amp;");
        else if (value == QLatin1String("<"))
            engine = QStringLiteral("&lt;");
        else if (value == QLatin1String(">"))
            engine = QStringLiteral("&gt;");
        else if (value == QString(QChar(0xA0)))
            engine = QStringLiteral("&nbsp;");
        // A name without its ";" is read so before a blank.
        const auto page = [](const QString& name, const QString& typed) {
            return QStringLiteral("<html><head><title>Names</title></head>\n<body>\n<p>Before it: %1 after%2 it</p>\n"
                                  "<p>Another line</p>\n</body></html>\n")
                .arg(name, typed);
        };
        const QString read = page(reference, {});
        const QString written =
            PageText::withEdit(read, page(engine, {}), page(engine, QStringLiteral("XY")), QStringLiteral("\n"));
        if (written != page(reference, QStringLiteral("XY")) && ++failed <= 10)
            ADD_FAILURE() << reference.toStdString() << " written as: " << written.toStdString();
    }
    EXPECT_EQ(failed, 0);
}

// The file's spelling of what an edit did not reach, inside the part of the page the edit
// spans (two edits with text between, an edit over a tag), is written as the file has
// it: references, a tag's case and quotes, a "/" the engine drops, line ends. A tag the
// edit changed is the engine's whole.
TEST(DhtmlPageText, AnEditWritesOnlyWhatItChangedOfThePartItSpans)
{
    struct Row {
        const char* name;
        const char* file;   // the paragraph as the file holds it
        const char* base;   // as the engine writes it
        const char* edited; // as the engine writes it after the edit
        const char* written;
    };
    const Row rows[] = {
        {"references between two edits", "caf&eacute; &#233;t&#xE9; &amp &copy", "café été &amp; ©",
         "Xcafé été &amp; ©X", "Xcaf&eacute; &#233;t&#xE9; &amp &copyX"},
        {"a tag's spelling between two edits", "a<BR/>b<SPAN CLASS=x>c</SPAN>d", "a<br>b<span class=\"x\">c</span>d",
         "Xa<br>b<span class=\"x\">c</span>dX", "Xa<BR/>b<SPAN CLASS=x>c</SPAN>dX"},
        {"an edit over a tag beside references", "&lt;x&gt; <b>y&eacute;z</b> &eacute;w", "&lt;x&gt; <b>yéz</b> éw",
         "&lt;x&gt; <b>yéQ</b>w", "&lt;x&gt; <b>y&eacute;Q</b>w"},
        {"an edit inside a reference's character", "a &eacute; b", "a é b", "a è b", "a è b"},
        {"typed right after a tag the engine spells otherwise", "x<BR>y", "x<br>y", "x<br>Qy", "x<BR>Qy"},
        {"typed inside a tag the engine spells otherwise", "<IMG SRC=a.png>y", "<img src=\"a.png\">y",
         "<img src=\"a.png\" alt=\"\">y", "<img src=\"a.png\" alt=\"\">y"},
        {"blanks taken from before a paragraph's end", "<P>The new <I><TT><A \nHREF=k.tex>The\nTeXbook.</A></TT></I> \n\n<H2>X</H2>",
         "<p>The new <i><tt><a href=\"k.tex\">The\nTeXbook.</a></tt></i> \n\n</p><h2>X</h2>",
         "<p>The new <i><tt><a href=\"k.tex\">The\nTeXbook.</a></tt></i></p><h2>X</h2>",
         "<P>The new <I><TT><A \nHREF=k.tex>The\nTeXbook.</A></TT></I><H2>X</H2>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto page = [](const char* paragraph) {
            return QStringLiteral("<html><head><title>Part</title></head>\r\n<body>\r\n<p>First&nbsp;line</p>\r\n<div>") +
                   QString::fromUtf8(paragraph) + QStringLiteral("</div>\r\n<p>Last&nbsp;line</p>\r\n</body></html>\r\n");
        };
        const auto engine = [](const char* paragraph) {
            return QStringLiteral("<html><head><title>Part</title></head>\n<body>\n<p>First&nbsp;line</p>\n<div>") +
                   QString::fromUtf8(paragraph) + QStringLiteral("</div>\n<p>Last&nbsp;line</p>\n</body></html>\n");
        };
        EXPECT_EQ(PageText::withEdit(page(row.file), engine(row.base), engine(row.edited), QStringLiteral("\r\n")),
                  page(row.written));
    }
}

// A selection typed over across text the file spells otherwise in thousands of places
// (its tags in capitals, unquoted values, references, CR LF), and a letter typed among
// paragraphs alike, where nothing near the place stands once: over a thousand places
// respelled had the part written the engine's way. The file changes at the edit alone,
// in a page of megabytes too.
TEST(DhtmlPageText, AnEditAcrossThousandsOfRespelledPlacesChangesOnlyItsOwnPlace)
{
    struct Row {
        const char* name;
        int paragraphs;
        bool alike;           // every paragraph says the same
        int from, fromLetter; // the selection: paragraph and letter of its text
        int to, toLetter;
        const char* typed;
    };
    const Row rows[] = {
        {"a selection typed over", 700, false, 3, 4, 690, 2, "Q"},
        {"a letter typed among paragraphs alike", 1500, true, 700, 3, 700, 3, "Q"},
        {"words pasted over a selection in a large page", 60000, false, 10, 4, 59000, 6, "new words"},
        {"a letter typed in a large page of paragraphs alike", 60000, true, 30000, 2, 30000, 2, "Q"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A paragraph's text as each spells it, and a place in it as the file has it.
        const auto words = [&](int i, bool file) {
            const QString n = row.alike ? QString() : QString::number(i);
            return QStringLiteral("Line %1 caf%2 &amp; more").arg(n, file ? QStringLiteral("&eacute;") : QStringLiteral("\u00e9"));
        };
        const auto paragraph = [&](int i, bool file) {
            return file ? QStringLiteral("<P CLASS=x>%1</P>\r\n").arg(words(i, true))
                        : QStringLiteral("<p class=\"x\">%1</p>\n").arg(words(i, false));
        };
        const auto page = [&](bool file, const QString& typed) {
            QString text = file ? QStringLiteral("<HTML><BODY>\r\n") : QStringLiteral("<html><body>\n");
            const qsizetype open = QStringLiteral("<p class=\"x\">").size();
            const qsizetype fileOpen = QStringLiteral("<P CLASS=x>").size();
            for (int i = 0; i < row.paragraphs; ++i) {
                const QString p = paragraph(i, file);
                const qsizetype at = file ? fileOpen : open;
                if (typed.isNull() || i < row.from || i > row.to)
                    text += p;
                else if (i == row.from)
                    text += p.left(at + row.fromLetter) + typed;
                if (!typed.isNull() && i == row.to)
                    text += p.mid(at + row.toLetter);
            }
            return text + (file ? QStringLiteral("</BODY></HTML>\r\n") : QStringLiteral("</body></html>\n"));
        };
        const QString typed = QString::fromLatin1(row.typed);
        const QString read = page(true, {});
        QElapsedTimer timer;
        timer.start();
        const QString written = PageText::withEdit(read, page(false, {}), page(false, typed), QStringLiteral("\r\n"));
        const qint64 took = timer.elapsed();
        const QString expected = page(true, typed);
        if (written != expected) {
            qsizetype head = 0;
            while (head < written.size() && head < expected.size() && written[head] == expected[head])
                ++head;
            ADD_FAILURE() << "written " << written.size() << " letters for " << expected.size() << ", apart from letter "
                          << head << ": " << written.mid(head, 120).toStdString();
        }
        std::cout << row.name << ": " << read.size() << " letters, " << took << " ms\n";
        // Under a second on a quiet machine; the bound is for a busy one, and far below
        // what comparing letter by letter across the page would take.
        EXPECT_LT(took, 30000);
    }
}

// Megabytes of pictures with no text between them, every one written with bare values the
// engine quotes, so that no piece of the stretch reads alike in the file and in the
// engine's spelling; a selection across half of them typed over. Compared letter by
// letter, the stretch took minutes (time grows with its length times the quotes added).
TEST(DhtmlPageText, AnEditAcrossMegabytesOfRespelledTagsIsWorkedOutInSeconds)
{
    const struct {
        const char* name;
        const char* file;   // a picture as the file writes it (%1 its number)
        const char* engine; // and as the engine does
    } rows[] = {
        {"pictures all alike", "<IMG SRC=x WIDTH=1>", "<img src=\"x\" width=\"1\">"},
        {"pictures of seven sizes, closed the XML way",
         "<IMG SRC='dot.gif' HEIGHT=%1 ALT=dot />", "<img src=\"dot.gif\" height=\"%1\" alt=\"dot\">"},
    };
    constexpr int kPictures = 200000;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto page = [&](bool file, bool edited) {
            QString text = file ? QStringLiteral("<HTML><BODY>\n<P>Start here ") : QStringLiteral("<html><body>\n<p>Start here ");
            if (edited)
                text.chop(5), text += u'Q';
            for (int i = edited ? kPictures / 2 : 0; i < kPictures; ++i) {
                const QString picture = QString::fromLatin1(file ? row.file : row.engine);
                text += picture.contains(QLatin1String("%1")) ? picture.arg(i % 7 + 1) : picture;
            }
            return text + (file ? QStringLiteral(" end</P>\n</BODY></HTML>\n") : QStringLiteral(" end</p>\n</body></html>\n"));
        };
        const QString read = page(true, false);
        ASSERT_GT(read.size(), 3'500'000);
        QElapsedTimer timer;
        timer.start();
        const QString written = PageText::withEdit(read, page(false, false), page(false, true), QStringLiteral("\n"));
        const qint64 took = timer.elapsed();
        const QString expected = page(true, true);
        qsizetype head = 0;
        while (head < written.size() && head < expected.size() && written[head] == expected[head])
            ++head;
        EXPECT_TRUE(written == expected) << "written " << written.size() << " letters for " << expected.size()
                                         << ", apart from letter " << head << ": " << written.mid(head, 120).toStdString();
        std::cout << row.name << ": " << read.size() << " letters, " << took << " ms\n";
        // A second or two on a quiet machine; the bound is for a busy one.
        EXPECT_LT(took, 30000);
    }
}
