#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// How many pixels of a rendering are not transparent: a null or empty picture has none.
int inkedPixels(const QIcon& icon)
{
    const QImage image = icon.pixmap(QSize(22, 22), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return inked;
}

TEST(Pictures, SuiteThemeIsUsedWhateverTheDesktopSet)
{
    // A desktop (or none, as for root or offscreen) may have named another theme.
    QIcon::setThemeName(QStringLiteral("hicolor"));
    pictures::useSuiteTheme();
    EXPECT_EQ(QIcon::themeName(), QString::fromLatin1(pictures::ThemeName));
    const QIcon print = pictures::named(QStringLiteral("document-print"));
    EXPECT_EQ(pictures::sourceOf(print), pictures::Source::Theme);
    EXPECT_GT(inkedPixels(print), 20);
}

TEST(Pictures, SourcesOfThemedDrawnUnknownAndForeignIcons)
{
    const QIcon drawn = pictures::named(QStringLiteral("velmora-find-bytes"));
    EXPECT_EQ(pictures::sourceOf(drawn), pictures::Source::Drawn);
    EXPECT_GT(inkedPixels(drawn), 20);

    const QIcon unknown = pictures::named(QStringLiteral("no-such-picture-anywhere"));
    EXPECT_TRUE(unknown.isNull());
    EXPECT_EQ(pictures::sourceOf(unknown), pictures::Source::None);

    // An icon the library did not hand out, even of the same picture, is not vouched for.
    QPixmap glyph(16, 16);
    glyph.fill(Qt::black);
    EXPECT_EQ(pictures::sourceOf(QIcon(glyph)), pictures::Source::None);

    // The same name hands out the same icon, so a copy on an action keeps its source.
    const QIcon again = pictures::named(QStringLiteral("velmora-find-bytes"));
    EXPECT_EQ(again.cacheKey(), drawn.cacheKey());
}

TEST(Pictures, EveryRowOfEveryTableHasAPicture)
{
    const struct {
        const char* program;
        pictures::Table table;
    } tables[] = {
        {"hex editor", pictures::tables::hexEditor},   {"magnifier", pictures::tables::magnifier},
        {"text art", pictures::tables::textArt},       {"style sheet", pictures::tables::styleSheet},
        {"source editor", pictures::tables::sourceEditor}, {"Orbisk", pictures::tables::orbiskFrame},
        {"Orbisk's categories", pictures::tables::orbiskCategories},
        {"Orbisk's browser", pictures::tables::orbiskBrowser},
        {"Lumbrae", pictures::tables::lumbrae},        {"picture editor", pictures::tables::pictureEditor},
        {"capture", pictures::tables::capture},
    };
    for (const auto& t : tables) {
        ASSERT_FALSE(t.table.empty()) << t.program;
        for (const pictures::Slot& row : t.table) {
            const QIcon icon = pictures::icon(t.table, QString::fromLatin1(row.slot));
            EXPECT_NE(pictures::sourceOf(icon), pictures::Source::None)
                << t.program << ": " << row.slot << " -> " << row.iconName;
            EXPECT_GT(inkedPixels(icon), 8) << t.program << ": " << row.slot;
            EXPECT_NE(QString::fromLatin1(row.command), QString()) << t.program << ": " << row.slot;
        }
        EXPECT_TRUE(pictures::icon(t.table, QStringLiteral("NoSuchSlot")).isNull()) << t.program;
    }
}

} // namespace
