// Documentation pages of installed packages made into server pages and templates (code
// put into their text and attributes, CR LF line ends, a byte-order mark), edited the way
// an author does: type, Undo, Save, Save As, Save again, open again. The file keeps its
// bytes wherever the author did not edit, and what the window shows is what Save wrote.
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

class SaveAsDialogs : public platform::FileDialogs {
public:
    explicit SaveAsDialogs(QStringList& answers) : answers_(answers) {}
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest&) override { return next(); }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest&) override { return next(); }

private:
    std::optional<platform::FileChoice> next()
    {
        if (answers_.isEmpty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return std::nullopt;
        }
        platform::FileChoice choice;
        choice.path = answers_.takeFirst();
        return choice;
    }
    QStringList& answers_;
};

class FreshPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        MainForm::Options options = realpage::optionsIn(dir);
        options.dialogs = std::make_unique<SaveAsDialogs>(saveAnswers);
        control = new DhtmlEditControl;
        form = std::make_unique<MainForm>(control, std::move(options));
        form->resize(760, 560);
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

    QString pageText() { return realpage::evaluate(control, QStringLiteral("document.body.innerText")).toString(); }

    // Clicks into the element `selector` and types `word` after its first text's
    // `offset` letters, waiting until the page holds it.
    void typeAt(const QString& selector, int offset, const QString& word)
    {
        const QVariantList box =
            realpage::evaluate(control, QStringLiteral("(function(){var e=document.querySelector('%1');"
                                                       "e.scrollIntoView();var r=e.getBoundingClientRect();"
                                                       "return [r.left+3,r.top+Math.min(r.height/2,8)];})()")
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
        // No click still on its way moves the caret once it is put. (Some rows' element
        // holds no text: the keys go where the engine puts a caret there.)
        testenv::PageTyping typing(control->edit()->view());
        ASSERT_TRUE(typing.settle()) << typing.why().toStdString();
        realpage::select(control, selector, offset, offset);
        const qsizetype before = pageText().count(word);
        QTest::keyClicks(control->edit()->view()->focusProxy(), word);
        QSignalSpy changed(control, &EditControl::DisplayChanged);
        while (pageText().count(word) == before)
            ASSERT_TRUE(changed.wait(kWait)) << "the typing did not reach the page";
    }

    QAction* item(const QString& name) { return form->findChild<QAction*>(name); }

    QTemporaryDir dir;
    QStringList saveAnswers;
    DhtmlEditControl* control = nullptr;
    std::unique_ptr<MainForm> form;
    QList<platform::MessageRequest> messages;
};

