/*
 * Assembles the object tag as one string, attribute by attribute in a fixed order, with typed
 * values passing through attributeValue() on the way. Values equal to the start settings add
 * nothing.
 */
#include "objectplug/objecttag.h"

namespace ObjectTag {

QStringList alignments()
{
    return {QStringLiteral("top"),      QStringLiteral("middle"),  QStringLiteral("bottom"),
            QStringLiteral("left"),     QStringLiteral("right"),   QStringLiteral("baseline"),
            QStringLiteral("texttop"),  QStringLiteral("absmiddle"), QStringLiteral("absbottom")};
}

QString attributeValue(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return out;
}

QString withoutBraces(const QString& classId)
{
    QString out = classId;
    out.remove(QLatin1Char('{'));
    out.remove(QLatin1Char('}'));
    return out;
}

QString Build(const Fields& f)
{
    // Brings its own leading blank and does the quoting, so callers pass the raw value: a width of
    // 50 is handed over as 50% and adds width="50%" after a blank.
    const auto attribute = [](const char* name, const QString& value) {
        return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + attributeValue(value) + QLatin1Char('"');
    };
    QString tag = QStringLiteral("<p><object classid=\"clsid:") + attributeValue(f.classId) + QLatin1Char('"');
    if (f.width != QLatin1String("100"))
        tag += attribute("width", f.width + QLatin1Char('%'));
    if (f.height != QLatin1String("100"))
        tag += attribute("height", f.height + QLatin1Char('%'));
    // Unlike the attributes around it, the id is written even when the name is empty.
    tag += attribute("id", f.name);
    if (!f.codeBase.isEmpty())
        tag += attribute("codebase", f.codeBase);
    if (!f.dataFile.isEmpty())
        tag += attribute("data", f.dataFile);
    if (f.alignment != QLatin1String("Default"))
        tag += attribute("align", f.alignment);
    tag += QStringLiteral(" > \r\n</object></p>");
    return tag;
}

} // namespace ObjectTag
