#pragma once

// Loopback peers for the downloader's tests: a scripted server that answers with
// exact bytes, and the real lighttpd and pyftpdlib servers where installed.

#include "tests/shell/waitfor.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <fcntl.h>
#include <optional>

namespace peers {

// A port that was free a moment ago on 127.0.0.1.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

inline bool portAnswers(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    const bool ok = s.waitForConnected(200);
    s.abort();
    return ok;
}

// Whether a server program started and answers on `port` itself: one that could not
// take the port (another server still held it) ends, and what answered was the other.
inline bool startedOnItsPort(QProcess& server, quint16 port)
{
    return server.waitForStarted(60000)
        && waitFor([&] { return server.state() != QProcess::Running || portAnswers(port); }, 60000)
        && server.state() == QProcess::Running;
}

// Reads one request head per connection and answers with `reply(request)`;
// the connection closes after the reply unless `keepOpen` is set.
class ScriptedServer : public QObject {
public:
    using Reply = std::function<QByteArray(const QByteArray& request)>;

    explicit ScriptedServer(Reply reply, bool keepOpen = false) : reply_(std::move(reply)), keepOpen_(keepOpen)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                ++connections;
                auto* buffer = new QByteArray;
                QObject::connect(s, &QObject::destroyed, [buffer] { delete buffer; });
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    buffer->append(s->readAll());
                    if (!buffer->contains("\r\n\r\n") || buffer->isEmpty())
                        return;
                    requests.append(*buffer);
                    s->write(reply_(*buffer));
                    buffer->clear();
                    if (!keepOpen_)
                        s->disconnectFromHost();
                    held.append(s);
                });
            }
        });
    }
    [[nodiscard]] quint16 port() const { return server_.serverPort(); }
    // Whether the connections of the replies from now on stay open after the reply.
    void setKeepOpen(bool keepOpen) { keepOpen_ = keepOpen; }
    // Ends every held connection with a TCP reset instead of a close.
    void resetAll()
    {
        for (QTcpSocket* s : held) {
            const linger hard{1, 0};
            setsockopt(static_cast<int>(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            s->abort();
        }
    }
    [[nodiscard]] QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }

    QList<QByteArray> requests;
    QList<QTcpSocket*> held;
    int connections = 0;

private:
    QTcpServer server_;
    Reply reply_;
    bool keepOpen_;
};

inline QByteArray patternBytes(qsizetype size, int seed = 7)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = 2463534242u + static_cast<quint32>(seed);
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = static_cast<char>(x & 0xff);
    }
    return b;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How many of a file's pages wait in memory to be written out, from the kernel's
// page-cache report (cachestat, Linux 6.5 and later); nothing where the kernel has no
// such report. A file whose close forced its pages out has none left waiting.
inline std::optional<qint64> pagesWaitingForTheDisk(const QString& path)
{
    struct Range {
        quint64 offset, length;
    } range{0, 0}; // length 0: to the end of the file
    struct Stat {
        quint64 cached, dirty, writeback, evicted, recentlyEvicted;
    } stat{};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    constexpr long kCachestat = 451; // the same number on every architecture
    const long done = ::syscall(kCachestat, fd, &range, &stat, 0);
    ::close(fd);
    if (done != 0)
        return std::nullopt;
    return static_cast<qint64>(stat.dirty);
}

// While it lives, files of this process cannot grow beyond `bytes` (a disk that is full there).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    [[nodiscard]] bool active() const { return active_; }

private:
    rlimit old_{};
    void (*handler_)(int) = nullptr;
    bool active_ = false;
};

