#pragma once

#include "downloader/targetlock.h"

#include "downloader/ftpsupport.h"
#include "downloader/partwriter.h"
#include "platform/core/filewriter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>

#include <atomic>
#include <optional>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

// The downloader's FTP client. Every public operation is synchronous: it sends
// its command and waits on its sockets (blocking waits in short slices, never a
// sleep, never the caller's event loop) until the reply arrives or the time-out
// of silence runs out. Use it on a thread of its own; requestCancel() and
// requestBreak() may be called from any thread and act within one slice.
class CFTPConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxReply = 64 * 1024;        // one control reply
    static constexpr qsizetype kMaxListing = 16 * 1024 * 1024; // one directory listing
    static constexpr qsizetype kMaxPending = 1024 * 1024;     // data before the 150 reply
    static constexpr qint64 kBlockSize = 4096;                 // one upload block
    static constexpr qint64 kDataReadSize = 512 * 1024;        // data taken from the socket at a time
    static constexpr qint64 kDataPerPass = 8 * 1024 * 1024;    // then replies and requests get their turn

    CFTPConnection();
    ~CFTPConnection() override;

    [[nodiscard]] int FtpGetLastError() const { return lastError_; }
    [[nodiscard]] QString GetFtpErrorDescription() const { return lastErrorText_; }
    [[nodiscard]] QString GetLastServerResponse() const { return lastReply_; }
    [[nodiscard]] QString CurrentDirectory() const { return currentDirectory_; }
    [[nodiscard]] bool Busy() const { return busy_; }

    [[nodiscard]] int TransferMode() const { return transferMode_; }
    bool setTransferMode(int mode);
    [[nodiscard]] bool PassiveMode() const { return passive_; }
    void setPassiveMode(bool passive) { passive_ = passive; }
    [[nodiscard]] QString FtpServer() const { return server_; }
    void setFtpServer(const QString& server) { server_ = server; }
    [[nodiscard]] QString FtpServerPort() const { return serverPort_; }
    void setFtpServerPort(const QString& port) { serverPort_ = port; }
    [[nodiscard]] QString Password() const { return password_; }
    void setPassword(const QString& password) { password_ = password; }
    [[nodiscard]] QString UserName() const { return userName_; }
    void setUserName(const QString& user) { userName_ = user; }
    [[nodiscard]] int Timeout() const { return timeoutSeconds_; }
    void setTimeout(int seconds);

    bool Connect(const QString& server = {}, const QString& port = {});
    // The current folder's entries, or those of `folder` (a path as the server takes it).
    bool EnumFiles(CFTPFiles& files, const QString& folder = {});
    bool SetCurrentDirectory(const QString& directory);
    QString GetCurrentDirectory();
    bool SetParentAsCurrentDirectory();
    bool RenameFile(const QString& oldName, const QString& newName);
    bool DeleteFile(const QString& name);
    bool RemoveDirectory(const QString& name);
    bool CreateDirectory(const QString& name);
    // Fetches `fileName` of the current folder into `localFile` from byte `startPoint`.
    // True only when the transfer ended with 226/250, the data connection closed
    // and the file holds the listed size (where the listing named one).
    bool DownloadFile(const QString& fileName, const QString& localFile, int transferMode, qint64 startPoint);
    // Stores `localFile` on the server as `remoteFile`, sent in blocks of 4096 bytes;
    // with a start point, REST asks the server to continue there and the file is read
    // from that byte on. True only when every byte was sent and the server confirmed
    // the transfer with 226/250.
    bool UploadFile(const QString& localFile, const QString& remoteFile, int transferMode,
                    std::optional<qint64> startPoint = std::nullopt);
    bool CancelTransfer();
    void BreakeConnection();
    bool CloseConnection();

    // The size the listing gave for the last downloaded file, or -1.
    [[nodiscard]] qint64 listedSize() const { return listedSize_; }
    // The last DownloadFile found that the server's file is not the one the local file
    // began as: shorter than the bytes kept, or other bytes where the resume fetched
    // kept bytes again.
    [[nodiscard]] bool fileChanged() const { return fileChanged_; }
    // DownloadFile's restart (REST) was refused by the server: only a whole transfer can follow.
    [[nodiscard]] bool restartRefused() const { return restartRefused_; }
    // The last DownloadFile ended because a write into the file gave no answer within
    // FileAnswer's bound: its file system is not to be asked anything more.
    [[nodiscard]] bool noAnswer() const { return noAnswer_; }
    // A file was let go with a write under way (no answer yet, a Pause or a Stop meanwhile):
    // its file system may not answer. Holds for the connection's life.
    [[nodiscard]] bool fileLetGo() const { return fileLetGo_; }
    // The server's modification time of the file the last DownloadFile fetched (MDTM),
    // or empty text where the server does not tell it. A restart with an expected
    // time set takes another time for another file.
    [[nodiscard]] QString fileStamp() const { return fileStamp_; }
    void setExpectedStamp(const QString& stamp) { expectedStamp_ = stamp; }
    // The length the server listed when the file was begun (-1: none): a restart onto
    // another length is another file, where no time tells it.
    void setExpectedSize(qint64 size) { expectedSize_ = size; }
    // The new file beside an earlier one that DownloadFile writes (from its start, or from
    // the restart point on a resume) and puts in the file's place once the download is
    // whole; its owner keeps it across transfers. None: an earlier file that a download
    // from the first byte replaces gets a new file of the transfer's own.
    void setPart(std::shared_ptr<platform::FileWriter::Replacement> part) { part_ = std::move(part); }
    // Told what the file under the local name is once a transfer opened it.
    void setSeen(std::shared_ptr<TargetLock::SeenFile> seen) { seen_ = std::move(seen); }
    // What a transfer from `startPoint` continues: the part's length, or the local file's
    // (0 when there is none), and whether a file is there; asked on the writer's thread.
    // None when it gave no answer in the bound (noAnswer()) or Stop or Pause came first.
    struct Kept {
        bool there = false;
        qint64 length = 0;
    };
    [[nodiscard]] std::optional<Kept> keptOf(const QString& localFile);

    // From any thread: pause (ABOR) or stop (close everything) the running operation.
    void requestCancel() { cancelRequested_ = true; }
    void requestBreak() { breakRequested_ = true; }

    // The anonymous password (an address in e-mail form).
    static QString placeholderPassword() { return QStringLiteral("downloader@example.invalid"); }
    // 1100, 1101 ... 32767, then 1100 again; shared by every connection.
    static quint16 NextDataPort();
    static void resetDataPort();

