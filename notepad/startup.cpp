/*
 * Sorts a command line into a start-up request and a path into the way its file is loaded, by text
 * matches that fall back to a file and to plain text.
 */
#include "notepad/startup.h"

#include "notepad/filehandler.h"

namespace Startup {

Request parse(const QString& commandLine)
{
    if (commandLine.isEmpty())
        return {};
    // "/home/a b.rtf /RTF" loses its last four characters, then the blank before them, and gives
    // the path /home/a b.rtf.
    if (commandLine.endsWith(QLatin1String("/RTF"))) {
        // Only the trailing token goes: a folder whose name holds "/RTF" survives.
        return {Kind::RichText, commandLine.chopped(4).trimmed()};
    }
    if (commandLine == QLatin1String("CLIPPASTE_TXT_OBJECT"))
        return {Kind::ClipboardText, {}};
    if (commandLine == QLatin1String("CLIPPASTE_HTM_OBJECT"))
        return {Kind::ClipboardHtml, {}};
    return {Kind::File, commandLine};
}

LoadKind commandLineKind(const QString& path)
{
    const QString type = FileHandler::FileExtension(path).toLower();
    if (type == QLatin1String("rtf"))
        return LoadKind::RichText;
    if (type == QLatin1String("doc"))
        return LoadKind::Word;
    if (type == QLatin1String("htm") || type == QLatin1String("html") || type == QLatin1String("xml"))
        return LoadKind::Html;
    return LoadKind::Text;
}

LoadKind openKind(const QString& path)
{
    // No dot is needed here: a path ending in "notesrtf" gives RichText. The name page.shtml gives
    // Html through "TML", while commandLineKind() compares the whole type and gives Text.
    const QString type = path.right(3).toUpper();
    if (type == QLatin1String("RTF"))
        return LoadKind::RichText;
    if (type == QLatin1String("DOC"))
        return LoadKind::Word;
    if (type == QLatin1String("HTM") || type == QLatin1String("TML") || type == QLatin1String("XML"))
        return LoadKind::Html;
    return LoadKind::Text;
}

bool isNfo(const QString& path)
{
    return path.right(3).toUpper() == QLatin1String("NFO");
}

} // namespace Startup
