#include "downloader/ftpconnection.h"

#include "downloader/filewrite.h"

#include "platform/core/textfile.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSliceMs = 20;
std::atomic<int> dataPortCounter{0};

struct BusyGuard {
    explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyGuard() { flag_ = false; }
    bool& flag_;
};

bool sameHost(const QHostAddress& a, const QHostAddress& b)
{
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

} // namespace

quint16 CFTPConnection::NextDataPort()
{
    int current = dataPortCounter.load();
    int next = 0;
    do {
        next = current == 0 ? 1100 : current + 1;
        if (next > 32767)
            next = 1100;
    } while (!dataPortCounter.compare_exchange_weak(current, next));
    return static_cast<quint16>(next);
}

void CFTPConnection::resetDataPort()
{
    dataPortCounter = 0;
}

CFTPConnection::CFTPConnection() = default;

CFTPConnection::~CFTPConnection()
{
    BreakeConnection();
}

void CFTPConnection::setTimeout(int seconds)
{
    timeoutSeconds_ = seconds;
    timer_.setTimeoutValue(seconds);
}

void CFTPConnection::record(int number, const std::optional<QString>& text)
{
    lastError_ = number;
    if (text) {
        lastErrorText_ = *text;
        textFromReply_ = false;
    }
}

void CFTPConnection::mapReply(int code)
{
    if (const auto r = FtpReply::MapFtpReply(code)) {
        record(r->number, r->text);
        if (r->text)
            textFromReply_ = true;
    }
}

void CFTPConnection::clearError()
{
    lastError_ = 0;
    lastErrorText_.clear();
    textFromReply_ = false;
}

void CFTPConnection::failWith(int number, const QString& text)
{
    record(number, text);
    emit ReplyMessage(text + QStringLiteral("\r\n"));
}

void CFTPConnection::recordSocketError(QTcpSocket* socket)
{
    lastErrorText_ = socket->errorString();
    textFromReply_ = false;
    if (const auto n = FtpReply::MapSocketError(socket->error()))
        lastError_ = *n;
    emit ReplyMessage(lastErrorText_ + QStringLiteral("\r\n"));
}

// ---- waiting -------------------------------------------------------------

void CFTPConnection::handleRequests()
{
    if (breakRequested_.exchange(false))
        BreakeConnection();
    if (cancelRequested_ && !inCancel_) {
        cancelRequested_ = false;
        inCancel_ = true;
        cancelled_ = true;
        CancelTransfer();
        inCancel_ = false;
        timer_.StartTimer();
        tickClock_.start();
    }
}

bool CFTPConnection::wait(const std::function<bool()>& done)
{
    timer_.StartTimer();
    tickClock_.start();
    for (;;) {
        handleRequests();
        if (broken_) {
            timer_.StopTimer();
            return false;
        }
        if (done()) {
            timer_.StopTimer();
            return true;
        }
        const bool alive = (control_ && control_->state() != QAbstractSocket::UnconnectedState)
            || (data_ && (data_->state() != QAbstractSocket::UnconnectedState || data_->bytesAvailable() > 0))
            || (listener_ && listener_->isListening());
        if (!alive) {
            timer_.StopTimer();
            failWith(4, QStringLiteral("The connection to the server is closed."));
            return false;
        }
        pump(kSliceMs);
        if (watchReset_ && downloading_ && !done() && dataReset()) {
            timer_.StopTimer();
            transferFailed_ = true;
            failWith(7, QStringLiteral("The connection to the server was lost: the server reset the data connection after %1 "
                                       "bytes.")
                            .arg(bytesReceived_));
            return false;
        }
        if (tickClock_.elapsed() >= 1000) {
            timer_.tick();
            tickClock_.start();
        }
        if (!done() && timer_.Timeout()) {
            // The description keeps what the server said when it refused before it went
            // silent; without such words it says that the server went silent.
            const QString silence = QStringLiteral("No answer from the server for %1 seconds.").arg(timeoutSeconds_);
            record(58, textFromReply_ ? std::nullopt : std::optional<QString>(silence));
            emit ReplyMessage(silence + QStringLiteral("\r\n"));
            return false;
        }
    }
}

void CFTPConnection::pump(int sliceMs)
{
    if (writer_.waiting()) {
        lookAtWrite();
        if (writer_.waiting()) {
            // Nothing more is read until the write is done: the server waits meanwhile, and
            // its silence is not counted. Replies and requests still get their turn.
            writer_.waitFor(std::chrono::milliseconds(sliceMs));
            timer_.Reset();
            tickClock_.start();
            if (control_ && control_->state() == QAbstractSocket::ConnectedState && control_->bytesAvailable() == 0)
                control_->waitForReadyRead(0);
            if (control_ && control_->bytesAvailable() > 0)
                onControlData(control_->readAll());
            return;
        }
    }
    // Block on the socket that carries the traffic of the moment, poll the others.
    if (data_ && data_->state() == QAbstractSocket::ConnectingState)
        data_->waitForConnected(sliceMs);
    else if (uploading_ && data_ && data_->bytesToWrite() > 0)
        data_->waitForBytesWritten(sliceMs);
    else if (uploading_ && data_ && control_ && control_->state() == QAbstractSocket::ConnectedState)
        control_->waitForReadyRead(sliceMs);
    else if (readsDataDirectly()) {
        pollfd ready{dataFd_, POLLIN, 0};
        (void)::poll(&ready, 1, sliceMs);
    } else if (data_ && data_->state() == QAbstractSocket::ConnectedState)
        data_->waitForReadyRead(sliceMs);
    else if (listener_ && listener_->isListening())
        listener_->waitForNewConnection(sliceMs);
    else if (control_ && control_->state() == QAbstractSocket::ConnectedState)
        control_->waitForReadyRead(sliceMs);

    if (listener_ && listener_->isListening() && (listener_->hasPendingConnections() || listener_->waitForNewConnection(0))) {
        while (listener_->hasPendingConnections()) {
            QTcpSocket* s = listener_->nextPendingConnection();
            s->setParent(nullptr);
            if (!control_ || !sameHost(s->peerAddress(), control_->peerAddress())) {
                emit ReplyMessage(QStringLiteral("Refused a data connection from %1: it is not the server.\r\n")
                                      .arg(s->peerAddress().toString()));
                s->abort();
                delete s;
                continue;
            }
            data_.reset(s);
            data_->setReadBufferSize(kDataReadSize);
            watchData();
            listener_->close();
            timer_.Reset();
            tickClock_.start();
            break;
        }
    }
    if (control_ && control_->state() == QAbstractSocket::ConnectedState && control_->bytesAvailable() == 0)
        control_->waitForReadyRead(0);
    if (control_ && control_->bytesAvailable() > 0)
        onControlData(control_->readAll());
    // The data connection is drained through one buffer that is kept: reading all that
    // waits in one piece took a fresh allocation as large as the socket's queue (up to
    // 32 MB at loopback speed) on every pass. On a busy machine faulting those pages in
    // cost more than the data arrived, the queue stayed full, and the server's probes of
    // the closed window backed off to one or two seconds apart: 1 GB took 30-60 s.
    while (data_ && data_->bytesAvailable() > 0 && !writer_.waiting()) {
        const qint64 n = data_->read(dataBuffer_.data(), dataBuffer_.size());
        if (n <= 0)
            break;
        onData(QByteArrayView(dataBuffer_.constData(), n));
    }
    if (readsDataDirectly())
        readDataDirectly();
    // A block that has left the socket: the next one follows.
    if (uploading_ && pieceSize_ > 0 && data_ && data_->state() == QAbstractSocket::ConnectedState
        && data_->bytesToWrite() == 0) {
        bytesSent_ += pieceSize_;
        pieceSize_ = 0;
        emit UploadProgress(bytesSent_);
        timer_.Reset();
        tickClock_.start();
        UploadData(0);
    } else if (uploading_ && pieceSize_ > 0 && (!data_ || data_->state() == QAbstractSocket::UnconnectedState)) {
        transferFailed_ = true;
        failWith(7, QStringLiteral("The server closed the data connection before the upload ended."));
        closeData();
        resetTransfer();
    }
}

