// The search bar: the engine table and its addresses, the history and its file,
// the view styles, and the bar in the real frame offscreen.
#include "tests/shell/fakechildren.h"
#include "tests/support/recording.h"
#include "tests/support/testenv.h"

#include "platform/core/filewriter.h"
#include "platform/core/spellchecker.h"
#include "platform/core/textfile.h"
#include "shell/connection.h"
#include "shell/frameclientarea.h"
#include "shell/frmmain.h"
#include "shell/searchbar.h"
#include "shell/searchengines.h"
#include "shell/searchhistory.h"
#include "shell/tabstrip.h"
#include "shell/viewstyles.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QThread>

#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

namespace {

namespace SE = shell::SearchEngines;
using shell::SearchHistory;

// ---- The engine table ----

TEST(SearchEngineTable, HasTheRowsCountsAndFormsOfEachCategory)
{
    // The ten counts add up to 162, the total checked below. An engine added to the table means
    // raising its category's count, that total and one of the form totals at the end.
    const std::map<int, int> counts{{1, 36}, {2, 27}, {3, 22}, {4, 16}, {5, 14},
                                    {6, 4},  {7, 13}, {8, 6},  {9, 18}, {10, 6}};
    // Engines of form S, F and D per category; every other row is form P.
    const std::map<int, std::set<int>> suffix{
        {1, {2, 4, 20, 22, 24, 28, 31, 35, 36}}, {2, {1, 2, 6, 7, 10, 11, 12, 16, 17, 18, 24, 26}},
        {3, {1, 2, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 21}}, {4, {2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 15}},
        {5, {13}}, {7, {1, 2, 3, 4, 5, 7, 10, 13}}, {8, {2}}, {9, {1, 3, 5, 7, 8, 9, 10, 11, 12}}, {10, {2, 3, 6}}};
    // A category without an entry in a set has no engine of that form: category 6 is missing from
    // the suffix map, and its engines 2 to 4 are fixed, so engine 1 is left as form P.
    const std::map<int, std::set<int>> fixed{{3, {18, 19, 22}}, {5, {3, 4}}, {6, {2, 3, 4}}, {7, {11, 12}},
                                             {8, {1, 4, 5, 6}}, {9, {13, 14, 15, 16, 17}}, {10, {1}}};
    // With the per-category counts this also rules out stray rows: a row filed under a category
    // outside 1 to 10 would make the total 163 even though all ten counts still matched.
    ASSERT_EQ(SE::engines().size(), 162u);
    // Counts the forms found in the table itself, not the expected ones, so the sums at the end
    // are a second check beside the sets.
    std::map<SE::Form, int> totals;
    for (int c = 1; c <= 10; ++c) {
        SCOPED_TRACE(c);
        const auto rows = SE::enginesOf(c);
        // This must stop the test on failure, because the rows are compared by position: one
        // missing row would shift every later engine number and bury the real cause under false
        // mismatches.
        ASSERT_EQ(static_cast<int>(rows.size()), counts.at(c));
        for (int e = 1; e <= static_cast<int>(rows.size()); ++e) {
            SCOPED_TRACE(e);
            // Engines are numbered from 1 and the rows are indexed from 0, so engine 36 of
            // category 1 is rows[35].
            const SE::Engine& row = rows[static_cast<std::size_t>(e - 1)];
            EXPECT_EQ(row.category, c);
            // Prefix is the starting guess and each later test overrides it, so an engine wrongly
            // listed in two sets would be expected in the form of the last match.
            SE::Form expected = SE::Form::Prefix;
            if (suffix.count(c) && suffix.at(c).count(e))
                expected = SE::Form::Suffix;
            if (fixed.count(c) && fixed.at(c).count(e))
                expected = SE::Form::Fixed;
            // The one row whose address holds the query twice, with the row's middle part between
            // the two copies.
            if (c == 2 && e == 5)
                expected = SE::Form::Twice;
            EXPECT_EQ(row.form, expected);
            ++totals[row.form];
            // The prefix has to stand as an https address without a query, because for a fixed row
            // it is the whole address.
            const QUrl url(QString::fromLatin1(row.prefix));
            EXPECT_TRUE(url.isValid() && url.scheme() == QLatin1String("https")) << row.prefix;
            // These two forms put text after the query. With an empty suffix, a row of form S
            // would build the same address as one of form P.
            if (row.form == SE::Form::Suffix || row.form == SE::Form::Twice)
                EXPECT_STRNE(row.suffix, "");
        }
    }
    // 74 + 67 + 20 + 1 = 162. Moving an engine from one form to another in both the table and the
    // sets above still fails here until these totals are changed too.
    EXPECT_EQ(totals[SE::Form::Prefix], 74);
    EXPECT_EQ(totals[SE::Form::Suffix], 67);
    EXPECT_EQ(totals[SE::Form::Fixed], 20);
    EXPECT_EQ(totals[SE::Form::Twice], 1);
}

// Pins chosen rows by category and engine number, so reordering the table fails here even when
// counts and forms still agree. Labels are compared letter for letter, including unusual
// spellings, so an edit to one has to be made in both places.
TEST(SearchEngineTable, KeepsTheNamedLabelsAndTemplates)
{
    // Takes the engine number counted from 1. The index is not range-checked, so callers must stay
    // within the category's count.
    const auto label = [](int c, int e) { return QString::fromLatin1(SE::enginesOf(c)[std::size_t(e - 1)].label); };
    EXPECT_EQ(label(1, 10), QStringLiteral("Thunderstone"));
    EXPECT_EQ(label(1, 36), QStringLiteral("infotiger"));
    EXPECT_EQ(label(2, 21), QStringLiteral("Cnet music"));
    EXPECT_EQ(label(2, 7), label(2, 11)); // one service, two templates
    EXPECT_EQ(label(5, 1), QStringLiteral("Planet Sourse Code"));
    EXPECT_EQ(label(7, 12), QStringLiteral("Atlapedia"));
    EXPECT_EQ(label(9, 8), QStringLiteral("Google"));
    EXPECT_EQ(label(10, 4), QStringLiteral("christies"));
    const auto row = [](int c, int e) { return SE::enginesOf(c)[std::size_t(e - 1)]; };
    EXPECT_STREQ(row(5, 2).prefix, row(5, 12).prefix); // two rows share one template
    // Engines 16 and 17 of category 2 differ only after the query: the suffix decides between an
    // album and an artist search.
    EXPECT_STREQ(row(2, 16).prefix, row(2, 17).prefix);
    EXPECT_STREQ(row(2, 16).suffix, "&searchtype=album");
    EXPECT_STREQ(row(2, 17).suffix, "&searchtype=artist");
    EXPECT_TRUE(QByteArray(row(7, 12).prefix).endsWith("/online/country_index.htm"));
    EXPECT_TRUE(QByteArray(row(7, 13).prefix).endsWith("/cgi-bin/dictionary?book=Dictionary&va="));
    EXPECT_STREQ(row(7, 13).suffix, "&x=16&y=12");
    EXPECT_TRUE(QByteArray(row(4, 10).prefix).endsWith("/news?hl=en&q="));
    EXPECT_STREQ(row(4, 10).suffix, "&btnG=Search+News");
    EXPECT_TRUE(QByteArray(row(9, 14).prefix).endsWith("/gallery/"));
    // No template carries an affiliate or partner tag.
    for (const SE::Engine& e : SE::engines())
        for (const char* marker : {"affiliate", "partner", "aff_id", "tag=", "sessionid"})
            EXPECT_FALSE(QByteArray(e.prefix).contains(marker) || QByteArray(e.suffix).contains(marker)) << e.prefix;
}

// Checks only how an address is put together. The expected values take their prefix, middle and
// suffix from the table, so changing a template does not break this test, while a change in
// joining, encoding or number handling does.
TEST(SearchEngineTable, BuildsAddressesByFormAndSelection)
{
    const auto row = [](int c, int e) { return SE::enginesOf(c)[std::size_t(e - 1)]; };
    const auto pre = [&](int c, int e) { return QString::fromLatin1(row(c, e).prefix); };
    const auto suf = [&](int c, int e) { return QString::fromLatin1(row(c, e).suffix); };
    struct Case {
        const char* name;
        QString category, engine, query, expected;
    };
    // Category and engine are passed as text, and "01" or " 1" is refused, not read as 1. An
    // engine number past the end gives an empty address in category 1 (37 of 36), but in category
    // 5 it falls back to the last engine, so 99 becomes 14. In the query, "&" becomes %26, a blank
    // %20, "#" %23 and "%" itself %25, so it can't be taken for part of the address.
    const Case cases[] = {
        {"prefix form", "1", "1", "velmora", pre(1, 1) + "velmora"},
        {"suffix form", "1", "2", "velmora", pre(1, 2) + "velmora" + suf(1, 2)},
        {"query twice", "2", "5", "abc",
         pre(2, 5) + "abc" + QString::fromLatin1(row(2, 5).middle) + "abc" + suf(2, 5)},
        {"fixed address ignores the query", "6", "2", "plumber", pre(6, 2)},
        {"empty query", "1", "1", "", pre(1, 1)},
        {"source code falls back to its last engine", "5", "99", "x", pre(5, 14) + "x"},
        {"source code engine 13 is still itself", "5", "13", "x", pre(5, 13) + "x" + suf(5, 13)},
        {"engine past the category", "1", "37", "x", ""},
        {"category with a leading zero", "01", "1", "x", ""},
        {"category with a leading blank", " 1", "1", "x", ""},
        {"category 11", "11", "1", "x", ""},
        {"reserved characters are encoded", "1", "1", "AT&T #1 100%", pre(1, 1) + "AT%26T%20%231%20100%25"},
        {"plus, slash and question mark", "1", "1", "c++ /a?b", pre(1, 1) + "c%2B%2B%20%2Fa%3Fb"},
        {"non-ASCII as UTF-8", "1", "1", QString::fromUtf8("café"), pre(1, 1) + "caf%C3%A9"},
    };
    // The trace carries the case name, since a failure inside the loop would otherwise point at
    // the same line for each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SE::BuildSearchUrl(c.category, c.engine, c.query), c.expected);
    }
}

