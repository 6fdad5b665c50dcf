// Generated sequences of what a user does in the picture editor's window: pen
// strokes, pastes left floating, typed text left in its box, the JPEG quality
// slider at any value, Copy, Save, Save As (cancelled or to a new bitmap), Paper
// Size, Undo right after a stroke, and closing and opening the file again. The
// model is the picture the user sees: the canvas at 100 with what floats on it
// put down. Whenever the slider reads 100 and nothing floats the window shows
// the model; after every Save the file decodes to it, Copy puts it on the
// clipboard, and closing hands it over.

#include "picture/editorcanvas.h"
#include "picture/form1.h"

#include "platform/core/folders.h"

#include "tests/imaging/picture_testutil.h"
#include "tests/picture/editorfakes.h"
#include "tests/support/property.h"
#include "tests/support/testenv.h"

#include <rapidcheck/state.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <ostream>

using namespace picture;
using platform::FileWriter::UsersName;

namespace {

QImage rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// The first pixel where two pictures differ, for the failure message.
std::string difference(const QImage& seen, const QImage& expected)
{
    if (seen.size() != expected.size())
        return "size " + std::to_string(seen.width()) + "x" + std::to_string(seen.height()) + " where "
               + std::to_string(expected.width()) + "x" + std::to_string(expected.height()) + " was expected";
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            if (seen.pixel(x, y) != expected.pixel(x, y)) {
                if (count++ == 0)
                    first = QPoint(x, y);
            }
    if (count == 0)
        return "the same";
    return std::to_string(count) + " pixels differ, first at " + std::to_string(first.x()) + ","
           + std::to_string(first.y());
}

struct Floating {
    QImage picture;
    QPoint at;
};

struct Typed {
    QString text;
    QPoint at;
};

struct Model {
    QImage picture;
    // The window's file (under the home folder) and what it holds.
    QString file;
    QImage saved;
    std::optional<Floating> paste;
    std::optional<Typed> typed;
    // The picture before the last command when that command was a stroke.
    std::optional<QImage> beforeStroke;
    int savedAs = 0;

    // What the user sees put down, as a command that writes puts it down: the
    // paste first, the text over it.
    [[nodiscard]] QImage seen() const
    {
        QImage out = picture.copy();
        QPainter painter(&out);
        if (paste)
            painter.drawImage(paste->at, paste->picture);
        painter.end();
        if (typed) {
            // The text as a box of its font shows it over the picture, at the box's place.
            QLineEdit box;
            box.setFrame(false);
            box.setFont(QFont(QStringLiteral("Tahoma"), 9));
            QPalette p = box.palette();
            p.setColor(QPalette::Base, Qt::transparent);
            p.setColor(QPalette::Text, QApplication::palette().color(QPalette::WindowText));
            box.setPalette(p);
            box.setText(typed->text);
            box.setReadOnly(true);
            box.resize(120, box.sizeHint().height());
            const QRect area = QRect(typed->at, box.size()).intersected(out.rect());
            QImage piece = out.copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            piece.setDotsPerMeterX(qRound(box.logicalDpiX() / 0.0254));
            piece.setDotsPerMeterY(qRound(box.logicalDpiY() / 0.0254));
            box.render(&piece, typed->at - area.topLeft(), QRegion(), QWidget::RenderFlags());
            QPainter onto(&out);
            onto.drawImage(area.topLeft(), piece);
        }
        return out;
    }
    void putDown()
    {
        picture = seen();
        paste.reset();
        typed.reset();
    }
};

struct Window {
    QTemporaryDir home;
    FakeHost host;
    FakeDialogs dialogs;
    std::unique_ptr<Form1> form;
    std::unique_ptr<testenv::MessageRecorder> messages;

