/*
 * Checks words against a Hunspell dictionary and steps through the misspelt words of a text.
 * Loading picks the dictionary and notes its encoding, which then decides how words are converted
 * on their way to and from the engine. A session keeps the current word as a start and a length:
 * next() sets them, change() and ignore() act on them, and the following next() resumes behind
 * them.
 */
#include "platform/core/spellchecker.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell.hxx>

namespace platform {

QStringList SpellChecker::dictionaryFolders()
{
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
            QStringLiteral("/usr/share/myspell")};
}

SpellChecker::SpellChecker() = default;
SpellChecker::~SpellChecker() = default;

bool SpellChecker::load(const QString& language, const QStringList& folders, QString* error)
{
    // Dropped first, so a failed load leaves no engine, and isCorrect() then accepts every word.
    engine_.reset();
    for (const QString& folder : folders.isEmpty() ? dictionaryFolders() : folders) {
        const QString aff = QDir(folder).filePath(language + QStringLiteral(".aff"));
        const QString dic = QDir(folder).filePath(language + QStringLiteral(".dic"));
        // Both files must be in the same folder; the first folder that has the pair wins.
        if (!QFileInfo(aff).isFile() || !QFileInfo(dic).isFile())
            continue;
        engine_ = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
        const QString encoding = QString::fromStdString(engine_->get_dict_encoding()).toUpper();
        utf8_ = encoding.isEmpty() || encoding == QLatin1String("UTF-8") || encoding == QLatin1String("UTF8");
        return true;
    }
    if (error)
        *error = QStringLiteral("No spelling dictionary for %1 was found. Install the package \"%2\".")
                     .arg(language, QString::fromLatin1(kDictionaryPackage));
    return false;
}

std::string SpellChecker::toDictionary(const QString& text) const
{
    if (utf8_)
        return text.toStdString();
    return text.toLatin1().toStdString();
}

QString SpellChecker::fromDictionary(const std::string& text) const
{
    if (utf8_)
        return QString::fromStdString(text);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool SpellChecker::isCorrect(const QString& word) const
{
    if (!engine_ || word.isEmpty())
        return true;
    return engine_->spell(toDictionary(word));
}

QStringList SpellChecker::suggestions(const QString& word) const
{
    QStringList result;
    if (!engine_ || word.isEmpty())
        return result;
    for (const std::string& s : engine_->suggest(toDictionary(word)))
        result.append(fromDictionary(s));
    return result;
}

// ---- SpellSession ----

namespace {

bool isWordChar(QChar c)
{
    return c.isLetter() || c.isMark() || c == u'\'';
}

} // namespace

// The checker is held by reference and must outlive the session.
SpellSession::SpellSession(const SpellChecker& checker, QString text) : checker_(checker), text_(std::move(text))
{
}

bool SpellSession::next()
{
    qsizetype i = start_ + length_;
    while (i < text_.size()) {
        while (i < text_.size() && !isWordChar(text_.at(i)) && !text_.at(i).isDigit())
            ++i;
        qsizetype end = i;
        // Digits are taken into the word so that "abc123" is skipped whole below instead of "abc"
        // being checked alone.
        while (end < text_.size() && (isWordChar(text_.at(end)) || text_.at(end).isDigit()))
            ++end;
        // Apostrophes around a word are quotes, not part of it.
        qsizetype s = i;
        qsizetype e = end;
        while (s < e && text_.at(s) == u'\'')
            ++s;
        while (e > s && text_.at(e - 1) == u'\'')
            --e;
        if (e > s) {
            const QString w = text_.mid(s, e - s);
            const bool hasDigit = std::any_of(w.begin(), w.end(), [](QChar c) { return c.isDigit(); });
            if (!hasDigit && !ignored_.contains(w)) {
                if (const auto it = changed_.constFind(w); it != changed_.constEnd()) {
                    edits_.push_back(Edit{s, e - s, it.value()});
                    text_.replace(s, e - s, it.value());
                    // The text has changed length, so the scan position is recomputed, with end -
                    // e counting the closing quotes. With "'cat'" changed to "horse", s = 1, e = 4
                    // and end = 5 give 1 + 5 + 1 = 7, just past the closing quote.
                    end = s + it.value().size() + (end - e);
                } else if (!checker_.isCorrect(w)) {
                    start_ = s;
                    length_ = e - s;
                    return true;
                }
            }
        }
        // Moves on by at least one character, even when an empty replacement leaves end at i.
        i = std::max(end, i + 1);
    }
    start_ = text_.size();
    // A zero length means no current word, which turns change() and ignore() into no-ops.
    length_ = 0;
    return false;
}

void SpellSession::change(const QString& replacement, bool everywhere)
{
    if (length_ == 0)
        return;
    if (everywhere)
        changed_.insert(word(), replacement);
    edits_.push_back(Edit{start_, length_, replacement});
    text_.replace(start_, length_, replacement);
    // Covers the replacement, so next() starts behind it and does not check it again.
    length_ = replacement.size();
}

void SpellSession::ignore(bool everywhere)
{
    if (everywhere && length_ > 0)
        ignored_.append(word());
}

} // namespace platform
