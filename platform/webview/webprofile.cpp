#include "platform/webview/webprofile.h"

#include "platform/gui/desktopopen.h"
#include "platform/webview/copiedaddresses.h"
#include "platform/webview/localfiles.h"
#include "platform/webview/localframes.h"
#include "platform/webview/locallinksteps.h"

#include <QByteArray>
#include <QList>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
#include <iterator>

namespace platform {

namespace {

// Adds `names` to the one comma-separated list the engine reads after
// `option` (it takes only the last such word), keeping what is given there.
void addToListOption(QList<QByteArray>& words, const QByteArray& option, const QList<QByteArray>& names)
{
    auto given = std::find_if(words.begin(), words.end(),
                              [&option](const QByteArray& word) { return word.startsWith(option); });
    if (given == words.end()) {
        words.append(option);
        given = std::prev(words.end());
    }
    for (const QByteArray& item : names) {
        if (!given->mid(option.size()).split(',').contains(item))
            *given += given->size() > option.size() ? ',' + item : item;
    }
}

// The engine reads its switches once, when it starts: before main, so that no
// web view of the program is made without it. The video frames a script may
// make of a picture hand over its pixels without a canvas, so the interfaces
// that make them are off too; a page saved from the web has no need of them.
// A shared worker's requests reach neither the request rule nor the offline
// rule (the engine asks neither about them), so a worker a local page made
// would read its tree and send it out, and one of a web page would reach the
// web while the suite works offline: shared workers are off. Pages find them
// missing, as on browsers that never had them.
const bool kCanvasUnreadable = [] {
    const QByteArray name("QTWEBENGINE_CHROMIUM_FLAGS");
    QList<QByteArray> words = qgetenv(name.constData()).split(' ');
    words.removeAll(QByteArray());
    if (!words.contains("--disable-reading-from-canvas"))
        words.append("--disable-reading-from-canvas");
    addToListOption(words, "--disable-blink-features=", {"WebCodecs", "SharedWorker", "WebTransport"});
    // A page taken back from the engine's cache of pages left (Back, Forward)
    // is not made anew, so it would read the window's name as the page shown
    // before it left it; pages gone back to are made anew.
    addToListOption(words, "--disable-features=", {"BackForwardCache"});
    // A peer connection sends what its script chooses (in the names and words
    // of its connection checks) over sockets no request rule is asked about,
    // to any address and port the script names, or to a host name the engine
    // looks up. Made from any document of a local page (a drawing or an XML
    // document runs its first script before the suite's own scripts can take
    // the connections away), it would send the page's words out: the engine
    // makes no connection but through a proxy, which for the suite, with no
    // proxy that carries it, is none. Whatever policy the caller gave is
    // replaced: none other is safe.
    words.erase(std::remove_if(words.begin(), words.end(),
                               [](const QByteArray& word) {
                                   return word.startsWith("--force-webrtc-ip-handling-policy");
                               }),
                words.end());
    words.append("--force-webrtc-ip-handling-policy=disable_non_proxied_udp");
    qputenv(name.constData(), words.join(' '));
    return true;
}();

// The engine sends no form of a local page to the web, whoever sends it. A form
// that asks by address is no more than a link, so when the user sends one it
// is followed as the link it makes, which the engine lets a user's click do; a
// form the page's script sends carries no user action and is still refused.
// Runs in the suite's own script world, so no script of the page changes it.
const char kFormsAsLinks[] = R"js((() => {
  if (location.protocol !== 'file:' && location.protocol !== 'LOCAL-SCHEME:')
    return;
  addEventListener('submit', (event) => {
    if (event.defaultPrevented || !navigator.userActivation || !navigator.userActivation.isActive)
      return;
    const form = event.target;
    const by = event.submitter;
    const attribute = (name) => (by && by.hasAttribute('form' + name) ? by.getAttribute('form' + name)
                                                                      : form.getAttribute(name));
    if ((attribute('method') || 'get').toLowerCase() !== 'get')
      return;
    const target = attribute('target') || '';
    if (target && target.toLowerCase() !== '_self' && target.toLowerCase() !== '_top')
      return;
    let action;
    try { action = new URL(attribute('action') || location.href, document.baseURI); } catch (e) { return; }
    if (action.protocol !== 'http:' && action.protocol !== 'https:')
      return;
    const fields = new URLSearchParams();
    for (const [name, value] of new FormData(form))
      fields.append(name, typeof value === 'string' ? value : value.name);
    if (by && by.name)
      fields.append(by.name, by.value);
    action.search = fields.toString();
    action.hash = '';
    event.preventDefault();
    // The step this makes is the user's own sending of the form.
    window.velmoraFormStep = action.href;
    location.href = action.href;
  });
})();)js";

