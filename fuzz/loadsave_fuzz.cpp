// libFuzzer target of the code editor's file reading and writing: any bytes
// without a NUL (and not broken UTF-16) load into a real editor and save back byte
// for byte; whatever loads saves back byte for byte; a refused file leaves the text
// as it was.
#include "platform/codeedit/codemax.h"
#include "platform/core/charsets.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(*argc, *argv);
    return 0;
}

namespace {

platform::CodeMax& editor()
{
    static auto* e = new platform::CodeMax; // lives as long as the fuzzing process
    return *e;
}

QTemporaryDir& folder()
{
    static auto* dir = new QTemporaryDir;
    return *dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // An input whose last byte is odd ("}" among them) is a style sheet, which declares its
    // charset by its @charset rule at its very start.
    const bool sheet = size > 0 && (data[size - 1] & 1) != 0;
    const QString in = folder().filePath(sheet ? QStringLiteral("in.css") : QStringLiteral("in"));
    const QString out = folder().filePath(QStringLiteral("out"));
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly) || f.write(input) != input.size())
            std::abort();
    }
    platform::CodeMax& e = editor();
    e.SetText(QStringLiteral("before"));
    if (!e.LoadFromFile(in)) {
        // Only a NUL character, broken UTF-16 behind a UTF-16 byte-order mark (a whole
        // UTF-16 file has NUL bytes and loads) and a charset no converter knows are
        // refused.
        const bool utf16 = input.startsWith("\xFF\xFE") || input.startsWith("\xFE\xFF");
        const bool unknownCharset = !platform::Charsets::unreadableCharset(
            input, sheet ? platform::Charsets::Declares::Sheet : platform::Charsets::Declares::Page).isEmpty();
        if ((!input.contains('\0') && !utf16 && !unknownCharset) || e.Text() != QLatin1String("before"))
            std::abort();
        return 0;
    }
    if (!e.SaveToFile(platform::FileWriter::UsersName(out)))
        std::abort();
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly) || f.readAll() != input)
        std::abort();
    return 0;
}