// ---- The history ----

TEST(SearchHistoryRules, MovesQueriesToTheTopAndSkipsBlankOnes)
{
    // The empty text and one or two blanks are refused and leave the list untouched; push reports
    // this with its return value.
    SearchHistory h;
    EXPECT_FALSE(h.push(QString()));
    EXPECT_FALSE(h.push(QStringLiteral(" ")));
    EXPECT_FALSE(h.push(QStringLiteral("  ")));
    EXPECT_TRUE(h.items().isEmpty());
    EXPECT_TRUE(h.push(QStringLiteral("   "))); // three blanks are a query
    h.push(QStringLiteral("alpha"));
    h.push(QStringLiteral("Alpha"));
    h.push(QStringLiteral("beta"));
    h.push(QStringLiteral("alpha"));
    // The second "alpha" removes the first and goes to the top instead of being listed twice.
    // Matching is case-sensitive, so "Alpha" stays as an entry of its own, and the three blanks
    // sink to the bottom as the oldest.
    EXPECT_EQ(h.items(), (QStringList{"alpha", "beta", "Alpha", "   "}));
}

TEST(SearchHistoryRules, StoresTwentyOneIndexesOfLongEnoughQueries)
{
    SearchHistory h;
    // 25 queries are four more than the store takes, so the oldest four, "query 1" to "query 4",
    // must be left out.
    for (int i = 1; i <= 25; ++i)
        h.push(QStringLiteral("query %1").arg(i));
    QStringList expected;
    // Newest first: 25 down to 5 is 21 lines, indexes 0 to 20.
    for (int i = 25; i >= 5; --i)
        expected << QStringLiteral("query %1").arg(i);
    EXPECT_EQ(h.storedLines(), expected);

    SearchHistory shortOnes;
    // setItems takes the list as given, so short entries can sit in the history. It is storedLines
    // that drops those under three characters, and it keeps the order of the rest.
    shortOnes.setItems({"ab", "abc", "x", "long one"});
    EXPECT_EQ(shortOnes.storedLines(), (QStringList{"abc", "long one"}));
}

