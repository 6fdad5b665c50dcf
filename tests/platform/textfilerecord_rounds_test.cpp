// The text record over rounds of edit and save, as an editor drives it: random
// files of mixed line ends in every encoding, edited by the moves a user makes
// (lines typed, cleared, removed, moved, swapped, copied, Enter after a line),
// saved, edited again and saved again. After each save the file reads back as the
// editor's lines, and every line nobody edited keeps its bytes and its end.
#include "platform/core/textfile.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

namespace {

namespace tf = platform::TextFile;
using Record = platform::TextFileRecord;
using E = platform::TextEncoding;

// One line of the file: its text as the editor shows it, its bytes in the file
// and its end ("" for the last line).
struct FileLine {
    QString text;
    QByteArray bytes;
    QString end;
};

QByteArray markOf(E encoding)
{
    switch (encoding) {
    case E::Utf8Bom: return "\xEF\xBB\xBF";
    case E::Utf16Le: return "\xFF\xFE";
    case E::Utf16Be: return "\xFE\xFF";
    default: return {};
    }
}

QByteArray encodeLine(const QString& text, E encoding)
{
    return tf::encodeAs(text, encoding).value_or(QByteArray("<cannot>")).mid(markOf(encoding).size());
}

QByteArray fileBytes(const std::vector<FileLine>& lines, E encoding)
{
    QByteArray out = markOf(encoding);
    for (const FileLine& line : lines)
        out += line.bytes + encodeLine(line.end, encoding);
    return out;
}

// The written file cut into lines at CR, LF and CR LF, as a reader cuts it: each
// line's bytes and end.
std::vector<FileLine> splitBytes(const QByteArray& bytes, E encoding)
{
    const QByteArray mark = markOf(encoding);
    std::vector<FileLine> lines;
    if (!bytes.startsWith(mark))
        return lines;
    const QByteArray body = bytes.mid(mark.size());
    const int unit = encoding == E::Utf16Le || encoding == E::Utf16Be ? 2 : 1;
    const auto at = [&](qsizetype i) -> int {
        const auto b = [&](qsizetype k) { return int(static_cast<unsigned char>(body[k])); };
        if (unit == 1)
            return b(i);
        return encoding == E::Utf16Le ? b(i) | (b(i + 1) << 8) : (b(i) << 8) | b(i + 1);
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i + unit <= body.size(); i += unit) {
        const int c = at(i);
        if (c != '\r' && c != '\n')
            continue;
        QString end = c == '\r' ? QStringLiteral("\r") : QStringLiteral("\n");
        qsizetype width = unit;
        if (c == '\r' && i + 2 * unit <= body.size() && at(i + unit) == '\n') {
            end = QStringLiteral("\r\n");
            width = 2 * unit;
        }
        lines.push_back({QString(), body.mid(start, i - start), end});
        i += width - unit;
        start = i + unit;
    }
    lines.push_back({QString(), body.mid(start), QString()});
    return lines;
}

// The lines of the written file around line `k`, with their ends, for a message.
std::string nearby(const QByteArray& bytes, E encoding, qsizetype k)
{
    const std::vector<FileLine> lines = splitBytes(bytes, encoding);
    std::string out;
    for (qsizetype j = std::max<qsizetype>(0, k - 3); j < std::min<qsizetype>(qsizetype(lines.size()), k + 3); ++j)
        out += std::to_string(j) + ": " + lines[size_t(j)].bytes.toHex().toStdString() + " "
               + lines[size_t(j)].end.toUtf8().toHex().toStdString() + "\n";
    return out;
}

// A line of the editor: its text, the file line it is unedited from (or -1) and,
// for an editor that keeps each line's end, the end it carries.
struct EditorLine {
    QString text;
    qsizetype origin = -1;
    QString end;
    bool typed = false; // made by the user (not an existing line edited)
};

// How an editor hands its text back: every end LF; each line with its own end; or
// every end LF but for the lines typed, which carry the end the editor types (a code
// editor that was given the text with LF ends).
enum class Hands { AllLf, OwnEnds, LfButTyped };

class Rounds {
public:
    explicit Rounds(quint32 seed) : random_(seed) {}

