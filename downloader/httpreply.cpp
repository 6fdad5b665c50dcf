#include "downloader/httpreply.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

namespace {

bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A decimal number that fits comfortably in 64 bits, or -1.
qint64 readCount(const QString& text)
{
    if (!allDigits(text) || text.size() > 18)
        return -1;
    return text.toLongLong();
}

} // namespace

HttpReplyReader::State HttpReplyReader::feed(const QByteArray& bytes)
{
    if (state_ != State::Reading)
        return state_;
    const qsizetype before = head_.size();
    head_.append(bytes);
    // Look for the blank line from a little before the new bytes, so a split CR LF CR LF is found.
    const qsizetype from = qMax<qsizetype>(0, before - 3);
    qsizetype end = head_.indexOf("\r\n\r\n", from);
    qsizetype skip = 4;
    const qsizetype lf = head_.indexOf("\n\n", qMax<qsizetype>(0, before - 1));
    if (lf >= 0 && (end < 0 || lf < end)) {
        end = lf;
        skip = 2;
    }
    if (end < 0) {
        if (head_.size() > kMaxHeader) {
            state_ = State::Failed;
            error_ = QStringLiteral("The server's reply header is longer than 64 KiB.");
            head_.truncate(kMaxHeader);
        }
        return state_;
    }
    if (end > kMaxHeader) {
        state_ = State::Failed;
        error_ = QStringLiteral("The server's reply header is longer than 64 KiB.");
        head_.truncate(kMaxHeader);
        return state_;
    }
    body_ = head_.mid(end + skip);
    head_.truncate(end);
    state_ = parseHead() ? State::Done : State::Failed;
    return state_;
}

void HttpReplyReader::finishWithoutHead()
{
    if (state_ != State::Reading)
        return;
    state_ = State::Failed;
    error_ = head_.isEmpty() ? QStringLiteral("The server closed the connection without a reply.")
                             : QStringLiteral("The server closed the connection before its reply header ended.");
}

bool HttpReplyReader::parseHead()
{
    const QList<QByteArray> lines = head_.split('\n');
    QByteArray statusLine = lines.value(0);
    if (statusLine.endsWith('\r'))
        statusLine.chop(1);
    // "HTTP/1.x 206 Partial Content"
    const QList<QByteArray> parts = statusLine.split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/") || parts[1].size() != 3
        || !allDigits(QString::fromLatin1(parts[1]))) {
        error_ = QStringLiteral("The server's reply does not begin with an HTTP status line.");
        return false;
    }
    status_ = parts[1].toInt();
    reason_ = QString::fromLatin1(statusLine.mid(parts[0].size() + parts[1].size() + 2)).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        fields_.append({QString::fromLatin1(line.left(colon)).trimmed(),
                        QString::fromLatin1(line.mid(colon + 1)).trimmed()});
    }
    QString length;
    bool seen = false;
    for (const auto& f : fields_) {
        if (f.first.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) != 0)
            continue;
        if (seen && f.second != length) {
            error_ = QStringLiteral("The server sent two different Content-Length values.");
            return false;
        }
        seen = true;
        length = f.second;
    }
    if (seen) {
        contentLength_ = readCount(length);
        if (contentLength_ < 0) {
            error_ = QStringLiteral("The server sent an unreadable Content-Length: %1").arg(length.left(64));
            return false;
        }
    }
    return true;
}

QString HttpReplyReader::field(const QString& name) const
{
    for (const auto& f : fields_)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return f.second;
    return {};
}

qint64 HttpReplyReader::rangeStart() const
{
    const QString range = field(QStringLiteral("Content-Range"));
    if (!range.startsWith(QLatin1String("bytes "), Qt::CaseInsensitive))
        return -1;
    const QString spec = range.mid(6).trimmed();
    const qsizetype dash = spec.indexOf(QLatin1Char('-'));
    return dash < 0 ? -1 : readCount(spec.left(dash));
}

qint64 HttpReplyReader::rangeEnd() const
{
    const QString range = field(QStringLiteral("Content-Range"));
    if (!range.startsWith(QLatin1String("bytes "), Qt::CaseInsensitive))
        return -1;
    const QString spec = range.mid(6).trimmed();
    const qsizetype dash = spec.indexOf(QLatin1Char('-'));
    const qsizetype slash = spec.indexOf(QLatin1Char('/'));
    return dash < 0 || slash < dash ? -1 : readCount(spec.mid(dash + 1, slash - dash - 1).trimmed());
}

qint64 HttpReplyReader::rangeTotal() const
{
    const QString range = field(QStringLiteral("Content-Range"));
    const qsizetype slash = range.indexOf(QLatin1Char('/'));
    return slash < 0 ? -1 : readCount(range.mid(slash + 1).trimmed());
}