// A local page's script that sends the window to the web is refused (the
// engine lets only the user's own click through), and the engine's refusal
// would leave its error page in the window, at the address the script made and
// with what that carries, one Enter away from sending it. So the page's own
// step to the web is stopped in the page, before it starts: the window stays
// at the local page. Only the user's own activation of a link (a click, or
// Enter on it), a form the user sent, and an address the window loads itself go
// on: a key pressed to read on, or a click elsewhere, gives the page's script
// no way out, whatever the engine counts as the user's action.
const char kNoScriptedStepsAway[] = R"js((() => {
  if ((location.protocol !== 'file:' && location.protocol !== 'LOCAL-SCHEME:') || typeof navigation !== 'object')
    return;
  navigation.addEventListener('navigate', (event) => {
    let to = null;
    try { to = new URL(event.destination.url); } catch (e) { return; }
    if (!/^(https?|ftp|wss?):$/.test(to.protocol) || !event.cancelable)
      return;
    const sent = window.velmoraFormStep;
    window.velmoraFormStep = undefined;
    if (event.userInitiated || (sent !== undefined && sent === to.href))
      return;
    event.preventDefault();
  });
})();)js";

// A window's name outlives the page that set it, so a page would read what the
// one shown before it in the window left there: a web page what a local page
// wrote, a site what another site wrote. The engine drops the name on the way
// to another site only when it happens to start that site anew. So each local
// page starts with no name (each is a site of its own, also a page shown at
// its tree's address, which a page of another tree may have left the window
// on), and so does a web page
// unless it follows a page of its own site (scheme and host) by a link, a form
// or a reload, which is how sites carry the name from page to page: the page it
// came from is its referrer, which a local page never is. The referrer alone
// does not say what the window showed last, though: a web page holding the
// window (its opener) sends it on from a local page the user went to, and the
// page it reaches has the opener's page for referrer. So the page also looks
// at the window's history, as much of it as its own site may see: the entry
// before its own must be of its site and be the very page it came from; an
// entry of another site or a local page in between is not shown to it. A
// page reached by Back or Forward cannot tell what the window showed last, so
// it starts with no name too; the first page of a window keeps the name its
// opener gave it.
// Decided by the document itself as it is made, before any script of it runs,
// from what the engine hands it with the document: no other window's
// navigation, and no message racing the page's, bears on it.
const char kNoNameLeftBehind[] = R"js((() => {
  if (location.protocol === 'file:' || location.protocol === 'LOCAL-SCHEME:') {
    window.name = '';
    return;
  }
  if ((location.protocol !== 'http:' && location.protocol !== 'https:') || history.length <= 1 || !window.name)
    return;
  const type = performance.navigation.type;
  if (type === performance.navigation.TYPE_RELOAD)
    return;
  let from = null;
  try { from = document.referrer ? new URL(document.referrer) : null; } catch (e) {}
  const sameSite = from !== null && from.protocol === location.protocol && from.hostname === location.hostname;
  let cameFromBefore = false;
  try {
    const index = navigation.currentEntry.index;
    const before = index > 0 ? navigation.entries()[index - 1] : null;
    if (before && before.url) {
      const url = new URL(before.url);
      url.hash = '';
      cameFromBefore = url.href === from.href;
    }
  } catch (e) {}
  if (type === performance.navigation.TYPE_BACK_FORWARD || !sameSite || !cameFromBefore)
    window.name = '';
})();)js";

// A script of a local page may make a worker of a text it wrote (a blob or
// data address): the engine loads that without asking the request rule, and
// lets the worker open the databases and caches every local page shares
// without asking the storage filter the page's documents go through. So a
// local document at a file address makes no worker at all (its worker files
// are refused anyway); a page shown at its tree's address keeps its workers,
// whose storage is the tree's own:
// a content rule says so, put into the document's head as the head is made,
// before any script of the document runs, and taken out again so that the
// document stays as written (the engine keeps a rule once it has read it).
// The engine reads such a rule from any head of HTML, so a document that has
// none of its own (a drawing, a file of XML, a page of XHTML written without
// one) gets one for the moment, as its root element is made. Frames the
// document makes of its own text, or blank, inherit the rule.
const char kNoWorkers[] = R"js((() => {
  if (location.protocol !== 'file:')
    return;
  const xhtml = 'http://www.w3.org/1999/xhtml';
  const rule = (head) => {
    const meta = document.createElementNS(xhtml, 'meta');
    meta.setAttribute('http-equiv', 'Content-Security-Policy');
    meta.setAttribute('content', "worker-src 'none'");
    head.appendChild(meta);
    meta.remove();
  };
  const whenThere = (there, then) => {
    if (there()) {
      then();
      return;
    }
    const watch = new MutationObserver(() => {
      if (!there())
        return;
      watch.disconnect();
      then();
    });
    watch.observe(document, {childList: true, subtree: true});
  };
  if (document.contentType === 'text/html') {
    whenThere(() => document.head, () => rule(document.head));
    return;
  }
  whenThere(() => document.documentElement, () => {
    const head = document.createElementNS(xhtml, 'head');
    document.documentElement.appendChild(head);
    rule(head);
    head.remove();
  });
})();)js";