// The history file is the suite's own name: a link planted there is never written
// through, and the history is kept for a later save.
TEST(SearchHistoryRules, ALinkPlantedAtTheHistoryFileIsNeverWrittenThrough)
{
    // The link sits at the path the history is saved to and points at a file with other content. A
    // save that followed the link would replace that content.
    QTemporaryDir dir;
    const QString victim = QDir(dir.path()).filePath(QStringLiteral("mine.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own words\n");
    }
    // The link can only be created in a folder that exists, so Temp is made by hand here.
    QDir(dir.path()).mkdir(QStringLiteral("Temp"));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Temp/TagSerch.tmp"));
    // Without the link the save would simply create a new file and the test would prove nothing,
    // hence the hard stop.
    ASSERT_TRUE(QFile::link(victim, path));
    SearchHistory h;
    h.setItems({"paris, france"});
    // OwnName marks the path as one the suite chose itself; with it, the save reports failure when
    // a link lies there.
    EXPECT_FALSE(h.save(platform::FileWriter::OwnName(path)));
    // A successful save empties the list, so a failed one has to leave it alone or the queries
    // would be lost.
    EXPECT_EQ(h.items(), QStringList{"paris, france"});
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's own words\n"));
}

TEST(SearchHistoryRules, FileRoundTripAndDamagedFiles)
{
    QTemporaryDir dir;
    // The Temp folder does not exist yet in this test, so the save below also has to create it.
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Temp/TagSerch.tmp"));
    SearchHistory h;
    h.setItems({"paris, france", "\"quoted\"", "ab", "third one"});
    ASSERT_TRUE(h.save(platform::FileWriter::OwnName(path)));
    // Saving hands the entries over to the file: after a success the object is empty. Code that
    // still needs the list must read it before saving or load it again.
    EXPECT_TRUE(h.items().isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // "ab" is too short to be stored. Each entry ends in CR LF, the last one too, and quotes are
    // written unchanged.
    EXPECT_EQ(file.readAll(), QByteArray("paris, france\r\n\"quoted\"\r\nthird one\r\n"));
    file.close();

    SearchHistory back;
    back.load(path);
    // The quotes are dropped on loading, not on saving, so an entry that is quoted in the file
    // comes back without them.
    EXPECT_EQ(back.items(), (QStringList{"paris, france", "quoted", "third one"}));

    SearchHistory missing;
    // A file that is not there is the normal first start: it gives an empty history.
    missing.load(QDir(dir.path()).filePath(QStringLiteral("none.tmp")));
    EXPECT_TRUE(missing.items().isEmpty());

    // Bytes that are not UTF-8 and control characters still give text entries.
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), QByteArray("caf\xe9\r\n\x01\x02\r\nok\x07go\r\n")));
    // The lone byte E9 is not valid UTF-8 and comes back as "é". The second line holds nothing but
    // control characters, so no entry is left of it, and the 07 inside "ok", "go" is removed
    // without splitting the word.
    SearchHistory damaged;
    damaged.load(path);
    EXPECT_EQ(damaged.items(), (QStringList{QString::fromUtf8("café"), "okgo"}));

    // A million lines: read at once, no more kept than a store writes.
    QByteArray big;
    big.reserve(12'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        big += "query " + QByteArray::number(i) + "\r\n";
    ASSERT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), big));
    // (Its time beside a plain read of the file is in complexity_bench.)
    SearchHistory large;
    large.load(path);
    // The limit holds on loading as well, so an overgrown file can't fill the list with a million
    // entries.
    EXPECT_EQ(large.items().size(), SearchHistory::kStoredIndexes);
    // Loading keeps the order of the file and cuts off its end. As the first line is the newest
    // query, it is the oldest entries that go.
    EXPECT_EQ(large.items().first(), QStringLiteral("query 0"));
}

// ---- View styles ----