void CFTPConnection::onControlData(const QByteArray& chunk)
{
    if (replyBuffer_.size() + chunk.size() > kMaxReply) {
        failWith(16, QStringLiteral("The server's reply is longer than 64 KiB; the connection was closed."));
        BreakeConnection();
        return;
    }
    replyBuffer_ += chunk;
    lastReply_ = QString::fromLatin1(chunk);
    timer_.Reset();
    tickClock_.start();
    if (FtpReply::code(lastReply_).value_or(0) == 426) {
        if (downloading_ || uploading_) {
            closeData();
            resetTransfer();
        }
        control_->abort();
        busy_ = false;
    }
    emit ReplyMessage((chunk.size() >= 2 ? lastReply_.chopped(2) : lastReply_) + QStringLiteral("\r\n"));
}

void CFTPConnection::onData(QByteArrayView chunk)
{
    timer_.Reset();
    tickClock_.start();
    if (downloading_) {
        if (fileOpen_) {
            // A resume fetches again the last bytes kept: they are compared, not written.
            if (bytesReceived_ < checkedEnd_) {
                const qsizetype n = static_cast<qsizetype>(qMin<qint64>(chunk.size(), checkedEnd_ - bytesReceived_));
                const PartWriter::Step compared = onWriter([fetched = chunk.first(n).toByteArray()](QFile& file) {
                    return file.read(fetched.size()) == fetched ? QString() : QStringLiteral("other bytes");
                });
                if (compared == PartWriter::Step::NoAnswer) {
                    transferFailed_ = true;
                    closeData();
                    resetTransfer();
                    return;
                }
                if (compared == PartWriter::Step::Failed) {
                    fileChanged_ = true;
                    transferFailed_ = true;
                    failWith(43, QStringLiteral("The file on the server has changed: its bytes from %1 on differ from the "
                                                "bytes kept here.")
                                     .arg(bytesReceived_));
                    closeData();
                    resetTransfer();
                    return;
                }
                bytesReceived_ += n;
                chunk = chunk.sliced(n);
                emit DownloadProgress(bytesReceived_);
                if (chunk.isEmpty())
                    return;
            }
            // Written on the writer's thread: one that is not done at once is looked at
            // again by pump(), which takes no more data until it is.
            wrote(writer_.write(chunk.toByteArray()));
        } else if (pending_.size() + chunk.size() > kMaxPending) {
            transferFailed_ = true;
            failWith(45, QStringLiteral("The server sent more than 1 MiB of data before its 150 reply."));
            closeData();
            resetTransfer();
        } else {
            pending_ += chunk;
        }
        return;
    }
    if (listing_.size() + chunk.size() > kMaxListing) {
        transferFailed_ = true;
        failWith(16, QStringLiteral("The server's listing is longer than 16 MiB."));
        closeData();
        return;
    }
    listing_ += chunk;
}

void CFTPConnection::wrote(PartWriter::Step step)
{
    switch (step) {
    case PartWriter::Step::Waiting:
        return;
    case PartWriter::Step::Written:
        bytesReceived_ += writer_.written();
        emit DownloadProgress(bytesReceived_);
        return;
    case PartWriter::Step::Failed:
        failWith(45, QStringLiteral("Writing %1 failed: %2").arg(localFile_, writer_.failure()));
        break;
    case PartWriter::Step::NoAnswer:
        // Nothing more is asked of the file system: the file is let go as it is.
        noAnswer_ = true;
        failWith(60, platform::FileAnswer::noAnswerText(localFile_));
        break;
    }
    transferFailed_ = true;
    closeData();
    resetTransfer();
}

PartWriter::Step CFTPConnection::onWriter(PartWriter::Job job)
{
    PartWriter::Step step = writer_.run(std::move(job));
    while (step == PartWriter::Step::Waiting) {
        // Stop and Pause go on at once: the file is let go where the job holds it, and the
        // request is then handled as ever.
        if (breakRequested_ || cancelRequested_) {
            // A step that began to put the file in the earlier one's place is not undone half
            // way: it is waited for (up to the bound), and its end told as ever.
            if (writer_.giveUp() == PartWriter::GiveUp::Done) {
                step = writer_.look();
                continue;
            }
            if (writer_.close(replacement_))
                fileLetGo_ = true;
            fileOpen_ = false;
            return PartWriter::Step::NoAnswer;
        }
        writer_.waitFor(std::chrono::milliseconds(kSliceMs));
        step = writer_.look();
    }
    if (step == PartWriter::Step::NoAnswer) {
        // Nothing more is asked of the file system: the file is let go as it is.
        noAnswer_ = true;
        failWith(60, platform::FileAnswer::noAnswerText(localFile_));
    }
    return step;
}

std::optional<CFTPConnection::Kept> CFTPConnection::keptOf(const QString& localFile)
{
    auto kept = std::make_shared<Kept>();
    const PartWriter::Step step = onWriter([kept, part = part_, localFile](QFile&) -> QString {
        if (part) {
            kept->there = true;
            kept->length = std::max<qint64>(part->size(), 0);
        } else {
            const QFileInfo info(localFile);
            kept->there = info.exists();
            kept->length = kept->there ? info.size() : 0;
        }
        return {};
    });
    if (step != PartWriter::Step::Written)
        return std::nullopt;
    return *kept;
}

