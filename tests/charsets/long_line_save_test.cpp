// A page of one long line of Japanese (a megabyte), in a charset whose file holds codes the
// converter would not write back (NEC's row 13 in Shift_JIS, JIS-Roman runs in
// ISO-2022-JP): a letter typed in the design view and saved writes the file's own bytes
// with that letter added, and leaves the page as it stands, its undo history with it (not
// read into the engine again, which costs as much as opening it). The save's time is
// printed; its bound is loose, as the machine may be busy.
#include "tests/charsets/drivers.h"

#include "platform/widgets/messagebox.h"
#include "tests/support/charsetanswers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace guessedtable {
namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

struct LongLine {
    const char* charset;
    QByteArray sentence; // repeated until the line is a megabyte and more
};

TEST(LongLineSave, ALetterTypedIntoAMegabyteLineOfJapaneseSavesTheFilesBytesAndLeavesThePageAsItStands)
{
    QStringEncoder toShiftJis("Shift_JIS");
    const QString japanese = QStringLiteral("\u65E5\u672C\u8A9E\u306E\u6587\u3067\u3059");
    const QByteArray shiftJis = toShiftJis.encode(japanese);
    ASSERT_FALSE(toShiftJis.hasError());
    // In ISO-2022-JP the same letters, shifted: ESC $ B, their JIS codes, ESC ( B.
    const QByteArray jis = "\x1B$BF|K\\8l$NJ8$G$9\x1B(B";
    const LongLine cases[] = {
        // NEC's circled one and a duplicate of IBM's: bytes no converter writes back.
        {"Shift_JIS", "Sentence of the page, " + shiftJis + ". \x87\x40\xED\x40 "},
        // A JIS-Roman run (its backslash the yen sign) beside runs of JIS X 0208.
        {"ISO-2022-JP", "Sentence " + jis + ", price \x1B(J100\\\x1B(B yen. "},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::setMessageHook([](const platform::MessageRequest& r) {
        ADD_FAILURE() << "unexpected message box: " << r.text.toStdString();
        return platform::MsgAnswer::Cancel;
    });
    testenv::failOnCharsetQuestion();
    for (const LongLine& c : cases) {
        SCOPED_TRACE(c.charset);
        // The long line is kept from view: drawn, a megabyte of Japanese with no Japanese
        // font on the machine takes the engine minutes to lay out.
        const QByteArray head =
            QByteArray("<html><head><meta charset=\"") + c.charset + "\"></head><body><p id=\"p\">Type here";
        QByteArray tail = "</p><div hidden>";
        while (tail.size() < 1200 * 1000)
            tail += c.sentence;
        tail += "</div></body></html>";
        const QString path = dir.filePath(QString::fromLatin1(c.charset) + QStringLiteral(".html"));
        {
            QFile file(path);
            const QByteArray page = head + tail;
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(page) == page.size());
        }
        std::unique_ptr<EditorDriver> driver = makeLumbraeDriver(dir.path(), false);
        ASSERT_NO_FATAL_FAILURE(driver->open(path));
        double best = -1;
        QByteArray typed;
        for (const char letter : {'x', 'y', 'z'}) {
            ASSERT_NO_FATAL_FAILURE(driver->type(QString(QLatin1Char(letter))));
            typed += letter;
            QElapsedTimer timer;
            timer.start();
            ASSERT_NO_FATAL_FAILURE(driver->save());
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            best = best < 0 ? ms : std::min(best, ms);
            const QByteArray saved = readAll(path);
            const QByteArray expected = head + typed + tail;
            ASSERT_TRUE(saved == expected)
                << "saved " << saved.size() << " bytes for " << expected.size() << ", first apart at "
                << std::mismatch(saved.begin(), saved.end(), expected.begin(), expected.end()).first - saved.begin();
        }
        // The save leaves the page as it stands, its undo history too: Undo takes back the
        // last letter, and the next save writes the file without it.
        ASSERT_NO_FATAL_FAILURE(driver->undo());
        ASSERT_NO_FATAL_FAILURE(driver->save());
        typed.chop(1);
        EXPECT_TRUE(readAll(path) == head + typed + tail) << "Undo after a save took back nothing";
        std::printf("%s: %lld bytes on one line, saved in %.0f ms (best of 3)\n", c.charset,
                    static_cast<long long>(head.size() + tail.size()), best);
        RecordProperty(c.charset, int(best));
        EXPECT_LT(best, 3000) << "a save of one letter takes seconds";
    }
}

} // namespace
} // namespace guessedtable
