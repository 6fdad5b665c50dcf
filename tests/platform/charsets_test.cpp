#include "platform/core/charsets.h"

#include "tests/support/iconv.h"
#include "tests/support/translations.h"

#include <gtest/gtest.h>

namespace Charsets = platform::Charsets;

// Where a page declares its charset, found as a browser's prescan finds it: the
// declaration in a comment is none, a meta needs a charset attribute or http-equiv with
// a content naming one, an unknown label is passed over and the scan goes on, and each
// label names the encoding browsers read it as.
TEST(Charsets, ThePrescanFindsTheDeclarationABrowserFinds)
{
    const struct {
        const char* page;
        const char* encoding; // "" for none
        const char* unknown;  // the label passed over, "" for none
    } rows[] = {
        {"<meta charset=\"windows-1251\">", "windows-1251", ""},
        {"<META CHARSET=Shift_JIS>", "shift_jis", ""},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">", "euc-jp", ""},
        {"<meta content='text/html;charset=\"big5\"' http-equiv='content-type'>", "big5", ""},
        {"<!-- <meta charset=koi8-r> --><meta charset=iso-8859-2>", "iso-8859-2", ""},
        {"<!--><meta charset=koi8-r>", "koi8-r", ""},
        {"<!-- <meta charset=koi8-r> -->", "", ""},
        {"<meta content=\"text/html; charset=windows-1251\">", "", ""},
        {"<metadata charset=windows-1251><meta charset=gbk>", "gbk", ""},
        {"<meta name=\"charset\" content=\"x\" charset=\"windows-1251\">", "windows-1251", ""},
        {"<meta charset=x-klingon><meta charset=euc-kr>", "euc-kr", "x-klingon"},
        {"<meta charset=x-klingon>", "", "x-klingon"},
        {"<meta charset=\" latin1 \">", "windows-1252", ""},
        {"<meta charset=cp819>", "windows-1252", ""},
        {"<meta charset=iso-8859-1>", "windows-1252", ""},
        {"<meta charset=us-ascii>", "windows-1252", ""},
        {"<meta charset=x-sjis>", "shift_jis", ""},
        {"<meta charset=gb2312>", "gbk", ""},
        {"<meta charset=GB18030>", "gb18030", ""},
        {"<meta charset=ks_c_5601-1987>", "euc-kr", ""},
        {"<meta charset=iso-8859-9>", "windows-1254", ""},
        {"<meta charset=utf-16>", "utf-8", ""},
        {"<meta charset=x-user-defined>", "windows-1252", ""},
        {"<meta charset=iso-2022-kr>", "replacement", ""},
        {"<title a='<meta charset=koi8-r>'></title><meta charset=koi8-u>", "koi8-u", ""},
        {"<meta http-equiv=refresh content=\"charset=koi8-r\"><meta charset=utf-8>", "utf-8", ""},
        {"<meta charset=koi8-r charset=big5>", "koi8-r", ""},
        {"<meta http-equiv=content-type content='text/html; charset=koi8-r' charset=big5>", "koi8-r", ""},
        {"<meta content='charset=x-klingon' charset=big5>", "big5", ""},
        {"<meta content='charset=koi8-r' http-equiv=refresh charset=big5>", "", ""},
        {"<meta http-equiv=content-type content='text/html; charset=x-klingon'><meta charset=big5>", "big5", "x-klingon"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-klingon\">", "", "x-klingon"},
        {"<meta charset=koi8-r", "", ""},
        {"<?php echo '<meta charset=koi8-r>' ?>", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.page);
        const Charsets::Prescan found = Charsets::prescan(QByteArray(row.page));
        EXPECT_EQ(found.encoding, QByteArray(row.encoding));
        EXPECT_EQ(found.unknown, QByteArray(row.unknown));
    }
}