// The engine's peer connections send what a script chooses (in the names and
// words of their connection checks) to whatever address and port the script
// names, over sockets no request rule is asked about. A local document, and
// every frame or window of its origin or inside it (of its own text, blank, of
// a blob or of data, whose ancestors name the local page), has none: the
// page's world loses them as the document is made, before any script of it
// runs. A blank frame or window is there, with a world of its own, the moment
// it is put in, before any script runs in it: so each world this one can
// reach loses them as soon as it can be reached (the moment it is put in, by
// a script or by the page's text, or a script asks for its window or
// document), and the world found passes the same watch on to its own. (A
// window a local page opens is a stand-in of another origin: LocalPopups.)
const char kNoPeerConnections[] = R"js((() => {
  const local = (address) => /^(file|LOCAL-SCHEME):/i.test(String(address));
  const ancestors = location.ancestorOrigins ? Array.from(location.ancestorOrigins) : [];
  if (!local(location.href) && !local(self.origin) && !ancestors.some(local))
    return;
  const seen = new WeakSet();
  const getter = (type, name) => Object.getOwnPropertyDescriptor(type.prototype, name).get;
  const windowOf = [getter(HTMLIFrameElement, 'contentWindow'), getter(HTMLFrameElement, 'contentWindow'),
                    getter(HTMLObjectElement, 'contentWindow')];
  const strip = (win) => {
    let doc = null;
    try { doc = win && win.document; } catch (e) {}
    // Another origin's world has a start of its own.
    if (!doc || seen.has(doc))
      return;
    seen.add(doc);
    for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection'])
      delete win[name];
    const found = (item) => {
      if (item && item.defaultView)
        strip(item.defaultView);
      else if (item)
        strip(item);
      return item;
    };
    const watch = (type, name) => {
      const proto = type && type.prototype;
      const property = proto && Object.getOwnPropertyDescriptor(proto, name);
      if (!property)
        return;
      if (property.get) {
        const get = property.get;
        Object.defineProperty(proto, name, {configurable: true, enumerable: property.enumerable,
          get: function () { return found(get.call(this)); }});
      } else if (typeof property.value === 'function') {
        const call = property.value;
        proto[name] = function (...args) { return found(call.apply(this, args)); };
      }
    };
    for (const type of [win.HTMLIFrameElement, win.HTMLFrameElement, win.HTMLObjectElement]) {
      watch(type, 'contentWindow');
      watch(type, 'contentDocument');
    }
    for (const type of [win.HTMLIFrameElement, win.HTMLFrameElement, win.HTMLObjectElement, win.HTMLEmbedElement])
      watch(type, 'getSVGDocument');
    const attach = win.Element.prototype.attachShadow;
    win.Element.prototype.attachShadow = function (...args) {
      const root = attach.apply(this, args);
      root.addEventListener('DOMNodeInserted', inserted, true);
      return root;
    };
    win.addEventListener('DOMNodeInserted', inserted, true);
    // What the page's own text and what a script writes into it put in: the
    // engine tells of it before the page's next script runs, or as the
    // writing ends.
    for (const name of ['write', 'writeln']) {
      const write = win.Document.prototype[name];
      win.Document.prototype[name] = function (...args) {
        const result = write.apply(this, args);
        scan(this);
        return result;
      };
    }
    const parsed = new win.MutationObserver((records) => {
      for (const record of records)
        record.addedNodes.forEach(scan);
    });
    parsed.observe(doc, {childList: true, subtree: true});
    doc.addEventListener('DOMContentLoaded', () => { parsed.disconnect(); scan(doc); });
  };
  // A frame put in has its window at once; the engine tells of what is put in
  // (a frame, or anything holding one) before the script that put it in goes on.
  const frames = (node) => {
    const found = [node];
    if (node && typeof node.querySelectorAll === 'function')
      found.push(...node.querySelectorAll('iframe, frame, object'));
    return found;
  };
  const scan = (root) => {
    for (const node of frames(root)) {
      for (const get of windowOf) {
        try { strip(get.call(node)); break; } catch (e) {}
      }
    }
  };
  const inserted = (event) => scan(event.target);
  strip(window);
})();)js";

