// A page put back from a restore point, or opened again, then saved: what the user did
// not edit is written as the file was read, through every later save.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"
#include "tests/htmleditor/realpage.h"
#include "tests/support/clicktaken.h"
#include "tests/support/pagetyping.h"

#include "platform/core/textfile.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using realpage::kWait;

class RestoreSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        control = new DhtmlEditControl;
        form = std::make_unique<MainForm>(control, realpage::optionsIn(dir));
        form->resize(700, 520);
        platform::setMessageHook([this](const platform::MessageRequest& r) {
            messages.append(r);
            return platform::MsgAnswer::Cancel;
        });
    }

    void TearDown() override
    {
        platform::setMessageHook([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unexpected message box: " << r.title.toStdString() << ": " << r.text.toStdString();
            return platform::MsgAnswer::Cancel;
        });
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

    void open(const QString& file)
    {
        QSignalSpy complete(control, &EditControl::DocumentComplete);
        QString path = file;
        form->DHTMLLoad2(path);
        while (control->CurrentDocumentPath().value != QFileInfo(file).absoluteFilePath() || !complete.count())
            ASSERT_TRUE(complete.wait(kWait));
    }

    // Clicks into `selector`, puts the caret after its first text's `offset` letters and
    // types `word`, waiting until the page holds it.
    void typeAt(const QString& selector, int offset, const QString& word)
    {
        const QVariantList box =
            realpage::evaluate(control, QStringLiteral("(function(){var r=document.querySelector('%1')"
                                                       ".getBoundingClientRect();return [r.left+3,r.top+r.height/2];})()")
                                            .arg(selector))
                .toList();
        ASSERT_EQ(box.size(), 2);
        const qreal zoom = control->edit()->view()->page()->zoomFactor();
        const QPoint at(qRound(box[0].toDouble() * zoom), qRound(box[1].toDouble() * zoom));
        QSignalSpy clicked(control, &EditControl::onclick);
        ASSERT_TRUE(testenv::clickUntilTaken(clicked, [&] {
            QWidget* target = control->edit()->view()->focusProxy();
            if (target)
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
            return target != nullptr;
        }));
        // No click still on its way moves the caret once it is put; each key lands after the last.
        testenv::PageTyping typing(control->edit()->view());
        ASSERT_TRUE(typing.settle()) << typing.why().toStdString();
        ASSERT_TRUE(typing.typeAtCaretPlace(testenv::CaretPlace::atOffset(selector, offset), word)) << typing.why().toStdString();
        QSignalSpy changed(control, &EditControl::DisplayChanged);
        while (!realpage::evaluate(control, QStringLiteral("document.body.textContent")).toString().contains(word))
            ASSERT_TRUE(changed.wait(kWait)) << "the typing did not reach the page";
    }

    void save() { form->findChild<QAction*>(QStringLiteral("FileSave"))->trigger(); }

    QTemporaryDir dir;
    DhtmlEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;
    QList<platform::MessageRequest> messages;
};

// Type, save, put the restore point back, save unedited (the file as read), type
// again and save (only the typing changes), open the page again and save twice
// (nothing changes): over pages whose bytes the engine would spell otherwise.
TEST_F(RestoreSaveTest, APageRestoredOrOpenedAgainSavesAsReadWhereNotEdited)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct Row {
        const char* name;
        QByteArray page;
        // The text the typing goes after, at the start of the paragraph #p. (Typing beside
        // a no-break space has the engine make it a plain one.)
        const char* typedAfter;
    };
    const Row rows[] = {
        {"kept.php",
         "<?php require 'head.php'; ?>\r\n<html>\r\n<head><title>Caf\xc3\xa9 &amp; more</title></head>\r\n<BODY bgcolor=#ffffff>\r\n"
         "<p id=\"p\">First&nbsp;words &copy 2001 <a href=\"<?= $url ?>\">link</a><br />\r\n"
         "<P>Second <?php echo $x && $y; ?> line\r\n<table><tr><td>cell&eacute;</td></tr></table>\r\n"
         "</BODY>\r\n</html>\r\n",
         "Firs"},
        {"kept.html.j2",
         "\xef\xbb\xbf<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>{{ title }}</title></head>\n<body>\n"
         "<p id=\"p\">One\xc2\xa0two {% if a < b %}three{% endif %}</p>\n<ul><li>four\n<li>five</ul>\n"
         "<p>{{ tail|safe }}</p>\n</body>\n</html>",
         "On"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString page = write(QLatin1String(row.name), row.page);
        open(page);
        const QByteArray typedAt = QByteArray(row.typedAfter);
        const qsizetype at = row.page.indexOf("id=\"p\">" + typedAt) + 7 + typedAt.size();
        typeAt(QStringLiteral("#p"), int(typedAt.size()), QStringLiteral("XY"));
        save();
        EXPECT_EQ(read(page), QByteArray(row.page).insert(at, "XY")) << "cmp";

        // The restore point made when the page was read (Edit > Restore): the file as it was.
        QAction* point = nullptr;
        for (int i = 1; i <= 20 && !point; ++i) {
            QAction* a = form->findChild<QAction*>(QStringLiteral("undoSub(%1)").arg(i));
            if (a && a->isVisible() && a->text().endsWith(QLatin1Char('[') + QLatin1String(row.name) + QLatin1Char(']')))
                point = a;
        }
        ASSERT_NE(point, nullptr) << "no restore point of the page";
        point->trigger();
        EXPECT_EQ(read(page), row.page) << "cmp";
        save();
        EXPECT_EQ(read(page), row.page) << "cmp";
        typeAt(QStringLiteral("#p"), int(typedAt.size()), QStringLiteral("ZW"));
        save();
        const QByteArray edited = QByteArray(row.page).insert(at, "ZW");
        EXPECT_EQ(read(page), edited) << "cmp";
        save();
        EXPECT_EQ(read(page), edited) << "cmp";

        open(page);
        save();
        EXPECT_EQ(read(page), edited) << "cmp";
        typeAt(QStringLiteral("#p"), int(typedAt.size()), QStringLiteral("Q"));
        save();
        EXPECT_EQ(read(page), QByteArray(edited).insert(at, "Q")) << "cmp";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

} // namespace
