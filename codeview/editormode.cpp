/*
 * Turns the host's mode word into an EditorMode, and that into the button and panel changes made
 * on window activation.
 */
#include "codeview/editormode.h"

namespace codeview {

EditorMode modeFromWord(const QString& word)
{
    if (word == QLatin1String("Edit"))
        return EditorMode::Edit;
    if (word == QLatin1String("Insert"))
        return EditorMode::Insert;
    if (word == QLatin1String("Insert2"))
        return EditorMode::Insert2;
    if (word == QLatin1String("map"))
        return EditorMode::Map;
    // "Map" with a capital ends here too, since only "map" matches.
    return EditorMode::None;
}

Activation activationFor(EditorMode mode)
{
    switch (mode) {
    case EditorMode::Insert:
        return {QStringLiteral("Insert Code"), true, false, QStringLiteral("Object")};
    case EditorMode::Insert2:
        return {QStringLiteral("Update Code"), true, false, QStringLiteral("Object")};
    case EditorMode::Edit:
        // nullopt keeps the panel's text, which the three modes above and below overwrite with
        // "Object".
        return {QString(), false, true, std::nullopt};
    case EditorMode::Map:
        return {QStringLiteral("Set object"), true, false, QStringLiteral("Object")};
    case EditorMode::None:
        break;
    }
    // All four optionals are empty, so activation changes nothing.
    return {};
}

bool panelMeansNoFile(const QString& panelText)
{
    // "Object" counts because activationFor puts it there as a placeholder.
    return panelText.isEmpty() || panelText == QLatin1String("None") || panelText == QLatin1String("Object");
}

} // namespace codeview