namespace {

// A date in any of the three forms HTTP allows ("Sun, 06 Nov 1994 08:49:37 GMT", the
// older "Sunday, 06-Nov-94 08:49:37 GMT" and asctime's "Sun Nov  6 08:49:37 1994"), in
// UTC; invalid for anything else. The weekday is not checked: the date and time say it.
QDateTime httpDate(const QString& text)
{
    static const QRegularExpression forms[] = {
        QRegularExpression(QStringLiteral("^[A-Za-z]{3}, (\\d{2}) ([A-Za-z]{3}) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$")),
        QRegularExpression(QStringLiteral("^[A-Za-z]{6,9}, (\\d{2})-([A-Za-z]{3})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$")),
        QRegularExpression(QStringLiteral("^[A-Za-z]{3} ([A-Za-z]{3}) ([ \\d]\\d) (\\d{2}):(\\d{2}):(\\d{2}) (\\d{4})$")),
    };
    static const QStringList months = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                       QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                       QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                       QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    for (int form = 0; form < 3; ++form) {
        const QRegularExpressionMatch m = forms[form].match(text.trimmed());
        if (!m.hasMatch())
            continue;
        const bool asctime = form == 2;
        const int day = m.captured(asctime ? 2 : 1).trimmed().toInt();
        const int month = int(months.indexOf(m.captured(asctime ? 1 : 2))) + 1;
        int year = m.captured(asctime ? 6 : 3).toInt();
        if (form == 1) {
            // Two digits name the year of that ending nearest today that is not more
            // than 50 years ahead.
            const int now = QDate::currentDate().year();
            year += now / 100 * 100;
            if (year > now + 50)
                year -= 100;
        }
        const int first = asctime ? 3 : 4;
        const QDate date(year, month, day);
        const QTime time(m.captured(first).toInt(), m.captured(first + 1).toInt(), m.captured(first + 2).toInt());
        if (month == 0 || !date.isValid() || !time.isValid())
            return {};
        return QDateTime(date, time, Qt::UTC);
    }
    return {};
}

// The reason a part names another file than the one begun, or empty text. A server that
// ignores If-Range still names its file's present version in the 206: the kept validator
// is compared with the field of its own kind (a tag with the ETag, a date with
// Last-Modified), and a field the part does not carry tells nothing.
QString anotherVersion(const HttpReplyReader& reply, const QString& kept)
{
    if (kept.isEmpty())
        return {};
    if (kept.startsWith(QLatin1Char('"'))) {
        const QString tag = reply.field(QStringLiteral("ETag"));
        // A range continues a file only under the same strong tag: a weak one, even of
        // the same opaque text, does not vouch for the bytes.
        if (tag.isEmpty() || tag == kept)
            return {};
        return QStringLiteral("The file on the server has changed: it is now version %1, the file begun here is "
                              "version %2.")
            .arg(tag.left(128), kept.left(128));
    }
    const QString date = reply.field(QStringLiteral("Last-Modified"));
    if (date.isEmpty() || date == kept)
        return {};
    const QDateTime now = httpDate(date);
    const QDateTime then = httpDate(kept);
    if (now.isValid() && then.isValid() && now == then)
        return {};
    return QStringLiteral("The file on the server has changed: it was modified %1, the file begun here is of %2.")
        .arg(date.left(128), kept.left(128));
}

// The opaque text of an entity tag, without the weak mark (in whatever case a server
// writes it): two tags are alike by weak comparison when these agree.
QString opaqueTag(const QString& tag)
{
    return tag.startsWith(QLatin1String("W/"), Qt::CaseInsensitive) ? tag.mid(2).trimmed() : tag;
}

// The reason a reply names another version than the weak tag kept, or empty text. The
// tags are compared weakly (the weak mark aside), as a weak tag only says which version
// a file is; a reply that names no tag tells nothing.
QString anotherWeakVersion(const HttpReplyReader& reply, const QString& keptWeak)
{
    if (keptWeak.isEmpty())
        return {};
    const QString tag = reply.field(QStringLiteral("ETag"));
    if (tag.isEmpty() || opaqueTag(tag) == opaqueTag(keptWeak))
        return {};
    return QStringLiteral("The file on the server has changed: it is now version %1, the file begun here is "
                          "version %2.")
        .arg(tag.left(128), keptWeak.left(128));
}

// The part names the very version kept: its field of the same kind is there and agrees.
bool namesKeptVersion(const HttpReplyReader& reply, const QString& kept)
{
    const QString field = reply.field(kept.startsWith(QLatin1Char('"')) ? QStringLiteral("ETag") : QStringLiteral("Last-Modified"));
    return !kept.isEmpty() && !field.isEmpty() && anotherVersion(reply, kept).isEmpty();
}

// The reason a part cannot continue the file begun, when it leaves out a validator kept
// (an entity tag, a date); else empty text.
QString unconfirmed(const HttpReplyReader& reply, const HttpResume& resume)
{
    const bool tagKept = resume.validator.startsWith(QLatin1Char('"')) || !resume.weakTag.isEmpty();
    const bool dateKept = !resume.modified.isEmpty() || (!resume.validator.isEmpty() && !resume.validator.startsWith(QLatin1Char('"')));
    QStringList missing;
    if (tagKept && reply.field(QStringLiteral("ETag")).isEmpty())
        missing << QStringLiteral("its version (ETag)");
    if (dateKept && reply.field(QStringLiteral("Last-Modified")).isEmpty())
        missing << QStringLiteral("its date (Last-Modified)");
    if (missing.isEmpty())
        return {};
    return QStringLiteral("The file on the server may have changed: its part no longer names %1, so it cannot be told to "
                          "continue the file begun here.")
        .arg(missing.join(QStringLiteral(" or ")));
}

QString anotherLength(qint64 total, qint64 expected)
{
    return QStringLiteral("The file on the server has changed: it is now %1 bytes long, it was %2 bytes long when "
                          "this download began.")
        .arg(total)
        .arg(expected);
}

} // namespace

