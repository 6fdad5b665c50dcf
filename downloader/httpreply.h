#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Reads the head of an HTTP reply once, up to its blank line, and decides
// whether the body may be written. Everything from the peer is bounded.
class HttpReplyReader {
public:
    static constexpr qsizetype kMaxHeader = 64 * 1024;

    enum class State { Reading, Done, Failed };

    // Feeds received bytes; after Done, body() holds what followed the blank line.
    State feed(const QByteArray& bytes);
    // The peer closed before the head was complete.
    void finishWithoutHead();

    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] QString error() const { return error_; }
    [[nodiscard]] QByteArray headText() const { return head_; }
    [[nodiscard]] QByteArray body() const { return body_; }
    [[nodiscard]] int status() const { return status_; }
    [[nodiscard]] QString reason() const { return reason_; }
    // The field's value (name matched in any case), or null text.
    [[nodiscard]] QString field(const QString& name) const;
    // -1 when the reply names no length.
    [[nodiscard]] qint64 contentLength() const { return contentLength_; }
    // The first byte of a Content-Range ("bytes 3976-4999/5000"), or -1.
    [[nodiscard]] qint64 rangeStart() const;
    // The last byte of a Content-Range ("bytes 3976-4999/5000"), or -1.
    [[nodiscard]] qint64 rangeEnd() const;
    // The whole length of a Content-Range, or -1 when "*" or absent.
    [[nodiscard]] qint64 rangeTotal() const;

private:
    bool parseHead();

    State state_ = State::Reading;
    QByteArray head_;
    QByteArray body_;
    QString error_;
    int status_ = 0;
    QString reason_;
    QList<QPair<QString, QString>> fields_;
    qint64 contentLength_ = -1;
};

// What the download does with a reply whose head was read.
struct HttpVerdict {
    enum Kind { Write, NotFound, ResumeRefused, Changed, OtherStatus, BadReply } kind = BadReply;
    qint64 totalSize = -1; // the whole file's expected length; -1 = unknown
    // The part states no length of its own: totalSize is the length announced when the file
    // was begun, and only the close ends the part (bytes past it are another file's).
    bool lengthFromRecord = false;
    QString message;      // for Changed, OtherStatus and BadReply
};
// What a resumed request knew of the file it continues.
struct HttpResume {
    bool resume = false;
    qint64 offset = 0;     // the first byte asked for
    qint64 localSize = -1; // the length of the local file; -1 = unknown
    // What the reply that began the file said of it: its validator (sent as If-Range;
    // empty when it named none) and the whole length it announced (-1 = none).
    QString validator;
    qint64 expectedTotal = -1;
    // Its weak ETag (W/"..."; empty: none). No range may rest on it, so it is never sent,
    // but a part or a whole file naming another tag is another version of the file.
    QString weakTag{};
    // Its Last-Modified date (empty: none). A part naming another date is another version,
    // whatever tag went in If-Range.
    QString modified{};
};
[[nodiscard]] HttpVerdict judgeReply(const HttpReplyReader& reply, const HttpResume& resume);
// The reply's validator for a later If-Range: a strong ETag, else Last-Modified, else empty.
[[nodiscard]] QString replyValidator(const HttpReplyReader& reply);
// The reply's ETag when it is no strong one (W/"...", or spelled otherwise), kept to tell a
// later part of another version; else empty.
[[nodiscard]] QString replyWeakTag(const HttpReplyReader& reply);
// The reply's Last-Modified date, kept beside its tag; else empty.
[[nodiscard]] QString replyModified(const HttpReplyReader& reply);
