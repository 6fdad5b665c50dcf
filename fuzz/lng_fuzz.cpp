// libFuzzer target of the language-file reader: any bytes are read or refused
// without a crash or a read past the end; what was read writes and reads again
// with the same numbers; and the language it defines colours a text (the input
// itself) in a real editor to its end without a crash or a hang.
#include "platform/codeedit/codemax.h"
#include "platform/codeedit/editorglobals.h"
#include "platform/codeedit/languagefile.h"

#include <QApplication>
#include <QByteArray>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly `size` bytes, so reading one byte past the end is reported.
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto record = platform::LanguageFile::read(input);
    if (!record)
        return 0;
    const auto again = platform::LanguageFile::read(platform::LanguageFile::write(*record));
    if (!again || again->language.Style != record->language.Style
        || again->language.CaseSensitive != record->language.CaseSensitive)
        std::abort();

    platform::EditorGlobals::Reset();
    if (!platform::EditorGlobals().AddLanguage(QStringLiteral("Fuzzed"), record->language))
        std::abort();
    platform::CodeMax& e = editor();
    e.SetLanguageName(QStringLiteral("fuzzed"));
    e.SetText(QString::fromLatin1(input).replace(QChar(0), QLatin1Char(' ')));
    e.ColouriseAll();
    e.SetLanguageName(QString());
    return 0;
}
