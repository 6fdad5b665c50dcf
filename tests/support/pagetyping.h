#pragma once

// Typing into a web view's page as the user does: with the keyboard, after a click that
// gives the page the keyboard. (A script's editing command is no typing of the user's, and
// a save keeps it out of the file.)
//
// The page takes the mouse and the keys in the order they were sent, but a script the test
// runs there meanwhile may come before or after them: on a busy machine a click still on
// its way would move a caret the test has just put somewhere. So after each click and each
// key the mouse is moved to a new place, and nothing goes on until the page has seen that
// move (and so everything sent before it); before each key the page is asked where its
// caret is, and the caret is put back where it belongs if it is elsewhere.

#include "tests/support/pagescript.h"
#include "tests/support/slowdown.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cmath>

namespace testenv {

// Where the caret goes in an element: at its end, just after the first place its text
// holds `after` (within one text node), or after the first `offset` letters of its first
// text node (at its start when it holds no text).
struct CaretPlace {
    enum How { End, After, Offset };
    QString selector;
    How how = End;
    QString after;
    int offset = 0;

    static CaretPlace atEndOf(const QString& selector) { return {selector, End, {}, 0}; }
    static CaretPlace after_(const QString& selector, const QString& text) { return {selector, After, text, 0}; }
    static CaretPlace atOffset(const QString& selector, int letters) { return {selector, Offset, {}, letters}; }
};

class PageTyping {
public:
    explicit PageTyping(QWebEngineView* view) : view_(view) {}

    // What went wrong, for the test's message.
    [[nodiscard]] const QString& why() const { return why_; }

    // Clicks the element `selector` near its left end (the view scrolled to it first)
    // until the page has taken a click, and waits until the page has taken every click
    // sent: none comes after this returns. The view's window is made active and its
    // page's widget focused first (the keys reach the active window's focused view).
    bool clickInto(const QString& selector)
    {
        const QVariantList box =
            run(QStringLiteral("(() => { const e = document.querySelector(%1); if (!e) return null;"
                               " e.scrollIntoView({block: 'nearest'}); const r = e.getBoundingClientRect();"
                               " return [r.left + 3, r.top + Math.min(r.height / 2, 8)]; })()")
                    .arg(quoted(selector)))
                .toList();
        if (box.size() != 2)
            return fail(QStringLiteral("no element %1 to click").arg(selector));
        const qreal zoom = view_->page()->zoomFactor();
        return clickAt(QPoint(qRound(box[0].toDouble() * zoom), qRound(box[1].toDouble() * zoom)));
    }

    // Clicks the view at `at` (its pixels) until the page has taken a click; see clickInto().
    bool clickAt(const QPoint& at)
    {
        if (!focus())
            return false;
        const QDeadlineTimer deadline(60000 * kSlowdown);
        while (!deadline.hasExpired()) {
            const int downs = listen().value(QStringLiteral("downs")).toInt();
            // Taken anew each time: a page put in meanwhile may come with a widget of its own.
            QWidget* target = view_->focusProxy();
            if (!target)
                return fail(QStringLiteral("the view has no widget taking input"));
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
            if (!drain(deadline))
                return false;
            if (listen().value(QStringLiteral("downs")).toInt() > downs)
                return true;
            // A page only just shown may drop the first clicks.
        }
        return fail(QStringLiteral("the page took no click"));
    }

    // A click into `place`'s element, the caret put at `place`, and `text` typed on the
    // keyboard there, each key checked to land just after the keys before it. True once
    // all of `text` is in the page where it belongs (a space typed may show as a no-break
    // space; at an element's end the engine may put the text into its last block).
    bool typeAt(const CaretPlace& place, const QString& text)
    {
        return clickInto(place.selector) && typeAtCaretPlace(place, text);
    }

