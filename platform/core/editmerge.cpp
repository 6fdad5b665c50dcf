#include "platform/core/editmerge.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::EditMerge {

namespace {

struct Line {
    QStringView content; // without its end
    QStringView end;     // "\r\n", "\n", "\r" or nothing (the last line)
};

// A character reference ("&eacute;", "&#8364;") at `at`: its length, or 0.
qsizetype referenceAt(const QString& text, qsizetype at)
{
    if (text.at(at) != u'&')
        return 0;
    qsizetype end = at + 1;
    while (end < text.size() && end - at <= 32 &&
           ((text.at(end) >= u'a' && text.at(end) <= u'z') || (text.at(end) >= u'0' && text.at(end) <= u'9') ||
            text.at(end) == u'#'))
        ++end;
    return end > at + 1 && end < text.size() && text.at(end) == u';' ? end + 1 - at : 0;
}

// A line as the markup reads whoever spelled it: the engine writes a page back with its
// tag names in lower case, every attribute value quoted, an empty one as ="" and no
// "/>", and a reference as the character it stands for (or the other way round), so a
// file's line and the engine's reading of it are the same line by this: references,
// ampersands and characters beyond ASCII are left out of it.
QString spellingFree(QStringView line)
{
    QString spelt = line.trimmed().toString().toLower();
    QString key;
    key.reserve(spelt.size());
    for (qsizetype i = 0; i < spelt.size(); ++i) {
        if (const qsizetype reference = referenceAt(spelt, i)) {
            i += reference - 1;
            continue;
        }
        if (spelt.at(i).unicode() < 0x80 && spelt.at(i) != u'&') // a bare "&" the engine writes "&amp;"
            key += spelt.at(i);
    }
    key.replace(QStringLiteral("=\"\""), QString());
    key.remove(QLatin1Char('"'));
    key.remove(QLatin1Char('\''));
    key.replace(QStringLiteral("/>"), QStringLiteral(">"));
    QString out;
    out.reserve(key.size());
    bool blank = false;
    for (const QChar c : std::as_const(key)) {
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && c != u'>' && !out.isEmpty())
            out += u' ';
        blank = false;
        out += c;
    }
    return out;
}

std::vector<Line> linesOf(const QString& text)
{
    std::vector<Line> lines;
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype at = 0; at < size; ++at) {
        const QChar c = text.at(at);
        if (c != u'\n' && c != u'\r')
            continue;
        const qsizetype endLength = c == u'\r' && at + 1 < size && text.at(at + 1) == u'\n' ? 2 : 1;
        lines.push_back({QStringView(text).sliced(start, at - start), QStringView(text).sliced(at, endLength)});
        at += endLength - 1;
        start = at + 1;
    }
    if (start < size)
        lines.push_back({QStringView(text).sliced(start), QStringView()});
    return lines;
}

// The lines of `a` matched to lines of `b` by a shortest edit script (Myers): for each
// line of `a` the line of `b` it stays as, or -1 where it was removed or changed.
// Nothing when more than `maxEdits` lines are added or removed.
std::optional<std::vector<int>> matchLines(const std::vector<QStringView>& a, const std::vector<QStringView>& b,
                                           int maxEdits)
{
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    std::vector<int> matched(static_cast<std::size_t>(n), -1);
    int prefix = 0;
    while (prefix < n && prefix < m && a[prefix] == b[prefix]) {
        matched[prefix] = prefix;
        ++prefix;
    }
    int suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && a[n - 1 - suffix] == b[m - 1 - suffix]) {
        matched[n - 1 - suffix] = m - 1 - suffix;
        ++suffix;
    }
    const int aSize = n - prefix - suffix;
    const int bSize = m - prefix - suffix;
    if (aSize == 0 || bSize == 0)
        return matched;
    const auto same = [&](int x, int y) { return a[prefix + x] == b[prefix + y]; };

    // trace[d] holds the furthest x on each diagonal k in [-d, d] after d edits.
    std::vector<std::vector<int>> trace;
    std::vector<int> v(static_cast<std::size_t>(2 * (maxEdits + 1) + 1), 0);
    const int offset = maxEdits + 1;
    int found = -1;
    for (int d = 0; d <= maxEdits && found < 0; ++d) {
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                      : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < aSize && y < bSize && same(x, y)) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= aSize && y >= bSize)
                found = d;
        }
        trace.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
    }
    if (found < 0)
        return std::nullopt;

    int x = aSize;
    int y = bSize;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& before = trace[static_cast<std::size_t>(d - 1)];
        const auto at = [&before, d](int k) { return before[static_cast<std::size_t>(k + d - 1)]; };
        const int k = x - y;
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1)); // a line of b added
        const int previousK = down ? k + 1 : k - 1;
        const int previousX = at(previousK);
        const int previousY = previousX - previousK;
        const int snakeX = down ? previousX : previousX + 1;
        const int snakeY = down ? previousY + 1 : previousY;
        while (x > snakeX && y > snakeY) {
            --x;
            --y;
            matched[prefix + x] = prefix + y;
        }
        x = previousX;
        y = previousY;
    }
    while (x > 0 && y > 0) {
        --x;
        --y;
        matched[prefix + x] = prefix + y;
    }
    return matched;
}