QByteArray fileBytes(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `page` with `code` put after the first `after` and `attribute` (a whole attribute with
// code in its value) into the first `<tag`.
QByteArray withCode(QByteArray page, const QByteArray& after, const QByteArray& code, const QByteArray& tag,
                    const QByteArray& attribute)
{
    const qsizetype at = page.indexOf(after);
    if (at >= 0)
        page.insert(at + after.size(), code);
    const qsizetype t = page.indexOf("<" + tag);
    if (t >= 0)
        page.insert(t + 1 + tag.size(), " " + attribute);
    return page;
}

// The file `saved` is `original` with `word` typed into it, and nothing else changed.
::testing::AssertionResult onlyTyped(const QByteArray& saved, const QByteArray& original, const QByteArray& word)
{
    qsizetype head = 0;
    while (head < saved.size() && head < original.size() && saved[head] == original[head])
        ++head;
    qsizetype tail = 0;
    while (tail < saved.size() - head && tail < original.size() - head
           && saved[saved.size() - 1 - tail] == original[original.size() - 1 - tail])
        ++tail;
    const QByteArray put = saved.mid(head, saved.size() - head - tail);
    const QByteArray taken = original.mid(head, original.size() - head - tail);
    if (taken.isEmpty() && put == word)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at byte " << head << " the file has \"" << put.toStdString()
                                         << "\" where it read \"" << taken.toStdString() << "\"";
}

// Where `saved` and `expected` part, and what each holds there.
std::string difference(const QByteArray& saved, const QByteArray& expected)
{
    qsizetype at = 0;
    while (at < saved.size() && at < expected.size() && saved[at] == expected[at])
        ++at;
    return "at byte " + std::to_string(at) + " the file has \"" + saved.mid(at - 20, 60).toStdString()
           + "\" where \"" + expected.mid(at - 20, 60).toStdString() + "\" was expected";
}

// Type, Undo, Save: the file as read. Type, Save As another name, Save again: only the
// typing differs, and the page opened again from that file shows what the window showed.
TEST_F(FreshPagesTest, RealPagesWithCodeKeepTheirBytesThroughTypingUndoSaveAndSaveAs)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct Row {
        const char* name;
        const char* source;
        QByteArray code, after, tag, attribute;
        bool crlf, bom;
        const char* selector;
    };
    const Row rows[] = {
        {"mdb.php", "/usr/share/doc/lmdb-doc/html/group__mdb.html", "<?php echo $intro; ?>", "<body>", "div",
         "data-x=\"<?= $a['b'] ?>\"", true, true, "div.textblock p"},
        {"url.html.j2", "/usr/share/doc/nodejs/api/url.html", "{% if user %}{{ user.name }}{% endif %}", "<body",
         "a", "data-y=\"{{ href|e }}\"", false, false, "#apicontent p"},
        {"annotated.asp", "/usr/share/doc/lmdb-doc/html/annotated.html", "<% Response.Write(\"a & b\") %>",
         "<title>", "td", "title='<%= t(\"x\") %>'", true, false, "div.textblock"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray original = fileBytes(row.source);
        ASSERT_FALSE(original.isEmpty()) << row.source;
        original = withCode(original, row.after, row.code, row.tag, row.attribute);
        if (row.crlf)
            original.replace("\r\n", "\n").replace("\n", "\r\n");
        if (row.bom)
            original.prepend("\xef\xbb\xbf");
        const QString page = write(QLatin1String(row.name), original);
        open(page);
        ASSERT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
        const QString shownAsRead = pageText();

        typeAt(QLatin1String(row.selector), 1, QStringLiteral("Kq"));
        form->mnuditUndo_Click();
        EXPECT_EQ(pageText(), shownAsRead);
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(page), original) << "cmp after an edit taken back";

        typeAt(QLatin1String(row.selector), 1, QStringLiteral("Kq"));
        const QString other = dir.filePath(QStringLiteral("copy-") + QLatin1String(row.name));
        saveAnswers = {other};
        item(QStringLiteral("FileSaveAs"))->trigger();
        EXPECT_TRUE(saveAnswers.isEmpty());
        EXPECT_TRUE(onlyTyped(read(other), original, "Kq"));
        EXPECT_EQ(read(page), original) << "Save As wrote the page it came from";
        const QByteArray savedAs = read(other);
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(other), savedAs) << "cmp";
        const QString shown = pageText();
        open(other);
        EXPECT_EQ(pageText(), shown);
        item(QStringLiteral("FileSave"))->trigger();
        EXPECT_EQ(read(other), savedAs) << "cmp";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

// Typing and deleting right beside code in the text, saving between, then Undo back to
// the page as read and Save: each file differs from the one read only where the keys went.
TEST_F(FreshPagesTest, TypingBesideCodeInTheTextChangesOnlyTheTyping)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QByteArray original = fileBytes("/usr/share/doc/lmdb-doc/html/files.html");
    ASSERT_FALSE(original.isEmpty());
    const QByteArray para = "<p id=\"c\">Price: <?= $price ?> EUR {{ unit }}</p>\n";
    original.insert(original.indexOf("<div class=\"contents\">"), para);
    original.replace("\r\n", "\n").replace("\n", "\r\n");
    const QString page = write(QStringLiteral("files.php"), original);
    open(page);
    // The caret right after the code: the first text after it.
    const auto caretAfterCode = [this] {
        realpage::evaluate(control, QStringLiteral("(function(){var p=document.querySelector('#c'),t=p.childNodes[2];"
                                                   "var r=document.createRange();r.setStart(t,0);r.collapse(true);"
                                                   "var s=getSelection();s.removeAllRanges();s.addRange(r);})()"));
    };
    typeAt(QStringLiteral("#c"), 0, QStringLiteral("W"));
    caretAfterCode();
    QTest::keyClicks(control->edit()->view()->focusProxy(), QStringLiteral("Kq"));
    QSignalSpy changed(control, &EditControl::DisplayChanged);
    // The space after the code stands where "Price: " already put one, and the code shows
    // as nothing: the caret after it is the caret before it, and the engine drops the
    // space it no longer needs. The window shows "Price: KqEUR", as the file does.
    while (!pageText().contains(QStringLiteral("KqEUR")))
        ASSERT_TRUE(changed.wait(kWait)) << pageText().toStdString();
    item(QStringLiteral("FileSave"))->trigger();
    QByteArray expected = original;
    expected.replace("Price: <?= $price ?> EUR", "WPrice: Kq<?= $price ?>EUR");
    EXPECT_EQ(read(page), expected) << difference(read(page), expected);
    // Backspace takes back the letter before the caret, and only that: the engine took
    // the code after it along.
    QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_Backspace);
    while (pageText().contains(QStringLiteral("KqEUR")))
        ASSERT_TRUE(changed.wait(kWait)) << pageText().toStdString();
    item(QStringLiteral("FileSave"))->trigger();
    expected.replace("Kq<?=", "K<?=");
    EXPECT_EQ(read(page), expected) << difference(read(page), expected);
    // Delete takes the letter after the code, and only that.
    QTest::keyClick(control->edit()->view()->focusProxy(), Qt::Key_Delete);
    while (pageText().contains(QStringLiteral("KEUR")))
        ASSERT_TRUE(changed.wait(kWait)) << pageText().toStdString();
    item(QStringLiteral("FileSave"))->trigger();
    expected.replace("?>EUR", "?>UR");
    EXPECT_EQ(read(page), expected) << difference(read(page), expected);
    // Undo all the way back: the page as read.
    for (int i = 0; i < 6 && read(page) != original; ++i) {
        form->mnuditUndo_Click();
        item(QStringLiteral("FileSave"))->trigger();
    }
    EXPECT_EQ(read(page), original) << difference(read(page), original);
    EXPECT_TRUE(messages.isEmpty()) << messages.first().text.toStdString();
}

} // namespace