TEST(ViewStyleTable, BarsAndWindowStateByStyleAndChild)
{
    using namespace shell::ViewStyles;
    // The state of the bars before a style is applied. The rows for a document or for no child
    // expect exactly this back, which shows that such a child leaves the bars alone.
    Bars all;
    all.categoryBar = true;
    struct Case {
        Style style;
        ChildKind kind;
        bool tabsBar;
        Bars bars;
        bool maximized;
        bool callState;
        bool release;
    };
    // Sets the five bars by position, in the order browser, search, category, status, tabs; the
    // calls in the table depend on that order.
    const auto bars = [](bool browser, bool search, bool category, bool status, bool tabs) {
        Bars b;
        b.browserBar = browser;
        b.searchBand = search;
        b.categoryBar = category;
        b.statusBar = status;
        b.tabs = tabs;
        return b;
    };
    // For a browser, the tabs bar follows the tabsBar setting in each style shown, even in full
    // screen, while the other bars follow the style. A document gets only the window state, and
    // without a child not even that: full screen with no child expects maximized to be false. Only
    // full screen over a browser releases the search button.
    const Case cases[] = {
        {Style::NormalMDI, ChildKind::Browser, true, bars(true, true, true, true, true), false, true, false},
        {Style::NormalMDI, ChildKind::Browser, false, bars(true, true, true, true, false), false, true, false},
        {Style::Explorer, ChildKind::Browser, true, bars(true, true, false, true, true), true, true, false},
        {Style::FullScreen, ChildKind::Browser, true, bars(false, false, false, false, true), true, true, true},
        {Style::FullScreen, ChildKind::Browser, false, bars(false, false, false, false, false), true, true, true},
        {Style::FullScreenMDI, ChildKind::Browser, false, bars(true, true, false, false, false), true, true, false},
        {Style::NormalMDI, ChildKind::Document, false, all, false, false, false},
        {Style::FullScreen, ChildKind::Document, false, all, true, false, false},
        {Style::FullScreen, ChildKind::None, false, all, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.style) << " kind " << int(c.kind) << " tabs " << c.tabsBar);
        const Outcome out = apply(c.style, c.kind, all, c.tabsBar);
        EXPECT_TRUE(out.bars == c.bars);
        EXPECT_EQ(out.maximized, c.maximized);
        EXPECT_EQ(out.callState, c.callState);
        EXPECT_EQ(out.releaseSearch, c.release);
        // The flags are meant for the call to a browser child, so they are compared only in rows
        // where that call is due.
        if (c.callState)
            EXPECT_EQ(out.flags, checks(c.style));
    }
    EXPECT_EQ(kindOf(QStringLiteral("Popup")), ChildKind::Browser);
    // The kind is read from the name with its exact case: lower-case "document" counts as no
    // child.
    EXPECT_EQ(kindOf(QStringLiteral("document")), ChildKind::None);
}

// ---- Spelling ----

TEST(Spelling, WalksMisspeltWordsAndChangesThemInPlace)
{
    platform::SpellChecker checker;
    QString error;
    // The empty list names no extra folders, so the en_US dictionary has to be installed where the
    // checker looks by itself. The load error is printed because the later checks mean nothing
    // without a dictionary.
    ASSERT_TRUE(checker.load(QStringLiteral("en_US"), {}, &error)) << error.toStdString();
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("receive")));
    EXPECT_FALSE(checker.isCorrect(QStringLiteral("recieve")));
    EXPECT_TRUE(checker.suggestions(QStringLiteral("recieve")).contains(QStringLiteral("receive")));

    // The session has to stop at "recieve" and "Pariss" but not at "2nd" or "'twas", so a digit in
    // a word or a leading apostrophe must not count as a mistake.
    platform::SpellSession session(checker, QStringLiteral("we recieve in Pariss, recieve or not, 2nd 'twas"));
    // next() moves to the following misspelt word and must return true before word(), change() or
    // ignore() has a word to work on.
    ASSERT_TRUE(session.next());
    EXPECT_EQ(session.word(), QStringLiteral("recieve"));
    // The true asks for all occurrences. The later "recieve" is corrected along with this one, so
    // the walk does not stop there again.
    session.change(QStringLiteral("receive"), true);
    ASSERT_TRUE(session.next());
    EXPECT_EQ(session.word(), QStringLiteral("Pariss"));
    // Passes over the word and leaves it in the text, which is why "Pariss" is still in the
    // result.
    session.ignore();
    EXPECT_FALSE(session.next()); // the second one was changed by "change all"
    EXPECT_EQ(session.text(), QStringLiteral("we receive in Pariss, receive or not, 2nd 'twas"));
}

TEST(Spelling, AMissingDictionaryNamesThePackage)
{
    QTemporaryDir empty;
    platform::SpellChecker checker;
    QString error;
    // Naming a folder replaces the usual places: an empty one makes the load fail even where the
    // dictionary is installed.
    EXPECT_FALSE(checker.load(QStringLiteral("en_US"), {empty.path()}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("hunspell-en-us"))) << error.toStdString();
    // Without a dictionary a word counts as correct, so a failed load does not turn a whole text
    // into mistakes.
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("anything")));
}

// ---- The bar in the frame ----

