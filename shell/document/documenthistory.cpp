/*
 * Keeps the undo and redo snapshots of a document as lists of shared byte pieces. assign cuts a
 * text into pieces and counts each in the pool, releaseSlot gives them back, and slot joins them
 * into text again. push, reset, undo and redo move the position over the slots and go through
 * these three, so the pool counts and the byte total stay in step with what the slots hold.
 */
#include "shell/document/documenthistory.h"

#include <algorithm>

namespace shell {
namespace {

// Bookkeeping of one held piece beside its bytes (hash node, array header).
constexpr qint64 kPieceOverhead = 64;
// A piece ends after a line whose hash has these bits clear (about one line in
// sixteen), so the cuts follow the content: text inserted early in a document
// does not move the cuts after it. A piece never grows past kMaxPiece.
constexpr size_t kCutMask = 15;
constexpr qsizetype kMaxPiece = 64 * 1024;

// The pieces are views into the caller's bytes, which must outlive them. Joined in order they give
// back the whole input; empty input gives no pieces.
QList<QByteArrayView> cut(QByteArrayView bytes)
{
    QList<QByteArrayView> pieces;
    qsizetype start = 0;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const bool lineEnd = bytes[i] == '\n';
        if (lineEnd) {
            // The fixed seed makes equal lines hash alike in every call, so unchanged text is cut
            // at the same places and its pieces are found in the pool.
            const size_t h = qHash(bytes.sliced(lineStart, i + 1 - lineStart), size_t(0));
            lineStart = i + 1;
            if ((h & kCutMask) == 0) {
                pieces.append(bytes.sliced(start, i + 1 - start));
                start = i + 1;
                continue;
            }
        }
        // Cuts text whose lines are too long or never hash to a cut: 150000 bytes without a line
        // end become 65536, 65536 and 18928.
        if (i + 1 - start >= kMaxPiece) {
            pieces.append(bytes.sliced(start, i + 1 - start));
            start = i + 1;
            lineStart = std::max(lineStart, start);
        }
    }
    if (start < bytes.size())
        pieces.append(bytes.sliced(start));
    return pieces;
}

} // namespace

DocumentHistory::Snapshot DocumentHistory::slot(int index) const
{
    const Stored& stored = slots_.at(static_cast<size_t>(index));
    QByteArray bytes;
    qsizetype size = 0;
    for (const QByteArray& piece : stored.pieces)
        size += piece.size();
    bytes.reserve(size);
    for (const QByteArray& piece : stored.pieces)
        bytes += piece;
    // Decoding waits until the pieces are joined, because a cut at the size limit can fall inside
    // a UTF-8 character.
    return Snapshot{QString::fromUtf8(bytes), stored.caret};
}

void DocumentHistory::assign(int index, const QString& text, int caret)
{
    Stored stored;
    stored.caret = caret;
    const QByteArray utf8 = text.toUtf8();
    for (const QByteArrayView piece : cut(utf8)) {
        const QByteArray key = piece.toByteArray();
        auto it = pool_.find(key);
        if (it == pool_.end()) {
            it = pool_.insert(key, 0);
            bytes_ += it.key().size() + kPieceOverhead;
        }
        // Counts occurrences: a piece found twice in one snapshot adds two, and releaseSlot takes
        // two away.
        ++it.value();
        // The pool's own key is stored, not the local copy, so that the slot shares its bytes.
        stored.pieces.append(it.key());
    }
    // The old content goes after the new is counted, so pieces common to both never leave the
    // pool.
    releaseSlot(index);
    slots_[static_cast<size_t>(index)] = std::move(stored);
}

void DocumentHistory::releaseSlot(int index)
{
    Stored& stored = slots_[static_cast<size_t>(index)];
    for (const QByteArray& piece : std::as_const(stored.pieces)) {
        const auto it = pool_.find(piece);
        if (it == pool_.end())
            continue;
        if (--it.value() == 0) {
            // The size is taken off before the erase, which ends the life of the key.
            bytes_ -= it.key().size() + kPieceOverhead;
            pool_.erase(it);
        }
    }
    stored = Stored{};
}

void DocumentHistory::keepWithinBudget()
{
    while (bytes_ > budget_ && pos_ > 0) {
        releaseSlot(0);
        // Moves the emptied slot to the end of the used range, where lowering last_ leaves it out.
        // With pos_ 3 and last_ 5, slots 1 to 5 become 0 to 4, and pos_ is 2.
        std::rotate(slots_.begin(), slots_.begin() + 1, slots_.begin() + last_ + 1);
        --pos_;
        --last_;
    }
}

void DocumentHistory::push(const QString& text, int caret)
{
    // Computed from the old pos_, so it must come before pos_ moves. At 499 both stay and that
    // slot is overwritten.
    last_ = std::min(pos_ + 1, kNewest);
    pos_ = std::min(pos_ + 1, kNewest);
    assign(pos_, text, caret);
    // The redo history above the new snapshot can no longer be reached.
    for (int i = pos_ + 1; i <= kNewest; ++i)
        if (!slots_[static_cast<size_t>(i)].pieces.isEmpty())
            releaseSlot(i);
    keepWithinBudget();
}

void DocumentHistory::reset(const QString& text, int caret)
{
    pos_ = 0;
    last_ = 0;
    typedSinceClick_ = false;
    assign(0, text, caret);
    push(text, caret);
}

std::optional<DocumentHistory::Snapshot> DocumentHistory::undo(const std::function<Snapshot()>& live)
{
    if (pos_ <= 0)
        return std::nullopt;
    if (pos_ == last_) {
        const Snapshot now = live();
        assign(kLive, now.text, now.caret);
    }
    --pos_;
    return slot(pos_);
}

DocumentHistory::RedoStep DocumentHistory::redo()
{
    RedoStep step;
    if (pos_ == last_) {
        if (pos_ <= 0)
            return step;
        // An empty text has no pieces, so an empty live slot restores nothing.
        if (!slots_[kLive].pieces.isEmpty())
            step.restore = slot(kLive);
        step.disableRedo = true;
        return step;
    }
    ++pos_;
    step.restore = slot(pos_);
    return step;
}

bool DocumentHistory::keyDown(int keyCode, bool documentEmpty)
{
    const bool snapshot = (keyCode == 32 || keyCode == 13 || keyCode == 10) && !documentEmpty;
    typedSinceClick_ = true;
    return snapshot;
}

bool DocumentHistory::mouseDown(bool rightButton)
{
    const bool snapshot = !rightButton && typedSinceClick_;
    typedSinceClick_ = false;
    return snapshot;
}

} // namespace shell
