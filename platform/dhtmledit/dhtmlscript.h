#pragma once

// The editing control's own script, run in the application world of every page it shows.
// It keeps the page in design mode, serialises it, runs editing commands and pushes the
// state queries answer from (selection, active element, command states, dirty flag).
namespace platform::detail {

inline constexpr char kDhtmlScript[] = R"JS(
(function () {
  'use strict';
  if (window.__dhtml) return;
  var params = new URLSearchParams(location.search);
  var gen = parseInt(params.get('g') || '0', 10);
  // [command, kind]: s has an on state, a acts, g returns a value.
  var commands = {
    5000: ['bold', 's'], 5002: ['copy', 'a'], 5003: ['cut', 'a'], 5011: ['formatBlock', 'g'],
    5013: ['fontName', 'g'], 5014: ['fontSize', 'g'], 5016: ['createLink', 'a'],
    5018: ['indent', 'a'], 5023: ['italic', 's'], 5024: ['justifyCenter', 's'],
    5025: ['justifyLeft', 's'], 5026: ['justifyRight', 's'], 5030: ['insertOrderedList', 's'],
    5031: ['outdent', 'a'], 5032: ['paste', 'a'], 5033: ['redo', 'a'], 5034: ['removeFormat', 'a'],
    5035: ['selectAll', 'a'], 5042: ['backColor', 'a'], 5043: ['formatBlock', 'a'],
    5044: ['fontName', 'a'], 5045: ['fontSize', 'a'], 5046: ['foreColor', 'a'],
    5048: ['underline', 's'], 5049: ['undo', 'a'], 5050: ['unlink', 'a'],
    5051: ['insertUnorderedList', 's']
  };
  // Elements the engine cannot select as text: a click selects them whole.
  var controlTags = { IMG: 1, INPUT: 1, SELECT: 1, TEXTAREA: 1, BUTTON: 1, EMBED: 1, OBJECT: 1,
                      IFRAME: 1, FRAME: 1, APPLET: 1 };
  var dirty = false, controlEl = null, bridge = null, pushPending = false;
  var sheet = new CSSStyleSheet();

  function isControl(n) { return !!n && n.nodeType === 1 && controlTags[n.tagName] === 1; }
  function range() {
    var s = document.getSelection();
    return s && s.rangeCount ? s.getRangeAt(0) : null;
  }
  function controlIn(r) {
    if (!r || r.startContainer !== r.endContainer || r.startContainer.nodeType !== 1 ||
        r.endOffset !== r.startOffset + 1) return null;
    var n = r.startContainer.childNodes[r.startOffset];
    return isControl(n) ? n : null;
  }
  function currentControl() {
    if (controlEl && controlEl.isConnected) return controlEl;
    var c = controlIn(range());
    if (c) return c;
    return isControl(document.activeElement) ? document.activeElement : null;
  }
  function selectionType() {
    if (currentControl()) return 'Control';
    var s = document.getSelection();
    if (!s || !s.rangeCount || s.isCollapsed) return 'None';
    return 'Text';
  }
  function activeElement() {
    var c = currentControl();
    if (c) return c;
    var r = range();
    if (r) {
      var n = r.commonAncestorContainer;
      if (n.nodeType !== 1) n = n.parentElement;
      if (n && n !== document.documentElement) return n;
    }
    return document.body || document.documentElement;
  }
  function status(entry) {
    try {
      if (!document.queryCommandSupported(entry[0])) return 0;
      if (!document.queryCommandEnabled(entry[0])) return 1;
      if (entry[1] === 's') {
        if (document.queryCommandIndeterm(entry[0])) return 11;
        if (document.queryCommandState(entry[0])) return 7;
      }
      return 3;
    } catch (e) { return 0; }
  }
  function snapshot() {
    // Changes made by the call that asks for the state count at once.
    if (observer.takeRecords().length) dirty = true;
    var el = activeElement(), st = {}, id;
    var s = document.getSelection();
    if (!s || !s.rangeCount) {
      // Without any selection only Select All can act, and asking the engine would lay
      // out the whole page before it is even shown.
      for (id in commands) st[id] = document.queryCommandSupported(commands[id][0]) ? 1 : 0;
      if (st[5035]) st[5035] = 3;
    } else {
      for (id in commands) st[id] = status(commands[id]);
    }
    return { g: gen, title: document.title, dirty: dirty, selType: selectionType(),
             tag: el ? el.tagName : '', id: el ? el.id : '',
             href: el && typeof el.href === 'string' ? el.href : '', status: st };
  }
  function push() {
    if (pushPending) return;
    pushPending = true;
    Promise.resolve().then(function () {
      pushPending = false;
      if (bridge) bridge.changed(gen, snapshot());
    });
  }
  function selectWhole(n) {
    var r = document.createRange();
    r.selectNode(n);
    var s = document.getSelection();
    s.removeAllRanges();
    s.addRange(r);
  }
  var separator = '', separatorSet = '';
  // The engine lays the page out for any command, so the paragraph separator is set when
  // editing starts rather than while the page opens.
  function useSeparator() {
    if (separator === separatorSet) return;
    separatorSet = separator;
    try { document.execCommand('defaultParagraphSeparator', false, separator); } catch (e) {}
  }
  function setModes(m) {
    document.designMode = m.indexOf('b') >= 0 ? 'off' : 'on';
    separator = m.indexOf('d') >= 0 ? 'div' : 'p';
    var css = '';
    if (m.indexOf('s') >= 0)
      css += 'table:not([border]), table[border="0"], table:not([border]) td, table[border="0"] td' +
             ' { outline: 1px dotted #808080; }\n';
    if (m.indexOf('x') >= 0)
      css += 'script, style, noscript { display: block; white-space: pre; font: 10px monospace;' +
             ' color: #808080; border: 1px dashed #808080; }\n';
    sheet.replaceSync(css);
    document.adoptedStyleSheets = css ? [sheet] : [];
  }
  function serialize() {
    var out = [], nodes = document.childNodes;
    for (var i = 0; i < nodes.length; i++) {
      var n = nodes[i];
      if (n.nodeType === 10) {
        var d = '<!DOCTYPE ' + n.name;
        if (n.publicId) d += ' PUBLIC "' + n.publicId + '"';
        if (n.systemId) d += (n.publicId ? '' : ' SYSTEM') + ' "' + n.systemId + '"';
        out.push(d + '>');
      } else if (n.nodeType === 8) {
        // The parser keeps an XML declaration as a comment "?xml ...?": give it back.
        var t = n.data;
        out.push(/^\?xml[\s\S]*\?$/.test(t) ? '<' + t + '>' : '<!--' + t + '-->');
      } else if (n.nodeType === 1) {
        out.push(n.outerHTML);
      }
    }
    return out.join('');
  }

  document.addEventListener('selectionchange', function () {
    if (controlEl && controlIn(range()) !== controlEl) controlEl = null;
    push();
  });
  document.addEventListener('mousedown', function (e) {
    controlEl = isControl(e.target) ? e.target : null;
  }, true);
  document.addEventListener('click', function (e) {
    if (isControl(e.target)) {
      controlEl = e.target;
      selectWhole(e.target);
    }
    if (bridge) bridge.clicked(gen, snapshot());
  }, true);
  document.addEventListener('contextmenu', function (e) {
    e.preventDefault();
    if (isControl(e.target)) {
      controlEl = e.target;
      selectWhole(e.target);
    }
    if (bridge) bridge.contextMenu(gen, e.clientX, e.clientY, snapshot());
  }, true);
  document.addEventListener('input', push, true);
  document.addEventListener('keydown', useSeparator, true);
  var observer = new MutationObserver(function () { dirty = true; push(); });
  observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });

