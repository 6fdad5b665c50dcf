#pragma once

// A small reader of RTF for tests: what a reader of a file has in force where a
// piece of its text stands, from the file's own words.

#include <QColor>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace rtfwords {

// A font table's entry as a reader takes it: its name, family and character set.
struct FontDef {
    QString name;
    QString family = QStringLiteral("fnil");
    int charset = 0;
};

// A row's words of its fitting, widths, spacing, paddings and indent, and of
// keeping it whole.
inline bool rowWord(const QString& word)
{
    static const QRegularExpression words(QStringLiteral(
        "^(trautofit|trftsWidth[AB]?|trwWidth[AB]?|trspdf?[lrtb]|trpaddf?[lrtb]|tblind|tblindtype|trkeep|trkeepfollow)$"));
    return words.match(word).hasMatch();
}

// What a reader of the file has in force where `marker` first stands in the text:
// the text's font and the script it was given in, the fonts and formats of the
// other scripts by the words that chose them ("dbch af", "rtlch afs", "hich
// acf"), the script of the text, the row's left edge, cell edges and direction,
// its words of fitting, widths and spacing in the order read, its cells' widths,
// the paragraph's direction and how deep in tables it stands, and the page
// numbering words of the section. Read from the words the file has, not from the
// writer's habits: destinations and the tables are passed over, groups restore
// what they changed, \plain resets the text's, \pard the paragraph's and \trowd
// the row's words.
inline std::map<QString, QString> inForceAt(const QByteArray& rtf, const QString& marker)
{
    std::map<int, FontDef> fonts;
    std::vector<QString> colours; // "auto" or #rrggbb
    int deff = 0;
    struct State {
        std::map<QString, QString> words;
        bool rtl = false;
        QString cls; // loch, hich or dbch
    };
    std::vector<State> stack(1);
    std::map<QString, QString> section;
    QString text;
    const auto fontName = [&fonts](int n) {
        const auto it = fonts.find(n);
        return it == fonts.end() ? QStringLiteral("(font %1)").arg(n)
                                 : QStringLiteral("%1 \\%2 charset%3").arg(it->second.name, it->second.family).arg(it->second.charset);
    };
    const auto result = [&]() {
        std::map<QString, QString> out = stack.back().words;
        if (!out.count(QStringLiteral("font")))
            out[QStringLiteral("font")] = fontName(deff);
        // The font of text that names none (the document's styles, its numbers).
        out[QStringLiteral("default font")] = fontName(deff);
        for (const auto& [k, v] : section)
            out[k] = v;
        return out;
    };
    qsizetype i = 0;
    const qsizetype n = rtf.size();
    const auto readColourTable = [&](qsizetype from) {
        int rgb[3] = {-1, -1, -1};
        static const QRegularExpression entry(QStringLiteral("\\\\(red|green|blue)(\\d+)|;|\\}"));
        const QString table = QString::fromLatin1(rtf.mid(from + 1));
        for (auto it = entry.globalMatch(table); it.hasNext();) {
            const auto m = it.next();
            if (m.captured() == u"}")
                return from + 1 + m.capturedEnd();
            if (m.captured() == u";") {
                colours.push_back(rgb[0] < 0 ? QStringLiteral("auto")
                                             : QColor(rgb[0], std::max(rgb[1], 0), std::max(rgb[2], 0)).name());
                rgb[0] = rgb[1] = rgb[2] = -1;
            } else {
                rgb[m.captured(1) == u"red" ? 0 : m.captured(1) == u"green" ? 1 : 2] = m.captured(2).toInt();
            }
        }
        return n;
    };
    // The font table: each entry's number, family, character set and name.
    const auto readFontTable = [&](qsizetype from) {
        int depth = 0;
        FontDef def;
        int number = -1;
        for (qsizetype j = from; j < n; ++j) {
            const char c = rtf[j];
            if (c == '{') {
                ++depth;
                if (depth == 3) { // {\*\panose ...} and the like
                    int d = 1;
                    while (++j < n && d > 0)
                        d += rtf[j] == '{' ? 1 : rtf[j] == '}' ? -1 : 0;
                    --j;
                    --depth;
                }
            } else if (c == '}') {
                if (--depth == 0)
                    return j + 1;
            } else if (c == '\\') {
                qsizetype k = j + 1;
                while (k < n && std::isalpha(static_cast<unsigned char>(rtf[k])))
                    ++k;
                const QByteArray word = rtf.mid(j + 1, k - j - 1);
                qsizetype e = k;
                while (e < n && (rtf[e] == '-' || std::isdigit(static_cast<unsigned char>(rtf[e]))))
                    ++e;
                const int value = rtf.mid(k, e - k).toInt();
                if (e < n && rtf[e] == ' ')
                    ++e;
                if (word == "f")
                    number = value;
                else if (word == "fcharset")
                    def.charset = value;
                else if (word == "fnil" || word == "froman" || word == "fswiss" || word == "fmodern"
                         || word == "fscript" || word == "fdecor" || word == "ftech" || word == "fbidi")
                    def.family = QString::fromLatin1(word);
                j = e - 1;
            } else if (c == ';') {
                def.name = def.name.trimmed();
                fonts[number] = def;
                def = FontDef{};
            } else if (c != '\r' && c != '\n') {
                def.name += QLatin1Char(c);
            }
        }
        return n;
    };
    const auto skipGroup = [&](qsizetype from) {
        int d = 0;
        for (qsizetype j = from; j < n; ++j) {
            if (rtf[j] == '\\') {
                ++j;
            } else if (rtf[j] == '{') {
                ++d;
            } else if (rtf[j] == '}' && --d == 0) {
                return j + 1;
            }
        }
        return n;
    };
    while (i < n) {
        const char c = rtf[i];
        if (c == '{') {
            const QByteArray next = rtf.mid(i, 12);
            if (next.startsWith("{\\fonttbl")) {
                i = readFontTable(i);
                continue;
            }
            if (next.startsWith("{\\colortbl")) {
                i = readColourTable(i);
                continue;
            }
            if (next.startsWith("{\\*") || next.startsWith("{\\stylesheet")
                || next.startsWith("{\\info") || next.startsWith("{\\pntext") || next.startsWith("{\\listtext")) {
                i = skipGroup(i);
                continue;
            }
            stack.push_back(stack.back());
            ++i;
            continue;
        }
        if (c == '}') {
            if (stack.size() > 1)
                stack.pop_back();
            ++i;
            continue;
        }
        if (c == '\\') {
            qsizetype k = i + 1;
            if (k < n && !std::isalpha(static_cast<unsigned char>(rtf[k]))) {
                text += rtf[k] == '\'' ? QChar(u'?') : QChar::fromLatin1(rtf[k]);
                i = rtf[k] == '\'' ? k + 3 : k + 1;
                continue;
            }
            while (k < n && std::isalpha(static_cast<unsigned char>(rtf[k])))
                ++k;
            const QString word = QString::fromLatin1(rtf.mid(i + 1, k - i - 1));
            qsizetype e = k;
            while (e < n && (rtf[e] == '-' || std::isdigit(static_cast<unsigned char>(rtf[e]))))
                ++e;
            const bool hasValue = e > k;
            const int value = rtf.mid(k, e - k).toInt();
            if (e < n && rtf[e] == ' ')
                ++e;
            i = e;
            State& s = stack.back();
            if (word == u"deff") {
                deff = value;
            } else if (word == u"plain") {
                s.words.clear();
                s.rtl = false;
                s.cls.clear();
            } else if (word == u"rtlch" || word == u"ltrch") {
                s.rtl = word == u"rtlch";
            } else if (word == u"loch" || word == u"hich" || word == u"dbch") {
                s.cls = word;
                s.words[QStringLiteral("script")] = word;
            } else if (word == u"f") {
                s.words[QStringLiteral("font")] = fontName(value);
                if (s.cls.isEmpty())
                    s.words.erase(QStringLiteral("font given in"));
                else
                    s.words[QStringLiteral("font given in")] = s.cls;
            } else if (word == u"af" || word == u"afs" || word == u"ab" || word == u"ai" || word == u"acf"
                       || word == u"aexpnd" || word.startsWith(u"aul") || word == u"aup" || word == u"adn"
                       || word == u"astrike" || word == u"acaps" || word == u"ascaps") {
                // The kinds of underline are one format, raising and lowering another.
                const QString format = word.startsWith(u"aul") ? QStringLiteral("aul")
                                       : word == u"adn"        ? QStringLiteral("aup")
                                                               : word;
                const QString slot = (s.rtl ? QStringLiteral("rtlch ") : QString())
                                     + (s.cls.isEmpty() ? QString() : s.cls + u' ') + format;
                QString& v = s.words[slot];
                if (word == u"af")
                    v = fontName(value);
                else if (word == u"acf")
                    v = value >= 0 && std::size_t(value) < colours.size() ? colours[std::size_t(value)] : QStringLiteral("auto");
                else if (format == u"aul")
                    v = word;
                else if (word == u"adn")
                    v = QString::number(-value);
                else
                    v = hasValue ? QString::number(value) : QStringLiteral("on");
            } else if (word == u"trowd") {
                s.words[QStringLiteral("trleft")] = QStringLiteral("0");
                s.words.erase(QStringLiteral("cellx"));
                s.words.erase(QStringLiteral("row direction"));
                s.words.erase(QStringLiteral("row words"));
                s.words.erase(QStringLiteral("cell widths"));
            } else if (rowWord(word)) {
                s.words[QStringLiteral("row words")] += u'\\' + word + (hasValue ? QString::number(value) : QString());
            } else if (word == u"clftsWidth" || word == u"clwWidth") {
                s.words[QStringLiteral("cell widths")] += u'\\' + word + (hasValue ? QString::number(value) : QString());
            } else if (word == u"pard") {
                s.words.erase(QStringLiteral("paragraph direction"));
                s.words.erase(QStringLiteral("table depth"));
            } else if (word == u"rtlpar" || word == u"ltrpar") {
                s.words[QStringLiteral("paragraph direction")] = word;
            } else if (word == u"rtlrow" || word == u"ltrrow") {
                s.words[QStringLiteral("row direction")] = word;
            } else if (word == u"intbl") {
                s.words.emplace(QStringLiteral("table depth"), QStringLiteral("1"));
            } else if (word == u"itap") {
                if (value > 0)
                    s.words[QStringLiteral("table depth")] = QString::number(value);
                else
                    s.words.erase(QStringLiteral("table depth"));
            } else if (word == u"trleft" || word == u"cellx") {
                QString& v = s.words[word];
                v = word == u"cellx" && !v.isEmpty() ? v + u' ' + QString::number(value) : QString::number(value);
            } else if (word.startsWith(u"pgn") && word != u"pgnstarts") {
                section[QStringLiteral("page numbers")] += u'\\' + word + (hasValue ? QString::number(value) : QString());
            } else if (word == u"par" || word == u"cell" || word == u"row") {
                text.clear();
            }
            continue;
        }
        if (c != '\r' && c != '\n') {
            text += QLatin1Char(c);
            if (text.endsWith(marker))
                return result();
        }
        ++i;
    }
    return {{QStringLiteral("missing"), marker}};
}

inline QString shown(const std::map<QString, QString>& words)
{
    QStringList out;
    for (const auto& [k, v] : words)
        out << k + u'=' + v;
    return out.join(QStringLiteral("; "));
}

} // namespace rtfwords
