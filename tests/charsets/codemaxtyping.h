#pragma once

// Typing into the suite's code editor control as the user does: the caret put before the
// typing place, the letters committed by the input method.
#include "tests/charsets/guessedtable.h"

#include "platform/codeedit/codemax.h"
#include "tests/support/charsetpages.h"

#include <Qsci/qsciscintillabase.h>

#include <QTest>

#include <gtest/gtest.h>

namespace guessedtable {

inline void typeInCodeMax(platform::CodeMax* editor, const QString& text)
{
    const QString shown = editor->Text();
    const QByteArray anchor = shown.contains(QStringLiteral("</p>")) ? typingAnchor(Kind::Page) : typingAnchor(Kind::Sheet);
    const qsizetype at = shown.indexOf(QString::fromLatin1(anchor));
    ASSERT_GE(at, 0) << "no place to type in: " << shown.left(200).toStdString();
    editor->setFocus();
    // The control counts positions in the bytes of its UTF-8 text.
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(shown.left(at).toUtf8().size()));
    testenv::typeThroughInputMethod(editor, text);
    ASSERT_TRUE(editor->Text().contains(text)) << "the typing did not reach the text";
}

// The same at character `at` of the control's text.
inline void typeInCodeMaxAt(platform::CodeMax* editor, qsizetype at, const QString& text)
{
    const QString shown = editor->Text();
    ASSERT_LE(at, shown.size());
    editor->setFocus();
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(shown.left(at).toUtf8().size()));
    testenv::typeThroughInputMethod(editor, text);
    ASSERT_EQ(editor->Text(), QString(shown).insert(at, text)) << "the typing did not reach its place";
}

// Cuts (or copies) the `length` characters at `from` of the control's text with Ctrl+X (or
// Ctrl+C) and pastes them with Ctrl+V at `to` of the text the cut leaves (or of the text as
// it stands).
inline void moveInCodeMax(platform::CodeMax* editor, qsizetype from, qsizetype length, qsizetype to, bool copy = false)
{
    const QString shown = editor->Text();
    ASSERT_LE(from + length, shown.size());
    editor->setFocus();
    const auto bytesTo = [](const QString& text, qsizetype at) {
        return static_cast<unsigned long>(text.left(at).toUtf8().size());
    };
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, bytesTo(shown, from), static_cast<long>(bytesTo(shown, from + length)));
    QTest::keyClick(editor, copy ? Qt::Key_C : Qt::Key_X, Qt::ControlModifier);
    const QString left = copy ? shown : QString(shown).remove(from, length);
    ASSERT_EQ(editor->Text(), left) << (copy ? "the copy changed the text" : "the cut did not take the letters");
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, bytesTo(left, to));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(editor->Text(), QString(left).insert(to, shown.mid(from, length))) << "the paste did not put them there";
}

} // namespace guessedtable