// A file system of `bytes` mounted on a fresh folder, where the machine lets this process
// mount one (as root): the disk that fills up for real.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes)
    {
        if (geteuid() != 0 || !dir_.isValid())
            return;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// A program of the machine, or empty text when it is not installed.
inline QString program(const QStringList& candidates)
{
    for (const QString& c : candidates)
        if (QFileInfo(c).isExecutable())
            return c;
    return {};
}

// `lighttpd -D -f <conf>` serving `root` on a free loopback port.
class Lighttpd {
public:
    // `kbytesPerSecond` > 0: each connection is sent at most that many KiB a second.
    // `port` 0: a free one.
    explicit Lighttpd(const QString& root, int kbytesPerSecond = 0, quint16 port = 0)
    {
        const QString binary = program({"/usr/sbin/lighttpd", "/usr/bin/lighttpd"});
        if (binary.isEmpty())
            return;
        port_ = port != 0 ? port : freePort();
        const QString conf = QDir(dir_.path()).filePath("lighttpd.conf");
        writeFile(conf, QStringLiteral("server.document-root = \"%1\"\nserver.bind = \"127.0.0.1\"\n"
                                       "server.port = %2\nserver.errorlog = \"%3/error.log\"\n"
                                       "server.max-keep-alive-requests = 0\n"
                                       "server.stat-cache-engine = \"disable\"\n%4")
                            .arg(root)
                            .arg(port_)
                            .arg(dir_.path())
                            .arg(kbytesPerSecond > 0 ? QStringLiteral("connection.kbytes-per-second = %1\n").arg(kbytesPerSecond)
                                                     : QString())
                            .toUtf8());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(binary, {"-D", "-f", conf});
        if (!startedOnItsPort(process_, port_))
            port_ = 0;
    }
    ~Lighttpd()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(2000);
    }
    [[nodiscard]] bool running() const { return port_ != 0; }
    [[nodiscard]] quint16 port() const { return port_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

// `python3 -m pyftpdlib -i 127.0.0.1 -p <port> -u u -P p -d <dir>` (writable with -w).
class PyFtpd {
public:
    // `sendLimit` > 0: the server sends at most that many bytes a second. `port` 0: a free one.
    // `refuseMdtm`: the server does not know MDTM (it tells no file's time).
    // `refuseSize`: the server does not know SIZE (a file's length is in its listing alone).
    explicit PyFtpd(const QString& root, bool writable = false, int sendLimit = 0, quint16 port = 0,
                    bool refuseMdtm = false, bool refuseSize = false)
    {
        const QString python = program({"/usr/bin/python3"});
        if (python.isEmpty())
            return;
        QProcess probe;
        probe.start(python, {"-c", "import pyftpdlib"});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            return;
        port_ = port != 0 ? port : freePort();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(port_), "-u", "u", "-P", "p", "-d", root};
        if (writable)
            args << "-w";
        if (sendLimit > 0 || refuseMdtm || refuseSize)
            args = QStringList{"-c", QString::fromLatin1(kThrottled), QString::number(port_), root, QString::number(sendLimit),
                               writable ? "1" : "0", refuseMdtm ? "1" : "0", refuseSize ? "1" : "0"};
        process_.start(python, args);
        if (!startedOnItsPort(process_, port_))
            port_ = 0;
    }
    ~PyFtpd()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(2000);
    }
    [[nodiscard]] bool running() const { return port_ != 0; }
    [[nodiscard]] quint16 port() const { return port_; }

private:
    // The same server with a send limit on its data connections (0: none), and without
    // MDTM or SIZE where asked.
    static constexpr const char* kThrottled = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
port, root, limit, writable = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1"
refuse_mdtm, refuse_size = sys.argv[5] == "1", sys.argv[6] == "1"
class Handler(FTPHandler):
    proto_cmds = dict(FTPHandler.proto_cmds)
    if refuse_mdtm:
        del proto_cmds["MDTM"]
    if refuse_size:
        del proto_cmds["SIZE"]
users = DummyAuthorizer()
users.add_user("u", "p", root, perm="elradfmwMT" if writable else "elr")
ThrottledDTPHandler.write_limit = limit
Handler.authorizer = users
Handler.dtp_handler = ThrottledDTPHandler
FTPServer(("127.0.0.1", port), Handler).serve_forever()
)";
    QProcess process_;
    quint16 port_ = 0;
};

// A scripted FTP server: a greeting, then `answer(command)` for each command line.
// "PASV" may be answered through passiveReply(); data for RETR/LIST goes out on
// the data connection the client opened, then the server closes it.
class ScriptedFtp : public QObject {
public:
    using Answer = std::function<QByteArray(ScriptedFtp& ftp, const QByteArray& command)>;