class SearchBarFrame : public ::testing::Test {
protected:
    // Builds a loaded frame over a factory that records the windows it makes. Without a settings
    // path, the frames of one test share settingsDir, so a second call reads what the first frame
    // stored on closing; that is how the tests imitate a restart. Each call replaces the factory,
    // so its lists start anew.
    std::unique_ptr<frmMain> makeFrame(bool documents = false, const QString& settings = QString())
    {
        factory = std::make_unique<FakeFactory>(documents);
        auto frame = std::make_unique<frmMain>(platform::SettingsStore(settings.isEmpty() ? settingsDir.path() : settings),
                                               platform::Launcher(settingsDir.path()), factory.get());
        frame->MDIForm_Load(QString());
        factory->browsers.clear(); // the home page's window is not a search
        return frame;
    }
    // Takes the user's way through the bar, the text first and then the Go button, so the handlers
    // of the bar and the frame both run.
    static void search(frmMain& frame, const QString& query)
    {
        frame.tbrSearch()->Text1()->setEditText(query);
        frame.tbrSearch()->GOButton()->click();
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<FakeFactory> factory;
};

TEST_F(SearchBarFrame, GoOpensOneSearchWindowPerQueryAndKeepsTheHistory)
{
    auto frame = makeFrame();
    shell::SearchBar* bar = frame->tbrSearch();
    EXPECT_EQ(bar->GOButton()->toolTip(), QStringLiteral("Go Button"));
    search(*frame, QStringLiteral("velmora"));
    // With fresh settings the bar stands at category 1, engine 1, which is why these numbers give
    // the expected address.
    const QString address = SE::BuildSearchUrl(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("velmora"));
    ASSERT_EQ(factory->browsers.size(), 1);
    EXPECT_EQ(factory->browsers.at(0)->starting, address);
    // The Go button's tool tip doubles as a display of the last address searched; other tests read
    // it to learn which engine was used.
    EXPECT_EQ(bar->GOButton()->toolTip(), address);
    // A new window's tab is added at the end, so the last index belongs to the search just made.
    const int tab = frame->tabMain()->count() - 1;
    EXPECT_EQ(frame->tabMain()->picture(tab), 17);

    search(*frame, QStringLiteral("Velmora"));
    search(*frame, QStringLiteral("velmora"));
    search(*frame, QStringLiteral(" "));
    EXPECT_EQ(factory->browsers.size(), 4); // every search gets its own window, blank ones too
    // Traced: "velmora", then "Velmora" above it, then "velmora" moved back to the top. The blank
    // query opened a window but left no entry.
    EXPECT_EQ(bar->history(), (QStringList{"velmora", "Velmora"}));
    EXPECT_EQ(bar->Text1()->itemText(0), QStringLiteral("velmora"));
}

TEST_F(SearchBarFrame, HistorySurvivesARestartWithTheNewestTwentyOne)
{
    {
        // The inner block destroys the first frame before the second one loads, so the history can
        // only have come through the file.
        auto frame = makeFrame();
        for (int i = 1; i <= 25; ++i)
            search(*frame, QStringLiteral("query %1").arg(i));
        search(*frame, QStringLiteral("ab")); // kept while open, not stored
        EXPECT_EQ(frame->tbrSearch()->history().first(), QStringLiteral("ab"));
        frame->close();
    }
    auto frame = makeFrame();
    const QStringList history = frame->tbrSearch()->history();
    // The store takes indexes 0 to 20 first and drops short queries afterwards, without filling
    // the gap. "ab" holds index 0, so indexes 1 to 20 are "query 25" down to "query 6".
    ASSERT_EQ(history.size(), 20); // "ab" took index 0 and was dropped
    EXPECT_EQ(history.first(), QStringLiteral("query 25"));
    EXPECT_EQ(history.last(), QStringLiteral("query 6"));
}

TEST_F(SearchBarFrame, CategoriesKeepTheirOwnEngines)
{
    auto frame = makeFrame();
    shell::SearchBar* bar = frame->tbrSearch();
    EXPECT_TRUE(bar->ImageCombo(1)->isVisibleTo(frame.get()));
    EXPECT_EQ(bar->ImageCombo(6)->placeholderText(), QStringLiteral("Yelow Pages "));
    // Emits the signal as if the user had picked an entry. The index counts from 0 and the tag
    // from 1, so 4 is stored as "5".
    bar->ImageCombo(1)->activated(4); // Web engine 5
    EXPECT_EQ(bar->ImageComboTag(1), QStringLiteral("5"));
    frame->cbrCategory()->button(2)->click();
    bar->ImageCombo(2)->activated(2); // Media engine 3
    frame->cbrCategory()->button(4)->click();
    // Leaves category 2 and returns to it, so the checks below see the state after a real change
    // and not just the first selection.
    frame->cbrCategory()->button(2)->click();
    EXPECT_EQ(frame->cbrCategory()->Tag(), QStringLiteral("2"));
    // Of the ten engine lists, only the one of the chosen category may show.
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(bar->ImageCombo(n)->isVisibleTo(frame.get()), n == 2) << n;
    frame->cbrCategory()->button(1)->click();
    search(*frame, QStringLiteral("x"));
    // The engine picked for category 1 has outlived the visits to categories 2 and 4, and the
    // address proves that the search uses it, not just that the tag still holds it.
    EXPECT_EQ(bar->GOButton()->toolTip(), SE::BuildSearchUrl(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("x")));
}

TEST_F(SearchBarFrame, CutPasteAndDropsOnTheSearchBox)
{
    auto frame = makeFrame();
    shell::SearchBar* bar = frame->tbrSearch();
    frame->cbrCategory()->hide();
    // The frame is not shown in this test, so isVisible would be false throughout. isVisibleTo
    // tells whether a widget would show along with the frame.
    EXPECT_FALSE(bar->Command2()->isVisibleTo(frame.get()));
    EXPECT_TRUE(bar->Command4()->isVisibleTo(frame.get()));
    // The first character swaps the paste button, Command4, for the cut button, Command2, and also
    // brings back the category bar hidden above.
    bar->Text1()->setEditText(QStringLiteral("a"));
    EXPECT_TRUE(bar->Command2()->isVisibleTo(frame.get()));
    EXPECT_FALSE(bar->Command4()->isVisibleTo(frame.get()));
    EXPECT_TRUE(frame->cbrCategory()->isVisibleTo(frame.get()));
    bar->Text1()->setEditText(QString()); // deleting keeps the cut button
    EXPECT_TRUE(bar->Command2()->isVisibleTo(frame.get()));
    bar->Text1()->setEditText(QStringLiteral("to the clipboard"));
    // Cutting moves the text to the clipboard and empties the box. Unlike plain deleting, it also
    // brings the paste button back.
    bar->Command2()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("to the clipboard"));
    EXPECT_TRUE(bar->Text1()->currentText().isEmpty());
    EXPECT_TRUE(bar->Command4()->isVisibleTo(frame.get()));
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    bar->Command4()->click();
    EXPECT_EQ(bar->Text1()->currentText(), QStringLiteral("pasted"));
    EXPECT_TRUE(bar->Command2()->isVisibleTo(frame.get()));