// A declaration the prescan of the page's start misses is read where a browser reads
// it: a meta met among the head's elements however long the head (not one in a script's
// or a style's text, nor one after the body has begun), then an XML declaration's
// encoding at the very start; the same in bytes and in text.
TEST(Charsets, ADeclarationBeyondThePrescanIsFoundInTheHeadOrTheXmlDeclaration)
{
    // A head longer than the prescan reads.
    const QByteArray pad = QByteArray("p { color: red }\n").repeated(Charsets::kDeclarationWindow / 8);
    const struct {
        QByteArray page;
        const char* encoding;
        const char* unknown;
    } rows[] = {
        {"<!DOCTYPE html><html><head><title>t</title><style>" + pad + "</style><meta charset=\"Shift_JIS\">",
         "shift_jis", ""},
        {"<head><style>" + pad + "</style><link rel=x href=y><!-- c -->\n<meta http-equiv=Content-Type "
                                 "content=\"text/html; charset=euc-jp\">",
         "euc-jp", ""},
        {"<head><script>" + pad + "'<meta charset=koi8-r>'</script><meta charset=big5>", "big5", ""},
        {"<head><title>" + pad + "<meta charset=koi8-r></title><meta charset=gbk>", "gbk", ""},
        {"<head><style>" + pad + "</style></head>\n<meta charset=gbk>", "gbk", ""},
        {"<head><style>" + pad + "</style><meta charset=x-klingon><meta charset=windows-1251>", "windows-1251",
         "x-klingon"},
        {"<head><style>" + pad + "</style></head><body><meta charset=koi8-r>", "", ""},
        {"<head><style>" + pad + "</style>text<meta charset=koi8-r>", "", ""},
        {"<head><style>" + pad + "</style><div><meta charset=koi8-r>", "", ""},
        {"<head><style>" + pad + "</style><meta content='text/html; charset=koi8-r'>", "", ""},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<html><head><style>" + pad + "</style></head>",
         "shift_jis", ""},
        {"<?xml version='1.0' encoding = 'EUC-JP' ?><html><head><meta charset=big5>", "big5", ""},
        {"<?xml version=\"1.0\" encoding=\"x-klingon\"?><html>", "", "x-klingon"},
        {"<?xml version=\"1.0\"?><p>encoding=\"koi8-r\"?>", "", ""},
        {" <?xml version=\"1.0\" encoding=\"koi8-r\"?>", "", ""},
        {"<p>x</p><?xml version=\"1.0\" encoding=\"koi8-r\"?>", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.page.right(120).toStdString());
        const Charsets::Prescan found = Charsets::prescan(row.page);
        EXPECT_EQ(found.encoding, QByteArray(row.encoding));
        EXPECT_EQ(found.unknown, QByteArray(row.unknown));
        EXPECT_EQ(Charsets::declared(QString::fromLatin1(row.page)).value_or(QByteArray()), QByteArray(row.encoding));
    }
}

// A style sheet's @charset counts only as written at its very start.
TEST(Charsets, ASheetsCharsetRuleIsReadOnlyAtItsStart)
{
    const struct {
        const char* sheet;
        const char* encoding;
        const char* unknown;
    } rows[] = {
        {"@charset \"windows-1252\";\nbody {}", "windows-1252", ""},
        {"@charset \"Shift_JIS\";", "shift_jis", ""},
        {"@charset \"utf-16\";", "utf-8", ""},
        {"@charset \"x-klingon\";", "", "x-klingon"},
        {" @charset \"koi8-r\";", "", ""},
        {"@charset 'koi8-r';", "", ""},
        {"@CHARSET \"koi8-r\";", "", ""},
        {"/* x */ @charset \"koi8-r\";", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sheet);
        const Charsets::Prescan found = Charsets::sheetCharset(QByteArray(row.sheet));
        EXPECT_EQ(found.encoding, QByteArray(row.encoding));
        EXPECT_EQ(found.unknown, QByteArray(row.unknown));
    }
}

