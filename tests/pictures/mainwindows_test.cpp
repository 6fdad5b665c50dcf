// Every switched program's main window, shown offscreen at its default size: each
// toolbar button and check button shows a picture from the suite's icon set (the
// theme's or the library's own drawing, never a caption or a letter), and no
// toolbar hides buttons behind its extension arrow.
#include "hexview/forms/frmeditor.h"
#include "magnifier/frmmain.h"
#include "platform/core/folders.h"
#include "platform/pictures/pictures.h"
#include "stylesheet/frmstylumenor.h"
#include "textart/mdiform1.h"
#include "textart/module1.h"

#include <QDir>
#include <QImage>

#include <QAbstractButton>
#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

struct Program {
    const char* name;
    std::function<std::unique_ptr<QWidget>(const QString& install)> open;
    // Buttons outside the toolbars that carry a picture (check and status buttons).
    std::vector<const char*> buttons;
};

const std::vector<Program>& programs()
{
    static const std::vector<Program> list = {
        {"Tamboret", [](const QString&) { return std::make_unique<frmEditor>(); }, {}},
        {"Zoom", [](const QString&) { return std::make_unique<magnifier::frmMain>(); }, {"chkOnTop", "chkGrid"}},
        {"Glyphora",
         [](const QString& install) {
             // The frame opens on the picture it left in Temp last time.
             QDir(platform::Folders::suiteRoot()).mkpath(QStringLiteral("Temp"));
             QImage blank(200, 100, QImage::Format_RGB32);
             blank.fill(Qt::white);
             EXPECT_TRUE(textart::Module1::writeBmp(blank, platform::Folders::suitePath(QStringLiteral("Temp/default.bmp")), nullptr));
             return std::make_unique<textart::MDIForm1>(install);
         },
         {}},
        {"Stylumen", [](const QString& install) { return std::make_unique<frmStylumenor>(install); }, {}},
    };
    return list;
}

QString describe(const QAction* action)
{
    return action->objectName() + QLatin1String(" \"") + action->text() + QLatin1Char('"');
}

class MainWindowPictures : public ::testing::TestWithParam<size_t> {};

TEST_P(MainWindowPictures, EveryToolbarButtonShowsASuitePictureAndNothingOverflows)
{
    const Program& program = programs().at(GetParam());
    QTemporaryDir install;
    std::unique_ptr<QWidget> window = program.open(install.path());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    const QList<QToolBar*> bars = window->findChildren<QToolBar*>();
    ASSERT_FALSE(bars.isEmpty()) << program.name;
    for (QToolBar* bar : bars) {
        if (!bar->isVisibleTo(window.get()))
            continue;
        int pictured = 0;
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || qobject_cast<QWidgetAction*>(action) || !action->isVisible())
                continue;
            EXPECT_FALSE(action->icon().isNull()) << program.name << ": " << describe(action).toStdString();
            EXPECT_NE(pictures::sourceOf(action->icon()), pictures::Source::None)
                << program.name << ": " << describe(action).toStdString() << " is not from the suite's icon set";
            // A button that shows its caption instead of (or beside) its picture is a text glyph.
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
                EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly)
                    << program.name << ": " << describe(action).toStdString();
            }
            ++pictured;
        }
        EXPECT_GT(pictured, 0) << program.name << ": " << bar->objectName().toStdString();
        // The extension arrow appears only when buttons do not fit.
        const auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_NE(more, nullptr);
        EXPECT_FALSE(more->isVisible()) << program.name << ": " << bar->objectName().toStdString()
                                        << " hides buttons at the default size";
    }
    for (const char* name : program.buttons) {
        const auto* button = window->findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << program.name << ": " << name;
        EXPECT_NE(pictures::sourceOf(button->icon()), pictures::Source::None) << program.name << ": " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, MainWindowPictures, ::testing::Range<size_t>(0, 4),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(programs().at(info.param).name);
                         });

} // namespace
