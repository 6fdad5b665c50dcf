#include "platform/webview/locallinksteps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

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

} // namespace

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
