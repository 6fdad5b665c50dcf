/*
 * Checks how a style sheet's text is cut into classes, how one class's declarations are spread
 * over a table of property fields and put back, and how the sheet is written to disk again. A file
 * goes through LoadStylesheet, which fills the model and shows the first class in the fields.
 * ShowRule fills the fields from a rule body, StoreRule puts edited fields back into that body,
 * and writeTo saves the result. Two flags carry the state between these steps: StoreRule acts only
 * while ruleChanged is set, and turns it into fileChanged, which a successful writeTo clears. Most
 * cases compare exact text, so a blank or a semicolon more is a failure.
 */
#include "stylesheet/stylesheetmodel.h"

#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using platform::FileWriter::UsersName;

namespace {

// The sheet written is the user's file: a bare path or a name of the suite's own does not compile.
template <typename Name>
concept WrittenTo = requires(StyleSheetModel& m, const Name& n) { m.writeTo(n); };
// The concept turns a call that does not compile into false, so this is checked while the tests
// are built and nothing runs. Adding a writeTo overload for a QString or an OwnName would stop the
// build here.
static_assert(WrittenTo<UsersName> && !WrittenTo<platform::FileWriter::OwnName> && !WrittenTo<QString>);

// A file that cannot be opened reads as empty, the same as an empty file. Where two files are
// compared with each other, the writes are therefore asserted first, since two missing files would
// count as equal.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The table is addressed by position: propertyNames and fieldName share one index, and
// propertyIndex finds that index from a name. Inserting a property in the middle moves the ones
// after it, which the checks at 54, 58 and 60 would show.
TEST(PropertyTable, NamesFieldsAndLookup)
{
    const QStringList& names = StyleSheetModel::propertyNames();
    ASSERT_EQ(names.size(), 62);
    EXPECT_EQ(names.first(), QStringLiteral("font-family"));
    EXPECT_EQ(names[58], QStringLiteral("line-style-type"));
    EXPECT_EQ(names.last(), QStringLiteral("line-style"));
    EXPECT_EQ(StyleSheetModel::fieldName(0), QStringLiteral("cFontFamily"));
    EXPECT_EQ(StyleSheetModel::fieldName(54), QStringLiteral("cZIndex"));
    EXPECT_EQ(StyleSheetModel::fieldName(60), QStringLiteral("cLineStylePosition"));
    // Lookup ignores case and hyphens, so a CSS name and the hyphenless key used for the fields
    // lead to the same index, here 0.
    for (const char* spelling : {"Font-Family", "font-family", "fontfamily", "FONTFAMILY"})
        EXPECT_EQ(StyleSheetModel::propertyIndex(QLatin1String(spelling)), 0) << spelling;
    // A name the table lacks gives -1. The table's own spelling is line-style-type, so
    // list-style-type counts as unknown here, and StoreRule leaves such a declaration as text in
    // its place.
    EXPECT_EQ(StyleSheetModel::propertyIndex(QStringLiteral("list-style-type")), -1);
    EXPECT_EQ(StyleSheetModel::propertyIndex(QStringLiteral("cursor")), -1);
}

// One sheet and what the reader must make of it. The loop compares key, name, body and statements;
// the group number that some rows give as the fourth value is not compared, so a row may leave it
// out.
struct ReadRow {
    const char* name;
    const char* text;
    // The values stand in the order key, name, body, group, statements. A key must be unique while
    // a name need not be, so a repeated selector gets a tab and its count in the key: three rules
    // for a have the keys a, a with tab 2 and a with tab 3, all named a.
    QList<ClassEntry> entries;
    // Rows leave this out or give empty braces, which make the pointer null. QString::fromUtf8
    // turns null and "" into strings that compare equal, so both mean that no trailer is expected.
    const char* trailer = "";
};

// Goes through the static parse alone, with no model and no file. White space of any kind comes
// out as blanks and is trimmed at the ends of names and bodies, so the expected texts hold no line
// ends.
TEST(StyleSheetReader, Table)
{
    // Broken input still gives entries. In "a { x: 1 } p { q { r } s" the block of p never closes,
    // so it ends at the next closing brace, its body gets the brace it lacks and becomes "q { r
    // }", and the s left over is a class with an empty body. An open string is cut the same way:
    // content: "ab ends before the brace, gets its quote, and q is still read as a rule.
    const ReadRow rows[] = {
        {"grouped selectors", "h1, h2 { color: red }", {{"h1", "h1", "color: red"}, {"h2", "h2", "color: red"}}, {}},
        {"a repeated selector is a rule of its own", "a { color: red } a { color: blue } a {}",
         {{"a", "a", "color: red"}, {"a\t2", "a", "color: blue"}, {"a\t3", "a", ""}}},
        {"a class in two selector lists", ".g-0, .gx-0 { x: 1 } .g-0, .gy-0 { y: 2 }",
         {{".g-0", ".g-0", "x: 1", 1}, {".gx-0", ".gx-0", "x: 1", 1}, {".g-0\t2", ".g-0", "y: 2", 2},
          {".gy-0", ".gy-0", "y: 2", 2}}},
        {"repeated at-rule blocks", "@media (min-width: 1px) { a { x: 1 } } @font-face { f: 1 } "
                                    "@media (min-width: 1px) { b { y: 2 } } @font-face { f: 2 }",
         {{"@media (min-width: 1px)", "@media (min-width: 1px)", "a { x: 1 }"}, {"@font-face", "@font-face", "f: 1"},
          {"@media (min-width: 1px)\t2", "@media (min-width: 1px)", "b { y: 2 }"},
          {"@font-face\t2", "@font-face", "f: 2"}}},
        {"text after the last brace", "p { x: 1 } trailing", {{"p", "p", "x: 1"}, {"trailing", "trailing", ""}}, {}},
        {"a comment before a rule stands before it, out of its name", "/* c */ p { x: 1 } /* d */ /* e */ q, r { y: 2 }",
         {{"p", "p", "x: 1", 0, "/* c */"}, {"q", "q", "y: 2", 1, "/* d */ /* e */"}, {"r", "r", "y: 2", 1}}, {}},
        {"a comment after statements joins them", "a { x: 1 } @layer base; /* banner */ @media print { p { x: 1 } }",
         {{"a", "a", "x: 1"}, {"@media print", "@media print", "p { x: 1 }", 0, "@layer base; /* banner */"}}, {}},
        {"CR LF pairs become blanks", "p\r\n\t{\r\n\t\tcolor: red; \r\n\t}\r\n\r\n", {{"p", "p", "color: red;"}}, {}},
        {"LF, a lone CR, a form feed and a TAB read as blanks, as CR LF does",
         "p,\n\tq\r{\n  color:\tred;\f\n}\n", {{"p", "p", "color: red;", 1}, {"q", "q", "color: red;", 1}}},
        {"comments after the last rule end the sheet", "a { x: 1 }\n/* end */\n/*# sourceMappingURL=a.map */\n",
         {{"a", "a", "x: 1"}}, "/* end */ /*# sourceMappingURL=a.map */"},
        {"white space after the last rule is nothing", "a { x: 1 }\n\n\t\n", {{"a", "a", "x: 1"}}},
        {"a class with an empty name is listed", "{ color: red }", {{"", "", "color: red"}}, {}},
        {"an empty piece of a list", "a,,b {x:1}", {{"a", "a", "x:1"}, {"", "", "x:1"}, {"b", "b", "x:1"}}, {}},
        {"a comma inside parentheses or a string stays in its selector", "p:not(.x, .y), a[title=\"1,2\"] {x:1}",
         {{"p:not(.x, .y)", "p:not(.x, .y)", "x:1"}, {"a[title=\"1,2\"]", "a[title=\"1,2\"]", "x:1"}}, {}},
        {"further braces stay in the body, closed at its end", "p { a { b }", {{"p", "p", "a { b }"}}, {}},
        {"a block keeps the rules inside it", "@media print { p { x: 1 } } b { y: 2 }",
         {{"@media print", "@media print", "p { x: 1 }"}, {"b", "b", "y: 2"}}, {}},
        {"braces that never close again are cut at every brace", "a { x: 1 } p { q { r } s",
         {{"a", "a", "x: 1"}, {"p", "p", "q { r }"}, {"s", "s", ""}}, {}},
        {"a brace in a comment or a string does not end a rule",
         "/* { */ c { color: green } p { content: '}' } /* } */ a { x: 1 }",
         {{"c", "c", "color: green", 0, "/* { */"}, {"p", "p", "content: '}'"}, {"a", "a", "x: 1", 0, "/* } */"}},
         {}},
        {"an escaped quote stays inside its string", "p { content: \"\\\"}\" } a { x: 1 }",
         {{"p", "p", "content: \"\\\"}\""}, {"a", "a", "x: 1"}}, {}},
        {"a comment left open at the end is closed", "a { x: 1 } /* end", {{"a", "a", "x: 1"}}, "/* end */"},
        {"a string left open at the end is closed, with its rule", "a { x: 1 } p { content: \"ab } q { y: 2",
         {{"a", "a", "x: 1"}, {"p", "p", "content: \"ab\""}, {"q", "q", "y: 2"}}, {}},
        {"keys compare case-sensitively", ".A {x:1} .a {x:2}", {{".A", ".A", "x:1"}, {".a", ".a", "x:2"}}},
        {"nothing", "", {}},
    };
    for (const ReadRow& row : rows) {
        SCOPED_TRACE(row.name);
        const StyleSheetModel::ReadResult r = StyleSheetModel::parse(QString::fromUtf8(row.text));
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // same i and would run past the end of the shorter one.
        ASSERT_EQ(r.entries.size(), row.entries.size());
        for (int i = 0; i < r.entries.size(); ++i) {
            EXPECT_EQ(r.entries[i].key, row.entries[i].key);
            EXPECT_EQ(r.entries[i].name, row.entries[i].name);
            EXPECT_EQ(r.entries[i].body, row.entries[i].body);
            EXPECT_EQ(r.entries[i].statements, row.entries[i].statements);
        }
        EXPECT_EQ(r.trailer, QString::fromUtf8(row.trailer));
    }
}

// GoogleTest builds a new fixture for each test, so every case starts with an empty model, empty
// fields and a directory of its own, which QTemporaryDir deletes with its files when the fixture
// goes.
class Sheet : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Only joins the name to the directory and creates nothing. The name may hold a folder part,
    // as plain/x.css does in the failed write test.
    QString path(const char* name) { return dir.filePath(QLatin1String(name)); }
    StyleSheetModel model;
    // Keyed by the property name in lower case without hyphens, for example backgroundimage.
    // ShowRule and LoadStylesheet fill it, and StoreRule reads it.
    PropertyFields fields;
};

