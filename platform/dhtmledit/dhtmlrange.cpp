// Replacing exactly the selected range of the page by markup, the inverse of copying
// it: the markup a copy of the selection gave comes back in its place unchanged.
#include "platform/dhtmledit/dhtmledit.h"

namespace platform {
namespace {

// The range's markup is what cloning its contents gives: the blocks the range starts
// and ends inside come as partial copies ("<td>one</td><td>cell</td>" for a range from
// inside one cell into the next). So the range is cut out as the DOM's own range
// operations cut it, leaving those blocks split, and the new markup, parsed where the
// range's common ancestor stands, goes in with its first and last blocks joined back
// onto the split halves when they are the same elements. The work is done on a copy of
// the nodes the range touches, which then take the place of the originals as one step
// of the undo history.
const QString kReplaceRange = QStringLiteral(R"JS(
(function (html) {
  var d = window.__dhtml;
  function answer(ok) { return { ok: ok, snap: d.snapshot() }; }
  if (document.designMode !== 'on' || !document.body) return answer(false);
  var s = document.getSelection();
  if (!s || !s.rangeCount) return answer(false);
  var r = s.getRangeAt(0);
  // A caret takes the markup as an insertion; a selected control is replaced whole.
  if (r.collapsed || d.snapshot().selType === 'Control') return d.pasteHTML(html);
  var scope = r.commonAncestorContainer;
  if (scope.nodeType !== 1) scope = scope.parentNode;
  if (!scope || (scope !== document.body && !document.body.contains(scope))) return answer(false);
  function indexOf(n) { var i = 0; while ((n = n.previousSibling)) i++; return i; }
  function topOf(node, offset, end) {
    if (node === scope) return scope.childNodes[end ? offset - 1 : offset] || null;
    while (node.parentNode !== scope) node = node.parentNode;
    return node;
  }
  var first = topOf(r.startContainer, r.startOffset, false), last = topOf(r.endContainer, r.endOffset, true);
  if (!first || !last) return d.pasteHTML(html);
  var fi = indexOf(first), old = [];
  for (var n = first; ; n = n.nextSibling) { old.push(n); if (n === last) break; }

  var box = scope.cloneNode(false);
  old.forEach(function (o) { box.appendChild(o.cloneNode(true)); });
  function mapPoint(node, offset) {
    if (node === scope) return [box, offset - fi];
    var path = [];
    for (var m = node; m !== scope; m = m.parentNode) path.unshift(indexOf(m));
    var c = box.childNodes[path[0] - fi];
    for (var i = 1; i < path.length; i++) c = c.childNodes[path[i]];
    return [c, offset];
  }
  var a = mapPoint(r.startContainer, r.startOffset), b = mapPoint(r.endContainer, r.endOffset);
  function chain(node) { var c = []; for (; node !== box; node = node.parentNode) c.unshift(node); return c; }
  var left = chain(a[0]), right = chain(b[0]);
  var context = document.createRange();
  context.selectNodeContents(box);
  var nodes = Array.prototype.slice.call(context.createContextualFragment(String(html)).childNodes);

  var cut = document.createRange();
  cut.setStart(a[0], a[1]);
  cut.setEnd(b[0], b[1]);
  cut.deleteContents();
  var at = cut.startContainer, ref;
  if (at.nodeType === 3) {
    // Inside one text: the text is split where the range was.
    ref = at.splitText(cut.startOffset);
    at = at.parentNode;
    left = []; right = [];
  } else {
    ref = at.childNodes[cut.startOffset] || null;
  }
  function same(x, y) { return !!x && !!y && x.nodeType === 1 && y.nodeType === 1 && x.nodeName === y.nodeName; }
  // The start tag in the markup is the element's: its attributes are the ones kept.
  function takeAttributes(into, from) {
    for (var k = into.attributes.length - 1; k >= 0; k--) into.removeAttribute(into.attributes[k].name);
    for (var j = 0; j < from.attributes.length; j++) into.setAttribute(from.attributes[j].name, from.attributes[j].value);
  }
  function joinEnd(into, rest, from) {
    takeAttributes(into, from);
    var kids = Array.prototype.slice.call(from.childNodes);
    if (kids.length && rest.length && rest[0] === into.lastChild && same(rest[0], kids[0]))
      joinEnd(rest[0], rest.slice(1), kids.shift());
    kids.forEach(function (k) { into.appendChild(k); });
  }
  function joinStart(into, rest, from) {
    takeAttributes(into, from);
    var kids = Array.prototype.slice.call(from.childNodes), tail = null, before = into.firstChild;
    if (kids.length && rest.length && rest[0] === before && same(rest[0], kids[kids.length - 1])) tail = kids.pop();
    kids.forEach(function (k) { into.insertBefore(k, before); });
    if (tail) joinStart(rest[0], rest.slice(1), tail);
  }
  var tail = null;
  if (nodes.length && left.length && same(left[0], nodes[0]) && left[0].nextSibling === ref)
    joinEnd(left[0], left.slice(1), nodes.shift());
  if (nodes.length && right.length && right[0] === ref && same(right[0], nodes[nodes.length - 1]))
    tail = nodes.pop();
  nodes.forEach(function (k) { at.insertBefore(k, ref); });
  if (tail) joinStart(right[0], right.slice(1), tail);

  var fresh = Array.prototype.slice.call(box.childNodes);
  var saved = d.saveSelection(), after = last.nextSibling;
  function put(out, into, anchor) {
    var place = out.length ? out[out.length - 1].nextSibling : anchor;
    into.forEach(function (k) { scope.insertBefore(k, place); });
    out.forEach(function (k) { scope.removeChild(k); });
  }
  put(old, fresh, after);
  var caret = document.createRange();
  if (fresh.length) caret.setStartAfter(fresh[fresh.length - 1]);
  else if (after) caret.setStartBefore(after);
  else caret.selectNodeContents(scope);
  caret.collapse(false);
  s.removeAllRanges();
  s.addRange(caret);
  d.recordChange(function () { put(fresh, old, after); }, function () { put(old, fresh, after); }, saved);
  return answer(true);
})
)JS");

} // namespace

DhtmlResult DhtmlEdit::ReplaceSelectionRange(const QString& html)
{
    return runPageEdit(kReplaceRange + QStringLiteral("(%1)").arg(jsString(html)));
}

} // namespace platform
