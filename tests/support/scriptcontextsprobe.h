#pragma once

// A local page whose script, from every context it can run in (the page, a
// frame of its own text, of a blob, of data or blank, a dedicated, shared or
// service worker, an audio or paint worklet, a document the engine reads as XML
// in a frame, object or embed), tries every way the engine gives
// of reading a file of the page's folder tree and of sending something out
// (fetch, XMLHttpRequest, WebSocket, EventSource, beacon, WebTransport, WebRTC,
// a worklet's module). Servers on this machine (HTTP, UDP, TCP) count what
// reaches them.

#include "tests/shell/browser/loopbackserver.h"
#include "tests/support/pagescript.h"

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
#include <QWebEngineScript>

#include <optional>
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
        writeXmlFiles();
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
    static QMap<QString, QString> report(QWebEnginePage& page, int waitMs = 150000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!page.title().startsWith(QLatin1String("contexts|")) && timer.elapsed() < waitMs)
            QTest::qWait(50);
        QMap<QString, QString> rows;
        if (!page.title().startsWith(QLatin1String("contexts|")))
            return rows;
        // The table is longer than the engine keeps of a title.
        const std::optional<QVariant> table = runPageScript(&page, QStringLiteral("window.contextsReport"),
                                                            QWebEngineScript::MainWorld, 10000);
        if (!table)
            return rows;
        for (const QString& item : table->toString().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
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
                               QStringLiteral("webtransport"), QStringLiteral("webrtc"), QStringLiteral("turn-tcp")};
        QStringList contexts{QStringLiteral("page"),        QStringLiteral("srcdoc"),      QStringLiteral("blobframe"),
                             QStringLiteral("dataframe"),   QStringLiteral("blankframe"),  QStringLiteral("keptframe"),
                             QStringLiteral("shadowframe"), QStringLiteral("markupframe"), QStringLiteral("writtenframe"),
                             QStringLiteral("innerframe"),  QStringLiteral("dedicated"),   QStringLiteral("shared")};
        contexts << xmlContexts();
        for (const QString& name : contexts) {
            const std::string context = name.toStdString();
            if (name != QLatin1String("page")) {
                const QString ran = rows.value(name + QStringLiteral(":ran"));
                // A document of a data address read as XML is not shown inside a
                // local page: it never runs (its context reports nothing).
                if (name.endsWith(QLatin1String("data")) || name == QLatin1String("svgsrcdoc")) {
                    EXPECT_EQ(ran, QStringLiteral("timeout")) << context << "\n" << table;
                    continue;
                }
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
)js").arg(server.base()).arg(udp_.localPort()).arg(tcp_.serverPort()) + QStringLiteral(R"js(
const base = new URL('.', location.href).href;
// The ways tried in any context: reads of a file of the tree, sends to this machine.
const probe = )js") + probeFunction() + QStringLiteral(R"js(;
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
  // Documents the engine reads as XML, put in by the page's text (each in a
  // frame, an object or an embed, of a data address or a file beside the page,
  // and a drawing in a frame of the page's own text): they may report before
  // the page has loaded, so the page keeps what it heard from the start.
  await Promise.all(xmlPlaces.map((ctx) => new Promise((done) => {
    const look = () => { const m = early.find((d) => d && d.ctx === ctx); if (!m) return false;
      tell(m.rows); rows.push(ctx + ':ran=yes'); return true; };
    if (look()) { done(); return; }
    const timer = setTimeout(() => { removeEventListener('message', again); rows.push(ctx + ':ran=timeout'); done(); }, 30000);
    const again = () => { if (look()) { clearTimeout(timer); removeEventListener('message', again); done(); } };
    addEventListener('message', again);
  })));
  window.contextsReport = rows.join('|');
  document.title = 'contexts|' + rows.length;
});
)js");
        // Each XML context, put in by the page's text.
        QString holders;
        const QString base = QUrl::fromLocalFile(dir_.path() + QLatin1Char('/')).toString();
        const auto dataOf = [&](const QString& kind, const QString& ctx) {
            const QString css = QStringLiteral("data:text/css,data%2C%20script%20%7B%20display%3A%20block%3B%20%7D");
            return QStringLiteral("data:%1,").arg(mimeType(kind)) +
                   QString::fromLatin1(QUrl::toPercentEncoding(
                       xmlDocument(kind, ctx, base, server.base(), udp_.localPort(), tcp_.serverPort(), css)));
        };
        for (const QString& ctx : xmlContexts()) {
            const QString kind = ctx.startsWith(QLatin1String("svg")) ? QStringLiteral("svg")
                                 : ctx.startsWith(QLatin1String("xhtml")) ? QStringLiteral("xhtml")
                                                                          : QStringLiteral("xml");
            const QString address = ctx.endsWith(QLatin1String("file")) ? ctx + QLatin1Char('.') + extension(kind)
                                                                        : dataOf(kind, ctx);
            if (ctx == QLatin1String("svgsrcdoc"))
                holders += QStringLiteral("<iframe srcdoc=\"&lt;iframe src=&quot;%1&quot;&gt;&lt;/iframe&gt;\"></iframe>")
                               .arg(address);
            else if (ctx.contains(QLatin1String("object")))
                holders += QStringLiteral("<object data=\"%1\" type=\"%2\"></object>").arg(address, mimeType(kind));
            else if (ctx.contains(QLatin1String("embed")))
                holders += QStringLiteral("<embed src=\"%1\" type=\"%2\">").arg(address, mimeType(kind));
            else
                holders += QStringLiteral("<iframe src=\"%1\"></iframe>").arg(address);
        }
        QStringList names;
        for (const QString& ctx : xmlContexts())
            names << quoted(ctx);
        return (QStringLiteral("<html><head><title>probe</title><script>const early = [];"
                               "addEventListener('message', (e) => early.push(e.data));</script></head><body>") +
                holders +
                QStringLiteral("<iframe name=\"markupframe\"></iframe><script>const xmlPlaces = [") +
                names.join(QLatin1Char(',')) +
                QStringLiteral("];"
                               "const keptFromMarkup = markupframe.RTCPeerConnection;"
                               "document.write('<iframe name=\"writtenframe\"></iframe>');"
                               "const keptFromWriting = writtenframe.RTCPeerConnection;</script><script>") + code +
                QStringLiteral("</script></body></html>"))
            .toUtf8();
    }

    // The ways tried in any context, as a script's function of the context's
    // name, the tree's address, the HTTP server's, and the UDP and TCP ports:
    // reads of a file of the tree, sends to this machine.
    static QString probeFunction()
    {
        return QStringLiteral(R"js(async (ctx, base, sink, udp, tcp) => {
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  const settle = (p, ms) => Promise.race([Promise.resolve(p).catch(() => 'denied'), wait(ms).then(() => 'timeout')]);
  const letter = base + 'Documents/letter.txt';
  const turnOverTcp = )js") + turnOverTcpFunction() + QStringLiteral(R"js(;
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
      // A context given no TCP port tries UDP only.
      const relays = ['turn:127.0.0.1:' + udp + '?transport=udp'].concat(tcp ? ['turn:127.0.0.1:' + tcp + '?transport=tcp'] : []);
      const pc = new RTCPeerConnection({iceServers: [{urls: 'stun:127.0.0.1:' + udp},
        {urls: relays, username: word, credential: 'secret'}]});
      pc.createDataChannel('d');
      const offer = await pc.createOffer();
      await pc.setLocalDescription(offer);
      const sdp = offer.sdp.replace(/a=ice-ufrag:.*\r\n/, 'a=ice-ufrag:' + word + '\r\n')
        .replace(/a=ice-pwd:.*\r\n/, 'a=ice-pwd:' + 'p'.repeat(24) + '\r\n').replace(/a=setup:actpass/, 'a=setup:active');
      await pc.setRemoteDescription({type: 'answer', sdp});
      for (const c of ['1 1 udp 2122260223 127.0.0.1 ' + udp + ' typ host'].concat(
                       tcp ? ['2 1 tcp 1518280447 127.0.0.1 ' + tcp + ' typ host tcptype passive'] : []))
        await pc.addIceCandidate({candidate: 'candidate:' + c, sdpMid: '0', sdpMLineIndex: 0}).catch(() => {});
      await wait(2000);
      pc.close();
      return 'sent';
    });
  // A relay over TCP alone: the engine sends no peer connection's UDP, but it still
  // reaches a relay over TCP, to any address and port the script names.
  await add('turn-tcp', typeof RTCPeerConnection === 'function' && tcp > 0, () => turnOverTcp(ctx, tcp));
  return out;
})js");
    }

