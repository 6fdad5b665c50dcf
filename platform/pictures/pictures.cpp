/*
 * Turns icon names into icons and remembers where each came from. named() answers from a cache, or
 * else sets up the suite theme, asks it for the name and falls back on the suite's own drawing;
 * icon() gets there through a table row. Found icons are filed under their Qt cache keys, which is
 * how sourceOf() recognises an icon or pixmap later.
 */
#include "platform/pictures/pictures.h"

#include "platform/pictures/drawn.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QStringList>

namespace pictures {
namespace {

struct Cache {
    QHash<QString, QIcon> byName;
    QHash<qint64, Source> sources;
    QHash<qint64, Source> pixmapSources;
};

Cache& cache()
{
    static Cache c;
    return c;
}

} // namespace

void useSuiteTheme()
{
    if (QIcon::themeName() == QLatin1String(ThemeName))
        return;
    // A theme shipped beside the programs wins over the system's copy.
    QStringList paths;
    // applicationDirPath() needs an application object.
    if (QCoreApplication::instance())
        paths << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("icons"));
    paths << QStringLiteral("/usr/share/icons");
    for (const QString& path : QIcon::themeSearchPaths())
        if (!paths.contains(path))
            paths << path;
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QString::fromLatin1(ThemeName));
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}

QIcon named(const QString& iconName)
{
    Cache& c = cache();
    if (const auto it = c.byName.constFind(iconName); it != c.byName.constEnd())
        return *it;
    useSuiteTheme();
    QIcon result;
    Source source = Source::None;
    if (QIcon::hasThemeIcon(iconName)) {
        result = QIcon::fromTheme(iconName);
        source = Source::Theme;
    } else {
        result = drawn(iconName);
        if (!result.isNull())
            source = Source::Drawn;
    }
    // Misses are stored too: a name without a picture returns its null icon from here on, without
    // another search.
    c.byName.insert(iconName, result);
    if (source != Source::None)
        c.sources.insert(result.cacheKey(), source);
    return result;
}

// Exact, case-sensitive match; the result points into the table's own rows.
const Slot* find(Table table, const QString& slot)
{
    for (const Slot& row : table)
        if (slot == QLatin1String(row.slot))
            return &row;
    return nullptr;
}

QIcon icon(Table table, const QString& slot)
{
    const Slot* row = find(table, slot);
    return row ? named(QString::fromLatin1(row->iconName)) : QIcon();
}

Source sourceOf(const QIcon& icon)
{
    if (icon.isNull())
        return Source::None;
    return cache().sources.value(icon.cacheKey(), Source::None);
}

QPixmap pixmap(const QIcon& icon, int side)
{
    // At ratio 2 a side of 16 asks for 32 x 32 device pixels.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QPixmap result = icon.pixmap(QSize(side, side), ratio);
    const Source source = sourceOf(icon);
    // A pixmap has a cache key unrelated to its icon's, hence the second map.
    if (source != Source::None && !result.isNull())
        cache().pixmapSources.insert(result.cacheKey(), source);
    return result;
}

Source sourceOf(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return Source::None;
    return cache().pixmapSources.value(pixmap.cacheKey(), Source::None);
}

} // namespace pictures