    QMimeData text;
    text.setText(QStringLiteral("dropped words"));
    bar->Text1_OLEDragDrop(&text);
    EXPECT_EQ(bar->Text1()->currentText(), QStringLiteral("dropped words"));
    // A dragged file carries its address as text as well. The drop must be refused because of the
    // URLs, or that address would land in the box as a query.
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.txt"))});
    file.setText(QStringLiteral("file:///tmp/x.txt"));
    bar->Text1_OLEDragDrop(&file);
    QMimeData picture;
    picture.setImageData(QImage(4, 4, QImage::Format_RGB32));
    bar->Text1_OLEDragDrop(&picture);
    // One check covers both drops: neither the file nor the picture may have changed the words
    // dropped before them.
    EXPECT_EQ(bar->Text1()->currentText(), QStringLiteral("dropped words"));
}

TEST_F(SearchBarFrame, StylesRearrangeTheBarsForTheActiveChild)
{
    struct Row {
        const char* item;
        bool documents;
        bool tabsBar;
        bool browserBar, searchBand, category, status, tabs;
        bool maximized;
    };
    const Row rows[] = {
        {"mnuMDI", false, true, true, true, true, true, true, false},
        {"mnuMicrosoft", false, true, true, true, false, true, true, true},
        {"mnuMaximizd", false, true, false, false, false, false, true, true},
        {"mnuMaximizd", false, false, false, false, false, false, false, true},
        {"mnuMaximizdMDI", false, true, true, true, false, false, true, true},
        // A document window only gets its size: the bars stay as they were.
        {"mnuMaximizd", true, true, true, true, true, true, true, true},
        {"mnuMDI", true, false, true, true, true, true, true, false},
    };
    // Each row gets its own settings folder, because a frame stores its style on closing and would
    // otherwise hand it to the next row.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.item << (r.documents ? " document" : " browser") << " tabs " << r.tabsBar);
        QTemporaryDir fresh;
        auto frame = makeFrame(r.documents, fresh.path());
        frame->show();
        frame->mnuTabsBar()->setChecked(r.tabsBar);
        // The category bar is shown first, so that a style which hides it makes a visible
        // difference and a document row can show that it stays.
        frame->cbrCategory()->show();
        shell::ChildWindow* child = nullptr;
        FakeBrowser* browser = nullptr;
        if (r.documents) {
            frame->NewDocument();
            child = factory->documents.last();
        } else {
            browser = static_cast<FakeBrowser*>(factory->createBrowser(*frame));
            frame->showChild(browser);
            child = browser;
        }
        // The styles work on the active child, so with another window active the checks below
        // would judge the wrong one.
        ASSERT_EQ(frame->activeChild(), child);
        // The menu item is found by its object name, which lets the table name its rows with plain
        // text.
        frame->findChild<QAction*>(QString::fromLatin1(r.item))->trigger();
        EXPECT_EQ(!frame->cbrBrowser()->isHidden(), r.browserBar);
        EXPECT_EQ(frame->searchBandVisible(), r.searchBand);
        EXPECT_EQ(!frame->cbrCategory()->isHidden(), r.category);
        EXPECT_EQ(!frame->sbStatusBar()->isHidden(), r.status);
        if (!r.documents)
            EXPECT_EQ(!frame->picTabs()->isHidden(), r.tabs);
        EXPECT_EQ(frame->subWindow(child)->isMaximized(), r.maximized);
        const QList<QAction*> marks{frame->mnuMDI(), frame->mnuMicrosoft(), frame->mnuMaximizd(),
                                    frame->mnuMaximizdMDI()};
        // The four style items exclude each other: the one triggered is checked and the other
        // three are not.
        for (QAction* mark : marks)
            EXPECT_EQ(mark->isChecked(), mark->objectName() == QLatin1String(r.item)) << mark->objectName().toStdString();
        if (browser) {
            const QList<bool> flags{marks[0]->isChecked(), marks[1]->isChecked(), marks[2]->isChecked(),
                                    marks[3]->isChecked()};
            // The child receives the marks as four flags in menu order, so mnuMicrosoft arrives as
            // false, true, false, false.
            EXPECT_EQ(browser->styleFlags, flags);
            // Only mnuMaximizd, the style that hides the search band, releases the child's search
            // button.
            EXPECT_EQ(browser->searchPressed, QLatin1String(r.item) != QLatin1String("mnuMaximizd"));
        }
        frame->close();
    }
}