std::vector<QStringView> contentsOf(const std::vector<Line>& lines)
{
    std::vector<QStringView> contents;
    contents.reserve(lines.size());
    for (const Line& line : lines)
        contents.push_back(line.content);
    return contents;
}

// Each base line's line in the file, or -1: lines alike whatever their spelling pair in
// order by a shortest edit script; between two such pairs, as many base lines as file
// lines left over are the same lines spelled otherwise (a reference the engine wrote as
// its character) and pair one by one. What is left is the base's own (what a script
// built) or the file's own (what a script took out of the page). Nothing when more than
// `maxEdits` lines differ.
std::optional<std::vector<int>> pairWithFile(const std::vector<QString>& baseKeys, const std::vector<QString>& fileKeys,
                                             int maxEdits)
{
    const std::vector<QStringView> base(baseKeys.begin(), baseKeys.end());
    const std::vector<QStringView> file(fileKeys.begin(), fileKeys.end());
    std::optional<std::vector<int>> pairs = matchLines(base, file, maxEdits);
    if (!pairs)
        return std::nullopt;
    const int baseCount = static_cast<int>(base.size());
    const int fileCount = static_cast<int>(file.size());
    int b = 0;
    int f = 0;
    for (;;) {
        int nextBase = b;
        while (nextBase < baseCount && (*pairs)[nextBase] < 0)
            ++nextBase;
        const int nextFile = nextBase < baseCount ? (*pairs)[nextBase] : fileCount;
        if (nextBase - b == nextFile - f) {
            for (int i = 0; i < nextBase - b; ++i)
                (*pairs)[b + i] = f + i;
        }
        if (nextBase >= baseCount)
            break;
        b = nextBase + 1;
        f = nextFile + 1;
    }
    return pairs;
}

// The file with the user's changes, walking the base with its lines in the edited text
// and in the file: a line the user kept is written as the file has it (a line only the
// base has, a script's, is not written); a line the user changed or removed gives way to
// what the edited text has in its place; the file's own lines stay where they stand.
QString mergeByLines(const std::vector<Line>& fileLines, const std::vector<Line>& editedLines,
                     const std::vector<int>& baseToEdited, const std::vector<int>& baseToFile, QStringView fileEnd)
{
    const int baseCount = static_cast<int>(baseToEdited.size());
    const int editedCount = static_cast<int>(editedLines.size());
    const int fileCount = static_cast<int>(fileLines.size());
    QString out;
    bool open = false; // the last line written has no end: a line after it needs one
    const auto write = [&](const Line& line, QStringView end) {
        if (open)
            out += fileEnd;
        out += line.content;
        out += end;
        open = end.isEmpty();
    };
    int e = 0; // the next edited line to write
    int f = 0; // the next file line to write
    const auto takeEdited = [&](int to) {
        for (; e < to; ++e)
            write(editedLines[e], editedLines[e].end.isEmpty() ? QStringView() : fileEnd);
    };
    const auto copyFile = [&](int to) {
        for (; f < to; ++f)
            write(fileLines[f], fileLines[f].end);
    };
    for (int b = 0; b < baseCount; ++b) {
        const int own = baseToFile[b];
        if (own >= 0)
            copyFile(own);
        if (baseToEdited[b] >= 0) {
            takeEdited(baseToEdited[b]);
            e = std::max(e, baseToEdited[b] + 1);
            if (own >= 0)
                copyFile(own + 1);
        } else {
            int next = b + 1;
            while (next < baseCount && baseToEdited[next] < 0)
                ++next;
            takeEdited(next < baseCount ? baseToEdited[next] : editedCount);
        }
        if (own >= 0)
            f = std::max(f, own + 1);
    }
    takeEdited(editedCount);
    copyFile(fileCount);
    return out;
}

