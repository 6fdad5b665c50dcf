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
            QByteArray added = ".g" + end + "\t{" + end + "\t\tcolor: red;" + end + "\t}";
            EXPECT_EQ(fileBytes(path).toStdString(), (".a { color: red }" + end + added).toStdString());
        }
    }
}

} // namespace

// Two values of a rule written a declaration a line, changed in one go: the line ends
// and indents between them are the file's, not blanks, whatever the file's line ends;
// and a declaration moved keeps to that layout.
TEST(SplicedSave, LinesBetweenChangedValuesAreKept)
{
    platform::setMessageHook([](const platform::MessageRequest&) { return platform::MsgAnswer::No; });
    const QByteArray sheet = "div.page_header {\n\theight: 25px;\n\tpadding: 8px;\n\tfont-size: 150%;\n"
                             "\tfont-weight: bold;\n\tbackground-color: #d9d8d1;\n}\n\n"
                             "div.page_nav {\n\tpadding: 8px;\n}\n";
    struct Case {
        const char* lineEnd;
        const char* fields[2][2];
        const char* from[2];
        const char* to[2];
    };
    const Case cases[] = {
        {"\n", {{"fontsize", "120%"}, {"fontweight", "normal"}}, {"150%", "bold"}, {"120%", "normal"}},
        {"\r\n", {{"height", "30px"}, {"backgroundcolor", "#fff"}}, {"25px", "#d9d8d1"}, {"30px", "#fff"}},
        {"\r", {{"padding", "4px"}, {"fontweight", "900"}}, {"8px;\r\tfont-size", "bold"}, {"4px;\r\tfont-size", "900"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QByteArray(c.lineEnd).toHex().toStdString());
        QByteArray original = sheet;
        original.replace("\n", c.lineEnd);
        QByteArray expected = original;
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(expected.count(c.from[k]), 1);
            expected.replace(c.from[k], c.to[k]);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gitweb.css"));
        writeBytes(path, original);
        Window window(path);
        for (const auto& field : c.fields)
            window.type(QString::fromLatin1(field[0]), QString::fromLatin1(field[1]));
        window.save();
        EXPECT_EQ(fileBytes(path).toStdString(), expected.toStdString());
    }
    // A shorthand typed into moves after the longhand that follows it: each keeps a line
    // of its own, indented as the file has it.
    for (const char* lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(QByteArray(lineEnd).toHex().toStdString());
        QByteArray original = "div.x {\n\tcolor: red;\n\toverflow: hidden;\n\toverflow-x: auto\n}\n";
        QByteArray expected = "div.x {\n\tcolor: red;\n\toverflow-x: auto;\n\toverflow: scroll;\n}\n";
        original.replace("\n", lineEnd);
        expected.replace("\n", lineEnd);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("moved.css"));
        writeBytes(path, original);
        Window window(path);
        window.type(QStringLiteral("overflow"), QStringLiteral("scroll"));
        window.save();
        EXPECT_EQ(fileBytes(path).toStdString(), expected.toStdString());
    }
    platform::setMessageHook({});
}
