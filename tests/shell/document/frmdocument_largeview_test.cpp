// The HTML view of a large page: shown at once with its start coloured, the
// rest coloured in slices between events, and an edit in between ends it.
#include "shell/document/frmdocument.h"

#include "htmlcolouring/htmlcolouring.h"
#include "platform/gui/rtfformat.h"
#include "platform/widgets/richtextbox.h"
#include "shell/document/backgroundcolouring.h"
#include "tests/shell/document/fakes.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

namespace HC = HtmlColouring;

// A page of about `size` characters whose constructs cross the slices: comments
// and brace blocks over several lines, attributes of every kind, links.
QString largePage(qsizetype size)
{
    QString page = QStringLiteral("<html>\r\n<head><title>Big</title></head>\r\n<body bgcolor=#ffffff>\r\n");
    // The length is tested before each group is added, so the page ends a little above `size`: the
    // last group may overshoot it, and the closing lines come on top. arg() replaces each %1 of a
    // string with n, so the comments, attributes and links of one group differ from those of the
    // next.
    for (int n = 0; page.size() < size; ++n) {
        page += QStringLiteral("<!-- part %1\r\n spans lines -->\r\n<div class=\"c%1\" id='d%1' width=%1>\r\n").arg(n);
        page += QStringLiteral("<p>text { brace %1\r\n } see http://example.com/p%1.html or www.x.org</p>\r\n").arg(n);
        page += QStringLiteral("<a href=\"http://example.com/%1\">link</a> \\ back\\slash\r\n</div>\r\n").arg(n);
    }
    return page + QStringLiteral("</body>\r\n</html>");
}

// Every character of the document with its format, paragraph by paragraph.
struct Cell {
    QChar c;
    QTextCharFormat format;
    QTextBlockFormat paragraph;
};
// A paragraph end becomes a '\n' cell of its own, so empty paragraphs count too, and two documents
// of equal text give lists that can be compared index by index. A paragraph "ab" followed by an
// empty one gives four cells: 'a', 'b', '\n', '\n'.
std::vector<Cell> cells(const QTextDocument& document)
{
    std::vector<Cell> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text();
            for (const QChar c : text)
                out.push_back({c, fragment.charFormat(), block.blockFormat()});
        }
        out.push_back({QChar(u'\n'), block.charFormat(), block.blockFormat()});
    }
    return out;
}

class LargeHtmlView : public ::testing::Test {
protected:
    // The window refers to the fixture's host and dialog state, so it must go first; the tests
    // hold it in a local pointer for that. The text is set last, on a window already sized and on
    // screen.
    std::unique_ptr<frmDocument> make(const QString& text)
    {
        frmDocument::Services services;
        services.dialogs = std::make_unique<fakes::FakeDialogs>(dialogs);
        services.printerPageWidth = [] { return std::optional<int>(); };
        auto window = std::make_unique<frmDocument>(host, std::move(services));
        window->ReserUndoCounter();
        window->resize(800, 500);
        window->show();
        window->rtfText()->setText(text);
        return window;
    }

    // What the view of a small page lays on the document, at once: the whole
    // colouring in the font of the selection, then the links.
    static std::vector<Cell> expected(frmDocument& w, const QString& plain, bool links)
    {
        // The font is read from the current selection, so the caret has to be placed before this
        // is called, and the view must not be on yet. A size or family the control does not report
        // stays unset in the reference.
        QTextCharFormat font;
        if (const std::optional<double> size = w.rtfText()->SelFontSize(); size && *size > 0)
            font.setFontPointSize(*size);
        // Both family properties are set because character formats are compared property by
        // property: with the family list alone, the reference would differ from text that also
        // carries the single family name.
        if (const std::optional<QString> family = w.rtfText()->SelFontName()) {
            font.setFontFamilies({*family});
            font.setProperty(QTextFormat::FontFamily, *family);
        }
        QTextDocument reference;
        HC::fillDocument(reference, plain, HC::colouring(plain, font));
        if (links)
            HC::markLinks(reference, plain, HC::paragraphPositions(plain));
        return cells(reference);
    }

    fakes::FakeHost host;
    fakes::FakeDialogs::State dialogs;
};

