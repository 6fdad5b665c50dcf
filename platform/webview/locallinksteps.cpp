#include "platform/webview/locallinksteps.h"

#include "platform/webview/localframes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWebEnginePage>

namespace platform::LocalLinkSteps {

namespace {

// Heard first, at the window as the event comes down to its target, before any
// listener of the page; an activation elsewhere than on a link forgets the one
// before it. A link of a drawing names its address in an attribute of its own.
const char kRecord[] = R"js((() => {
  if (location.protocol !== 'file:' && location.protocol !== 'LOCAL-SCHEME:')
    return;
  const leadsTo = (link) => {
    const named = typeof link.href === 'string' ? link.href
                                                : link.getAttribute('href') || link.getAttribute('xlink:href');
    try { return new URL(named, link.baseURI).href; } catch (e) { return null; }
  };
  const note = (event) => {
    if (!event.isTrusted)
      return;
    const link = event.composedPath().find((node) => node instanceof Element &&
      ['a', 'area'].includes(node.localName) && (node.hasAttribute('href') || node.hasAttribute('xlink:href')));
    window.velmoraLinkStep = link ? leadsTo(link) : null;
  };
  for (const name of ['click', 'auxclick', 'contextmenu'])
    addEventListener(name, note, true);
})();)js";

// Asked with the address (as JSON) by the window about to go there.
const char kTake[] = "((to) => { if (window.velmoraLinkStep !== to) return false; window.velmoraLinkStep = null; "
                     "return true; })(%1)";

// Heard last, as the click comes back up to the window, so that a link the
// page's own script handles (and stops) is left to it; only a click that would
// follow the link is taken. The word goes to the program by the console of the
// suite's own world, which no script of the page reaches.
const char kFrameLink[] = R"js((() => {
  const local = (address) => /^(file|LOCAL-SCHEME):/i.test(String(address));
  const ancestors = location.ancestorOrigins ? Array.from(location.ancestorOrigins) : [];
  if (window === window.top || !ancestors.some(local))
    return;
  const say = console.log.bind(console);
  addEventListener('click', (event) => {
    if (!event.isTrusted || event.defaultPrevented || event.button !== 0)
      return;
    const link = event.composedPath().find((node) => node instanceof Element &&
      ['a', 'area'].includes(node.localName) && (node.hasAttribute('href') || node.hasAttribute('xlink:href')));
    if (!link)
      return;
    const named = typeof link.href === 'string' ? link.href
                                                : link.getAttribute('href') || link.getAttribute('xlink:href');
    let to = null;
    try { to = new URL(named, link.baseURI); } catch (e) { return; }
    if (!/^(https?|ftp):$/.test(to.protocol))
      return;
    event.preventDefault();
    say('WORD ' + to.href);
  });
})();)js";

// The word the frames' script starts its message with: made anew each time
// the program starts, and said only in the suite's own script world.
const QString& frameWord()
{
    static const QString word = QStringLiteral("velmora-frame-link-") + QUuid::createUuid().toString(QUuid::Id128);
    return word;
}

} // namespace

QString frameLinkScript()
{
    return QString::fromLatin1(kFrameLink).replace(QLatin1String("WORD"), frameWord());
}

bool pageMessage(QWebEnginePage& page, const QString& message)
{
    const QString prefix = frameWord() + QLatin1Char(' ');
    if (!message.startsWith(prefix))
        return false;
    const QUrl to(message.mid(prefix.size()), QUrl::StrictMode);
    const QString scheme = to.scheme();
    if (!to.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                          scheme != QLatin1String("ftp")))
        return true;
    // Only a frame of the local page the window shows: by the time the word
    // comes, the window may have gone elsewhere.
    if (!LocalFrames::shownUrl(page).isLocalFile())
        return true;
    QPointer<QWebEnginePage> target(&page);
    QTimer::singleShot(0, &page, [target, to] {
        if (target && LocalFrames::shownUrl(*target).isLocalFile())
            target->load(to);
    });
    return true;
}

const char* recordScript()
{
    return kRecord;
}

QString takeScript(const QUrl& to)
{
    const QJsonArray address{to.toString(QUrl::FullyEncoded)};
    return QString::fromLatin1(kTake).arg(
        QString::fromUtf8(QJsonDocument(address).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
}

} // namespace platform::LocalLinkSteps
