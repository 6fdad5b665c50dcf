#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// A failure the FTP class does not list as its own: passed to the caller with the
// failure's number moved past the object-error base, and the failing step's name.
struct FtpError {
    static constexpr qint32 kObjectErrorBase = -2147221504;
    qint32 number = 0;
    QString source;
    QString description;

    static FtpError of(int ownNumber, const QString& step, const QString& description)
    {
        return {static_cast<qint32>(kObjectErrorBase + 1000 + ownNumber), QStringLiteral("CFtpConnection.") + step,
                description};
    }
};

// The run-time's type mismatch, raised where a reply code is not a number.
struct FtpTypeMismatch {
    QString text;
};

namespace FtpReply {
// The code in the first three characters; 0 for shorter text; FtpTypeMismatch
// when they are not digits.
[[nodiscard]] int GetReplyCode(const QString& text);
// The same without raising: nothing when the text has no readable code.
[[nodiscard]] std::optional<int> code(const QString& text);
// Length of the first complete reply in `buffer` (a multi-line "ddd-" reply up to
// its "ddd " line, line end included), or 0 while it is incomplete.
[[nodiscard]] qsizetype completeLength(const QByteArray& buffer);

struct PassiveAddress {
    QString host;
    quint16 port = 0;
};
// The host and port of a 227 reply "(h1,h2,h3,h4,p1,p2)"; nothing when malformed.
[[nodiscard]] std::optional<PassiveAddress> parse227(const QString& reply);
// The PORT argument of an IPv4 address and port: "192,168,0,5,4,76".
[[nodiscard]] QString portArgument(const QString& ipv4, quint16 port);

// The class's own error numbers and texts.
struct Recorded {
    int number = 0;
    std::optional<QString> text; // nothing: the former text stays
};
// What a reply code records where another was expected; nothing for codes not listed.
[[nodiscard]] std::optional<Recorded> MapFtpReply(int code);
// The class number of a socket failure the class lists, or nothing.
[[nodiscard]] std::optional<int> MapSocketError(int qtSocketError);
// "FTP_CONNECTION_RESOLVING_HOST" .. "FTP_TRANSFER_COMLETED"; empty for other numbers.
[[nodiscard]] QString stateName(int state);
// An MDTM time ("YYYYMMDDHHMMSS", fractions allowed; the server's UTC) as a person reads
// it: the date and time of this machine's zone in the user's language. Other text as given.
[[nodiscard]] QString stampText(const QString& stamp);
} // namespace FtpReply

// One entry of a server listing.
struct CFTPFile {
    bool IsDirectory = false;
    std::optional<qint64> FileSize;
    std::optional<QDateTime> LastWriteTime;
    QString FileName;
    QString FilePath;
    QString Permissions;
    QString Owner;
    QString Group;
};

// An ordered list of entries, positions counted from 1.
class CFTPFiles {
public:
    CFTPFile& Add(const CFTPFile& file, const QString& key = {});
    // Raises std::out_of_range outside 1..Count.
    [[nodiscard]] const CFTPFile& Item(qsizetype position) const;
    [[nodiscard]] qsizetype Count() const { return items_.size(); }
    void Remove(qsizetype position);
    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }

private:
    QList<CFTPFile> items_;
};

// Reads a LIST answer in the UNIX and DOS layouts.
[[nodiscard]] CFTPFiles ParseFtpListing(const QString& listing, int currentYear = QDate::currentDate().year());
// Day, "Jan".."Dec" (or a month number) and a year or a time of day (then the current year).
[[nodiscard]] std::optional<QDate> BuildListingDate(const QString& day, const QString& month, const QString& yearOrTime,
                                                    int currentYear = QDate::currentDate().year());

// Counts whole seconds of silence for one connection. Ticks come from the owner
// (one a second while it waits); the counter belongs to this object alone.
class CTimeout {
public:
    void StartTimer();
    void StopTimer();
    void Reset() { counter_ = 0; }
    void tick(); // one second passed
    [[nodiscard]] int TimeoutValue() const { return limit_; }
    void setTimeoutValue(int seconds) { limit_ = seconds; }
    // True once more than TimeoutValue ticks came since the last start or reset;
    // that read stops the counter.
    [[nodiscard]] bool Timeout();
    [[nodiscard]] bool running() const { return running_; }

private:
    int counter_ = 0;
    int limit_ = 0;
    bool running_ = false;
};