TEST_F(Sheet, ShowRuleSpreadsDeclarationsOverTheFields)
{
    // One body with several awkward declarations: an upper-case name, a value with a colon of its
    // own, a property without a field, an empty value, a piece without a colon and a property
    // given twice. The name ends at the first colon, so the one in C: stays in the value.
    StyleSheetModel::ShowRule(QStringLiteral("COLOR: red; background-image: url(C:\\pics\\a.gif); cursor: hand; "
                                             "font-size:; nocolon; font-size: 10px; font-size: 12px"),
                              fields);
    // Each property of the table has an entry, empty when the rule does not declare it. cursor and
    // nocolon add none, so the count stays at the size of the table.
    EXPECT_EQ(fields.size(), 62);
    EXPECT_EQ(fields.value("color"), QStringLiteral("red"));
    EXPECT_EQ(fields.value("backgroundimage"), QStringLiteral("url(C:\\pics\\a.gif)"));
    EXPECT_EQ(fields.value("fontsize"), QStringLiteral("12px")); // the later one wins
    // ... but for an earlier one marked important, which only a later important one beats.
    StyleSheetModel::ShowRule(QStringLiteral("color: red !important; color: blue; top: 1px!IMPORTANT; "
                                             "top: 2px !important; top: 3px"),
                              fields);
    EXPECT_EQ(fields.value("color"), QStringLiteral("red !important"));
    EXPECT_EQ(fields.value("top"), QStringLiteral("2px !important"));
    // An empty body empties the fields again. Without that, the values of the rule shown before
    // would linger and could be stored into the next one.
    StyleSheetModel::ShowRule(QString(), fields);
    EXPECT_EQ(fields.value("color"), QString());
}