// The scripts name the scheme local pages are shown at by a placeholder.
QString withLocalScheme(const QString& source)
{
    return QString(source).replace(QLatin1String("LOCAL-SCHEME"), QString::fromLatin1(LocalFrames::scheme()));
}

// Adds a script run on each main document of the profile as it is made,
// before any script of the page: in the suite's own script world, unless
// `world` says otherwise, and on frames too when `frames` says so.
void addPageStartScript(QWebEngineProfile& profile, const QString& name, const QString& source,
                        quint32 world = QWebEngineScript::ApplicationWorld, bool frames = false)
{
    if (!profile.scripts()->find(name).isEmpty())
        return;
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(withLocalScheme(source));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(frames);
    profile.scripts()->insert(script);
}

// Every local document at a file address has the one origin of local files in
// the engine's storage, so what one kept (local storage, databases, caches)
// another would read: a page saved from one site would read what a page of
// another left, or what a local tool of the user keeps. Such a document, and a
// document shown apart inside a local page, keeps nothing. A page shown at its
// tree's address (and a document of its own origin inside it) keeps what it
// likes: that is the tree's alone. The engine asks this of cookies and of
// every storage a document opens; it asks on another thread.
bool keepsNothing(const QWebEngineCookieStore::FilterRequest& request)
{
    if (LocalFrames::isTreeOrigin(request.origin) && LocalFrames::isFrameAddress(request.firstPartyUrl) &&
        request.firstPartyUrl.host() == request.origin.host())
        return false;
    const auto local = [](const QUrl& url) { return url.isLocalFile() || LocalFrames::isFrameAddress(url); };
    return local(request.firstPartyUrl) || local(request.origin);
}

} // namespace

void secureProfile(QWebEngineProfile& profile, LocalFilesInterceptor* interceptor)
{
    (void)kCanvasUnreadable;
    // A mailto: link clicked in a page starts the mail program clean.
    openEngineHandOversWithDesktop();
    // What a view copies names a local page's files by their own addresses.
    CopiedAddresses::watch();
    static LocalFilesInterceptor shared;
    static LocalFrames::Handler frames;
    // The engine's own file access is all or nothing: off, a local page loads
    // no file at all (no picture, style sheet or frame of its own shows); on,
    // every file the page loads counts as the page's own, so its script reads
    // the rules of a style sheet it loads (a sheet served at an address of
    // another origin through a scheme of ours still counts as its own). The
    // interceptor narrows the access to the page's folder tree and to loads
    // that are no script reads, and shows the tree's sub-documents, sounds and
    // drawings at origins of their own through the local-frames scheme.
    profile.setUrlRequestInterceptor(interceptor ? interceptor : &shared);
    if (!profile.urlSchemeHandler(LocalFrames::scheme()))
        profile.installUrlSchemeHandler(LocalFrames::scheme(), &frames);
    QWebEngineSettings* settings = profile.settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    addPageStartScript(profile, QStringLiteral("velmora-local-forms"), QString::fromUtf8(kFormsAsLinks));
    addPageStartScript(profile, QStringLiteral("velmora-local-steps"), QString::fromUtf8(kNoScriptedStepsAway));
    addPageStartScript(profile, QStringLiteral("velmora-local-links"), QString::fromUtf8(LocalLinkSteps::recordScript()));
    addPageStartScript(profile, QStringLiteral("velmora-local-frame-links"), LocalLinkSteps::frameLinkScript(),
                       QWebEngineScript::ApplicationWorld, true);
    addPageStartScript(profile, QStringLiteral("velmora-local-name"), QString::fromUtf8(kNoNameLeftBehind));
    addPageStartScript(profile, QStringLiteral("velmora-local-workers"), QString::fromUtf8(kNoWorkers));
    addPageStartScript(profile, QStringLiteral("velmora-local-peers"), QString::fromUtf8(kNoPeerConnections),
                       QWebEngineScript::MainWorld, true);
    profile.cookieStore()->setCookieFilter(
        [](const QWebEngineCookieStore::FilterRequest& request) { return !keepsNothing(request); });
}

QString noPeerConnectionsScript()
{
    return withLocalScheme(QString::fromUtf8(kNoPeerConnections));
}

void runNoScripts(QWebEngineSettings& settings)
{
    settings.setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
}

} // namespace platform
