/*
 * Turns numbers, headers and addresses into the texts and parts a download needs, using nothing
 * but the arguments except for one file lookup. Speed flows from transferSpeed into speedText for
 * display and into secondsLeft, whose result suits ConvertTime. For HTTP, splitHttp separates an
 * address into its parts and encodes the path, and buildRequest joins those parts into request
 * bytes. FTP addresses take a separate route through splitFtp, which shares only the port reader.
 * No state is kept between calls, and unusable input mostly comes back as an empty optional.
 */
#include "downloader/downloadtext.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace PROBas {

QString FormatByteSize(double count)
{
    QLocale locale;
    if (count <= 1024)
        return QString::number(count, 'g', 16) + QStringLiteral(" Bytes");
    if (count <= 1048576) {
        // Grouping is off here because this branch reaches 1024: a count of 1048576 gives "1024.00
        // KB", where a grouping locale would otherwise write "1,024.00 KB".
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        const float kb = static_cast<float>(count) / 1024.0f;
        return locale.toString(static_cast<double>(kb), 'f', 2) + QStringLiteral(" KB");
    }
    // Grouping is switched on explicitly, as the C locale omits it by default; 1073741824 then
    // gives "1,024.00 MB" there too.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(count / 1048576.0, 'f', 2) + QStringLiteral(" MB");
}

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // QFileInfo follows links, so a link to a file counts, while a folder or a link whose target
    // is gone does not.
    return info.exists() && info.isFile();
}

} // namespace PROBas

namespace ummmmm {

std::optional<QString> GetHeaderValue(const QString& header, const QString& key)
{
    if (header.isEmpty() || key.isEmpty())
        return std::nullopt;
    const qsizetype at = header.indexOf(key, 0, Qt::CaseSensitive);
    if (at < 0)
        return std::nullopt;
    // The extra 1 steps over the blank when the key includes its colon: "Content-Length:" on
    // "Content-Length: 512" gives "512". A key at the very end yields empty text, which stays
    // distinct from the nullopt of a missing key.
    QString rest = header.mid(at + key.size() + 1);
    const qsizetype end = rest.indexOf(QStringLiteral("\r\n"));
    if (end >= 0)
        rest.truncate(end);
    return rest;
}

} // namespace ummmmm

namespace downloader::mNew {

QString FolderOfPath(const QString& path)
{
    const qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    // The slash is kept so a file name can be appended directly: "/a/b.txt" gives "/a/".
    return at < 0 ? QString() : path.left(at + 1);
}

} // namespace downloader::mNew

