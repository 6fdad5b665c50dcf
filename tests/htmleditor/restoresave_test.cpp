// A page put back from a restore point, or opened again, then saved: what the user did
// not edit is written as the file was read, through every later save.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"
#include "tests/htmleditor/realpage.h"
#include "tests/support/clicktaken.h"
#include "tests/support/pagetyping.h"

#include "codeview/frmcodeeditor.h"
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

#include <algorithm>
#include <memory>
#include <string>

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

    // The newest item of Edit > Restore that puts back the file `name`.
    QAction* newestPointOf(const QString& name) const
    {
        QAction* point = nullptr;
        for (int i = 1; i <= 20; ++i) {
            QAction* a = form->findChild<QAction*>(QStringLiteral("undoSub(%1)").arg(i));
            if (a && a->isVisible() && a->text().endsWith(QLatin1Char('[') + name + QLatin1Char(']')))
                point = a;
        }
        return point;
    }

    QString pageText() { return realpage::evaluate(control, QStringLiteral("document.body.textContent")).toString(); }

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

// Edit > Restore of the page's own restore point while the page holds typing: the point
// is written over the very file a save of the page writes, so saving first keeps
// nothing. Answered Yes to every question, the typing goes only after a question that
// said so; answered the careful way, the page keeps its typing and the file its bytes.
// Whatever else holds the page (its source window) or was saved before the typing.
TEST_F(RestoreSaveTest, RestoringThePagesOwnPointAsksBeforeItsTypingGoes)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QByteArray bytes = "<html><head><title>Own</title></head><body>\n<p id=\"p\">First words</p>\n</body></html>\n";
    enum class Before { Nothing, ASave, TheSourceWindow };
    const struct {
        const char* name;
        Before before;
    } states[] = {
        {"typed after it was opened", Before::Nothing},
        {"typed after a save", Before::ASave},
        {"typed while the source window holds the page", Before::TheSourceWindow},
    };
    for (const auto& state : states)
        for (const bool yes : {true, false}) {
            SCOPED_TRACE(std::string(state.name) + (yes ? ", Yes to every question" : ", the careful answers"));
            QStringList asked;
            platform::setMessageHook([&](const platform::MessageRequest& r) {
                asked.append(r.text);
                if (yes)
                    return r.buttons == platform::MsgButtons::OkCancel ? platform::MsgAnswer::Ok : platform::MsgAnswer::Yes;
                return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::No : platform::MsgAnswer::Cancel;
            });
            const QString page = write(QStringLiteral("own.html"), bytes);
            open(page);
            if (state.before == Before::ASave) {
                typeAt(QStringLiteral("#p"), 0, QStringLiteral("Kept"));
                save();
                ASSERT_TRUE(read(page).contains("KeptFirst")) << "cmp";
            } else if (state.before == Before::TheSourceWindow) {
                form->HTMLSource_Click();
                ASSERT_TRUE(form->codeEditor()->isVisible());
            }
            typeAt(QStringLiteral("#p"), 0, QStringLiteral("Typed"));
            const QByteArray saved = read(page);
            QAction* point = newestPointOf(QStringLiteral("own.html"));
            ASSERT_NE(point, nullptr) << "no restore point of the page";
            point->trigger();
            if (yes) {
                // The restore point is put back and shown: the typing is in neither, so
                // a question must have said that it goes.
                EXPECT_EQ(read(page), bytes) << "cmp: the restore point was not put back";
                EXPECT_TRUE(QTest::qWaitFor([&] { return !pageText().contains(QStringLiteral("Typed")); }, kWait))
                    << "the page shown is not the one put back";
                EXPECT_TRUE(std::any_of(asked.cbegin(), asked.cend(), [](const QString& question) {
                    return question.contains(QStringLiteral("is lost")) && !question.contains(QStringLiteral("save changes"));
                })) << "the typing went unasked; asked: " << asked.join(QStringLiteral(" | ")).toStdString();
            } else {
                EXPECT_FALSE(asked.isEmpty()) << "nothing was asked";
                EXPECT_TRUE(pageText().contains(QStringLiteral("Typed"))) << "the typing went";
                EXPECT_EQ(read(page), saved) << "cmp: the file was written";
            }
            form->codeEditor()->closeDroppingText();
            // The next state starts from a page with nothing typed.
            platform::setMessageHook([](const platform::MessageRequest&) { return platform::MsgAnswer::No; });
            open(page);
        }
    platform::setMessageHook([this](const platform::MessageRequest& r) {
        messages.append(r);
        return platform::MsgAnswer::Cancel;
    });
}

} // namespace
