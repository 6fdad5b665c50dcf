// libFuzzer target of the magnifier's INI reading: any file must read, and every
// value must turn into a window position (or be refused) without a crash, a
// sanitizer report or a hang. A restored position always lies on the screen.
#include "magnifier/basinitentry.h"
#include "platform/core/inifile.h"
#include "platform/core/textfile.h"

#include <QByteArray>
#include <QRect>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

void checkRestore(const QString& value)
{
    const QSize screen(15360, 11520);
    const QRect current(4000, 3000, 5805, 2850);
    const QString record = value.left(basInitEntry::MaxValueLength);
    const auto restored = basInitEntry::restoredPosition(record, current, false, screen);
    if (!restored)
        return;
    const QRect r = restored->twips;
    if (r.width() > screen.width() && r.width() != current.width())
        std::abort();
    if (r.x() > screen.width() - r.width() || r.y() > screen.height() - r.height())
        std::abort();
    const QString again = basInitEntry::positionRecord(record, basInitEntry::FormState::Maximized, r);
    if (again.count(QLatin1Char(',')) < 4)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    platform::IniFile ini;
    ini.parse(platform::TextFile::decode(input));
    int checked = 0;
    for (const QString& section : ini.sections()) {
        for (const QString& key : ini.keys(section)) {
            if (++checked > 200)
                return 0;
            if (const std::optional<QString> value = ini.value(section, key))
                checkRestore(*value);
        }
    }
    // The whole input as one record too.
    checkRestore(QString::fromUtf8(input));
    return 0;
}
