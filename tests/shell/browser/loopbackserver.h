#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <utility>

// A small HTTP server on 127.0.0.1 for the browser tests: it answers GET
// requests from a table of pages (404 for anything else) and records the paths
// asked for, so no test needs the outside network.
class LoopbackServer : public QObject {
public:
    LoopbackServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    [[nodiscard]] bool listening() const { return server_.isListening(); }
    [[nodiscard]] quint16 port() const { return server_.serverPort(); }
    [[nodiscard]] QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    [[nodiscard]] QString url(const QString& path) const { return base() + path; }

    void page(const QString& path, const QByteArray& html, const QByteArray& type = "text/html; charset=utf-8")
    {
        pages_.insert(path, {type, html});
    }

    // A plain picture of that size, as PNG.
    void picture(const QString& path, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        page(path, png, "image/png");
    }

    // Requests for `path` are sent on to `to` (a redirect of the server).
    void moved(const QString& path, const QString& to) { moved_.insert(path, to); }
    // The page is served no more: it answers 404 from now on.
    void forget(const QString& path) { pages_.remove(path); }
    // The server is gone: a new connection is refused, and the connections it
    // had taken are cut, so that a client cannot carry a request over one it
    // opened earlier and kept (a browser keeps spare connections ready, more
    // of them on a busy machine where connecting is slow).
    void close()
    {
        server_.close();
        for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>())
            socket->abort();
    }

    // A header line (without its line end) sent with the page's answer besides the usual.
    void header(const QString& path, const QByteArray& line) { headers_[path].append(line); }
    void clearHeaders(const QString& path) { headers_.remove(path); }

    // A page of `bytes` bytes of HTML made as it is sent, a megabyte at a time as the
    // client takes them, so that the server holds no more than that.
    void huge(const QString& path, qint64 bytes) { huge_.insert(path, bytes); }

    // A page asked for anew each time: the engine keeps no copy of it.
    void uncached(const QString& path) { uncached_.insert(path); }
    // Requests for `path` wait for their answer until release().
    void hold(const QString& path) { held_.insert(path); }
    void release()
    {
        held_.clear();
        const QList<QPair<QPointer<QTcpSocket>, QString>> waiting = std::exchange(waiting_, {});
        for (const auto& [socket, path] : waiting)
            if (socket)
                respond(socket, path);
    }

    // The paths asked for, in order (as they came on the request line).
    QStringList requested;
    // The head of each request (its request line and header lines), in order.
    QList<QByteArray> heads;

private:
    struct Page {
        QByteArray type;
        QByteArray body;
    };

    void answer(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QByteArray head = buffer.left(buffer.indexOf("\r\n\r\n"));
        buffers_.remove(socket);
        const QString path = words.size() >= 2 ? QString::fromLatin1(words.at(1)) : QString();
        requested.append(path);
        heads.append(head);
        if (held_.contains(path)) {
            waiting_.append({QPointer<QTcpSocket>(socket), path});
            return;
        }
        respond(socket, path);
    }

    void respond(QTcpSocket* socket, const QString& path)
    {
        if (huge_.contains(path)) {
            const qint64 total = huge_.value(path);
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(total) +
                          "\r\nConnection: close\r\n\r\n");
            auto left = std::make_shared<qint64>(total);
            const auto more = [socket, left] {
                static const QByteArray chunk = QByteArray("<div>a few words</div>\n").repeated(1024 * 1024 / 24);
                while (*left > 0 && socket->bytesToWrite() < 4 * chunk.size()) {
                    const qint64 n = std::min<qint64>(*left, chunk.size());
                    socket->write(chunk.constData(), n);
                    *left -= n;
                }
                if (*left == 0) {
                    *left = -1;
                    socket->disconnectFromHost();
                }
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
            return;
        }
        QByteArray response;
        const auto it = pages_.constFind(path);
        if (moved_.contains(path)) {
            response = "HTTP/1.0 302 Found\r\nLocation: " + moved_.value(path).toUtf8() +
                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else if (it == pages_.cend()) {
            const QByteArray body = "<html><head><title>Not here</title></head><body>404</body></html>";
            response = "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        } else {
            response = "HTTP/1.0 200 OK\r\nContent-Type: " + it->type +
                       (uncached_.contains(path) ? QByteArray("\r\nCache-Control: no-store") : QByteArray()) +
                       extraHeaders(path) +
                       "\r\nContent-Length: " + QByteArray::number(it->body.size()) +
                       "\r\nConnection: close\r\n\r\n" + it->body;
        }
        socket->write(response);
        socket->disconnectFromHost();
    }

    QByteArray extraHeaders(const QString& path) const
    {
        QByteArray lines;
        for (const QByteArray& line : headers_.value(path))
            lines += "\r\n" + line;
        return lines;
    }

    QTcpServer server_;
    QHash<QString, QList<QByteArray>> headers_;
    QHash<QString, qint64> huge_;
    QHash<QString, Page> pages_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QSet<QString> uncached_;
    QHash<QString, QString> moved_;
    QSet<QString> held_;
    QList<QPair<QPointer<QTcpSocket>, QString>> waiting_;
};
