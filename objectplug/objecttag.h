#pragma once

#include <QString>
#include <QStringList>

// The HTML object tag that Cobbleton builds from its fields.
namespace ObjectTag {

// The fields as they stand when the tag is built; the start values leave the
// size and alignment attributes out.
struct Fields {
    QString classId;               // TextID
    QString name;                  // TextName
    QString codeBase;              // TextBase
    QString dataFile;              // TextFile
    QString width = QStringLiteral("100");      // TextW, beside the "Width" label
    QString height = QStringLiteral("100");     // TextH, beside the "Height" label
    QString alignment = QStringLiteral("Default"); // ComboAlignment
};

// The alignment list, in its order; "Default" is the box's start text, not an entry.
[[nodiscard]] QStringList alignments();

// A typed value as it goes between double quotes: a double quote becomes
// "&quot;" so the tag stays one element; everything else stays as typed.
[[nodiscard]] QString attributeValue(const QString& text);

// A class identifier without any "{" or "}".
[[nodiscard]] QString withoutBraces(const QString& classId);

// The tag: the class identifier, a width and a height only when not exactly
// "100", the id, a code base and a data file only when not empty, an align only
// when not exactly "Default", then " > ", CR LF and the closing tags.
[[nodiscard]] QString Build(const Fields& fields);

} // namespace ObjectTag
