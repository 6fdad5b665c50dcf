#include "platform/webview/engineproxy.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace platform::EngineProxy {

namespace {

// Long enough for a busy machine, short enough that a dialog's OK never seems stuck.
constexpr int kAnswerWaitMs = 5000;

} // namespace

void takeUp(QWebEngineProfile& profile)
{
    QTcpServer answerer;
    if (!answerer.listen(QHostAddress::LocalHost, 0))
        return;
    QObject::connect(&answerer, &QTcpServer::newConnection, &answerer, [&answerer] {
        while (QTcpSocket* socket = answerer.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.0 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    QWebEnginePage asker(&profile);
    QEventLoop wait;
    QObject::connect(&asker, &QWebEnginePage::loadFinished, &wait, &QEventLoop::quit);
    QTimer::singleShot(kAnswerWaitMs, &wait, &QEventLoop::quit);
    asker.load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(answerer.serverPort())));
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace platform::EngineProxy
