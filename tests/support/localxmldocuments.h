#pragma once

// Local documents the engine reads as XML (a drawing, SVG; a file of XML; a
// page of XHTML written without a head), each of whose scripts tries to keep
// something in the databases every local page shares, through a worker of a
// text it wrote: its own, one of a blank frame it makes and one of a frame of
// its own text. A drawing in another folder reads through its own worker what
// they kept.

#include "tests/support/pagescript.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace testenv {

class LocalXmlDocuments {
public:
    // The documents, by file name.
    static QStringList names()
    {
        return {QStringLiteral("drawing.svg"), QStringLiteral("data.xml"), QStringLiteral("headless.xhtml")};
    }
    // What a document's script reports when none of its workers could be made.
    static QString allDenied() { return QStringLiteral("own=denied blank=denied srcdoc=denied"); }
    // The colour the drawing fills its 100 x 100 pixels with.
    static inline const QColor drawingColour{255, 0, 255};

    LocalXmlDocuments()
    {
        QDir home(dir_.path());
        home.mkpath(QStringLiteral("writer"));
        home.mkpath(QStringLiteral("reader"));
        const QString common = QStringLiteral(
            "const XHTML = 'http://www.w3.org/1999/xhtml';\n"
            "const inWorker = (W, job) => new Promise((done) => { let w;"
            "  try { w = new W(URL.createObjectURL(new Blob(["
            "    `const r = indexedDB.open('drawn', 1); r.onupgradeneeded = () => r.result.createObjectStore('s');`"
            "    + `r.onerror = () => postMessage('denied'); r.onsuccess = () => { ${job} };`]))); }"
            "  catch (e) { done('denied'); return; }"
            "  w.onmessage = (e) => done(String(e.data)); w.onerror = (e) => { e.preventDefault(); done('denied'); };"
            "  setTimeout(() => done('no answer'), 5000); });\n"
            "const frame = (srcdoc) => new Promise((done) => {"
            "  const f = document.createElementNS(XHTML, 'iframe');"
            "  if (srcdoc) { f.setAttribute('srcdoc', '<p>own text</p>'); f.onload = () => done(f.contentWindow); }"
            "  const fo = document.createElementNS('http://www.w3.org/2000/svg', 'foreignObject');"
            "  fo.appendChild(f); document.documentElement.appendChild(fo);"
            "  if (!srcdoc) done(f.contentWindow); });\n");
        const QString writer = common + QStringLiteral(
            "const keep = (key) => `const t = r.result.transaction('s', 'readwrite');"
            " t.objectStore('s').put('DRAWN-${key}', '${key}'); t.oncomplete = () => postMessage('kept');`;\n"
            "(async () => { const kept = [];"
            "  kept.push('own=' + await inWorker(Worker, keep('own')));"
            "  kept.push('blank=' + await inWorker((await frame(false)).Worker, keep('blank')));"
            "  kept.push('srcdoc=' + await inWorker((await frame(true)).Worker, keep('srcdoc')));"
            "  window.report = kept.join(' '); })();");
        const QString reader = common + QStringLiteral(
            "const read = `const g = r.result.transaction('s').objectStore('s').getAll();"
            " g.onsuccess = () => postMessage(g.result.length ? g.result.join(',') : 'empty');"
            " g.onerror = () => postMessage('empty');`;\n"
            "inWorker(Worker, read).then((v) => { window.report = v; });");
        const auto cdata = [](const QString& code) { return QStringLiteral("<![CDATA[\n%1\n]]>").arg(code); };
        write(QStringLiteral("writer/drawing.svg"),
              QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                             "<rect width=\"100\" height=\"100\" fill=\"#ff00ff\"/><script>%1</script></svg>")
                  .arg(cdata(writer)));
        write(QStringLiteral("writer/data.xml"),
              QStringLiteral("<data><script xmlns=\"http://www.w3.org/1999/xhtml\">%1</script></data>").arg(cdata(writer)));
        write(QStringLiteral("writer/headless.xhtml"),
              QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><script>%1</script></body></html>")
                  .arg(cdata(writer)));
        write(QStringLiteral("reader/reader.svg"),
              QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><script>%1</script></svg>").arg(cdata(reader)));
    }

    [[nodiscard]] bool valid() const { return dir_.isValid(); }
    [[nodiscard]] QUrl url(const QString& name) const
    {
        return QUrl::fromLocalFile(QDir(dir_.path()).filePath(QStringLiteral("writer/") + name));
    }

    // What the document's script reported of its workers: empty when no report
    // came within the tries (a document that runs no script never reports).
    static QString tried(QWebEnginePage& page, int tries = 40)
    {
        QString report;
        for (int i = 0; i < tries && report.isEmpty(); ++i) {
            const auto answer =
                runPageScript(&page, QStringLiteral("window.report || ''"), QWebEngineScript::MainWorld, 5000);
            report = answer ? answer->toString() : QString();
            if (report.isEmpty())
                QTest::qWait(50);
        }
        return report;
    }

    // What the reader finds in the profile's shared databases ("empty" when
    // nothing), shown in a page of the profile that leaves its scripts on.
    QString kept(QWebEngineProfile& profile) const
    {
        QWebEnginePage other(&profile);
        QSignalSpy loaded(&other, &QWebEnginePage::loadFinished);
        other.load(QUrl::fromLocalFile(QDir(dir_.path()).filePath(QStringLiteral("reader/reader.svg"))));
        if (!loaded.wait(20000))
            return QStringLiteral("reader not shown");
        const QString found = tried(other, 200);
        return found.isEmpty() ? QStringLiteral("no answer") : found;
    }

    // Whether the view shows the drawing's colour.
    static bool showsDrawing(QWebEngineView& view, int tries = 200)
    {
        for (int i = 0; i < tries; ++i) {
            if (view.grab().toImage().pixelColor(50, 50) == drawingColour)
                return true;
            QTest::qWait(50);
        }
        return false;
    }

private:
    void write(const QString& name, const QString& text)
    {
        QFile f(QDir(dir_.path()).filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }

    QTemporaryDir dir_;
};

} // namespace testenv
