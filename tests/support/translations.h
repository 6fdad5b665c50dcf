#pragma once

// Real text for pages in the charsets the editors read by a guess: lines of Debian's own
// translations (tests/support/translations/), and pages of any length made of them,
// written by the system's iconv.
#include "tests/support/iconv.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

namespace testenv {

struct TranslationCharset {
    const char* charset;  // as a page declares it, and as iconv reads it
    const char* language; // the translation whose lines it holds
};

// Ten charsets, each with a translation whose every line it holds.
inline constexpr TranslationCharset kTranslationCharsets[] = {
    {"Shift_JIS", "ja"}, {"EUC-JP", "ja"},       {"ISO-2022-JP", "ja"}, {"GBK", "zh_CN"},   {"GB18030", "zh_CN"},
    {"Big5", "zh_TW"},   {"EUC-KR", "ko"},       {"KOI8-R", "ru"},      {"windows-1251", "ru"}, {"ISO-8859-7", "el"},
};

// The lines of `language`'s translation (none when the fixture is missing: a test then fails on them).
inline const QStringList& translationLines(const char* language)
{
    static QHash<QString, QStringList> read;
    const QString name = QString::fromLatin1(language);
    auto it = read.find(name);
    if (it == read.end()) {
        QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/tests/support/translations/apt-%1.txt").arg(name));
        QStringList lines;
        if (file.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        it = read.insert(name, lines);
    }
    return *it;
}

// A page (UTF-8, LF ends) of `count` paragraphs of the translation's lines, in turn from
// line `from` on, declaring nothing, laid out as a web engine writes a page out (so that
// an editor that writes the engine's page changes no byte of it); `oneLine`: all of it on
// one line, as a minified page. The first paragraph is "p", where an editor's driver types.
inline QString translationPage(const char* language, qsizetype count, qsizetype from = 0, bool oneLine = false)
{
    const QStringList& lines = translationLines(language);
    const QString end = oneLine ? QString() : QStringLiteral("\n");
    QString page = QStringLiteral("<html><head><title>apt</title></head><body>") + end;
    for (qsizetype k = 0; k < count && !lines.isEmpty(); ++k)
        page += QString::fromLatin1(k == 0 ? "<p id=\"p\">" : "<p>") + lines[(from + k) % lines.size()] + QStringLiteral("</p>") + end;
    return page + QStringLiteral("</body></html>");
}

} // namespace testenv
