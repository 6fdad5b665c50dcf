#include "platform/pictures/menus.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>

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

    // A status panel's pixmap of a suite icon keeps the icon's source; a pixmap of
    // any other icon has none.
    const QPixmap shown = pictures::pixmap(pictures::named(QStringLiteral("document-print")), 16);
    EXPECT_EQ(shown.size(), QSize(16, 16) * shown.devicePixelRatio());
    EXPECT_EQ(pictures::sourceOf(shown), pictures::Source::Theme);
    EXPECT_EQ(pictures::sourceOf(pictures::pixmap(drawn, 16)), pictures::Source::Drawn);
    EXPECT_EQ(pictures::sourceOf(pictures::pixmap(QIcon(glyph), 16)), pictures::Source::None);
    EXPECT_EQ(pictures::sourceOf(glyph), pictures::Source::None);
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
        {"Scrivane", pictures::tables::notepad},
        {"Downloader", pictures::tables::downloader},
        {"Orbisk's document band", pictures::tables::orbiskDocument},
        {"Orbisk's search row", pictures::tables::orbiskSearch},
        {"Orbisk's tabs", pictures::tables::orbiskTabs},
        {"Orbisk's status pictures", pictures::tables::orbiskStatus},
        {"menus", pictures::tables::menuCommands},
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

// A caption is read as the user reads it: the accelerator, the shortcut text, a
// trailing ellipsis and case do not change the command it names.
TEST(Pictures, MenuCaptionsFindTheirCommandsPicture)
{
    const struct {
        const char* caption;
        const char* iconName; // empty: no standard picture
    } cases[] = {
        {"&Open", "document-open"},
        {"Print Pre&view...\tCtrl+F2", "document-print-preview"},
        {"E&xit", "application-exit"},
        {"Save &As", "document-save-as"},
        {"&New ", "document-new"},
        {"Find (Fi&le or Foalder)...", ""},
        {"Quarn Ca&lculator", ""},
        {"&&Copy", ""}, // a literal "&Copy" names no command
    };
    for (const auto& c : cases) {
        const QIcon icon = pictures::menuIcon(QString::fromUtf8(c.caption));
        EXPECT_EQ(icon.name().toStdString(), c.iconName) << c.caption;
        if (*c.iconName)
            EXPECT_EQ(pictures::sourceOf(icon), pictures::Source::Theme) << c.caption;
    }
}

TEST(Pictures, MenusGetPicturesButNotOverCheckMarksOrOwnPictures)
{
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open"));
    QAction* offline = file->addAction(QStringLiteral("Stop"));
    offline->setCheckable(true);
    QMenu* send = file->addMenu(QStringLiteral("Se&nd"));
    QAction* copy = send->addAction(QStringLiteral("&Copy"));
    QPixmap own(16, 16);
    own.fill(Qt::red);
    QAction* cut = file->addAction(QIcon(own), QStringLiteral("Cu&t"));
    const qint64 ownKey = cut->icon().cacheKey();
    QAction* about = bar.addAction(QStringLiteral("&About"));

    pictures::applyMenuIcons(bar.actions());
    EXPECT_EQ(open->icon().name().toStdString(), "document-open");
    EXPECT_EQ(copy->icon().name().toStdString(), "edit-copy") << "a submenu's items too";
    EXPECT_TRUE(offline->icon().isNull()) << "a check mark stays alone";
    EXPECT_EQ(cut->icon().cacheKey(), ownKey) << "a picture already shown stays";
    EXPECT_TRUE(about->icon().isNull()) << "a menu bar's own item stays a word";
    EXPECT_TRUE(file->menuAction()->icon().isNull());
}

} // namespace