    static QString temp(const QString& name) { return platform::Folders::suitePath("Temp/" + name); }
    void open(const QString& file)
    {
        form = std::make_unique<Form1>(host, dialogs);
        form->resize(900, 700);
        form->show();
        RC_ASSERT(form->openPicture(file));
    }
    QSlider* slider() const { return form->findChild<QSlider*>(QStringLiteral("Slider1")); }
    void trigger(const char* name)
    {
        QAction* action = form->findChild<QAction*>(QString::fromLatin1(name));
        RC_ASSERT(action != nullptr);
        action->trigger();
    }
    QImage view() const { return rgb(form->canvasWidget()->grab().toImage()); }
};

using Command = rc::state::Command<Model, Window>;

// After a command: with the slider at 100 and nothing floating, the window shows
// the picture.
void checkView(const Model& after, Window& w)
{
    RC_ASSERT(w.messages->shown.isEmpty());
    if (after.paste || after.typed || w.slider()->value() != 100)
        return;
    const QImage seen = w.view();
    RC_ASSERT_FALSE(seen.size() != after.picture.size());
    if (seen != after.picture)
        RC_FAIL("the window shows another picture than the user made: " + difference(seen, after.picture));
}

struct Stroke : Command {
    int x = 0;
    explicit Stroke(const Model& m) : x(*rc::gen::inRange(0, m.picture.width())) {}
    void apply(Model& m) const override
    {
        m.putDown();
        const QImage before = m.picture.copy();
        QPainter painter(&m.picture);
        painter.setPen(QPen(QApplication::palette().color(QPalette::WindowText), 1, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.drawLine(QPoint(x, 10), QPoint(x, 60));
        painter.end();
        m.beforeStroke = before;
    }
    void run(const Model& m, Window& w) const override
    {
        w.form->Toolbar1_ButtonClick(QStringLiteral("k1"));
        w.form->Picture1_MouseDown(1, Qt::NoModifier, {x, 10});
        w.form->Picture1_MouseMove(Qt::LeftButton, Qt::NoModifier, {x, 60});
        w.form->Picture1_MouseUp(1, Qt::NoModifier, {x, 60});
        Model after = m;
        apply(after);
        checkView(after, w);
    }
    void show(std::ostream& os) const override { os << "stroke at x " << x; }
};

struct Paste : Command {
    int width = 10, height = 10, grey = 0;
    Paste()
        : width(*rc::gen::inRange(10, 60)), height(*rc::gen::inRange(10, 60)), grey(*rc::gen::inRange(0, 256))
    {
    }
    QImage picture() const
    {
        QImage p(width, height, QImage::Format_RGB32);
        p.fill(qRgb(grey, 255 - grey, grey / 2));
        return p;
    }
    void apply(Model& m) const override
    {
        // A paste puts down the one floating before it, as the user saw it.
        if (m.paste) {
            QPainter painter(&m.picture);
            painter.drawImage(m.paste->at, m.paste->picture);
        }
        m.paste = Floating{picture(), QPoint(2, 2)};
        m.beforeStroke.reset();
    }
    void run(const Model& m, Window& w) const override
    {
        QApplication::clipboard()->setImage(picture());
        w.trigger("mnuEditPaste");
        Model after = m;
        apply(after);
        checkView(after, w);
    }
    void show(std::ostream& os) const override { os << "paste " << width << "x" << height << " left floating"; }
};

struct Type : Command {
    QPoint at;
    QString text;
    explicit Type(const Model& m)
        : at(*rc::gen::inRange(1, m.picture.width() - 40), *rc::gen::inRange(1, m.picture.height() - 30)),
          text(*rc::gen::element(QStringLiteral("HELLO WORLD"), QStringLiteral("Hi"), QStringLiteral("XX")))
    {
    }
    void apply(Model& m) const override
    {
        // The press that places the box puts down what floats.
        m.putDown();
        m.typed = Typed{text, at};
        m.beforeStroke.reset();
    }
    void run(const Model& m, Window& w) const override
    {
        w.form->Toolbar1_ButtonClick(QStringLiteral("k12"));
        w.form->Picture1_MouseDown(1, Qt::NoModifier, at);
        w.form->Picture1_MouseMove(Qt::LeftButton, Qt::NoModifier, at + QPoint(120, 14));
        w.form->Picture1_MouseUp(1, Qt::NoModifier, at + QPoint(120, 14));
        auto* box = w.form->findChild<QLineEdit*>(QStringLiteral("Text1"));
        RC_ASSERT(box != nullptr && box->isVisible());
        QTest::keyClicks(box, text);
        if (box->text() != text)
            RC_FAIL("the text box holds \"" + box->text().toStdString() + "\"");
        Model after = m;
        apply(after);
        checkView(after, w);
    }
    void show(std::ostream& os) const override
    {
        os << "text tool at " << at.x() << "," << at.y() << ", typed \"" << text.toStdString() << "\"";
    }
};

struct Slider : Command {
    int value = 100;
    // Mostly below 100, where the canvas shows the JPEG look: the commands after
    // such a move are where a preview could be taken for the picture.
    Slider()
        : value(*rc::gen::weightedOneOf<int>({{3, rc::gen::inRange(0, 100)}, {1, rc::gen::just(100)}}))
    {
    }
    void apply(Model& m) const override { m.beforeStroke.reset(); }
    void run(const Model& m, Window& w) const override
    {
        w.slider()->setValue(value);
        checkView(m, w);
    }
    void show(std::ostream& os) const override { os << "slider to " << value; }
};

struct Copy : Command {
    void apply(Model& m) const override
    {
        // With a paste floating Copy takes the paste; else typed text is put
        // down, and the picture copied.
        if (!m.paste)
            m.putDown();
        m.beforeStroke.reset();
    }
    void run(const Model& m, Window& w) const override
    {
        w.trigger("mnuEditCopy");
        Model after = m;
        apply(after);
        const QImage expected = after.paste ? after.paste->picture : after.picture;
        const QImage copied = rgb(QApplication::clipboard()->image());
        if (copied != expected)
            RC_FAIL("the clipboard holds another picture than the user sees: " + difference(copied, expected));
        checkView(after, w);
    }
    void show(std::ostream& os) const override { os << "Edit > Copy"; }
};

void checkFile(const QString& path, const QImage& expected, const char* what)
{
    const QImage saved = rgb(EditorCanvas::readPicture(path));
    if (saved != expected)
        RC_FAIL(std::string(what) + " wrote another picture than the user sees: " + difference(saved, expected));
}

struct Save : Command {
    void apply(Model& m) const override
    {
        m.putDown();
        m.saved = m.picture;
        m.beforeStroke.reset();
    }
    void run(const Model& m, Window& w) const override
    {
        w.trigger("mnuFileSave");
        Model after = m;
        apply(after);
        checkFile(QDir(w.home.path()).filePath(after.file), after.picture, "Save");
        checkView(after, w);
    }
    void show(std::ostream& os) const override { os << "File > Save"; }
};

struct SaveAsCancel : Command {
    // Save As puts down what floats before it asks for the name.
    void apply(Model& m) const override
    {
        m.putDown();
        m.beforeStroke.reset();
    }
    void run(const Model& m, Window& w) const override
    {
        w.dialogs.answers.append({QString(), 0});
        w.form->mnuFileSaveAs_Click();
        Model after = m;
        apply(after);
        checkView(after, w);
    }
    void show(std::ostream& os) const override { os << "File > Save As, Cancel"; }
};

struct SaveAsBitmap : Command {
    void apply(Model& m) const override
    {
        m.putDown();
        m.file = QStringLiteral("saved%1.bmp").arg(++m.savedAs);
        m.saved = m.picture;
        m.beforeStroke.reset();
    }
    void run(const Model& m, Window& w) const override
    {
        Model after = m;
        apply(after);
        const QString path = QDir(w.home.path()).filePath(after.file);
        w.dialogs.answers.append({path, 3});
        w.form->mnuFileSaveAs_Click();
        checkFile(path, after.picture, "Save As");
        checkView(after, w);
    }
    void show(std::ostream& os) const override { os << "File > Save As a new bitmap"; }
};

struct PaperSize : Command {
    QSize size;
    PaperSize() : size(*rc::gen::inRange(100, 260), *rc::gen::inRange(100, 180)) {}
    void apply(Model& m) const override
    {
        m.putDown();
        QImage sized(size, QImage::Format_RGB32);
        sized.fill(Qt::white);
        QPainter painter(&sized);
        painter.drawImage(0, 0, m.picture);
        painter.end();
        m.picture = sized;
        m.beforeStroke.reset();
    }
    void run(const Model& m, Window& w) const override
    {
        RC_ASSERT(w.form->applyPaperSize(size, false));
        Model after = m;
        apply(after);
        checkView(after, w);
    }
    void show(std::ostream& os) const override { os << "Paper Size " << size.width() << "x" << size.height(); }
};

struct Undo : Command {
    void checkPreconditions(const Model& m) const override { RC_PRE(m.beforeStroke.has_value()); }
    void apply(Model& m) const override
    {
        m.picture = *m.beforeStroke;
        m.beforeStroke.reset();
    }
    void run(const Model& m, Window& w) const override
    {
        RC_ASSERT(w.form->waitForWrites(20000));
        w.trigger("mnuEditUndo");
        Model after = m;
        apply(after);
        checkView(after, w);
    }
    void show(std::ostream& os) const override { os << "Edit > Undo"; }
};

struct CloseAndOpen : Command {
    void apply(Model& m) const override
    {
        // Closing hands the picture over as the user sees it; the file is read again.
        m.putDown();
        m.picture = m.saved;
        m.beforeStroke.reset();
    }
    void run(const Model& m, Window& w) const override
    {
        Model closed = m;
        closed.putDown();
        RC_ASSERT(w.form->close());
        checkFile(Window::temp(QStringLiteral("default.bmp")), closed.picture, "Closing");
        w.form.reset();
        w.open(QDir(w.home.path()).filePath(m.file));
        Model after = m;
        apply(after);
        checkView(after, w);
    }
    void show(std::ostream& os) const override { os << "close the window, open the file again"; }
};

} // namespace

TEST(PictureEditorSequences, WhatTheWindowShowsIsWhatEveryCommandWrites)
{
    testenv::checkSequences(25, [] {
        Window w;
        RC_ASSERT(w.home.isValid());
        testenv::isolate(w.home.path());
        QDir().mkpath(platform::Folders::suitePath("Temp"));
        const QImage photo = rgb(picturetest::noisyGradient(240, 160));
        const QString file = QDir(w.home.path()).filePath(QStringLiteral("photo.bmp"));
        RC_ASSERT(EditorCanvas::writeBitmap(photo, UsersName(file)));
        RC_ASSERT(EditorCanvas::writeBitmap(photo, UsersName(Window::temp(QStringLiteral("default.bmp")))));
        w.messages = std::make_unique<testenv::MessageRecorder>();
        w.open(file);
        Model start;
        start.picture = photo;
        start.file = QStringLiteral("photo.bmp");
        start.saved = photo;
        // The slider is drawn twice as often as the others: the preview is a
        // state every other command must see through.
        rc::state::check(start, w,
                         rc::state::gen::execOneOfWithArgs<Stroke, Paste, Type, Slider, Slider, Copy, Save,
                                                           SaveAsCancel, SaveAsBitmap, PaperSize, Undo,
                                                           CloseAndOpen>());
    });
}