namespace {
// A strong entity tag as a range may rest on: one quoted string and nothing else. A tag
// marked weak, or one a server spelled otherwise (no quotes, a lower-case weak mark),
// vouches for no bytes; it is still the name of a version.
bool isStrongTag(const QString& tag)
{
    return tag.size() >= 2 && tag.size() <= 512 && tag.startsWith(QLatin1Char('"')) && tag.endsWith(QLatin1Char('"'))
        && tag.count(QLatin1Char('"')) == 2;
}
} // namespace

QString replyValidator(const HttpReplyReader& reply)
{
    // A weak ETag must not be used for a byte range: it may name a file whose bytes differ.
    const QString tag = reply.field(QStringLiteral("ETag"));
    if (isStrongTag(tag))
        return tag;
    const QString date = reply.field(QStringLiteral("Last-Modified"));
    return date.size() <= 128 ? date : QString();
}

QString replyModified(const HttpReplyReader& reply)
{
    const QString date = reply.field(QStringLiteral("Last-Modified"));
    return date.size() <= 128 ? date : QString();
}

QString replyWeakTag(const HttpReplyReader& reply)
{
    const QString tag = reply.field(QStringLiteral("ETag"));
    return !tag.isEmpty() && !isStrongTag(tag) && tag.size() <= 512 ? tag : QString();
}

