/*
 * Maps a Tools menu index to a program name and its arguments, then starts it through the
 * launcher. command() decides and start() acts, so the choice can be looked at without running
 * anything.
 */
#include "notepad/commands/tools.h"

namespace scrivane {

namespace NotepadTools {

QString caption(int index)
{
    switch (index) {
    case 1: return QStringLiteral("Quarn Capture");
    case 2: return QStringLiteral("Quarn Web Edit");
    case 3: return QStringLiteral("Quarn Source Edit");
    case 4: return QStringLiteral("Quarn Calculator");
    case 5: return QStringLiteral("Quarn CSS Edit");
    case 6: return QStringLiteral("Quarn Hex Edit");
    default: return QString();
    }
}

Command command(int index, const QString& path)
{
    // An untitled document passes no argument at all, not an empty one.
    const QStringList withFile = path.isEmpty() ? QStringList() : QStringList{path};
    switch (index) {
    case 1:
        return {QStringLiteral("capture"), {}};
    case 2: {
        // Four characters cover both endings: "page.HTML" gives "html" and "page.htm" gives
        // ".htm".
        const QString tail = path.right(4).toLower();
        const bool web = tail == QLatin1String(".htm") || tail == QLatin1String("html");
        return {QStringLiteral("Lumbrae"), web ? withFile : QStringList()};
    }
    case 3:
        return {QStringLiteral("Corvello"), withFile};
    case 4:
        return {QStringLiteral("Calc"), {}};
    case 5:
        return {QStringLiteral("Stylumen"), {}};
    case 6:
        return {QStringLiteral("Tamboret"), withFile};
    default:
        return {};
    }
}

platform::LaunchResult start(const platform::Launcher& launcher, int index, const QString& path)
{
    const Command c = command(index, path);
    // An index outside 1 to 6 has no program name and becomes a failed result here, before the
    // launcher is asked.
    if (c.program.isEmpty())
        return platform::launchFailed(QStringLiteral("There is no tool %1.").arg(index));
    return launcher.start(c.program, c.arguments);
}

} // namespace NotepadTools

} // namespace scrivane
