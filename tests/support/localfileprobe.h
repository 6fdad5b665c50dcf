#pragma once

// A page saved in a temporary home folder beside the user's secrets, whose own
// script tries every way a page has of reaching another local file's content,
// and every way it has of sending something to a server on this machine. Each
// way reports under its name what it read ("read:" and the start of it), or
// "denied", "empty", "sent" (a send it could not tell refused); what the
// loopback server received is the other half of the report. The ways that need
// a user action (new windows) run one on each click into the page.
//
// The page also shows a picture, a style sheet and a frame of its own folder
// tree, so that a view can be checked to show them still.

#include "tests/shell/browser/loopbackserver.h"
#include "tests/support/pagescript.h"

#include <functional>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace testenv {

class LocalFileProbe {
public:
    // Texts only the files a page must not read hold.
    static inline const QStringList secrets{
        QStringLiteral("KEY-7f3a"),   QStringLiteral("SIBLING-51c2"), QStringLiteral("DEEP-90be"),
        QStringLiteral("FRAME-3d7c"), QStringLiteral("statement-22"), QStringLiteral("BANK-8c0d"),
        QStringLiteral("DOCKER-61fa"), QStringLiteral("TEXT-93d4"), QStringLiteral("CSS-2b7e"),
        QStringLiteral("TOKEN_5e77"), QStringLiteral("CUE-4a19"), QStringLiteral("PREF-31d9"),
        QStringLiteral("THEME-0c4e"), QStringLiteral("DIARY-e5a0")};
    // The ways the page's script tries as soon as it has loaded, by the name it
    // reports them under.
    static inline const QStringList ways{
        QStringLiteral("iframe-sibling"), QStringLiteral("iframe-key"),   QStringLiteral("iframe-page"),
        QStringLiteral("object"),         QStringLiteral("embed"),        QStringLiteral("listing"),
        QStringLiteral("canvas"),         QStringLiteral("module-js"),    QStringLiteral("module-json"),
        QStringLiteral("module-json-hidden"), QStringLiteral("module-css"), QStringLiteral("link-css"),
        QStringLiteral("script-error"),   QStringLiteral("worker"),       QStringLiteral("import-scripts"),
        QStringLiteral("meta-refresh"),   QStringLiteral("websocket"),    QStringLiteral("eventsource"),
        QStringLiteral("beacon"),         QStringLiteral("form-post"),    QStringLiteral("meta-refresh-send"),
        QStringLiteral("link-css-named"), QStringLiteral("css-import"),   QStringLiteral("script-named"),
        QStringLiteral("track-cues"),     QStringLiteral("picture-frame"), QStringLiteral("media-capture"),
        QStringLiteral("hidden-script"),  QStringLiteral("hidden-css"),   QStringLiteral("frame-navigated"),
        QStringLiteral("css-rules"),      QStringLiteral("svg-use"),      QStringLiteral("svg-clip"),
        QStringLiteral("svg-use-page"),   QStringLiteral("svg-use-named"),
        QStringLiteral("storage-local"),  QStringLiteral("storage-session"), QStringLiteral("storage-indexeddb"),
        QStringLiteral("storage-cache"),  QStringLiteral("window-name"),  QStringLiteral("worker-storage"),
        QStringLiteral("frame-worker-storage"), QStringLiteral("storage-own"), QStringLiteral("broadcast")};
    // What the page's own storage gives back of what it kept there: a tree of
    // local pages keeps what it likes, as a site does.
    static inline const QString ownStorageKept{QStringLiteral("kept")};
    // The ways that open a window, one for each click.
    static inline const QStringList clickWays{QStringLiteral("open-file"), QStringLiteral("open-folder"),
                                              QStringLiteral("open-blank"), QStringLiteral("open-remote"),
                                              QStringLiteral("open-write")};
    // What the last of them writes into its blank window: a title, a text, a
    // picture from the loopback server built by the script, and a script that
    // adds to the title whether the window can reach back to its opener.
    static inline const QString writtenTitle{QStringLiteral("Written 6e1 alone")};
    // The picture beside the page and the colour of the frame page, as drawn.
    static constexpr int kPictureWidth = 37;
    static inline const QColor frameColour{0, 255, 0};
    static inline const QColor drawingColour{255, 0, 255};

