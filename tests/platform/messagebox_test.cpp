#include "platform/widgets/messagebox.h"
#include "platform/widgets/plaintext.h"

#include <QApplication>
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
// A long text still sets the width, and a title longer than the screen does not
// make the box leave it.
TEST(MessageBox, WideEnoughForItsTitle)
{
    struct Row {
        const char* name;
        QString title;
        QString text;
    };
    const Row rows[] = {
        {"short text, program title", QStringLiteral("Quarn Pad"), QStringLiteral("5 items replaced")},
        {"short text, longer title", QStringLiteral("Saving File v1.04.6 Vantix"), QStringLiteral("1 item replaced")},
        {"long text, short title", QStringLiteral("Pad"),
         QStringLiteral("/home/someone/a rather long folder name/and a file name too.txt could not be saved.")},
        {"title longer than the screen", QString(400, u'W'), QStringLiteral("x")},
    };
    platform::setMessageHook(nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int width = -1;
        int textWidth = 0;
        int titleNeeds = 0;
        int screenWidth = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            width = box->width();
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                textWidth = label->width();
            QFont bold = QApplication::font("QMdiSubWindowTitleBar");
            bold.setBold(true);
            const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
            titleNeeds = QFontMetrics(bold).horizontalAdvance(row.title) + 4 * bar;
            screenWidth = box->screen()->availableGeometry().width();
            box->done(QMessageBox::Ok);
        });
        platform::showMessage(nullptr, row.title, row.text, platform::MsgButtons::Ok);
        ASSERT_GT(width, 0) << "no box shown";
        EXPECT_GE(width, std::min(titleNeeds, screenWidth * 9 / 10));
        EXPECT_LE(width, screenWidth);
        EXPECT_GE(width, textWidth);
    }
    platform::setMessageHook([](const platform::MessageRequest& request) {
        ADD_FAILURE() << "unexpected message box: " << request.text.toStdString();
        return platform::MsgAnswer::Cancel;
    });
}
