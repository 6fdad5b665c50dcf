#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Texts and address handling of the downloader that need no socket and no window.
namespace PROBas {
// "0 Bytes" .. "1024 Bytes", "1.50 KB" up to 1048576, "1,024.00 MB" above.
[[nodiscard]] QString FormatByteSize(double count);
// True when the file exists and its length can be read.
[[nodiscard]] bool FileExists(const QString& path);
} // namespace PROBas

namespace ummmmm {
// The value after `key` (case as written) up to the line end, skipping the one
// character after the key; nothing when the header or the key is missing.
[[nodiscard]] std::optional<QString> GetHeaderValue(const QString& header, const QString& key);
} // namespace ummmmm

namespace downloader::mNew {
// The path up to and including its last "/", or empty text.
[[nodiscard]] QString FolderOfPath(const QString& path);
} // namespace downloader::mNew

namespace DownloadText {
// "HH:MM:SS" of whole hours, minutes and seconds; hours past 23 keep counting.
[[nodiscard]] QString clockText(qint64 hours, qint64 minutes, qint64 seconds);
// The remaining-time text of `seconds` (negative counts as 0).
[[nodiscard]] QString ConvertTime(qint64 seconds);
// Thousands of bytes a second, floored to whole bytes first, two decimals kept;
// nothing when no time has passed.
[[nodiscard]] std::optional<double> transferSpeed(qint64 transferred, double seconds);
// "##.#0#": at least two, at most three decimals, no leading zero before the point.
[[nodiscard]] QString speedText(double speed);
// Whole seconds left at `speed` thousand bytes a second.
[[nodiscard]] qint64 secondsLeft(qint64 bytesLeft, double speed);
} // namespace DownloadText

// An address taken apart for the HTTP engine.
struct HttpAddress {
    QString scheme;       // "http", "https" or "ftp" (the latter only through a proxy)
    QString hostText;     // as written, port included ("h:81"): the Host and Referer lines
    QString host;         // what is connected to without a proxy
    quint16 port = 80;
    QByteArray path;      // percent-encoded where needed, "/" at least
    QByteArray wholeUrl;  // the address as sent to a proxy
    QString fileName;     // text after the last "/", cut before a ":"
};

namespace DownloadAddress {
// Why an address must not be sent (control characters), or empty text.
[[nodiscard]] QString refusal(const QString& url);
// Blanks, non-ASCII bytes and other unsafe bytes percent-encoded; existing
// "%xx" escapes kept.
[[nodiscard]] QByteArray encodePath(const QString& path);
// Splits an http://, https:// or ftp:// address; nothing when it has no host
// or an unreadable port.
[[nodiscard]] std::optional<HttpAddress> splitHttp(const QString& url);

struct HttpRequestOptions {
    bool viaProxy = false;
    bool resume = false;
    qint64 resumeOffset = 0;
    QString ifRange; // the first reply's validator: a changed file comes back whole
};
// The request bytes, every line ended by CR LF.
[[nodiscard]] QByteArray buildRequest(const HttpAddress& address, const HttpRequestOptions& options);

// An ftp:// address taken apart the main window's way.
struct FtpAddress {
    QString user;
    QString password;
    QString host;
    quint16 port = 21;
    QString folder;
    QString file;
};
[[nodiscard]] std::optional<FtpAddress> splitFtp(const QString& url, const QString& anonymousPassword);
} // namespace DownloadAddress