// Text written by iconv in a multi-byte charset reads as iconv reads it, comes back as the
// same bytes, and a character the charset lacks is refused or becomes a reference.
TEST(Charsets, MultiByteTextReadsAndWritesAsIconvDoes)
{
    const struct {
        const char* charset;
        const char* iconvName;
        const char* text;
    } rows[] = {
        {"shift_jis", "SHIFT_JIS", "第1章 あいうえお、漢字"},
        {"euc-jp", "EUC-JP", "第1章 あいうえお、漢字"},
        {"iso-2022-jp", "ISO-2022-JP", "第1章 あいう\nabc 漢字"},
        {"gb18030", "GB18030", "第一章 中文字符"},
        {"gbk", "GBK", "第一章 中文字符"},
        {"big5", "BIG5", "第一章 中文字元"},
        {"euc-kr", "EUC-KR", "제1장 한국어"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.charset);
        const std::optional<QByteArray> bytes =
            testenv::iconv(row.text, QStringLiteral("UTF-8"), QString::fromLatin1(row.iconvName));
        ASSERT_TRUE(bytes.has_value());
        const std::optional<QString> text = Charsets::decode(*bytes, row.charset);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, QString::fromUtf8(row.text));
        EXPECT_EQ(Charsets::encode(*text, row.charset), bytes);
        if (QByteArray(row.charset) == "gb18030")
            continue; // it holds every character
        // An Arabic letter no East Asian charset but GB18030 holds.
        const QString more = *text + QStringLiteral("\u0628x");
        EXPECT_FALSE(Charsets::encode(more, row.charset).has_value());
        const QByteArray referenced = Charsets::encodeWithReferences(more, row.charset);
        EXPECT_EQ(testenv::iconv(referenced, QString::fromLatin1(row.iconvName), QStringLiteral("UTF-8")),
                  std::optional<QByteArray>(QByteArray(row.text) + "&#1576;x"));
    }
    // A byte that is no character of the charset: not read as if it were.
    EXPECT_FALSE(Charsets::decode("\x82\xA0\xFF", "shift_jis").has_value());
    EXPECT_FALSE(Charsets::decode("abc", "x-klingon").has_value());
    EXPECT_TRUE(Charsets::canConvert("shift_jis"));
    EXPECT_FALSE(Charsets::canConvert("replacement"));
}

// A text of megabytes (read in pieces side by side) reads as iconv reads it whole, and is
// refused whole for a byte that is none of the charset's, also a lead byte left alone
// before a line end where a piece may end.
TEST(Charsets, ALongMultiByteTextReadsAsAWholeOrNotAtAll)
{
    const struct {
        const char* charset;
        const char* language;
        char lead; // a first byte of two, never a character alone
    } rows[] = {
        {"shift_jis", "ja", '\x88'}, {"euc-jp", "ja", '\xB0'}, {"gbk", "zh_CN", '\xB0'},
        {"gb18030", "zh_CN", '\xB0'}, {"big5", "zh_TW", '\xB0'}, {"euc-kr", "ko", '\xB0'},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.charset);
        const QString page = testenv::translationPage(row.language, 150000);
        const std::optional<QByteArray> bytes =
            testenv::iconv(page.toUtf8(), QStringLiteral("UTF-8"), QString::fromLatin1(row.charset));
        ASSERT_TRUE(bytes.has_value());
        ASSERT_GT(bytes->size(), 4 * 1024 * 1024);
        EXPECT_EQ(Charsets::decode(*bytes, row.charset), std::optional<QString>(page));
        // Before the last line end, and before the first after a half, a third, a quarter.
        for (const int parts : {1, 2, 3, 4}) {
            QByteArray cut = *bytes;
            const qsizetype lf = parts == 1 ? cut.lastIndexOf('\n') : cut.indexOf('\n', cut.size() / parts);
            ASSERT_GT(lf, 0);
            cut.insert(lf, row.lead);
            EXPECT_FALSE(Charsets::decode(cut, row.charset).has_value()) << "a lead byte alone, 1/" << parts;
        }
    }
}

// The cells of JIS X 0208 where the Windows table and the JIS one differ (81 60 and the
// like) read as browsers read them, by the Windows table their index follows (iconv's
// CP932 gives the same); the JIS characters of those cells, which a browser's encoder
// has no bytes for either, are refused, and written as references in a page.
TEST(Charsets, JapaneseCellsReadAsBrowsersReadThem)
{
    const struct {
        const char* charset;
        QByteArray bytes;
    } rows[] = {
        {"shift_jis", "\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA"},
        {"euc-jp", "\xA1\xC1\xA1\xC2\xA1\xDD\xA1\xF1\xA1\xF2\xA2\xCC"},
    };
    const QString browsers = QStringLiteral("\uFF5E\u2225\uFF0D\uFFE0\uFFE1\uFFE2");
    const QString jis = QStringLiteral("\u301C\u2016\u2212\u00A2\u00A3\u00AC");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.charset);
        EXPECT_EQ(Charsets::decode(row.bytes, row.charset), std::optional<QString>(browsers));
        EXPECT_EQ(Charsets::encode(browsers, row.charset), std::optional<QByteArray>(row.bytes));
        for (const QChar c : jis)
            EXPECT_FALSE(Charsets::encode(QString(c), row.charset).has_value()) << int(c.unicode());
        EXPECT_EQ(Charsets::encodeWithReferences(jis.left(1), row.charset), QByteArray("&#12316;"));
    }
    const std::optional<QByteArray> windows = testenv::iconv(rows[0].bytes, QStringLiteral("CP932"), QStringLiteral("UTF-8"));
    EXPECT_EQ(windows, std::optional<QByteArray>(browsers.toUtf8()));
}

