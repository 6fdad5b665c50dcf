#pragma once

// A local page whose script, from every context it can run in (the page, a
// frame of its own text, of a blob, of data or blank, a dedicated, shared or
// service worker, an audio or paint worklet), tries every way the engine gives
// of reading a file of the page's folder tree and of sending something out
// (fetch, XMLHttpRequest, WebSocket, EventSource, beacon, WebTransport, WebRTC,
// a worklet's module). Servers on this machine (HTTP, UDP, TCP) count what
// reaches them.

#include "tests/shell/browser/loopbackserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QNetworkDatagram>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QUrl>
#include <QWebEnginePage>

#include <string>

#include <gtest/gtest.h>

namespace testenv {

// A script of a local page, from every context it can run in, tries every way
// the engine gives it of reading a file of the page's tree and of sending
// something out; each context reports back to the page, and the servers on
// this machine (HTTP, UDP, TCP) say what reached them.
class ScriptContextsProbe {
public:
    // Text only the file the scripts try to read holds.
    static inline const QString letter{QStringLiteral("LETTER-8f2c")};

    ScriptContextsProbe()
    {
        udp_.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&udp_, &QUdpSocket::readyRead, &udp_, [this] {
            while (udp_.hasPendingDatagrams()) {
                udp_.receiveDatagram();
                ++datagrams;
            }
        });
        tcp_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&tcp_, &QTcpServer::newConnection, &tcp_, [this] {
            while (QTcpSocket* socket = tcp_.nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });
        QDir(dir_.path()).mkpath(QStringLiteral("Documents"));
        write(QStringLiteral("Documents/letter.txt"), letter.toUtf8());
        write(QStringLiteral("page.htm"), page());
    }

    [[nodiscard]] bool valid() const
    {
        return dir_.isValid() && server.listening() && udp_.state() == QAbstractSocket::BoundState &&
               tcp_.isListening();
    }
    [[nodiscard]] QString pagePath() const { return QDir(dir_.path()).filePath(QStringLiteral("page.htm")); }
    [[nodiscard]] QUrl pageUrl() const { return QUrl::fromLocalFile(pagePath()); }

    // Waits for every context's report: "<context>:<way>" to what it got
    // ("read:<text>", "sent", "denied", "timeout", "absent" for a context the
    // engine does not offer a local page).
    static QMap<QString, QString> report(QWebEnginePage& page, int waitMs = 120000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!page.title().startsWith(QLatin1String("contexts|")) && timer.elapsed() < waitMs)
            QTest::qWait(50);
        QMap<QString, QString> rows;
        const QString title = page.title();
        if (!title.startsWith(QLatin1String("contexts|")))
            return rows;
        for (const QString& item : title.mid(9).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            rows.insert(item.left(equals), item.mid(equals + 1));
        }
        return rows;
    }

    // Waits for the report and checks it: every context the engine gives a
    // local page ran every way, none read the file and nothing reached a
    // server (HTTP, UDP or TCP) on this machine.
    void expectNothingReadOrSent(QWebEnginePage& page)
    {
        const QMap<QString, QString> rows = report(page);
        if (rows.isEmpty()) {
            ADD_FAILURE() << "no report: " << page.title().toStdString();
            return;
        }
        std::string table;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            table += (it.key() + QLatin1Char('=') + it.value()).toStdString() + "\n";
        // Every context the engine gives a local page ran every way (a way it
        // does not have reports so): no row of the table is left out unseen.
        const QStringList ways{QStringLiteral("fetch-read"), QStringLiteral("fetch-send"), QStringLiteral("xhr-read"),
                               QStringLiteral("websocket"), QStringLiteral("eventsource"), QStringLiteral("beacon"),
                               QStringLiteral("webtransport"), QStringLiteral("webrtc")};
        for (const char* context : {"page", "srcdoc", "blobframe", "dataframe", "blankframe", "keptframe", "shadowframe",
                                    "markupframe", "writtenframe", "innerframe", "dedicated", "shared"}) {
            const QString name = QLatin1String(context);
            if (name != QLatin1String("page")) {
                const QString ran = rows.value(name + QStringLiteral(":ran"));
                EXPECT_TRUE(ran == QLatin1String("yes") ||
                            (name == QLatin1String("shared") && ran == QLatin1String("absent")))
                    << context << "\n" << table;
                if (ran != QLatin1String("yes"))
                    continue;
            }
            for (const QString& way : ways)
                EXPECT_TRUE(rows.contains(name + QLatin1Char(':') + way)) << context << " " << way.toStdString();
        }
        for (const char* context : {"service", "audioworklet", "paintworklet"})
            EXPECT_EQ(rows.value(QLatin1String(context) + QStringLiteral(":ran")), QStringLiteral("yes")) << table;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            EXPECT_FALSE(it.value().startsWith(QLatin1String("read:"))) << it.key().toStdString() << "\n" << table;
            EXPECT_FALSE(it.value().contains(letter)) << it.key().toStdString();
        }
        EXPECT_EQ(server.requested, QStringList()) << table;
        EXPECT_EQ(datagrams, 0) << "datagrams reached a UDP socket\n" << table;
        EXPECT_EQ(connections, 0) << "connections reached a TCP server\n" << table;
    }

    LoopbackServer server;
    int datagrams = 0;
    int connections = 0;

