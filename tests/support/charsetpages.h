#pragma once

// Pages in 8-bit and multi-byte charsets for the editors' tests: the fixtures are written, and what the
// editors save is read back, by the system's iconv, so the test does not trust the
// suite's own tables.
#include "tests/support/iconv.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QString>

#include <optional>

namespace testenv {

// Types `text` into `widget` as a keyboard of the text's language does: through the
// input method, which commits whole letters whatever the key map.
inline void typeThroughInputMethod(QObject* widget, const QString& text)
{
    QInputMethodEvent input;
    input.setCommitString(text);
    QCoreApplication::sendEvent(widget, &input);
}

struct CharsetPage {
    const char* charset; // as the page declares it, and as iconv reads it
    const char* native;  // letters of the charset (UTF-8) that the page holds
    const char* typed;   // other letters of the charset (UTF-8) that the author types
    const char* lacking; // a letter the charset lacks (UTF-8); "" when it holds every one
};

// 8-bit and multi-byte charsets, each with its letters and one it lacks.
inline constexpr CharsetPage kCharsetPages[] = {
    {"windows-1251", "Привет, мир", "Жук", "é"},
    {"iso-8859-2", "Zażółć gęślą jaźń", "ŁŘŤ", "中"},
    {"KOI8-R", "Съешь же ещё", "Щиюъ", "中"},
    {"ISO-8859-7", "Καλημέρα κόσμε", "Ωψϊ", "中"},
    {"windows-1250", "Příliš žluťoučký", "ŠĎŇ", "中"},
    {"Shift_JIS", "第1章 日本語のページ", "漢字かな", "é"},
    {"EUC-JP", "第1章 日本語のページ", "漢字かな", "ب"},
    {"GB18030", "第一章 中文页面", "汉字", ""},
    {"Big5", "第一章 中文頁面", "漢字", "é"},
    {"EUC-KR", "제1장 한국어 페이지", "한글", "ب"},
};

// The page (UTF-8) declaring `page`'s charset, its lines ending in CR LF, LF and a lone
// CR; `typed` goes at the start of the first paragraph's text (line 3).
inline QByteArray charsetPageUtf8(const CharsetPage& page, const QByteArray& typed = {})
{
    return "<html>\r\n<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + QByteArray(page.charset)
           + "\"><title>T</title></head>\r\n<body>\n<p>" + typed + page.native + "</p>\r<p>"
           + page.native + "</p>\r\n</body></html>\r\n";
}

// Where a page declares its charset beyond what the prescan of its start reads: after a
// head longer than that (a style sheet of 70 KB), or only in an XML declaration; or
// nowhere, so that an editor can only guess it.
enum class Declared { Late, XmlOnly, None };

// The charsets whose pages the editors must read where a browser finds the declaration.
inline constexpr CharsetPage kLateCharsetPages[] = {
    {"Shift_JIS", "第1章 日本語のページ", "漢字かな", "é"},
    {"EUC-JP", "第1章 日本語のページ", "漢字かな", "ب"},
    {"ISO-2022-JP", "第1章 日本語のページ", "漢字かな", "é"},
    {"GBK", "第一章 中文页面", "汉字", "ب"},
    {"Big5", "第一章 中文頁面", "漢字", "é"},
    {"EUC-KR", "제1장 한국어 페이지", "한글", "ب"},
    {"KOI8-R", "Съешь же ещё", "Щиюъ", "中"},
    {"windows-1251", "Привет, мир", "Жук", "é"},
};

// As charsetPageUtf8, the declaration placed as `declared` says.
inline QByteArray charsetPageUtf8(const CharsetPage& page, Declared declared, const QByteArray& typed = {})
{
    const QByteArray body = "<body>\n<p>" + typed + page.native + "</p>\r<p>" + page.native + "</p>\r\n</body></html>\r\n";
    if (declared == Declared::None)
        return "<html>\r\n<head><title>T</title></head>\r\n" + body;
    if (declared == Declared::XmlOnly)
        return "<?xml version=\"1.0\" encoding=\"" + QByteArray(page.charset)
               + "\"?>\r\n<html>\r\n<head><title>T</title></head>\r\n" + body;
    return "<html>\r\n<head><title>T</title><style>\r\n"
           + QByteArray("p.note { margin: 0 0 1em 0; color: #333 }\r\n").repeated(1600)
           + "</style>\r\n<meta charset=\"" + QByteArray(page.charset) + "\"></head>\r\n" + body;
}

// That page in its charset, as iconv writes it.
inline std::optional<QByteArray> charsetPageBytes(const CharsetPage& page, Declared declared)
{
    return iconv(charsetPageUtf8(page, declared), QStringLiteral("UTF-8"), QString::fromLatin1(page.charset));
}

// The page as it is after a save as UTF-8: its declaration names UTF-8.
inline QByteArray charsetPageAsUtf8(const CharsetPage& page, const QByteArray& typed = {})
{
    QByteArray utf8 = charsetPageUtf8(page, typed);
    return utf8.replace("charset=" + QByteArray(page.charset), "charset=utf-8");
}

// The page in its charset, as iconv writes it.
inline std::optional<QByteArray> charsetPageBytes(const CharsetPage& page)
{
    return iconv(charsetPageUtf8(page), QStringLiteral("UTF-8"), QString::fromLatin1(page.charset));
}

// Saved bytes of the page as iconv reads them in the page's charset (UTF-8).
inline QByteArray readBackInCharset(const QByteArray& saved, const CharsetPage& page)
{
    return iconv(saved, QString::fromLatin1(page.charset), QStringLiteral("UTF-8")).value_or("<not the charset>");
}

} // namespace testenv