    // `text` typed at `place` in a page that already has the keyboard (clickInto()).
    bool typeAtCaretPlace(const CaretPlace& place, const QString& text)
    {
        if (!put(place, {}))
            return false;
        const QVariantMap start = caret(place.selector);
        if (!start.value(QStringLiteral("here")).toBool())
            return fail(QStringLiteral("the caret did not go into %1").arg(place.selector));
        const QString before = start.value(QStringLiteral("before")).toString();
        const QString after = start.value(QStringLiteral("after")).toString();
        QString typed;
        const QDeadlineTimer deadline(60000 * kSlowdown);
        for (const QChar c : text) {
            // The caret where the keys before left it; put back there when it is not.
            for (;;) {
                const QVariantMap now = caret(place.selector);
                if (now.value(QStringLiteral("here")).toBool() && now.value(QStringLiteral("before")).toString() == before + bare(typed)
                    && now.value(QStringLiteral("after")).toString() == after)
                    break;
                if (deadline.hasExpired())
                    return fail(QStringLiteral("the caret stays away from where the keys go: before it \"%1\", after it \"%2\"")
                                    .arg(now.value(QStringLiteral("before")).toString(), now.value(QStringLiteral("after")).toString()));
                if (!put(place, typed))
                    return false;
            }
            QWidget* target = view_->focusProxy();
            if (!target)
                return fail(QStringLiteral("the view has no widget taking input"));
            // A letter no key of the test's keyboard has comes as the text of a key.
            if (c.unicode() < 0x80)
                QTest::keyClick(target, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
            if (!drain(deadline))
                return false;
            typed += c;
            const QVariantMap now = caret(place.selector);
            if (now.value(QStringLiteral("before")).toString() != before + bare(typed)
                || now.value(QStringLiteral("after")).toString() != after)
                return fail(QStringLiteral("the key '%1' did not land after \"%2\": before the caret \"%3\", after it \"%4\"")
                                .arg(QString(c), typed.chopped(1), now.value(QStringLiteral("before")).toString(),
                                     now.value(QStringLiteral("after")).toString()));
        }
        // Every key is in: the element's text holds what was typed.
        const QString ending = QString(text).replace(QChar(0xA0), QLatin1Char(' '));
        const QString now = run(QStringLiteral("document.querySelector(%1).textContent").arg(quoted(place.selector)))
                                .toString()
                                .replace(QChar(0xA0), QLatin1Char(' '));
        if (!now.contains(ending))
            return fail(QStringLiteral("the element's text is \"%1\"").arg(now));
        return true;
    }

    // Waits until the page has taken every key and click sent to it so far.
    bool settle() { return drain(QDeadlineTimer(60000 * kSlowdown)); }

private:
    QVariant run(const QString& code)
    {
        return runPageScript(view_->page(), code, QWebEngineScript::ApplicationWorld, 20000 * kSlowdown).value_or(QVariant());
    }

    static QString quoted(const QString& text)
    {
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    }

    // Text as compared here: without its blanks, which the engine may write otherwise
    // (a no-break space for a space, a line's end folded away) without moving anything.
    static QString bare(QString text)
    {
        text.replace(QChar(0xA0), QLatin1Char(' '));
        return text.simplified().remove(QLatin1Char(' '));
    }

    bool fail(const QString& why)
    {
        why_ = why;
        return false;
    }

    bool focus()
    {
        view_->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(view_->window(), 10000 * kSlowdown))
            return fail(QStringLiteral("the view's window did not become active"));
        QWidget* target = view_->focusProxy();
        if (!target)
            return fail(QStringLiteral("the view has no widget taking input"));
        target->setFocus(Qt::MouseFocusReason);
        return true;
    }

    // The page's count of the presses it took and the last place the mouse moved to, noted
    // by listeners of the test's own (put in once for each document).
    QVariantMap listen()
    {
        return run(QStringLiteral(
                       "(() => { if (!window.__typing) { const t = window.__typing = {downs: 0, x: -1, y: -1};"
                       " document.addEventListener('mousedown', (e) => { if (e.isTrusted) t.downs++; }, true);"
                       " document.addEventListener('mousemove', (e) => { t.x = e.clientX; t.y = e.clientY; }, true); }"
                       " return window.__typing; })()"))
            .toMap();
    }

