#pragma once

// Letters moved in the suite's rich text box as the user moves them: selected, cut
// (Ctrl+X) or copied (Ctrl+C), the caret put at the place, pasted (Ctrl+V).
#include "platform/widgets/richtextbox.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace guessedtable {

// The `length` characters at `from` taken and pasted at `to` of the text the cut leaves
// (or of the text as it stands, for a copy); `caretAt` puts the caret at a place as the
// window's user does.
inline void takeAndPasteIn(platform::RichTextBox* box, qsizetype from, qsizetype length, qsizetype to, bool copy,
                           const std::function<void(int)>& caretAt)
{
    const QString shown = box->Text();
    ASSERT_LE(from + length, shown.size());
    caretAt(int(from));
    box->select(int(from), int(length));
    QTest::keyClick(box, copy ? Qt::Key_C : Qt::Key_X, Qt::ControlModifier);
    const QString left = copy ? shown : QString(shown).remove(from, length);
    ASSERT_EQ(box->Text(), left) << (copy ? "the copy changed the text" : "the cut did not take the letters");
    caretAt(int(to));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(box->Text(), QString(left).insert(to, shown.mid(from, length))) << "the paste did not put them there";
    caretAt(int(to + length));
}

} // namespace guessedtable
