#pragma once

// Typing into a browser window's page as the user does: with the keyboard,
// after a click that gives the page the keyboard. (A script's editing command
// is no typing of the user's, and a save keeps it out of the file.)

#include "tests/support/pagescript.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace testenv {

// Types `text` at the end of the element `selector` of the page shown in
// `view` (in edit mode): a click on the element, the caret at its end, the
// keys. True once the element's text holds `text` (a space typed may show as a
// no-break space; the engine may put the text into the element's last block).
// With `after`, the caret goes just after the first place the element's text holds it
// instead (it may not run over two text nodes).
inline bool typeAtEndOf(QWebEngineView* view, const QString& selector, const QString& text, const QString& after = {})
{
    QWebEnginePage* page = view->page();
    const auto run = [page](const QString& code) {
        return runPageScript(page, code, QWebEngineScript::ApplicationWorld, 20000).value_or(QVariant());
    };
    const QVariantList box = run(QStringLiteral("(() => { const e = document.querySelector('%1'); if (!e) return null;"
                                                " const r = e.getBoundingClientRect();"
                                                " return [r.left + 3, r.top + Math.min(r.height / 2, 8)]; })()")
                                     .arg(selector))
                                 .toList();
    QWidget* target = view->focusProxy();
    if (box.size() != 2 || !target)
        return false;
    // The keys reach the page of the active window's focused view.
    view->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(view->window(), 10000))
        return false;
    target->setFocus(Qt::MouseFocusReason);
    const qreal zoom = page->zoomFactor();
    // The click's caret comes in the element once the page has taken the click;
    // only then is the caret put at the element's end (a click taken later would
    // move it back).
    run(QStringLiteral("getSelection().removeAllRanges(); true"));
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
                      QPoint(qRound(box[0].toDouble() * zoom), qRound(box[1].toDouble() * zoom)));
    QElapsedTimer clicked;
    clicked.start();
    while (!run(QStringLiteral("(() => { const s = getSelection(); return s.rangeCount > 0 &&"
                               " document.querySelector('%1').contains(s.anchorNode); })()")
                    .arg(selector))
                .toBool()) {
        if (clicked.elapsed() > 20000)
            return false;
        QTest::qWait(20);
    }
    if (after.isEmpty()) {
        run(QStringLiteral("(() => { const r = document.createRange(); r.selectNodeContents(document.querySelector('%1'));"
                           " r.collapse(false); getSelection().removeAllRanges(); getSelection().addRange(r); return true; })()")
                .arg(selector));
    } else {
        const bool placed =
            run(QStringLiteral("((at) => { const w = document.createTreeWalker(document.querySelector('%1'), 4);"
                               " for (let t = w.nextNode(); t; t = w.nextNode()) { const i = t.data.indexOf(at);"
                               " if (i < 0) continue; const r = document.createRange(); r.setStart(t, i + at.length);"
                               " getSelection().removeAllRanges(); getSelection().addRange(r); return true; }"
                               " return false; })(%2)")
                    .arg(selector, QString::fromUtf8(QJsonDocument(QJsonArray{after}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)))
                .toBool();
        if (!placed)
            return false;
    }
    for (const QChar c : text) {
        // A letter no key of the test's keyboard has comes as the text of a key.
        if (c.unicode() < 0x80)
            QTest::keyClick(target, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    const QString ending = QString(text).replace(QChar(0xA0), QLatin1Char(' '));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        const QString now = run(QStringLiteral("document.querySelector('%1').textContent").arg(selector))
                                .toString()
                                .replace(QChar(0xA0), QLatin1Char(' '));
        if (now.contains(ending))
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace testenv
