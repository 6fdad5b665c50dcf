/*
 * Reads what an FTP server sends on its control and data connections and turns it into values the
 * client can act on. On the control side, a reply is first cut out of the received bytes by its
 * length, then its three-digit code is read, and that code or a socket error is mapped to the
 * client's own error number and text. On the data side, a listing is split into lines and words,
 * each line is read in the Unix or the DOS layout, and the entries go into a list counted from 1.
 * Text that does not fit mostly gives an empty optional or is handed back unchanged; exceptions
 * are left for a reply without a code and a position outside the list. The time-out counter stands
 * apart: it moves only when ticked from outside.
 */
#include "downloader/ftpsupport.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <QAbstractSocket>
#include <QStringList>

namespace FtpReply {

namespace {

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Empty text is refused, so an empty field between two commas in a 227 reply does not count as a
// number.
bool digitsOnly(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!isDigit(c))
            return false;
    return true;
}

} // namespace

// Two failures are kept apart: text shorter than three characters, such as the empty text after a
// time-out, gives 0, while three characters that are not all digits give no value. Only the first
// three are looked at, so "226-Done" gives 226.
std::optional<int> code(const QString& text)
{
    if (text.size() < 3)
        return 0;
    const QString head = text.left(3);
    if (!digitsOnly(head))
        return std::nullopt;
    return head.toInt();
}

// Throws only where code() has no value; a reply that is too short comes back as 0, so callers
// must expect 0 as well as the exception.
int GetReplyCode(const QString& text)
{
    const auto c = code(text);
    if (!c)
        throw FtpTypeMismatch{QStringLiteral("Type mismatch: the reply \"%1\" has no code").arg(text.left(40).trimmed())};
    return *c;
}

// Gives the number of bytes the first whole reply takes, its line feed included, or 0 while more
// must arrive. Bytes after that length belong to the next reply. For "230-Hi\r\n230 Ok\r\n" the
// first line feed is at 7, the second line starts at 8 and ends at 15, and the result is 16.
qsizetype completeLength(const QByteArray& buffer)
{
    const qsizetype firstEnd = buffer.indexOf('\n');
    if (firstEnd < 0)
        return 0;
    // The digit tests also keep a line feed among the first three bytes from passing for a
    // multi-line reply.
    const bool multi = buffer.size() > 3 && buffer[3] == '-' && isDigit(QLatin1Char(buffer[0]))
        && isDigit(QLatin1Char(buffer[1])) && isDigit(QLatin1Char(buffer[2]));
    if (!multi)
        return firstEnd + 1;
    // Only the opening code followed by a space ends the reply; lines in between may start with
    // "230-", another code or plain text.
    const QByteArray last = buffer.left(3) + ' ';
    qsizetype lineStart = firstEnd + 1;
    while (lineStart < buffer.size()) {
        const qsizetype end = buffer.indexOf('\n', lineStart);
        // The line is still arriving. Nothing is remembered between calls, so the next call scans
        // the reply again from its start.
        if (end < 0)
            return 0;
        const QByteArray line = buffer.mid(lineStart, end - lineStart);
        // A last line made of the bare code, with nothing after it, is accepted too; otherwise the
        // client would wait for an end that never comes.
        if (line.startsWith(last) || line == buffer.left(3) || line == buffer.left(3) + '\r')
            return end + 1;
        lineStart = end + 1;
    }
    return 0;
}

// Needs the parentheses and exactly six numbers from 0 to 255: four for the host and two for the
// port, high byte first. An ending of 19,137 gives port 19 * 256 + 137 = 5001.
std::optional<PassiveAddress> parse227(const QString& reply)
{
    const qsizetype open = reply.indexOf(QLatin1Char('('));
    const qsizetype close = open < 0 ? -1 : reply.indexOf(QLatin1Char(')'), open);
    if (open < 0 || close < 0)
        return std::nullopt;
    const QStringList parts = reply.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    if (parts.size() != 6)
        return std::nullopt;
    int n[6];
    for (int i = 0; i < 6; ++i) {
        const QString p = parts[i].trimmed();
        // The limit of three digits keeps toInt() from overflowing; spaces around a number have
        // been trimmed by now.
        if (!digitsOnly(p) || p.size() > 3)
            return std::nullopt;
        n[i] = p.toInt();
        if (n[i] > 255)
            return std::nullopt;
    }
    PassiveAddress a;
    a.host = QStringLiteral("%1.%2.%3.%4").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3]);
    // The largest value, 255 * 256 + 255 = 65535, just fits a quint16, so the cast loses nothing.
    a.port = static_cast<quint16>(n[4] * 256 + n[5]);
    if (a.port == 0)
        return std::nullopt;
    return a;
}