TEST_F(Sheet, AFieldShowsWhatTheRuleDeclaresWhateverCommentStandsBeforeTheName)
{
    struct Row {
        const char* name;
        const char* body;
        // An empty text means that the field must stay empty, as for float when its declaration
        // stands inside a comment.
        QList<QPair<const char*, const char*>> shown; // field key, text
    };
    const Row rows[] = {
        {"a comment before the first name", "/* timezone selection UI */ position: absolute",
         {{"position", "absolute"}}},
        {"a comment holding a colon and semicolons in a string",
         "position: absolute; /* \"top: 0; right: 0;\" would be better */ top: 0; left: 0",
         {{"position", "absolute"}, {"top", "0"}, {"left", "0"}}},
        {"a commented-out declaration before a name", "/* float: right; */ position: absolute",
         {{"position", "absolute"}, {"float", ""}}},
        {"a comment between the name and the colon", "padding /* x */ : .2em", {{"padding", ".2em"}}},
        {"a comment after the value is part of the value", "color: #444 /* gray */", {{"color", "#444 /* gray */"}}},
        {"a comment alone is no declaration", "/* color: red */", {{"color", ""}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same fields serve all rows. This works because ShowRule clears what the row before
        // left, so an expected empty text is a real check and not an accident of order.
        StyleSheetModel::ShowRule(QString::fromUtf8(row.body), fields);
        for (const auto& [key, text] : row.shown)
            EXPECT_EQ(fields.value(QLatin1String(key)), QString::fromUtf8(text)) << key;
        // The declarations read the same names.
        for (const auto& [name, value] : StyleSheetModel::declarations(QString::fromUtf8(row.body)))
            EXPECT_FALSE(name.contains(QStringLiteral("/*"))) << name.toStdString();
    }
}

// Each step loads the same file into a new model, changes the first class in one way and saves to
// a second file. The statements at the head belong to the sheet and not to the first class, so
// removing or renaming that class must not take them along.
TEST_F(Sheet, StatementsBeforeTheFirstRuleStayWhateverBecomesOfTheFirstClass)
{
    const QString statements = QStringLiteral(
        "/* theme */ @charset \"utf-8\"; @import url(\"base.css\") screen; @namespace svg "
        "url(http://www.w3.org/2000/svg); @layer base, theme;");
    const QString text = statements + QStringLiteral("\n/* first */ .first { color: red }\n.second { margin: 0 }\n");
    // The start of the written file, byte for byte: the statements, the line end as the file had
    // it, and the first comment with the blank after it. When no class is left, the file must
    // still begin this way.
    const QString expectedHead = statements + QStringLiteral("\n/* first */ ");
    struct Step {
        const char* name;
        std::function<void(StyleSheetModel&)> act;
        QStringList names;
    };
    const Step steps[] = {
        {"read", [](StyleSheetModel&) {}, {".first", ".second"}},
        {"the first class removed",
         [](StyleSheetModel& m) { ASSERT_TRUE(m.removeEntry(QStringLiteral(".first"))); },
         {".second"}},
        {"the first class renamed",
         [](StyleSheetModel& m) { ASSERT_TRUE(m.renameEntry(QStringLiteral(".first"), ".renamed")); },
         {".renamed", ".second"}},
        {"the first class edited",
         [](StyleSheetModel& m) {
             // The fields must hold the whole rule before one of them is changed, since StoreRule
             // takes an empty field as a wish to remove that property. ruleChanged has to be set
             // before the call, or StoreRule returns without storing.
             PropertyFields f;
             StyleSheetModel::ShowRule(m.entries().first().body, f);
             f.insert(QStringLiteral("color"), QStringLiteral("blue"));
             m.ruleChanged = true;
             m.StoreRule(m.entries().first().key, f);
         },
         {".first", ".second"}},
        {"every class removed",
         [](StyleSheetModel& m) {
             ASSERT_TRUE(m.removeEntry(QStringLiteral(".first")));
             ASSERT_TRUE(m.removeEntry(QStringLiteral(".second")));
         },
         {}},
    };
    QFile in(path("statements.css"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(text.toUtf8());
    // Closing flushes the buffered bytes. A load before this could find the file empty or cut
    // short.
    in.close();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        StyleSheetModel m;
        ASSERT_TRUE(m.LoadStylesheet(path("statements.css"), fields).read);
        step.act(m);
        // Names are collected in order, so the check also catches a class that changed its place.
        // When every class is removed the list is empty, and names.value(0) further down gives an
        // empty string where first() would not be allowed.
        QStringList names;
        for (const ClassEntry& e : m.entries())
            names << e.name;
        EXPECT_EQ(names, step.names);
        ASSERT_TRUE(m.writeTo(UsersName(path("out.css"))));
        const QString written = QString::fromUtf8(readAll(path("out.css")));
        EXPECT_TRUE(written.startsWith(expectedHead)) << written.toStdString();
        // The comment before the first class stays where it stood: before the class
        // that now follows it.
        EXPECT_TRUE(written.contains(QRegularExpression(QStringLiteral("/\\* first \\*/ \n?")
                                                        + QRegularExpression::escape(step.names.value(0)))))
            << written.toStdString();
        // Read again: the same statements at the head, and no class made of them;
        // with no class left, the comment that stood before the first one ends the head.
        const StyleSheetModel::ReadResult again = StyleSheetModel::parse(written);
        EXPECT_EQ(again.header, step.names.isEmpty() ? statements + QStringLiteral(" /* first */") : statements);
        // A statement misread as a selector would show up as a class with an @ in its name, since
        // none of the real classes has one.
        for (const ClassEntry& e : again.entries)
            EXPECT_FALSE(e.name.contains(QLatin1Char('@'))) << e.name.toStdString();
    }
}

// Banners before rules are out of the rules' names, and stay out of them whatever is
// typed into a field: a value holding "/*" or "*/" (a comment left open, a stray
// close, a comment and a brace) is written so that it ends inside its own rule, the
// comment closed, and the rules after it keep their names, their banners and their
// declarations. A name of a selector list with a comment before it is read alone,
// and one made of a comment alone stays a name.
TEST_F(Sheet, TypedCommentMarksStayInTheirRuleAndBannersOutOfNames)
{
    // The sheet has each place a comment can take around names: before a rule, between two rules,
    // before the second name of a list, and standing as a name by itself. The rule p comes first,
    // so that a comment left open in it would swallow everything after it.
    QFile in(path("banners.css"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write("/* -- Layout -- */\np { font-size: 10px; color: red }\n/* -- Print -- */\n"
             "q, /* note */ r { margin: 0 }\n/* x */, s { padding: 1px }\n");
    in.close();
    const QStringList names{"p", "q", "r", "/* x */", "s"};
    // Goes with names index by index. The comment before r is kept as the statements of r, while
    // the lone comment in the last list is itself the name, so its statements are empty.
    const QStringList statements{"/* -- Layout -- */", "/* -- Print -- */", "/* note */", "", ""};
    const char* const typed[] = {"/*", "*/", "12px /* larger", "*/ 12px /* x", "/* a */ 12px */",
                                 "12px; } /* y", "12px /* } q { color: blue", "\"/*\" 12px", "12px \\/* z"};
    for (const char* value : typed) {
        SCOPED_TRACE(value);
        StyleSheetModel m;
        ASSERT_TRUE(m.LoadStylesheet(path("banners.css"), fields).read);
        QStringList read;
        for (const ClassEntry& e : m.entries())
            read << e.name;
        ASSERT_EQ(read, names);
        // Fills in the colour of p as well, so that only the font size differs when the rule is
        // stored. Left out, the colour would count as emptied and be removed, and the last check
        // of the loop would fail.
        StyleSheetModel::ShowRule(m.entries().first().body, fields);
        fields.insert(QStringLiteral("fontsize"), QString::fromUtf8(value));
        m.ruleChanged = true;
        m.StoreRule(QStringLiteral("p"), fields);
        ASSERT_TRUE(m.writeTo(UsersName(path("out.css"))));
        const QString written = QString::fromUtf8(readAll(path("out.css")));
        const StyleSheetModel::ReadResult again = StyleSheetModel::parse(written);
        QStringList againNames;
        QStringList againStatements;
        for (const ClassEntry& e : again.entries) {
            againNames << e.name;
            againStatements << e.statements;
        }
        // The written text is parsed from scratch, so a comment or brace that escaped from p shows
        // up as a missing, extra or renamed class, or as a banner that has gone from its rule.
        EXPECT_EQ(againNames, names) << written.toStdString();
        EXPECT_EQ(againStatements, statements) << written.toStdString();
        // Guards the fixed indexes below. Entries 1 and 2 are q and r, which come from one
        // selector list and so carry the same body, and entry 4 is s.
        ASSERT_EQ(again.entries.size(), 5);
        EXPECT_EQ(again.entries[1].body, QStringLiteral("margin: 0"));
        EXPECT_EQ(again.entries[2].body, QStringLiteral("margin: 0"));
        EXPECT_EQ(again.entries[4].body, QStringLiteral("padding: 1px"));
        // The typed text is the size's value, its colour kept beside it.
        PropertyFields shown;
        StyleSheetModel::ShowRule(again.entries[0].body, shown);
        EXPECT_TRUE(shown.value("fontsize").startsWith(QString::fromUtf8(value).remove(QLatin1Char('\\')).left(2)))
            << shown.value("fontsize").toStdString();
        EXPECT_EQ(shown.value("color"), QStringLiteral("red")) << written.toStdString();
    }
}

// A sheet may end inside an at-statement that lacks its semicolon. Such text must not turn into a
// class with an empty block, while loose text without an @, such as .loose, does become one, which
// is why the last row expects two entries.
TEST(StyleSheetReader, AStatementTheEndOfTheSheetClosesStaysAStatement)
{
    const struct {
        const char* text;
        const char* header;
        const char* trailer;
        qsizetype entries;
    } rows[] = {
        {"a { x: 1 }\n@import \"a.css\" screen", "", "@import \"a.css\" screen", 1},
        {"a { x: 1 }\n/* last */ @import url(b.css)\n", "", "/* last */ @import url(b.css)", 1},
        // With no rule, statements are the sheet's head: a class added later follows them.
        {"@import \"a.css\" screen", "@import \"a.css\" screen", "", 0},
        {"/* c */ @import url(a.css);\n@import url(b.css) print;\n", "/* c */ @import url(a.css); @import url(b.css) print;",
         "", 0},
        {"a { x: 1 }\n.loose", "", "", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const StyleSheetModel::ReadResult r = StyleSheetModel::parse(QString::fromUtf8(row.text));
        EXPECT_EQ(r.header, QString::fromUtf8(row.header));
        EXPECT_EQ(r.trailer, QString::fromUtf8(row.trailer));
        EXPECT_EQ(r.entries.size(), row.entries);
        // Written and read again it is the same statement, with no block of its own.
        StyleSheetModel m;
        // The model is put together by hand and not loaded, so there are no file bytes to follow
        // and sheetText uses its own layout with CR LF line ends. The checks below for "\r\n"
        // depend on that.
        m.header = r.header;
        for (const ClassEntry& e : r.entries)
            m.addEntry(e.key, e.name, e.body, e.group);
        m.trailer = r.trailer;
        const QString written = m.sheetText();
        // A block opened right after the media word would mean that the import had been written as
        // a rule.
        EXPECT_FALSE(written.contains(QStringLiteral("screen\r\n\t{")));
        EXPECT_EQ(StyleSheetModel::parse(written).header, r.header);
        EXPECT_EQ(StyleSheetModel::parse(written).trailer, r.trailer);
        // A class added to a sheet of statements is written after them.
        if (r.entries.isEmpty()) {
            m.addEntry(QStringLiteral("class 1"), QStringLiteral(".Class 1"), QStringLiteral("color: red; "));
            EXPECT_TRUE(m.sheetText().startsWith(r.header + QStringLiteral("\r\n.Class 1")))
                << m.sheetText().toStdString();
        }
    }
}

TEST_F(Sheet, StoreRuleTable)
{
    // A body, the fields typed into and the exact body expected after StoreRule. The stored text
    // is the old one with as little changed as possible, so the odd blanks and missing semicolons
    // in the rows are deliberate input.
    struct Row {
        const char* name;
        const char* body;
        QList<QPair<const char*, const char*>> edits; // field key, text
        const char* stored;
    };
    // A declaration put in front or moved to the end brings "; " with it, while one changed in
    // place keeps what followed it. An empty body therefore ends in "line-style: x; ", but
    // "font-size: 12px; color: red" with the size emptied is just "color: red". An edited part
    // gains !important when an important shorthand stands before it: after "border: 1px
    // !important" a plain dotted would lose to the border's own style.
    const Row rows[] = {
        {"a name keeps its case, edited or not", "COLOR: red; Margin: 0", {{"margin", "1px"}}, "COLOR: red; Margin: 1px"},
        {"a new property comes first", "color: red; background-color: #FFFFFF", {{"fontsize", "12px"}},
         "font-size: 12px; color: red; background-color: #FFFFFF"},
        {"a name that is only part of another counts as absent", "background-color: #FFFFFF", {{"color", "#FF0000"}},
         "color: #FF0000; background-color: #FFFFFF"},
        {"emptying a field removes the property", "font-size: 12px; color: red", {{"fontsize", ""}}, "color: red"},
        {"a blank-only field removes it too", "font-size: 12px; color: red", {{"fontsize", "  "}}, "color: red"},
        {"emptying a field between two takes its semicolon along", "left:0;color:red;top:1", {{"color", ""}},
         "left:0;top:1"},
        {"an edit keeps its place, its blanks and the ; after it, and drops the comment in its old value; "
         "its neighbours stay as read",
         "COLOR:Red;  margin : 0 /* m */;padding:1px", {{"margin", "2px"}}, "COLOR:Red;  margin : 2px;padding:1px"},
        {"values as typed, untrimmed", "color: red", {{"color", " blue "}}, "color:  blue "},
        {"an edit made important by an important shorthand before it keeps its spelling and blanks",
         "border: 1px !important; Border-Style :dashed", {{"borderstyle", "dotted"}},
         "border: 1px !important; Border-Style :dotted !important"},
        {"a property declared twice keeps both values while its field is unchanged",
         "display: -webkit-box; display: flex", {}, "display: -webkit-box; display: flex"},
        {"a property declared twice is written twice with a changed field", "color: red; color: blue",
         {{"color", "green"}}, "color: green; color: green"},
        {"a comment and text without a colon stay among the declarations", "color: red; /* note; { */ ; junk",
         {{"color", "blue"}}, "color: blue; /* note; { */ ; junk"},
        {"a custom property is not a field's property", "--width: 10px; width: 50%", {{"width", "1px"}},
         "--width: 10px; width: 1px"},
        {"a block of rules is not rebuilt", "p { color: red } a { x: 1 }", {{"fontsize", "14px"}},
         "p { color: red } a { x: 1 }"},
        {"a backslash at a value's end does not take the semicolon", "color: red\\ ; margin: 0", {{"margin", "1px"}},
         "color: red\\ ; margin: 1px"},
        {"properties outside the table keep their text and place",
         "cursor: hand; color: red; list-style-type: disc", {{"fontsize", "9pt"}},
         "font-size: 9pt; cursor: hand; color: red; list-style-type: disc"},
        {"a semicolon inside parentheses stays in its value",
         "background-image: url(data:image/png;base64,iVBORw0KGgo=); width: 16px", {{"width", "20px"}},
         "background-image: url(data:image/png;base64,iVBORw0KGgo=); width: 20px"},
        {"a semicolon inside a comment or a string stays there",
         "color: blue; /* was; red */ margin: 0; content: \"a;b\"", {{"margin", "1px"}},
         "color: blue; /* was; red */ margin: 1px; content: \"a;b\""},
        {"a last declaration that leaves a parenthesis open gets no semicolon, which would join its value",
         "color: red; background: url(x", {{"color", "blue"}}, "color: blue; background: url(x"},
        {"new properties in table order", "", {{"zindex", "3"}, {"fontfamily", "Arial"}, {"linestyle", "x"}},
         "font-family: Arial; z-index: 3; line-style: x; "},
        {"a comment before a name: the edit replaces the declared value, in its place",
         "position: relative; /* note */ padding: .2em", {{"padding", "1em"}},
         "position: relative; /* note */ padding: 1em"},
        {"a colon inside a comment before the name is not the declaration's",
         "/* float: right; */ position: absolute; top: 0", {{"top", "1px"}},
         "/* float: right; */ position: absolute; top: 1px"},
        {"a comment between the name and the colon", "PADDING /* Was 2px */ : 2px", {{"padding", "3px"}},
         "PADDING /* Was 2px */ : 3px"},
        {"a comment before the name", "/* Keep CASE */ COLOR: red", {{"color", "blue"}}, "/* Keep CASE */ COLOR: blue"},
        {"emptying a field after a comment drops the declaration, not the whole rule",
         "/* a: b */ color: red; margin: 0", {{"color", ""}}, "margin: 0"},
        // A shorthand typed goes after the rule's declarations of its longhands,
        // which would otherwise win over it for their parts.
        {"overflow over overflow-x and overflow-y", "overflow: visible; left: 0; overflow-x: hidden; overflow-y: scroll",
         {{"overflow", "auto"}}, "left: 0; overflow-x: hidden; overflow-y: scroll; overflow: auto; "},
        {"text-decoration over text-decoration-line", "text-decoration: none; text-decoration-line: underline",
         {{"textdecoration", "overline"}}, "text-decoration-line: underline; text-decoration: overline; "},
        {"background-position over background-position-x", "background-position: 0 0; background-position-x: right",
         {{"backgroundposition", "center"}}, "background-position-x: right; background-position: center; "},
        {"background over background-size, one of its longhands", "background: red; background-size: cover",
         {{"background", "blue"}}, "background-size: cover; background: blue; "},
        {"font-variant over font-variant-numeric", "font-variant: small-caps; font-variant-numeric: oldstyle-nums",
         {{"fontvariant", "normal"}}, "font-variant-numeric: oldstyle-nums; font-variant: normal; "},
        {"border over border-image, which it resets", "border: 1px solid; border-image: url(b.png) 30",
         {{"border", "2px dashed"}}, "border-image: url(b.png) 30; border: 2px dashed; "},
        {"overflow-x's logical twin counts as a part of overflow", "overflow: hidden; overflow-inline: scroll",
         {{"overflow", "clip"}}, "overflow-inline: scroll; overflow: clip; "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StyleSheetModel m;
        // Key and name differ on purpose: StoreRule and entry look a class up by its key k, not by
        // the selector .k.
        ASSERT_TRUE(m.addEntry(QStringLiteral("k"), QStringLiteral(".k"), QString::fromLatin1(row.body)));
        PropertyFields f;
        // Starting from the fields as the rule shows them leaves the edits as the only difference.
        // With "color: red; color: blue" the field shows blue, and typing green changes both
        // declarations.
        StyleSheetModel::ShowRule(QString::fromLatin1(row.body), f);
        for (const auto& [key, text] : row.edits)
            f.insert(QLatin1String(key), QLatin1String(text));
        m.StoreRule(QStringLiteral("k"), f); // not changed: nothing happens
        EXPECT_EQ(m.entry(QStringLiteral("k"))->body, QString::fromLatin1(row.body));
        // Neither addEntry nor a StoreRule without ruleChanged marks the file as changed. A caller
        // that adds a class has to set fileChanged itself.
        EXPECT_FALSE(m.fileChanged);
        m.ruleChanged = true;
        m.StoreRule(QStringLiteral("k"), f);
        EXPECT_EQ(m.entry(QStringLiteral("k"))->body, QString::fromLatin1(row.stored));
        // The pending change has moved from the fields into the list: the rule no longer waits to
        // be stored, but the file now waits to be saved.
        EXPECT_TRUE(m.fileChanged);
        EXPECT_FALSE(m.ruleChanged);
    }
    // A key no longer in the list stores nothing but still moves the flags.
    model.ruleChanged = true;
    model.StoreRule(QStringLiteral("gone"), fields);
    EXPECT_TRUE(model.fileChanged);
    EXPECT_FALSE(model.ruleChanged);
}

TEST_F(Sheet, FilesAreWrittenByteExactAndReadBack)
{
    // The empty list is one CR LF.
    ASSERT_TRUE(model.writeTo(UsersName(path("empty.css"))));
    EXPECT_EQ(readAll(path("empty.css")), QByteArray("\r\n"));

    ASSERT_TRUE(model.addEntry(QStringLiteral(".Class 1"), QStringLiteral(".Class 1"), QStringLiteral("font-size: 10px; color: red")));
    PropertyFields f;
    // Empties every field, so that the two inserted below are the only ones with text. The body
    // declares both properties, so their values are replaced in place and keep their order.
    StyleSheetModel::ClearProperties(f);
    f.insert("fontsize", "12px");
    f.insert("color", "#FF0000");
    model.ruleChanged = true;
    model.StoreRule(QStringLiteral(".Class 1"), f);
    ASSERT_TRUE(model.addEntry(QStringLiteral("h1"), QStringLiteral("h1"), QStringLiteral("margin: 0")));
    ASSERT_TRUE(model.writeTo(UsersName(path("a.css"))));
    // StoreRule had set the flag above, and a successful write clears it. The failed write test
    // covers the other case, where it has to stay set.
    EXPECT_FALSE(model.fileChanged);
    // The layout for classes that come from no file: the name on its own line, the braces indented
    // by one tab, the body on one line with two tabs, and one more CR LF after the last rule. That
    // closing line end is all an empty sheet consists of.
    EXPECT_EQ(readAll(path("a.css")),
              QByteArray(".Class 1\r\n\t{\r\n\t\tfont-size: 12px; color: #FF0000\r\n\t}\r\n"
                         "h1\r\n\t{\r\n\t\tmargin: 0\r\n\t}\r\n\r\n"));

    StyleSheetModel again;
    PropertyFields shown;
    ASSERT_TRUE(again.LoadStylesheet(path("a.css"), shown).read);
    ASSERT_EQ(again.entries().size(), 2);
    EXPECT_EQ(again.entries()[0].name, QStringLiteral(".Class 1"));
    EXPECT_EQ(again.entries()[0].body, QStringLiteral("font-size: 12px; color: #FF0000"));
    EXPECT_EQ(again.entries()[1].body, QStringLiteral("margin: 0"));
    // Loading also selects the first class, takes over the file name and fills the fields passed
    // in, so a caller need not call ShowRule after it.
    EXPECT_EQ(again.currentKey, QStringLiteral(".Class 1"));
    EXPECT_EQ(again.Mfilename, path("a.css"));
    EXPECT_EQ(shown.value("fontsize"), QStringLiteral("12px"));
    // Written again unchanged, the file is the same byte for byte.
    ASSERT_TRUE(again.writeTo(UsersName(path("b.css"))));
    EXPECT_EQ(readAll(path("b.css")), readAll(path("a.css")));
}

TEST_F(Sheet, RepeatedRulesAndClosingCommentsAreWrittenInTheirPlaces)
{
    QFile in(path("in.css"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // The class .g-0 and the same @media line both come twice, with other rules between them.
    // Merging equal selectors would move y: 2 up to the first .g-0 and change which rule wins, so
    // each must come back in its own place.
    const QByteArray written = ".g-0,\n.gx-0 { x: 1 }\n@media (min-width: 1px) {\n  a { x: 1 }\n}\n.g-0,\n.gy-0 { y: 2 }\n"
                               "@media (min-width: 1px) {\n  b { y: 2 }\n}\n/*# sourceMappingURL=a.map */\n";
    in.write(written);
    in.close();
    ASSERT_TRUE(model.LoadStylesheet(path("in.css"), fields).read);
    ASSERT_TRUE(model.writeTo(UsersName(path("out.css"))));
    EXPECT_EQ(readAll(path("out.css")), written);
    // Read and written again: the same bytes, no rule added at the end.
    StyleSheetModel again;
    ASSERT_TRUE(again.LoadStylesheet(path("out.css"), fields).read);
    ASSERT_TRUE(again.writeTo(UsersName(path("again.css"))));
    EXPECT_EQ(readAll(path("again.css")), written);
    // A new sheet keeps nothing of the old one's closing comments.
    again.clearEntries();
    EXPECT_EQ(again.sheetText(), QStringLiteral("\r\n"));
}

// A minified sheet as large as the reader takes opens and goes back whole, as it was
// written: a save lays nothing out anew that would make it larger. One byte more is
// refused with the reason, and the sheet shown stays.
TEST_F(Sheet, AMinifiedSheetAsLargeAsTheReaderTakesOpensAndIsSavedAsItWas)
{
    for (const qint64 over : {0, 1}) {
        SCOPED_TRACE(over);
        QByteArray text;
        text.reserve(StyleSheetModel::ReadLimit + over);
        // A rule is 22 bytes plus the digits of its number. The loop last adds one at 41 bytes
        // below the limit or earlier, so even a ten-digit number leaves the text at least 9 bytes
        // short, which is the room the closing rule needs.
        for (int i = 0; text.size() < StyleSheetModel::ReadLimit - 40; ++i)
            text += ".c" + QByteArray::number(i) + "{color:red;margin:0}";
        // Blanks fill the gap so that the size is exact. The final "p{top:0}" with its line end is
        // 9 bytes, hence the 9 in the count, which cannot fall below zero.
        text += QByteArray(StyleSheetModel::ReadLimit + over - text.size() - 9, ' ') + "p{top:0}\n";
        ASSERT_EQ(text.size(), StyleSheetModel::ReadLimit + over);
        QFile in(path("big.css"));
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        in.write(text);
        in.close();
        StyleSheetModel sheet;
        // Gives the model an earlier sheet and file name, so that a refused load can be seen to
        // leave both alone.
        sheet.addEntry(QStringLiteral("old"), QStringLiteral("old"), QString());
        sheet.Mfilename = path("old.css");
        const StyleSheetModel::ReadResult result = sheet.LoadStylesheet(path("big.css"), fields);
        if (over == 0) {
            ASSERT_TRUE(result.read) << result.error.toStdString();
            ASSERT_TRUE(sheet.writeTo(UsersName(path("out.css"))));
            // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both whole sheets
            // if they differed.
            EXPECT_TRUE(readAll(path("out.css")) == text);
        } else {
            EXPECT_FALSE(result.read);
            EXPECT_TRUE(result.error.contains(QStringLiteral("big.css"))) << result.error.toStdString();
            ASSERT_EQ(sheet.entries().size(), 1);
            EXPECT_EQ(sheet.entries()[0].key, QStringLiteral("old"));
            EXPECT_EQ(sheet.Mfilename, path("old.css"));
        }
    }
}

TEST_F(Sheet, FailedWriteKeepsTheFlagsAndSaysWhy)
{
    // A plain file stands where the target path needs a folder, so nothing can be created at
    // plain/x.css. This fails whatever rights the user running the tests has, which a read-only
    // folder would not ensure.
    QFile blocker(path("plain"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Both flags are set beforehand to show that a failed write clears neither. If it did, the
    // window could close without asking and the changes would be lost.
    model.ruleChanged = model.fileChanged = true;
    QString error;
    EXPECT_FALSE(model.writeTo(UsersName(path("plain/x.css")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(model.ruleChanged);
    EXPECT_TRUE(model.fileChanged);
}

TEST_F(Sheet, AFileThatCannotBeReadChangesNothing)
{
    // A later Save would otherwise write an empty sheet over the file it could not read.
    model.addEntry("x", "x", "");
    model.Mfilename = path("mine.css");
    // A marker value in the fields: LoadStylesheet gets them by reference and may fill them only
    // once the file has been read.
    fields.insert("color", "kept");
    const auto result = model.LoadStylesheet(path("missing.css"), fields);
    EXPECT_FALSE(result.read);
    EXPECT_TRUE(result.error.contains(QStringLiteral("missing.css"))) << result.error.toStdString();
    ASSERT_EQ(model.entries().size(), 1);
    EXPECT_EQ(model.Mfilename, path("mine.css"));
    EXPECT_EQ(fields.value("color"), QStringLiteral("kept"));
}

// A picture or a program given a sheet's name is refused with its name and the
// reason, and the sheet shown stays as it was.
TEST_F(Sheet, AFileThatIsNoTextIsRefused)
{
    // Two files from the system, one picture and one program. Where either is absent, the copy
    // below fails and the test stops there.
    const char* binaries[] = {"/usr/share/pixmaps/debian-logo.png", "/bin/true"};
    for (const char* binary : binaries) {
        SCOPED_TRACE(binary);
        const QString named = path("binary.css");
        // QFile::copy does not overwrite an existing file, so the copy from the round before has
        // to go first. In the first round there is nothing to remove, and the result is ignored.
        QFile::remove(named);
        ASSERT_TRUE(QFile::copy(QString::fromLatin1(binary), named));
        model.addEntry("x", "x", "");
        // Counted and not assumed: the model lives through both rounds, and in the second one
        // addEntry refuses the key x because it is already there.
        const qsizetype before = model.entries().size();
        const auto result = model.LoadStylesheet(named, fields);
        EXPECT_FALSE(result.read);
        EXPECT_TRUE(result.error.contains(QStringLiteral("binary.css"))) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(QStringLiteral("not a text file"))) << result.error.toStdString();
        EXPECT_EQ(model.entries().size(), before);
    }
}

TEST_F(Sheet, AtRuleBlocksSurviveAReadAndAWrite)
{
    // The comma in the media line must not split it into two classes, and the rules inside the
    // block stay one body text. The sheet also ends without a line end, which the second read has
    // to cope with.
    const QByteArray text = "@media screen, print { p { color: red } a:hover { x: 1 } }\r\n"
                            "b { y: 2 }";
    QFile file(path("m.css"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    ASSERT_TRUE(model.LoadStylesheet(path("m.css"), fields).read);
    ASSERT_TRUE(model.writeTo(UsersName(path("again.css"))));
    StyleSheetModel again;
    ASSERT_TRUE(again.LoadStylesheet(path("again.css"), fields).read);
    // Checks the model that did the saving as well as the one that read the file back, so a write
    // that alters its own entries is caught too.
    for (const StyleSheetModel* m : {&model, &again}) {
        ASSERT_EQ(m->entries().size(), 2);
        EXPECT_EQ(m->entries()[0].name, QStringLiteral("@media screen, print"));
        EXPECT_EQ(m->entries()[0].body, QStringLiteral("p { color: red } a:hover { x: 1 }"));
        EXPECT_EQ(m->entries()[1].name, QStringLiteral("b"));
        EXPECT_EQ(m->entries()[1].body, QStringLiteral("y: 2"));
    }
}

TEST_F(Sheet, EncodingsAndBinaryBytesLoad)
{
    QFile f(path("cp.css"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(".caf\xe9 { content: \x80; }\x00\xff{");
    f.close();
    model.LoadStylesheet(path("cp.css"), fields);
    ASSERT_EQ(model.entries().size(), 1);
    // The bytes E9 and 80 do not form valid UTF-8 here, so the file is read as Windows-1252, where
    // they are the accented e and the euro sign.
    EXPECT_EQ(model.entries()[0].name, QStringLiteral(".caf\u00e9"));
    EXPECT_EQ(model.entries()[0].body, QStringLiteral("content: \u20ac;"));
}

TEST_F(Sheet, AFileIsWrittenBackInTheEncodingItWasReadIn)
{
    // Text in the writer's own layout, so that reading and writing it back gives the same bytes.
    const QString text = QStringLiteral(".caf\u00e9\r\n\t{\r\n\t\tcontent: \"\u20ac\";\r\n\t}\r\n\r\n");
    const struct {
        const char* name;
        platform::TextEncoding encoding;
    } rows[] = {{"windows-1252", platform::TextEncoding::Windows1252},
                {"utf-8 with bom", platform::TextEncoding::Utf8Bom},
                {"utf-16 le", platform::TextEncoding::Utf16Le},
                {"utf-16 be", platform::TextEncoding::Utf16Be}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // All four encodings have both the accented e and the euro sign, so encodeAs gives a
        // result that can be dereferenced.
        const QByteArray bytes = *platform::TextFile::encodeAs(text, row.encoding);
        QFile f(path("in.css"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        StyleSheetModel sheet;
        sheet.LoadStylesheet(path("in.css"), fields);
        ASSERT_EQ(sheet.entries().size(), 1);
        EXPECT_EQ(sheet.entries()[0].name, QStringLiteral(".caf\u00e9"));
        // No encoding is passed in: the model remembers the one it found while loading. The
        // comparison includes the byte order mark for the encodings that have one.
        ASSERT_TRUE(sheet.writeTo(UsersName(path("out.css"))));
        EXPECT_EQ(readAll(path("out.css")), bytes);
    }

    // A character the file's encoding lacks is not written in another one unasked.
    QFile f(path("cp.css"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("p.caf\xe9 { color: red }");
    f.close();
    model.LoadStylesheet(path("cp.css"), fields);
    // This character does not exist in Windows-1252, the encoding the file was read in, so the
    // sheet can no longer be written as it was.
    ASSERT_TRUE(model.addEntry(QStringLiteral(".\u4e2d"), QStringLiteral(".\u4e2d"), QString()));
    // Set by hand because addEntry does not do it, and needed to see that the refused write leaves
    // the change marked as unsaved.
    model.fileChanged = true;
    EXPECT_FALSE(model.encodingHoldsText());
    QString error;
    EXPECT_FALSE(model.writeTo(UsersName(path("cp.css")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(model.fileChanged);
    // The refusal has to come before the target is opened for writing. Otherwise the user's file
    // would already be emptied when the error is reported.
    EXPECT_EQ(readAll(path("cp.css")), QByteArray("p.caf\xe9 { color: red }"));
}

// (Their time beside a plain read of the file is in complexity_bench.)
TEST_F(Sheet, FiftyThousandRulesLoad)
{
    QByteArray text;
    for (int i = 0; i < 50000; ++i)
        text += ".rule" + QByteArray::number(i) + " { color: #123456; margin: 1px 2px 3px 4px; border: 1px solid #000000; padding: 0 }\r\n";
    QFile f(path("big.css"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    // Makes sure the sheet really is large. A rule is 90 bytes plus the digits of its number,
    // which adds up to 4,738,890 bytes against the 4,194,304 asked for, so shortening the rule
    // text can make this fail.
    ASSERT_GT(text.size(), 4 * 1024 * 1024);
    model.LoadStylesheet(path("big.css"), fields);
    EXPECT_EQ(model.entries().size(), 50000);
    // The last key must be found at its own position, which shows that the lookup by key agrees
    // with the order of the list after a large load.
    EXPECT_EQ(model.indexOf(QStringLiteral(".rule49999")), 49999);
}

TEST_F(Sheet, EntriesAddRenameRemove)
{
    EXPECT_TRUE(model.addEntry("class 1", ".Class 1", ""));
    // Refused because the key is taken, although the name is a new one. Names may repeat, keys may
    // not.
    EXPECT_FALSE(model.addEntry("class 1", ".Other", ""));
    EXPECT_TRUE(model.addEntry("class 2", ".Class 2", "x: 1"));
    EXPECT_FALSE(model.renameEntry("class 2", "class 1"));
    // Renaming sets both key and name to the new text and keeps the entry in its place. The
    // attempt before it fails because the new key already belongs to another class, and it leaves
    // both entries as they were.
    EXPECT_TRUE(model.renameEntry("class 1", ".Big"));
    EXPECT_EQ(model.entries()[0].key, QStringLiteral(".Big"));
    EXPECT_EQ(model.entries()[0].name, QStringLiteral(".Big"));
    EXPECT_TRUE(model.removeEntry(".Big"));
    // Removing an entry moves the later ones up, here class 2 from 1 to 0, so a position kept from
    // before a removal is no longer valid.
    EXPECT_EQ(model.indexOf("class 2"), 0);
    EXPECT_FALSE(model.removeEntry(".Big"));
}

} // namespace