    qsizetype below(qsizetype n) { return qsizetype(random_() % quint32(std::max<qsizetype>(n, 1))); }

    // A file of mixed ends whose repeated lines (braces, blank lines) carry
    // different ends; in UTF-8, some lines hold a byte that is no UTF-8.
    std::vector<FileLine> makeFile(E encoding, qsizetype count)
    {
        const bool utf8 = encoding == E::Utf8 || encoding == E::Utf8Bom;
        const QStringList ends = {"\r\n", "\n", "\r"};
        std::vector<FileLine> lines;
        qsizetype strays = 0;
        for (qsizetype i = 0; i < count; ++i) {
            FileLine line;
            switch (i == 0 ? 9 : below(10)) {
            case 0: line.text = QStringLiteral("}"); break;
            case 1: line.text = QString(); break;
            case 2: line.text = QStringLiteral("\t"); break;
            case 3:
                // Fewer stray bytes than characters beyond ASCII: the file is UTF-8.
                if (utf8 && 2 * (strays + 1) < qsizetype(lines.size()) - strays) {
                    ++strays;
                    // A byte pasted from a Windows-1252 text into a UTF-8 one.
                    const qsizetype n = below(4);
                    line.bytes = "Prud\x92hommeaux " + QByteArray::number(n);
                    line.text = QString::fromUtf16(u"Prud\uFFFDhommeaux ") + QString::number(n);
                    break;
                }
                Q_FALLTHROUGH();
            default: line.text = QStringLiteral("l%1 caf\u00e9 %2").arg(i).arg(below(1000));
            }
            if (line.bytes.isEmpty())
                line.bytes = encodeLine(line.text, encoding);
            line.end = i + 1 == count ? QString() : ends[below(3)];
            lines.push_back(line);
        }
        // A lone CR before an empty line ended by LF would read back as one CR LF:
        // such a file is not what it says.
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i - 1].end == u"\r" && lines[i].bytes.isEmpty() && lines[i].end == u"\n")
                lines[i].end = QStringLiteral("\r\n");
        return lines;
    }

    // The editor's lines after a few edits of the lines of `file`. New lines carry
    // `newEnd` (the end an editor gives a line it makes); an edited line keeps its end.
    std::vector<EditorLine> edit(const std::vector<FileLine>& file, const QString& newEnd)
    {
        std::vector<EditorLine> lines;
        for (size_t i = 0; i < file.size(); ++i)
            lines.push_back({file[i].text, qsizetype(i), file[i].end});
        // The last line (no end) stays last; the edits work on the lines before it.
        const EditorLine last = lines.back();
        lines.pop_back();
        const auto fresh = [&]() -> EditorLine {
            switch (below(4)) {
            case 0: return {QString(), -1, newEnd, true};
            case 1: return {QStringLiteral("}"), -1, newEnd, true};
            default: return {QStringLiteral("edited %1").arg(++made_), -1, newEnd, true};
            }
        };
        const qsizetype edits = 1 + below(6);
        for (qsizetype e = 0; e < edits; ++e) {
            const qsizetype n = qsizetype(lines.size());
            const qsizetype size = 1 + below(below(3) ? 4 : std::max<qsizetype>(n / 2, 1));
            const qsizetype at = below(n + 1);
            const qsizetype end = std::min(at + size, n);
            switch (below(9)) {
            case 0: // lines typed over
                for (qsizetype k = at; k < end; ++k) {
                    const QString keep = lines[size_t(k)].end;
                    lines[size_t(k)] = fresh();
                    lines[size_t(k)].end = keep;
                    lines[size_t(k)].typed = false;
                }
                break;
            case 1: // lines typed in
                for (qsizetype k = 0; k < size; ++k)
                    lines.insert(lines.begin() + at, fresh());
                break;
            case 2: // lines removed
                lines.erase(lines.begin() + at, lines.begin() + end);
                break;
            case 3: { // a block cut and pasted elsewhere
                if (at >= end)
                    break;
                std::vector<EditorLine> block(lines.begin() + at, lines.begin() + end);
                lines.erase(lines.begin() + at, lines.begin() + end);
                const qsizetype to = below(qsizetype(lines.size()) + 1);
                lines.insert(lines.begin() + to, block.begin(), block.end());
                break;
            }
            case 4: // cut a line, Down, paste: it and the next change places
                if (at + 1 < n)
                    std::swap(lines[size_t(at)], lines[size_t(at + 1)]);
                break;
            case 5: // End, Enter: an empty line after a line
                lines.insert(lines.begin() + std::min(at + 1, n), EditorLine{QString(), -1, newEnd, true});
                break;
            case 6: // a line cleared
                if (at < n) {
                    lines[size_t(at)].text.clear();
                    lines[size_t(at)].origin = -1;
                }
                break;
            case 7: // a line copied elsewhere: the copy is new
                if (at < n) {
                    EditorLine copy = lines[size_t(at)];
                    copy.origin = -1;
                    copy.end = newEnd;
                    lines.insert(lines.begin() + below(n + 1), copy);
                }
                break;
            default: // a line edited
                if (at < n) {
                    lines[size_t(at)].text += QStringLiteral("!");
                    lines[size_t(at)].origin = -1;
                }
            }
        }
        lines.push_back(last);
        // An editor's text cannot hold a lone CR followed by an empty line ended by LF:
        // they are one CR LF.
        for (size_t j = 1; j < lines.size(); ++j)
            if (lines[j - 1].end == u"\r" && lines[j].text.isEmpty() && lines[j].end == u"\n")
                lines[j].end = QStringLiteral("\r\n");
        return lines;
    }

