/*
 * Checks how a mode word becomes an edit mode and then a set of window changes. The table test
 * sends a word through modeFromWord and feeds the result to activationFor, so a wrong word mapping
 * already fails at the mode check, before the four activation fields are compared. The second test
 * covers the panel texts that stand for no file. Neither test opens a window or carries state from
 * one row to the next.
 */
#include "codeview/editormode.h"

#include <gtest/gtest.h>

using codeview::Activation;
using codeview::EditorMode;

namespace {

struct ActivationRow {
    const char* word;
    EditorMode mode;
    // An empty optional means that activation leaves that part of the window alone. This differs
    // from a value that is set but empty: Edit expects the caption to become "", while an unknown
    // word expects no caption change.
    std::optional<QString> updateCaption;
    std::optional<bool> updateVisible;
    std::optional<bool> okVisible;
    std::optional<QString> panel;
};

TEST(EditorModeTest, ModeWordDecidesActivation)
{
    const ActivationRow rows[] = {
        {"Insert", EditorMode::Insert, QString("Insert Code"), true, false, QString("Object")},
        {"Insert2", EditorMode::Insert2, QString("Update Code"), true, false, QString("Object")},
        {"Edit", EditorMode::Edit, QString(), false, true, std::nullopt},
        // One element of the page is no file: its Save asks for a name, never the page's.
        {"map", EditorMode::Map, QString("Set object"), true, false, QString("Object")},
        // Exact, case-sensitive words only.
        {"edit", EditorMode::None, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"Map", EditorMode::None, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"INSERT", EditorMode::None, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {" Edit", EditorMode::None, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"", EditorMode::None, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const ActivationRow& row : rows) {
        SCOPED_TRACE(row.word);
        const EditorMode mode = codeview::modeFromWord(QString::fromLatin1(row.word));
        EXPECT_EQ(mode, row.mode);
        const Activation a = codeview::activationFor(mode);
        EXPECT_EQ(a.updateCaption, row.updateCaption);
        EXPECT_EQ(a.updateVisible, row.updateVisible);
        EXPECT_EQ(a.okVisible, row.okVisible);
        EXPECT_EQ(a.pathPanel, row.panel);
    }
}

TEST(EditorModeTest, PanelTextsThatMeanNoFile)
{
    EXPECT_TRUE(codeview::panelMeansNoFile(""));
    EXPECT_TRUE(codeview::panelMeansNoFile("None"));
    EXPECT_TRUE(codeview::panelMeansNoFile("Object"));
    EXPECT_FALSE(codeview::panelMeansNoFile("none"));
    EXPECT_FALSE(codeview::panelMeansNoFile("/pages/index.html"));
}

} // namespace
