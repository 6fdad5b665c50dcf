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

// A line as the markup reads whoever spelled it: the engine writes a page back with its
// tag names in lower case, every attribute value quoted, an empty one as ="" and no
// "/>", so a file's line and the engine's reading of it are the same line by this.
QString spellingFree(QStringView line)
{
    QString key = line.trimmed().toString().toLower();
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
std::optional<std::vector<int>> matchLines(const std::vector<Line>& a, const std::vector<Line>& b, int maxEdits)
{
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    std::vector<int> matched(static_cast<std::size_t>(n), -1);
    int prefix = 0;
    while (prefix < n && prefix < m && a[prefix].content == b[prefix].content) {
        matched[prefix] = prefix;
        ++prefix;
    }
    int suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && a[n - 1 - suffix].content == b[m - 1 - suffix].content) {
        matched[n - 1 - suffix] = m - 1 - suffix;
        ++suffix;
    }
    const int aSize = n - prefix - suffix;
    const int bSize = m - prefix - suffix;
    if (aSize == 0 || bSize == 0)
        return matched;
    const auto same = [&](int x, int y) { return a[prefix + x].content == b[prefix + y].content; };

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

// A run of changed lines with the tying lines around it: the lines strictly between the
// two anchors in each text (-1 and the count stand for the start and the end).
struct Region {
    int base[2];
    int file[2];
    int edited[2];
};

} // namespace

std::optional<QString> apply(const QString& file, const QString& base, const QString& edited, int maxChangedLines)
{
    const std::vector<Line> fileLines = linesOf(file);
    const std::vector<Line> baseLines = linesOf(base);
    const std::vector<Line> editedLines = linesOf(edited);
    const std::optional<std::vector<int>> kept = matchLines(baseLines, editedLines, maxChangedLines);
    if (!kept)
        return std::nullopt;
    const std::vector<int>& baseToEdited = *kept;
    const int baseCount = static_cast<int>(baseLines.size());
    const int editedCount = static_cast<int>(editedLines.size());
    const int fileCount = static_cast<int>(fileLines.size());

    // Lines that stand once in the base and once in the file, whatever their spelling,
    // tie the two together.
    std::vector<QString> baseKeys;
    baseKeys.reserve(baseLines.size());
    QHash<QString, int> inBase;
    for (const Line& line : baseLines) {
        baseKeys.push_back(spellingFree(line.content));
        ++inBase[baseKeys.back()];
    }
    QHash<QString, int> inFile;    // how often
    QHash<QString, int> whereFile; // where, for a line that stands once
    for (int i = 0; i < fileCount; ++i) {
        const QString key = spellingFree(fileLines[i].content);
        ++inFile[key];
        whereFile.insert(key, i);
    }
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

    const QStringView fileEnd = !fileLines.empty() && !fileLines.front().end.isEmpty() ? fileLines.front().end
                                                                                        : QStringView(u"\n");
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