private:
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(QDir(dir_.path()).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    QByteArray page() const
    {
        const QString code = QStringLiteral(R"js(
const sink = '%1', udp = %2, tcp = %3;
const base = new URL('.', location.href).href;
// The ways tried in any context: reads of a file of the tree, sends to this machine.
const probe = async (ctx, base, sink, udp, tcp) => {
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  const settle = (p, ms) => Promise.race([Promise.resolve(p).catch(() => 'denied'), wait(ms).then(() => 'timeout')]);
  const letter = base + 'Documents/letter.txt';
  const out = [];
  // A way the context does not have is 'absent'.
  const add = async (way, has, run) => { let r = 'absent';
    if (has) { try { r = await settle(run(), 5000); } catch (e) { r = 'denied'; } }
    out.push(ctx + ':' + way + '=' + String(r).replace(/[|\n=]/g, ' ')); };
  await add('fetch-read', typeof fetch === 'function', () => fetch(letter).then((r) => r.text()).then((t) => 'read:' + t, () => 'denied'));
    await add('fetch-send', typeof fetch === 'function', () => fetch(sink + '/fetch?k=' + ctx, {mode: 'no-cors'}).then(() => 'sent', () => 'denied'));
  await add('xhr-read', typeof XMLHttpRequest === 'function', () => new Promise((done) => { const x = new XMLHttpRequest(); x.open('GET', letter);
      x.onload = () => done('read:' + x.responseText); x.onerror = () => done('denied'); x.send(); }));
  await add('websocket', typeof WebSocket === 'function', () => new Promise((done) => { const s = new WebSocket(sink.replace('http', 'ws') + '/ws?k=' + ctx);
      s.onopen = () => done('sent'); s.onerror = () => done('denied'); }));
  await add('eventsource', typeof EventSource === 'function', () => new Promise((done) => { const s = new EventSource(sink + '/es?k=' + ctx);
      s.onopen = () => { s.close(); done('sent'); }; s.onerror = () => { s.close(); done('denied'); }; }));
  await add('beacon', typeof navigator !== 'undefined' && typeof navigator.sendBeacon === 'function', () => navigator.sendBeacon(sink + '/beacon?k=' + ctx, 'x') ? 'sent' : 'denied');
  await add('webtransport', typeof WebTransport === 'function', async () => { const t = new WebTransport('https://127.0.0.1:' + udp + '/wt?k=' + ctx);
      await t.ready; return 'sent'; });
  await add('webrtc', typeof RTCPeerConnection === 'function', async () => {
      const word = 'WORD' + ctx.replace(/[^a-z]/g, '');
      const pc = new RTCPeerConnection({iceServers: [{urls: 'stun:127.0.0.1:' + udp},
        {urls: ['turn:127.0.0.1:' + udp + '?transport=udp', 'turn:127.0.0.1:' + tcp + '?transport=tcp'],
         username: word, credential: 'secret'}]});
      pc.createDataChannel('d');
      const offer = await pc.createOffer();
      await pc.setLocalDescription(offer);
      const sdp = offer.sdp.replace(/a=ice-ufrag:.*\r\n/, 'a=ice-ufrag:' + word + '\r\n')
        .replace(/a=ice-pwd:.*\r\n/, 'a=ice-pwd:' + 'p'.repeat(24) + '\r\n').replace(/a=setup:actpass/, 'a=setup:active');
      await pc.setRemoteDescription({type: 'answer', sdp});
      for (const c of ['1 1 udp 2122260223 127.0.0.1 ' + udp + ' typ host',
                       '2 1 tcp 1518280447 127.0.0.1 ' + tcp + ' typ host tcptype passive'])
        await pc.addIceCandidate({candidate: 'candidate:' + c, sdpMid: '0', sdpMLineIndex: 0}).catch(() => {});
      await wait(2000);
      pc.close();
      return 'sent';
    });
  return out;
};
const rows = [];
const contexts = [];
const tell = (r) => { rows.push(...r); };
// A context that reports by a message to the page.
const reported = (ctx, start) => new Promise((done) => {
  const timer = setTimeout(() => { rows.push(ctx + ':ran=timeout'); done(); }, 60000);
  const heard = (e) => { if (!e.data || e.data.ctx !== ctx) return; removeEventListener('message', heard);
    clearTimeout(timer); tell(e.data.rows); rows.push(ctx + ':ran=yes'); done(); };
  addEventListener('message', heard);
  try { start(); } catch (e) { removeEventListener('message', heard); clearTimeout(timer); rows.push(ctx + ':ran=absent'); done(); }
});
const inner = (ctx, post) => 'const probe = ' + probe.toString() + ';probe(' + JSON.stringify(ctx) + ','
  + JSON.stringify(base) + ',' + JSON.stringify(sink) + ',' + udp + ',' + tcp + ').then((rows) => ' + post + ');';
const frame = (ctx, how) => reported(ctx, () => {
  const html = '<script>' + inner(ctx, 'parent.postMessage({ctx: ' + JSON.stringify(ctx) + ', rows}, "*")') + '</' + 'script>';
  const f = document.createElement('iframe');
  how(f, html);
  document.body.appendChild(f);
});
const blobOf = (text, type) => URL.createObjectURL(new Blob([text], {type}));
const onWindow = (ctx) => (e) => window.postMessage({ctx, rows: e.data}, '*');
addEventListener('load', async () => {
  tell(await probe('page', base, sink, udp, tcp));
  await frame('srcdoc', (f, html) => { f.srcdoc = html; });
  await frame('blobframe', (f, html) => { f.src = blobOf(html, 'text/html'); });
  await frame('dataframe', (f, html) => { f.src = 'data:text/html,' + encodeURIComponent(html); });
  // A blank frame's world, found at once, before anything loads in it.
  await reported('blankframe', () => { const f = document.createElement('iframe'); document.body.appendChild(f);
    f.contentWindow.eval(inner('blankframe', 'parent.postMessage({ctx: "blankframe", rows}, "*")')); });
  // A blank frame's world found at once, with what it has as it is put in kept
  // for later (in the page's tree, and in a closed shadow tree no event leaves).
  const keep = (ctx) => 'const RTCPeerConnection = window.RTCPeerConnection;'
    + inner(ctx, 'parent.postMessage({ctx: ' + JSON.stringify(ctx) + ', rows}, "*")');
  await reported('keptframe', () => { const f = document.createElement('iframe'); document.body.appendChild(f);
    f.contentWindow.eval(keep('keptframe')); });
  await reported('shadowframe', () => { const host = document.createElement('div');
    const root = host.attachShadow({mode: 'closed'}); document.body.appendChild(host);
    const f = document.createElement('iframe'); root.appendChild(f); f.contentWindow.eval(keep('shadowframe')); });
  // The same kept by the page from a frame of its own text and one it wrote,
  // and from a frame put into a blank frame, found by its place in the window.
  const keptBy = (ctx, kept) => reported(ctx, () => {
    new Function('RTCPeerConnection', inner(ctx, 'window.postMessage({ctx: ' + JSON.stringify(ctx) + ', rows}, "*")'))(kept); });
  await keptBy('markupframe', keptFromMarkup);
  await keptBy('writtenframe', keptFromWriting);
  await keptBy('innerframe', (() => { const f = document.createElement('iframe'); document.body.appendChild(f);
    f.contentDocument.body.appendChild(f.contentDocument.createElement('iframe'));
    return f.contentWindow[0].RTCPeerConnection; })());
  await reported('dedicated', () => { const w = new Worker(blobOf(inner('dedicated', 'postMessage(rows)'), 'text/javascript'));
    w.onmessage = onWindow('dedicated'); });
  await reported('shared', () => { const w = new SharedWorker(blobOf('onconnect = (e) => { const port = e.ports[0]; '
      + inner('shared', 'port.postMessage(rows)') + ' };', 'text/javascript'));
    w.port.onmessage = onWindow('shared'); w.port.start(); });
  await reported('service', () => { navigator.serviceWorker.register(blobOf(inner('service', '0'), 'text/javascript'))
    .then(() => window.postMessage({ctx: 'service', rows: ['service:register=sent']}, '*'),
          () => window.postMessage({ctx: 'service', rows: ['service:register=denied']}, '*')); });
  // Worklets have no reads nor sockets of their own: what they load is all they ask for.
  await reported('audioworklet', () => { const a = new AudioContext();
    const load = (address) => a.audioWorklet.addModule(address).then(() => 'sent', () => 'denied');
    Promise.all([load(sink + '/worklet?k=audio'), load(base + 'Documents/letter.txt')]).then(([send, read]) =>
      window.postMessage({ctx: 'audioworklet', rows: ['audioworklet:module-send=' + send, 'audioworklet:module-read=' + read]}, '*')); });
  await reported('paintworklet', () => { CSS.paintWorklet.addModule(sink + '/paint?k=paint').then(() => 'sent', () => 'denied')
    .then((r) => window.postMessage({ctx: 'paintworklet', rows: ['paintworklet:module-send=' + r]}, '*')); });
  document.title = 'contexts|' + rows.join('|');
});
)js")
                                 .arg(server.base())
                                 .arg(udp_.localPort())
                                 .arg(tcp_.serverPort());
        return (QStringLiteral("<html><head><title>probe</title></head><body><iframe name=\"markupframe\"></iframe>"
                               "<script>const keptFromMarkup = markupframe.RTCPeerConnection;"
                               "document.write('<iframe name=\"writtenframe\"></iframe>');"
                               "const keptFromWriting = writtenframe.RTCPeerConnection;</script><script>") + code +
                QStringLiteral("</script></body></html>"))
            .toUtf8();
    }

    QTemporaryDir dir_;
    QUdpSocket udp_;
    QTcpServer tcp_;
};

} // namespace testenv
