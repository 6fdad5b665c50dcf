/*
 * Supplies JavaScript that evaluates to the markup of a page's body with active content taken out,
 * or to an empty string when there is no body. The live page is only read: each pass parses the
 * markup into a separate document, edits that tree and serialises it, and the next pass takes that
 * text as its input.
 */
#include "shell/browser/notecleaner.h"

namespace shell::NoteCleaner {

QString script()
{
    // The base is read from the live page because base elements are dropped from the copy. Nodes
    // are gathered in gone and removed after the walk, since removing the walker's current node
    // would cut the walk short; Array.from is needed because removing an attribute shifts the live
    // list. Blanks and control characters are stripped before the scheme test, so "javascript:"
    // broken by a line feed still matches. The loop ends when a pass gives its input back, or
    // after four.
    return QStringLiteral(R"JS((function () {
  if (!document.body) return '';
  var base = document.baseURI;
  var dropped = ['script', 'noscript', 'template', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet',
                 'base', 'meta', 'link', 'portal', 'set', 'animate', 'animatemotion', 'animatetransform',
                 'handler', 'listener', 'discard'];
  var droppedAttributes = ['srcdoc', 'shadowroot', 'shadowrootmode', 'http-equiv', 'formaction', 'nonce'];
  var addressed = ['href', 'src', 'background', 'action', 'poster', 'cite', 'longdesc', 'lowsrc', 'dynsrc'];
  var runs = function (value) {
    var v = value.replace(/[\s\x00-\x1f]/g, '').toLowerCase();
    return v.startsWith('javascript:') || v.startsWith('vbscript:') || v.startsWith('data:text/html') ||
           v.startsWith('data:application/xhtml') || v.startsWith('data:image/svg');
  };
  var absolute = function (v) {
    var t = v.trim();
    if (t === '' || t.charAt(0) === '#') return v;
    try { return new URL(t, base).href; } catch (x) { return v; }
  };
  var clean = function (markup) {
    var doc = new DOMParser().parseFromString('<!DOCTYPE html><html><head></head><body>' + markup + '</body></html>',
                                              'text/html');
    var walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_COMMENT);
    var gone = [];
    for (var n = walker.nextNode(); n; n = walker.nextNode()) {
      if (n.nodeType === Node.COMMENT_NODE) { gone.push(n); continue; }
      if (dropped.indexOf(n.localName.toLowerCase()) >= 0) { gone.push(n); continue; }
      Array.from(n.attributes).forEach(function (a) {
        var name = a.name.toLowerCase();
        if (name.startsWith('on') || droppedAttributes.indexOf(name) >= 0 || runs(a.value)) {
          n.removeAttributeNode(a);
        } else if (addressed.indexOf(a.localName.toLowerCase()) >= 0) {
          a.value = absolute(a.value);
        } else if (name === 'srcset') {
          a.value = a.value.split(',').map(function (c) {
            var p = c.trim().split(/\s+/); if (p[0]) p[0] = absolute(p[0]); return p.join(' ');
          }).join(', ');
        }
      });
    }
    gone.forEach(function (n) { n.remove(); });
    return doc.body.innerHTML;
  };
  var markup = document.body.innerHTML;
  for (var i = 0; i < 4; ++i) {
    var again = clean(markup);
    if (again === markup) break;
    markup = again;
  }
  return markup;
})())JS");
}

} // namespace shell::NoteCleaner
