#include "platform/codeedit/plaintextbox.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// A box typed into and filled again, as the Tidy window's boxes are.
struct PlainTextBoxTest : ::testing::Test {
    platform::PlainTextBox box;
};

} // namespace

// The text reads back as it went in: line ends of every kind, characters beyond
// the basic plane, a NUL. A lone half of a surrogate pair cannot be held as UTF-8:
// it reads back as "?", as the Tidy pass reads it, the rest of the text whole.
TEST_F(PlainTextBoxTest, TextReadsBackAsItWentIn)
{
    const QChar lone(0xD800);
    const struct {
        const char* what;
        QString text;
        QString readBack;
    } cases[] = {
        {"line feeds", QStringLiteral("one\ntwo\n"), QStringLiteral("one\ntwo\n")},
        {"CR LF and a lone CR", QStringLiteral("one\r\ntwo\rthree"), QStringLiteral("one\r\ntwo\rthree")},
        {"beyond the basic plane", QStringLiteral("\u00e9 \u4e2d \U0001F600\n\U00010348"),
         QStringLiteral("\u00e9 \u4e2d \U0001F600\n\U00010348")},
        {"a NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"a lone surrogate", QStringLiteral("a") + lone + QStringLiteral("b"), QStringLiteral("a?b")},
        {"nothing", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box.setPlainText(c.text);
        EXPECT_EQ(box.toPlainText(), c.readBack);
    }
}

// Filling is no step to undo; what the user types is, and a typed line end is a
// line feed.
TEST_F(PlainTextBoxTest, FillingIsNoUndoStepTypingIs)
{
    box.setPlainText(QStringLiteral("first"));
    box.setPlainText(QStringLiteral("code\r\n"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("code\r\n"));
    QTest::keyClicks(&box, QStringLiteral("<b>"));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("<b>\ncode\r\n"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("code\r\n"));
}
