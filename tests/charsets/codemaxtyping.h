#pragma once

// Typing into the suite's code editor control as the user does: the caret put before the
// typing place, the letters committed by the input method.
#include "tests/charsets/guessedtable.h"

#include "platform/codeedit/codemax.h"
#include "tests/support/charsetpages.h"

#include <Qsci/qsciscintillabase.h>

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

} // namespace guessedtable