    ScriptedFtp(QByteArray greeting, Answer answer) : greeting_(std::move(greeting)), answer_(std::move(answer))
    {
        control_.listen(QHostAddress::LocalHost, 0);
        data_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&control_, &QTcpServer::newConnection, this, [this] {
            client_ = control_.nextPendingConnection();
            client_->write(greeting_);
            QObject::connect(client_, &QTcpSocket::readyRead, this, [this] {
                buffer_ += client_->readAll();
                qsizetype end;
                while ((end = buffer_.indexOf("\r\n")) >= 0) {
                    const QByteArray line = buffer_.left(end);
                    buffer_.remove(0, end + 2);
                    commands.append(line);
                    const QByteArray reply = answer_(*this, line);
                    if (!reply.isEmpty())
                        client_->write(reply);
                }
            });
        });
        QObject::connect(&data_, &QTcpServer::newConnection, this, [this] { dataClient_ = data_.nextPendingConnection(); });
    }
    [[nodiscard]] quint16 port() const { return control_.serverPort(); }
    [[nodiscard]] QByteArray passiveReply(const char* host = "127,0,0,1") const
    {
        return "227 Entering Passive Mode (" + QByteArray(host) + "," + QByteArray::number(data_.serverPort() / 256) + ","
            + QByteArray::number(data_.serverPort() % 256) + ").\r\n";
    }
    // Sends `bytes` on the data connection once it is there, closes it, then writes `after` on control.
    void sendData(const QByteArray& bytes, const QByteArray& after)
    {
        auto go = [this, bytes, after] {
            dataClient_->write(bytes);
            dataClient_->disconnectFromHost();
            QObject::connect(dataClient_, &QTcpSocket::disconnected, this, [this, after] {
                if (!after.isEmpty())
                    client_->write(after);
            });
            if (dataClient_->state() == QAbstractSocket::UnconnectedState && !after.isEmpty())
                client_->write(after);
        };
        if (dataClient_)
            go();
        else
            QObject::connect(&data_, &QTcpServer::newConnection, this, go, Qt::SingleShotConnection);
    }
    // Written out at once: a reply said before data is sent reaches the client first.
    void writeControl(const QByteArray& bytes)
    {
        client_->write(bytes);
        client_->flush();
    }
    // Sends `bytes` on the data connection once it is there and keeps it open: a transfer
    // under way; sendData() later sends the rest and ends it.
    void sendDataAndHold(const QByteArray& bytes)
    {
        auto go = [this, bytes] { dataClient_->write(bytes); };
        if (dataClient_)
            go();
        else
            QObject::connect(&data_, &QTcpServer::newConnection, this, go, Qt::SingleShotConnection);
    }
    // Sends `bytes` on the data connection, then drops both connections: a server that died.
    void sendDataThenDie(const QByteArray& bytes)
    {
        auto go = [this, bytes] {
            dataClient_->write(bytes);
            dataClient_->disconnectFromHost();
            // What was said on control goes out before the end.
            QObject::connect(dataClient_, &QTcpSocket::disconnected, this, [this] {
                client_->flush();
                client_->abort();
            });
            if (dataClient_->state() == QAbstractSocket::UnconnectedState) {
                client_->flush();
                client_->abort();
            }
        };
        if (dataClient_)
            go();
        else
            QObject::connect(&data_, &QTcpServer::newConnection, this, go, Qt::SingleShotConnection);
    }
    // Sends `bytes` on the data connection, then resets it and says nothing on control:
    // a data connection lost on the way.
    // `after`, when given, goes out on control right behind the reset, in the same moment.
    void sendDataThenReset(const QByteArray& bytes, const QByteArray& after = {})
    {
        auto go = [this, bytes, after] {
            if (client_)
                client_->flush(); // what was said on control goes first
            QTcpSocket* d = dataClient_;
            dataClient_ = nullptr;
            d->write(bytes);
            d->flush();
            const linger hard{1, 0};
            setsockopt(static_cast<int>(d->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            d->abort();
            if (client_ && !after.isEmpty()) {
                client_->write(after);
                client_->flush();
            }
        };
        if (dataClient_)
            go();
        else
            QObject::connect(&data_, &QTcpServer::newConnection, this, go, Qt::SingleShotConnection);
    }
    // Collects what the client sends on the data connection into `received`; once
    // the client closes it, writes `after` on control.
    void receiveData(const QByteArray& after)
    {
        auto go = [this, after] {
            QTcpSocket* d = dataClient_;
            auto take = [this, d] { received += d->readAll(); };
            QObject::connect(d, &QTcpSocket::readyRead, this, take);
            QObject::connect(d, &QTcpSocket::disconnected, this, [this, take, after] {
                take();
                dataClosed = true;
                client_->write(after);
            });
            take();
            if (d->state() == QAbstractSocket::UnconnectedState) {
                dataClosed = true;
                client_->write(after);
            }
        };
        if (dataClient_)
            go();
        else
            QObject::connect(&data_, &QTcpServer::newConnection, this, go, Qt::SingleShotConnection);
    }

    QByteArray received;
    bool dataClosed = false;

    QList<QByteArray> commands;

private:
    QTcpServer control_;
    QTcpServer data_;
    QPointer<QTcpSocket> client_;
    QPointer<QTcpSocket> dataClient_;
    QByteArray buffer_;
    QByteArray greeting_;
    Answer answer_;
};

// What a server that takes any login, in its root folder, answers before a transfer
// (passive data connections, any type); empty text for any other command.
inline QByteArray loginReply(ScriptedFtp& ftp, const QByteArray& c)
{
    if (c.startsWith("USER"))
        return "331 password please\r\n";
    if (c.startsWith("PASS"))
        return "230 logged in\r\n";
    if (c == "PWD")
        return "257 \"/\" is current\r\n";
    if (c.startsWith("CWD"))
        return "250 ok\r\n";
    if (c.startsWith("TYPE"))
        return "200 ok\r\n";
    if (c == "PASV")
        return ftp.passiveReply();
    return {};
}

} // namespace peers
