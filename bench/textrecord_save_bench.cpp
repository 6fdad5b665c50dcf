// Saving a million-line text through the text record, against `diff` on the same two
// texts in the same run (its time and the ratio printed): (a) one line edited, (b) every other line replaced, (c) a
// text of identical lines with every hundredth replaced, (d) a block of a tenth of
// the lines moved. The save is what a window's Save does once the file is open:
// matching, planning, encoding and writing the file. The file has mixed line ends
// and the text comes back as an editor hands it, every end LF. Best of three runs each.
// Then (e) a page of 100,000 lines of Japanese (Debian's translation of apt) in Shift_JIS,
// declaring nothing, read by the guess: its first and last lines rewritten (as a web engine
// writes a page out) and a paragraph typed in the middle, written in the charset named
// (`bytesWithEdit`) and read again in it (`rereadIn`), against `diff` of the file and the
// page saved. Then (f) a minified page, all on one line of about 8 MB, of the same
// translation in a charset it declares, with a character of two codes and bytes that are
// no character near its start: a letter typed in the middle, its bytes written.
#include "platform/core/charsets.h"
#include "platform/core/textfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

constexpr int kLines = 1000000;

struct Case {
    const char* name;
    QByteArrayList before; // the file's lines, without ends
    QByteArrayList after;  // the editor's lines
};

QByteArray fileOf(const QByteArrayList& lines)
{
    QByteArray out;
    out.reserve(qsizetype(lines.size()) * 40);
    for (qsizetype i = 0; i < lines.size(); ++i)
        out += lines[i] + (i % 7 == 3 ? "\n" : "\r\n"); // mostly CR LF, some LF
    return out;
}

QByteArray lfText(const QByteArrayList& lines)
{
    QByteArray out;
    out.reserve(qsizetype(lines.size()) * 40);
    for (const QByteArray& line : lines)
        out += line + '\n';
    return out;
}

QByteArrayList numbered(const char* word)
{
    QByteArrayList lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        lines << QByteArray(word) + ' ' + QByteArray::number(i) + " caf\xC3\xA9 = value(" + QByteArray::number(i * 7) + ");";
    return lines;
}

double best(const std::function<void()>& run)
{
    double fastest = std::numeric_limits<double>::max();
    for (int k = 0; k < 3; ++k) {
        QElapsedTimer timer;
        timer.start();
        run();
        fastest = std::min(fastest, double(timer.nsecsElapsed()) / 1e9);
    }
    return fastest;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool guessedPage(QTemporaryDir& dir)
{
    constexpr int kPageLines = 100000;
    QFile source(QStringLiteral(VELMORA_SOURCE_DIR "/tests/support/translations/apt-ja.txt"));
    if (!source.open(QIODevice::ReadOnly)) {
        std::printf("(e) no translation to make the page of\n");
        return false;
    }
    const QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QString page = QStringLiteral("<html><head><title>apt</title></head>\n<body>\n");
    for (int i = 0; i < kPageLines - 3; ++i)
        page += QStringLiteral("<p>") + lines[i % lines.size()] + QStringLiteral(" ") + QString::number(i)
                + QStringLiteral("</p>\n");
    page += QStringLiteral("</body></html>\n");
    const std::optional<QByteArray> file = platform::Charsets::encode(page, "shift_jis");
    if (!file) {
        std::printf("(e) the page cannot be written in Shift_JIS\n");
        return false;
    }
    const platform::TextFileRecord read = platform::TextFileRecord::fromBytes(*file);
    QString edited = read.text();
    edited.replace(0, edited.indexOf(u'\n'), QStringLiteral("<!DOCTYPE html><html><head><title>apt</title></head>"));
    edited.insert(edited.indexOf(u'\n', edited.size() / 2) + 1, QStringLiteral("<p>\u65B0\u3057\u3044</p>\n"));
    edited.replace(edited.lastIndexOf(QStringLiteral("</body>")), 7, QStringLiteral("</body>\n"));
    bool ok = read.readByGuess();
    QByteArray written;
    const double save = best([&] {
        const std::optional<QByteArray> bytes = read.bytesWithEdit("shift_jis", edited);
        ok = bytes.has_value() && ok;
        written = bytes.value_or(QByteArray());
    });
    const double reread = best([&] {
        platform::TextFileRecord record = read;
        ok = record.rereadIn("shift_jis", edited).has_value() && ok;
    });
    const QString oldPath = dir.filePath("page.html");
    const QString newPath = dir.filePath("saved.html");
    if (!writeFile(oldPath, *file) || !writeFile(newPath, written))
        return false;
    const double diff = best([&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("diff"), {oldPath, newPath});
        p.waitForFinished(-1);
    });
    // Every line but the edited ones as it was in the file: the same lines from the
    // second on up to the paragraph typed, and after it up to the rewritten end.
    const QByteArrayList before = file->split('\n');
    const QByteArrayList after = written.split('\n');
    qsizetype head = 1;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    qsizetype tail = 0; // the last paragraphs, before the rewritten end (one line then two)
    while (tail + 3 < before.size() && tail + 4 < after.size()
           && before[before.size() - 3 - tail] == after[after.size() - 4 - tail])
        ++tail;
    if ((head - 1) + tail != before.size() - 3)
        std::printf("(e) %lld + %lld lines kept of %lld\n", static_cast<long long>(head - 1), static_cast<long long>(tail), static_cast<long long>(before.size() - 3));
    ok = (head - 1) + tail == before.size() - 3 && ok;
    std::printf("%-48s written in the charset named %.3f s (ratio %.2f), read again %.3f s (ratio %.2f), diff %.3f s;"
                " %lld of %lld bytes written, %s\n",
                "(e) guessed Shift_JIS page of 100,000 lines", save, save / diff, reread, reread / diff, diff,
                static_cast<long long>(written.size()), static_cast<long long>(file->size()),
                ok ? "every unedited line kept" : "SAVE FAILED");
    return ok;
}

