#include "platform/widgets/messagebox.h"
#include "platform/widgets/plaintext.h"

#include <QApplication>
#include <QFile>
#include <QLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

TEST(MessageBox, OutsideTextIsShownAsItIsNeverAsMarkup)
{
    // Answered by the test itself, without the hook: the real box is shown.
    platform::setMessageHook(nullptr);
    const QString text = QStringLiteral("<b>Open</b> <img src=\"/etc/x.png\"> from &amp;?");
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        format = box->textFormat();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            shown = label->text();
        box->done(QMessageBox::No);
    });
    platform::showMessage(nullptr, QStringLiteral("<i>title</i>"), text, platform::MsgButtons::YesNo);
    platform::setMessageHook([](const platform::MessageRequest& request) {
        ADD_FAILURE() << "unexpected message box: " << request.text.toStdString();
        return platform::MsgAnswer::Cancel;
    });
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
}

TEST(MessageBox, ToolTipsOfOutsideTextShowTheTextItself)
{
    for (const QString& text : {QStringLiteral("Plain title"), QStringLiteral("<b>bold</b> & <img src=x>"),
                                QStringLiteral("<qt>forced"), QStringLiteral("a < b > c")}) {
        SCOPED_TRACE(text.toStdString());
        const QString tip = platform::plainToolTip(text);
        QTextDocument doc;
        if (Qt::mightBeRichText(tip))
            doc.setHtml(tip);
        else
            doc.setPlainText(tip);
        EXPECT_EQ(doc.toPlainText(), text);
    }
}

// A box is as wide as its title needs in a title bar (bold, beside the window's
// icon and its three buttons, each about as wide as the bar is high), not only as
// wide as its text: a short "5 items replaced" under a longer title cut the title.
// A long text still sets the width; a title longer than the box may grow grows it
// no further than the box takes, so that nothing in it is squeezed below its least
// width, and never off the screen, its frame's borders included.
TEST(MessageBox, WideEnoughForItsTitle)
{
    struct Row {
        const char* name;
        QString title;
        QString text;
        platform::MsgButtons buttons;
        platform::MsgIcon icon;
        bool titleFits; // on any screen at least 640 pixels wide
    };
    const QString longPath = QStringLiteral("/home/someone/") + QString(150, u'd') + QStringLiteral("/notes.txt");
    const Row rows[] = {
        {"short text, program title", QStringLiteral("Quarn Pad"), QStringLiteral("5 items replaced"),
         platform::MsgButtons::Ok, platform::MsgIcon::None, true},
        {"short text, longer title", QStringLiteral("Saving File v1.04.6 Vantix"), QStringLiteral("1 item replaced"),
         platform::MsgButtons::Ok, platform::MsgIcon::None, true},
        {"long text, short title", QStringLiteral("Pad"),
         QStringLiteral("/home/someone/a rather long folder name/and a file name too.txt could not be saved."),
         platform::MsgButtons::Ok, platform::MsgIcon::None, true},
        {"title longer than the screen", QString(400, u'W'), QStringLiteral("x"), platform::MsgButtons::Ok,
         platform::MsgIcon::None, false},
        {"a file's long path as the title of a question", longPath,
         QStringLiteral("Any rich text formatting in this file will be lost.\r\n"
                        "Do you wish to save this file using a different name ?"),
         platform::MsgButtons::YesNoCancel, platform::MsgIcon::Warning, false},
        {"a file name of 255 bytes in the text", QStringLiteral("Quarn Pad"),
         QStringLiteral("Cannot write \"/home/someone/") + QString(251, u'n') + QStringLiteral(".txt\": File name too long"),
         platform::MsgButtons::Ok, platform::MsgIcon::Critical, true},
    };
    platform::setMessageHook(nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int width = -1;
        int leastWidth = 0;
        int textWidth = 0;
        int titleNeeds = 0;
        int screenWidth = 0;
        QString shown;
        QRect buttons;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            width = box->width();
            leastWidth = box->layout()->totalMinimumSize().width();
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                textWidth = label->width();
                shown = label->text();
            }
            if (auto* buttonBox = box->findChild<QWidget*>(QStringLiteral("qt_msgbox_buttonbox")))
                buttons = buttonBox->geometry();
            QFont bold = QApplication::font("QMdiSubWindowTitleBar");
            bold.setBold(true);
            const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
            titleNeeds = QFontMetrics(bold).horizontalAdvance(row.title) + 4 * bar;
            screenWidth = box->screen()->availableGeometry().width();
            box->done(QMessageBox::Ok);
        });
        platform::showMessage(nullptr, row.title, row.text, row.buttons, row.icon);
        ASSERT_GT(width, 0) << "no box shown";
        if (row.titleFits) {
            EXPECT_GE(width, titleNeeds);
        }
        EXPECT_LE(leastWidth, width) << "the box's contents squeezed below their least width";
        // The window manager's borders (a few pixels each side) lie on the screen too.
        EXPECT_LE(width + 2 * 4, screenWidth) << "the box's frame goes past the screen's edge";
        EXPECT_GE(width, textWidth);
        // The whole text is shown, a long name wrapped at places of no width.
        EXPECT_EQ(shown.remove(QChar(0x200B)), row.text);
        EXPECT_LE(buttons.right(), width);
        // Started for a screen of a given width: that is the screen it had.
        if (const QByteArray wanted = qgetenv("VELMORA_TEST_SCREEN_WIDTH"); !wanted.isEmpty()) {
            EXPECT_EQ(screenWidth, wanted.toInt());
        }
    }
    platform::setMessageHook([](const platform::MessageRequest& request) {
        ADD_FAILURE() << "unexpected message box: " << request.text.toStdString();
        return platform::MsgAnswer::Cancel;
    });
}