// The reverse of parse227: port 5001 becomes "19,137" after the four address numbers. The address
// is not checked here, so it must already be dotted IPv4.
QString portArgument(const QString& ipv4, quint16 port)
{
    QString address = ipv4;
    address.replace(QLatin1Char('.'), QLatin1Char(','));
    return QStringLiteral("%1,%2,%3").arg(address).arg(port / 256).arg(port % 256);
}

// The numbers run from 38 to 57 in the order of the codes. 331, 332 and 350 ask for a further
// command, so they carry a number but no text. A code without a case, be it a success or a
// refusal, gives no value.
std::optional<Recorded> MapFtpReply(int code)
{
    switch (code) {
    case 331: return Recorded{38, std::nullopt};
    case 332: return Recorded{39, std::nullopt};
    case 350: return Recorded{40, std::nullopt};
    case 421: return Recorded{41, QStringLiteral("Service not available, closing control connection.")};
    case 425: return Recorded{42, QStringLiteral("Can't open data connection.")};
    case 426: return Recorded{43, QStringLiteral("Connection closed; transfer aborted.")};
    case 450: return Recorded{44, QStringLiteral("Requested file action not taken.")};
    case 451: return Recorded{45, QStringLiteral("Requested action aborted: local error in processing.")};
    case 452: return Recorded{46, QStringLiteral("Requested action not taken. Insufficient storage space in system.")};
    case 500: return Recorded{47, QStringLiteral("Syntax error, command unrecognized.")};
    case 501: return Recorded{48, QStringLiteral("Syntax error in parameters or arguments.")};
    case 502: return Recorded{49, QStringLiteral("Command not implemented.")};
    case 503: return Recorded{50, QStringLiteral("Bad sequence of commands.")};
    case 504: return Recorded{51, QStringLiteral("Command not implemented for that parameter.")};
    case 530: return Recorded{52, QStringLiteral("Not logged in.")};
    case 532: return Recorded{53, QStringLiteral("Need account for storing files.")};
    case 550:
        return Recorded{54, QStringLiteral("Requested action not taken. File unavailable (e.g., file not found, no access).")};
    case 551: return Recorded{55, QStringLiteral("Requested action aborted: page type unknown.")};
    case 552:
        return Recorded{56, QStringLiteral("Requested file action aborted. Exceeded storage allocation (for current directory or dataset).")};
    case 553: return Recorded{57, QStringLiteral("Requested action not taken. File name not allowed.")};
    default: return std::nullopt;
    }
}

// 0 is a real result here (address in use), so test whether there is a value, not whether the
// number is zero.
std::optional<int> MapSocketError(int qtSocketError)
{
    switch (static_cast<QAbstractSocket::SocketError>(qtSocketError)) {
    case QAbstractSocket::AddressInUseError: return 0;
    case QAbstractSocket::SocketAddressNotAvailableError: return 1;
    case QAbstractSocket::ConnectionRefusedError: return 6;
    case QAbstractSocket::RemoteHostClosedError: return 7;
    case QAbstractSocket::HostNotFoundError: return 9;
    case QAbstractSocket::DatagramTooLargeError: return 16;
    case QAbstractSocket::NetworkError: return 18;
    case QAbstractSocket::SocketResourceError: return 20;
    case QAbstractSocket::UnsupportedSocketOperationError: return 29;
    case QAbstractSocket::SocketTimeoutError: return 33;
    case QAbstractSocket::OperationError: return 4;
    default: return std::nullopt;
    }
}

QString stateName(int state)
{
    // The state number is the index into this table: the order matters, and the bound below must
    // change with the number of names.
    static const char* const names[] = {
        "FTP_CONNECTION_RESOLVING_HOST", "FTP_CONNECTION_HOST_RESOLVED", "FTP_CONNECTION_CONNECTED",
        "FTP_CONNECTION_AUTHENTICATION", "FTP_USER_LOGGED", "FTP_ESTABLISHING_DATA_CONNECTION",
        "FTP_DATA_CONNECTION_ESTABLISHED", "FTP_RETRIEVING_DIRECTORY_INFO", "FTP_DIRECTORY_INFO_COMPLETED",
        "FTP_TRANSFER_STARTING", "FTP_TRANSFER_COMLETED",
    };
    if (state < 0 || state > 10)
        return {};
    return QString::fromLatin1(names[state]);
}