// A line of `megabytes` MB in `charset`, with `odd` (codes its text would not give back)
// near its start; a letter typed in its middle. Every other byte must be kept.
bool minifiedPage(const char* name, const QByteArray& charset, const QByteArray& odd, int megabytes)
{
    QFile source(QStringLiteral(VELMORA_SOURCE_DIR "/tests/support/translations/apt-ja.txt"));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QByteArray body;
    for (qsizetype i = 0; body.size() < qsizetype(megabytes) << 20; ++i)
        body += platform::Charsets::encode(QStringLiteral("<p>") + lines[i % lines.size()] + QStringLiteral("</p>"), charset)
                    .value_or(QByteArray("<p>?</p>"));
    const QByteArray head = "<html><head><meta charset=" + charset + "><title>apt</title></head><body><p>";
    const QByteArray file = head + odd + "</p>" + body + "</body></html>\n";
    const platform::TextFileRecord read = platform::TextFileRecord::fromBytes(file);
    QString edited = read.text();
    const qsizetype at = edited.indexOf(QStringLiteral("</p>"), edited.size() / 2);
    const QString letter = QStringLiteral("\u65B0");
    edited.insert(at, letter);
    std::optional<QByteArray> bytes;
    const double save = best([&] { bytes = read.bytesFor(edited); });
    const QByteArray typed = platform::Charsets::encode(letter, charset).value_or(QByteArray());
    bool ok = bytes && bytes->size() == file.size() + typed.size();
    if (ok) {
        qsizetype same = 0;
        while (same < file.size() && bytes->at(same) == file.at(same))
            ++same;
        ok = bytes->mid(same, typed.size()) == typed && bytes->mid(same + typed.size()) == file.mid(same);
    }
    std::printf("%-48s written %.3f s; %lld bytes, %s\n", name, save, static_cast<long long>(file.size()),
                ok ? "every other byte kept" : "SAVE FAILED");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::vector<Case> cases;
    {
        Case c{"(a) one line edited", numbered("line"), {}};
        c.after = c.before;
        c.after[kLines / 2] += " // edited";
        cases.push_back(std::move(c));
    }
    {
        Case c{"(b) every other line replaced", numbered("line"), {}};
        c.after = c.before;
        for (int i = 1; i < kLines; i += 2)
            c.after[i] = "replaced " + QByteArray::number(i);
        cases.push_back(std::move(c));
    }
    {
        Case c{"(c) identical lines, every hundredth replaced", {}, {}};
        for (int i = 0; i < kLines; ++i)
            c.before << QByteArray("    }");
        c.after = c.before;
        for (int i = 50; i < kLines; i += 100)
            c.after[i] = "    } // " + QByteArray::number(i);
        cases.push_back(std::move(c));
    }
    {
        Case c{"(d) a tenth of the lines moved as a block", numbered("line"), {}};
        const int from = kLines / 5;
        const int count = kLines / 10;
        const int to = (kLines * 7) / 10;
        c.after = c.before.mid(0, from) + c.before.mid(from + count, to - from - count)
                  + c.before.mid(from, count) + c.before.mid(to);
        cases.push_back(std::move(c));
    }

    // A letter as argument runs that case alone.
    const QByteArray only = argc > 1 ? QByteArray("(") + argv[1] + ")" : QByteArray();
    std::printf("%d lines per text; best of 3 runs each\n", kLines);
    for (const Case& c : cases) {
        if (!only.isEmpty() && !QByteArray(c.name).startsWith(only))
            continue;
        const QByteArray file = fileOf(c.before);
        const QString text = QString::fromUtf8(lfText(c.after));
        const QString oldPath = dir.filePath("old.txt");
        const QString newPath = dir.filePath("new.txt");
        const QString savedPath = dir.filePath("saved.txt");
        if (!writeFile(oldPath, file) || !writeFile(newPath, lfText(c.after))) {
            std::printf("cannot write the texts\n");
            return 1;
        }
        bool ok = true;
        double ours = std::numeric_limits<double>::max();
        for (int k = 0; k < 3; ++k) {
            // A fresh record each run, as a file is opened (not timed): the save
            // compares with the file read.
            platform::TextFileRecord record = platform::TextFileRecord::fromBytes(file);
            QElapsedTimer timer;
            timer.start();
            ok = record.write(platform::FileWriter::UsersName(savedPath), text) && ok;
            ours = std::min(ours, double(timer.nsecsElapsed()) / 1e9);
        }
        // Of the save, writing the bytes alone (to a new file, through the same safe save).
        const platform::TextFileRecord record = platform::TextFileRecord::fromBytes(file);
        const QByteArray bytes = record.bytesFor(text).value_or(QByteArray());
        const double writing = best([&] { ok = platform::TextFile::writeBytes(platform::FileWriter::UsersName(dir.filePath("bytes.txt")), bytes) && ok; });
        const double diff = best([&] {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(QStringLiteral("diff"), {QStringLiteral("--strip-trailing-cr"), oldPath, newPath});
            p.waitForFinished(-1);
        });
        // How many lines kept their CR LF (of about six in seven): a save that
        // matched nothing would write the most used end throughout.
        QFile saved(savedPath);
        saved.open(QIODevice::ReadOnly);
        const QByteArray written = saved.readAll();
        const qsizetype crlf = written.count("\r\n");
        std::printf("%-48s save %.3f s (writing the file %.3f s), diff %.3f s, ratio %.2f%s; %lld CR LF written\n",
                    c.name, ours, writing, diff, ours / diff, ok ? "" : " (SAVE FAILED)", static_cast<long long>(crlf));
    }
    bool ok = true;
    if (only.isEmpty() || only == "(e)")
        ok = guessedPage(dir) && ok;
    if (only.isEmpty() || only == "(f)") {
        ok = minifiedPage("(f) 8 MB line, Shift_JIS, an NEC-selected code", "shift_jis", "\xED\x40", 8) && ok;
        ok = minifiedPage("(f) 8 MB line, Shift_JIS, a byte no character", "shift_jis", "\x82\xFF", 8) && ok;
        ok = minifiedPage("(f) 8 MB line, EUC-JP, a JIS X 0212 code", "euc-jp", "\x8F\xB7\xC2", 8) && ok;
        ok = minifiedPage("(f) 8 MB line, GB18030, a byte no character", "gb18030", "\x81 ", 8) && ok;
    }
    return ok ? 0 : 1;
}
