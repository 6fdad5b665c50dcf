// A save through the window writes the sheet's bytes as read with only the user's
// change put in: the expected files are the originals with that span replaced by hand.
#include "stylesheet/frmstylumenor.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct Window {
    frmStylumenor w;
    QListWidget* list = w.findChild<QListWidget*>(QStringLiteral("lsvClasses"));
    explicit Window(const QString& path)
    {
        w.show();
        w.openDialog = [path](QWidget*) { return path; };
        w.findChild<QAction*>(QStringLiteral("mnuOpen"))->trigger();
    }
    void type(const QString& key, const QString& text)
    {
        QWidget* f = w.findChild<QWidget*>(StyleSheetModel::fieldName(StyleSheetModel::propertyIndex(key)));
        auto* edit = qobject_cast<QLineEdit*>(f);
        if (!edit)
            edit = qobject_cast<QComboBox*>(f)->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void save() { w.findChild<QAction*>(QStringLiteral("mnuSave"))->trigger(); }
};

// A comment inside a selector list, before one of its names, stays in the file when a
// name of the list is given a value of its own, removed or renamed.
TEST(SplicedSave, CommentInsideSelectorListIsKept)
{
    const QByteArray sheet = "h1, /* x */ h2, h3 { color: red }\n.k { margin: 0 }\n";
    platform::setMessageHook([](const platform::MessageRequest& r) {
        return r.text.startsWith(QStringLiteral("Are you sure")) ? platform::MsgAnswer::Yes : platform::MsgAnswer::No;
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.css"));
    const auto row = [](Window& w, const QString& name) {
        for (int r = 0; r < w.list->count(); ++r)
            if (w.list->item(r)->text() == name)
                return r;
        return -1;
    };
    {
        writeBytes(path, sheet);
        Window window(path);
        window.list->setCurrentRow(row(window, QStringLiteral("h2")));
        window.type(QStringLiteral("color"), QStringLiteral("blue"));
        window.list->setCurrentRow(row(window, QStringLiteral(".k")));
        window.save();
        EXPECT_EQ(fileBytes(path).toStdString(),
                  "h1 { color: red }\n/* x */\nh2\n\t{\n\t\tcolor: blue\n\t}\nh3\n\t{\n\t\tcolor: red\n\t}\n"
                  ".k { margin: 0 }\n");
    }
    {
        writeBytes(path, sheet);
        Window window(path);
        window.list->setCurrentRow(row(window, QStringLiteral("h2")));
        window.w.findChild<QAction*>(QStringLiteral("mnuRemove"))->trigger();
        window.save();
        EXPECT_EQ(fileBytes(path).toStdString(), "/* x */ h1, h3 { color: red }\n.k { margin: 0 }\n");
    }
    {
        writeBytes(path, sheet);
        Window window(path);
        window.list->item(row(window, QStringLiteral("h1")))->setText(QStringLiteral("h4"));
        window.save();
        EXPECT_EQ(fileBytes(path).toStdString(), "h4, /* x */ h2, h3 { color: red }\n.k { margin: 0 }\n");
    }
}

// The last rule of a sheet that ends without a line end, removed, goes with its line:
// the sheet still ends without one, and a class added in its place follows the rule
// before it on the next line, not after a blank one.
TEST(SplicedSave, LastRuleWithoutAFinalLineEndRemoved)
{
    platform::setMessageHook([](const platform::MessageRequest& r) {
        return r.text.startsWith(QStringLiteral("Are you sure")) ? platform::MsgAnswer::Yes : platform::MsgAnswer::No;
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.css"));
    for (const QByteArray end : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
        const QByteArray sheet = ".a { color: red }" + end + ".g{color:#333}";
        {
            writeBytes(path, sheet);
            Window window(path);
            window.list->setCurrentRow(1);
            window.w.findChild<QAction*>(QStringLiteral("mnuRemove"))->trigger();
            window.save();
            EXPECT_EQ(fileBytes(path).toStdString(), ".a { color: red }");
        }
        {
            writeBytes(path, sheet);
            Window window(path);
            window.list->setCurrentRow(1);
            window.w.findChild<QAction*>(QStringLiteral("mnuRemove"))->trigger();
            window.w.findChild<QAction*>(QStringLiteral("mnuAdd"))->trigger();
            window.list->currentItem()->setText(QStringLiteral(".g"));
            window.type(QStringLiteral("color"), QStringLiteral("red"));
            window.list->setCurrentRow(0);
            window.save();
            QByteArray added = ".g" + end + "\t{" + end + "\t\tcolor: red; " + end + "\t}";
            EXPECT_EQ(fileBytes(path).toStdString(), (".a { color: red }" + end + added).toStdString());
        }
    }
}

} // namespace
