#pragma once

#include "platform/core/textfile.h"

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace platform {

// Where each character of an editor's text came from: a stretch of the text it was last
// named from (a file read, or written), wherever an edit moved it, or typed since. A file
// read by a guess is read again in the charset the user names by it
// (TextFileRecord::rereadIn's `kept`), so that each letter of the file is written as the
// file's own bytes wherever it was cut and pasted, and each letter typed in that charset.
// Every editor follows its text through the same runs: what differs between them is only
// how their widget reports a change.
class LetterOrigins {
public:
    // `length` characters of the text named `naming`, from its offset `from` on, or typed
    // since (`from` -1).
    struct Run {
        qsizetype length = 0;
        qsizetype from = -1;
        quint64 naming = 0;
        friend bool operator==(const Run&, const Run&) = default;
    };

    // Every character is `text`'s own, where it stands in it. The same text named again (a
    // file saved as it was read) is no new naming: what went out of it before still names
    // its own characters.
    void name(const QString& text);
    // Where the characters came from is no longer known (until the next naming).
    void forget() { known_ = false; }
    [[nodiscard]] bool known() const { return known_; }
    [[nodiscard]] quint64 naming() const { return naming_; }
    [[nodiscard]] const QString& named() const { return named_; }
    [[nodiscard]] qsizetype length() const;

    // The text as stretches for TextFileRecord::rereadIn; nothing when not known.
    [[nodiscard]] std::optional<std::vector<TextFileRecord::Span>> spans() const;
    // The same, for an editor whose text holds CR LF where the text read holds LF: `text`
    // is the editor's, each CR LF of it one character of the spans (as rereadIn splits it).
    [[nodiscard]] std::optional<std::vector<TextFileRecord::Span>> spansOfLfText(const QString& text) const;
    // The characters between `from` and `to`.
    [[nodiscard]] std::vector<Run> within(qsizetype from, qsizetype to) const;
    // The same for each stretch between the rising places `cuts`, in one pass.
    [[nodiscard]] std::vector<std::vector<Run>> between(const std::vector<qsizetype>& cuts) const;
    // The `length` characters at `from` replaced by `with`.
    void replace(qsizetype from, qsizetype length, const std::vector<Run>& with);
    // After text went in at `from`: its characters are `runs`, when they are as many as
    // stand there.
    void give(qsizetype from, const std::vector<Run>& runs);

    // For an editor that reports exactly what went out and what came in (its own undo and
    // clipboard unseen): the text `gone` went out at `from`, and is kept with its runs for
    // a while; text that comes in (`inserted`) and is one of those kept (pasted after a cut,
    // put back by an undo) is those characters again, any other text is typed.
    void removed(qsizetype from, const QString& gone);
    void inserted(qsizetype from, const QString& text);
    // The clipboard now holds `held`, and the window's selection (or what it copies with
    // none) is `selection` at `from`. Where the two are one text, it was copied from there:
    // until the clipboard changes, text that comes in and is that text is those characters
    // again, as after a cut. Any other text on the clipboard, pasted, is typed.
    void clipboardHolds(const QString& held, qsizetype from, const QString& selection);

    // The runs of the `length` characters at `from` of `runs`; `run` put after `runs`.
    [[nodiscard]] static std::vector<Run> slice(const std::vector<Run>& runs, qsizetype from, qsizetype length);
    static void append(std::vector<Run>& runs, const Run& run);
    // The `length` characters at `from` of `runs` made `with`.
    static void splice(std::vector<Run>& runs, qsizetype from, qsizetype length, const std::vector<Run>& with);
    // The runs of each stretch of `runs` between the rising places `cuts`, in one pass.
    [[nodiscard]] static std::vector<std::vector<Run>> between(const std::vector<Run>& runs,
                                                             const std::vector<qsizetype>& cuts);

private:
    std::vector<Run> runs_;
    bool known_ = false;
    bool namedOnce_ = false;
    quint64 naming_ = 0;
    QString named_;
    struct Gone {
        QString text;
        std::vector<Run> runs;
        quint64 order = 0; // which went out (or was copied) later
    };
    // The latest texts that went out, newest last; bounded by kKeptGone characters.
    std::deque<Gone> gone_;
    qsizetype goneLength_ = 0;
    // The text last copied, the clipboard holding one text at a time.
    std::optional<Gone> copied_;
    quint64 order_ = 0;
    static constexpr qsizetype kKeptGone = 1 << 20;
};

} // namespace platform