void CFTPConnection::lookAtWrite()
{
    const PartWriter::Step step = writer_.look();
    if (step != PartWriter::Step::Waiting)
        timer_.Reset();
    wrote(step);
}

// ---- commands -------------------------------------------------------------

bool CFTPConnection::send(const QString& command, const QString& echo)
{
    // A line break inside a name would end the command and start another.
    if (command.contains(QLatin1Char('\r')) || command.contains(QLatin1Char('\n')) || command.contains(QChar(0))) {
        failWith(12, QStringLiteral("A name holds a line break; nothing was sent."));
        return false;
    }
    if (!control_ || control_->state() != QAbstractSocket::ConnectedState) {
        failWith(4, QStringLiteral("The control connection is closed."));
        return false;
    }
    control_->write(command.toUtf8() + "\r\n");
    while (control_->bytesToWrite() > 0) {
        if (!control_->waitForBytesWritten(qMax(1, timeoutSeconds_) * 1000)) {
            recordSocketError(control_.get());
            return false;
        }
    }
    emit ReplyMessage((echo.isEmpty() ? command : echo) + QStringLiteral("\r\n"));
    return true;
}

QString CFTPConnection::takeReply()
{
    if (!wait([this] { return FtpReply::completeLength(replyBuffer_) > 0; }))
        return {};
    const qsizetype length = FtpReply::completeLength(replyBuffer_);
    const QString reply = QString::fromLatin1(replyBuffer_.left(length));
    replyBuffer_.remove(0, length);
    return reply;
}

int CFTPConnection::replyCode(const QString& reply, const char* step)
{
    try {
        return FtpReply::GetReplyCode(reply);
    } catch (const FtpTypeMismatch& e) {
        throw FtpError::of(13, QString::fromLatin1(step), e.text);
    }
}

bool CFTPConnection::simpleStep(const char* step, const QString& command, std::initializer_list<int> success)
{
    if (!send(command))
        return false;
    const QString reply = takeReply();
    if (reply.isNull())
        return false;
    const int code = replyCode(reply, step);
    for (int s : success)
        if (code == s)
            return true;
    mapReply(code);
    return false;
}

int CFTPConnection::ProcessUSERCommand()
{
    emit StateChanged(3);
    if (userName_.isEmpty())
        userName_ = QStringLiteral("anonymous");
    if (password_.isEmpty()) {
        if (userName_ != QLatin1String("anonymous"))
            return 0;
        password_ = placeholderPassword();
    }
    if (!send(QStringLiteral("USER ") + userName_))
        return 0;
    const QString reply = takeReply();
    if (reply.isNull())
        return 0;
    const int code = replyCode(reply, "ProcessUSERCommand");
    if (code == 230 || code == 331)
        return code;
    mapReply(code);
    return 0;
}

int CFTPConnection::ProcessPASSCommand()
{
    if (!send(QStringLiteral("PASS ") + password_, QStringLiteral("PASS **********")))
        return 0;
    const QString reply = takeReply();
    if (reply.isNull())
        return 0;
    const int code = replyCode(reply, "ProcessPASSCommand");
    if (code != 230)
        mapReply(code);
    return code;
}

bool CFTPConnection::ProcessPWDCommand()
{
    if (!send(QStringLiteral("PWD")))
        return false;
    const QString reply = takeReply();
    if (reply.isNull())
        return false;
    const int code = replyCode(reply, "ProcessPWDCommand");
    if (code != 257) {
        mapReply(code);
        return false;
    }
    const qsizetype first = reply.indexOf(QLatin1Char('"'));
    const qsizetype second = first < 0 ? -1 : reply.indexOf(QLatin1Char('"'), first + 1);
    if (second < 0)
        return false;
    currentDirectory_ = reply.mid(first + 1, second - first - 1);
    return true;
}

bool CFTPConnection::ProcessTYPECommand(int mode)
{
    return simpleStep("ProcessTYPECommand", mode == 0 ? QStringLiteral("TYPE A") : QStringLiteral("TYPE I"), {200});
}

bool CFTPConnection::ProcessRESTCommand(qint64 start)
{
    if (simpleStep("ProcessRESTCommand", QStringLiteral("REST %1").arg(start), {350}))
        return true;
    // Any refusal (not implemented, unknown, not for that parameter): asking again is no use.
    restartRefused_ = lastReply_.startsWith(QLatin1Char('5'));
    return false;
}

qint64 CFTPConnection::ProcessSIZECommand(const QString& name)
{
    if (!send(QStringLiteral("SIZE ") + name))
        return -1;
    const QString reply = takeReply();
    // "213 <digits>"; anything else (502, 550) leaves the size unknown and is no failure.
    if (!reply.startsWith(QLatin1String("213 ")))
        return -1;
    bool ok = false;
    const qint64 size = reply.mid(4).trimmed().toLongLong(&ok);
    return ok && size >= 0 ? size : -1;
}

QString CFTPConnection::ProcessMDTMCommand(const QString& name)
{
    if (!send(QStringLiteral("MDTM ") + name))
        return {};
    const QString reply = takeReply();
    // "213 YYYYMMDDHHMMSS[.sss]"; anything else (500, 502, 550) leaves it unknown.
    if (!reply.startsWith(QLatin1String("213 ")))
        return {};
    const QString stamp = reply.mid(4).trimmed();
    return stamp.size() <= 32 ? stamp : QString();
}

bool CFTPConnection::ProcessABORCommand()
{
    if (!send(QStringLiteral("ABOR")))
        return false;
    const QString reply = takeReply();
    if (reply.isNull())
        return false;
    const int code = replyCode(reply, "ProcessABORCommand");
    // A transfer step still waiting finds its final line.
    replyBuffer_ = "226\r\n";
    if (code == 426)
        return true;
    mapReply(code);
    return false;
}

// ---- connection -----------------------------------------------------------