// Bytes that are all characters of their charset as browsers read them, though the
// converter would write their text in other bytes (ISO-2022-JP's JIS-Roman and 1978-set
// runs; Shift_JIS's NEC and IBM codes), read as iconv reads them; escapes of
// other sets, an upper-half byte, a line end inside a double-byte run and bytes no table
// has read as nothing.
TEST(Charsets, BytesThatAreAllCharactersReadAsIconvReadsThemWhateverTheirForm)
{
    const struct {
        const char* charset;
        const char* iconv;
        QByteArray bytes;
    } valid[] = {
        {"iso-2022-jp", "ISO-2022-JP", "price \x1B(J100\\~\x1B(B yen"},
        {"iso-2022-jp", "ISO-2022-JP", "old \x1B$@4A;z\x1B(B set"},
        {"iso-2022-jp", "ISO-2022-JP", "a \x1B$B$3$s\x1B(J\\\x1B$@4A\x1B(B\nb"},
        {"shift_jis", "WINDOWS-31J", "\x87\x40\x87\x54 \xED\x40\xFA\x40\xFA\x5C"},
    };
    for (const auto& row : valid) {
        SCOPED_TRACE(row.bytes.toHex(' ').toStdString());
        const std::optional<QByteArray> oracle = testenv::iconv(row.bytes, QString::fromLatin1(row.iconv), QStringLiteral("UTF-8"));
        ASSERT_TRUE(oracle.has_value());
        EXPECT_EQ(Charsets::read(row.bytes, row.charset), std::optional<QString>(QString::fromUtf8(*oracle)));
        // Its text alone is no longer these bytes: only a writer keeping them gives them back.
        EXPECT_FALSE(Charsets::decode(row.bytes, row.charset).has_value());
    }
    const struct {
        const char* charset;
        QByteArray bytes;
    } invalid[] = {
        {"iso-2022-jp", "gb \x1B$A0!\x1B(B"},
        {"iso-2022-jp", "ko \x1B$(C0!\x1B(B"},
        {"iso-2022-jp", "eight \x82\xA0"},
        {"iso-2022-jp", "cut \x1B$B$3\n$s\x1B(B"},
        {"iso-2022-jp", "shift \x0E" "1\x0F"},
        {"shift_jis", "lead \x82\xFF"},
    };
    for (const auto& row : invalid) {
        SCOPED_TRACE(row.bytes.toHex(' ').toStdString());
        EXPECT_FALSE(Charsets::read(row.bytes, row.charset).has_value());
    }
}

// Bytes are read in the charset they declare unless a mark or UTF-8 decides; a charset
// the suite cannot read is said, with its label.
TEST(Charsets, TheCharsetBytesAreReadInOrWhyNot)
{
    EXPECT_EQ(Charsets::charsetOf("<meta charset=sjis>\x82\xA0"), std::optional<QByteArray>("shift_jis"));
    EXPECT_EQ(Charsets::charsetOf("<meta charset=sjis>abc"), std::optional<QByteArray>("shift_jis"));
    EXPECT_EQ(Charsets::charsetOf("<meta charset=sjis>\xE3\x81\x82"), std::nullopt);
    EXPECT_EQ(Charsets::charsetOf("\xEF\xBB\xBF<meta charset=sjis>"), std::nullopt);
    EXPECT_EQ(Charsets::charsetOf("<meta charset=latin1>\xE9"), std::nullopt);
    EXPECT_EQ(Charsets::charsetOf("@charset \"koi8-r\";", Charsets::Declares::Sheet),
              std::optional<QByteArray>("koi8-r"));
    EXPECT_EQ(Charsets::charsetOf("@charset \"koi8-r\";", Charsets::Declares::Page), std::nullopt);
    EXPECT_TRUE(Charsets::unreadableCharset("<meta charset=x-klingon>\xE9").contains("x-klingon"));
    EXPECT_TRUE(Charsets::unreadableCharset("<meta charset=iso-2022-kr>").contains("replacement"));
    EXPECT_TRUE(Charsets::unreadableCharset("<meta charset=x-klingon><meta charset=koi8-r>").isEmpty());
    EXPECT_TRUE(Charsets::unreadableCharset("<meta charset=sjis>").isEmpty());
    EXPECT_TRUE(Charsets::unreadableCharset("\xEF\xBB\xBF<meta charset=x-klingon>").isEmpty());
}