namespace DownloadText {

QString clockText(qint64 hours, qint64 minutes, qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

QString ConvertTime(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    if (seconds < 60)
        return clockText(0, 0, seconds);
    // For 3725 seconds, minutes is 62 and rest 5; hours becomes 1, which leaves 2 minutes, so the
    // text is "01:02:05".
    qint64 minutes = seconds / 60;
    const qint64 rest = seconds - minutes * 60;
    const qint64 hours = minutes / 60;
    minutes -= hours * 60;
    return clockText(hours, minutes, rest);
}

std::optional<double> transferSpeed(qint64 transferred, double seconds)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // times.
    if (!(seconds > 0))
        return std::nullopt;
    // 1234567 bytes in 2 seconds is 617283.5, floored to 617283; dividing by 1000 and rounding to
    // two decimals gives 617.28.
    const double perSecond = std::floor(static_cast<double>(transferred) / seconds);
    return std::round(perSecond / 1000.0 * 100.0) / 100.0;
}

QString speedText(double speed)
{
    QString text = QString::number(speed, 'f', 3);
    // Only one zero is dropped, so two decimals always remain: 617.28 goes "617.280" to "617.28",
    // and 0.5 goes "0.500" to "0.50" and then ".50" below.
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.startsWith(QStringLiteral("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QStringLiteral("-0.")))
        text.remove(1, 1);
    return text;
}

qint64 secondsLeft(qint64 bytesLeft, double speed)
{
    // A stalled or unknown speed gives 0 instead of a division by zero, and NaN fails the
    // comparison too.
    if (!(speed > 0) || bytesLeft <= 0)
        return 0;
    return static_cast<qint64>(std::floor(static_cast<double>(bytesLeft) / 1024.0 / speed));
}

} // namespace DownloadText

namespace DownloadAddress {

namespace {

bool isUnsafeByte(unsigned char c)
{
    // Bytes from 0x7f up cover DEL and every byte of a non-ASCII UTF-8 character. "%" is not
    // listed because encodePath has to look at the bytes after it first.
    return c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`'
        || c == '{' || c == '|' || c == '}';
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<quint16> readPort(const QString& text)
{
    // Five digits are at most 99999, so toInt cannot overflow; the range check below then rejects
    // 65536 and above.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    // toInt alone would also accept a sign or surrounding blanks, as in "+80".
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

// "host", "host:81", "[::1]:81" -> host and port.
bool splitHostPort(const QString& hostText, quint16 defaultPort, QString* host, quint16* port)
{
    *port = defaultPort;
    // A bracketed IPv6 host has colons of its own, so the port is looked for only after the "]".
    // The brackets are left out of the host: "[::1]:81" gives "::1" and 81.
    if (hostText.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostText.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        *host = hostText.mid(1, close - 1);
        const QString after = hostText.mid(close + 1);
        if (after.isEmpty())
            return !host->isEmpty();
        if (!after.startsWith(QLatin1Char(':')))
            return false;
        const auto p = readPort(after.mid(1));
        if (!p)
            return false;
        *port = *p;
        return !host->isEmpty();
    }
    const qsizetype colon = hostText.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        *host = hostText;
        return !host->isEmpty();
    }
    // A colon must be followed by a valid port: "host:" is refused and does not fall back to the
    // default.
    const auto p = readPort(hostText.mid(colon + 1));
    if (!p)
        return false;
    *host = hostText.left(colon);
    *port = *p;
    return !host->isEmpty();
}

} // namespace

QString refusal(const QString& url)
{
    for (QChar c : url) {
        // Covers the C0 controls, DEL and the C1 controls. Neither splitHttp nor buildRequest
        // makes this check, and the host text goes into the request lines unencoded, so it has to
        // be asked before a request is built.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            return QStringLiteral("The address holds a line break or another control character, so nothing was sent.");
    }
    return {};
}

QByteArray encodePath(const QString& path)
{
    const QByteArray bytes = path.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    static const char digits[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // Only the "%" is copied here; its two hex digits pass through the next rounds as ordinary
        // bytes. "a%20b c%" becomes "a%20b%20c%25", and encoding that result again changes
        // nothing.
        if (c == '%' && i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2])) {
            out.append('%');
            continue;
        }
        if (isUnsafeByte(c) || c == '%') {
            out.append('%');
            // The high four bits give the first digit and the low four the second, so "é" (bytes
            // C3 A9) becomes "%C3%A9".
            out.append(digits[c >> 4]);
            out.append(digits[c & 15]);
        } else {
            out.append(static_cast<char>(c));
        }
    }
    return out;
}

std::optional<HttpAddress> splitHttp(const QString& url)
{
    HttpAddress a;
    const qsizetype sep = url.indexOf(QStringLiteral("://"));
    if (sep < 0)
        return std::nullopt;
    a.scheme = url.left(sep).toLower();
    quint16 defaultPort = 80;
    if (a.scheme == QLatin1String("https"))
        defaultPort = 443;
    else if (a.scheme == QLatin1String("ftp"))
        defaultPort = 21;
    else if (a.scheme != QLatin1String("http"))
        return std::nullopt;
    const QString rest = url.mid(sep + 3);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    // The host part ends at the first "/", "?" or "#": an "@" after any of them belongs to
    // the path, query or fragment, and must not pick the host that is connected to.
    static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
    const qsizetype end = rest.indexOf(authorityEnd);
    QString authority = end < 0 ? rest : rest.left(end);
    QString path = end < 0 ? QStringLiteral("/") : rest.mid(end);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    // The last "@" is the divider, so a password may hold one: "u:p@q@h:81" gives the host text
    // "h:81". Without any "@", at is -1 and the mid below takes the whole authority.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    const QString userInfo = at < 0 ? QString() : authority.left(at + 1);
    a.hostText = authority.mid(at + 1);
    if (!splitHostPort(a.hostText, defaultPort, &a.host, &a.port))
        return std::nullopt;
    a.path = encodePath(path);
    // User info goes only into this proxy form, its "@" still attached; the host text, and so the
    // Host line, never carries it.
    a.wholeUrl = a.scheme.toLatin1() + "://" + encodePath(userInfo) + encodePath(a.hostText) + a.path;
    if (slash >= 0) {
        a.fileName = rest.mid(rest.lastIndexOf(QLatin1Char('/')) + 1);
        const qsizetype colon = a.fileName.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            a.fileName.truncate(colon);
    }
    return a;
}

QByteArray buildRequest(const HttpAddress& address, const HttpRequestOptions& options)
{
    const QByteArray host = address.hostText.toUtf8();
    QByteArray r;
    // A resumed request says HTTP/1.1: current servers honour a range only there. It asks
    // for the connection to close after the reply, so the reply still ends as HTTP/1.0's does.
    r += "GET " + (options.viaProxy ? address.wholeUrl : address.path) + (options.resume ? " HTTP/1.1\r\n" : " HTTP/1.0\r\n");
    r += "Accept: *.*, */*\r\n";
    if (options.resume)
        r += "Range: bytes=" + QByteArray::number(options.resumeOffset) + "-\r\n";
    // If-Range has meaning only beside a Range, hence the same resume condition.
    if (options.resume && !options.ifRange.isEmpty())
        r += "If-Range: " + options.ifRange.toLatin1() + "\r\n";
    r += "User-Agent: Ostrelle Software Downloader\r\n";
    r += "Referer: " + host + "\r\n";
    r += "Host: " + host + "\r\n";
    if (options.resume)
        r += "Connection: close\r\n";
    // The blank line ends the headers; without it the server would go on waiting for more.
    r += "\r\n";
    return r;
}

std::optional<FtpAddress> splitFtp(const QString& url, const QString& anonymousPassword)
{
    if (!url.startsWith(QStringLiteral("ftp://"), Qt::CaseInsensitive))
        return std::nullopt;
    FtpAddress a;
    const QString rest = url.mid(6);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString host = slash < 0 ? QString() : rest.left(slash);
    const qsizetype at = host.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString userInfo = host.left(at);
        host = host.mid(at + 1);
        // The first colon divides name and password, so "u:p:q" gives user "u" and password "p:q".
        // A name without a colon gets an empty password, not the anonymous one.
        const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
        a.user = colon < 0 ? userInfo : userInfo.left(colon);
        a.password = colon < 0 ? QString() : userInfo.mid(colon + 1);
    } else {
        a.user = QStringLiteral("anonymous");
        a.password = anonymousPassword;
    }
    // "h:2121" after the host names the port; so does a trailing ":2121" after the path.
    const qsizetype hostColon = host.lastIndexOf(QLatin1Char(':'));
    if (hostColon >= 0) {
        // The colon and what follows are cut off only when they read as a port; otherwise they
        // stay part of the host.
        if (const auto p = readPort(host.mid(hostColon + 1))) {
            a.port = *p;
            host.truncate(hostColon);
        }
    }
    a.host = host;
    if (slash < 0)
        return a;
    QString folder = rest.mid(slash);
    const qsizetype lastColon = folder.lastIndexOf(QLatin1Char(':'));
    if (lastColon >= 0) {
        if (const auto p = readPort(folder.mid(lastColon + 1))) {
            a.port = *p;
            folder.truncate(lastColon);
        }
    }
    // A slash is always found, since folder begins with one. "/d/f.bin" gives folder "/d" and file
    // "f.bin"; "/f.bin" gives an empty folder.
    const qsizetype lastSlash = folder.lastIndexOf(QLatin1Char('/'));
    a.file = folder.mid(lastSlash + 1);
    a.folder = folder.left(lastSlash);
    return a;
}

} // namespace DownloadAddress
