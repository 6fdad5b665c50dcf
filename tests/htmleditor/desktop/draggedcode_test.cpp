// Two of Lumbrae's windows on one desktop: markup holding server or template code
// dragged out of one window's design view and dropped into the other's page.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"
#include "tests/htmleditor/realpage.h"

#include "platform/core/textfile.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

using realpage::kWait;

struct Window {
    DhtmlEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;
};

class DraggedCodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::setMessageHook([this](const platform::MessageRequest& r) {
            messages.append(r);
            return platform::MsgAnswer::Cancel;
        });
        for (int i = 0; i < 2; ++i) {
            Window& w = windows[i];
            w.control = new DhtmlEditControl;
            w.form = std::make_unique<MainForm>(w.control, realpage::optionsIn(dir));
            w.form->setGeometry(10 + 505 * i, 30, 495, 420);
            w.form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.get()));
        }
    }

    void TearDown() override
    {
        platform::setMessageHook([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unexpected message box: " << r.title.toStdString() << ": " << r.text.toStdString();
            return platform::MsgAnswer::Cancel;
        });
        QApplication::clipboard()->clear();
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), bytes));
        return path;
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    static void open(Window& w, const QString& file)
    {
        QSignalSpy complete(w.control, &EditControl::DocumentComplete);
        QString path = file;
        w.form->DHTMLLoad2(path);
        while (w.control->CurrentDocumentPath().value != QFileInfo(file).absoluteFilePath() || !complete.count())
            ASSERT_TRUE(complete.wait(kWait));
    }

    // The view's pixel half way down the place `offset` letters into the first text of
    // `selector`.
    static QPoint placeOf(Window& w, const QString& selector, int offset)
    {
        const QVariantList box =
            realpage::evaluate(w.control,
                               QStringLiteral("(function(){var t=document.createTreeWalker(document.querySelector('%1'),4)"
                                              ".nextNode(),r=document.createRange();r.setStart(t,%2);r.setEnd(t,%2);"
                                              "var b=r.getClientRects()[0]||t.parentNode.getBoundingClientRect();"
                                              "return [b.left,b.top+b.height/2];})()")
                                   .arg(selector)
                                   .arg(offset))
                .toList();
        EXPECT_EQ(box.size(), 2);
        if (box.size() != 2)
            return {};
        const qreal zoom = w.control->edit()->view()->page()->zoomFactor();
        return QPoint(qRound(box[0].toDouble() * zoom), qRound(box[1].toDouble() * zoom));
    }

    // Presses the mouse at `from` in `source`'s page, drags the selection there out and
    // lets go at `to` in `target`'s page; true once `dropped` holds.
    static bool drag(Window& source, const QPoint& from, Window& target, const QPoint& to,
                     const std::function<bool()>& dropped)
    {
        QWebEngineView* view = source.control->edit()->view();
        QWebEngineView* into = target.control->edit()->view();
        QTimer carry;
        carry.setInterval(20);
        QObject::connect(&carry, &QTimer::timeout, [&] {
            if (!view->findChild<QDrag*>())
                return;
            carry.stop();
            QWindow* window = into->window()->windowHandle();
            const QPoint at = into->mapTo(into->window(), to);
            QTest::mouseMove(window, at + QPoint(-6, 0));
            QTest::mouseMove(window, at + QPoint(-3, 0));
            QTest::mouseMove(window, at);
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
        });
        // On a busy machine the page may take the mouse only once it is drawn.
        for (int tries = 0; tries < 10 && !dropped(); ++tries) {
            QWidget* press = view->focusProxy();
            carry.start();
            QTest::mousePress(press, Qt::LeftButton, Qt::NoModifier, from);
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(press, from + QPoint(8 * step, 4 * step));
            if (!QTest::qWaitFor(dropped, 5000 * testenv::kSlowdown)) {
                carry.stop();
                QTest::mouseRelease(press, Qt::LeftButton, Qt::NoModifier, from + QPoint(32, 16));
            }
        }
        return dropped();
    }

    QAction* save(Window& w) { return w.form->findChild<QAction*>(QStringLiteral("FileSave")); }

    QTemporaryDir dir;
    Window windows[2];
    QList<platform::MessageRequest> messages;
};

