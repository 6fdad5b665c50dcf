#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class Hunspell;

namespace platform {

// Spelling through Hunspell and the system's dictionaries (hunspell-en-us).
class SpellChecker {
public:
    // The folders searched for "<language>.aff" and "<language>.dic", in order.
    [[nodiscard]] static QStringList dictionaryFolders();
    // The package that brings the default dictionary, for messages.
    static constexpr const char* kDictionaryPackage = "hunspell-en-us";

    SpellChecker();
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // Loads the language's dictionary from `folders` (the system's when empty).
    // false with a readable reason (naming the package to install) when there is none.
    bool load(const QString& language = QStringLiteral("en_US"), const QStringList& folders = {},
              QString* error = nullptr);
    [[nodiscard]] bool loaded() const { return static_cast<bool>(engine_); }

    [[nodiscard]] bool isCorrect(const QString& word) const;
    [[nodiscard]] QStringList suggestions(const QString& word) const;

private:
    [[nodiscard]] std::string toDictionary(const QString& text) const;
    [[nodiscard]] QString fromDictionary(const std::string& text) const;

    std::unique_ptr<Hunspell> engine_;
    bool utf8_ = true;
};

// A walk through the misspelt words of a text: the user changes or ignores each
// one; the text is changed in place, so offsets of later words stay right.
class SpellSession {
public:
    // One change of the text, at the offsets of the text as it stood just before
    // it; replaying the edits in order on a copy of the original text (or on a
    // rich-text document holding it) gives text().
    struct Edit {
        qsizetype start = 0;
        qsizetype length = 0;
        QString replacement;
    };

    SpellSession(const SpellChecker& checker, QString text);

    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] const std::vector<Edit>& edits() const { return edits_; }

    // Moves to the next misspelt word after the current one; false at the end.
    bool next();
    [[nodiscard]] QString word() const { return text_.mid(start_, length_); }
    [[nodiscard]] qsizetype wordStart() const { return start_; }

    // Replaces the current word (and, with `everywhere`, every later equal word).
    void change(const QString& replacement, bool everywhere = false);
    // Skips the current word (with `everywhere`, every later equal word too).
    void ignore(bool everywhere = false);

private:
    const SpellChecker& checker_;
    QString text_;
    qsizetype start_ = 0;
    qsizetype length_ = 0;
    QStringList ignored_;
    QHash<QString, QString> changed_;
    std::vector<Edit> edits_;
};

} // namespace platform