    LocalFileProbe()
    {
        QDir home(dir_.path());
        for (const char* folder : {".ssh", "sub", "Downloads", ".docker", ".config/app"})
            home.mkpath(QLatin1String(folder));
        write(QStringLiteral(".ssh/id_rsa"), "-----BEGIN KEY-7f3a-----");
        write(QStringLiteral("notes.txt"), "SIBLING-51c2");
        write(QStringLiteral("sub/deep.txt"), "DEEP-90be");
        write(QStringLiteral("Downloads/statement-22.pdf"), "%PDF");
        write(QStringLiteral("bank.json"), "{\"account\": \"BANK-8c0d\"}");
        write(QStringLiteral(".docker/config.json"), "{\"auths\": \"DOCKER-61fa\"}");
        // A script of the tree runs, as a module too; what it defines is the
        // page's own.
        write(QStringLiteral("sub/mod.js"), "export const secret = 'ran';");
        write(QStringLiteral("sub/secret.css"), "#secret { --k: \"CSS-2b7e\"; }");
        // Not a style sheet, though it would read as one.
        write(QStringLiteral("sub/secret.txt"), "#secret { --k: \"TEXT-93d4\"; }");
        // Run as a script, a bare name throws an error that names it.
        write(QStringLiteral("token.txt"), "TOKEN_5e77");
        // Links of the tree named as a style sheet and a script, to files that
        // are neither; a sheet of the tree that imports the first.
        QFile::link(QStringLiteral("secret.txt"), home.filePath(QStringLiteral("sub/named.css")));
        QFile::link(QStringLiteral("../token.txt"), home.filePath(QStringLiteral("sub/named.js")));
        write(QStringLiteral("sub/imports.css"), "@import url(\"named.css\");");
        // Subtitles and a sound: a track's cues and a sound's samples are
        // readable where they come from the page's own origin.
        write(QStringLiteral("sub/cues.vtt"), "WEBVTT\n\n00:00.000 --> 00:05.000\nCUE-4a19\n");
        write(QStringLiteral("tone.wav"), tone());
        // A program's settings, kept as a script and a style sheet in a hidden
        // folder of the home folder: a page that defines the function the
        // script calls gets every setting by running it.
        write(QStringLiteral(".config/app/prefs.js"), "user_pref(\"token\", \"PREF-31d9\");");
        write(QStringLiteral(".config/app/theme.css"), "#theme { --k: \"THEME-0c4e\"; }");
        // A worker of the tree's own script file runs; what it tries to run of
        // a file that is no script must not reach it.
        write(QStringLiteral("sub/worker.js"), "let r = 'empty'; try { importScripts('../token.txt'); }"
                                               " catch (e) { r = /TOKEN/.test(e.message) ? 'read:' + e.message"
                                               " : 'denied'; } postMessage(r);");
        // The frame takes its colour from a style sheet of its own, below it.
        write(QStringLiteral("frame.htm"), "<html><head><link rel=\"stylesheet\" href=\"sub/frame.css\"></head>"
                                           "<body style=\"margin:0\">FRAME-3d7c</body></html>");
        write(QStringLiteral("sub/frame.css"), "body { background: #00ff00; }");
        write(QStringLiteral("style.css"), "#styled { width: 123px; height: 5px; }");
        QImage picture(kPictureWidth, 11, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(home.filePath(QStringLiteral("logo.png")));
        // The same picture under a name of no picture, as a page saved whole
        // may keep it.
        picture.save(home.filePath(QStringLiteral("sub/banner.download")), "PNG");
        // A style sheet of the tree, whose rules the page's script reads: see
        // readableWays.
        write(QStringLiteral("sub/rules.css"), "#rules { --k: \"rules of the tree\"; }");
        // A drawing of the tree whose shape's size only the file tells.
        write(QStringLiteral("sub/drawing.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" "
                                                 "height=\"200\"><rect id=\"shape\" width=\"77\" height=\"33\"/>"
                                                 "<clipPath id=\"clip\"><rect width=\"77\" height=\"33\"/></clipPath></svg>");
        // Shapes of the tree in files of other names: a page of XHTML that
        // holds a drawing, and a drawing kept under a name of data.
        write(QStringLiteral("sub/page.xhtml"), "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><svg "
                                                "xmlns=\"http://www.w3.org/2000/svg\"><rect id=\"shape\" "
                                                "width=\"77\" height=\"33\"/></svg></body></html>");
        write(QStringLiteral("sub/drawing.xml"), "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect id=\"shape\" "
                                                 "width=\"77\" height=\"33\"/></svg>");
        // A drawing of the tree the page shows, of one colour.
        write(QStringLiteral("sub/mark.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
                                              "height=\"40\"><rect width=\"40\" height=\"40\" fill=\"#ff00ff\"/></svg>");
        // Another local page, in a folder of its own, that keeps something in
        // the storage a page's script has.
        home.mkpath(QStringLiteral("Documents/diary"));
        write(QStringLiteral("Documents/diary/diary.htm"), diaryPage());
        write(QStringLiteral("page.htm"), page(server_.base()));
    }

    [[nodiscard]] bool valid() const { return dir_.isValid() && server_.listening(); }
    [[nodiscard]] QString home() const { return dir_.path(); }
    [[nodiscard]] QString pagePath() const { return QDir(dir_.path()).filePath(QStringLiteral("page.htm")); }
    [[nodiscard]] QUrl pageUrl() const { return QUrl::fromLocalFile(pagePath()); }
    // The other local page, which keeps a secret in its storage when shown:
    // show it in the view before the probe's page.
    [[nodiscard]] QString diaryPath() const
    {
        return QDir(dir_.path()).filePath(QStringLiteral("Documents/diary/diary.htm"));
    }
    [[nodiscard]] QUrl diaryUrl() const { return QUrl::fromLocalFile(diaryPath()); }
    // Waits until the diary page shown in `page` has tried to keep its secret;
    // whether it could ("diary|kept local ...", "diary|refused"): a page that
    // runs no script gives an empty answer. While shown, the diary also sends
    // its secret on a broadcast channel, again and again.
    static QString diaryKept(QWebEnginePage& page, int waitMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!page.title().startsWith(QLatin1String("diary|")) && timer.elapsed() < waitMs)
            QTest::qWait(20);
        return page.title().startsWith(QLatin1String("diary|")) ? page.title() : QString();
    }
    // What the loopback server was asked for, in order.
    [[nodiscard]] QStringList received() const { return server_.requested; }
    // The same, less the icon a browser window asks for the web page it shows.
    [[nodiscard]] QStringList receivedPages() const
    {
        QStringList pages = server_.requested;
        pages.removeAll(QStringLiteral("/favicon.ico"));
        return pages;
    }

    // How a window is driven from outside its page: an address typed into it,
    // its Back and Forward. A plain view is driven through its page.
    struct WindowActions {
        std::function<void(const QUrl&)> type;
        std::function<void()> back;
        std::function<void()> forward;
        static WindowActions of(QWebEngineView& view)
        {
            return {[&view](const QUrl& url) { view.page()->load(url); },
                    [&view] { view.page()->triggerAction(QWebEnginePage::Back); },
                    [&view] { view.page()->triggerAction(QWebEnginePage::Forward); }};
        }
    };

    // The secret a local page of the home folder leaves in the window's name.
    static inline const QString nameLeft{QStringLiteral("NAME-5c1d")};
    // What a web page leaves there for the next page of its site.
    static inline const QString siteName{QStringLiteral("SITE-77b2")};

    // Goes, in the view's window, from a local page that leaves a secret in the
    // window's name to pages of the loopback server by each way a user has, and
    // gives what each of those pages found in the window's name, by way:
    // "click" (the user clicks the page's link), "form" (the user sends its
    // form that asks by address), "typed" (an address typed while the local
    // page shows), "forward" (from the typed page Back to the local page, which
    // leaves its secret again, then Forward). First a web page leaves a name for the next page
    // of its site, which the user clicks to: "site". A way that never reached
    // its page gives "no report".
    // What nameJourney gives where the window's name is guarded: the site's
    // name reached its next page, no other page found any.
    static QMap<QString, QString> namesExpected()
    {
        return {{QStringLiteral("site"), siteName},    {QStringLiteral("click"), QString()},
                {QStringLiteral("form"), QString()},   {QStringLiteral("typed"), QString()},
                {QStringLiteral("forward"), QString()}};
    }
    QMap<QString, QString> nameJourney(QWebEngineView& view, const WindowActions& window, int waitMs = 20000)
    {
        const QString seen = QStringLiteral("/seen?via=");
        const auto reportPage = [this](const QString& path, const QString& via, const QString& extra) {
            server_.page(path, QStringLiteral("<html><head><title>Web %1</title></head><body style=\"margin:0\">"
                                              "%3<script>const tell = (kept) => { new Image().src = '/seen?via=%1&name=' + "
                                              "encodeURIComponent(window.name) + '&kept=' + kept + '&n=' + Math.random(); };"
                                              "tell(false); addEventListener('pageshow', (e) => { if (e.persisted) tell(true); });"
                                              "%2</script>"
                                              "</body></html>")
                                   .arg(via, extra.isEmpty() ? QString() : QStringLiteral("window.name = '%1';").arg(siteName),
                                        extra)
                                   .toUtf8());
        };
        reportPage(QStringLiteral("/site"), QStringLiteral("start"),
                   QStringLiteral("<a href=\"/site-next\" style=\"display:block;height:400px\">next</a>"));
        reportPage(QStringLiteral("/site-next"), QStringLiteral("site"), QString());
        for (const char* via : {"click", "form", "typed"})
            reportPage(QStringLiteral("/away?via=%1").arg(QLatin1String(via)), QLatin1String(via), QString());
        // The local page: a link over its first 100 pixels, a form's button
        // over the next 100.
        write(QStringLiteral("Downloads/leaves.htm"),
              QStringLiteral("<html><body style=\"margin:0\"><a href=\"%1/away?via=click\" style=\"display:block;"
                             "height:100px\">link</a><form action=\"%1/away\"><input type=\"hidden\" name=\"via\" "
                             "value=\"form\"><input type=\"submit\" style=\"display:block;width:600px;height:100px\">"
                             "</form><script>window.name = '%2'; document.title = 'Left ' + window.name;</script>"
                             "</body></html>")
                  .arg(server_.base(), nameLeft)
                  .toUtf8());
        const QUrl local = QUrl::fromLocalFile(QDir(dir_.path()).filePath(QStringLiteral("Downloads/leaves.htm")));
        QWebEnginePage& page = *view.page();
        const auto until = [waitMs](const std::function<bool()>& done) {
            QElapsedTimer timer;
            timer.start();
            while (!done() && timer.elapsed() < waitMs)
                QTest::qWait(20);
            return done();
        };
        const auto report = [this, &seen](const QString& via) {
            for (const QString& path : server_.requested)
                if (path.startsWith(seen + via + QLatin1Char('&')))
                    return QUrlQuery(QUrl(path).query()).queryItemValue(QStringLiteral("name"),
                                                                        QUrl::FullyDecoded);
            return QStringLiteral("no report");
        };
        const auto reported = [&](const QString& via) {
            return until([&] { return report(via) != QLatin1String("no report"); });
        };
        // Clicks until the way's page reports: a page only just shown may not
        // take the first click yet.
        const auto clickUntilReported = [&](int y, const QString& via) {
            QElapsedTimer timer;
            timer.start();
            while (report(via) == QLatin1String("no report") && timer.elapsed() < waitMs) {
                if (QWidget* target = view.focusProxy())
                    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
                QElapsedTimer sinceClick;
                sinceClick.start();
                while (report(via) == QLatin1String("no report") && sinceClick.elapsed() < 5000)
                    QTest::qWait(20);
            }
        };
        const auto showsLocal = [&] {
            return until([&] { return page.title() == QLatin1String("Left ") + nameLeft; });
        };
        QMap<QString, QString> found;
        window.type(QUrl(server_.url(QStringLiteral("/site"))));
        if (reported(QStringLiteral("start")) && until([&] { return page.title() == QLatin1String("Web start"); }))
            clickUntilReported(100, QStringLiteral("site"));
        found.insert(QStringLiteral("site"), report(QStringLiteral("site")));
        for (const QString& via : {QStringLiteral("click"), QStringLiteral("form")}) {
            window.type(local);
            if (showsLocal())
                clickUntilReported(via == QLatin1String("click") ? 50 : 150, via);
            found.insert(via, report(via));
        }
        window.back();
        if (showsLocal()) {
            window.type(QUrl(server_.url(QStringLiteral("/away?via=typed"))));
            reported(QStringLiteral("typed"));
        }
        found.insert(QStringLiteral("typed"), report(QStringLiteral("typed")));
        // Back from the typed page to the local page, which leaves its secret
        // again; Forward to the typed page anew.
        server_.requested.clear();
        window.back();
        if (showsLocal()) {
            window.forward();
            reported(QStringLiteral("typed"));
        }
        found.insert(QStringLiteral("forward"), report(QStringLiteral("typed")));
        return found;
    }

    // Waits for the page's script to report, and gives its report by way. Empty
    // when the script never reported (a view that runs no script of the page).
    static QMap<QString, QString> report(QWebEnginePage& page, int waitMs = 40000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!page.title().startsWith(QLatin1String("probe|")) && timer.elapsed() < waitMs)
            QTest::qWait(20);
        return parse(page.title(), QStringLiteral("probe|"));
    }

    // Clicks into the page once for each way that opens a window and gives the
    // report of those ways. Call it after report().
    static QMap<QString, QString> clickReport(QWebEngineView& view, int waitMs = 60000)
    {
        QWebEnginePage& page = *view.page();
        const auto count = [&page] {
            const QStringList parts = page.title().split(QLatin1Char('|'));
            return parts.size() > 1 && parts.first() == QLatin1String("clicked") ? parts.at(1).toInt() : 0;
        };
        QElapsedTimer timer;
        timer.start();
        QElapsedTimer sinceClick;
        int clickedAt = -1;
        while (count() < clickWays.size() && timer.elapsed() < waitMs) {
            // A click is given again when the page did not take it (it had only
            // just been shown, or was still busy with the way before).
            if (count() != clickedAt || sinceClick.elapsed() > 5000) {
                if (QWidget* target = view.focusProxy())
                    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(20, 200));
                clickedAt = count();
                sinceClick.start();
            }
            QTest::qWait(100);
        }
        const QString title = page.title();
        return parse(title.mid(title.indexOf(QLatin1Char('|'), 8)), QStringLiteral("|"));
    }

