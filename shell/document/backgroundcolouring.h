#pragma once

#include "htmlcolouring/htmlcolouring.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>

#include <functional>
#include <memory>

class QTextDocument;

namespace shell {

// The HTML view of a large page without holding the window: the colouring of
// the whole text is worked out on a worker thread and laid on the document in
// slices between events, links marked again over each slice while link mode
// wants them. Any change of the document that is not the colouring's own ends
// it (the colours would no longer fit the text), as does a new start.
class BackgroundColouring : public QObject {
    Q_OBJECT

public:
    // Characters laid by the first slice; later ones grow or shrink (within
    // the bounds) so that each takes about kStepMs.
    static constexpr int kSliceCharacters = 8 * 1024;
    static constexpr int kSmallestSlice = 4 * 1024;
    static constexpr int kLargestSlice = 64 * 1024;
    static constexpr qint64 kStepMs = 16;

    // `quiet`: the object whose signals stay silent while a slice is laid (the
    // control, so the colouring marks nothing changed).
    BackgroundColouring(QTextDocument& document, QObject* quiet, QObject* parent = nullptr);
    ~BackgroundColouring() override;

    // Colours the document, which holds `plain` as paragraphs, in the formats
    // HtmlColouring::colouring(plain, over) gives, from the slice that holds the
    // document position `first` (where the reader is) to the end, then from the
    // start. `linksWanted` is asked before each slice whether the links are to be
    // marked over it.
    void start(const QString& plain, const QTextCharFormat& over, int first, std::function<bool()> linksWanted);
    void cancel();
    [[nodiscard]] bool running() const { return job_ != nullptr; }

    // A change of the document made by the window as part of the view (the links
    // marked right after it) that does not end the colouring.
    class Own {
    public:
        explicit Own(BackgroundColouring& colouring) : colouring_(colouring) { ++colouring_.own_; }
        ~Own() { --colouring_.own_; }
        Own(const Own&) = delete;
        Own& operator=(const Own&) = delete;

    private:
        BackgroundColouring& colouring_;
    };

signals:
    // The colouring ended: all of it laid (`complete`), or given up.
    void finished(bool complete);

private:
    struct Job;
    void computed(const std::shared_ptr<Job>& job);
    void laySlice();
    void end(bool complete);
    void contentsChange(int from, int removed, int added);

    QTextDocument& document_;
    QPointer<QObject> quiet_;
    std::shared_ptr<Job> job_;
    int own_ = 0;
};

} // namespace shell