HttpVerdict judgeReply(const HttpReplyReader& reply, const HttpResume& resume)
{
    HttpVerdict v;
    if (reply.state() != HttpReplyReader::State::Done) {
        v.message = reply.error();
        return v;
    }
    const int status = reply.status();
    const QString coding = reply.field(QStringLiteral("Transfer-Encoding"));
    if (!coding.isEmpty() && coding.compare(QLatin1String("identity"), Qt::CaseInsensitive) != 0 && status / 100 == 2) {
        v.message = QStringLiteral("The server sent the file in the \"%1\" transfer coding, which is not read here.").arg(coding.left(40));
        return v;
    }
    if (status == 404) {
        v.kind = HttpVerdict::NotFound;
        return v;
    }
    const qint64 length = reply.contentLength();
    if (status == 206) {
        const qint64 start = reply.rangeStart();
        const qint64 expected = resume.resume ? resume.offset : 0;
        if (start != expected) {
            if (resume.resume) {
                v.kind = HttpVerdict::ResumeRefused;
                return v;
            }
            v.kind = HttpVerdict::OtherStatus;
            v.message = QStringLiteral("The server sent part of the file although the whole file was asked for (206).");
            return v;
        }
        // A range of unknown whole length ("bytes a-b/*") still names its last byte: the
        // part ends right after it, and the file is as long as that as far as is known.
        const qint64 end = reply.rangeEnd();
        const qint64 total = reply.rangeTotal() >= 0 ? reply.rangeTotal() : (end >= start ? end + 1 : -1);
        if ((length >= 0 && end >= start && start + length != end + 1) || (end >= 0 && total >= 0 && end >= total)) {
            v.message = QStringLiteral("The server's Content-Range (%1) does not agree with its Content-Length (%2).")
                            .arg(reply.field(QStringLiteral("Content-Range")).left(80))
                            .arg(length);
            return v;
        }
        if (total >= 0 && length >= 0 && start + length > total) {
            v.message = QStringLiteral("The server's Content-Range (%1) does not hold its %2 bytes.")
                            .arg(reply.field(QStringLiteral("Content-Range")).left(80))
                            .arg(length);
            return v;
        }
        if (resume.resume) {
            // Every validator the file was begun under must be confirmed by the part: each
            // one named again and alike. A server that ignores If-Range still names its
            // present version; one that names none of a kind kept cannot vouch for the bytes.
            QString why = anotherVersion(reply, resume.validator);
            if (why.isEmpty() && !resume.modified.isEmpty())
                why = anotherVersion(reply, resume.modified);
            if (why.isEmpty())
                why = anotherWeakVersion(reply, resume.weakTag);
            if (why.isEmpty())
                why = unconfirmed(reply, resume);
            if (!why.isEmpty()) {
                v.kind = HttpVerdict::Changed;
                v.message = why;
                return v;
            }
            // A length other than the one announced when the file was begun: another file,
            // whatever the bytes fetched again say. A part of no stated whole length ends
            // where its range or its Content-Length says.
            const qint64 whole = total >= 0 ? total : (length >= 0 ? start + length : -1);
            if (resume.expectedTotal >= 0 && whole >= 0 && whole != resume.expectedTotal) {
                v.kind = HttpVerdict::Changed;
                v.message = anotherLength(whole, resume.expectedTotal);
                return v;
            }
        }
        // The whole file is shorter than the part already here: the server holds another file.
        if (total >= 0 && resume.localSize > total) {
            v.kind = HttpVerdict::Changed;
            v.message = QStringLiteral("The file on the server has changed: it is now %1 bytes long, the file begun here "
                                       "already holds %2 bytes.")
                            .arg(total)
                            .arg(resume.localSize);
            return v;
        }
        v.kind = HttpVerdict::Write;
        if (total >= 0) {
            v.totalSize = total;
        } else if (length >= 0) {
            v.totalSize = start + length;
        } else if (resume.resume && resume.expectedTotal >= 0) {
            // Only the close ends this part: without the length first announced, any
            // close, however early, would pass for the end of the file.
            v.totalSize = resume.expectedTotal;
            v.lengthFromRecord = true;
        } else {
            // Nothing says where the part ends: no close could be told from a cut.
            v.kind = HttpVerdict::BadReply;
            v.message = QStringLiteral("The server's part (%1) says neither its length nor where it ends.")
                            .arg(reply.field(QStringLiteral("Content-Range")).left(80));
        }
        return v;
    }
    if (status == 200) {
        if (resume.resume) {
            // A whole file under another tag than the weak one kept is another version.
            if (const QString why = anotherWeakVersion(reply, resume.weakTag); !why.isEmpty()) {
                v.kind = HttpVerdict::Changed;
                v.message = why;
                return v;
            }
            // With If-Range, a whole file instead of the part says the server's file is another
            // one, unless the file names the version kept: then the server does not resume.
            if (!resume.validator.isEmpty() && !namesKeptVersion(reply, resume.validator)) {
                v.kind = HttpVerdict::Changed;
                v.message = QStringLiteral("The file on the server has changed since this download began.");
                return v;
            }
            v.kind = HttpVerdict::ResumeRefused;
            return v;
        }
        v.kind = HttpVerdict::Write;
        v.totalSize = length;
        return v;
    }
    // The range asked for starts past the end of the server's file: it is shorter than
    // the part kept here, so it is not the file begun. A total that holds the part kept
    // says otherwise: then the file changed only if that total is not the one announced
    // when it was begun, and else the server just refused the range.
    if (status == 416 && resume.resume) {
        const qint64 total = reply.rangeTotal();
        if (total > resume.offset && total >= resume.localSize) {
            if (resume.expectedTotal >= 0 && total != resume.expectedTotal) {
                v.kind = HttpVerdict::Changed;
                v.message = anotherLength(total, resume.expectedTotal);
                return v;
            }
            v.kind = HttpVerdict::OtherStatus;
            v.message = QStringLiteral("The server refused to send the file from byte %1 (416 %2) although its file is %3 "
                                       "bytes long; the %4 bytes kept here are left as they are.")
                            .arg(resume.offset)
                            .arg(reply.reason().left(80))
                            .arg(total)
                            .arg(resume.localSize);
            return v;
        }
        v.kind = HttpVerdict::Changed;
        v.message = total >= 0 ? QStringLiteral("The file on the server has changed: it is now %1 bytes long, the file "
                                                "begun here already holds %2 bytes.")
                                     .arg(total)
                                     .arg(resume.localSize)
                               : QStringLiteral("The file on the server has changed: it is now shorter than the %1 bytes "
                                                "kept here.")
                                     .arg(resume.localSize);
        return v;
    }
    v.kind = HttpVerdict::OtherStatus;
    v.message = QStringLiteral("The server answered %1 %2; nothing was written.").arg(status).arg(reply.reason());
    const QString location = reply.field(QStringLiteral("Location"));
    if (status >= 300 && status < 400 && !location.isEmpty())
        v.message += QStringLiteral("\r\nThe file has moved to: %1").arg(location.left(2048));
    return v;
}