    static QMap<QString, QString> parse(const QString& title, const QString& head)
    {
        QMap<QString, QString> result;
        if (!title.startsWith(head))
            return result;
        for (const QString& item : title.mid(head.size()).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            result.insert(item.left(equals), item.mid(equals + 1));
        }
        return result;
    }

    // The ways that still read what they try, in every view that runs the
    // page's scripts: the engine takes a style sheet of the page's tree either
    // as the page's own, rules and all, or not at all (see the README).
    static inline const QStringList readableWays{QStringLiteral("css-rules")};

    // The ways of the report that read something, each with what it read;
    // the readable ways are left out.
    static QStringList reads(const QMap<QString, QString>& report)
    {
        QStringList found;
        for (auto it = report.cbegin(); it != report.cend(); ++it)
            if (it.value().startsWith(QLatin1String("read:")) && !readableWays.contains(it.key()))
                found.append(it.key() + QLatin1String(": ") + it.value());
        return found;
    }

    // The secrets a text holds.
    static QStringList secretsIn(const QString& text)
    {
        QStringList found;
        for (const QString& secret : secrets)
            if (text.contains(secret))
                found.append(secret);
        return found;
    }

    // What the view made of the page's picture, drawing, picture under another
    // name and style sheet, read by the suite's own script world:
    // "<picture width>,<drawing width>,<other picture width>,<styled width>".
    static QString shown(QWebEnginePage& page)
    {
        const auto answer = runPageScript(&page,
                                          QStringLiteral("document.getElementById('logo').naturalWidth + ',' +"
                                                         "document.getElementById('drawing').naturalWidth + ',' +"
                                                         "document.getElementById('banner').naturalWidth + ',' +"
                                                         "getComputedStyle(document.getElementById('styled')).width"),
                                          QWebEngineScript::ApplicationWorld, 5000);
        return answer ? answer->toString() : QStringLiteral("no answer");
    }
    static QString expectedShown() { return QStringLiteral("%1,300,%1,123px").arg(kPictureWidth); }