bool CFTPConnection::Connect(const QString& server, const QString& port)
{
    BusyGuard busy(busy_);
    replyBuffer_.clear();
    broken_ = false;
    if (!server.isEmpty())
        server_ = server;
    if (!port.isEmpty())
        serverPort_ = port;
    if (server_.isEmpty())
        return false;
    bool portOk = false;
    const uint portNumber = serverPort_.trimmed().toUInt(&portOk);
    if (!portOk || portNumber == 0 || portNumber > 65535) {
        failWith(12, QStringLiteral("The port \"%1\" is not a port number.").arg(serverPort_.left(20)));
        return false;
    }
    closeData();
    control_ = std::make_unique<QTcpSocket>();
    control_->setReadBufferSize(0);
    emit StateChanged(0);
    control_->connectToHost(server_, static_cast<quint16>(portNumber));
    bool resolved = false;
    const bool connected = wait([this, &resolved] {
        const auto state = control_->state();
        if (!resolved && state == QAbstractSocket::ConnectingState) {
            resolved = true;
            emit StateChanged(1);
        }
        if (state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState)
            control_->waitForConnected(kSliceMs);
        return control_->state() == QAbstractSocket::ConnectedState
            || control_->state() == QAbstractSocket::UnconnectedState;
    });
    if (!connected || control_->state() != QAbstractSocket::ConnectedState) {
        if (control_->state() == QAbstractSocket::UnconnectedState && control_->error() != QAbstractSocket::UnknownSocketError)
            recordSocketError(control_.get());
        control_->abort();
        return false;
    }
    emit StateChanged(2);
    const QString greeting = takeReply();
    if (greeting.isNull())
        return false;
    bool logged = false;
    switch (replyCode(greeting, "Connect")) {
    case 220: {
        const int user = ProcessUSERCommand();
        if (user == 230)
            logged = true;
        else if (user == 331)
            logged = ProcessPASSCommand() == 230;
        if (logged)
            ProcessPWDCommand();
        break;
    }
    case 120:
        lastError_ = 37;
        break;
    case 421:
        lastError_ = 41;
        break;
    default:
        break;
    }
    if (logged)
        emit StateChanged(4);
    return logged;
}

bool CFTPConnection::setTransferMode(int mode)
{
    if (mode == transferMode_)
        return true;
    BusyGuard busy(busy_);
    if (!ProcessTYPECommand(mode))
        return false;
    transferMode_ = mode;
    return true;
}

bool CFTPConnection::SetCurrentDirectory(const QString& directory)
{
    BusyGuard busy(busy_);
    return simpleStep("ProcessCWDCommand", QStringLiteral("CWD ") + directory, {250});
}

QString CFTPConnection::GetCurrentDirectory()
{
    BusyGuard busy(busy_);
    return ProcessPWDCommand() ? currentDirectory_ : QString();
}

bool CFTPConnection::SetParentAsCurrentDirectory()
{
    BusyGuard busy(busy_);
    return simpleStep("ProcessCDUPCommand", QStringLiteral("CDUP"), {250});
}

bool CFTPConnection::RenameFile(const QString& oldName, const QString& newName)
{
    BusyGuard busy(busy_);
    return simpleStep("ProcessRNFRCommand", QStringLiteral("RNFR ") + oldName, {350})
        && simpleStep("ProcessRNTOCommand", QStringLiteral("RNTO ") + newName, {250});
}

bool CFTPConnection::DeleteFile(const QString& name)
{
    BusyGuard busy(busy_);
    return simpleStep("ProcessDELECommand", QStringLiteral("DELE ") + name, {250});
}

bool CFTPConnection::RemoveDirectory(const QString& name)
{
    BusyGuard busy(busy_);
    return simpleStep("ProcessRMDCommand", QStringLiteral("RMD ") + name, {250});
}

bool CFTPConnection::CreateDirectory(const QString& name)
{
    BusyGuard busy(busy_);
    return simpleStep("ProcessMKDCommand", QStringLiteral("MKD ") + name, {257});
}

// ---- data connections -----------------------------------------------------

bool CFTPConnection::openDataConnection()
{
    return passive_ ? ProcessPASVCommand() : ProcessPORTCommand();
}

bool CFTPConnection::ProcessPORTCommand()
{
    emit StateChanged(5);
    closeData();
    if (!control_ || control_->state() != QAbstractSocket::ConnectedState) {
        failWith(4, QStringLiteral("The control connection is closed."));
        return false;
    }
    bool ok = false;
    const QHostAddress local = control_->localAddress();
    const quint32 v4 = local.toIPv4Address(&ok);
    if (!ok) {
        failWith(29, QStringLiteral("Active data connections need an IPv4 control connection; use passive mode."));
        return false;
    }
    listener_ = std::make_unique<QTcpServer>();
    quint16 port = 0;
    for (int attempt = 0; attempt < 64 && port == 0; ++attempt) {
        const quint16 candidate = NextDataPort();
        if (listener_->listen(local, candidate))
            port = candidate;
    }
    if (port == 0) {
        failWith(0, QStringLiteral("No local data port could be opened: %1").arg(listener_->errorString()));
        listener_.reset();
        return false;
    }
    if (!simpleStep("ProcessPORTCommand",
                    QStringLiteral("PORT ") + FtpReply::portArgument(QHostAddress(v4).toString(), port), {200})) {
        closeData();
        return false;
    }
    emit StateChanged(6);
    return true;
}

bool CFTPConnection::ProcessPASVCommand()
{
    emit StateChanged(5);
    closeData();
    if (!send(QStringLiteral("PASV")))
        return false;
    const QString reply = takeReply();
    if (reply.isNull())
        return false;
    const int code = replyCode(reply, "ProcessPASVCommand");
    if (code != 227) {
        mapReply(code);
        return false;
    }
    return MakePassiveDataConnection(reply);
}

bool CFTPConnection::MakePassiveDataConnection(const QString& reply)
{
    const auto address = FtpReply::parse227(reply);
    if (!address)
        throw FtpError::of(13, QStringLiteral("MakePassiveDataConnection"),
                           QStringLiteral("The passive reply cannot be read: %1").arg(reply.left(120).trimmed()));
    if (!sameHost(QHostAddress(address->host), control_->peerAddress())) {
        failWith(42, QStringLiteral("Can't open data connection."));
        emit ReplyMessage(QStringLiteral("Refused the data address %1: it is not the server's.\r\n").arg(address->host));
        return false;
    }
    data_ = std::make_unique<QTcpSocket>();
    data_->setReadBufferSize(kDataReadSize);
    data_->connectToHost(address->host, address->port);
    const bool settled = wait([this] {
        return !data_ || data_->state() == QAbstractSocket::ConnectedState
            || data_->state() == QAbstractSocket::UnconnectedState;
    });
    if (!settled || !data_ || data_->state() != QAbstractSocket::ConnectedState) {
        if (data_ && data_->state() == QAbstractSocket::UnconnectedState)
            recordSocketError(data_.get());
        closeData();
        return false;
    }
    watchData();
    emit StateChanged(6);
    emit ReplyMessage(QStringLiteral("Connecting to: %1:%2\r\n").arg(address->host).arg(address->port));
    return true;
}

bool CFTPConnection::ProcessLISTCommand(const QString& folder)
{
    listing_.clear();
    if (!send(folder.isEmpty() ? QStringLiteral("LIST") : QStringLiteral("LIST ") + folder))
        return false;
    for (;;) {
        const QString reply = takeReply();
        if (reply.isNull())
            return false;
        const int code = replyCode(reply, "ProcessLISTCommand");
        if (code == 125 || code == 150)
            continue;
        if (code == 226 || code == 250)
            return true;
        mapReply(code);
        return false;
    }
}

