#include "platform/dhtmledit/pagetext.h"

#include <gtest/gtest.h>

using platform::TextEncoding;
namespace PageText = platform::PageText;

namespace {

TEST(DhtmlPageText, CheckTellsTextFromBinaryAndServerScript)
{
    QByteArray lateNul(9000, 'a');
    lateNul[8500] = '\0';
    QByteArray earlyNul(100, 'a');
    earlyNul[50] = '\0';
    const struct {
        const char* name;
        QByteArray bytes;
        PageText::Verdict verdict;
    } cases[] = {
        {"plain page", "<html><body>x</body></html>", PageText::Verdict::Text},
        {"empty", "", PageText::Verdict::Text},
        {"xml declaration", "<?xml version=\"1.0\"?><html></html>", PageText::Verdict::Text},
        {"nul early", earlyNul, PageText::Verdict::NotText},
        {"nul after 8 KiB", lateNul, PageText::Verdict::Text},
        {"asp", "<p><%= x %></p>", PageText::Verdict::ServerScript},
        {"php", "<?php echo 1 ?>", PageText::Verdict::ServerScript},
        {"short open tag after xml", "<?xml version=\"1.0\"?><p><? x ?></p>", PageText::Verdict::ServerScript},
        {"upper-case XML is not a declaration", "<?XML version=\"1.0\"?>", PageText::Verdict::ServerScript},
        {"lone marker at the end", "<p>a</p><?", PageText::Verdict::ServerScript},
        {"utf-16 text", *platform::TextFile::encodeAs("<p>a</p>", TextEncoding::Utf16Le), PageText::Verdict::Text},
        {"utf-16 asp", *platform::TextFile::encodeAs("<p><% a %></p>", TextEncoding::Utf16Be),
         PageText::Verdict::ServerScript},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageText::check(c.bytes), c.verdict) << c.name;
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
        TextEncoding encoding = TextEncoding::Utf16Be;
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

} // namespace
