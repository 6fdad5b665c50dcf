/*
 * Runs a spelling session over one sentence, with a tiny dictionary written for the test. The
 * session stops at unknown words, takes a correction for each and records its edits, which are
 * then replayed on the original.
 */
#include "platform/core/spellchecker.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A dictionary of a few words of our own, so the test needs no installed one.
void writeDictionary(const QString& folder)
{
    QFile aff(folder + QStringLiteral("/xx_TEST.aff"));
    ASSERT_TRUE(aff.open(QIODevice::WriteOnly));
    aff.write("SET UTF-8\n");
    aff.close();
    QFile dic(folder + QStringLiteral("/xx_TEST.dic"));
    ASSERT_TRUE(dic.open(QIODevice::WriteOnly));
    // A .dic file begins with its word count, here 3.
    dic.write("3\nthis\nis\nfine\n");
}

TEST(SpellSession, ItsEditsReplayedOnTheOriginalGiveTheCorrectedText)
{
    QTemporaryDir folder;
    writeDictionary(folder.path());
    platform::SpellChecker checker;
    ASSERT_TRUE(checker.load(QStringLiteral("xx_TEST"), {folder.path()}));

    const QString original = QStringLiteral("thsi is thsi, zz thsi fine");
    platform::SpellSession session(checker, original);
    ASSERT_TRUE(session.next());
    EXPECT_EQ(session.word(), QStringLiteral("thsi"));
    session.change(QStringLiteral("this"), true); // and every later "thsi"
    ASSERT_TRUE(session.next());
    EXPECT_EQ(session.word(), QStringLiteral("zz"));
    session.change(QStringLiteral("a longer one"));
    EXPECT_FALSE(session.next());
    EXPECT_EQ(session.text(), QStringLiteral("this is this, a longer one this fine"));

    // Three edits for "thsi" and one for "zz".
    ASSERT_EQ(session.edits().size(), 4u);
    // Each start must fit the text as the earlier edits left it: once "zz" has become twelve
    // characters, a word at 17 stands at 27.
    QString replayed = original;
    for (const platform::SpellSession::Edit& edit : session.edits())
        replayed.replace(edit.start, edit.length, edit.replacement);
    EXPECT_EQ(replayed, session.text());
}

} // namespace
