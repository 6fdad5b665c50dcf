// libFuzzer target of the text record's saving: a file's bytes (as they come, or read
// as Windows-1252 text and written in each encoding the record knows) are loaded,
// edited by a script of the moves a user makes (lines moved, typed, removed, cleared,
// copied, Enter after a lone CR, CR LF text pasted, ends made alike), saved, edited
// and saved again, the editor handing its text back with every end LF, with each
// line's own end, or with LF but for the lines it typed. After each save:
//  - the file cuts into as many lines as the editor holds, each the editor's line;
//  - read again in the same encoding, the file is the editor's text;
//  - every unedited line keeps its bytes and its end, where it can be told apart
//    from the lines alike (same content, or same content and end where the editor
//    hands each line's end back).
// Input: a flags byte, a count byte for each of the two rounds, three bytes an edit,
// then the file's bytes.
#include "platform/core/charsets.h"
#include "platform/core/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

namespace tf = platform::TextFile;
using Record = platform::TextFileRecord;
using E = platform::TextEncoding;

// What the failing round saw, for the message: the file before, the editor's text
// and the file after.
QByteArray g_before, g_text, g_after, g_origins;

[[noreturn]] void fail(const char* what, qsizetype line = -1)
{
    std::fprintf(stderr, "textrecord_save_fuzz: %s (line %lld)\nbefore: %s\ntext:   %s\nafter:  %s\nfrom:   %s\n", what,
                 static_cast<long long>(line), g_before.toHex(' ').constData(), g_text.toHex(' ').constData(),
                 g_after.toHex(' ').constData(), g_origins.constData());
    std::abort();
}

// How the record writes a file: its mark, the width of a character's unit, the byte
// after the text, and the encoding of a line's text.
struct Layout {
    E encoding = E::Utf8;
    QByteArray charset;
    qsizetype markSize = 0;
    int unit = 1;
    bool trailing = false;

    static Layout of(const Record& record, const QByteArray& bytes)
    {
        Layout l;
        const qsizetype fileSize = bytes.size();
        l.encoding = record.encoding();
        l.charset = record.charset();
        // A mark before bytes it does not describe stays, the body read as Windows-1252.
        if (record.hasByteOrderMark())
            l.markSize = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 2;
        if (l.encoding == E::Utf16Le || l.encoding == E::Utf16Be) {
            l.unit = 2;
            l.trailing = (fileSize - l.markSize) % 2 != 0;
        }
        return l;
    }

    std::optional<QByteArray> encodeLine(const QString& text) const
    {
        switch (encoding) {
        case E::Utf8:
        case E::Utf8Bom: return text.toUtf8();
        case E::Utf16Le:
        case E::Utf16Be: {
            QStringEncoder e(encoding == E::Utf16Le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                             QStringEncoder::Flag::Stateless);
            return QByteArray(e.encode(text));
        }
        case E::Windows1252:
            return charset.isEmpty() ? tf::toWindows1252(text) : platform::Charsets::encode(text, charset);
        }
        return std::nullopt;
    }
};

// One line of the file: its text as the editor shows it, its bytes and its end.
struct FileLine {
    QString text;
    QByteArray bytes;
    QString end;
};

// The file's body cut at CR, LF and CR LF, as a reader cuts it.
std::vector<FileLine> splitBytes(const QByteArray& bytes, const Layout& layout)
{
    QByteArray body = bytes.mid(layout.markSize);
    if (layout.trailing)
        body.chop(1);
    const int unit = layout.unit;
    const auto at = [&](qsizetype i) -> int {
        const auto b = [&](qsizetype k) { return int(static_cast<unsigned char>(body[k])); };
        if (unit == 1)
            return b(i);
        return layout.encoding == E::Utf16Le ? b(i) | (b(i + 1) << 8) : (b(i) << 8) | b(i + 1);
    };
    std::vector<FileLine> lines;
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

struct EditorLine {
    QString text;
    qsizetype origin = -1; // the file line it is unedited from
    QString end;
    bool typed = false;
};

enum class Hands { AllLf, OwnEnds, LfButTyped };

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
        if (before == u"\r" && lines[j].text.isEmpty() && end == u"\n")
            end = QStringLiteral("\r\n");
        text += end;
        before = end;
    }
    return text;
}

