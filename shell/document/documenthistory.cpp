#include "shell/document/documenthistory.h"

#include <algorithm>

namespace shell {

void DocumentHistory::push(const QString& text, int caret)
{
    last_ = std::min(pos_ + 1, kNewest);
    pos_ = std::min(pos_ + 1, kNewest);
    slots_[static_cast<size_t>(pos_)] = Snapshot{text, caret};
}

void DocumentHistory::reset(const QString& text, int caret)
{
    pos_ = 0;
    last_ = 0;
    typedSinceClick_ = false;
    slots_[0] = Snapshot{text, caret};
    push(text, caret);
}

std::optional<DocumentHistory::Snapshot> DocumentHistory::undo(const std::function<Snapshot()>& live)
{
    if (pos_ <= 0)
        return std::nullopt;
    if (pos_ == last_)
        slots_[kLive] = live();
    --pos_;
    return slots_[static_cast<size_t>(pos_)];
}

DocumentHistory::RedoStep DocumentHistory::redo()
{
    RedoStep step;
    if (pos_ == last_) {
        if (pos_ <= 0)
            return step;
        if (!slots_[kLive].text.isEmpty())
            step.restore = slots_[kLive];
        step.disableRedo = true;
        return step;
    }
    ++pos_;
    step.restore = slots_[static_cast<size_t>(pos_)];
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
