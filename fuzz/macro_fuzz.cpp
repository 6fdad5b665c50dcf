// libFuzzer target of the macro reader: any bytes are accepted or refused without
// a crash; an accepted recording holds only messages the editor records, writes
// back to bytes that read the same, and plays in a real editor without a crash.
#include "platform/codeedit/codemax.h"
#include "platform/codeedit/editorglobals.h"
#include "platform/codeedit/macrodata.h"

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
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto steps = platform::MacroData::read(input);
    platform::EditorGlobals globals;
    if (globals.SetMacroData(0, input) != steps.has_value())
        std::abort();
    if (!steps)
        return 0;
    for (const platform::MacroStep& step : *steps)
        if (!platform::MacroData::isRecordable(step.message))
            std::abort();
    if (platform::MacroData::read(platform::MacroData::write(*steps)) != steps)
        std::abort();

    platform::CodeMax& e = editor();
    e.SetText(QStringLiteral("first line\nsecond line\nthird"));
    e.RunCommand(platform::CodeMaxCommand::PlayMacro0);
    e.SetText(QString());
    e.ResetEditState();
    return 0;
}