// A run of changed lines with the tying lines around it: the lines strictly between the
// two anchors in each text (-1 and the count stand for the start and the end).
struct Region {
    int base[2];
    int file[2];
    int edited[2];
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// `edited` with the line breaks of `base` kept where the engine's edit took them. Typing
// beside a line end of a paragraph's text makes the engine spell the blanks next to the
// caret again: the line end (and the blanks around it) becomes one space, which joins two
// lines of the file. Where the part of `edited` that differs from `base` begins or ends
// with plain spaces and the part of `base` it replaced begins or ends there with blanks
// holding a line end, the base's blanks are put back: they read alike in the page's text.
QString withBaseLineBreaks(const QString& base, const QString& edited)
{
    const qsizetype baseSize = base.size();
    const qsizetype editedSize = edited.size();
    qsizetype prefix = 0;
    while (prefix < baseSize && prefix < editedSize && base.at(prefix) == edited.at(prefix))
        ++prefix;
    if (prefix == baseSize && prefix == editedSize)
        return edited;
    qsizetype suffix = 0;
    while (suffix < baseSize - prefix && suffix < editedSize - prefix &&
           base.at(baseSize - 1 - suffix) == edited.at(editedSize - 1 - suffix))
        ++suffix;
    // A run of blanks the common parts cut through belongs to the changed part whole.
    while (prefix > 0 && isBlank(base.at(prefix - 1)))
        --prefix;
    while (suffix > 0 && isBlank(base.at(baseSize - suffix)))
        --suffix;
    const QStringView baseMiddle = QStringView(base).mid(prefix, baseSize - prefix - suffix);
    QString middle = edited.mid(prefix, editedSize - prefix - suffix);

    const auto blanksAtStart = [](QStringView text) {
        qsizetype n = 0;
        while (n < text.size() && isBlank(text.at(n)))
            ++n;
        return n;
    };
    const auto blanksAtEnd = [](QStringView text) {
        qsizetype n = 0;
        while (n < text.size() && isBlank(text.at(text.size() - 1 - n)))
            ++n;
        return n;
    };
    const auto breaks = [](QStringView blanks) { return blanks.contains(u'\n') || blanks.contains(u'\r'); };
    const auto spacesOnly = [](QStringView blanks) {
        return !blanks.isEmpty() && std::all_of(blanks.begin(), blanks.end(), [](QChar c) { return c == u' '; });
    };
    bool endTaken = false;
    {
        const qsizetype baseEnd = blanksAtEnd(baseMiddle);
        const qsizetype editedEnd = blanksAtEnd(middle);
        const QStringView baseBlanks = baseMiddle.right(baseEnd);
        if (editedEnd < middle.size() && breaks(baseBlanks) && spacesOnly(QStringView(middle).right(editedEnd))) {
            middle = middle.left(middle.size() - editedEnd) + baseBlanks.toString();
            endTaken = baseEnd == baseMiddle.size();
        }
    }
    if (!endTaken) {
        const qsizetype baseStart = blanksAtStart(baseMiddle);
        const qsizetype editedStart = blanksAtStart(middle);
        const QStringView baseBlanks = baseMiddle.left(baseStart);
        if (editedStart < middle.size() && breaks(baseBlanks) && spacesOnly(QStringView(middle).left(editedStart)))
            middle = baseBlanks.toString() + middle.mid(editedStart);
    }
    return edited.left(prefix) + middle + edited.right(suffix);
}

} // namespace

