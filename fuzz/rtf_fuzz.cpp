// libFuzzer target of the RTF reader: any input must load (or be refused)
// without a crash, a sanitizer report or a hang, what the reader made must
// lay out in a text control of fixed width within the time limit (so documents
// that are cheap to read but dear to show are found), and it must write and read
// again.
#include "platform/gui/rtfreader.h"
#include "platform/gui/rtfwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QByteArray>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(*argc, *argv);
    return 0;
}

namespace {

// The hidden control the reader's result is laid out in, as a window shows it.
QTextEdit& control()
{
    static QTextEdit* edit = [] {
        auto* e = new QTextEdit; // lives as long as the fuzzing process
        e->setLineWrapMode(QTextEdit::FixedPixelWidth);
        e->setLineWrapColumnOrWidth(600);
        return e;
    }();
    return *edit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                     qsizetype(size));
    QTextDocument& doc = *control().document();
    doc.clear();
    const platform::RtfReader::Result r = platform::RtfReader::read(input, &doc);
    if (!r.ok)
        return 0;
    (void)doc.documentLayout()->documentSize();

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
