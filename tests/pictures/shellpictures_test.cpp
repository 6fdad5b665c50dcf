// Orbisk's pictures handed out by number or name (tabs, a browser window's status
// pictures, the link under the pointer in a document, a document in HTML view):
// each number or name in use gives a picture of the suite's icon set, and the
// numbers and names nobody uses give none.
#include "platform/pictures/pictures.h"
#include "shell/browser/browserpictures.h"
#include "shell/document/linkpictures.h"
#include "shell/pictures.h"

#include <QIcon>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

TEST(OrbiskPictures, TabStatusAndLinkPicturesComeFromTheSuite)
{
    for (int n : {1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})
        EXPECT_NE(pictures::sourceOf(shell::Pictures::tabPicture(n)), pictures::Source::None) << "tab picture " << n;
    for (int n : {0, 6, 7, 19})
        EXPECT_TRUE(shell::Pictures::tabPicture(n).isNull()) << "tab picture " << n;

    for (int n = 1; n <= 8; ++n)
        EXPECT_NE(pictures::sourceOf(shell::BrowserPictures::status(n)), pictures::Source::None) << "status " << n;
    EXPECT_TRUE(shell::BrowserPictures::status(0).isNull());
    EXPECT_TRUE(shell::BrowserPictures::status(9).isNull());

    for (const char* name : {"Image4", "Image5", "Image6", "Image8"})
        EXPECT_NE(pictures::sourceOf(shell::LinkPictures::picture(QLatin1String(name))), pictures::Source::None) << name;
    EXPECT_TRUE(shell::LinkPictures::picture(QStringLiteral("Image3")).isNull());

    EXPECT_NE(pictures::sourceOf(shell::Pictures::statusInformation()), pictures::Source::None);
    EXPECT_NE(pictures::sourceOf(shell::Pictures::statusError()), pictures::Source::None);
    EXPECT_NE(pictures::sourceOf(shell::Pictures::htmlDocument()), pictures::Source::None);
}

} // namespace