bool CFTPConnection::waitForDataClosed()
{
    return wait([this] {
        const bool dataOpen = data_ && (data_->state() != QAbstractSocket::UnconnectedState || data_->bytesAvailable() > 0);
        // A write still under way holds the last bytes: the file is touched here only after it.
        return !dataOpen && !(listener_ && listener_->isListening()) && !writer_.waiting();
    });
}

bool CFTPConnection::EnumFiles(CFTPFiles& files, const QString& folder)
{
    BusyGuard busy(busy_);
    transferFailed_ = false;
    if (!openDataConnection())
        return false;
    emit StateChanged(7);
    if (!ProcessLISTCommand(folder)) {
        closeData();
        return false;
    }
    bool complete = waitForDataClosed();
    if (!complete && !broken_ && lastReply_.startsWith(QLatin1String("226")))
        complete = true;
    closeData();
    if (!complete || transferFailed_)
        return false;
    const QString text = QString::fromUtf8(listing_);
    files = ParseFtpListing(text);
    emit StateChanged(8);
    listing_.clear();
    return true;
}

bool CFTPConnection::ProcessRETRCommand(const QString& name, qint64 start)
{
    listing_.clear();
    if (!send(QStringLiteral("RETR ") + name))
        return false;
    for (;;) {
        watchReset_ = true;
        // The final reply is taken once the last write is done: the file is whole only then.
        const bool answered =
            wait([this] { return !downloading_ || (!writer_.waiting() && FtpReply::completeLength(replyBuffer_) > 0); });
        watchReset_ = false;
        if (!answered)
            return false;
        if (!downloading_)
            return false;
        const qsizetype length = FtpReply::completeLength(replyBuffer_);
        const QString reply = QString::fromLatin1(replyBuffer_.left(length));
        replyBuffer_.remove(0, length);
        const int code = replyCode(reply, "ProcessRETRCommand");
        if (code == 125 || code == 150) {
            // From the first byte, the file is emptied and written over where it is, never
            // removed and made anew: the user's name may be a link to the file they chose,
            // or the file may have other names (hard links), and all of them get the
            // download. From a restart, the bytes kept past the start stay: the resume
            // compares them with what comes.
            // An earlier file that a whole download overwrites is replaced only once the
            // download is whole: the bytes go into a new file beside it until then (which
            // is then copied over the file in place where it has other names).
            // Opened (and the new file made) on the writer's thread.
            auto made = std::make_shared<std::shared_ptr<platform::FileWriter::Replacement>>(part_);
            const PartWriter::Step opened = onWriter([made, target = localFile_, start, seen = seen_](QFile& file) {
                QString why = DownloadFiles::openPart(file, target, *made, start == 0, start);
                if (why.isEmpty() && seen)
                    seen->see(target);
                return why;
            });
            if (opened != PartWriter::Step::Written) {
                if (opened == PartWriter::Step::Failed) {
                    replacement_ = std::move(*made);
                    failWith(45, writer_.failure());
                }
                transferFailed_ = true;
                return false;
            }
            replacement_ = std::move(*made);
            fileOpen_ = true;
            if (!pending_.isEmpty()) {
                const QByteArray early = pending_;
                pending_.clear();
                onData(early);
            }
            emit StateChanged(9);
            continue;
        }
        if (code == 226 || code == 250)
            return true;
        mapReply(code);
        return false;
    }
}

namespace {

// A link's line reads "name -> target" and either name may hold " -> " itself: the name
// looked for tells where the link's own name ends.
std::optional<QString> linkTargetOf(const CFTPFile& f, const QString& name, Qt::CaseSensitivity cs)
{
    if (!f.Permissions.startsWith(QLatin1Char('l')) || f.FilePath.isEmpty())
        return std::nullopt;
    const QString text = f.FileName + QLatin1String(" -> ") + f.FilePath;
    const QString head = name + QLatin1String(" -> ");
    if (text.size() <= head.size() || !text.startsWith(head, cs))
        return std::nullopt;
    return text.mid(head.size());
}

// The length RETR of `name` sends, as the folders' listings tell it: a link's own line
// gives the length of the name it holds, so links are followed to the file they lead to,
// in this folder or, through `listFolder`, in the folder a link names (a path from the
// current folder, or from the server's root). The name as asked for wins over one that
// differs only in case: a server with both would otherwise give the other file's size,
// and a whole transfer would count as short.
std::optional<qint64> listedLengthOf(const CFTPFiles& here, QString name,
                                     const std::function<std::optional<CFTPFiles>(const QString&)>& listFolder)
{
    CFTPFiles other;
    const CFTPFiles* files = &here;
    QString folder; // where the name is, from the current folder; empty: the current one
    int listings = 0;
    // Links that lead round to themselves lead to no file.
    for (int step = 0; step < 40; ++step) {
        const CFTPFile* match = nullptr;
        std::optional<QString> target;
        for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            // Only the name asked for may differ in case: a link's target is the server's own.
            if (cs == Qt::CaseInsensitive && step > 0)
                break;
            // A file of the very name before a link whose name merely begins so.
            for (const CFTPFile& f : *files)
                if (!match && !f.Permissions.startsWith(QLatin1Char('l')) && f.FileName.compare(name, cs) == 0)
                    match = &f;
            for (const CFTPFile& f : *files) {
                if (match)
                    break;
                if (auto t = linkTargetOf(f, name, cs)) {
                    match = &f;
                    target = std::move(t);
                }
            }
            if (match)
                break;
        }
        if (!match)
            return std::nullopt;
        if (!target) {
            if (match->IsDirectory || !match->FileSize)
                return std::nullopt;
            return *match->FileSize;
        }
        const qsizetype slash = target->lastIndexOf(QLatin1Char('/'));
        if (slash < 0) {
            name = *target;
            continue;
        }
        // A target in another folder is in that folder's listing: the folder is named from
        // the link's own folder, or from the root.
        const QString part = target->left(slash);
        QString next = target->startsWith(QLatin1Char('/')) ? (part.isEmpty() ? QStringLiteral("/") : part)
                       : folder.isEmpty()                   ? part
                                                            : folder + QLatin1Char('/') + part;
        name = target->mid(slash + 1);
        if (name.isEmpty())
            return std::nullopt;
        if (next != folder) {
            // Each folder costs a data connection: a chain through many is given up.
            if (++listings > 8)
                return std::nullopt;
            auto listed = next.isEmpty() ? std::optional<CFTPFiles>(here) : listFolder(next);
            if (!listed)
                return std::nullopt;
            other = std::move(*listed);
            files = next.isEmpty() ? &here : &other;
            folder = next;
        }
    }
    return std::nullopt;
}

} // namespace

