#include "platform/widgets/messagebox.h"
#include "platform/widgets/plaintext.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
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