  window.__dhtml = {
    setModes: function (m) { setModes(m); return snapshot(); },
    snapshot: snapshot,
    serialize: serialize,
    clean: function () { observer.takeRecords(); dirty = false; return snapshot(); },
    exec: function (id, value, hasValue) {
      var c = commands[id];
      if (!c) return { ok: false, snap: snapshot() };
      if (c[1] === 'g') return { ok: true, value: document.queryCommandValue(c[0]), snap: snapshot() };
      useSeparator();
      var ok = document.execCommand(c[0], false, hasValue ? String(value) : undefined);
      return { ok: ok, snap: snapshot() };
    },
    active: function () {
      var el = activeElement();
      return el ? el.outerHTML : '';
    },
    selectionText: function () {
      var c = currentControl();
      if (c) return '';
      var s = document.getSelection();
      return s ? s.toString() : '';
    },
    selectionHTML: function () {
      var c = currentControl();
      if (c) return c.outerHTML;
      var r = range();
      if (!r) return '';
      var box = document.createElement('div');
      box.appendChild(r.cloneContents());
      return box.innerHTML;
    },
    pasteHTML: function (html) {
      var c = currentControl();
      if (c) selectWhole(c);
      controlEl = null;
      useSeparator();
      var ok = document.execCommand('insertHTML', false, html);
      return { ok: ok, snap: snapshot() };
    }
  };

  setModes(params.get('m') || '');
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.dhtmlBridge;
    bridge.ready(gen, snapshot());
  });
})();
)JS";

} // namespace platform::detail
