#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace platform {
class RichTextBox;
}

namespace downloader {

// The Source tab's text view filled with a page's HTML in the suite's HTML
// colours without holding the window: the start goes in coloured at once, the
// colouring of the whole page is worked out on a worker thread, and the rest
// of the text goes in already coloured, a slice at a time between events. The
// view ends with the same characters and formats as the colouring through the
// coloured rich text gave, two closing empty lines included. A change of the
// view's text that is not the colouring's own ends it.
class SourceView : public QObject {
    Q_OBJECT

public:
    // Document positions the start and the first slice hold; later slices grow
    // or shrink (within the bounds) so that each, its layout included, takes
    // about kStepMs.
    static constexpr int kShownAtOnce = 8 * 1024;
    static constexpr int kSmallestSlice = 2 * 1024;
    static constexpr int kLargestSlice = 512 * 1024;
    static constexpr qint64 kStepMs = 15;

    explicit SourceView(platform::RichTextBox& view, QObject* parent = nullptr);
    ~SourceView() override;

    // Replaces the view's text by `html` (CR LF, CR or LF ending its lines) in
    // the HTML colours; the caret goes to the start. The start is in the view
    // when this returns.
    void show(const QString& html);
    void cancel();
    [[nodiscard]] bool running() const { return job_ != nullptr; }

signals:
    // The whole text is in the view and coloured, or left plain where the
    // colouring cannot follow it, or the colouring gave way to another change.
    void finished();

private:
    struct Job;
    void computed(const std::shared_ptr<Job>& job);
    void writeSlice();
    void end();
    void holdCaret();
    void contentsChange(int from, int removed, int added);

    platform::RichTextBox& view_;
    std::shared_ptr<Job> job_;
    int own_ = 0;
};

} // namespace downloader
