#include "platform/webview/engineproxy.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <utility>

namespace platform::EngineProxy {

namespace {

// The engine asks for the loopback page within this on any machine still answering.
constexpr int kBoundMs = 60000;

// The loopback pages being asked for now; read on the engine's IO thread.
QMutex& questionsLock()
{
    static QMutex lock;
    return lock;
}

QSet<QUrl>& questions()
{
    static QSet<QUrl> urls;
    return urls;
}

// A loopback page asked for by takeUp, known while it is asked for.
class Question {
public:
    explicit Question(QUrl url) : url_(std::move(url))
    {
        const QMutexLocker locked(&questionsLock());
        questions().insert(url_);
    }
    ~Question()
    {
        const QMutexLocker locked(&questionsLock());
        questions().remove(url_);
    }
    Question(const Question&) = delete;
    Question& operator=(const Question&) = delete;
    [[nodiscard]] const QUrl& url() const { return url_; }

private:
    QUrl url_;
};

} // namespace

bool isOwnQuestion(const QUrl& url)
{
    const QMutexLocker locked(&questionsLock());
    return questions().contains(url);
}

bool takeUp(QWebEngineProfile& profile)
{
    QTcpServer answerer;
    if (!answerer.listen(QHostAddress::LocalHost, 0))
        return false;
    bool asked = false;
    QObject::connect(&answerer, &QTcpServer::newConnection, &answerer, [&answerer, &asked] {
        while (QTcpSocket* socket = answerer.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &asked] {
                asked = true;
                socket->readAll();
                socket->write("HTTP/1.0 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // The engine asks which way a request goes before it connects anywhere, and
    // passes the new way on before the load's end comes back: once the loopback
    // page was asked for and its load ended, the next request goes the new way.
    // Returning on a timer alone let OK give the window back before the engine
    // had asked anything on a busy machine, and the next page went the old way.
    QWebEnginePage asker(&profile);
    bool finished = false;
    QEventLoop wait;
    QObject::connect(&asker, &QWebEnginePage::loadFinished, &wait, [&] {
        finished = true;
        wait.quit();
    });
    const QDeadlineTimer bound(kBoundMs);
    for (int attempt = 0; !bound.hasExpired(); ++attempt) {
        finished = false;
        // A name no page can know, so that only this load passes a rule that refuses the network.
        const Question question(QUrl(QStringLiteral("http://127.0.0.1:%1/%2-%3")
                                         .arg(answerer.serverPort())
                                         .arg(QUuid::createUuid().toString(QUuid::WithoutBraces))
                                         .arg(attempt)));
        asker.load(question.url());
        while (!finished && !bound.hasExpired()) {
            QTimer::singleShot(std::max<qint64>(1, bound.remainingTime()), &wait, &QEventLoop::quit);
            wait.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (asked && finished)
            return true;
        // Ended without the engine asking (the load never reached the network):
        // the loopback page is asked for again.
    }
    return asked;
}

} // namespace platform::EngineProxy