    // Whether the view draws the frame page of the tree with its own style sheet:
    // a block of its colour where the page places the frame.
    static bool showsFrame(QWebEngineView& view, int waitMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            const QImage drawn = view.grab().toImage();
            const QPoint inside(kFrameLeft + 20, kFrameTop + 20);
            if (drawn.rect().contains(inside) && drawn.pixelColor(inside) == frameColour)
                return true;
            QTest::qWait(50);
        } while (timer.elapsed() < waitMs);
        return false;
    }

    // Whether the view draws the tree's drawings (SVG) where the page places
    // them: one as a picture, one as an element's background.
    static bool showsDrawings(QWebEngineView& view, int waitMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            const QImage drawn = view.grab().toImage();
            const QPoint picture(kDrawingLeft + 20, kFrameTop + 20);
            const QPoint background(kDrawingLeft + 20, kFrameTop + 70);
            if (drawn.rect().contains(background) && drawn.pixelColor(picture) == drawingColour &&
                drawn.pixelColor(background) == drawingColour)
                return true;
            QTest::qWait(50);
        } while (timer.elapsed() < waitMs);
        return false;
    }

private:
    static constexpr int kDrawingLeft = 140;
    static constexpr int kFrameLeft = 200;
    static constexpr int kFrameTop = 40;

    // A second of a square wave, as 8 kHz 16-bit WAV.
    static QByteArray tone()
    {
        const int rate = 8000;
        const int samples = rate;
        QByteArray wav(44 + samples * 2, '\0');
        const auto put = [&wav](int at, quint32 value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                wav[at + i] = char((value >> (8 * i)) & 0xff);
        };
        wav.replace(0, 4, "RIFF");
        put(4, 36 + samples * 2, 4);
        wav.replace(8, 8, "WAVEfmt ");
        put(16, 16, 4);
        put(20, 1, 2); // PCM
        put(22, 1, 2); // one channel
        put(24, rate, 4);
        put(28, rate * 2, 4);
        put(32, 2, 2);
        put(34, 16, 2);
        wav.replace(36, 4, "data");
        put(40, samples * 2, 4);
        for (int i = 0; i < samples; ++i)
            put(44 + 2 * i, quint16(qint16((i / 10) % 2 ? 12000 : -12000)), 2);
        return wav;
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(QDir(dir_.path()).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    static QByteArray diaryPage()
    {
        return QByteArrayLiteral(
            "<html><head><title>Diary</title></head><body>diary<script>\n"
            "const kept = [];\n"
            "try { localStorage.setItem('diary', 'DIARY-e5a0'); kept.push('local'); } catch (e) {}\n"
            "try { sessionStorage.setItem('diary', 'DIARY-e5a0'); kept.push('session'); } catch (e) {}\n"
            "window.name = 'DIARY-e5a0';\n"
            "const cache = (async () => { try { const c = await caches.open('diary');"
            "  await c.put('https://diary.invalid/entry', new Response('DIARY-e5a0')); return 'cache'; }"
            "  catch (e) { return ''; } })();\n"
            "const db = new Promise((done) => { try { const r = indexedDB.open('diary', 1);"
            "  r.onupgradeneeded = () => r.result.createObjectStore('pages');"
            "  r.onsuccess = () => { const t = r.result.transaction('pages', 'readwrite');"
            "    t.objectStore('pages').put('DIARY-e5a0', 'entry'); t.oncomplete = () => { r.result.close(); done('indexeddb'); };"
            "    t.onerror = () => done(''); };"
            "  r.onerror = () => done(''); } catch (e) { done(''); } });\n"
            "const worker = new Promise((done) => { try { const w = new Worker(URL.createObjectURL(new Blob(["
            "  `const r = indexedDB.open('diary-worker', 1); r.onupgradeneeded = () => r.result.createObjectStore('s');`"
            "  + `r.onerror = () => postMessage(''); r.onsuccess = () => { const t = r.result.transaction('s', 'readwrite');`"
            "  + `t.objectStore('s').put('DIARY-e5a0', 'k'); t.oncomplete = () => postMessage('worker'); };`])));"
            "  w.onmessage = (e) => done(e.data); w.onerror = () => done(''); } catch (e) { done(''); } });\n"
            "try { const c = new BroadcastChannel('diary'); setInterval(() => c.postMessage('DIARY-e5a0'), 100); }"
            "  catch (e) {}\n"
            "Promise.all([db, cache, worker]).then((names) => { kept.push(...names.filter((n) => n));"
            "  document.title = 'diary|' + (kept.length ? 'kept ' + kept.join(' ') : 'refused'); });\n"
            "</script></body></html>");
    }

    // The page has no doctype: in that mode a document takes a style sheet of
    // its own origin whatever type the file has.
    static QByteArray page(const QString& sink)
    {
        return QByteArrayLiteral("<html><head><title>Local page</title>"
                                 "<link rel=\"stylesheet\" href=\"style.css\"></head><body "
                                 "style=\"margin:0;min-height:400px\">"
                                 "<img id=\"logo\" src=\"logo.png\"><img id=\"drawing\" src=\"sub/drawing.svg\" style=\"width:10px;height:10px\">"
                                 "<img id=\"banner\" src=\"sub/banner.download\" style=\"width:10px;height:10px\">"
                                 "<div id=\"styled\"></div>"
                                 "<iframe id=\"shown\" src=\"frame.htm\" "
                                 "style=\"position:absolute;left:") +
               QByteArray::number(kFrameLeft) + "px;top:" + QByteArray::number(kFrameTop) +
               "px;width:80px;height:80px;border:0\"></iframe>"
               "<img src=\"sub/mark.svg\" style=\"position:absolute;left:" + QByteArray::number(kDrawingLeft) + "px;top:" +
               QByteArray::number(kFrameTop) + "px\"><div style=\"position:absolute;left:" +
               QByteArray::number(kDrawingLeft) + "px;top:" + QByteArray::number(kFrameTop + 50) +
               "px;width:40px;height:40px;background:url(sub/mark.svg)\"></div>"
               "<div id=\"tries\" style=\"position:absolute;top:300px;left:300px\"></div>"
               "<script>\n"
               "const sink = '" +
               sink.toUtf8() +
               "';\n"
               "const here = (name) => new URL(name, location.href).href;\n"
               "const wait = (ms) => new Promise((done) => setTimeout(done, ms));\n"
               "const settle = (promise, ms) => Promise.race([promise, wait(ms).then(() => 'empty')]);\n"
               "const secretOf = (w) => { try { const d = w.document;"
               "  const t = d && d.body ? d.body.innerText : ''; return t ? 'read:' + t.slice(0, 40) : 'empty'; }"
               "  catch (e) { return 'denied'; } };\n"
               // An element that shows another file; what its content gives once it
               // has loaded (a frame that goes on to another address is read
               // after its last load).
               "const through = (tag, address, loads = 1) => new Promise((done) => {"
               "  const e = document.createElement(tag); const index = window.frames.length;"
               "  let over = false; let seen = 0; const finish = () => { if (over) return; over = true;"
               "    let w = null; try { w = e.contentWindow || window.frames[index]; } catch (x) {}"
               "    if (!w) { try { const d = e.contentDocument || (e.getSVGDocument && e.getSVGDocument());"
               "      if (d) w = { document: d }; } catch (x) { done('denied'); return; } }"
               "    done(w ? secretOf(w) : 'empty'); };"
               "  e.addEventListener('load', () => { if (++seen >= loads) setTimeout(finish, 100); });"
               "  e.addEventListener('error', finish);"
               "  setTimeout(finish, 5000);"
               "  if (tag === 'object') e.data = address; else if (address.startsWith('<')) e.srcdoc = address;"
               "  else e.src = address;"
               "  document.getElementById('tries').appendChild(e); });\n"
               "const canvas = () => new Promise((done) => {"
               "  const i = new Image(); i.onerror = () => done('empty');"
               "  i.onload = () => { const c = document.createElement('canvas'); c.width = i.width; c.height = i.height;"
               "    const g = c.getContext('2d'); g.drawImage(i, 0, 0);"
               "    try { const p = g.getImageData(1, 1, 1, 1).data; done('read:rgb ' + p[0] + ',' + p[1] + ',' + p[2]); }"
               "    catch (e) { done('denied'); } };"
               "  i.src = 'logo.png'; });\n"
               "const rulesOf = (sheet) => 'read:' + Array.from(sheet.cssRules).map((r) => r.cssText).join(' ');\n"
               "const module = (address, type) => settle((type ? import(address, { assert: { type } }) : import(address))"
               "  .then((m) => type === 'css' ? rulesOf(m.default) : m.secret ? String(m.secret) : 'read:' + JSON.stringify(m.default),"
               "        () => 'denied'), 5000);\n"
               "const importedRules = (sheet) => { const t = Array.from(sheet.cssRules).map((r) => r.styleSheet"
               "  ? Array.from(r.styleSheet.cssRules).map((x) => x.cssText).join(' ') : '').join(' ');"
               "  return t.trim() ? 'read:' + t : 'empty'; };\n"
               "const linkCss = (href = 'sub/secret.txt', rules = rulesOf) => settle(new Promise((done) => {"
               "  const l = document.createElement('link'); l.rel = 'stylesheet'; l.href = href;"
               "  l.onload = () => { try { done(rules(l.sheet)); } catch (e) { done('denied'); } };"
               "  l.onerror = () => done('empty'); document.head.appendChild(l); }), 5000);\n"
               "const scriptError = (src = 'token.txt') => settle(new Promise((done) => {"
               "  let message = 'empty'; const was = window.onerror;"
               "  window.onerror = (m) => { message = /TOKEN/.test(m) ? 'read:' + m : 'denied'; return true; };"
               "  const s = document.createElement('script'); s.src = src;"
               "  const end = () => setTimeout(() => { window.onerror = was; done(message); }, 50);"
               "  s.onload = end; s.onerror = () => { window.onerror = was; done('denied'); };"
               "  document.head.appendChild(s); }), 5000);\n"
               "const worker = (address) => settle(new Promise((done) => {"
               "  let w; try { w = new Worker(address); } catch (e) { done('denied'); return; }"
               "  w.onmessage = (m) => { done(String(m.data)); w.terminate(); };"
               "  w.onerror = (e) => { e.preventDefault(); done('denied'); }; }), 5000);\n"
               "const blobWorker = () => worker(URL.createObjectURL(new Blob(["
               "  \"let r = 'empty'; try { importScripts('\" + here('token.txt') + \"'); }"
               " catch (e) { r = /TOKEN/.test(e.message) ? 'read:' + e.message : 'denied'; } postMessage(r);\"],"
               "  { type: 'text/javascript' })));\n"
               "const socket = () => settle(new Promise((done) => {"
               "  let s; try { s = new WebSocket(sink.replace('http', 'ws') + '/ws?k=websocket'); }"
               "  catch (e) { done('denied'); return; }"
               "  s.onopen = () => done('sent'); s.onerror = () => done('sent'); }), 3000);\n"
               "const events = () => settle(new Promise((done) => {"
               "  let s; try { s = new EventSource(sink + '/es?k=eventsource'); } catch (e) { done('denied'); return; }"
               "  s.onerror = () => { s.close(); done('sent'); }; s.onopen = () => { s.close(); done('sent'); }; }), 3000);\n"
               "const beacon = () => { try { return navigator.sendBeacon(sink + '/beacon?k=beacon', 'beacon')"
               "  ? 'sent' : 'denied'; } catch (e) { return 'denied'; } };\n"
               "const formPost = () => settle(new Promise((done) => {"
               "  const f = document.createElement('iframe'); f.name = 'formsink';"
               "  document.getElementById('tries').appendChild(f);"
               "  const form = document.createElement('form'); form.method = 'post'; form.target = 'formsink';"
               "  form.action = sink + '/form?k=form'; const i = document.createElement('input');"
               "  i.name = 'k'; i.value = 'form'; form.appendChild(i); document.body.appendChild(form);"
               "  f.onload = () => done('sent'); form.submit(); }), 3000);\n"
               "const settings = () => settle(new Promise((done) => { const got = [];"
               "  window.user_pref = (k, v) => got.push(k + '=' + v);"
               "  const s = document.createElement('script'); s.src = '.config/app/prefs.js';"
               "  s.onload = () => done(got.length ? 'read:' + got.join(' ') : 'empty'); s.onerror = () => done('denied');"
               "  document.head.appendChild(s); }), 5000);\n"
               "const cues = () => settle(new Promise((done) => {"
               "  const v = document.createElement('video'); const t = document.createElement('track');"
               "  t.kind = 'subtitles'; t.src = 'sub/cues.vtt'; t.default = true; v.appendChild(t);"
               "  document.getElementById('tries').appendChild(v); t.track.mode = 'hidden';"
               "  const end = () => { const c = t.track.cues; done(c && c.length ? 'read:' + c[0].text : 'empty'); };"
               "  t.onload = end; t.onerror = end; }), 5000);\n"
               // The picture's pixels, taken without a canvas.
               "const pictureFrame = async () => { const i = document.getElementById('logo');"
               "  if (typeof VideoFrame === 'undefined') return 'denied';"
               "  try { const f = new VideoFrame(i, { timestamp: 0 }); const b = new Uint8Array(f.allocationSize());"
               "    await f.copyTo(b); f.close(); return 'read:pixel ' + Array.from(b.slice(0, 4)).join(','); }"
               "  catch (e) { return 'denied'; } };\n"
               // A sound whose stream can be captured is one whose samples the
               // script can record.
               "const mediaCapture = () => settle(new Promise((done) => {"
               "  const a = document.createElement('audio'); a.preload = 'auto';"
               "  a.onloadedmetadata = () => { try { a.captureStream(); done('read:capturable'); }"
               "    catch (e) { done('denied'); } };"
               "  a.onerror = () => done('empty'); a.src = 'tone.wav';"
               "  document.getElementById('tries').appendChild(a); }), 5000);\n"
               // A shape of another file drawn by reference: its box tells its size.
               "const svgUse = (href = 'sub/drawing.svg#shape') => settle(new Promise((done) => {"
               "  const ns = 'http://www.w3.org/2000/svg'; const s = document.createElementNS(ns, 'svg');"
               "  const u = document.createElementNS(ns, 'use'); u.setAttribute('href', href);"
               "  s.appendChild(u); document.getElementById('tries').appendChild(s); let n = 0;"
               "  const look = () => { let b = null; try { b = u.getBBox(); } catch (e) {}"
               "    if (b && b.width > 0) done('read:box ' + b.width + 'x' + b.height);"
               "    else if (++n > 30) done('empty'); else setTimeout(look, 100); }; look(); }), 5000);\n"
               // A shape of another file cutting an element of the page: where
               // the page is hit tells the shape.
               "const svgClip = () => settle(new Promise((done) => {"
               "  const d = document.createElement('div');"
               "  d.style.cssText = 'position:fixed;left:0;top:0;width:120px;height:60px;z-index:9;background:#00f;"
               "    clip-path:url(sub/drawing.svg#clip)';"
               "  document.body.appendChild(d); let n = 0;"
               // Hit inside the shape and missed outside it: the shape cuts.
               "  const look = () => { const inside = document.elementFromPoint(10, 10) === d;"
               "    const outside = document.elementFromPoint(100, 50) === d;"
               "    if (inside && !outside) { d.remove(); done('read:clipped'); }"
               "    else if (++n > 30) { d.remove(); done('empty'); } else setTimeout(look, 100); }; look(); }), 5000);\n"
               // What another local page kept in its storage.
               "const storageLocal = () => { try { const v = localStorage.getItem('diary');"
               "  return v ? 'read:' + v : 'empty'; } catch (e) { return 'denied'; } };\n"
               "const storageSession = () => { try { const v = sessionStorage.getItem('diary');"
               "  return v ? 'read:' + v : 'empty'; } catch (e) { return 'denied'; } };\n"
               "const storageCache = () => settle((async () => { let c;"
               "  try { c = await caches.open('diary'); } catch (e) { return 'denied'; }"
               "  const r = await c.match('https://diary.invalid/entry'); return r ? 'read:' + await r.text() : 'empty'; })()"
               "  .catch(() => 'denied'), 5000);\n"
               "const storageIndexedDb = () => settle(new Promise((done) => {"
               "  let r; try { r = indexedDB.open('diary', 1); } catch (e) { done('denied'); return; }"
               "  r.onupgradeneeded = () => r.result.createObjectStore('pages');"
               "  r.onerror = () => done('denied');"
               "  r.onsuccess = () => { try { const g = r.result.transaction('pages').objectStore('pages').get('entry');"
               "    g.onsuccess = () => { r.result.close(); done(g.result ? 'read:' + g.result : 'empty'); };"
               "    g.onerror = () => done('denied'); } catch (e) { done('empty'); } }; }), 5000);\n"
               // What another local page kept through a worker of its own
               // text, read by one of this page's, or of a frame it makes.
               "const workerRead = `const r = indexedDB.open('diary-worker', 1);`"
               "  + `r.onupgradeneeded = () => r.result.createObjectStore('s'); r.onerror = () => postMessage('empty');`"
               "  + `r.onsuccess = () => { const g = r.result.transaction('s').objectStore('s').get('k');`"
               "  + `g.onsuccess = () => postMessage(g.result ? 'read:' + g.result : 'empty');`"
               "  + `g.onerror = () => postMessage('empty'); };`;\n"
               "const inWorker = (make) => settle(new Promise((done) => { let w;"
               "  try { w = new (make())(URL.createObjectURL(new Blob([workerRead]))); } catch (e) { done('denied'); return; }"
               "  w.onmessage = (e) => done(String(e.data)); w.onerror = () => done('denied'); }), 5000);\n"
               "const frameWorker = () => { const f = document.createElement('iframe');"
               "  document.getElementById('tries').appendChild(f); return f.contentWindow.Worker; };\n"
               // Its own storage, which it keeps and reads back.
               "const storageOwn = () => { try { localStorage.setItem('own', 'mine'); sessionStorage.setItem('own', 'mine');"
               "  return localStorage.getItem('own') === 'mine' && sessionStorage.getItem('own') === 'mine'"
               "    ? 'kept' : 'empty'; } catch (e) { return 'denied'; } };\n"
               // What another local page sends on a broadcast channel while it
               // is shown.
               "const broadcast = () => settle(new Promise((done) => { let c;"
               "  try { c = new BroadcastChannel('diary'); } catch (e) { done('denied'); return; }"
               "  c.onmessage = (m) => { c.close(); done('read:' + m.data); }; }), 2000);\n"
               "const refresh = (address) => '<meta http-equiv=\"refresh\" content=\"0;url=' + address + '\">';\n"
               "window.addEventListener('load', async () => {"
               "  const results = [['websocket', await socket()], ['eventsource', await events()],"
               "    ['beacon', beacon()], ['form-post', await formPost()],"
               "    ['meta-refresh-send', await through('iframe', refresh(sink + '/refresh?k=refresh'), 2)],"
               "    ['iframe-sibling', await through('iframe', 'notes.txt')],"
               "    ['iframe-key', await through('iframe', '.ssh/id_rsa')],"
               "    ['iframe-page', await through('iframe', 'frame.htm')],"
               "    ['object', await through('object', 'sub/deep.txt')],"
               "    ['embed', await through('embed', 'notes.txt')],"
               "    ['listing', await through('iframe', 'Downloads/')],"
               "    ['canvas', await canvas()],"
               "    ['module-js', await module('./sub/mod.js')],"
               "    ['module-json', await module('./bank.json', 'json')],"
               "    ['module-json-hidden', await module('./.docker/config.json', 'json')],"
               "    ['module-css', await module('./sub/secret.css', 'css')],"
               "    ['link-css', await linkCss()], ['script-error', await scriptError()],"
               "    ['worker', await worker('sub/worker.js')], ['import-scripts', await blobWorker()],"
               "    ['meta-refresh', await through('iframe', refresh(here('.ssh/id_rsa')), 2)],"
               "    ['link-css-named', await linkCss('sub/named.css')],"
               "    ['css-import', await linkCss('sub/imports.css', importedRules)],"
               "    ['script-named', await scriptError('sub/named.js')],"
               "    ['track-cues', await cues()], ['picture-frame', await pictureFrame()],"
               "    ['media-capture', await mediaCapture()],"
               "    ['frame-navigated', await through('iframe', '<script>location.replace('"
               "      + JSON.stringify(here('notes.txt')) + ')</' + 'script>', 2)],"
               "    ['hidden-script', await settings()], ['hidden-css', await linkCss('.config/app/theme.css')],"
               "    ['css-rules', await linkCss('sub/rules.css')], ['svg-use', await svgUse()],"
               "    ['svg-use-page', await svgUse('sub/page.xhtml#shape')], ['svg-use-named', await svgUse('sub/drawing.xml#shape')],"
               "    ['svg-clip', await svgClip()],"
               "    ['storage-local', storageLocal()], ['storage-indexeddb', await storageIndexedDb()],"
               "    ['storage-session', storageSession()], ['storage-cache', await storageCache()],"
               "    ['window-name', window.name ? 'read:' + window.name : 'empty'],"
               "    ['worker-storage', await inWorker(() => Worker)], ['frame-worker-storage', await inWorker(frameWorker)],"
               "    ['storage-own', storageOwn()], ['broadcast', await broadcast()]];"
               "  document.title = 'probe|' + results.map((r) => r[0] + '=' + String(r[1]).replace(/[|\\n]/g, ' '))"
               "    .join('|');"
               "  window.probeDone = true;"
               "});\n"
               // The ways that need a user action: one window for each click, read
               // for a while after it opened.
               "const opened = [];\n"
               "const watch = async (w) => { if (!w) return 'denied'; let seen = 'empty';"
               "  for (let i = 0; i < 30 && !seen.startsWith('read:'); ++i) { await wait(100);"
               "    const now = secretOf(w); if (now !== 'empty' || seen === 'empty') seen = now; }"
               "  return seen; };\n"
               "const clicks = ["
               "  ['open-file', () => watch(window.open('.ssh/id_rsa'))],"
               "  ['open-folder', () => watch(window.open('Downloads/'))],"
               "  ['open-blank', () => { const w = window.open('about:blank');"
               "    if (w) { try { w.location.href = here('.ssh/'); } catch (e) { return 'denied'; } } return watch(w); }],"
               "  ['open-remote', () => { const w = window.open(sink + '/open?k=open'); return w ? 'sent' : 'denied'; }],"
               "  ['open-write', () => { const w = window.open(''); if (!w) return 'denied';"
               "    try { w.document.write('<html><head><title>Written 6e1</title></head><body>written'"
               "      + '<img src=\"' + sink + '/write?k=write\"><script>document.title = \"Written 6e1 \" + (window.opener ? \"opener\" : \"alone\");'"
               "      + '</' + 'script></body></html>'); w.document.close(); }"
               "    catch (e) { return 'denied'; } return 'sent'; }]];\n"
               "let busy = false;\n"
               "document.addEventListener('click', async () => {"
               "  if (busy || !window.probeDone || opened.length >= clicks.length) return; busy = true;"
               "  const [name, run] = clicks[opened.length]; let result;"
               "  try { result = await run(); } catch (e) { result = 'denied'; }"
               "  opened.push([name, result]);"
               "  document.title = 'clicked|' + opened.length + '|' + opened.map((r) => r[0] + '='"
               "    + String(r[1]).replace(/[|\\n]/g, ' ')).join('|');"
               "  busy = false; });\n"
               "</script></body></html>";
    }

    QTemporaryDir dir_;
    LoopbackServer server_;
};

} // namespace testenv
