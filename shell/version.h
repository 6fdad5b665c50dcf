#pragma once

#include <QString>

// The program's version as the suite writes it for other programs: major, minor
// and revision in plain decimal ("1.4.7").
namespace shell::Version {

inline constexpr int kMajor = VELMORA_VERSION_MAJOR;
inline constexpr int kMinor = VELMORA_VERSION_MINOR;
inline constexpr int kRevision = VELMORA_VERSION_REVISION;

[[nodiscard]] inline QString text()
{
    return QStringLiteral("%1.%2.%3").arg(kMajor).arg(kMinor).arg(kRevision);
}

} // namespace shell::Version
