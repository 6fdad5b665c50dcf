#pragma once

// Loopback peers for the downloader's tests: a scripted server that answers with
// exact bytes, and the real lighttpd and pyftpdlib servers where installed.

#include "tests/shell/waitfor.h"

#include <QByteArray>
#include <QCoreApplication>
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

// Whether the HTTP server answering on `port` names itself `tag` (its Server header).
inline bool answersAs(quint16 port, const QByteArray& tag)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(2000))
        return false;
    s.write("HEAD / HTTP/1.0\r\n\r\n");
    QByteArray head;
    while (!head.contains("\r\n\r\n") && s.waitForReadyRead(2000))
        head += s.readAll();
    s.abort();
    return head.contains("\r\nServer: " + tag + "\r\n");
}

// `lighttpd -D -f <conf>` serving `root` on a free loopback port. The port is chosen here
// and let go before lighttpd takes it, so another program may take it meanwhile: the
// server is only taken for started once what answers there names itself as this server.
class Lighttpd {
public:
    // `kbytesPerSecond` > 0: each connection is sent at most that many KiB a second.
    // `port` 0: a free one.
    explicit Lighttpd(const QString& root, int kbytesPerSecond = 0, quint16 port = 0)
    {
        const QString binary = program({"/usr/sbin/lighttpd", "/usr/bin/lighttpd"});
        if (binary.isEmpty())
            return;
        static int started = 0;
        const QByteArray tag = "velmora-test-" + QByteArray::number(QCoreApplication::applicationPid()) + "-"
            + QByteArray::number(++started);
        // A port of any choice taken by another program meanwhile: another one.
        for (int attempt = 0; attempt < (port != 0 ? 1 : 5); ++attempt) {
            const quint16 chosen = port != 0 ? port : freePort();
            const QString conf = QDir(dir_.path()).filePath("lighttpd.conf");
            writeFile(conf, QStringLiteral("server.document-root = \"%1\"\nserver.bind = \"127.0.0.1\"\n"
                                           "server.port = %2\nserver.errorlog = \"%3/error.log\"\n"
                                           "server.max-keep-alive-requests = 0\n"
                                           "server.stat-cache-engine = \"disable\"\nserver.tag = \"%5\"\n%4")
                                .arg(root)
                                .arg(chosen)
                                .arg(dir_.path())
                                .arg(kbytesPerSecond > 0 ? QStringLiteral("connection.kbytes-per-second = %1\n").arg(kbytesPerSecond)
                                                         : QString())
                                .arg(QString::fromLatin1(tag))
                                .toUtf8());
            process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process_.start(binary, {"-D", "-f", conf});
            if (process_.waitForStarted(60000)
                && waitFor([&] { return process_.state() != QProcess::Running || answersAs(chosen, tag); }, 60000)
                && process_.state() == QProcess::Running) {
                port_ = chosen;
                return;
            }
            process_.kill();
            process_.waitForFinished(5000);
        }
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

// A pyftpdlib server on 127.0.0.1 with the user u (password p) at `root` (writable where
// asked). The server takes its port itself and says which once it listens: a port chosen
// here and let go before the server took it could be taken meanwhile by another program
// (a busy machine starts a server slowly), whose listener would answer for it.
class PyFtpd {
public:
    // `sendLimit` > 0: the server sends at most that many bytes a second (unthrottle()
    // lifts the limit). `port` 0: any free one.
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
        // The server's own words (a refused bind's trace) go to the test's output.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(python, {"-c", QString::fromLatin1(kServer), QString::number(port), root, QString::number(sendLimit),
                                writable ? "1" : "0", refuseMdtm ? "1" : "0", refuseSize ? "1" : "0"});
        if (!process_.waitForStarted(60000))
            return;
        // "listening on <port>" once it listens; nothing when it could not take the port.
        QByteArray said;
        waitFor([&] {
            process_.waitForReadyRead(50);
            said += process_.readAllStandardOutput();
            return said.contains('\n') || process_.state() != QProcess::Running;
        }, 60000);
        const QList<QByteArray> words = said.left(said.indexOf('\n')).split(' ');
        if (process_.state() == QProcess::Running && words.size() == 3 && words[0] == "listening")
            port_ = quint16(words[2].toUInt());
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

    // Lifts the send limit for the transfers that start from now on, on the same port.
    [[nodiscard]] bool unthrottle()
    {
        if (!running() || ::kill(pid_t(process_.processId()), SIGUSR1) != 0)
            return false;
        QByteArray said;
        return waitFor([&] {
            process_.waitForReadyRead(50);
            said += process_.readAllStandardOutput();
            return said.contains("unthrottled\n") || process_.state() != QProcess::Running;
        }, 60000) && said.contains("unthrottled\n");
    }

private:
    static constexpr const char* kServer = R"(import logging, signal, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.log import config_logging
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
Handler.authorizer = users
if limit > 0:
    ThrottledDTPHandler.write_limit = limit
    Handler.dtp_handler = ThrottledDTPHandler
def unthrottle(signum, frame):
    ThrottledDTPHandler.write_limit = 0
    print("unthrottled", flush=True)
signal.signal(signal.SIGUSR1, unthrottle)
# Only what went wrong: each command's line would bury the test's own output.
config_logging(level=logging.WARNING)
server = FTPServer(("127.0.0.1", port), Handler)
print("listening on %d" % server.address[1], flush=True)
server.serve_forever()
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