// Saved as UTF-8, a page or sheet names UTF-8 wherever it named its charset: the meta
// charset, the http-equiv content, the XML declaration and the @charset rule; nothing
// else changes, a declaration inside a comment included.
TEST(Charsets, DeclaringUtf8RewritesEveryDeclaration)
{
    const struct {
        const char* before;
        const char* after;
    } rows[] = {
        {"<meta charset=\"windows-1251\"><p>x</p>", "<meta charset=\"utf-8\"><p>x</p>"},
        {"<META charset=Shift_JIS>", "<META charset=utf-8>"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<html><head>"
         "<meta http-equiv='content-type' content='text/html;charset=windows-1251'/>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html><head>"
         "<meta http-equiv='content-type' content='text/html;charset=utf-8'/>"},
        {"<!-- <meta charset=koi8-r> --><meta charset=koi8-r>", "<!-- <meta charset=koi8-r> --><meta charset=utf-8>"},
        {"@charset \"windows-1252\";\nbody { font-family: Caf\u00E9 }",
         "@charset \"utf-8\";\nbody { font-family: Caf\u00E9 }"},
        {"<p>charset=koi8-r</p>", "<p>charset=koi8-r</p>"},
        {"<meta charset=UTF-8><meta charset=' utf8 '>", "<meta charset=UTF-8><meta charset=' utf8 '>"},
        {"<?xml version='1.0' encoding = 'Shift_JIS' ?><p>x</p>", "<?xml version='1.0' encoding = 'utf-8' ?><p>x</p>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.before);
        const QString after = Charsets::declaringUtf8(QString::fromUtf8(row.before));
        EXPECT_EQ(after, QString::fromUtf8(row.after));
        const QByteArray declared = Charsets::prescan(after.toUtf8()).encoding;
        EXPECT_TRUE(declared.isEmpty() || declared == "utf-8") << declared.constData();
    }
    // Far down a long head, and in the body, a declaration is rewritten too: none is
    // left naming the charset the bytes are no longer in.
    const QString pad = QStringLiteral("p { color: red }\n").repeated(Charsets::kDeclarationWindow / 8);
    const QString page = QStringLiteral("<html><head><style>") + pad
                         + QStringLiteral("</style><meta charset=\"Shift_JIS\"></head><body>"
                                          "<meta http-equiv=content-type content='text/html; charset=sjis'>"
                                          "\u3042</body></html>");
    EXPECT_EQ(Charsets::declaringUtf8(page),
              QStringLiteral("<html><head><style>") + pad
                  + QStringLiteral("</style><meta charset=\"utf-8\"></head><body>"
                                   "<meta http-equiv=content-type content='text/html; charset=utf-8'>"
                                   "\u3042</body></html>"));
}

// A reference stands for its character in text and attribute values, not inside a
// script, a style or a comment.
TEST(Charsets, ReferencesStandForCharactersOnlyOutsideScriptsStylesAndComments)
{
    const QString page = QStringLiteral("<p title='T'>A</p><script>S</script><style a='Y'>C</style><!-- M -->Z");
    const struct {
        QChar at;
        bool raw;
    } rows[] = {{u'T', false}, {u'A', false}, {u'S', true}, {u'Y', false}, {u'C', true}, {u'M', true}, {u'Z', false}};
    const auto asciiOnly = [](QStringView) { return false; };
    for (const auto& row : rows) {
        SCOPED_TRACE(QString(row.at).toStdString());
        // The letter made one the charset lacks, there and nowhere else.
        QString lacking = page;
        lacking[page.indexOf(row.at)] = QChar(0x00E9);
        EXPECT_EQ(Charsets::withReferences(lacking, asciiOnly).has_value(), !row.raw);
    }
    EXPECT_EQ(Charsets::withReferences(QStringLiteral("<p title='\u00E9'>\u00E9\U0001F600</p><script>x</script>"),
                                       asciiOnly),
              std::optional<QString>(QStringLiteral("<p title='&#233;'>&#233;&#128512;</p><script>x</script>")));
    EXPECT_EQ(Charsets::withReferences(QStringLiteral("<p>a</p><script>'\u00E9'</script>"), asciiOnly), std::nullopt);
    EXPECT_EQ(Charsets::withReferences(QStringLiteral("<style>p{}</style><!-- \u00E9 -->"), asciiOnly), std::nullopt);
}
