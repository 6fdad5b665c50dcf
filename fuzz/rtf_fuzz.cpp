// libFuzzer target of the RTF reader: any input must load (or be refused)
// without a crash, a sanitizer report or a hang, and what the reader made must
// write and read again.
#include "platform/gui/rtfreader.h"
#include "platform/gui/rtfwriter.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                     qsizetype(size));
    QTextDocument doc;
    const platform::RtfReader::Result r = platform::RtfReader::read(input, &doc);
    if (!r.ok)
        return 0;

    // Insertion into the middle of existing text takes other paths.
    QTextDocument target;
    QTextCursor cursor(&target);
    cursor.insertText(QStringLiteral("ab"));
    cursor.setPosition(1);
    platform::RtfReader::insert(input, cursor);

    // The same input as a string: characters above 0x7F are text, not bytes.
    QTextDocument fromString;
    platform::RtfReader::read(QString::fromUtf8(input), &fromString);

    const QByteArray written = platform::RtfWriter::write(doc);
    QTextDocument again;
    if (!platform::RtfReader::read(written, &again).ok)
        std::abort(); // what the writer writes is always RTF
    return 0;
}