// Makes an MDTM time readable in local time. A fraction after a dot is dropped; text that is not
// fourteen ASCII digits or not a real date is returned as it came.
QString stampText(const QString& stamp)
{
    const QString whole = stamp.section(QLatin1Char('.'), 0, 0);
    if (whole.size() != 14)
        return stamp;
    for (QChar c : whole)
        if (!c.isDigit() || c.unicode() > 127)
            return stamp;
    const QDateTime read = QDateTime::fromString(whole, QStringLiteral("yyyyMMddHHmmss"));
    if (!read.isValid())
        return stamp;
    // fromString() takes the digits for local time, but MDTM tells UTC. The same date and time are
    // therefore labelled UTC before converting; two hours east of UTC, 10:30:00 then shows as
    // 12:30:00.
    const QDateTime utc(read.date(), read.time(), QTimeZone::utc());
    const QDateTime local = utc.toLocalTime();
    const QLocale locale;
    return QStringLiteral("%1 at %2").arg(locale.toString(local.date(), QLocale::LongFormat),
                                          local.time().toString(QStringLiteral("HH:mm:ss")));
}

} // namespace FtpReply

// The second argument is ignored and equal names are all kept. The reference points into the list,
// so do not hold it past the next change of the list.
CFTPFile& CFTPFiles::Add(const CFTPFile& file, const QString&)
{
    items_.append(file);
    return items_.last();
}

// Positions run from 1 to the size: Item(1) is items_[0].
const CFTPFile& CFTPFiles::Item(qsizetype position) const
{
    if (position < 1 || position > items_.size())
        throw std::out_of_range("CFTPFiles: position outside the list");
    return items_[position - 1];
}

// Later entries move down by one, so a loop that removes while counting upwards would skip the
// entry after each removed one.
void CFTPFiles::Remove(qsizetype position)
{
    if (position < 1 || position > items_.size())
        throw std::out_of_range("CFTPFiles: position outside the list");
    items_.removeAt(position - 1);
}

namespace {

// Accepts whole numbers in the signed 16-bit range, with blanks around them allowed.
std::optional<int> readShort(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < -32768 || v > 32767)
        return std::nullopt;
    return v;
}

} // namespace

// A field with a colon, such as "10:30", is a time: the year is then currentYear and the time
// itself is not used. Out-of-range days carry over: day 31 of Feb 2004 is 1 February plus 30 days,
// 2 March 2004.
std::optional<QDate> BuildListingDate(const QString& day, const QString& month, const QString& yearOrTime, int currentYear)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::optional<int> year = yearOrTime.contains(QLatin1Char(':')) ? std::optional<int>(currentYear) : readShort(yearOrTime);
    std::optional<int> m;
    for (int i = 0; i < 12; ++i)
        if (month == QLatin1String(months[i]))
            m = i + 1;
    // English month names match only in this exact spelling; anything else must be a number, as in
    // "01".
    if (!m)
        m = readShort(month);
    const auto d = readShort(day);
    if (!year || !m || !d || *year < 100 || *year > 9999)
        return std::nullopt;
    // Days and months past their end carry over, as the calendar builder does.
    const QDate date = QDate(*year, 1, 1).addMonths(*m - 1).addDays(*d - 1);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

namespace {

// The places of a line's words (runs of other than spaces and tabs), so that what
// follows a field can be taken from the line as it is, spaces and all.
struct Word {
    qsizetype start = 0;
    // One past the last character, so mid(end + 1) skips exactly one separator and keeps further
    // spaces.
    qsizetype end = 0;
};

// "a  bc" gives the places 0 to 1 and 3 to 5; blanks at either end of the line make no word.
QList<Word> wordsOf(const QString& line)
{
    QList<Word> words;
    qsizetype i = 0;
    const qsizetype n = line.size();
    const auto blank = [&](qsizetype at) { return line[at] == QLatin1Char(' ') || line[at] == QLatin1Char('\t'); };
    while (i < n) {
        while (i < n && blank(i))
            ++i;
        if (i == n)
            break;
        const qsizetype start = i;
        while (i < n && !blank(i))
            ++i;
        words.append({start, i});
    }
    return words;
}

// "01-15-04" or "01-15-2004": the first field of a DOS line.
bool isDosDate(QStringView word)
{
    // Checks the shape only, not whether such a day exists.
    static const QRegularExpression date(QStringLiteral("^\\d{2}-\\d{2}-(\\d{2}|\\d{4})$"));
    return date.match(word).hasMatch();
}

} // namespace

