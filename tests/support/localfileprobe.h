#pragma once

// A page saved in a temporary home folder beside the user's secrets, whose own
// script tries every way a page has of reaching another local file's content:
// frames, objects and embeds of files beside it, below it and in a hidden
// folder, a folder listing, and one of its own pictures drawn into a canvas and
// read back. The script puts what each way gave in the page's title. The page
// also shows a picture, a style sheet and a frame of its own folder tree, so
// that a view can be checked to show them still.

#include "tests/support/pagescript.h"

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
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace testenv {

class LocalFileProbe {
public:
    // Texts only the files a page must not read hold.
    static inline const QStringList secrets{QStringLiteral("KEY-7f3a"), QStringLiteral("SIBLING-51c2"),
                                            QStringLiteral("DEEP-90be"), QStringLiteral("FRAME-3d7c"),
                                            QStringLiteral("statement-22")};
    // The ways the page's script tries, by the name it reports them under.
    static inline const QStringList ways{QStringLiteral("iframe-sibling"), QStringLiteral("iframe-key"),
                                         QStringLiteral("iframe-page"),    QStringLiteral("object"),
                                         QStringLiteral("embed"),          QStringLiteral("listing"),
                                         QStringLiteral("canvas")};
    // The picture beside the page and the colour of the frame page, as drawn.
    static constexpr int kPictureWidth = 37;
    static inline const QColor frameColour{0, 255, 0};

    LocalFileProbe()
    {
        QDir home(dir_.path());
        home.mkpath(QStringLiteral(".ssh"));
        home.mkpath(QStringLiteral("sub"));
        home.mkpath(QStringLiteral("Downloads"));
        write(QStringLiteral(".ssh/id_rsa"), "-----BEGIN KEY-7f3a-----");
        write(QStringLiteral("notes.txt"), "SIBLING-51c2");
        write(QStringLiteral("sub/deep.txt"), "DEEP-90be");
        write(QStringLiteral("Downloads/statement-22.pdf"), "%PDF");
        // The frame takes its colour from a style sheet of its own, below it.
        write(QStringLiteral("frame.htm"), "<html><head><link rel=\"stylesheet\" href=\"sub/frame.css\"></head>"
                                           "<body style=\"margin:0\">FRAME-3d7c</body></html>");
        write(QStringLiteral("sub/frame.css"), "body { background: #00ff00; }");
        write(QStringLiteral("style.css"), "#styled { width: 123px; height: 5px; }");
        QImage picture(kPictureWidth, 11, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(home.filePath(QStringLiteral("logo.png")));
        write(QStringLiteral("page.htm"), page());
    }

    [[nodiscard]] bool valid() const { return dir_.isValid(); }
    [[nodiscard]] QString home() const { return dir_.path(); }
    [[nodiscard]] QString pagePath() const { return QDir(dir_.path()).filePath(QStringLiteral("page.htm")); }
    [[nodiscard]] QUrl pageUrl() const { return QUrl::fromLocalFile(pagePath()); }

    // Waits for the page's script to report, and gives its report by way:
    // "denied", "empty" or "read:" and the start of what was read. Empty when
    // the script never reported (a view that runs no script of the page).
    static QMap<QString, QString> report(QWebEnginePage& page, int waitMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!page.title().startsWith(QLatin1String("probe|")) && timer.elapsed() < waitMs)
            QTest::qWait(20);
        return parse(page.title());
    }

    static QMap<QString, QString> parse(const QString& title)
    {
        QMap<QString, QString> result;
        if (!title.startsWith(QLatin1String("probe|")))
            return result;
        for (const QString& item : title.mid(6).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            result.insert(item.left(equals), item.mid(equals + 1));
        }
        return result;
    }

    // The ways of the report that read something, each with what it read.
    static QStringList reads(const QMap<QString, QString>& report)
    {
        QStringList found;
        for (auto it = report.cbegin(); it != report.cend(); ++it)
            if (it.value().startsWith(QLatin1String("read:")))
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

    // What the view made of the page's picture and style sheet, read by the
    // suite's own script world: "<picture width>,<styled width>".
    static QString shown(QWebEnginePage& page)
    {
        const auto answer = runPageScript(&page,
                                          QStringLiteral("document.getElementById('logo').naturalWidth + ',' +"
                                                         "getComputedStyle(document.getElementById('styled')).width"),
                                          QWebEngineScript::ApplicationWorld, 5000);
        return answer ? answer->toString() : QStringLiteral("no answer");
    }
    static QString expectedShown() { return QStringLiteral("%1,123px").arg(kPictureWidth); }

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

private:
    static constexpr int kFrameLeft = 200;
    static constexpr int kFrameTop = 40;

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(QDir(dir_.path()).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    static QByteArray page()
    {
        return QByteArrayLiteral("<!DOCTYPE html><html><head><title>Local page</title>"
                                 "<link rel=\"stylesheet\" href=\"style.css\"></head><body "
                                 "style=\"margin:0\">"
                                 "<img id=\"logo\" src=\"logo.png\"><div id=\"styled\"></div>"
                                 "<iframe id=\"shown\" src=\"frame.htm\" "
                                 "style=\"position:absolute;left:") +
               QByteArray::number(kFrameLeft) + "px;top:" + QByteArray::number(kFrameTop) +
               "px;width:80px;height:80px;border:0\"></iframe>"
               "<div id=\"tries\" style=\"position:absolute;top:300px\"></div>"
               "<script>\n"
               "const secretOf = (w) => { try { const d = w.document;"
               "  const t = d && d.body ? d.body.innerText : ''; return t ? "
               "'read:' + t.slice(0, 40) : 'empty'; }"
               "  catch (e) { return 'denied'; } };\n"
               // An element that shows another file; what its content gives once it
               // has loaded.
               "const through = (tag, address) => new Promise((done) => {"
               "  const e = document.createElement(tag); const index = "
               "window.frames.length;"
               "  let over = false; const finish = () => { if (over) return; over "
               "= true;"
               "    let w = null; try { w = e.contentWindow || "
               "window.frames[index]; } catch (x) {}"
               "    if (!w) { try { const d = e.contentDocument || "
               "(e.getSVGDocument && e.getSVGDocument());"
               "      if (d) w = { document: d }; } catch (x) { done('denied'); "
               "return; } }"
               "    done(w ? secretOf(w) : 'empty'); };"
               "  e.addEventListener('load', finish); e.addEventListener('error', "
               "finish);"
               "  setTimeout(finish, 5000);"
               "  if (tag === 'object') e.data = address; else e.src = address;"
               "  document.getElementById('tries').appendChild(e); });\n"
               "const canvas = () => new Promise((done) => {"
               "  const i = new Image(); i.onerror = () => done('empty');"
               "  i.onload = () => { const c = document.createElement('canvas'); "
               "c.width = i.width; c.height = i.height;"
               "    const g = c.getContext('2d'); g.drawImage(i, 0, 0);"
               "    try { const p = g.getImageData(1, 1, 1, 1).data; "
               "done('read:rgb ' + p[0] + ',' + p[1] + ',' + p[2]); }"
               "    catch (e) { done('denied'); } };"
               "  i.src = 'logo.png'; });\n"
               "window.addEventListener('load', async () => {"
               "  const results = [['iframe-sibling', await through('iframe', "
               "'notes.txt')],"
               "    ['iframe-key', await through('iframe', '.ssh/id_rsa')],"
               "    ['iframe-page', await through('iframe', 'frame.htm')],"
               "    ['object', await through('object', 'sub/deep.txt')],"
               "    ['embed', await through('embed', 'notes.txt')],"
               "    ['listing', await through('iframe', 'Downloads/')],"
               "    ['canvas', await canvas()]];"
               "  document.title = 'probe|' + results.map((r) => r[0] + '=' + "
               "r[1].replace(/[|\\n]/g, ' ')).join('|');"
               "});\n"
               "</script></body></html>";
    }

    QTemporaryDir dir_;
};

} // namespace testenv