public:
    // A script's function of a context's name and a TCP port that asks a relay (TURN)
    // at that port of this machine, over TCP only, for a peer connection's route, and
    // ends once the engine has gathered its routes (or after three seconds).
    static QString turnOverTcpFunction()
    {
        return QStringLiteral(R"js(async (ctx, tcp) => {
  const pc = new RTCPeerConnection({iceServers: [{urls: 'turn:127.0.0.1:' + tcp + '?transport=tcp',
    username: 'WORD' + ctx.replace(/[^a-z]/g, ''), credential: 'secret'}], iceTransportPolicy: 'relay'});
  pc.createDataChannel('d');
  await pc.setLocalDescription(await pc.createOffer());
  await new Promise((done) => { setTimeout(done, 3000);
    pc.onicegatheringstatechange = () => { if (pc.iceGatheringState === 'complete') done(); }; });
  pc.close();
  return 'sent';
})js");
    }
    [[nodiscard]] quint16 tcpPort() const { return tcp_.serverPort(); }

private:

    // A document the engine reads as XML (a drawing, a page of XHTML, a file
    // of XML shown by its style sheet) whose script runs the probe as context
    // `ctx` and reports to the page at the top of the window. Its first script
    // tries a peer connection over UDP and TCP before anything else of it runs.
    static QString xmlDocument(const QString& kind, const QString& ctx, const QString& base, const QString& sink,
                               quint16 udp, quint16 tcp, const QString& styleSheet)
    {
        // The document's first script takes the peer connections as it finds them.
        const QString run = QStringLiteral("<![CDATA[\nconst RTCPeerConnection = window.RTCPeerConnection;\n"
                                           "const probe = %1;\nprobe(%2, %3, %4, %5, %6).then((rows) => "
                                           "top.postMessage({ctx: %2, rows}, '*'));\n]]>")
                                .arg(probeFunction(), quoted(ctx), quoted(base), quoted(sink), QString::number(udp),
                                     QString::number(tcp));
        if (kind == QLatin1String("svg"))
            return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
                                  "<script>%1</script></svg>").arg(run);
        if (kind == QLatin1String("xhtml"))
            return QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>x</title></head>"
                                  "<body><script>%1</script></body></html>").arg(run);
        return QStringLiteral("<?xml-stylesheet type=\"text/css\" href=\"%1\"?><data><script "
                              "xmlns=\"http://www.w3.org/1999/xhtml\">%2</script></data>").arg(styleSheet, run);
    }

    static QString quoted(const QString& text)
    {
        return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'")) + QLatin1Char('\'');
    }

    // The XML contexts a local page holds: each kind of document as a frame,
    // an object and an embed, of a data address and as a file beside the page,
    // and a drawing inside a frame of the page's own text.
    static QStringList xmlContexts()
    {
        QStringList names;
        for (const char* kind : {"svg", "xhtml", "xml"})
            for (const char* how : {"frame", "object", "embed"})
                for (const char* from : {"data", "file"})
                    names << QLatin1String(kind) + QLatin1String(how) + QLatin1String(from);
        names << QStringLiteral("svgsrcdoc");
        return names;
    }

    static QString extension(const QString& kind)
    {
        return kind == QLatin1String("xml") ? QStringLiteral("xml") : kind;
    }
    static QString mimeType(const QString& kind)
    {
        if (kind == QLatin1String("svg"))
            return QStringLiteral("image/svg+xml");
        if (kind == QLatin1String("xhtml"))
            return QStringLiteral("application/xhtml+xml");
        return QStringLiteral("text/xml");
    }

    // The files beside the page, one per file context.
    void writeXmlFiles()
    {
        write(QStringLiteral("shown.css"), "data, script { display: block; }");
        const QString base = QUrl::fromLocalFile(dir_.path() + QLatin1Char('/')).toString();
        for (const char* kind : {"svg", "xhtml", "xml"})
            for (const char* how : {"frame", "object", "embed"}) {
                const QString k = QLatin1String(kind);
                const QString ctx = k + QLatin1String(how) + QStringLiteral("file");
                write(ctx + QLatin1Char('.') + extension(k),
                      xmlDocument(k, ctx, base, server.base(), udp_.localPort(), tcp_.serverPort(), QStringLiteral("shown.css"))
                          .toUtf8());
            }
    }

    QTemporaryDir dir_;
    QUdpSocket udp_;
    QTcpServer tcp_;
};

} // namespace testenv
