#pragma once

#include "platform/core/letterorigins.h"
#include "platform/core/textfile.h"

#include <QObject>

#include <optional>
#include <vector>

class QTextDocument;

// Each line break of the notepad's document followed through the edits as the break it
// is, with the end the file has there: a save then writes a break the user did not
// touch as the file has it, and one an undo gives back as the one it took away, however
// many lines are alike (a guess by the lines' content cannot tell those apart).
//
// A block carries the break before it. The toolkit keeps a block's data with its start
// as text goes in and out, which is the break's place; where it does not (a whole line
// with its end taken away, whose block goes while the next one stays), each block also
// carries the break after it, and the two are put right after every change.
class BreakEnds : public QObject {
public:
    using End = platform::TextFileRecord::End;
    // A break as it is followed: its end, and which break of the text it was named from it
    // is (`index`, in that naming, `naming`); a break typed since has neither.
    struct Break {
        End end = End::None;
        qsizetype index = -1;
        quint64 naming = 0;
        [[nodiscard]] bool typed() const { return index < 0; }
        friend bool operator==(const Break&, const Break&) = default;
    };

    // A stretch of the document's characters as they are followed: `length` characters of
    // the text named from (`naming`), from its offset `from` on (its text of LF ends), or
    // typed since (`from` -1). The record every editor keeps of where its letters came from.
    using Run = platform::LetterOrigins::Run;

    explicit BreakEnds(QObject* parent = nullptr) : QObject(parent) {}

    void setDocument(QTextDocument* doc);
    // The document is to be the text `record` describes (read or written): its breaks are
    // named from it before the next edit (`beforeEdit`), if the two are still one text.
    void expect(const platform::TextFileRecord* record)
    {
        expected_ = record;
        known_ = false;
    }
    // The document's text was just written as `record` describes it: each break is named
    // with the end it was written with.
    void nameFrom(const platform::TextFileRecord& record);
    // Called before each edit the window records.
    void beforeEdit();
    // The end of each break of the document, in order (End::None for one typed since the
    // file was read or written); nothing when the breaks are not known.
    [[nodiscard]] std::optional<std::vector<End>> all() const;
    // For each break of the document, in order, which break of the text it was last named
    // from (a file read, or written) it is, by its index there (-1 for one typed since);
    // nothing when the breaks are not known. The text read again in another charset is
    // matched line for line through them.
    [[nodiscard]] std::optional<std::vector<qsizetype>> sources() const;
    // Where each character of the document came from, in order: stretches of the text it
    // was last named from (a file read, or written) wherever they were moved, and what was
    // typed since; nothing when not known. The text read again in another charset reads
    // each letter of the file as the letter it is, however it was moved or joined.
    [[nodiscard]] std::optional<std::vector<platform::TextFileRecord::Span>> kept() const;
    // The characters between document positions `from` and `to`, as `kept` follows them.
    [[nodiscard]] std::vector<Run> keptWithin(int from, int to) const;
    // The same for each stretch between document positions `cuts` (rising), in one pass:
    // `cuts.size() - 1` stretches, however many runs the document holds.
    [[nodiscard]] std::vector<std::vector<Run>> keptBetween(const std::vector<int>& cuts) const;
    // After text went in at document position `from`: its characters are `runs` (as
    // `keptWithin` gave them when the same text went out), when they are as many.
    void giveKept(int from, const std::vector<Run>& runs);
    // The breaks between document positions `from` and `to`.
    [[nodiscard]] std::vector<Break> within(int from, int to) const;
    // After text went in at document position `from`: its breaks are `ends` (as `within`
    // gave them when the same text went out), when it holds as many.
    void give(int from, const std::vector<Break>& ends);
    // After `count` breaks went in at document position `from`, at a line's end: the
    // line keeps its own end and the breaks put in come after it (the break after them
    // was the line's).
    void keepLineEnd(int from, int count);
    // A change of the document whose place the caller knows: the characters between
    // document positions `from` and `to` replaced by what the document holds there after
    // it. The toolkit may report more than changed (a paragraph whose format changed as
    // rich text went in before it); the characters around the change keep what they are.
    class Change {
    public:
        Change(BreakEnds* ends, int from, int to);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        BreakEnds* ends_;
        int from_ = 0;
        int removed_ = 0;
        qsizetype before_ = 0;
    };
    // The breaks of the whole document, kept over a change that puts the same lines in
    // anew (formats changed by taking the text out and putting it back).
    class Keep {
    public:
        explicit Keep(BreakEnds& ends);
        ~Keep();
        Keep(const Keep&) = delete;
        Keep& operator=(const Keep&) = delete;

    private:
        BreakEnds& ends_;
        std::optional<std::vector<Break>> kept_;
        std::optional<std::vector<Run>> runs_;
    };

private:
    void changed(int position, int removed, int added);
    void name(const platform::TextFileRecord& record);
    // The runs follow a change the document reports: `removed` characters at `position`
    // replaced by `added`.
    void follow(int position, int removed, int added);
    [[nodiscard]] qsizetype documentLength() const;
    void name(const std::vector<Break>& breaks);
    [[nodiscard]] std::optional<std::vector<Break>> breaks() const;

    QTextDocument* doc_ = nullptr;
    const platform::TextFileRecord* expected_ = nullptr;
    bool known_ = false;
    quint64 naming_ = 0; // counts the namings from a text
    // Where each character came from, while `runsKnown_`; `named_` is the text named from.
    std::vector<Run> runs_;
    bool runsKnown_ = false;
    int changing_ = 0; // Changes under way: they follow the runs themselves
    QString named_;
    std::vector<End> namedEnds_; // the ends of `named_`
    bool namedOnce_ = false;
};