TEST_F(SearchBarFrame, StylesWithoutChildrenChangeOnlyTheMarksAndAreStored)
{
    auto frame = makeFrame();
    frame->mdiArea()->closeAllSubWindows();
    // Lets events posted by the closing run first, so that the bars are read once the frame has
    // settled.
    QApplication::processEvents();
    const bool statusShown = !frame->sbStatusBar()->isHidden();
    frame->mnuMaximizd()->trigger();
    EXPECT_TRUE(frame->mnuMaximizd()->isChecked());
    EXPECT_FALSE(frame->mnuMDI()->isChecked());
    // With no child to arrange, the style is only remembered: the status bar stays as it was,
    // though this style hides it for a browser.
    EXPECT_EQ(!frame->sbStatusBar()->isHidden(), statusShown);
    frame->close();
    // A store opened anew on the same folder reads what the closing frame wrote, not what it still
    // holds in memory.
    const platform::SettingsStore store(settingsDir.path());
    EXPECT_EQ(store.value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("mnuMaximizd")),
              QStringLiteral("True"));
    EXPECT_EQ(store.value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("mnuMDI.Checked")),
              QStringLiteral("False"));

    // The next start begins hidden: search band and category bar show only in Normal MDI.
    auto again = makeFrame();
    EXPECT_TRUE(again->mnuMaximizd()->isChecked());
    EXPECT_FALSE(again->searchBandVisible());
    EXPECT_TRUE(again->cbrCategory()->isHidden());
}

} // namespace

namespace {

// ---- The browser toolbars ----

class BrowserToolbars : public ::testing::Test {
protected:
    // Like the other fixture's helper, but programs are looked up in a folder apart from the
    // settings. It starts empty, so a program counts as missing until a test installs it.
    std::unique_ptr<frmMain> makeFrame(bool documents = false)
    {
        factory = std::make_unique<FakeFactory>(documents);
        auto frame = std::make_unique<frmMain>(platform::SettingsStore(settingsDir.path()),
                                               platform::Launcher(installDir.path()), factory.get());
        frame->MDIForm_Load(QString());
        return frame;
    }
    // Opens the store anew on each call, so a test sees the values as last written.
    QString stored(const char* key) const
    {
        return platform::SettingsStore(settingsDir.path())
            .value(QStringLiteral("Velmora"), QStringLiteral("Settings"), QString::fromLatin1(key));
    }
    QTemporaryDir settingsDir;
    QTemporaryDir installDir;
    std::unique_ptr<FakeFactory> factory;
};

TEST_F(BrowserToolbars, PopupButtonsCycleAndTheModeSurvivesARestart)
{
    {
        auto frame = makeFrame();
        // Exactly one of the three buttons shows at a time, and it stands for the current mode.
        // Triggering it moves on from ON to ASK to OFF and back to ON.
        const auto visible = [&] {
            return QList<bool>{frame->browserButton(QStringLiteral("PopupON"))->isVisible(),
                               frame->browserButton(QStringLiteral("PopupASK"))->isVisible(),
                               frame->browserButton(QStringLiteral("PopupOFF"))->isVisible()};
        };
        EXPECT_EQ(visible(), (QList<bool>{true, false, false}));
        frame->setStatusText(QString());
        frame->browserButton(QStringLiteral("PopupON"))->trigger();
        EXPECT_EQ(visible(), (QList<bool>{false, true, false}));
        EXPECT_TRUE(frame->statusText().isEmpty()) << "no warning on the step to ASK";
        frame->browserButton(QStringLiteral("PopupASK"))->trigger();
        EXPECT_EQ(visible(), (QList<bool>{false, false, true}));
        // The warning belongs to the step into OFF alone. The status text is cleared before the
        // first and third steps so that an old message can't hide a wrong one.
        EXPECT_EQ(frame->statusText(), QStringLiteral(" Warning: Some web pages need to open a popup window to work correctly !"));
        EXPECT_EQ(frame->popupMode(), frmMain::PopupMode::Off);
        frame->setStatusText(QString());
        frame->browserButton(QStringLiteral("PopupOFF"))->trigger();
        EXPECT_EQ(visible(), (QList<bool>{true, false, false}));
        EXPECT_TRUE(frame->statusText().isEmpty());
        // Leaves the mode at ASK: ON is the default, so a restart that came up in ON would not
        // show whether anything had been stored.
        frame->browserButton(QStringLiteral("PopupON"))->trigger();
        frame->close();
    }
    EXPECT_EQ(stored("SetPopupASK"), QStringLiteral("True"));
    EXPECT_EQ(stored("SetPopupON"), QStringLiteral("False"));
    auto again = makeFrame();
    EXPECT_EQ(again->popupMode(), frmMain::PopupMode::Ask);
    // Closed before the store is edited, so that its own saving does not come after the damage.
    again->close();

    // A damaged store (two modes, or none) falls back to ON.
    platform::SettingsStore store(settingsDir.path());
    // SetPopupASK is still True from the first frame, so now two modes claim to be set.
    store.setValue(QStringLiteral("Velmora"), QStringLiteral("Settings"), QStringLiteral("SetPopupOFF"), QStringLiteral("True"));
    auto damaged = makeFrame();
    EXPECT_EQ(damaged->popupMode(), frmMain::PopupMode::On);
}

TEST_F(BrowserToolbars, ButtonsActOnTheActiveChildOrReport)
{
    auto frame = makeFrame(true);
    // Loading may already have opened a window, so the test counts from here instead of from zero.
    const int browsers = static_cast<int>(factory->browsers.size());
    frame->browserButton(QStringLiteral("Ie"))->trigger();
    ASSERT_EQ(factory->browsers.size(), browsers + 1);
    EXPECT_EQ(factory->browsers.last()->calls, QStringList{QStringLiteral("GoHome")});
    EXPECT_EQ(frame->tabMain()->picture(frame->tabMain()->count() - 1), 2);

    // The new document becomes the active child, and the three button presses that follow depend
    // on that.
    frame->browserButton(QStringLiteral("New"))->trigger();
    ASSERT_EQ(factory->documents.size(), 1);

    // A page tool with a document window active does nothing and says nothing.
    frame->setStatusText(QStringLiteral("before"));
    frame->browserButton(QStringLiteral("Mails"))->trigger();
    EXPECT_EQ(frame->statusText(), QStringLiteral("before"));

    // A program that is not installed: the status line names the failure and the context.
    frame->browserButton(QStringLiteral("Pad"))->trigger();
    EXPECT_TRUE(frame->statusText().endsWith(QStringLiteral("   tbrBrowser1 Button Click."))) << frame->statusText().toStdString();

    // A browser-only command on a document window leaves an error that is reported.
    frame->setStatusText(QString());
    // The status text was emptied just before, so a message found now can only come from this
    // button.
    frame->browserButton(QStringLiteral("Copy"))->trigger();
    EXPECT_TRUE(frame->statusText().endsWith(QStringLiteral(" tbrBrowser1 Button Click.")));
}

TEST_F(BrowserToolbars, ProgramButtonsStartTheirProgramWithoutArguments)
{
    auto frame = makeFrame();
    // Each pair holds the button's key and the program it starts. The two can differ: "Pad" starts
    // Scrivane.
    const std::pair<const char*, const char*> buttons[] = {{"capture", "capture"}, {"Pad", "Scrivane"},
                                                           {"Lumbrae", "Lumbrae"}};
    for (const auto& [key, program] : buttons) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(testenv::installRecorder(installDir.path(), QString::fromLatin1(program)));
        // One record file per program, so each start is told apart.
        const QString record = QDir(installDir.path()).filePath(QString::fromLatin1(program) + QStringLiteral(".txt"));
        // Has to be set before the button is pressed, because a process takes over the environment
        // as it is when it starts.
        qputenv("VELMORA_RECORD_FILE", record.toLocal8Bit());
        frame->setStatusText(QString());
        frame->browserButton(QString::fromLatin1(key))->trigger();
        EXPECT_TRUE(frame->statusText().isEmpty()) << frame->statusText().toStdString();
        // The program runs as a process of its own, so its record may appear only after trigger()
        // has returned; the helper waits for it.
        const QList<QStringList> starts = testenv::waitForStarts(record, 1);
        ASSERT_EQ(starts.size(), 1);
        // Each start is recorded as the list of its arguments, so an empty list means the program
        // was started with none.
        EXPECT_TRUE(starts.first().isEmpty());
    }
    // The variable belongs to the whole test process and would otherwise reach programs started by
    // later tests.
    qunsetenv("VELMORA_RECORD_FILE");
}