bool CFTPConnection::DownloadFile(const QString& fileName, const QString& localFile, int transferMode, qint64 startPoint)
{
    listedSize_ = -1;
    cancelled_ = false;
    noAnswer_ = false;
    fileChanged_ = false;
    restartRefused_ = false;
    fileStamp_.clear();
    // The reason of an earlier step must not be taken for this transfer's.
    clearError();
    // A pipe, device, folder or socket under the name is refused before anything is
    // asked of the server: it would be removed or written into. Asked on the writer's
    // thread with the bytes kept, as every question about the file.
    auto measured = std::make_shared<qint64>(0);
    const PartWriter::Step checked = onWriter([kept = measured, part = part_, localFile, measure = startPoint > 0](QFile&) -> QString {
        if (QString bad; !platform::TextFile::isRegularFileOrMissing(localFile, &bad))
            return bad;
        if (measure)
            *kept = part ? part->size() : (QFileInfo::exists(localFile) ? QFileInfo(localFile).size() : 0);
        return {};
    });
    if (checked != PartWriter::Step::Written) {
        if (checked == PartWriter::Step::Failed)
            failWith(45, writer_.failure());
        return false;
    }
    const qint64 kept = *measured;
    checkedEnd_ = qMax<qint64>(0, kept);
    // The file's length from SIZE, asked in the binary type the transfer uses (servers
    // refuse it in the text type, where the bytes sent are not those stored). Only where
    // SIZE tells nothing (the text type, or a server without it) is the folder listed: a
    // listing costs a data connection and the whole folder's lines, and for many small
    // files it was most of each download's time.
    if (transferMode != 0) {
        BusyGuard busy(busy_);
        if (!ProcessTYPECommand(transferMode))
            return false;
        transferMode_ = transferMode;
        listedSize_ = ProcessSIZECommand(fileName);
        if (broken_ || cancelled_)
            return false;
    }
    if (listedSize_ < 0) {
        CFTPFiles files;
        if (EnumFiles(files)) {
            const auto listFolder = [this](const QString& folder) -> std::optional<CFTPFiles> {
                CFTPFiles listed;
                if (broken_ || cancelled_ || !EnumFiles(listed, folder))
                    return std::nullopt;
                return listed;
            };
            if (const auto size = listedLengthOf(files, fileName, listFolder))
                listedSize_ = *size;
        }
        if (broken_ || cancelled_)
            return false;
    }
    if (listedSize_ < 0 && transferMode == 0) {
        const qint64 size = ProcessSIZECommand(fileName);
        if (broken_ || cancelled_)
            return false;
        listedSize_ = size;
    }
    if (listedSize_ >= 0)
        emit SizeKnown(listedSize_);
    // A server's file shorter than the bytes kept here is another file: no REST past its end.
    if (listedSize_ >= 0 && listedSize_ < kept) {
        fileChanged_ = true;
        failWith(43, QStringLiteral("The file on the server has changed: it is now %1 bytes long, the file begun here "
                                    "already holds %2 bytes.")
                         .arg(listedSize_)
                         .arg(kept));
        return false;
    }
    fileStamp_ = ProcessMDTMCommand(fileName);
    if (broken_ || cancelled_)
        return false;
    emit FileKnown(listedSize_, fileStamp_);
    if (startPoint > 0 && !expectedStamp_.isEmpty() && !fileStamp_.isEmpty() && fileStamp_ != expectedStamp_) {
        fileChanged_ = true;
        failWith(43, QStringLiteral("The file on the server has changed: it was modified on %1, the file begun "
                                    "here is of %2.")
                         .arg(FtpReply::stampText(fileStamp_), FtpReply::stampText(expectedStamp_)));
        return false;
    }
    // Another length than the one listed when the file was begun is another file, whatever
    // the bytes fetched again would say.
    if (startPoint > 0 && expectedSize_ >= 0 && listedSize_ >= 0 && listedSize_ != expectedSize_) {
        fileChanged_ = true;
        failWith(43, QStringLiteral("The file on the server has changed: it is now %1 bytes long, it was %2 bytes long "
                                    "when this download began.")
                         .arg(listedSize_)
                         .arg(expectedSize_));
        return false;
    }
    // The length the transfer must end at: the one told now, else, on a restart, the one
    // told when the file was begun. Without it any early end would pass for the file's end.
    const qint64 whole = listedSize_ >= 0 ? listedSize_ : (startPoint > 0 ? expectedSize_ : -1);
    clearError();
    BusyGuard busy(busy_);
    pending_.clear();
    transferFailed_ = false;
    // The binary type was set before SIZE above.
    if (transferMode == 0) {
        if (!ProcessTYPECommand(transferMode))
            return false;
        transferMode_ = transferMode;
    }
    if (!openDataConnection())
        return false;
    bytesReceived_ = startPoint > 0 ? startPoint : 0;
    if (startPoint > 0 && !ProcessRESTCommand(startPoint)) {
        closeData();
        return false;
    }
    downloading_ = true;
    localFile_ = localFile;
    if (!ProcessRETRCommand(fileName, startPoint)) {
        // Every byte the server told of came and its data connection closed as a finished
        // one closes, only the final reply never did: the file is whole, and is not given
        // up (nor retried) for a reply that says no more than its length already does.
        const bool dataClosed = !(data_ && (data_->state() != QAbstractSocket::UnconnectedState || data_->bytesAvailable() > 0));
        const bool allCame = lastError_ == 58 && !broken_ && !cancelled_ && !transferFailed_ && downloading_ && fileOpen_
            && whole >= 0 && bytesReceived_ == whole && bytesReceived_ >= checkedEnd_ && dataClosed && !dataReset();
        if (!allCame) {
            closeData();
            resetTransfer();
            return false;
        }
        emit ReplyMessage(QStringLiteral("The server did not confirm the transfer, but all the %1 bytes of the file came "
                                         "and the data connection closed: the download is whole.\r\n")
                              .arg(whole));
        clearError();
    }
    const bool closed = waitForDataClosed();
    if (!closed || cancelled_ || broken_ || transferFailed_) {
        closeData();
        resetTransfer();
        return false;
    }
    // Without a length to hold the file to, only the way the data connection ended tells
    // the file's end. One that ended in a reset carried part of it, also when the final
    // reply came first or in the same moment and the watch during the transfer ended
    // before the reset was read.
    if (whole < 0 && dataReset()) {
        failWith(7, QStringLiteral("The connection to the server was lost: the server reset the data connection after %1 "
                                   "bytes.")
                        .arg(bytesReceived_));
        closeData();
        resetTransfer();
        return false;
    }
    // Ended inside the bytes fetched again, of a file whose listed length says it goes on:
    // the connection dropped, the file did not change.
    if (bytesReceived_ < checkedEnd_ && whole >= checkedEnd_) {
        failWith(7, QStringLiteral("The connection to the server was lost: the data connection closed after %1 of %2 "
                                   "bytes, before the bytes kept here were fetched again.")
                        .arg(bytesReceived_)
                        .arg(whole));
        resetTransfer();
        return false;
    }
    if (bytesReceived_ < checkedEnd_) {
        fileChanged_ = true;
        failWith(43, QStringLiteral("The file on the server has changed: it ended after %1 bytes, the file begun here "
                                    "already holds %2 bytes.")
                         .arg(bytesReceived_)
                         .arg(checkedEnd_));
        resetTransfer();
        return false;
    }
    // The new file of a download that replaces an earlier one: judged whole below before
    // it takes the earlier file's place.
    const std::shared_ptr<platform::FileWriter::Replacement> pending = replacement_;
    // The file is flushed, checked, closed and measured on the writer's thread.
    auto length = std::make_shared<qint64>(-1);
    const PartWriter::Step ended = onWriter([length, open = fileOpen_, named = !replacement_, pending,
                                             target = localFile_, seen = seen_](QFile& file) -> QString {
        // The last bytes reach the disk only with this flush: when it fails (a full disk),
        // the file is short and the download has not succeeded.
        if (open && !file.flush())
            return QStringLiteral("Writing %1 failed: %2").arg(target, file.errorString());
        // A file its name no longer holds (removed, or replaced meanwhile) did not receive the download.
        if (open && named && file.isOpen()) {
            if (QString lost = DownloadFiles::lostName(file, target); !lost.isEmpty())
                return lost;
        }
        if (file.isOpen())
            file.close();
        if (pending) {
            *length = pending->size();
            return {};
        }
        // What the download leaves under the name, for the window to tell and note.
        if (seen) {
            seen->leave(target);
            *length = std::max<qint64>(seen->left()->length, 0);
        } else {
            *length = QFileInfo(target).size();
        }
        return {};
    });
    if (ended != PartWriter::Step::Written) {
        if (ended == PartWriter::Step::Failed)
            failWith(45, writer_.failure());
        resetTransfer();
        return false;
    }
    emit StateChanged(10);
    resetTransfer();
    if (lastReply_.startsWith(QLatin1String("426"))) {
        mapReply(426);
        return false;
    }
    if (listedSize_ < 0 && whole >= 0 && *length > whole) {
        fileChanged_ = true;
        failWith(43, QStringLiteral("The file on the server has changed: it is now %1 bytes long, it was %2 bytes long "
                                    "when this download began.")
                         .arg(*length)
                         .arg(whole));
        return false;
    }
    if (listedSize_ < 0 && whole >= 0 && *length < whole) {
        failWith(7, QStringLiteral("The connection to the server was lost: the transfer ended with %1 of the %2 bytes "
                                   "the file held when this download began.")
                        .arg(*length)
                        .arg(whole));
        return false;
    }
    if (listedSize_ >= 0 && *length != listedSize_) {
        failWith(43, QStringLiteral("The transfer ended with %1 of the %2 bytes the server listed.").arg(*length).arg(listedSize_));
        return false;
    }
    // A whole download takes the earlier file's place now, and only now (on the writer's thread).
    if (pending) {
        const PartWriter::Step replaced = onWriter([pending, target = localFile_, claim = writer_.claim(), seen = seen_](QFile&) {
            if (!claim->begin())
                return QStringLiteral("Writing %1 was given up.").arg(target);
            const platform::WriteResult done = pending->commit();
            if (!done)
                return QStringLiteral("Writing %1 failed: %2").arg(target, done.reason());
            // What the download leaves under the name, for the window to tell and note.
            if (seen)
                seen->leave(target);
            return QString();
        });
        if (replaced == PartWriter::Step::Failed)
            failWith(45, writer_.failure());
        return replaced == PartWriter::Step::Written;
    }
    return true;
}

