#pragma once

#include <QLocale>
#include <QString>

namespace scrivane {

// The notepad's Statistics box: words, characters and display lines of the text.
struct TextStatistics {
    qint64 words = 0;
    qint64 characters = 0;
    qint64 lines = 1;

    // `plainText` with CR LF line ends (each counts two characters); `displayLines`
    // as the editor reports them (wrapped lines count, an empty editor has 1).
    [[nodiscard]] static TextStatistics of(const QString& plainText, int displayLines);

    // Pieces between blanks (character 32) that are not empty, a CR LF or a lone CR.
    [[nodiscard]] static qint64 countWords(const QString& plainText);

    // The box's four lines joined by CR LF: `firstLine` (the path, or
    // "File not yet saved." when empty), then "Words :", "Characters :" and
    // "Lines :" with the counts grouped in thousands as `locale` writes them.
    [[nodiscard]] QString message(const QString& firstLine, const QLocale& locale) const;
};

// The title of the Statistics and Properties boxes (with its trailing blank).
inline const QString kStatisticsTitle = QStringLiteral("Quarn Pad ");
inline const QString kNotYetSaved = QStringLiteral("File not yet saved.");

} // namespace scrivane