TEST_F(BrowserToolbars, OfflineModeReachesTheFactoryAndTheIndicators)
{
    auto frame = makeFrame();
    // One call has to keep four places in step: the factory, the toolbar button, the tool tip of
    // panel 4 and the answer of IsOnline.
    frame->setWorkOffline(true);
    EXPECT_TRUE(factory->offline);
    EXPECT_TRUE(frame->browserButton(QStringLiteral("Offline"))->isChecked());
    EXPECT_EQ(frame->panel4()->toolTip(), QStringLiteral("Offline"));
    EXPECT_FALSE(Module1::IsOnline(*frame));
    frame->setWorkOffline(false);
    EXPECT_FALSE(factory->offline);
    EXPECT_FALSE(frame->browserButton(QStringLiteral("Offline"))->isChecked());
}

TEST_F(BrowserToolbars, TheConnectionToggleShowsOfflineGreenAndABrowserLoadShowsItRed)
{
    auto frame = makeFrame();
    frame->show();
    // The light's colour as drawn on the screen: the centre pixel of panel 4.
    const auto shown = [&] {
        // Draws the panel afresh on each call, so the colour is the one the user would see and not
        // a stored state.
        const QImage image = frame->panel4()->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    // The leading channel must be more than twice the other, so grey, white and black match
    // neither colour: for white, 255 is not above 510.
    const auto green = [](const QColor& c) { return c.green() > 2 * c.red(); };
    const auto red = [](const QColor& c) { return c.red() > 2 * c.green(); };
    frame->setWorkOffline(true);
    EXPECT_TRUE(green(shown())) << shown().name().toStdString();
    frame->setWorkOffline(false);
    EXPECT_TRUE(red(shown())) << shown().name().toStdString();
    // A browser window's load pairs them the other way round.
    frame->showConnectionState(false);
    EXPECT_TRUE(red(shown())) << shown().name().toStdString();
    frame->showConnectionState(true);
    EXPECT_TRUE(green(shown())) << shown().name().toStdString();
}

} // namespace