TEST_F(LargeHtmlView, ColoursTheStartAtOnceAndTheWholePageInSlicesLikeASmallPage)
{
    const QString page = largePage(300 * 1000);
    const struct {
        const char* name;
        int caret;
        bool linkMode;
    } rows[] = {
        {"caret at the start, links marked", 0, true},
        {"caret in the middle, no link mode", int(page.size() / 2), false},
        {"caret at the end", int(page.size()), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto w = make(page);
        w->findChild<QAction*>(QStringLiteral("mode5"))->setChecked(row.linkMode);
        w->rtfText()->setSelStart(row.caret);
        const std::vector<Cell> want = expected(*w, page, row.linkMode);

        int ended = 0;
        bool complete = false;
        QObject::connect(w.get(), &frmDocument::htmlViewColoured, [&](bool whole) {
            ++ended;
            complete = whole;
        });
        w->HTMLViewMode();
        if (row.linkMode)
            w->HTMLLink();
        ASSERT_TRUE(w->htmlViewColouring()) << "the rest follows between events";
        // The tag is written once the view is on and its first part is laid, so a later slice that
        // changed it would show in the last check of this loop.
        w->rtfText()->setTag(QStringLiteral("as shown"));
        EXPECT_EQ(w->rtfText()->Text(), page) << "the whole text is there at once";
        // The first tag is coloured at once.
        QTextCursor first(w->rtfText()->document());
        // A cursor's charFormat is that of the character before it, so position 2 asks about the
        // 'h' of "<html>".
        first.setPosition(2);
        EXPECT_EQ(first.charFormat().foreground().color(), platform::rtf::colorFromNumber(HC::kTag));

        QElapsedTimer clock;
        clock.start();
        // The slices run from the event loop, so the test has to keep it turning. The 60 seconds
        // bound a colouring that does not end; `ended` is then still 0 and the assertion below
        // stops the test.
        while (ended == 0 && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(ended, 1);
        EXPECT_TRUE(complete);
        EXPECT_FALSE(w->htmlViewColouring());

        const std::vector<Cell> got = cells(*w->rtfText()->document());
        ASSERT_EQ(got.size(), want.size());
        // Differences are counted and the lowest index kept, so a wrong page gives one message
        // instead of one per character. For a '\n' cell the character format is left out of the
        // comparison, while its paragraph format still counts.
        std::size_t wrong = 0;
        std::size_t firstWrong = got.size();
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (got[i].c != want[i].c || got[i].paragraph != want[i].paragraph ||
                (got[i].c != u'\n' && got[i].format != want[i].format)) {
                ++wrong;
                firstWrong = std::min(firstWrong, i);
            }
        }
        EXPECT_EQ(wrong, 0u) << "first difference at " << firstWrong;
        EXPECT_EQ(w->rtfText()->Tag(), QStringLiteral("as shown")) << "the slices mark nothing changed";
    }
}

TEST_F(LargeHtmlView, AnEditWhileTheSlicesAreLaidEndsThem)
{
    const QString page = largePage(200 * 1000);
    auto w = make(page);
    int ended = 0;
    // Starts as true, so the false expected below can come only from the signal.
    bool complete = true;
    QObject::connect(w.get(), &frmDocument::htmlViewColoured, [&](bool whole) {
        ++ended;
        complete = whole;
    });
    w->HTMLViewMode();
    ASSERT_TRUE(w->htmlViewColouring());

    // The edit goes straight to the document, not through a command of the window. No events are
    // processed before the checks, so the signal has to arrive from within insertText.
    QTextCursor typing(w->rtfText()->document());
    typing.movePosition(QTextCursor::End);
    typing.insertText(QStringLiteral("<b>"));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(complete);
    EXPECT_FALSE(w->htmlViewColouring());

    // The worker's result, when it comes, is dropped: the end of the page keeps
    // the plain format it was shown in.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
    QTextCursor tail(w->rtfText()->document());
    // The count includes the final paragraph end. The last 19 characters are "</body>", a
    // paragraph end, "</html>", "<b>" and that final end, so count - 20 is the end of the last
    // "</div>" line and charFormat answers for its '>'. That is part of a tag, so the plain colour
    // shows that no slice reached it.
    tail.setPosition(w->rtfText()->document()->characterCount() - 20);
    EXPECT_EQ(tail.charFormat().foreground().color(), platform::rtf::colorFromNumber(HC::kPlain));
    EXPECT_TRUE(w->rtfText()->Text().endsWith(QStringLiteral("</html><b>")));

    // The view turned off and on again starts over and ends coloured.
    QAction* code = w->findChild<QAction*>(QStringLiteral("HTMLCode"));
    ASSERT_TRUE(code->isChecked());
    // The first trigger takes the view off and the second puts it on. The first run has already
    // been reported as ended, so `ended` reaches 2 through the new run.
    code->trigger();
    code->trigger();
    ASSERT_TRUE(w->htmlViewColouring());
    QElapsedTimer clock;
    clock.start();
    while (ended < 2 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(ended, 2);
    EXPECT_TRUE(complete);
    // Two below the count is the position behind the 'b' of the typed "<b>", so this checks that
    // the new run worked on the edited text.
    tail.setPosition(w->rtfText()->document()->characterCount() - 2);
    EXPECT_EQ(tail.charFormat().foreground().color(), platform::rtf::colorFromNumber(HC::kTag));
}

} // namespace

namespace {

TEST_F(LargeHtmlView, AWindowClosedBeforeTheColouringIsWorkedOutDropsIt)
{
    auto w = make(largePage(200 * 1000));
    w->HTMLViewMode();
    ASSERT_TRUE(w->htmlViewColouring());
    w.reset();
    // Waiting here fixes the order: the worker finishes after the window is gone and before events
    // are processed.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents(); // the worker's result finds no window and is dropped
    // A second window coloured to its end shows that the dropped result did not disturb later
    // colourings.
    auto again = make(largePage(100 * 1000));
    bool complete = false;
    QObject::connect(again.get(), &frmDocument::htmlViewColoured, [&](bool whole) { complete = whole; });
    again->HTMLViewMode();
    QElapsedTimer clock;
    clock.start();
    while (!complete && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(complete);
}

} // namespace
