/*
 * Searches and replaces text through an abstract editor and keeps a history of texts. Single steps
 * use the editor's own find and selection, while replaceAll scans one copy of the text, gathers
 * ranges and hands them over in one call. Both move the same search position, which a miss sets
 * back to the top. Hooks may be unset, so each is tested before its call. A cancel can take effect
 * only through the events that replaceAll lets run between searches.
 */
#include "notepad/commands/findreplace.h"

#include "platform/core/settingsstore.h"

#include <algorithm>
#include <optional>

namespace scrivane {

namespace {

constexpr int kHistoryKeys = 10;

QString historyKey(int index)
{
    return QStringLiteral("Text %1").arg(index);
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool hasMoreThanBlanks(const QString& text)
{
    // Only the space character counts as blank, so a text of one tab is still stored.
    for (const QChar c : text) {
        if (c != QLatin1Char(' '))
            return true;
    }
    return false;
}

} // namespace

bool FindHistory::contains(const QString& text) const
{
    for (const QString& item : items_) {
        if (item.compare(text, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool FindHistory::add(const QString& text)
{
    if (text.isEmpty() || contains(text))
        return false;
    items_.append(text);
    return true;
}

void FindHistory::load(const platform::SettingsStore& store, const QString& app, const QString& section)
{
    // Going through add drops empty values and repeats, so an item can end up at a lower index
    // than its key had.
    for (int i = 0; i < kHistoryKeys; ++i)
        add(store.value(app, section, historyKey(i)));
}

void FindHistory::save(platform::SettingsStore& store, const QString& app, const QString& section) const
{
    for (int i = 0; i < kHistoryKeys && i < items_.size(); ++i) {
        // A blank item keeps its index: with "a", " ", "b" the keys 0 and 2 are written and key 1
        // is left alone.
        if (hasMoreThanBlanks(items_.at(i)))
            store.setValue(app, section, historyKey(i), items_.at(i));
    }
}

FindReplace::FindReplace(FindEditor& editor, FindHooks hooks) : editor_(editor), hooks_(std::move(hooks)) {}

void FindReplace::setOptions(bool matchCase, bool wholeWord)
{
    options_ = (wholeWord ? FindWholeWord : 0) | (matchCase ? FindMatchCase : 0);
}

void FindReplace::notFound()
{
    nextStart_ = 0;
    lastMatch_ = -1;
    if (hooks_.setReplaceEnabled)
        hooks_.setReplaceEnabled(false);
}

bool FindReplace::findNext(const QString& findText)
{
    if (hooks_.lockUpdates)
        hooks_.lockUpdates(true);
    // An empty find text never reaches the editor and counts as a miss.
    const int found = findText.isEmpty() ? -1 : editor_.find(findText, nextStart_, options_);
    bool ok = false;
    if (found < 0) {
        notFound();
        if (hooks_.lockUpdates)
            hooks_.lockUpdates(false);
        if (hooks_.message)
            hooks_.message(QStringLiteral("Text not found."));
    } else {
        lastMatch_ = found;
        // The next search starts behind the match, so "aa" in "aaaa" is found at 0 and then at 2.
        nextStart_ = found + int(findText.size());
        if (hooks_.setReplaceEnabled)
            hooks_.setReplaceEnabled(true);
        editor_.focusEditor();
        if (hooks_.lockUpdates)
            hooks_.lockUpdates(false);
        ok = true;
    }
    return ok;
}

bool FindReplace::replace(const QString& findText, const QString& replacement)
{
    bool replaced = false;
    // This comparison is exact even when the options ignore case: with "foo" sought, a selected
    // "Foo" is not replaced but leads to a search.
    if (!findText.isEmpty() && editor_.selectedText() == findText) {
        editor_.insertText(replacement, true);
        replaced = true;
    } else {
        findNext(findText);
        if (!findText.isEmpty() && editor_.selectedText() == findText) {
            editor_.insertText(replacement, true);
            replaced = true;
        }
    }
    if (hooks_.setDocumentChanged)
        hooks_.setDocumentChanged();
    return replaced;
}

int FindReplace::replaceAll(const QString& findText, const QString& replacement)
{
    // A second click while the loop waits for events does not start a run inside the run.
    if (looping_)
        return 0;
    // cancel() clears running_ at once, but looping_ holds until the end, so a cancelled run that
    // is still winding up also refuses a new one.
    looping_ = true;
    running_ = true;
    cancelRequested_ = false;
    if (hooks_.setEditorBusy)
        hooks_.setEditorBusy(true);
    editor_.setCaret(0);
    if (hooks_.lockUpdates)
        hooks_.lockUpdates(true);

    int count = 0;
    bool showNotFound = false;
    // All matches are positions in this copy, so the editor's text must stay as it is until
    // replaceRanges.
    const QString text = editor_.text();
    const qsizetype n = findText.size();
    const Qt::CaseSensitivity cs = (options_ & FindMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A position of the text as it stands, plus `shift`, is where it stands
    // after the replacements so far. Before the end of the last match stands the
    // last character of its replacement (or, for an empty one, what stood before
    // that match), which the whole-word test of a match right after it sees.
    qsizetype shift = 0;
    qsizetype lastEnd = -1;
    std::optional<QChar> beforeLastEnd;
    // The run begins at the search position, not at the caret just set to 0; matches before it are
    // left.
    qsizetype from = std::max<qsizetype>(0, nextStart_);
    std::vector<TextRange> ranges;
    for (;;) {
        if (hooks_.processEvents)
            hooks_.processEvents();
        if (cancelRequested_)
            break;
        qsizetype found = -1;
        // An empty find text would match everywhere without moving on, hence the test of n.
        if (n > 0 && from <= text.size()) {
            for (qsizetype at = text.indexOf(findText, from, cs); at >= 0; at = text.indexOf(findText, at + 1, cs)) {
                if (options_ & FindWholeWord) {
                    std::optional<QChar> before;
                    // Replacing whole words "a-" by "x" in "a-a-": the second match would then
                    // follow "x", a word character, so it is refused although the old text has "-"
                    // there.
                    if (at == lastEnd)
                        before = beforeLastEnd;
                    else if (at > 0)
                        before = text.at(at - 1);
                    // An edge is tested only where the match itself has a word character there; a
                    // match starting with "(" may follow a letter.
                    if (isWordChar(text.at(at)) && before && isWordChar(*before))
                        continue;
                    if (isWordChar(text.at(at + n - 1)) && at + n < text.size() && isWordChar(text.at(at + n)))
                        continue;
                }
                found = at;
                break;
            }
        }
        if (found < 0) {
            // A run that is not cancelled ends here, even after replacements, so the next search
            // starts at the top. A cancelled one keeps its position.
            notFound();
            if (count > 0) {
                if (hooks_.setDocumentChanged)
                    hooks_.setDocumentChanged();
            } else {
                showNotFound = true;
            }
            break;
        }
        ranges.push_back({int(found), int(n)});
        // With an empty replacement, touching matches vanish together, so the character before the
        // first of them stays the neighbour: deleting "b-" from " b-b-" keeps the blank for both.
        if (!replacement.isEmpty())
            beforeLastEnd = replacement.back();
        else if (found != lastEnd)
            beforeLastEnd = found > 0 ? std::optional<QChar>(text.at(found - 1)) : std::nullopt;
        lastEnd = found + n;
        // Replacing "a" by "bcd" in "a a": the second match is at 2, shift is 2, so it lands at 4
        // and nextStart_ becomes 7.
        lastMatch_ = int(found + shift);
        shift += replacement.size() - n;
        nextStart_ = lastMatch_ + int(replacement.size());
        // This counts in the old text, whereas nextStart_ counts in the new one.
        from = found + n;
        ++count;
    }
    if (!ranges.empty())
        editor_.replaceRanges(ranges, replacement);

    cancelRequested_ = false;
    editor_.setCaret(0);
    running_ = false;
    looping_ = false;
    if (hooks_.setEditorBusy)
        hooks_.setEditorBusy(false);
    // One notice covers all replacements, given while drawing is still frozen.
    if (count > 0)
        editor_.updateStateChange();
    if (hooks_.lockUpdates)
        hooks_.lockUpdates(false);
    // When nothing matched, two messages follow each other: "Text not found." and "0 items
    // replaced".
    if (hooks_.message) {
        if (showNotFound)
            hooks_.message(QStringLiteral("Text not found."));
        hooks_.message(countMessage(count));
    }
    return count;
}

bool FindReplace::cancel()
{
    if (!running_)
        return false;
    // This only leaves a request, which the loop reads after its next processEvents. As running_
    // falls here too, a second call returns false.
    cancelRequested_ = true;
    running_ = false;
    return true;
}

QString FindReplace::countMessage(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" item replaced") : QStringLiteral(" items replaced"));
}

} // namespace scrivane