// Markup holding code dragged from one template's page into another's: the drag held
// the placeholders the first page's engine was given for its code, and the second
// page's Save wrote its own code of those numbers in their place. The drag carries
// the code, as a copy does, and the drop takes it in as a paste: Save writes the code
// as dragged, and the rest of the page as read.
TEST_F(DraggedCodeTest, CodeDraggedFromOnePageIntoAnotherIsWrittenAsDragged)
{
    struct Case {
        const char* name;
        const char* from;
        const char* into;
        const char* dragged;  // what the saved page holds where it was dropped
    };
    const Case cases[] = {
        {"page.php",
         "<html><body>\n<p id=\"g\">Hello <?php echo $name; ?> see <a href=\"<?= $home ?>\">home</a> now</p>\n</body></html>\n",
         "<html><body>\n<p>Top <?php $a = 1; ?> and <b title=\"<?= $b ?>\">bold</b></p>\n<p id=\"t\">Drop here</p>\n"
         "</body></html>\n",
         "<?php echo $name; ?> see <a href=\"<?= $home ?>\">home</a>"},
        {"page.html.j2",
         "<html><body>\n<p id=\"g\">Hello {{ greeting }} see <a href=\"{{ url_for('home') }}\">home</a> now</p>\n"
         "</body></html>\n",
         "<html><body>\n<p>{{ first }} and <a href=\"{{ second }}\">x</a></p>\n<p id=\"t\">Drop here</p>\n</body></html>\n",
         "{{ greeting }} see <a href=\"{{ url_for('home') }}\">home</a>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString from = write(QStringLiteral("from-") + QLatin1String(c.name), c.from);
        const QString into = write(QStringLiteral("into-") + QLatin1String(c.name), c.into);
        open(windows[0], from);
        open(windows[1], into);
        // From "Hello" to the link's end, the code between them and in the link's address.
        realpage::evaluate(windows[0].control,
                           QStringLiteral("(function(){var p=document.querySelector('#g'),r=document.createRange();"
                                          "r.setStart(p.firstChild,6);r.setEndAfter(p.querySelector('a'));"
                                          "var s=getSelection();s.removeAllRanges();s.addRange(r);})()"));
        const QPoint from_at = placeOf(windows[0], QStringLiteral("#g a"), 2);
        const QPoint into_at = placeOf(windows[1], QStringLiteral("#t"), 5);
        const auto dropped = [&] {
            return realpage::evaluate(windows[1].control, QStringLiteral("document.querySelectorAll('#t a').length")).toInt() == 1;
        };
        ASSERT_TRUE(drag(windows[0], from_at, windows[1], into_at, dropped)) << "nothing was dropped: "
                                                                               << realpage::body(windows[1].control).toStdString();
        save(windows[1])->trigger();
        const QByteArray saved = read(into);
        const QByteArray page(c.into);
        const qsizetype at = page.indexOf("Drop ") + 5;
        EXPECT_TRUE(saved.startsWith(page.left(at))) << saved.toStdString();
        EXPECT_TRUE(saved.endsWith(page.mid(at))) << saved.toStdString();
        EXPECT_EQ(saved.mid(at, saved.size() - page.size()), c.dragged) << saved.toStdString();
        // Unedited since, the next Save changes nothing.
        save(windows[1])->trigger();
        EXPECT_EQ(read(into), saved) << "cmp";
        // The page dragged from is as read.
        save(windows[0])->trigger();
        EXPECT_EQ(read(from), QByteArray(c.from)) << "cmp";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// Code moved by the mouse inside its own page stays the page's: the engine drops its own
// placeholders, and Save writes the code once, where it was let go.
TEST_F(DraggedCodeTest, CodeMovedWithinItsPageIsWrittenOnceWhereItWasDropped)
{
    const QByteArray page = "<html><body>\n<p id=\"g\">Go <a href=\"<%= Url.Action(\"Index\", \"Orders\") %>\">orders</a> now</p>\n"
                            "<p id=\"t\">Drop here</p>\n</body></html>\n";
    const QString file = write(QStringLiteral("orders.aspx"), page);
    open(windows[0], file);
    realpage::evaluate(windows[0].control,
                       QStringLiteral("(function(){var r=document.createRange();r.selectNode(document.querySelector('#g a'));"
                                      "var s=getSelection();s.removeAllRanges();s.addRange(r);})()"));
    const QPoint from = placeOf(windows[0], QStringLiteral("#g a"), 2);
    const QPoint into = placeOf(windows[0], QStringLiteral("#t"), 5);
    const auto dropped = [&] {
        return realpage::evaluate(windows[0].control, QStringLiteral("document.querySelectorAll('#t a').length")).toInt() == 1;
    };
    ASSERT_TRUE(drag(windows[0], from, windows[0], into, dropped)) << realpage::body(windows[0].control).toStdString();
    save(windows[0])->trigger();
    const QByteArray saved = read(file);
    EXPECT_EQ(saved.count("<a href=\"<%= Url.Action(\"Index\", \"Orders\") %>\">orders</a>"), 1) << saved.toStdString();
    // The blanks beside the moved link are the engine's, as after a paste.
    EXPECT_TRUE(saved.contains("<p id=\"t\">Drop <a href=\"<%= Url.Action(")
                || saved.contains("<p id=\"t\">Drop&nbsp;<a href=\"<%= Url.Action("))
        << saved.toStdString();
    EXPECT_TRUE(saved.startsWith("<html><body>\n<p id=\"g\">Go ")) << saved.toStdString();
    // Undo takes the drop back, then the delete: the link is in its place again.
    windows[0].form->mnuditUndo_Click();
    EXPECT_EQ(realpage::evaluate(windows[0].control, QStringLiteral("document.querySelectorAll('#t a').length")).toInt(), 0)
        << realpage::body(windows[0].control).toStdString();
    windows[0].form->mnuditUndo_Click();
    EXPECT_EQ(realpage::evaluate(windows[0].control, QStringLiteral("document.querySelectorAll('#g a').length")).toInt(), 1)
        << realpage::body(windows[0].control).toStdString();
    save(windows[0])->trigger();
    EXPECT_EQ(read(file), page) << "cmp";
    EXPECT_TRUE(saved.endsWith("here</p>\n</body></html>\n")) << saved.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

} // namespace