CFTPFiles ParseFtpListing(const QString& listing, int currentYear)
{
    CFTPFiles files;
    // Lines end in CR LF; a server that ends them in LF alone is read the same way.
    const QStringList lines = listing.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        CFTPFile entry;
        const QList<Word> w = wordsOf(line);
        // Blank lines and the "total 24" heading of a Unix listing are no entries.
        if (w.isEmpty() || line.left(5).toLower() == QLatin1String("total"))
            continue;
        const auto word = [&](qsizetype i) { return line.mid(w[i].start, w[i].end - w[i].start); };
        // Unix lines have permissions, links, owner, group, size, month, day, year or time, then
        // the name. The date test is needed because a DOS line whose name has many words also
        // reaches nine.
        if (w.size() >= 9 && !isDosDate(word(0))) {
            // The name is all that follows the one space after the date, as sent: spaces
            // inside it or at its start are the name's own, and only they find the file.
            QString name = line.mid(w[7].end + 1);
            const QString permissions = word(0);
            if (permissions.startsWith(QLatin1Char('d'))) {
                entry.IsDirectory = true;
            } else if (permissions.startsWith(QLatin1Char('l'))) {
                // "name -> target": the link's name is before the arrow.
                const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
                if (arrow >= 0) {
                    entry.FilePath = name.mid(arrow + 4);
                    name.truncate(arrow);
                    // The listing does not say what a link points to, so a dot in the target's
                    // last part decides: "/srv/v1.2/files" counts as a folder, "docs/a.txt" as a
                    // file. Without a slash, lastIndexOf() gives -1 and the whole target is
                    // tested.
                    const QString tail = entry.FilePath.mid(entry.FilePath.lastIndexOf(QLatin1Char('/')) + 1);
                    entry.IsDirectory = !tail.contains(QLatin1Char('.'));
                } else {
                    entry.IsDirectory = true;
                }
            }
            entry.Permissions = permissions;
            entry.Owner = word(2);
            entry.Group = word(3);
            bool ok = false;
            const QString sizeWord = word(4);
            const qint64 size = sizeWord.toLongLong(&ok);
            // toLongLong() would accept a leading plus sign, hence the extra test. A refused size
            // leaves FileSize as the entry began.
            if (ok && size >= 0 && size <= 0x7fffffffffffLL && !sizeWord.startsWith(QLatin1Char('+')))
                entry.FileSize = size;
            entry.FileName = name;
            if (const auto date = BuildListingDate(word(6), word(5), word(7), currentYear))
                entry.LastWriteTime = QDateTime(*date, QTime(0, 0));
            if (entry.FileName != QLatin1String(".") && entry.FileName != QLatin1String(".."))
                files.Add(entry, entry.FileName);
            continue;
        }
        // The count is tested first, since word(2) would otherwise index past the end of a short
        // line.
        const bool folder = w.size() < 3 || word(2) == QLatin1String("<DIR>");
        if (folder) {
            entry.IsDirectory = true;
        } else {
            bool ok = false;
            const qint64 size = word(2).toLongLong(&ok);
            if (ok && size >= 0)
                entry.FileSize = size;
        }
        if (w.size() > 3) {
            // A file's name follows its size after one space, as sent. "<DIR>" stands in a
            // padded column: a folder's name starts at its first letter.
            entry.FileName = folder ? line.mid(w[3].start) : line.mid(w[2].end + 1);
        }
        if (w.size() > 1) {
            const QString stamp = word(0) + QLatin1Char(' ') + word(1);
            // "01-15-04 10:30AM": month-day-year, a two-digit year below 30 in this century.
            QDateTime when = QDateTime::fromString(stamp, QStringLiteral("MM-dd-yy hh:mmAP"));
            if (!when.isValid())
                when = QDateTime::fromString(stamp, QStringLiteral("MM-dd-yyyy hh:mmAP"));
            if (when.isValid()) {
                // Eight characters mean a two-digit year. The century fromString() chose is
                // discarded: 29 becomes 2029, 30 becomes 1930.
                if (word(0).size() == 8) {
                    const int yy = when.date().year() % 100;
                    when.setDate(QDate(yy < 30 ? 2000 + yy : 1900 + yy, when.date().month(), when.date().day()));
                }
                entry.LastWriteTime = when;
            }
        }
        files.Add(entry, entry.FileName);
    }
    return files;
}

void CTimeout::StartTimer()
{
    counter_ = 0;
    running_ = true;
}

void CTimeout::StopTimer()
{
    counter_ = 0;
    running_ = false;
}

// The count stops at 32767 instead of overflowing, so a limit_ of 32767 or more would never be
// exceeded.
void CTimeout::tick()
{
    if (running_ && counter_ < 32767)
        ++counter_;
}

// The count must pass the limit: with limit_ at 30, the 31st tick makes this true. Reporting it
// also stops and clears the timer, so one expiry is told once and StartTimer() is needed to count
// again.
bool CTimeout::Timeout()
{
    if (counter_ > limit_) {
        StopTimer();
        return true;
    }
    return false;
}
