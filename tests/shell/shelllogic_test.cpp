// The frame's decisions that need no window: settings, command line, tab texts,
// hints and the assistant's character file.
#include "platform/core/settingsstore.h"
#include "shell/assistantcharacter.h"
#include "shell/childtabtext.h"
#include "shell/framesettings.h"
#include "shell/hints.h"
#include "shell/startupcommand.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Feeds plain values to the shell's classes and compares what comes back, so no window is opened.
// The settings tests share a fixture and send values both ways through one store: raw keys set by
// hand and read as FrameSettings, or a FrameSettings written and looked up key by key. For that,
// app and section must name the same place FrameSettings uses. The other tests call static
// functions, with real files where the answer depends on a path existing. An ASSERT stands where
// later lines need its result, an EXPECT where the test can go on.
const QString app = QStringLiteral("Velmora");
const QString section = QStringLiteral("Settings");

// GoogleTest builds a new fixture for each test, so each starts with an empty store and no test
// sees keys another one wrote.
class FrameSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay declared after dir: members are built in order, so the path exists when the store
    // takes it, and the store is destroyed before the directory is removed.
    platform::SettingsStore store{dir.path()};
};

TEST_F(FrameSettingsTest, EmptyStoreGivesTheFirstStartValues)
{
    const shell::FrameSettings s = shell::FrameSettings::read(store);
    EXPECT_EQ(s.geometry, QRect(500, 500, 11000, 6500));
    EXPECT_TRUE(s.background);
    EXPECT_TRUE(s.wizard);
    EXPECT_TRUE(s.viewProgress);
    EXPECT_TRUE(s.mdi);
    EXPECT_FALSE(s.microsoft);
    EXPECT_FALSE(s.maximizd);
    EXPECT_FALSE(s.maximizdMDI);
    EXPECT_TRUE(s.tabsBar);
    EXPECT_TRUE(s.popupON);
    EXPECT_FALSE(s.popupASK);
    EXPECT_FALSE(s.popupOFF);
    EXPECT_EQ(s.fontName, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(s.fontSize, QStringLiteral("10"));
}

// A key that is present but no number is treated differently from an absent one. With no keys at
// all the left edge is 500, but "wide" gives 60. Each edge falls back by itself, so the valid top
// of 1200 survives beside it.
TEST_F(FrameSettingsTest, UnconvertibleGeometryTakesTheDesignedEdgeOnly)
{
    store.setValue(app, section, QStringLiteral("MainLeft"), QStringLiteral("wide"));
    store.setValue(app, section, QStringLiteral("MainTop"), QStringLiteral("1200"));
    store.setValue(app, section, QStringLiteral("MainWidth"), QString());
    // A fraction is accepted and rounded to the nearest whole number: 7000.6 is read as 7001,
    // where cutting it off would give 7000.
    store.setValue(app, section, QStringLiteral("MainHeight"), QStringLiteral("7000.6"));
    store.setValue(app, section, QStringLiteral("SetBackground"), QStringLiteral("background"));
    const shell::FrameSettings s = shell::FrameSettings::read(store);
    EXPECT_EQ(s.geometry, QRect(60, 1200, 11850, 7001));
    EXPECT_FALSE(s.background) << "only the exact word BACKGROUND shows the picture";
}

TEST_F(FrameSettingsTest, WriteStoresEveryKeyAndKeepsGeometryWhenAsked)
{
    shell::FrameSettings s;
    s.geometry = QRect(-120, 30, 9000, 4000);
    s.wizard = false;
    s.popupON = false;
    s.popupOFF = true;
    s.fontName = QStringLiteral("Tahoma");
    // The leading blank is deliberate: the size is kept as text and must reach the store
    // untrimmed.
    s.fontSize = QStringLiteral(" 12");
    s.write(store, true);
    EXPECT_EQ(store.value(app, section, QStringLiteral("MainLeft")), QStringLiteral("-120"));
    EXPECT_EQ(store.value(app, section, QStringLiteral("MainHeight")), QStringLiteral("4000"));
    EXPECT_EQ(store.value(app, section, QStringLiteral("Wizard")), QStringLiteral("False"));
    EXPECT_EQ(store.value(app, section, QStringLiteral("mnuMDI.Checked")), QStringLiteral("True"));
    EXPECT_EQ(store.value(app, section, QStringLiteral("SetPopupOFF")), QStringLiteral("True"));
    EXPECT_EQ(store.value(app, section, QStringLiteral("FontSize")), QStringLiteral(" 12"));
    // write leaves the background choice out of the store, although read looks for its key.
    EXPECT_FALSE(store.contains(app, section, QStringLiteral("SetBackground")));

    // All four numbers differ from the stored ones, so a write that let even one edge through
    // would change the rectangle read back.
    s.geometry = QRect(1, 2, 3, 4);
    s.write(store, false);
    EXPECT_EQ(shell::FrameSettings::read(store).geometry, QRect(-120, 30, 9000, 4000));
}

TEST(StartupCommandTest, TokensPathsAndNothing)
{
    QTemporaryDir dir;
    // The blank in the name matters: the path must be recognised both with quotes around it and
    // without.
    const QString page = QDir(dir.path()).filePath(QStringLiteral("my page.htm"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The mixed-case ending shows that case is ignored when a document is told from other paths.
    const QString letter = QDir(dir.path()).filePath(QStringLiteral("letter.Rtf"));
    QFile rtf(letter);
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.close();

    struct Row {
        QString given;
        shell::StartupCommand::Kind kind;
        QString text;
    };
    using Kind = shell::StartupCommand::Kind;
    // The paste words count only in exact capitals; in small letters the same word is looked for
    // as a path and not found. Outer blanks and quotes are stripped from a path before it is
    // returned. The ".missing" row differs from an existing file only by its ending, so it shows
    // that the file must exist. NotFound carries no text.
    const Row rows[] = {
        {QString(), Kind::None, QString()},
        {QStringLiteral("CLIPPASTE_TXT_OBJECT"), Kind::PasteText, QStringLiteral("CLIPPASTE_TXT_OBJECT")},
        {QStringLiteral("CLIPPASTE_HTM_OBJECT"), Kind::PasteHtml, QStringLiteral("CLIPPASTE_HTM_OBJECT")},
        {QStringLiteral("clippaste_txt_object"), Kind::NotFound, QString()},
        {QStringLiteral("  \"") + page + QStringLiteral("\"  "), Kind::OpenPath, page},
        {page, Kind::OpenPath, page},
        {QStringLiteral("\"") + letter + QStringLiteral("\""), Kind::OpenDocument, letter},
        {page + QStringLiteral(".missing"), Kind::NotFound, QString()},
        {QStringLiteral("http://example.org/"), Kind::NotFound, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given.toStdString());
        const shell::StartupCommand command = shell::StartupCommand::classify(row.given);
        EXPECT_EQ(command.kind, row.kind);
        EXPECT_EQ(command.text, row.text);
    }
    // A path typed without quotes arrives split at its blank; joining the arguments with one blank
    // restores it.
    EXPECT_EQ(shell::StartupCommand::fromArguments({QStringLiteral("/tmp/my"), QStringLiteral("page.htm")}),
              QStringLiteral("/tmp/my page.htm"));
}

TEST(ChildTabTextTest, CaptionDropsWebPrefixesAndKeeps25Characters)
{
    const QString forty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    EXPECT_EQ(shell::ChildTabText::caption(QStringLiteral("http://www.") + forty), forty.left(25));
    // The prefixes are matched with case, so capitals stay.
    EXPECT_EQ(shell::ChildTabText::caption(QStringLiteral("HTTP://WWW.x.org")), QStringLiteral("HTTP://WWW.x.org"));
    // They are dropped wherever they occur, not just at the start.
    EXPECT_EQ(shell::ChildTabText::caption(QStringLiteral("a www.b http://c")), QStringLiteral("a b c"));
    EXPECT_EQ(shell::ChildTabText::caption(QStringLiteral("https://www.x.org")), QStringLiteral("https://x.org"));
}

TEST(ChildTabTextTest, PictureByEnding)
{
    struct Row {
        const char* source;
        int given;
        int expected;
    };
    // The given number comes back unchanged when the ending has no picture of its own, which is
    // why page.html appears with both 0 and 2. A known ending overrides it, whatever its case:
    // a.GIF turns 5 into 1.
    const Row rows[] = {
        {"report.pdf", 0, 12},    {"page.html", 0, 0},    {"page.html", 2, 2},     {"a.GIF", 5, 1},
        {"setup.exe", 0, 8},      {"song.Mp3", 0, 9},     {"clip.mpeg", 0, 9},     {"letter.doc", 0, 10},
        {"mail.eml", 0, 11},      {"feed.xml", 0, 13},    {"index.php", 0, 14},    {"sheet.xls", 0, 15},
        {"photo.jpeg", 16, 16},   {"", 3, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(shell::ChildTabText::pictureFor(QString::fromLatin1(row.source), row.given), row.expected);
    }
}

TEST(ChildTabTextTest, KeyIsHandleWithSignBlank)
{
    EXPECT_EQ(shell::ChildTabText::handleText(42), QStringLiteral(" 42"));
    // Two blanks: one belongs to the key's prefix, the other is the sign place from handleText.
    EXPECT_EQ(shell::ChildTabText::key(shell::ChildTabText::handleText(42)), QStringLiteral("hWnd  42"));
}

TEST(HintsTest, TablesAndEngineHint)
{
    EXPECT_EQ(shell::Hints::range(1), 20);
    EXPECT_EQ(shell::Hints::range(2), 24);
    EXPECT_EQ(shell::Hints::range(0), 0);
    EXPECT_EQ(shell::Hints::range(3), 0);
    EXPECT_EQ(shell::Hints::hint(1, 7, QString()), QStringLiteral("press copy button to copy text to Clipboard"));
    EXPECT_FALSE(shell::Hints::hint(1, 0, QString()).has_value());
    // Lies within the table's range of 20 and still has no hint, so callers must check the result
    // even for numbers in range.
    EXPECT_FALSE(shell::Hints::hint(1, 18, QString()).has_value());
    EXPECT_FALSE(shell::Hints::hint(2, 13, QString()).has_value());
    EXPECT_FALSE(shell::Hints::hint(3, 1, QString()).has_value());
    EXPECT_EQ(shell::Hints::hint(2, 12, QString()),
              QStringLiteral("Quarn web notes work as Complete web pages if you are online !!!"));

    const QString none = QStringLiteral("You do not select a search engine yet !!!");
    EXPECT_EQ(shell::Hints::hint(1, 2, QStringLiteral("Go Button")), none);
    // Ten characters still count as no engine; the next check has eleven and is taken as one.
    EXPECT_EQ(shell::Hints::hint(1, 4, QStringLiteral("0123456789")), none);
    EXPECT_EQ(shell::Hints::hint(1, 19, QStringLiteral("0123456789A")),
              QStringLiteral("very good Engine 0123456789A !!!"));
    const QString longTip = QStringLiteral("http://search.example/?q=a-long-query-text-here");
    // A long tip is cut to 35 characters inside the sentence, here ending at "?q=a-long-que".
    EXPECT_EQ(shell::Hints::hint(1, 2, longTip), QStringLiteral("very good Engine ") + longTip.left(35) +
                                                     QStringLiteral(" !!!"));
}

TEST(AssistantCharacterTest, ReadsAnimationsAndRefusesOtherCharacters)
{
    // Think gives arms alone, which is enough for an animation. Broken names unknown arms and is
    // left out without making the whole character fail.
    const QString text = QStringLiteral("[Character]\r\nName=Merlin\r\nRobe=#102030\r\n[Animations]\r\n"
                                        "Announce=BothUp, Smile, !, 900\r\nThink=ChinHand\r\nBroken=Juggle, Smile\r\n");
    QString error;
    // The name is compared without case: "merlin" accepts Name=Merlin, while "Genie" below is
    // refused with an error text.
    const auto character = shell::AssistantCharacter::parse(QStringLiteral("merlin"), text, &error);
    ASSERT_TRUE(character.has_value()) << error.toStdString();
    EXPECT_EQ(character->robe, QColor(0x10, 0x20, 0x30));
    const auto announce = character->animation(QStringLiteral("ANNOUNCE"));
    ASSERT_TRUE(announce.has_value());
    EXPECT_EQ(announce->arms, shell::AssistantPose::Arms::BothUp);
    EXPECT_EQ(announce->face, shell::AssistantPose::Face::Smile);
    EXPECT_EQ(announce->sign, QStringLiteral("!"));
    EXPECT_EQ(announce->durationMs, 900);
    EXPECT_TRUE(character->animation(QStringLiteral("think")).has_value());
    EXPECT_FALSE(character->animation(QStringLiteral("Broken")).has_value()) << "unknown arms are no animation";
    EXPECT_FALSE(character->animation(QStringLiteral("Wave")).has_value());

    EXPECT_FALSE(shell::AssistantCharacter::parse(QStringLiteral("Genie"), text, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(shell::AssistantCharacter::load(QStringLiteral("Merlin"), QStringLiteral("/nonexistent/Help.dat"))
                     .has_value());
}

TEST(AssistantCharacterTest, ShippedCharacterKnowsEveryAnimationTheShellPlays)
{
    const auto character = shell::AssistantCharacter::load(
        QStringLiteral("Merlin"), QStringLiteral(VELMORA_SOURCE_DIR) + QStringLiteral("/data/bin/Help/Help.dat"));
    ASSERT_TRUE(character.has_value());
    // The list is kept by hand, so a name is checked only once it is added here. EXPECT in the
    // loop reports every missing animation in one run.
    for (const char* name : {"Announce", "confused", "Pleased", "Explain", "Suggest", "Think", "DoMagic1",
                             "GestureRight", "Wave", "Congratulate", "DoMagic2", "Greet", "Read", "Write",
                             "Processing", "Searching"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(character->animation(QString::fromLatin1(name)).has_value());
    }
}

} // namespace