// The same boxes on screens of every common width: the toolkit lets a box grow to
// the whole of a narrow screen but to less of a wide one. Each runs in a test
// program of its own, started on a screen of that width.
TEST(MessageBox, WideEnoughForItsTitleOnScreensOfEveryWidth)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int screenWidth : {640, 1024, 1280, 1920, 3840}) {
        SCOPED_TRACE(screenWidth);
        const QString config = dir.filePath(QStringLiteral("screen%1.json").arg(screenWidth));
        {
            QFile file(config);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": %1, "height": 1000,
                                          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                           .arg(screenWidth)
                           .toUtf8());
        }
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        environment.insert(QStringLiteral("VELMORA_TEST_SCREEN_WIDTH"), QString::number(screenWidth));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=MessageBox.WideEnoughForItsTitle")});
        ASSERT_TRUE(run.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(run.readAll());
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
    }
}

// A title whose program part is empty (" : Page Setup v1.04") reaches the box with
// the program's name in front; every other title reaches it as it was given.
TEST(MessageBox, ATitleWithNoProgramPartNamesTheProgram)
{
    const QString program = QCoreApplication::applicationName();
    ASSERT_FALSE(program.isEmpty());
    const struct {
        QString given;
        QString shown;
    } rows[] = {
        {QStringLiteral(" : Page Setup v1.04"), program + QStringLiteral(" : Page Setup v1.04")},
        {QStringLiteral(": File Save v1.04"), program + QStringLiteral(" : File Save v1.04")},
        {QStringLiteral("Quarn : Page Setup v1.03.1"), QStringLiteral("Quarn : Page Setup v1.03.1")},
        {QStringLiteral(" Page Print v1.04 Vantix"), QStringLiteral(" Page Print v1.04 Vantix")},
        {QStringLiteral("Velmora: Saving as.."), QStringLiteral("Velmora: Saving as..")},
        {QString(), QString()},
    };
    QStringList seen;
    platform::setMessageHook([&](const platform::MessageRequest& request) {
        seen << request.title;
        return platform::MsgAnswer::Ok;
    });
    for (const auto& row : rows)
        platform::showMessage(nullptr, row.given, QStringLiteral("text"));
    platform::setMessageHook([](const platform::MessageRequest& request) {
        ADD_FAILURE() << "unexpected message box: " << request.text.toStdString();
        return platform::MsgAnswer::Cancel;
    });
    ASSERT_EQ(seen.size(), qsizetype(std::size(rows)));
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(seen[qsizetype(i)], rows[i].shown) << rows[i].given.toStdString();
}