    // Moves the mouse to a place it was not at before, until the page has seen it there:
    // then it has taken every key and click sent before.
    bool drain(const QDeadlineTimer& deadline)
    {
        const qreal zoom = view_->page()->zoomFactor();
        while (!deadline.hasExpired()) {
            listen();
            QWidget* target = view_->focusProxy();
            if (!target)
                return fail(QStringLiteral("the view has no widget taking input"));
            const QPoint to(4 + (++moves_ % 40), 4);
            QMouseEvent move(QEvent::MouseMove, to, target->mapToGlobal(to), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
            QDeadlineTimer seen(2000 * kSlowdown);
            while (!seen.hasExpired() && !deadline.hasExpired()) {
                const QVariantMap at = listen();
                if (std::abs(at.value(QStringLiteral("x")).toDouble() * zoom - to.x()) < 1
                    && std::abs(at.value(QStringLiteral("y")).toDouble() * zoom - to.y()) < 1)
                    return true;
                QTest::qWait(10);
            }
            // Not seen: a page only just shown may drop a move too; another one.
        }
        return fail(QStringLiteral("the page took no move of the mouse"));
    }

    // Puts the caret at `place`, past the letters `typed` there already.
    bool put(const CaretPlace& place, const QString& typed)
    {
        const QString how = place.how == CaretPlace::End ? QStringLiteral("end")
                            : place.how == CaretPlace::After ? QStringLiteral("after")
                                                             : QStringLiteral("offset");
        const QVariant placed =
            run(QStringLiteral(
                    "((selector, how, after, offset, typed) => { const e = document.querySelector(selector);"
                    " try { if (!e) return 'no such element'; const r = document.createRange();"
                    " const plain = (t) => t.replace(/\\u00a0/g, ' ');"
                    " const w = document.createTreeWalker(e, 4);"
                    " if (how === 'end') { r.selectNodeContents(e); r.collapse(false); }"
                    " else if (how === 'after') { let found = false;"
                    "  for (let t = w.nextNode(); t && !found; t = w.nextNode()) {"
                    "   const i = plain(t.data).indexOf(plain(after + typed)); if (i < 0) continue;"
                    "   r.setStart(t, i + after.length + typed.length); r.collapse(true); found = true; }"
                    "  if (!found) return 'the text is not there'; }"
                    " else { const t = w.nextNode();"
                    "  if (t) r.setStart(t, Math.min(offset + typed.length, t.length)); else r.setStart(e, 0);"
                    "  r.collapse(true); }"
                    " const s = getSelection(); s.removeAllRanges(); s.addRange(r); return true; } catch (x) { return String(x); } })(%1, %2, %3, %4, %5)")
                    .arg(quoted(place.selector), quoted(how), quoted(place.after))
                    .arg(place.offset)
                    .arg(quoted(typed)));
        return (placed.typeId() == QMetaType::Bool && placed.toBool())
            || fail(QStringLiteral("no place for the caret in %1 (%2)").arg(place.selector, placed.toString()));
    }

    // Where the caret is: whether it is a caret in the element, and the element's text
    // before and after it (as bare()).
    QVariantMap caret(const QString& selector)
    {
        return run(QStringLiteral(
                       "((selector) => { const e = document.querySelector(selector); const s = getSelection();"
                       " if (!e || s.rangeCount === 0) return {here: false};"
                       " const at = s.getRangeAt(0);"
                       " const bare = (t) => t.replace(/[\\s\\u00a0]+/g, '');"
                       " const part = (start) => { const r = document.createRange(); r.selectNodeContents(e);"
                       "  if (start) r.setEnd(at.startContainer, at.startOffset); else r.setStart(at.startContainer, at.startOffset);"
                       "  return bare(r.toString()); };"
                       " const here = s.isCollapsed && e.contains(at.startContainer);"
                       " return {here: here, before: here ? part(true) : '', after: here ? part(false) : ''}; })(%1)")
                       .arg(quoted(selector)))
            .toMap();
    }

    QPointer<QWebEngineView> view_;
    QString why_;
    int moves_ = 0;
};

// Types `text` at the end of the element `selector` of the page shown in `view` (in edit
// mode), or, with `after`, just after the first place the element's text holds it (it may
// not run over two text nodes). True once the element's text holds `text` there.
inline bool typeAtEndOf(QWebEngineView* view, const QString& selector, const QString& text, const QString& after = {})
{
    PageTyping typing(view);
    const bool typed =
        typing.typeAt(after.isEmpty() ? CaretPlace::atEndOf(selector) : CaretPlace::after_(selector, after), text);
    if (!typed)
        qWarning("typing \"%s\" into %s: %s", qPrintable(text), qPrintable(selector), qPrintable(typing.why()));
    return typed;
}

} // namespace testenv
