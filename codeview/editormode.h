#pragma once

#include <QString>

#include <optional>

namespace codeview {

// The purpose the host's mode word gives the source editor window. The word is
// compared exactly, letter case included; any other word is no mode.
enum class EditorMode { None, Edit, Insert, Insert2, Map };

[[nodiscard]] EditorMode modeFromWord(const QString& word);

// What activating the window does to its hand-back buttons and status panel.
// An empty optional leaves that part as it is.
struct Activation {
    std::optional<QString> updateCaption; // `CmdUpdate` caption
    std::optional<bool> updateVisible;    // `CmdUpdate` shown
    std::optional<bool> okVisible;        // `CmdOK` shown
    std::optional<QString> pathPanel;     // `staMain` panel 1
};

[[nodiscard]] Activation activationFor(EditorMode mode);

// "None", empty text and "Object" in the path panel mean the text has no file yet.
[[nodiscard]] bool panelMeansNoFile(const QString& panelText);

} // namespace codeview