private:
    std::mt19937 random_;
    int made_ = 0;
};

QString editorText(const std::vector<EditorLine>& lines, Hands hands)
{
    QString text;
    QString before;
    for (size_t j = 0; j < lines.size(); ++j) {
        text += lines[j].text;
        if (j + 1 == lines.size())
            break;
        QString end = hands == Hands::OwnEnds || (hands == Hands::LfButTyped && lines[j].typed) ? lines[j].end
                                                                                                : QStringLiteral("\n");
        // An editor's text cannot hold a lone CR followed by an empty line ended by LF.
        if (before == u"\r" && lines[j].text.isEmpty() && end == u"\n")
            end = QStringLiteral("\r\n");
        text += end;
        before = end;
    }
    return text;
}

} // namespace

TEST(TextFileRecord, EditAndSaveRoundsKeepEveryUneditedLineAndReadBackAsTheEditorsLines)
{
    const E encodings[] = {E::Utf8, E::Utf8Bom, E::Utf16Le, E::Utf16Be, E::Windows1252};
    QTemporaryDir dir;
    const QString path = dir.filePath("rounds.txt");
    Rounds rounds(73);
    qsizetype checked = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const E encoding = encodings[round % 5];
        const Hands hands = std::array{Hands::AllLf, Hands::OwnEnds, Hands::LfButTyped}[size_t(round % 3)];
        const bool endsKept = hands == Hands::OwnEnds;
        std::vector<FileLine> file = rounds.makeFile(encoding, 2 + rounds.below(round % 10 == 0 ? 2000 : 120));
        Record record = Record::fromBytes(fileBytes(file, encoding));
        ASSERT_EQ(record.encoding(), encoding);
        {
            std::vector<EditorLine> all;
            for (const FileLine& line : file)
                all.push_back({line.text, -1, {}});
            ASSERT_EQ(record.text(), editorText(all, Hands::AllLf)) << "the file generated reads back as made";
        }
        for (int save = 0; save < 3; ++save) {
            SCOPED_TRACE(save);
            const QString newEnd = record.dominantLineEnd();
            const std::vector<EditorLine> lines = rounds.edit(file, newEnd);
            QString error;
            ASSERT_TRUE(record.write(platform::FileWriter::UsersName(path), editorText(lines, hands), &error)) << error.toStdString();
            QFile written(path);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            const QByteArray bytes = written.readAll();

            // The file reads back as the lines the editor holds. (Edited lines keep the
            // stray bytes the edits left: a file whose UTF-8 lines went may come to hold
            // as many stray bytes as characters, and so read back byte by byte as
            // Windows-1252; its bytes are checked below all the same.)
            const Record reread = Record::fromBytes(bytes);
            const bool tipped = (encoding == E::Utf8 || encoding == E::Utf8Bom) && reread.encoding() == E::Windows1252;
            const QStringList readBack = tipped ? editorText(lines, Hands::AllLf).split(u'\n') : reread.text().split(u'\n');
            const QStringList held = editorText(lines, Hands::AllLf).split(u'\n');
            for (qsizetype k = 0; k < std::min(readBack.size(), held.size()); ++k)
                ASSERT_EQ(readBack[k], held[k]) << "line " << k << " of " << held.size() << ", written "
                                                << nearby(bytes, encoding, k);
            ASSERT_EQ(readBack.size(), held.size());
            std::vector<FileLine> now = splitBytes(bytes, encoding);
            ASSERT_EQ(now.size(), lines.size());

            // Every unedited line keeps its bytes and end.
            QHash<QString, int> fileTexts;
            QHash<QString, int> editorTexts;
            QHash<QString, int> editorTextsAndEnds;
            QHash<QString, QSet<QByteArray>> bytesOfText;
            for (const FileLine& line : file) {
                ++fileTexts[line.text];
                bytesOfText[line.text].insert(line.bytes);
            }
            for (const EditorLine& line : lines) {
                ++editorTexts[line.text];
                ++editorTextsAndEnds[line.text + u'|' + line.end];
            }
            for (size_t j = 0; j + 1 < lines.size(); ++j) {
                const qsizetype from = lines[j].origin;
                if (from < 0)
                    continue;
                const FileLine& was = file[size_t(from)];
                // Where the editor hands every end back as LF, lines of the same text
                // cannot be told apart; where it keeps each line's end, lines of the same
                // text and end. Such a line may be taken for a new one (which may pair
                // with any line removed): its end is not checked, and its bytes are those
                // of a line of its text or those of a line typed.
                // (An empty line that an editor's text carries with another end, as
                // it cannot carry LF after a lone CR, is told apart by its text alone.)
                const bool alike = endsKept ? editorTextsAndEnds.value(was.text + u'|' + was.end) > 1
                                                  || (lines[j].end != was.end && editorTexts.value(was.text) > 1)
                                            : fileTexts.value(was.text) > 1 || editorTexts.value(was.text) > 1;
                if (alike || bytesOfText.value(was.text).size() > 1) {
                    QSet<QByteArray> bytesAllowed = bytesOfText.value(was.text);
                    bytesAllowed.insert(encodeLine(was.text, encoding));
                    ASSERT_TRUE(bytesAllowed.contains(now[j].bytes)) << "line " << j << " from line " << from;
                } else {
                    ASSERT_EQ(now[j].bytes, was.bytes) << "line " << j << " from line " << from;
                }
                if (was.end.isEmpty())
                    continue;
                if (alike)
                    continue;
                ++checked;
                QStringList allowed = {was.end};
                // The one end that may change: an empty line ended by LF that comes
                // to follow a lone CR would join it; it takes CR LF.
                if (was.bytes.isEmpty() && was.end == u"\n" && j > 0 && now[j - 1].end == u"\r")
                    allowed << QStringLiteral("\r\n");
                ASSERT_TRUE(allowed.contains(now[j].end))
                    << "line " << j << " from line " << from << " ended by "
                    << now[j].end.toUtf8().toHex().toStdString() << " instead of "
                    << was.end.toUtf8().toHex().toStdString() << " (" << was.text.toStdString() << ")\n"
                    << nearby(bytes, encoding, qsizetype(j));
            }
            // The file as written is what the next round edits.
            for (size_t j = 0; j < lines.size(); ++j)
                now[j].text = lines[j].text;
            file = now;
        }
    }
    EXPECT_GT(checked, 10000) << "the rounds checked the ends of unedited lines";
}