class Script {
public:
    Script(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
    int next()
    {
        return at_ < size_ ? data_[at_++] : 0;
    }

private:
    const std::uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Applies `count` edits of the script to the editor's lines (the last line, which has
// no end, stays last).
void edit(std::vector<EditorLine>& lines, Script& script, int count, const QString& newEnd, int& made)
{
    const EditorLine last = lines.back();
    lines.pop_back();
    const auto fresh = [&](int kind) -> EditorLine {
        switch (kind % 4) {
        case 0: return {QString(), -1, newEnd, true};
        case 1: return {QStringLiteral("}"), -1, newEnd, true};
        default: return {QStringLiteral("edited %1").arg(++made), -1, newEnd, true};
        }
    };
    for (int e = 0; e < count; ++e) {
        const int op = script.next();
        const qsizetype n = qsizetype(lines.size());
        const qsizetype at = n == 0 ? 0 : script.next() % (n + 1);
        const int arg = script.next();
        const qsizetype size = 1 + arg % 8;
        const qsizetype end = std::min(at + size, n);
        switch (op % 12) {
        case 0: // lines typed over
            for (qsizetype k = at; k < end; ++k) {
                const QString keep = lines[size_t(k)].end;
                lines[size_t(k)] = fresh(arg + int(k));
                lines[size_t(k)].end = keep;
                lines[size_t(k)].typed = false;
            }
            break;
        case 1: // lines typed in
            for (qsizetype k = 0; k < size; ++k)
                lines.insert(lines.begin() + at, fresh(arg + int(k)));
            break;
        case 2: // lines removed
            lines.erase(lines.begin() + at, lines.begin() + end);
            break;
        case 3: { // a block cut and pasted elsewhere
            if (at >= end)
                break;
            std::vector<EditorLine> block(lines.begin() + at, lines.begin() + end);
            lines.erase(lines.begin() + at, lines.begin() + end);
            const qsizetype to = (arg / 8) % (qsizetype(lines.size()) + 1);
            lines.insert(lines.begin() + to, block.begin(), block.end());
            break;
        }
        case 4: // cut a line, Down, paste
            if (at + 1 < n)
                std::swap(lines[size_t(at)], lines[size_t(at + 1)]);
            break;
        case 5: { // End, Enter after a line ended by a lone CR (or after any line)
            qsizetype after = at;
            for (qsizetype k = 0; k < n; ++k)
                if (lines[size_t((at + k) % n)].end == u"\r") {
                    after = (at + k) % n;
                    break;
                }
            lines.insert(lines.begin() + std::min(after + 1, n), EditorLine{QString(), -1, newEnd, true});
            break;
        }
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
                copy.typed = true;
                lines.insert(lines.begin() + (arg % (n + 1)), copy);
            }
            break;
        case 8: // text of CR LF ends pasted: new lines carrying CR LF
            for (qsizetype k = 0; k < size; ++k)
                lines.insert(lines.begin() + at, EditorLine{QStringLiteral("pasted %1").arg(++made), -1,
                                                            QStringLiteral("\r\n"), true});
            break;
        case 9: { // the ends of a block made alike (each such line is edited)
            const QString to = std::array{QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")}[arg % 3];
            for (qsizetype k = at; k < end; ++k) {
                if (lines[size_t(k)].end != to) {
                    lines[size_t(k)].end = to;
                    lines[size_t(k)].origin = -1;
                    lines[size_t(k)].typed = true;
                }
            }
            break;
        }
        case 10: // a line edited
            if (at < n) {
                lines[size_t(at)].text += QStringLiteral("!");
                lines[size_t(at)].origin = -1;
            }
            break;
        default: // a line joined with the next one (Delete at its end)
            if (at + 1 < n) {
                lines[size_t(at)].text += lines[size_t(at + 1)].text;
                lines[size_t(at)].origin = -1;
                lines[size_t(at)].end = lines[size_t(at + 1)].end;
                lines.erase(lines.begin() + at + 1);
            }
        }
    }
    lines.push_back(last);
    for (size_t j = 1; j < lines.size(); ++j)
        if (lines[j - 1].end == u"\r" && lines[j].text.isEmpty() && lines[j].end == u"\n") {
            lines[j].end = QStringLiteral("\r\n");
        }
}

// In memory where the system has such a folder: every save syncs the file and its
// folder, which on a disk costs far more than the save itself. Removed when the
// fuzzer ends.
QTemporaryDir& folder()
{
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/textrecord_save_fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/textrecord_save_fuzz-XXXXXX"));
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const int flags = data[0];
    const int counts[2] = {data[1] % 8, data[2] % 8};
    const size_t scriptSize = size_t(3 * (counts[0] + counts[1]));
    if (size < 3 + scriptSize)
        return 0;
    Script script(data + 3, scriptSize);
    const QByteArray raw(reinterpret_cast<const char*>(data + 3 + scriptSize), qsizetype(size - 3 - scriptSize));
    QByteArray bytes = raw;
    const int transform = flags % 6;
    if (transform > 0) {
        const E encodings[] = {E::Utf8, E::Utf8Bom, E::Utf16Le, E::Utf16Be, E::Windows1252};
        bytes = tf::encodeAs(tf::fromWindows1252(raw), encodings[transform - 1]).value_or(raw);
    }
    const Hands hands = std::array{Hands::AllLf, Hands::OwnEnds, Hands::LfButTyped, Hands::OwnEnds}[(flags / 6) % 4];
    const bool endsKept = hands == Hands::OwnEnds;
    const QString newEndChoice = std::array{QString(), QStringLiteral("\r\n"), QStringLiteral("\n"),
                                            QStringLiteral("\r")}[(flags / 24) % 4];

    Record record = Record::fromBytes(bytes);
    const Layout layout = Layout::of(record, bytes);
    std::vector<FileLine> file = splitBytes(bytes, layout);
    {
        const QStringList texts = record.text().split(u'\n');
        if (qsizetype(file.size()) != texts.size())
            fail("the record reads another number of lines than the file holds");
        for (size_t i = 0; i < file.size(); ++i)
            file[i].text = texts[qsizetype(i)];
    }
    g_before = bytes;
    const QString path = folder().filePath(QStringLiteral("saved"));
    int made = 0;
    for (int round = 0; round < 2; ++round) {
        std::vector<EditorLine> lines;
        for (size_t i = 0; i < file.size(); ++i)
            lines.push_back({file[i].text, qsizetype(i), file[i].end});
        const QString newEnd = newEndChoice.isEmpty() ? record.dominantLineEnd() : newEndChoice;
        edit(lines, script, counts[round], newEnd, made);
        const QString text = editorText(lines, hands);
        g_text = text.toUtf8();
        g_origins.clear();
        for (const EditorLine& line : lines)
            g_origins += QByteArray::number(line.origin) + ' ';
        g_after.clear();
        QString error;
        if (!record.write(platform::FileWriter::UsersName(path), text, &error))
            fail("the save failed");
        QFile saved(path);
        if (!saved.open(QIODevice::ReadOnly))
            fail("the saved file cannot be read");
        const QByteArray written = saved.readAll();
        g_after = written;
        if (written.left(layout.markSize) != bytes.left(layout.markSize))
            fail("the mark changed");
        if (layout.trailing && written.right(1) != bytes.right(1))
            fail("the odd last byte changed");

        // The file cuts into the editor's lines.
        std::vector<FileLine> now = splitBytes(written, layout);
        if (now.size() != lines.size())
            fail("the file reads back as another number of lines");
        QHash<QString, QSet<QByteArray>> bytesOfText;
        QHash<QString, int> fileTexts;
        QHash<QString, int> editorTexts;
        QHash<QString, int> editorTextsAndEnds;
        for (const FileLine& line : file) {
            bytesOfText[line.text].insert(line.bytes);
            ++fileTexts[line.text];
        }
        for (const EditorLine& line : lines) {
            ++editorTexts[line.text];
            ++editorTextsAndEnds[line.text + u'|' + line.end];
        }
        for (size_t j = 0; j < lines.size(); ++j) {
            const std::optional<QByteArray> encoded = layout.encodeLine(lines[j].text);
            // An edited line of UTF-8 keeps the stray bytes its edit did not take away.
            const bool keptStrays = (layout.encoding == E::Utf8 || layout.encoding == E::Utf8Bom)
                                    && tf::decodeMarkingStrays(now[j].bytes) == lines[j].text;
            if (now[j].bytes != encoded && !keptStrays && !bytesOfText.value(lines[j].text).contains(now[j].bytes))
                fail("a line is written as other text than the editor's", qsizetype(j));
        }
        // Read again in the same encoding, the file is the editor's text.
        const Record again = Record::fromBytes(written);
        if (again.encoding() == record.encoding() && again.charset() == record.charset()
            && again.hasByteOrderMark() == record.hasByteOrderMark()
            && again.text() != editorText(lines, Hands::AllLf))
            fail("the file reads back as another text");

        // Every unedited line keeps its bytes and end. Where the editor hands each line's
        // end back, lines alike are told apart by their ends for certain only in a text of
        // all three kinds of end: a text of two may be one whose ends were made alike (but
        // for the lines typed), and the record judges that by how many of the lines it
        // shares with the file end as they did, which a few edited lines can tip.
        QSet<QString> ends;
        for (size_t j = 0; j + 1 < lines.size(); ++j)
            ends.insert(lines[j].end);
        const bool toldByEnds = endsKept && ends.size() == 3;
        for (size_t j = 0; j + 1 < lines.size(); ++j) {
            const qsizetype from = lines[j].origin;
            if (from < 0)
                continue;
            const FileLine& was = file[size_t(from)];
            const bool alike = toldByEnds ? editorTextsAndEnds.value(was.text + u'|' + was.end) > 1
                                                || (lines[j].end != was.end && editorTexts.value(was.text) > 1)
                                          : fileTexts.value(was.text) > 1 || editorTexts.value(was.text) > 1;
            if (!alike && bytesOfText.value(was.text).size() == 1 && now[j].bytes != was.bytes)
                fail("an unedited line lost its bytes", qsizetype(j));
            if (alike || was.end.isEmpty())
                continue;
            // An empty line ended by LF that comes to follow a lone CR would join it.
            const bool joins = was.bytes.isEmpty() && was.end == u"\n" && j > 0 && now[j - 1].end == u"\r";
            if (now[j].end != was.end && !(joins && now[j].end == u"\r\n"))
                fail("an unedited line lost its end", qsizetype(j));
        }
        for (size_t j = 0; j < lines.size(); ++j)
            now[j].text = lines[j].text;
        file = std::move(now);
        g_before = written;
    }
    return 0;
}