std::optional<QString> apply(const QString& file, const QString& base, const QString& engineEdited, int maxChangedLines)
{
    const QString edited = withBaseLineBreaks(base, engineEdited);
    const std::vector<Line> fileLines = linesOf(file);
    const std::vector<Line> baseLines = linesOf(base);
    const std::vector<Line> editedLines = linesOf(edited);
    const std::optional<std::vector<int>> kept =
        matchLines(contentsOf(baseLines), contentsOf(editedLines), maxChangedLines);
    if (!kept)
        return std::nullopt;
    const std::vector<int>& baseToEdited = *kept;
    const int baseCount = static_cast<int>(baseLines.size());
    const int editedCount = static_cast<int>(editedLines.size());
    const int fileCount = static_cast<int>(fileLines.size());
    if (editedCount == baseCount && std::none_of(baseToEdited.begin(), baseToEdited.end(), [](int e) { return e < 0; }))
        return file; // nothing edited
    const QStringView fileEnd = !fileLines.empty() && !fileLines.front().end.isEmpty() ? fileLines.front().end
                                                                                        : QStringView(u"\n");

    // Lines that stand once in the base and once in the file, whatever their spelling,
    // tie the two together.
    std::vector<QString> baseKeys;
    baseKeys.reserve(baseLines.size());
    QHash<QString, int> inBase;
    for (const Line& line : baseLines) {
        baseKeys.push_back(spellingFree(line.content));
        ++inBase[baseKeys.back()];
    }
    std::vector<QString> fileKeys;
    fileKeys.reserve(fileLines.size());
    QHash<QString, int> inFile;    // how often
    QHash<QString, int> whereFile; // where, for a line that stands once
    for (int i = 0; i < fileCount; ++i) {
        fileKeys.push_back(spellingFree(fileLines[i].content));
        const QString& key = fileKeys.back();
        ++inFile[key];
        whereFile.insert(key, i);
    }
    // Base and file told apart line by line: each run of lines a script built or took
    // out stays apart from the user's edits beside it.
    if (const std::optional<std::vector<int>> baseToFile = pairWithFile(baseKeys, fileKeys, maxChangedLines))
        return mergeByLines(fileLines, editedLines, baseToEdited, *baseToFile, fileEnd);

    // Too far apart for that: the user's runs go between the lines that stand once in
    // both.
    const auto fileLineOf = [&](int baseLine) {
        const QString& key = baseKeys[static_cast<std::size_t>(baseLine)];
        if (baseToEdited[baseLine] < 0 || key.isEmpty() || inBase.value(key) != 1 || inFile.value(key) != 1)
            return -1;
        return whereFile.value(key);
    };

    // The runs of changed lines: between two lines kept, base lines removed or edited
    // lines added.
    std::vector<Region> regions;
    int previousBase = -1;
    int previousEdited = -1;
    for (int i = 0; i <= baseCount; ++i) {
        const int j = i < baseCount ? baseToEdited[i] : editedCount;
        if (i < baseCount && j < 0)
            continue;
        if (i - previousBase > 1 || j - previousEdited > 1) {
            // The nearest tying lines before and after the run.
            int before = previousBase;
            while (before >= 0 && fileLineOf(before) < 0)
                --before;
            int after = i;
            while (after < baseCount && fileLineOf(after) < 0)
                ++after;
            Region region{{before, after},
                          {before >= 0 ? fileLineOf(before) : -1, after < baseCount ? fileLineOf(after) : fileCount},
                          {before >= 0 ? baseToEdited[before] : -1,
                           after < baseCount ? baseToEdited[after] : editedCount}};
            if (region.file[0] >= region.file[1]) // the file has those lines the other way round
                region = Region{{-1, baseCount}, {-1, fileCount}, {-1, editedCount}};
            regions.push_back(region);
        }
        previousBase = i;
        previousEdited = j;
    }
    if (regions.empty())
        return file;

    // Runs that share lines become one.
    std::sort(regions.begin(), regions.end(),
              [](const Region& x, const Region& y) { return x.file[0] < y.file[0]; });
    std::vector<Region> merged;
    for (const Region& region : regions) {
        if (!merged.empty() &&
            (region.file[0] < merged.back().file[1] || region.edited[0] < merged.back().edited[1])) {
            Region& last = merged.back();
            last.base[0] = std::min(last.base[0], region.base[0]);
            last.base[1] = std::max(last.base[1], region.base[1]);
            last.file[0] = std::min(last.file[0], region.file[0]);
            last.file[1] = std::max(last.file[1], region.file[1]);
            last.edited[0] = std::min(last.edited[0], region.edited[0]);
            last.edited[1] = std::max(last.edited[1], region.edited[1]);
            continue;
        }
        merged.push_back(region);
    }

    QString out;
    out.reserve(file.size() + edited.size() / 8);
    int next = 0; // the next file line to copy
    for (const Region& region : merged) {
        for (; next <= region.file[0]; ++next) {
            out += fileLines[next].content;
            out += fileLines[next].end;
        }
        const auto takeEdited = [&](int from, int to) {
            for (int e = from; e < to; ++e) {
                out += editedLines[e].content;
                if (!editedLines[e].end.isEmpty())
                    out += fileEnd;
            }
        };
        if (region.file[1] - region.file[0] == region.base[1] - region.base[0]) {
            // As many lines in the file as in the base between the anchors: the lines the
            // user left stand for the file's lines in their places, which stay as they are.
            int e = region.edited[0] + 1;
            for (int i = region.base[0] + 1; i < region.base[1]; ++i) {
                if (baseToEdited[i] < 0)
                    continue;
                takeEdited(e, baseToEdited[i]);
                const Line& own = fileLines[region.file[0] + (i - region.base[0])];
                out += own.content;
                out += own.end;
                e = baseToEdited[i] + 1;
            }
            takeEdited(e, region.edited[1]);
        } else {
            takeEdited(region.edited[0] + 1, region.edited[1]);
        }
        next = std::max(next, region.file[1]);
    }
    for (; next < fileCount; ++next) {
        out += fileLines[next].content;
        out += fileLines[next].end;
    }
    return out;
}

} // namespace platform::EditMerge