signals:
    void StateChanged(int state);
    void DownloadProgress(qint64 bytes);
    // The length of the file DownloadFile fetches, as soon as the listing (or SIZE) told it.
    void SizeKnown(qint64 bytes);
    // What the server tells of the file DownloadFile fetches, before the transfer: its
    // length (-1: not told) and its time (MDTM; empty: not told).
    void FileKnown(qint64 size, const QString& stamp);
    void UploadProgress(qint64 bytes);
    void ReplyMessage(const QString& message);

private:
    enum class Preliminary { None, Retr, List };

    // Waits until `done` holds; false on time-out (error 58) or a break.
    bool wait(const std::function<bool()>& done);
    void pump(int sliceMs);
    void handleRequests();
    void onControlData(const QByteArray& chunk);
    void onData(QByteArrayView chunk);
    // What a write into the file came to: progress, or the transfer's end.
    void wrote(PartWriter::Step step);
    // Runs `job` on the writer's thread and waits for it in slices, answering Stop and Pause
    // meanwhile: Written or Failed as it ended; NoAnswer when its file system gave no answer
    // within the bound (the error says so) or a Stop or Pause came first (the file let go).
    PartWriter::Step onWriter(PartWriter::Job job);
    void lookAtWrite();
    void controlClosed();
    void recordSocketError(QTcpSocket* socket);
    void record(int number, const std::optional<QString>& text);
    void mapReply(int code);
    void clearError();
    void failWith(int number, const QString& text);

    bool send(const QString& command, const QString& echo = {});
    // The next complete reply, or null text on time-out.
    QString takeReply();
    int replyCode(const QString& reply, const char* step);
    bool simpleStep(const char* step, const QString& command, std::initializer_list<int> success);
    int ProcessUSERCommand();
    int ProcessPASSCommand();
    bool ProcessPWDCommand();
    bool ProcessTYPECommand(int mode);
    bool ProcessRESTCommand(qint64 start);
    // SIZE of `name`, or -1 when the server does not tell it.
    qint64 ProcessSIZECommand(const QString& name);
    // MDTM of `name`, or empty text when the server does not tell it.
    QString ProcessMDTMCommand(const QString& name);
    bool ProcessPORTCommand();
    bool ProcessPASVCommand();
    bool MakePassiveDataConnection(const QString& reply);
    bool ProcessLISTCommand(const QString& folder = {});
    bool ProcessRETRCommand(const QString& name, qint64 start);
    bool ProcessABORCommand();
    bool ProcessSTORCommand(const QString& remote, qint64 start);
    void UploadData(qint64 start);
    void sendPiece(qint64 size);
    void finishUpload();
    bool openDataConnection();
    bool waitForDataClosed();
    // Keeps a second descriptor of the data connection: after the socket object has
    // closed its own, the connection's state still tells a reset from a clean close.
    void watchData();
    [[nodiscard]] bool readsDataDirectly() const;
    void readDataDirectly();
    [[nodiscard]] bool dataReset() const;
    void closeData();
    void resetTransfer();

    std::unique_ptr<QTcpSocket> control_;
    std::unique_ptr<QTcpSocket> data_;
    std::unique_ptr<QTcpServer> listener_;
    CTimeout timer_;
    QElapsedTimer tickClock_;
    // The file downloaded into (or uploaded from): a download's is opened, compared, written
    // and completed on a thread of its own.
    PartWriter writer_;
    // The new file that replaces an earlier one only once the download is whole.
    std::shared_ptr<platform::FileWriter::Replacement> replacement_;
    // Its owner's new file for such a download, kept across transfers (see setPart).
    std::shared_ptr<platform::FileWriter::Replacement> part_;
    std::shared_ptr<TargetLock::SeenFile> seen_;

    QString userName_, password_, server_, serverPort_ = QStringLiteral("21"), currentDirectory_;
    bool passive_ = false;
    bool busy_ = false;
    int timeoutSeconds_ = 0;
    int transferMode_ = 0;
    int lastError_ = 0;
    QString lastErrorText_;
    bool textFromReply_ = false; // lastErrorText_ gives the words of a server's refusal
    QByteArray replyBuffer_;
    QString lastReply_;
    QByteArray listing_;
    QByteArray pending_;
    QByteArray dataBuffer_{kDataReadSize, Qt::Uninitialized};
    QString localFile_;
    bool downloading_ = false;
    bool uploading_ = false;
    bool uploadComplete_ = false;   // the last block went out and the data connection closed
    qint64 bytesSent_ = 0;
    qint64 blockCount_ = 0, currentBlock_ = 0, lastBlockSize_ = 0;
    qint64 pieceSize_ = 0;          // bytes of the block on its way, 0 when none
    bool fileOpen_ = false;
    bool inCancel_ = false;
    bool broken_ = false;
    bool cancelled_ = false;
    bool transferFailed_ = false;
    qint64 bytesReceived_ = 0;
    qint64 listedSize_ = -1;
    qint64 expectedSize_ = -1;
    qint64 checkedEnd_ = 0;      // bytes below this one are in the file: compared, not written
    bool fileChanged_ = false;
    bool restartRefused_ = false;
    bool noAnswer_ = false;
    bool fileLetGo_ = false;
    QString fileStamp_, expectedStamp_;
    bool watchReset_ = false;    // a reset of the data connection ends the transfer at once
    int dataFd_ = -1;
    bool dataEnded_ = false;     // the descriptor read the data connection's end or an error
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> breakRequested_{false};
};