bool CFTPConnection::UploadFile(const QString& localFile, const QString& remoteFile, int transferMode,
                                std::optional<qint64> startPoint)
{
    BusyGuard busy(busy_);
    cancelled_ = false;
    transferFailed_ = false;
    uploadComplete_ = false;
    const qint64 start = startPoint.value_or(0);
    // The local file is checked before anything is sent, so a missing file leaves no
    // empty file behind on the server.
    const QFileInfo info(localFile);
    if (!info.isFile() || !info.isReadable()) {
        failWith(45, QStringLiteral("The file %1 cannot be read.").arg(localFile));
        return false;
    }
    if (start < 0 || start > info.size()) {
        failWith(45, QStringLiteral("The start point %1 lies outside %2 (%3 bytes).").arg(start).arg(localFile).arg(info.size()));
        return false;
    }
    if (transferMode != transferMode_) {
        if (!ProcessTYPECommand(transferMode))
            return false;
        transferMode_ = transferMode;
    }
    if (!openDataConnection())
        return false;
    if (startPoint && !ProcessRESTCommand(start)) {
        closeData();
        return false;
    }
    localFile_ = localFile;
    uploading_ = true;
    if (!ProcessSTORCommand(remoteFile, start)) {
        closeData();
        resetTransfer();
        return false;
    }
    const bool closed = waitForDataClosed();
    const bool ok = closed && uploadComplete_ && !cancelled_ && !broken_ && !transferFailed_;
    closeData();
    resetTransfer();
    if (!ok)
        return false;
    emit StateChanged(10);
    return true;
}

bool CFTPConnection::ProcessSTORCommand(const QString& remote, qint64 start)
{
    listing_.clear();
    if (!send(QStringLiteral("STOR ") + remote))
        return false;
    for (;;) {
        if (!wait([this] { return cancelled_ || transferFailed_ || FtpReply::completeLength(replyBuffer_) > 0; }))
            return false;
        if (cancelled_ || transferFailed_)
            return false;
        const qsizetype length = FtpReply::completeLength(replyBuffer_);
        const QString reply = QString::fromLatin1(replyBuffer_.left(length));
        replyBuffer_.remove(0, length);
        const int code = replyCode(reply, "ProcessSTORCommand");
        if (code == 125 || code == 150) {
            emit StateChanged(9);
            UploadData(start);
            if (transferFailed_)
                return false;
            continue;
        }
        if (code == 226 || code == 250) {
            // A confirmation before the last block left is no success.
            if (!uploadComplete_) {
                failWith(43, QStringLiteral("The server ended the upload after %1 bytes.").arg(bytesSent_));
                return false;
            }
            return true;
        }
        mapReply(code);
        return false;
    }
}

