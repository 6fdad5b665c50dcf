/*
 * Tracks where each character of an edited text came from, as a list of runs laid end to end from
 * offset 0. Naming a text resets the list to one run covering it; later edits go through replace()
 * and splice(), which cut the list with slice() and rebuild it with append(). Text that leaves is
 * remembered with its runs, so that inserted() can hand the same origins back when that text
 * returns. An edit that falls outside the list makes the origins unknown until the next name(),
 * and spans() then yields nothing.
 */
#include "platform/core/letterorigins.h"

#include <algorithm>

namespace platform {

using Run = LetterOrigins::Run;

// Joins the run to the last one when both are typed, whatever their naming, or when it goes on
// exactly where the last one ends in the same naming: {3, from 5} then {2, from 8} becomes {5,
// from 5}. This keeps the list short while single letters are typed.
void LetterOrigins::append(std::vector<Run>& runs, const Run& run)
{
    if (run.length <= 0)
        return;
    if (!runs.empty()) {
        Run& last = runs.back();
        const bool bothTyped = last.from < 0 && run.from < 0;
        const bool goesOn =
            last.from >= 0 && run.from >= 0 && last.naming == run.naming && last.from + last.length == run.from;
        if (bothTyped || goesOn) {
            last.length += run.length;
            return;
        }
    }
    runs.push_back(run);
}

// Copies the runs covering the stretch, trimming those cut at its ends. With runs {5, from 0} and
// {3, typed}, offset 3 and length 4 give {2, from 3} and {2, typed}. A stretch reaching past the
// end yields fewer characters than asked for.
std::vector<Run> LetterOrigins::slice(const std::vector<Run>& runs, qsizetype from, qsizetype length)
{
    std::vector<Run> out;
    qsizetype at = 0;
    for (const Run& run : runs) {
        if (length <= 0)
            break;
        if (run.length <= 0)
            continue;
        const qsizetype end = at + run.length;
        if (end > from) {
            const qsizetype skip = std::max<qsizetype>(0, from - at);
            const qsizetype take = std::min(run.length - skip, length);
            append(out, {take, run.from < 0 ? -1 : run.from + skip, run.naming});
            // Moving `from` to the end of what was taken makes the next run start with a skip of
            // 0.
            from += take;
            length -= take;
        }
        at = end;
    }
    return out;
}

void LetterOrigins::name(const QString& text)
{
    // An unchanged text keeps its number, so runs held in gone_ and copied_ still count as its own
    // in spans(). namedOnce_ lets a first, empty text count as a naming although named_ starts out
    // empty.
    if (!namedOnce_ || text != named_)
        ++naming_;
    namedOnce_ = true;
    named_ = text;
    runs_.clear();
    if (!text.isEmpty())
        runs_.push_back({text.size(), 0, naming_});
    known_ = true;
}

qsizetype LetterOrigins::length() const
{
    qsizetype total = 0;
    for (const Run& run : runs_)
        total += run.length;
    return total;
}

std::optional<std::vector<TextFileRecord::Span>> LetterOrigins::spans() const
{
    if (!known_)
        return std::nullopt;
    std::vector<TextFileRecord::Span> out;
    out.reserve(runs_.size());
    // A run from an earlier naming holds offsets into another text, so it is passed on as typed.
    for (const Run& run : runs_)
        out.push_back({run.length, run.naming == naming_ ? run.from : -1});
    return out;
}

std::optional<std::vector<TextFileRecord::Span>> LetterOrigins::spansOfLfText(const QString& text) const
{
    // Run lengths count the CR and the LF separately, so they must add up to the full size of the
    // editor's text.
    if (!known_ || length() != text.size())
        return std::nullopt;
    std::vector<TextFileRecord::Span> out;
    qsizetype at = 0;
    const auto put = [&out](qsizetype from) {
        if (!out.empty()) {
            TextFileRecord::Span& last = out.back();
            if ((last.from < 0 && from < 0) || (last.from >= 0 && from == last.from + last.length)) {
                ++last.length;
                return;
            }
        }
        out.push_back({1, from});
    };
    for (const Run& run : runs_) {
        // Offsets stay those of the named text, so a skipped CR leaves a gap that starts a new
        // span: "a\r\nb", just named, gives {1, from 0} and {2, from 2}.
        const bool own = run.naming == naming_ && run.from >= 0;
        for (qsizetype k = 0; k < run.length; ++k, ++at) {
            // A CR before an LF is one line end with it: the LF stands for both.
            if (text.at(at) == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n')
                continue;
            put(own ? run.from + k : -1);
        }
    }
    return out;
}

std::vector<Run> LetterOrigins::within(qsizetype from, qsizetype to) const
{
    if (!known_ || to <= from)
        return {};
    return slice(runs_, from, to - from);
}

std::vector<std::vector<Run>> LetterOrigins::between(const std::vector<qsizetype>& cuts) const
{
    // Callers still get one (empty) entry for each gap between cuts, so they can index the result
    // without asking known().
    if (!known_)
        return std::vector<std::vector<Run>>(cuts.empty() ? 0 : cuts.size() - 1);
    return between(runs_, cuts);
}

std::vector<std::vector<Run>> LetterOrigins::between(const std::vector<Run>& runs, const std::vector<qsizetype>& cuts)
{
    std::vector<std::vector<Run>> stretches(cuts.empty() ? 0 : cuts.size() - 1);
    qsizetype at = 0; // where the run `run` starts
    auto run = runs.begin();
    for (size_t k = 0; k < stretches.size(); ++k) {
        qsizetype position = cuts[k];
        const qsizetype to = cuts[k + 1];
        // `run` moves only forward, which is why the cuts must rise. The inner loop walks on with
        // its own `piece`, since a run reaching past this stretch is needed again for the next:
        // {4, from 0} and {4, typed} cut at 0, 2, 6 give {2, from 0}, then {2, from 2} and {2,
        // typed}.
        while (run != runs.end() && at + run->length <= position)
            at += (run++)->length;
        qsizetype pieceAt = at;
        for (auto piece = run; piece != runs.end() && position < to;) {
            const qsizetype take = std::min(pieceAt + piece->length, to) - position;
            append(stretches[k], {take, piece->from < 0 ? -1 : piece->from + (position - pieceAt), piece->naming});
            position += std::max<qsizetype>(take, 0);
            if (position >= pieceAt + piece->length)
                pieceAt += (piece++)->length;
        }
    }
    return stretches;
}

void LetterOrigins::splice(std::vector<Run>& runs, qsizetype from, qsizetype length, const std::vector<Run>& with)
{
    qsizetype total = 0;
    for (const Run& run : runs)
        total += run.length;
    // Head, new runs and tail all pass through append(), so runs that meet at the seams are joined
    // again.
    std::vector<Run> out = slice(runs, 0, from);
    for (const Run& run : with)
        append(out, run);
    for (const Run& run : slice(runs, from + length, total - from - length))
        append(out, run);
    runs = std::move(out);
}

void LetterOrigins::replace(qsizetype from, qsizetype length, const std::vector<Run>& with)
{
    if (!known_)
        return;
    const qsizetype total = this->length();
    // The edit does not fit the text followed here, so any offset kept from now on could point at
    // the wrong letter.
    if (from < 0 || length < 0 || from + length > total) {
        known_ = false;
        return;
    }
    splice(runs_, from, length, with);
}

void LetterOrigins::give(qsizetype from, const std::vector<Run>& runs)
{
    if (!known_ || runs.empty())
        return;
    qsizetype length = 0;
    for (const Run& run : runs)
        length += run.length;
    // Checked before replace(), which would otherwise drop all origins for a stretch that does not
    // fit.
    if (from < 0 || from + length > this->length())
        return;
    replace(from, length, runs);
}

void LetterOrigins::removed(qsizetype from, const QString& gone)
{
    if (!known_ || gone.isEmpty())
        return;
    // The runs have to be read before replace() takes them out of the list.
    std::vector<Run> runs = within(from, from + gone.size());
    replace(from, gone.size(), {});
    // Only what holds a letter of the file is worth keeping.
    if (std::none_of(runs.begin(), runs.end(), [](const Run& run) { return run.from >= 0; }))
        return;
    gone_.push_back({gone, std::move(runs), ++order_});
    goneLength_ += gone.size();
    // The oldest texts go first, but the newest stays even when it alone is longer than kKeptGone.
    while (goneLength_ > kKeptGone && gone_.size() > 1) {
        goneLength_ -= gone_.front().text.size();
        gone_.pop_front();
    }
}

void LetterOrigins::inserted(qsizetype from, const QString& text)
{
    if (!known_ || text.isEmpty())
        return;
    // The newest match wins, and a copied text beats a removed one only if its order is higher. A
    // match is not used up, so pasting it twice gives both places the same origins.
    const Gone* found = nullptr;
    for (auto it = gone_.rbegin(); it != gone_.rend() && !found; ++it)
        if (it->text == text)
            found = &*it;
    if (copied_ && copied_->text == text && (!found || copied_->order > found->order))
        found = &*copied_;
    if (found) {
        replace(from, 0, found->runs);
        return;
    }
    replace(from, 0, {Run{text.size(), -1, 0}});
}

void LetterOrigins::clipboardHolds(const QString& held, qsizetype from, const QString& selection)
{
    // The former copy is dropped before any check, since the clipboard no longer holds it even if
    // the new text cannot be traced.
    copied_.reset();
    if (!known_ || held.isEmpty() || held != selection || from < 0 || from + held.size() > length())
        return;
    std::vector<Run> runs = within(from, from + held.size());
    if (std::any_of(runs.begin(), runs.end(), [](const Run& run) { return run.from >= 0; }))
        copied_ = Gone{held, std::move(runs), ++order_};
}

} // namespace platform