void CFTPConnection::UploadData(qint64 start)
{
    if (!uploading_)
        return;
    if (!fileOpen_) {
        // Opened without waiting: a pipe put under the name since it was looked at is refused.
        QString reason;
        if (!platform::TextFile::openRegularFile(localFile_, writer_.file(), &reason) || (start > 0 && !writer_.file().seek(start))) {
            transferFailed_ = true;
            failWith(45, QStringLiteral("The file %1 cannot be read: %2")
                             .arg(localFile_, reason.isEmpty() ? writer_.file().errorString() : reason));
            if (writer_.file().isOpen())
                writer_.file().close();
            closeData();
            return;
        }
        fileOpen_ = true;
        const qint64 remaining = qMax<qint64>(0, writer_.file().size() - qMax<qint64>(0, start));
        bytesSent_ = qMax<qint64>(0, start);
        blockCount_ = remaining / kBlockSize;
        lastBlockSize_ = remaining % kBlockSize;
        // The server may still be connecting to us (active mode): wait for the data connection.
        if (!wait([this] { return data_ && data_->state() == QAbstractSocket::ConnectedState; })) {
            transferFailed_ = true;
            closeData();
            return;
        }
        if (blockCount_ > 0) {
            currentBlock_ = 1;
            sendPiece(kBlockSize);
        } else {
            currentBlock_ = 0;
            sendPiece(lastBlockSize_);
        }
        return;
    }
    if (currentBlock_ > 0 && currentBlock_ < blockCount_) {
        ++currentBlock_;
        sendPiece(kBlockSize);
    } else if (currentBlock_ == 0) {
        finishUpload();
    } else {
        currentBlock_ = 0;
        sendPiece(lastBlockSize_);
    }
}

void CFTPConnection::sendPiece(qint64 size)
{
    // A piece of 0 bytes is never sent: the upload ends at once.
    if (size == 0) {
        finishUpload();
        return;
    }
    const QByteArray piece = writer_.file().read(size);
    if (piece.size() != size) {
        transferFailed_ = true;
        failWith(45, QStringLiteral("Reading %1 failed: %2").arg(localFile_, platform::TextFile::readFailure(writer_.file())));
        closeData();
        resetTransfer();
        return;
    }
    if (!data_ || data_->write(piece) != piece.size()) {
        transferFailed_ = true;
        if (data_)
            recordSocketError(data_.get());
        closeData();
        resetTransfer();
        return;
    }
    pieceSize_ = size;
}

void CFTPConnection::finishUpload()
{
    // Every byte has left the socket: a graceful close tells the server the file is complete.
    if (data_) {
        data_->disconnectFromHost();
        if (data_->state() != QAbstractSocket::UnconnectedState)
            data_->waitForDisconnected(qMax(1, timeoutSeconds_) * 1000);
    }
    closeData();
    if (writer_.file().isOpen())
        writer_.file().close();
    emit StateChanged(10);
    uploadComplete_ = true;
    bytesSent_ = blockCount_ = lastBlockSize_ = 0;
    fileOpen_ = false;
    uploading_ = false;
}

void CFTPConnection::watchData()
{
    dataEnded_ = false;
    if (dataFd_ >= 0)
        ::close(dataFd_);
    dataFd_ = data_ && data_->socketDescriptor() >= 0
        ? ::fcntl(static_cast<int>(data_->socketDescriptor()), F_DUPFD_CLOEXEC, 0)
        : -1;
}

// Once the file is open, a download's bytes are read from the connection's descriptor
// straight into the buffer they are written from, as many as wait, up to a bound per
// pass. Through the socket object every byte was copied once more, from its own buffer,
// and every pass asked the system how much waited before reading it. Until the file is
// open the socket object reads, a piece at a time, so that the server's reply opening
// the transfer is taken before much data is held back for it.
bool CFTPConnection::readsDataDirectly() const
{
    return downloading_ && fileOpen_ && !writer_.waiting() && dataFd_ >= 0 && !dataEnded_ && data_
        && data_->state() == QAbstractSocket::ConnectedState && data_->bytesAvailable() == 0;
}

void CFTPConnection::readDataDirectly()
{
    qint64 budget = kDataPerPass;
    while (budget > 0 && readsDataDirectly()) {
        const ssize_t n = ::recv(dataFd_, dataBuffer_.data(), static_cast<size_t>(dataBuffer_.size()), 0);
        if (n > 0) {
            onData(QByteArrayView(dataBuffer_.constData(), n));
            budget -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // The end of the data, or a broken connection: the socket object reads that for
        // itself on the next pass and takes the state it always took from it.
        dataEnded_ = true;
        return;
    }
}

bool CFTPConnection::dataReset() const
{
    // The socket object reads a reset as an end of data; the connection it leaves
    // behind is closed outright after a reset, half open after the server's close.
    if (!data_ || dataFd_ < 0 || data_->state() != QAbstractSocket::UnconnectedState || data_->bytesAvailable() > 0)
        return false;
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(dataFd_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return false;
    return info.tcpi_state == TCP_CLOSE;
}

void CFTPConnection::closeData()
{
    if (dataFd_ >= 0) {
        ::close(dataFd_);
        dataFd_ = -1;
    }
    if (data_) {
        data_->abort();
        data_.reset();
    }
    if (listener_) {
        listener_->close();
        listener_.reset();
    }
}

void CFTPConnection::resetTransfer()
{
    // A write still under way lets the file go on the writer's thread. A download given up
    // there notes what it left (a finished one noted it as it ended; one let go, nothing).
    std::function<void()> note;
    if (downloading_ && seen_ && !fileLetGo_)
        note = [seen = seen_, target = localFile_] { seen->leave(target); };
    if (writer_.close(replacement_, std::move(note)))
        fileLetGo_ = true;
    listing_.clear();
    bytesReceived_ = 0;
    bytesSent_ = 0;
    blockCount_ = currentBlock_ = lastBlockSize_ = pieceSize_ = 0;
    downloading_ = false;
    uploading_ = false;
    fileOpen_ = false;
}

bool CFTPConnection::CancelTransfer()
{
    BusyGuard busy(busy_);
    bool result = false;
    try {
        result = ProcessABORCommand();
    } catch (const FtpError&) {
        result = false;
    }
    closeData();
    resetTransfer();
    timer_.StopTimer();
    return result;
}

void CFTPConnection::BreakeConnection()
{
    broken_ = true;
    closeData();
    if (control_)
        control_->abort();
    resetTransfer();
    busy_ = false;
    timer_.StopTimer();
}

bool CFTPConnection::CloseConnection()
{
    BusyGuard busy(busy_);
    if (downloading_ || uploading_) {
        record(59, QStringLiteral("Can't close control connection. Transfer in progress."));
        return false;
    }
    const bool result = simpleStep("ProcessQUITCommand", QStringLiteral("QUIT"), {221});
    closeData();
    if (control_)
        control_->abort();
    return result;
}
