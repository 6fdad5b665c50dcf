/*
 * Installs one window.__dhtml object per page, whose closure holds the selected control, dirty
 * flag, edit counters and undo steps. Calls such as exec and pasteClip change the page and hand
 * back a fresh snapshot; user edits reach a MutationObserver, which marks the page dirty and
 * queues one push to the bridge per microtask. Changes made by the script's own DOM code go
 * through joinHistory, which pairs them with a one-letter edit in a hidden holder so the engine's
 * undo stack keeps their order. Saving reuses the kept text of body elements until a mutation
 * reaches into them.
 */
#pragma once

// The editing control's own script, run in the application world of every page it shows.
// It keeps the page in design mode, serialises it, runs editing commands and pushes the
// state queries answer from (selection, active element, command states, dirty flag).
namespace platform::detail {

// A closing parenthesis followed by JS and a double quote would end this raw literal early, so the
// script must not contain that sequence. Modes are set before the web channel connects, and bridge
// stays null until then, hence the checks before its use. A save is two calls: saveText returns
// the edit count with the text, and cleanAfterSave clears the dirty flag only if that count still
// stands; with 7 returned and one edit since, 8 differs from 7 and the page stays dirty. An undo
// that shortens the holder, from 3 letters to 2, also pops the script's own step.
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
    5031: ['outdent', 'a'], 5033: ['redo', 'a'], 5034: ['removeFormat', 'a'],
    5035: ['selectAll', 'a'], 5042: ['backColor', 'a'], 5043: ['formatBlock', 'a'],
    5044: ['fontName', 'a'], 5045: ['fontSize', 'a'], 5046: ['foreColor', 'a'],
    5048: ['underline', 's'], 5049: ['undo', 'a'], 5050: ['unlink', 'a'],
    5051: ['insertUnorderedList', 's']
  };
  // Commands the engine lacks, run by our own scripts: [status function, exec function].
  var own = {};
  // Block formats by the names the format list shows.
  var blockNames = ['Paragraph', 'Formatted', 'Address', 'Heading 1', 'Heading 2', 'Heading 3',
                    'Heading 4', 'Heading 5', 'Heading 6', 'Division', 'Quotation'];
  var blockTags = ['p', 'pre', 'address', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'div', 'blockquote'];
  // Elements the engine cannot select as text: a click selects them whole.
  var controlTags = { IMG: 1, INPUT: 1, SELECT: 1, TEXTAREA: 1, BUTTON: 1, EMBED: 1, OBJECT: 1,
                      IFRAME: 1, FRAME: 1, APPLET: 1 };
  var dirty = false, controlEl = null, bridge = null, pushPending = false;
  // Edits seen and states pushed, counted: a save cleans the page only if no edit came
  // after the text it wrote.
  var edits = 0, pushes = 0, pushesAtSave = 0;
  var sheet = new CSSStyleSheet();
  // Dragging positioned elements: `snap` puts them on a grid of GRID pixels.
  var snap = false, GRID = 8, drag = null;

  function isControl(n) { return !!n && n.nodeType === 1 && controlTags[n.tagName] === 1; }
  // A click on a table's own area (its border, the spacing between its cells) selects the
  // table whole, as a control: the cells' text is selected as text.
  function tableHit(n) {
    if (!n || n.nodeType !== 1) return null;
    if (n.tagName === 'TBODY' || n.tagName === 'THEAD' || n.tagName === 'TFOOT' || n.tagName === 'TR') n = n.parentNode;
    return n && n.tagName === 'TABLE' ? n : null;
  }
  function clickedControl(target) {
    if (isControl(target)) return target;
    return document.designMode === 'on' ? tableHit(target) : null;
  }
  function range() {
    var s = document.getSelection();
    return s && s.rangeCount ? s.getRangeAt(0) : null;
  }
  // A page never clicked into has no caret: what a command puts into it goes at its end,
  // where the caret then stands, as if the author had clicked there.
  // The engine answers a font name with the style's whole list of families, quoted as
  // CSS quotes them; a font box shows the family first asked for, by its bare name.
  function familyName(value) {
    var m = /^\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^,]*))/.exec(String(value || ''));
    if (!m) return '';
    var name = m[1] !== undefined ? m[1] : m[2] !== undefined ? m[2] : m[3];
    return name.replace(/\\(.)/g, '$1').trim();
  }
  function placeCaret() {
    if (document.designMode !== 'on' || !document.body || range()) return;
    var end = document.createRange();
    end.selectNodeContents(document.body);
    end.collapse(false);
    document.getSelection().addRange(end);
  }
  function controlIn(r) {
    if (!r || r.startContainer !== r.endContainer || r.startContainer.nodeType !== 1 ||
        r.endOffset !== r.startOffset + 1) return null;
    var n = r.startContainer.childNodes[r.startOffset];
    return isControl(n) || (n && n.tagName === 'TABLE') ? n : null;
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
  // Replaces `el` with `html` through the engine's own insertion, so the change is one step
  // of the engine's undo history like every other edit.
  function replaceWith(el, html) {
    selectWhole(el);
    controlEl = null;
    return document.execCommand('insertHTML', false, html);
  }
  // Attribute changes as undo steps. The engine's history records only its own edits, so an
  // attribute change is paired with a one-letter edit in a holder kept off the page: the
  // engine orders that edit among the others, and undoing or redoing it turns the change
  // back or forth. The holder is in the document only while the engine works on it, so
  // saving, the page map and the user never see it.
  var holder = null, attrUndo = [], attrRedo = [], HISTORY_DEPTH = 1000;
  // Where the caret was left by the last rework of a key's edit (the blanks beside it put
  // back), while nothing else has been done since: typing on from there is one step with it.
  var lastRework = null;
  function caretNow() {
    var s = document.getSelection();
    return s && s.rangeCount && s.isCollapsed ? { node: s.anchorNode, offset: s.anchorOffset } : null;
  }
  function caretAt(c) {
    var now = caretNow();
    return !!c && !!now && now.node === c.node && now.offset === c.offset;
  }
  function holderEl() {
    if (!holder) {
      holder = document.createElement('div');
      holder.setAttribute('style', 'position:fixed;left:0;top:0;width:1px;height:1px;overflow:hidden;' +
                                   'opacity:0;pointer-events:none;white-space:pre;display:block');
      holder.appendChild(document.createTextNode('[]'));
    }
    return holder;
  }
  function isHolderRecord(m) {
    if (!holder) return false;
    if (m.target === holder || holder.contains(m.target)) return true;
    var nodes = [].concat(Array.prototype.slice.call(m.addedNodes || []),
                          Array.prototype.slice.call(m.removedNodes || []));
    return nodes.length === 1 && nodes[0] === holder;
  }
  function withHolder(work) {
    var h = holderEl();
    document.documentElement.appendChild(h);
    try { return work(h); } finally { h.remove(); }
  }
  function saveSelection() {
    var r = range();
    return { range: r ? r.cloneRange() : null, control: controlEl };
  }
  function restoreSelection(saved) {
    var s = document.getSelection();
    s.removeAllRanges();
    if (saved.range && saved.range.startContainer.isConnected) s.addRange(saved.range);
    controlEl = saved.control && saved.control.isConnected ? saved.control : null;
  }
  function attributesOf(el) {
    var m = {};
    for (var i = 0; i < el.attributes.length; i++) m[el.attributes[i].name] = el.attributes[i].value;
    return m;
  }
  function sameAttributes(a, b) {
    var ka = Object.keys(a), kb = Object.keys(b);
    if (ka.length !== kb.length) return false;
    for (var i = 0; i < ka.length; i++) if (b[ka[i]] !== a[ka[i]]) return false;
    return true;
  }
  function setAttributes(el, m) {
    for (var k = el.attributes.length - 1; k >= 0; k--)
      if (!(el.attributes[k].name in m)) el.removeAttribute(el.attributes[k].name);
    Object.keys(m).forEach(function (name) {
      if (el.getAttribute(name) !== m[name]) el.setAttribute(name, m[name]);
    });
  }
  // Records the change of `el`'s attributes from `before` to what they are now as one
  // step of the undo history; the selection goes back to where it is now.
  function recordAttributes(el, before) {
    var after = attributesOf(el);
    if (sameAttributes(before, after)) return;
    var saved = saveSelection();
    joinHistory({ undo: function () { setAttributes(el, before); },
                  redo: function () { setAttributes(el, after); },
                  selection: saved, selectionAfter: saved });
  }
  // Puts `step` (its undo and redo) into the engine's history, after the edits made so
  // far: one edit in the holder, for the engine to order among the others; the selection
  // stays where it is. False when the engine took no edit there.
  function joinHistory(step) {
    lastRework = null;
    var saved = saveSelection();
    var marked = withHolder(function (h) {
      var text = h.firstChild, length = h.textContent.length;
      if (!text || text.nodeType !== 3) return false;
      var s = document.getSelection();
      s.removeAllRanges();
      s.collapse(text, 1);
      document.execCommand('insertHTML', false, 'x');
      return h.textContent.length === length + 1;
    });
    restoreSelection(saved);
    if (!marked) return false;
    attrUndo.push(step);
    if (attrUndo.length > HISTORY_DEPTH) attrUndo.shift();
    attrRedo = [];
    stepsJoined++;
    return true;
  }
  var stepsJoined = 0;
  // Records a change our own script made to the page's nodes as one step of the undo
  // history: `undo` and `redo` turn it back and forth; `saved` is the selection from
  // before the change, which undoing it gives back.
  function recordChange(undo, redo, saved) {
    return joinHistory({ undo: undo, redo: redo, selection: saved, selectionAfter: saveSelection() });
  }
  // Runs `work` on `el` (it changes attributes only) as one undoable step.
  function attributeStep(el, work) {
    var before = attributesOf(el);
    var ok = work(el);
    if (ok) recordAttributes(el, before);
    return ok;
  }
  // The engine's undo or redo; when the step it takes back or forth is an attribute
  // change, the change follows it.
  function history(redo) {
    lastRework = null;
    var holderDelta = function (work) {
      return withHolder(function (h) {
        var before = h.textContent.length;
        work();
        return h.textContent.length - before;
      });
    };
    var ok = true, grew = holderDelta(function () { ok = document.execCommand(redo ? 'redo' : 'undo'); });
    var step = null;
    if (!redo && grew < 0 && attrUndo.length) {
      for (;;) {
        step = attrUndo.pop();
        step.undo();
        attrRedo.push(step);
        restoreSelection(step.selection);
        // The engine's edits the step reworked or joined go back with it.
        for (var g = 0; g < step.glued; g++) ok = withHolder(function () { return document.execCommand('undo'); });
        // Typing that went on after a rework is one step with it, as the engine's typing
        // is: the rework's own mark in the history is the engine's next step back.
        if (!step.chain || !attrUndo.length) break;
        var undone = false;
        if (holderDelta(function () { undone = document.execCommand('undo'); }) >= 0) {
          // Not the rework's mark: an edit of its own, which stays.
          if (undone) withHolder(function () { document.execCommand('redo'); });
          break;
        }
      }
    } else if (redo && ok && grew === 0 && attrRedo.length && attrRedo[attrRedo.length - 1].glued) {
      // The engine's edit came back: where it is the one the rework at the top of the
      // redo history was glued to, the rework's mark is the engine's next step, and the
      // rework comes back with it, and the typing that went on after it. Where the next
      // step is no mark, the engine's edit was one of its own, which comes back alone.
      for (var first = true; attrRedo.length && (first || attrRedo[attrRedo.length - 1].chain); first = false) {
        var glued = attrRedo[attrRedo.length - 1].glued, redone = 0;
        var again = holderDelta(function () {
          for (var g = first ? 1 : 0; g < glued; g++) if (document.execCommand('redo')) redone++;
          if (document.execCommand('redo')) redone++;
        });
        if (again <= 0) {
          withHolder(function () { for (; redone > 0; redone--) document.execCommand('undo'); });
          break;
        }
        step = attrRedo.pop();
        step.redo();
        attrUndo.push(step);
        restoreSelection(step.selectionAfter);
      }
    } else if (redo && grew > 0 && attrRedo.length) {
      step = attrRedo.pop();
      step.redo();
      attrUndo.push(step);
      restoreSelection(step.selectionAfter);
    }
    return ok;
  }
  // Changes of the tree made by our own scripts as one step of the undo history: what
  // `work` changes is recorded as it happens and is played back or forth.
  var stepObserver = new MutationObserver(function () {});
  // A `glued` step is the rework of the engine's own edit just before it: the two are one
  // step of the history, taken back and forth together. (A step's `glued` counts the
  // engine's edits before it that go with it.)
  function domStep(work, glued, chain) {
    var before = saveSelection();
    stepObserver.observe(document, { subtree: true, childList: true, characterData: true,
                                     characterDataOldValue: true, attributes: true, attributeOldValue: true });
    var ok = false, records = [];
    try { ok = work(); } finally { records = stepObserver.takeRecords(); stepObserver.disconnect(); }
    if (!records.length) return ok;
    // Each record's value after it: the next record's old value on the same node, or the
    // tree as it now stands.
    var now = new Map(), after = [];
    for (var i = records.length - 1; i >= 0; i--) {
      var m = records[i];
      if (m.type === 'childList') { after[i] = null; continue; }
      var key = m.type === 'attributes' ? m.attributeNamespace + ' ' + m.attributeName : '';
      var values = now.get(m.target);
      if (!values) { values = {}; now.set(m.target, values); }
      if (!(key in values))
        values[key] = m.type === 'attributes' ? m.target.getAttributeNS(m.attributeNamespace, m.attributeName)
                                              : m.target.data;
      after[i] = values[key];
      values[key] = m.oldValue;
    }
    function setValue(m, value) {
      if (m.type === 'characterData') m.target.data = value;
      else if (value === null) m.target.removeAttributeNS(m.attributeNamespace, m.attributeName);
      else m.target.setAttributeNS(m.attributeNamespace, m.attributeName, value);
    }
    joinHistory({
      undo: function () {
        for (var i = records.length - 1; i >= 0; i--) {
          var m = records[i];
          if (m.type !== 'childList') { setValue(m, m.oldValue); continue; }
          for (var a = m.addedNodes.length - 1; a >= 0; a--)
            if (m.addedNodes[a].parentNode === m.target) m.target.removeChild(m.addedNodes[a]);
          for (var r = 0; r < m.removedNodes.length; r++) m.target.insertBefore(m.removedNodes[r], m.nextSibling);
        }
      },
      redo: function () {
        for (var i = 0; i < records.length; i++) {
          var m = records[i];
          if (m.type !== 'childList') { setValue(m, after[i]); continue; }
          for (var r = 0; r < m.removedNodes.length; r++)
            if (m.removedNodes[r].parentNode === m.target) m.target.removeChild(m.removedNodes[r]);
          for (var a = 0; a < m.addedNodes.length; a++) m.target.insertBefore(m.addedNodes[a], m.nextSibling);
        }
      },
      selection: before, selectionAfter: saveSelection(), glued: glued ? 1 : 0, chain: !!chain
    });
    return ok;
  }
  // Elements that end an open paragraph or heading, and the elements they end.
  var blockElements = { ADDRESS: 1, ARTICLE: 1, ASIDE: 1, BLOCKQUOTE: 1, CENTER: 1, DETAILS: 1, DIR: 1, DIV: 1,
                    DL: 1, FIELDSET: 1, FIGCAPTION: 1, FIGURE: 1, FOOTER: 1, FORM: 1, H1: 1, H2: 1, H3: 1,
                    H4: 1, H5: 1, H6: 1, HEADER: 1, HR: 1, LISTING: 1, MAIN: 1, MENU: 1, NAV: 1, OL: 1,
                    P: 1, PRE: 1, SECTION: 1, SUMMARY: 1, TABLE: 1, UL: 1, XMP: 1 };
  var paragraphTags = { P: 1, H1: 1, H2: 1, H3: 1, H4: 1, H5: 1, H6: 1 };
  function holdsContent(n) {
    for (var c = n.firstChild; c; c = c.nextSibling)
      if (c.nodeType === 1 || (c.nodeType === 3 && c.data.length)) return true;
    return false;
  }
  // The paragraph around `node` that a block cannot stand in; none when the way up meets
  // an element that can hold blocks first (a cell, a list item, a division, the body).
  function paragraphAround(node) {
    for (var n = node; n && n !== document.body; n = n.parentNode) {
      if (n.nodeType !== 1) continue;
      if (paragraphTags[n.tagName] === 1) return n;
      if (blockElements[n.tagName] === 1 || n.tagName === 'TD' || n.tagName === 'TH' || n.tagName === 'LI' ||
          n.tagName === 'DD' || n.tagName === 'DT' || n.tagName === 'BODY') return null;
    }
    return null;
  }
  // The engine makes a paragraph's (or heading's) text a list inside it, "<p><ul>", which
  // no markup holds: read back, the list ends the paragraph and an empty one follows it.
  // Each such list is taken out of its paragraph, which is split around it (a part left
  // without content goes), as part of the list command's own step of the history.
  function listsOutOfParagraphs() {
    var lists = Array.prototype.filter.call(document.querySelectorAll('ul, ol'), function (l) {
      return l.parentNode && l.parentNode.nodeType === 1 && paragraphTags[l.parentNode.tagName] === 1;
    });
    if (!lists.length) return;
    function filled(n) {
      for (var c = n.firstChild; c; c = c.nextSibling)
        if (c.nodeType === 1 || (c.nodeType === 3 && /\S/.test(c.data))) return true;
      return false;
    }
    // Nodes are moved, which collapses a live range: the selection is kept by its ends.
    var s = document.getSelection(), r = s.rangeCount ? s.getRangeAt(0) : null;
    var ends = r ? [r.startContainer, r.startOffset, r.endContainer, r.endOffset] : null;
    domStep(function () {
      lists.forEach(function (list) {
        var para = list.parentNode;
        while (list.parentNode && paragraphTags[list.parentNode.tagName] === 1) {
          para = list.parentNode;
          var rest = null;
          if (list.nextSibling) {
            rest = para.cloneNode(false);
            rest.removeAttribute('id');
            while (list.nextSibling) rest.appendChild(list.nextSibling);
          }
          para.parentNode.insertBefore(list, para.nextSibling);
          if (rest && filled(rest)) para.parentNode.insertBefore(rest, list.nextSibling);
          if (!filled(para)) para.parentNode.removeChild(para);
        }
      });
      if (ends && ends[0].isConnected && ends[2].isConnected) {
        var back = document.createRange();
        back.setStart(ends[0], ends[1]);
        back.setEnd(ends[2], ends[3]);
        s.removeAllRanges();
        s.addRange(back);
      }
      return true;
    }, true);
  }
  // Puts `html` in place of the selection as the author wrote it: read by the page's own
  // parser and put into the tree as it is, without the engine's rework of inserted markup
  // (blanks beside it made no-break spaces, SUP and SUB made styles, addresses it deems
  // unsafe dropped, blocks merged into the paragraph around them). A block inserted in a
  // paragraph splits the paragraph there. One step of the undo history.
  function insertMarkup(html) {
    var c = currentControl();
    if (c) selectWhole(c);
    controlEl = null;
    placeCaret();
    var r = range();
    if (!r || document.designMode !== 'on') return false;
    var box = document.createElement('template');
    box.innerHTML = html;
    var nodes = Array.prototype.slice.call(box.content.childNodes);
    if (!nodes.length) return true;
    var hasBlock = nodes.some(function (n) { return n.nodeType === 1 && blockElements[n.tagName] === 1; });
    return domStep(function () {
      r.deleteContents();
      var parent = r.startContainer, before = null;
      if (parent.nodeType === 3) {
        var text = parent;
        parent = text.parentNode;
        if (r.startOffset === 0) before = text;
        else if (r.startOffset >= text.data.length) before = text.nextSibling;
        else before = text.splitText(r.startOffset);
      } else {
        before = parent.childNodes[r.startOffset] || null;
      }
      var para = hasBlock ? paragraphAround(parent) : null;
      if (para) {
        var tail = document.createRange();
        if (before) tail.setStartBefore(before); else tail.setStart(parent, parent.childNodes.length);
        tail.setEnd(para, para.childNodes.length);
        var rest = tail.extractContents();
        var next = para.nextSibling;
        if (holdsContent(rest)) {
          // Put in the page before it is filled, so that undo and redo see the filling.
          next = para.cloneNode(false);
          next.removeAttribute('id');
          para.parentNode.insertBefore(next, para.nextSibling);
          next.appendChild(rest);
        }
        parent = para.parentNode;
        before = next;
        if (!holdsContent(para)) para.parentNode.removeChild(para);
      }
      for (var i = 0; i < nodes.length; i++) parent.insertBefore(nodes[i], before);
      var caret = document.createRange();
      caret.setStartAfter(nodes[nodes.length - 1]);
      caret.collapse(true);
      var s = document.getSelection();
      s.removeAllRanges();
      s.addRange(caret);
      return true;
    });
  }
  // The keyboard's undo and redo go the same way as the commands.
  document.addEventListener('keydown', function (e) {
    if (document.designMode !== 'on' || !(e.ctrlKey || e.metaKey) || e.altKey) return;
    var k = e.key.toLowerCase();
    if (k !== 'z' && k !== 'y') return;
    e.preventDefault();
    history(k === 'y' || e.shiftKey);
  }, true);
  document.addEventListener('beforeinput', function (e) {
    if (e.inputType !== 'historyUndo' && e.inputType !== 'historyRedo') return;
    e.preventDefault();
    var redo = e.inputType === 'historyRedo';
    Promise.resolve().then(function () { history(redo); push(); });
  }, true);
  // Enter in preformatted text breaks the line where the caret is, in the same block: the
  // engine splits the block in two when the caret stands in an element inside it (bold in
  // a pre), and two pre blocks show a gap and read back as two.
  var preformattedTags = { PRE: 1, LISTING: 1, XMP: 1, PLAINTEXT: 1 };
  document.addEventListener('beforeinput', function (e) {
    if (e.inputType !== 'insertParagraph' || document.designMode !== 'on') return;
    var r = range();
    if (!r) return;
    var n = r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentNode;
    // The block the caret is in: the first element up that is not laid out in the line.
    while (n && n !== document.body && /^inline/.test(getComputedStyle(n).display)) n = n.parentNode;
    if (!n || !preformattedTags[n.nodeName]) return;
    e.preventDefault();
    document.execCommand('insertLineBreak');
  }, true);
  function startElement() {
    var r = range();
    if (!r) return null;
    var n = r.startContainer;
    if (n.nodeType === 1 && r.startOffset < n.childNodes.length && !r.collapsed) n = n.childNodes[r.startOffset];
    return n.nodeType === 1 ? n : n.parentElement;
  }
  function cellOf(n) {
    while (n && n !== document.body) {
      if (n.nodeType === 1 && (n.tagName === 'TD' || n.tagName === 'TH')) return n;
      n = n.parentNode;
    }
    return null;
  }
  function tableOf(cell) {
    var n = cell;
    while (n && n.tagName !== 'TABLE') n = n.parentNode;
    return n;
  }
  function currentCell() { return document.designMode === 'on' ? cellOf(startElement()) : null; }
  // The cells a selection runs across inside one row, first to last; null unless two or more.
  function selectedRowCells() {
    var r = range();
    if (!r || r.collapsed) return null;
    var a = cellOf(r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentNode);
    var endNode = r.endContainer;
    if (endNode.nodeType === 1 && r.endOffset === 0 && endNode !== a) {
      // A selection ending at a cell's very start does not take that cell.
      var prev = endNode.previousSibling || (endNode.parentNode && endNode.parentNode.previousSibling);
      if (prev) endNode = prev;
    }
    var b = cellOf(endNode.nodeType === 1 ? endNode : endNode.parentNode);
    if (!a || !b || a === b || a.parentNode !== b.parentNode) return null;
    var cells = [], row = a.parentNode;
    for (var i = a.cellIndex; i <= b.cellIndex; i++) cells.push(row.cells[i]);
    return cells;
  }
  // Runs `edit` on a copy of the cell's table (with the copy's matching cell) and puts the copy
  // in the table's place, the caret in the cell `edit` returns (row, column) when there is one.
  function editTable(cell, edit) {
    var table = tableOf(cell);
    if (!table) return false;
    var tables = Array.prototype.slice.call(document.getElementsByTagName('table'));
    var index = tables.indexOf(table);
    var row = cell.parentNode, copy = table.cloneNode(true);
    var copyCell = copy.rows[row.rowIndex].cells[cell.cellIndex];
    var place = edit(copy, copyCell);
    var empty = !copy.rows.length;
    var ok = empty ? replaceWith(table, '') : replaceWith(table, copy.outerHTML);
    if (ok && !empty && place) {
      var t = document.getElementsByTagName('table')[index];
      var rr = t && t.rows[Math.min(place[0], t.rows.length - 1)];
      var cc = rr && rr.cells[Math.min(place[1], rr.cells.length - 1)];
      if (cc) {
        var caret = document.createRange();
        caret.selectNodeContents(cc);
        caret.collapse(true);
        var s = document.getSelection();
        s.removeAllRanges();
        s.addRange(caret);
      }
    }
    return ok;
  }
  // An empty cell is drawn without height: a row of them is a line a click cannot
  // hit, and a click meant for it lands in the cell above. A new cell holds a line
  // break, as the engine leaves in a cell whose text was deleted: one line high,
  // written as <br>, and gone once the user types into it.
  function emptyCell(tag) {
    var c = document.createElement(tag);
    c.appendChild(document.createElement('br'));
    return c;
  }
  function newCellLike(cell) {
    var c = emptyCell(cell.tagName);
    if (cell.colSpan > 1) c.colSpan = cell.colSpan;
    return c;
  }
  function inCell() { return currentCell() ? 3 : 1; }
  own[5021] = [inCell, function () {
    var cell = currentCell();
    return editTable(cell, function (t, c) {
      var row = c.parentNode, fresh = row.cloneNode(false);
      for (var i = 0; i < row.cells.length; i++) fresh.appendChild(newCellLike(row.cells[i]));
      row.parentNode.insertBefore(fresh, row);
      return [fresh.rowIndex, c.cellIndex];
    });
  }];
  own[5020] = [inCell, function () {
    return editTable(currentCell(), function (t, c) {
      var col = c.cellIndex;
      for (var i = 0; i < t.rows.length; i++) {
        var row = t.rows[i], at = row.cells[Math.min(col, row.cells.length)] || null;
        row.insertBefore(emptyCell(at ? at.tagName : 'TD'), at);
      }
      return [c.parentNode.rowIndex, col];
    });
  }];
  own[5019] = [inCell, function () {
    return editTable(currentCell(), function (t, c) {
      c.parentNode.insertBefore(emptyCell(c.tagName), c);
      return [c.parentNode.rowIndex, c.cellIndex - 1];
    });
  }];
  own[5007] = [inCell, function () {
    return editTable(currentCell(), function (t, c) {
      var at = c.parentNode.rowIndex;
      c.parentNode.parentNode.removeChild(c.parentNode);
      return [Math.max(0, at - 1), 0];
    });
  }];
  own[5006] = [inCell, function () {
    return editTable(currentCell(), function (t, c) {
      var col = c.cellIndex, at = c.parentNode.rowIndex;
      for (var i = t.rows.length - 1; i >= 0; i--) {
        var row = t.rows[i];
        if (col < row.cells.length) row.deleteCell(col);
        if (!row.cells.length) row.parentNode.removeChild(row);
      }
      return [at, Math.max(0, col - 1)];
    });
  }];
  own[5005] = [inCell, function () {
    return editTable(currentCell(), function (t, c) {
      var row = c.parentNode, col = c.cellIndex, at = row.rowIndex;
      row.removeChild(c);
      if (!row.cells.length) row.parentNode.removeChild(row);
      return [at, Math.max(0, col - 1)];
    });
  }];
  own[5029] = [function () { return selectedRowCells() ? 3 : 1; }, function () {
    var cells = selectedRowCells();
    if (!cells) return false;
    var first = cells[0].cellIndex, last = cells[cells.length - 1].cellIndex;
    return editTable(cells[0], function (t, c) {
      var row = c.parentNode, span = c.colSpan;
      for (var i = last; i > first; i--) {
        var other = row.cells[i];
        span += other.colSpan;
        while (other.firstChild) c.appendChild(other.firstChild);
        row.removeChild(other);
      }
      c.colSpan = span;
      return [row.rowIndex, first];
    });
  }];
  own[5047] = [function () { var c = currentCell(); return c && c.colSpan > 1 ? 3 : 1; }, function () {
    return editTable(currentCell(), function (t, c) {
      var span = c.colSpan;
      c.removeAttribute('colspan');
      for (var i = 1; i < span; i++) c.parentNode.insertBefore(emptyCell(c.tagName), c.nextSibling);
      return [c.parentNode.rowIndex, c.cellIndex];
    });
  }];
  own[5022] = [function () { return document.designMode === 'on' && range() ? 3 : 1; }, function (value) {
    var p = value || {};
    var rows = parseInt(p.NumRows, 10), cols = parseInt(p.NumCols, 10);
    if (!(rows > 0 && cols > 0) || rows * cols > 100000) return false;
    // The attribute texts go through the parser in their tags, so only their attributes
    // reach the table: markup hidden in them builds nothing.
    var box = document.createElement('template');
    box.innerHTML = '<table ' + String(p.TableAttrs || '') + '></table>';
    var table = box.content.querySelector('table') || document.createElement('table');
    box.innerHTML = '<table><tr><td ' + String(p.CellAttrs || '') + '></td></tr></table>';
    var model = box.content.querySelector('td') || document.createElement('td');
    var made = document.createElement('table');
    for (var a = 0; a < table.attributes.length; a++)
      made.setAttribute(table.attributes[a].name, table.attributes[a].value);
    if (p.Caption) made.createCaption().textContent = String(p.Caption);
    var body = made.createTBody();
    for (var r = 0; r < rows; r++) {
      var tr = body.insertRow(-1);
      for (var k = 0; k < cols; k++) {
        var cell = model.cloneNode(false);
        cell.appendChild(document.createElement('br'));
        tr.appendChild(cell);
      }
    }
    useSeparator();
    return document.execCommand('insertHTML', false, made.outerHTML);
  }];
  // The inserts that need no more than a caret: on a page without a selection the
  // command places one at the page's end (placeCaret) and runs there.
  var insertsAtCaret = { 5022: 1, 5017: 1 };
  // A picture at the selection: its address and alternative text become attributes of
  // an element made here, so neither can add markup of its own.
  own[5017] = [function () { return document.designMode === 'on' && range() ? 3 : 1; }, function (value) {
    var p = value || {};
    var src = String(p.src || '');
    if (!src) return false;
    var img = document.createElement('img');
    img.setAttribute('src', src);
    if (p.alt) img.setAttribute('alt', String(p.alt));
    useSeparator();
    return document.execCommand('insertHTML', false, img.outerHTML);
  }];
  // Positioned elements: the selected control, else the element the caret is in.
  function positionTarget() {
    if (document.designMode !== 'on') return null;
    var c = currentControl();
    if (c) return c;
    var n = startElement();
    while (n && (n.nodeType !== 1 || n.tagName === 'SPAN' || n.tagName === 'B' || n.tagName === 'I' ||
                 n.tagName === 'U' || n.tagName === 'FONT' || n.tagName === 'A')) n = n.parentNode;
    return n && n !== document.body && n !== document.documentElement ? n : null;
  }
  function isAbsolute(el) { return !!el && el.style.position === 'absolute'; }
  // Position, stack order and lock change the element itself: the engine's insertion would
  // merge a replaced block with the one after it.
  function restyle(el, change) {
    return attributeStep(el, function (c) {
      change(c);
      if (c.getAttribute('style') === '') c.removeAttribute('style');
      return true;
    });
  }
  own[5028] = [function () {
    var el = positionTarget();
    return !el ? 1 : isAbsolute(el) ? 7 : 3;
  }, function () {
    var el = positionTarget();
    if (!el) return false;
    if (isAbsolute(el)) {
      return restyle(el, function (c) {
        ['position', 'left', 'top', 'z-index'].forEach(function (k) { c.style.removeProperty(k); });
        c.removeAttribute('data-locked');
      });
    }
    var left = el.offsetLeft, top = el.offsetTop;
    return restyle(el, function (c) {
      c.style.position = 'absolute';
      c.style.left = left + 'px';
      c.style.top = top + 'px';
    });
  }];
  function zOf(el) { var z = parseInt(el.style.zIndex, 10); return isNaN(z) ? 0 : z; }
  function positionedZ() {
    var all = document.body ? document.body.querySelectorAll('*') : [], zs = [];
    for (var i = 0; i < all.length; i++) if (isAbsolute(all[i])) zs.push(zOf(all[i]));
    return zs;
  }
  function zCommand(next) {
    return [function () { return isAbsolute(positionTarget()) ? 3 : 1; }, function () {
      var el = positionTarget();
      if (!isAbsolute(el)) return false;
      var z = next(zOf(el));
      return restyle(el, function (c) { c.style.zIndex = String(z); });
    }];
  }
  own[5041] = zCommand(function () { return Math.max.apply(null, positionedZ()) + 1; });
  own[5040] = zCommand(function () { return Math.min.apply(null, positionedZ()) - 1; });
  own[5037] = zCommand(function (z) { return z + 1; });
  own[5036] = zCommand(function (z) { return z - 1; });
  // Below the text is a negative stack order, above it a positive one.
  own[5039] = zCommand(function (z) { return z < 0 ? -z : z === 0 ? 1 : z; });
  own[5038] = zCommand(function (z) { return z > 0 ? -z : z === 0 ? -1 : z; });
  own[5027] = [function () {
    var el = positionTarget();
    return !isAbsolute(el) ? 1 : el.hasAttribute('data-locked') ? 7 : 3;
  }, function () {
    var el = positionTarget();
    if (!isAbsolute(el)) return false;
    return restyle(el, function (c) {
      if (c.hasAttribute('data-locked')) c.removeAttribute('data-locked');
      else c.setAttribute('data-locked', '');
    });
  }];
  // Paste is ours (the clipboard is read by the program): asking the engine whether it could
  // paste would read the clipboard on every change.
  own[5032] = [function () { return document.designMode === 'on' && range() ? 3 : 1; }, function () { return false; }];
  // Properties: the attributes of the element at the selection, set whole (a name left out
  // is removed). Changed in place, like position and lock, so the element keeps its place.
  function propertiesTarget() {
    if (document.designMode !== 'on') return null;
    var el = activeElement();
    return el && el !== document.documentElement ? el : null;
  }
  own[5052] = [function () { return propertiesTarget() ? 3 : 1; }, function (value) {
    var el = propertiesTarget();
    if (!el || !value || typeof value !== 'object') return false;
    var names = Object.keys(value), keep = {};
    // Every name is checked before anything changes, so a bad one changes nothing.
    var probe = document.createElement('span');
    for (var i = 0; i < names.length; i++) {
      probe.setAttribute(names[i], '');
      keep[names[i].toLowerCase()] = 1;
    }
    return attributeStep(el, function () {
      for (var k = el.attributes.length - 1; k >= 0; k--)
        if (!keep[el.attributes[k].name]) el.removeAttribute(el.attributes[k].name);
      for (var j = 0; j < names.length; j++) el.setAttribute(names[j], String(value[names[j]]));
      return true;
    });
  }];
  function blockName(tag) {
    var i = blockTags.indexOf(String(tag || '').toLowerCase());
    return i >= 0 ? blockNames[i] : '';
  }
  // Whether the text a selection covers is shown in more than one value of a style property.
  function mixed(property) {
    var r = range();
    if (!r || r.collapsed) return false;
    var root = r.commonAncestorContainer, seen = null;
    if (root.nodeType !== 1) return false;
    var walk = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n; n = walk.nextNode()) {
      if (!n.data.trim() || !r.intersectsNode(n)) continue;
      var v = getComputedStyle(n.parentElement)[property];
      if (seen === null) seen = v;
      else if (v !== seen) return true;
    }
    return false;
  }
  // A link is made of selected text or of a selected picture; a caret alone, a form control
  // or a table cannot take one (the engine would write the address into the text, or put
  // the control inside a link).
  function linkable() {
    var c = currentControl();
    if (c) return c.tagName === 'IMG';
    return selectionType() === 'Text';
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
    if (observer.takeRecords().length) { dirty = true; edits++; }
    var el = activeElement(), st = {}, id;
    var s = document.getSelection();
    if (!s || !s.rangeCount) {
      // Without any selection only Select All and the inserts can act (an insert puts
      // a caret at the page's end first), and asking the engine would lay out the whole
      // page before it is even shown.
      for (id in commands) st[id] = document.queryCommandSupported(commands[id][0]) ? 1 : 0;
      if (st[5035]) st[5035] = 3;
      for (id in insertsAtCaret) st[id] = document.designMode === 'on' && document.body ? 3 : 1;
    } else {
      for (id in commands) st[id] = status(commands[id]);
      if (st[5013] >= 3 && mixed('fontFamily')) st[5013] = 11;
      if (st[5014] >= 3 && mixed('fontSize')) st[5014] = 11;
      for (id in own) { try { st[id] = own[id][0](); } catch (e) { st[id] = 0; } }
      if (st[5016] >= 3 && !linkable()) st[5016] = 1;
    }
    st[5012] = 3;
    st[5008] = document.body ? 3 : 1;
    // The get commands' values go with the state, so that a handler of every change
    // needs no round trip to the page.
    var values = {};
    if (s && s.rangeCount) {
      try {
        values[5011] = blockName(document.queryCommandValue('formatBlock'));
        values[5013] = familyName(document.queryCommandValue('fontName'));
        values[5014] = document.queryCommandValue('fontSize');
      } catch (e) { values = {}; }
    }
    return { g: gen, title: document.title, dirty: dirty, selType: selectionType(), values: values,
             tag: el ? el.tagName : '', id: el ? el.id : '',
             href: el && typeof el.href === 'string' ? el.href : '', status: st };
  }
  function push() {
    if (pushPending) return;
    pushPending = true;
    Promise.resolve().then(function () {
      pushPending = false;
      pushes++;
      if (bridge) bridge.changed(gen, snapshot());
    });
  }
  // Inline elements a selection may cover whole: its markup then takes them along.
  var inlineTags = { A: 1, ABBR: 1, B: 1, BIG: 1, CITE: 1, CODE: 1, DEL: 1, DFN: 1, EM: 1, FONT: 1,
                     I: 1, INS: 1, KBD: 1, MARK: 1, Q: 1, S: 1, SAMP: 1, SMALL: 1, SPAN: 1,
                     STRIKE: 1, STRONG: 1, SUB: 1, SUP: 1, TT: 1, U: 1, VAR: 1 };
  // The selection's own markup and text as the page holds them, without the styles the
  // engine's copy computes. A selected control is taken whole; inline elements whose whole
  // text is selected come with it, and the selection grows to hold them, so that replacing
  // the selection replaces what was copied.
  function ownSelection() {
    var c = currentControl();
    if (c) { selectWhole(c); return { html: c.outerHTML, text: '' }; }
    var r = range();
    if (!r || r.collapsed) return { html: '', text: '' };
    var text = r.toString(), n = r.commonAncestorContainer, outer = null;
    if (n.nodeType !== 1) n = n.parentNode;
    while (text && n && n.nodeType === 1 && inlineTags[n.tagName] === 1 && n.textContent === text) {
      outer = n;
      n = n.parentNode;
    }
    if (outer) { selectWhole(outer); r = range(); }
    var box = document.createElement('div');
    box.appendChild(r.cloneContents());
    return { html: box.innerHTML, text: text };
  }
  // What another program put on the clipboard may carry a charset line and fragment marks.
  function fragmentOf(html) {
    html = String(html || '');
    var a = html.indexOf('<!--StartFragment-->'), b = html.lastIndexOf('<!--EndFragment-->');
    if (a >= 0 && b > a) return html.substring(a + 20, b);
    return html.replace(/^\s*<meta\b[^>]*>/i, '');
  }
  // Puts clipboard content at the selection: its HTML as given, else its text as text. A
  // page nobody has put a selection in (a scratch page) takes it at the end of its body as
  // it is, without the engine's merging into the paragraph there.
  function insertClip(html, text) {
    if (!range() && document.body) {
      var holder = document.createElement('template');
      if (html) holder.innerHTML = html;
      else holder.content.appendChild(document.createTextNode(text));
      document.body.appendChild(holder.content);
      return true;
    }
    keepCodeWordsWhole();
    var c = currentControl();
    if (c) selectWhole(c);
    controlEl = null;
    useSeparator();
    if (!html && !text) return true;
    // The engine respells the blanks beside what it puts in as beside typing: they are
    // put back as for a key (the command's input comes before it returns).
    var holder = document.createElement('template');
    if (html) holder.innerHTML = html;
    var r = range(), b = r && flowsAsOne(holder.content, html ? '' : text) ? editBefore(null, r, false, !!html) : null;
    if (b) {
      editTyped(b, html ? holder.content.textContent : text);
      keyBefore = b;
      setTimeout(function () { if (keyBefore === b) keyBefore = null; }, 0);
    }
    var joined = stepsJoined;
    var put = html ? document.execCommand('insertHTML', false, html) : document.execCommand('insertText', false, text);
    if (put) codeWordsAsComments(stepsJoined !== joined);
    return put;
  }
  // Code put into the page's text stands there as the page's own code in its text does:
  // a comment holding its placeholder, which shows nothing (the page the server makes
  // shows no code either), so the window shows no word Save does not write. It reaches
  // the engine as a word, since the engine drops the comments of what it is given; each
  // such word in the page's text is made a comment at once, in the same step of the
  // history as the paste (after the rework of its blanks, when there was one). Words in
  // a text area, a title, a script or a style stay words: no comment stands there.
  var rawTextTags = { TEXTAREA: 1, TITLE: 1, SCRIPT: 1, STYLE: 1, XMP: 1, IFRAME: 1, NOEMBED: 1, NOFRAMES: 1,
                      NOSCRIPT: 1, PLAINTEXT: 1 };
  function codeWordsAsComments(afterStep) {
    var root = document.body;
    if (!root) return;
    var found = [], walk = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n; n = walk.nextNode()) {
      codeWord.lastIndex = 0;
      if (!codeWord.test(n.data)) continue;
      var up = n.parentNode;
      if (up && up.nodeType === 1 && rawTextTags[up.tagName] === 1) continue;
      found.push(n);
    }
    if (!found.length) return;
    domStep(function () {
      var caret = caretNow(), place = null;
      found.forEach(function (n) {
        var t = n.data, parts = [], last = 0, m;
        codeWord.lastIndex = 0;
        while ((m = codeWord.exec(t))) {
          if (m.index > last) parts.push({ node: document.createTextNode(t.slice(last, m.index)), from: last });
          parts.push({ node: document.createComment(m[0]), from: m.index });
          last = m.index + m[0].length;
        }
        // The text itself stays as what follows the last code (the caret and the
        // engine's history hold it); what comes before goes in before it.
        var parent = n.parentNode;
        parts.forEach(function (p) { parent.insertBefore(p.node, n); });
        n.data = t.slice(last);
        if (!caret || caret.node !== n) return;
        if (caret.offset >= last) { place = [n, caret.offset - last]; return; }
        for (var i = 0; i < parts.length && !place; i++) {
          var p = parts[i];
          if (p.node.nodeType === 3 && caret.offset >= p.from && caret.offset <= p.from + p.node.length)
            place = [p.node, caret.offset - p.from];
        }
        if (!place) place = [n, 0];
      });
      if (place) {
        var s = document.getSelection();
        s.removeAllRanges();
        s.collapse(place[0], place[1]);
      }
      return true;
    }, !afterStep, afterStep);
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
    snap = m.indexOf('g') >= 0;
    var css = '';
    if (m.indexOf('s') >= 0)
      css += 'table:not([border]), table[border="0"], table:not([border]) td, table[border="0"] td' +
             ' { outline: 1px dotted #808080; }\n';
    if (m.indexOf('x') >= 0)
      css += 'script, style, noscript { display: block; white-space: pre; font: 10px monospace;' +
             ' color: #808080; border: 1px dashed #808080; }\n';
    // Display aids are for the screen: a printout shows the page as it is.
    sheet.replaceSync(css ? '@media screen {\n' + css + '}\n' : '');
    document.adoptedStyleSheets = css ? [sheet] : [];
  }
  // The parser drops a line feed that directly follows the start tag of these elements,
  // and the engine's serialiser does not write one back: a text that starts with a line
  // feed lost it on every save. Written as the parser expects it, the page reads back the
  // same. The line feed is put in for the serialiser and taken out again, at the text's
  // start, so a selection in it stays put.
  var lineFeedTags = ['pre', 'textarea', 'listing'];
  function outerHTMLOf(el) {
    var added = [];
    function check(e) {
      var first = e.firstChild;
      if (first && first.nodeType === 3 && first.data.charAt(0) === '\n') added.push(first);
    }
    if (lineFeedTags.indexOf(el.localName) >= 0) check(el);
    lineFeedTags.forEach(function (tag) {
      var list = el.getElementsByTagName(tag);
      for (var i = 0; i < list.length; i++) check(list[i]);
    });
    if (!added.length) return el.outerHTML;
    added.forEach(function (t) { t.insertData(0, '\n'); });
    try {
      return el.outerHTML;
    } finally {
      added.forEach(function (t) { t.deleteData(0, 1); });
      changedForSerialiser = true;
    }
  }
  var changedForSerialiser = false;
  function withParserLineFeeds(work) {
    if (observer.takeRecords().length) { dirty = true; edits++; push(); }
    forget(piecesObserver.takeRecords());
    changedForSerialiser = false;
    try {
      return work();
    } finally {
      if (changedForSerialiser) { observer.takeRecords(); piecesObserver.takeRecords(); }
    }
  }
  // How many letters and digits the page's text holds (not its scripts and styles). Runs
  // as the page opens, so the walk stays the engine's own: every text is counted, then
  // the texts of the outermost scripts and styles are taken away again.
  function lettersIn(root) {
    var count = 0, walk = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n; n = walk.nextNode()) {
      var d = n.data;
      for (var i = 0; i < d.length; i++) {
        var c = d.charCodeAt(i);
        if ((c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122)) count++;
      }
    }
    return count;
  }
  function isCode(n) { return n.nodeType === 1 && /^(script|style)$/i.test(n.tagName); }
  function textLetters() {
    var count = lettersIn(document), code = document.querySelectorAll('script, style, SCRIPT, STYLE');
    for (var i = 0; i < code.length; i++) {
      var inner = false;
      for (var p = code[i].parentNode; p && !inner; p = p.parentNode) inner = isCode(p);
      if (!inner && isCode(code[i])) count -= lettersIn(code[i]);
    }
    return count;
  }
  function serialize() { return withParserLineFeeds(serializeAsIs); }
  // The page's text made whole by the engine's serialiser, none of it kept from before:
  // what the kept parts below must always add up to.
  function serializePlain() {
    return withParserLineFeeds(function () {
      var out = [], nodes = document.childNodes;
      for (var i = 0; i < nodes.length; i++)
        out.push(nodes[i].nodeType === 1 ? outerHTMLOf(nodes[i]) : serializeNode(nodes[i]));
      return out.join('');
    });
  }
  // The engine's serialiser is what makes saving a large page slow: the text of each
  // element of the body is kept from one serialisation to the next and made again only
  // when a change reached into it. Each text made gets a number of its own, never given
  // to another text, so that a number always stands for the same text.
  var pieces = new Map(), nextPieceId = 1, baseText = null;
  function forget(records) {
    for (var i = 0; i < records.length; i++) {
      var m = records[i];
      if (m.type === 'childList')
        for (var k = 0; k < m.removedNodes.length; k++) pieces.delete(m.removedNodes[k]);
      var n = m.target;
      while (n && n.parentNode && n.parentNode !== document.body) n = n.parentNode;
      if (n) pieces.delete(n);
    }
  }
  var piecesObserver = new MutationObserver(forget);
  piecesObserver.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  // Text as the serialiser writes it outside raw-text elements.
  function escapeText(t) {
    return t.replace(/&/g, '&amp;').replace(/\u00A0/g, '&nbsp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }
  function nodeText(n) {
    if (n.nodeType === 1) return outerHTMLOf(n);
    if (n.nodeType === 3) return escapeText(n.data);
    if (n.nodeType === 8) return '<!--' + n.data + '-->';
    return '';
  }
  function startTag(el) {
    var t = el.cloneNode(false).outerHTML;
    return t.substring(0, t.length - el.localName.length - 3);
  }
  // The root's text in parts: texts, and the body's elements by `piece` (given the kept
  // text and its number; the text itself unless told otherwise).
  function rootParts(root, out, piece) {
    var body = document.body;
    if (!body || body.parentNode !== root || root.namespaceURI !== 'http://www.w3.org/1999/xhtml') {
      out.push(outerHTMLOf(root));
      return;
    }
    out.push(startTag(root));
    for (var c = root.firstChild; c; c = c.nextSibling) {
      if (c !== body) { out.push(nodeText(c)); continue; }
      out.push(startTag(body));
      for (var b = body.firstChild; b; b = b.nextSibling) {
        if (b.nodeType !== 1) { out.push(nodeText(b)); continue; }
        var p = pieces.get(b);
        if (p === undefined) { p = { text: outerHTMLOf(b), id: nextPieceId++ }; pieces.set(b, p); }
        out.push(piece ? piece(p) : p.text);
      }
      out.push('</' + body.localName + '>');
    }
    out.push('</' + root.localName + '>');
  }
  function rootText(root) {
    var out = [];
    rootParts(root, out, null);
    return out.join('');
  }
  // A save takes the page's text in parts, so that the texts the program already holds
  // from the last save are not sent again: a text it holds goes as its number, another as
  // its number and text. The program keeps the texts of the last save only; `known` says
  // it holds them.
  var sentPieces = new Set();
  function saveParts(known) {
    var held = known ? sentPieces : new Set(), sent = new Set();
    var parts = withParserLineFeeds(function () {
      var out = [], nodes = document.childNodes;
      for (var i = 0; i < nodes.length; i++) {
        var n = nodes[i];
        if (n.nodeType !== 1) { out.push(serializeNode(n)); continue; }
        rootParts(n, out, function (p) {
          sent.add(p.id);
          return held.has(p.id) ? p.id : [p.id, p.text];
        });
      }
      return out;
    });
    sentPieces = sent;
    return parts;
  }
  function serializeAsIs() {
    var out = [], nodes = document.childNodes;
    for (var i = 0; i < nodes.length; i++) out.push(serializeNode(nodes[i]));
    return out.join('');
  }
  // A node of the document itself: the doctype, a comment, the root element.
  function serializeNode(n) {
    if (n.nodeType === 10) {
      var d = '<!DOCTYPE ' + n.name;
      if (n.publicId) d += ' PUBLIC "' + n.publicId + '"';
      if (n.systemId) d += (n.publicId ? '' : ' SYSTEM') + ' "' + n.systemId + '"';
      return d + '>';
    }
    if (n.nodeType === 8) {
      // The parser keeps an XML declaration as a comment "?xml ...?": give it back.
      var t = n.data;
      return /^\?xml[\s\S]*\?$/.test(t) ? '<' + t + '>' : '<!--' + t + '-->';
    }
    return n.nodeType === 1 ? rootText(n) : '';
  }

  // Code pasted where no comment can stand (a text area's or a title's text) stays a
  // word of its own (the program's placeholder for it): a caret or a selection's end let
  // inside such a word is put at its start or end, the side the caret did not come from,
  // so no key, paste or drop splits the code the word stands for and Save writes it whole.
  var codeWord = /zqvtpl(?:\d+q)?\d+z/g, lastCaret = null;
  function codeWordAround(node, offset) {
    if (!node || node.nodeType !== 3) return null;
    var t = node.data, m;
    codeWord.lastIndex = 0;
    while ((m = codeWord.exec(t))) {
      var a = m.index, b = a + m[0].length;
      if (offset > a && offset < b) return [a, b];
      if (a >= offset) break;
    }
    return null;
  }
  function keepCodeWordsWhole() {
    var s = document.getSelection();
    if (!s || !s.rangeCount) return;
    var an = s.anchorNode, ao = s.anchorOffset, fn = s.focusNode, fo = s.focusOffset;
    var forward = s.isCollapsed || (function () {
      var r = s.getRangeAt(0);
      return r.startContainer === an && r.startOffset === ao;
    })();
    var wa = s.isCollapsed ? null : codeWordAround(an, ao), wf = codeWordAround(fn, fo);
    // The end moved, one step left from the word's end (a key), goes to its start; else
    // to its end. The other end of a selection takes the word in whole.
    var stepBack = wf && lastCaret && lastCaret[0] === fn && lastCaret[1] === wf[1] && fo === wf[1] - 1;
    if (wf) fo = stepBack ? wf[0] : wf[1];
    if (wa) ao = forward ? wa[0] : wa[1];
    lastCaret = [fn, fo];
    if (!wa && !wf) return;
    if (s.isCollapsed) s.collapse(fn, fo);
    else s.setBaseAndExtent(an, ao, fn, fo);
  }

  // Backspace just after such a word, Delete just before it, takes the word whole: a
  // letter of it taken would leave the code it stands for broken.
  document.addEventListener('keydown', function (e) {
    if ((e.key !== 'Backspace' && e.key !== 'Delete') || e.ctrlKey || e.altKey || e.metaKey || e.shiftKey) return;
    var s = document.getSelection();
    if (!s || !s.rangeCount || !s.isCollapsed) return;
    var n = s.focusNode, o = s.focusOffset;
    if (!n || n.nodeType !== 3) return;
    var w = codeWordAround(n, e.key === 'Backspace' ? o - 1 : o + 1);
    if (!w || (e.key === 'Backspace' ? w[1] !== o : w[0] !== o)) return;
    lastCaret = null;
    s.setBaseAndExtent(n, w[0], n, w[1]);
  }, true);
  document.addEventListener('selectionchange', function () {
    keepCodeWordsWhole();
    if (controlEl && controlIn(range()) !== controlEl) controlEl = null;
    push();
  });
  document.addEventListener('mousedown', function (e) {
    controlEl = clickedControl(e.target);
  }, true);
  document.addEventListener('click', function (e) {
    var c = clickedControl(e.target);
    if (c) {
      controlEl = c;
      selectWhole(c);
    }
    if (bridge) bridge.clicked(gen, e.clientX, e.clientY, snapshot());
  }, true);
  document.addEventListener('contextmenu', function (e) {
    e.preventDefault();
    var c = clickedControl(e.target);
    if (c) {
      controlEl = c;
      selectWhole(c);
    }
    if (bridge) bridge.contextMenu(gen, e.clientX, e.clientY, snapshot());
  }, true);
  // A positioned element that is not locked moves with the mouse when taken by its edge
  // (or, for a picture or form control, anywhere); text inside it stays selectable.
  function positionedAt(n) {
    for (; n && n.nodeType === 1 && n !== document.body; n = n.parentNode) if (isAbsolute(n)) return n;
    return null;
  }
  function onEdge(el, x, y) {
    var r = el.getBoundingClientRect(), band = 6;
    return x - r.left < band || r.right - x < band || y - r.top < band || r.bottom - y < band;
  }
  function place(v) { return snap ? Math.round(v / GRID) * GRID : v; }
  document.addEventListener('mousedown', function (e) {
    drag = null;
    if (e.button !== 0 || document.designMode !== 'on') return;
    var el = positionedAt(e.target);
    if (!el || el.hasAttribute('data-locked')) return;
    if (!isControl(e.target) && !onEdge(el, e.clientX, e.clientY)) return;
    drag = { el: el, x: e.clientX, y: e.clientY, left: el.offsetLeft, top: el.offsetTop, moved: false,
             before: attributesOf(el) };
    e.preventDefault();
  }, true);
  document.addEventListener('mousemove', function (e) {
    if (!drag) return;
    var dx = e.clientX - drag.x, dy = e.clientY - drag.y;
    if (!drag.moved && Math.abs(dx) + Math.abs(dy) < 3) return;
    drag.moved = true;
    drag.el.style.left = place(drag.left + dx) + 'px';
    drag.el.style.top = place(drag.top + dy) + 'px';
    e.preventDefault();
  }, true);
  document.addEventListener('mouseup', function () {
    if (drag && drag.moved) {
      recordAttributes(drag.el, drag.before);
      push();
    }
    drag = null;
  }, true);
  // The keyboard's clipboard keys carry the page's own markup, as the commands do.
  document.addEventListener('copy', function (e) {
    var m = ownSelection();
    if (!m.html) return;
    e.preventDefault();
    e.clipboardData.setData('text/html', m.html);
    e.clipboardData.setData('text/plain', m.text);
  }, true);
  document.addEventListener('cut', function (e) {
    if (document.designMode !== 'on') return;
    var m = ownSelection();
    if (!m.html) return;
    e.preventDefault();
    e.clipboardData.setData('text/html', m.html);
    e.clipboardData.setData('text/plain', m.text);
    controlEl = null;
    document.execCommand('delete');
  }, true);
  // A selection dragged out carries the page's own markup, as a copy does: the engine's
  // holds addresses made whole against the page's and the styles it computes.
  document.addEventListener('dragstart', function (e) {
    if (document.designMode !== 'on' || !e.dataTransfer) return;
    var s = document.getSelection();
    if (!s || !s.rangeCount || s.isCollapsed) return;
    var r = s.getRangeAt(0);
    if (!(e.target instanceof Node) || !r.intersectsNode(e.target)) return;
    var box = document.createElement('div');
    box.appendChild(r.cloneContents());
    e.dataTransfer.setData('text/html', box.innerHTML);
    e.dataTransfer.setData('text/plain', r.toString());
  }, true);
  document.addEventListener('paste', function (e) {
    if (document.designMode !== 'on') return;
    var html = fragmentOf(e.clipboardData.getData('text/html')), text = e.clipboardData.getData('text/plain');
    if (!html && !text) return;
    e.preventDefault();
    if (bridge && /<%|<\?|\{[{%#$*\/a-zA-Z]|@|[$#]\{/.test(html || text)) {
      bridge.paste(gen);
      return;
    }
    insertClip(html, text);
  }, true);
  // Server code in the page's text stands as comments the user cannot see, and a delete
  // beside one has the engine take it along with the letter deleted. What the delete
  // was not aimed at is put back where the caret is left, as part of the same step.
  var codeBeforeDelete = null;
  document.addEventListener('beforeinput', function (e) {
    codeBeforeDelete = null;
    if (document.designMode !== 'on' || String(e.inputType).indexOf('delete') !== 0) return;
    var r = range();
    if (!r) return;
    var block = r.commonAncestorContainer;
    if (block.nodeType !== 1) block = block.parentNode;
    while (block && block !== document.body && blockElements[block.tagName] !== 1) block = block.parentNode;
    if (!block) return;
    var aimed = (e.getTargetRanges ? e.getTargetRanges() : []).map(function (t) {
      var x = document.createRange();
      x.setStart(t.startContainer, t.startOffset);
      x.setEnd(t.endContainer, t.endOffset);
      return x;
    });
    var kept = [], walker = document.createTreeWalker(block, NodeFilter.SHOW_COMMENT);
    for (var c = walker.nextNode(); c; c = walker.nextNode()) {
      var node = c;
      if (!aimed.some(function (x) { return !x.collapsed && x.intersectsNode(node); })) kept.push(c);
    }
    if (!kept.length) return;
    codeBeforeDelete = kept;
    // A delete the engine then did not make leaves nothing for a later one.
    setTimeout(function () { if (codeBeforeDelete === kept) codeBeforeDelete = null; }, 0);
  }, true);
  document.addEventListener('input', function (e) {
    var kept = codeBeforeDelete;
    codeBeforeDelete = null;
    if (!kept || String(e.inputType).indexOf('delete') !== 0) return;
    var lost = kept.filter(function (c) { return !c.isConnected; });
    var r = range();
    if (!lost.length || !r) return;
    e.reworked = true;
    domStep(function () {
      var at = r.cloneRange();
      at.collapse(true);
      for (var i = lost.length - 1; i >= 0; i--) at.insertNode(lost[i]);
      var caret = document.createRange();
      caret.setStartBefore(lost[0]);
      caret.collapse(true);
      var s = document.getSelection();
      s.removeAllRanges();
      s.addRange(caret);
      return true;
    }, true);
  }, true);
  // Typing or deleting beside a blank has the engine respell the run of blanks around the
  // place so that it shows as many as before (a no-break space made a plain one, a line
  // end a blank, blanks that showed as one dropped). Where the text as it was, with only
  // the keys' own change, shows the same blanks, it is put back as part of the same step:
  // the page keeps what the user did not touch, and Save writes it as the file spelled
  // it. Where it would not (two blanks left side by side show as one), the engine's stays.
  // A key typed on from where such a rework left the caret joins its step, as the
  // engine joins the keys of a run of typing into one.
  var keyBefore = null;
  // Blanks the keys typed that the engine spells its own way for now (a blank typed at a
  // line's end is a no-break space until more follows): for each text, the text as the
  // engine left it and, by place, the blank typed there. Once the engine respells them
  // as typed, they are not put back as no-break spaces: only the page's own are.
  var typedBlanks = new WeakMap();
  var isBlank = /[ \t\n\r\f\u00a0]/;
  // `now` with the blanks the engine respelled outside the place of its change spelled as
  // in `was` again: the texts agree up to the place and after it but for how their
  // blanks are spelled. (Same length as `now`.)
  function changedPlace(was, now) {
    var same = function (a, b) { return a === b || (isBlank.test(a) && isBlank.test(b)); };
    var n = Math.min(was.length, now.length), p = 0, q = 0;
    while (p < n && same(was[p], now[p])) p++;
    while (q < n - p && same(was[was.length - 1 - q], now[now.length - 1 - q])) q++;
    return { from: p, to: now.length - q };
  }
  function respelledBack(was, now) {
    var c = changedPlace(was, now);
    return was.slice(0, c.from) + now.slice(c.from, c.to) + was.slice(was.length - (now.length - c.to));
  }
  // `spelled` (`now` put back as `was` but for the place of the change) with each plain
  // blank of that place that stands beside another blank made a no-break space.
  function typedBlanksSeen(spelled, was, now) {
    var c = changedPlace(was, now), letters = spelled.split('');
    for (var i = c.from; i < c.to; i++) {
      if (/[ \t\n\r\f]/.test(letters[i]) && ((i > 0 && isBlank.test(letters[i - 1]))
                                            || (i + 1 < letters.length && isBlank.test(letters[i + 1]))))
        letters[i] = '\u00a0';
    }
    return letters.join('');
  }
  // The element whose text flows as one around `node`, for telling how blanks show.
  function flowOf(node) {
    for (var n = node.nodeType === 1 ? node : node.parentNode; n && n !== document.body; n = n.parentNode)
      if (n.nodeType === 1 && (blockElements[n.tagName] === 1 || /^(LI|TD|TH|DD|DT|CAPTION)$/.test(n.tagName)))
        return n;
    return document.body || document.documentElement;
  }
  // The texts of `w.range` in its flow, in order, read with `values` (a map of text to
  // value) where given: their letters, and where each text's are. A line break stands in
  // as a letter of no text.
  function windowText(w, values) {
    var text = '', parts = [], r = w.range;
    var first = r.startContainer.childNodes[r.startOffset];
    if (!first || !w.root.isConnected || !w.root.contains(first)) return null;
    var walk = document.createTreeWalker(w.root, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
    walk.currentNode = first;
    // The window ends before the node that followed its last text (or at the flow's end):
    // what the engine put in at its end (the rest of a text it split round markup it put
    // in) is inside it, which the range's end, left where it was, would leave out.
    var stop = w.stop && w.stop.isConnected && w.root.contains(w.stop) ? w.stop : null;
    var inside = w.stop === null || stop
        ? function (n) { return n !== stop; }
        : function (n) { return r.comparePoint(n, 0) <= 0; };
    for (var n = first; n && inside(n); n = walk.nextNode()) {
      if (n.nodeType === 1) { if (n.tagName === 'BR') text += '\u0003'; continue; }
      var value = values && values.has(n) ? values.get(n) : n.data;
      parts.push({ node: n, at: text.length, value: value });
      text += value;
    }
    return { text: text, parts: parts };
  }
  // The texts around the key's place `r` as far as the engine may respell their blanks
  // (whole texts, a few letters to either side), kept by a range the engine's changes
  // move, and what they hold before the key.
  var KEY_REACH = 64;
  function keyWindow(r) {
    var root = flowOf(r.commonAncestorContainer);
    var walk = document.createTreeWalker(root, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
    var edge = function (container, offset, back) {
      if (container.nodeType === 3) return container;
      var n = container.childNodes[back ? offset - 1 : offset];
      return n || container;
    };
    var reach = function (from, back) {
      var far = from, seen = 0;
      walk.currentNode = from;
      for (var n = back ? walk.previousNode() : walk.nextNode(); n && seen < KEY_REACH;
           n = back ? walk.previousNode() : walk.nextNode()) {
        if (n.nodeType === 3) seen += n.length;
        else if (n.tagName !== 'BR') continue;
        else seen++;
        far = n;
      }
      return far;
    };
    var first = reach(edge(r.startContainer, r.startOffset, false), true);
    var last = reach(edge(r.endContainer, r.endOffset, true), false);
    if (first === root || last === root) return null;
    var after = last;
    while (after !== root && !after.nextSibling) after = after.parentNode;
    var w = { root: root, range: document.createRange(), stop: after === root ? null : after.nextSibling };
    w.range.setStartBefore(first);
    w.range.setEndAfter(last);
    var before = windowText(w);
    if (!before) return null;
    // Blanks the keys typed that the engine spells as no-break spaces for now are the
    // blanks typed: the engine making them plain later is no respelling to take back.
    var typed = new Map();
    before.parts.forEach(function (part) {
      var t = typedBlanks.get(part.node);
      if (!t || t.data !== part.node.data) return;
      var letters = part.value.split('');
      Object.keys(t.places).forEach(function (at) { letters[at] = t.places[at]; });
      typed.set(part.node, letters.join(''));
    });
    if (typed.size) before = windowText(w, typed) || before;
    w.text = before.text;
    return w;
  }
  // How the blanks of a flow's text show: a line break ends a run of blanks, and the
  // plain blanks beside it show as none. A no-break space there shows: the engine spells
  // a blank so at a line's start or end exactly to keep it seen.
  function flowShown(text) {
    return blanksShown(text.replace(/[ \t\n\r\f]*\u0003[ \t\n\r\f]*/g, '\u0003'));
  }
  function blanksShown(text) {
    // A run of blanks shows as one; a no-break space shows as itself, and keeps a blank
    // after it from joining the run before it. A run at either end of the text may join
    // its neighbour's: those stay apart.
    return text.replace(/^[ \t\n\r\f]+/, '\u0001').replace(/[ \t\n\r\f]+$/, '\u0002')
               .replace(/[ \t\n\r\f]+/g, ' ').replace(/\u00a0/g, ' ');
  }
  // What the page holds before an edit of `typed` over the range `t` (the edit's own
  // place, or the selection), for putting back after it the blanks the engine respelled.
  // With `typed` null the edit's text is told later (a composition's, once committed), and
  // with `markup` it is markup, whose text alone says nothing of the text it goes into.
  function editBefore(typed, t, continuing, markup) {
    var b = { continuing: continuing, node: null, typed: typed };
    if (!markup && t && t.startContainer === t.endContainer && t.startContainer.nodeType === 3) {
      var node = t.startContainer, own = node.data, typedHere = typedBlanks.get(node);
      if (typedHere && typedHere.data === own) {
        var letters = own.split('');
        Object.keys(typedHere.places).forEach(function (at) { letters[at] = typedHere.places[at]; });
        own = letters.join('');
      }
      b.text = { node: node, was: node.data, own: own, start: t.startOffset, end: t.endOffset };
    }
    var around = range();
    if (t) {
      // (The edit's own place, as a range of the page: the engine's is a static one.)
      around = document.createRange();
      around.setStart(t.startContainer, t.startOffset);
      around.setEnd(t.endContainer, t.endOffset);
    }
    b.window = around ? keyWindow(around) : null;
    return b;
  }
  // The edit's text told: the text it went into as it would be with the edit alone.
  function editTyped(b, typed) {
    b.typed = typed;
    var x = b.text;
    if (!x) return;
    var expected = x.own.slice(0, x.start) + typed + x.own.slice(x.end);
    if (/[ \t\n\r\f\u00a0]/.test(expected)) {
      b.node = x.node;
      b.was = x.was;
      b.expected = expected;
      b.caret = x.start + typed.length;
    }
  }
  // Whether what is put in stays in the text it goes into: no line end (the engine makes
  // paragraphs of text's) and no block or line break of markup's, which split it.
  function flowsAsOne(fragment, text) {
    if (/[\r\n]/.test(text) || /[\r\n]/.test(fragment.textContent)) return false;
    var all = fragment.querySelectorAll ? fragment.querySelectorAll('*') : [];
    for (var i = 0; i < all.length; i++)
      if (blockElements[all[i].tagName] === 1 || /^(BR|LI|TD|TH|TR|TABLE|DD|DT)$/.test(all[i].tagName)) return false;
    return true;
  }
  // Edits the engine makes from text the page is given, as it makes typing.
  var textInputs = { insertText: 1, insertReplacementText: 1, insertFromPaste: 1, insertFromDrop: 1,
                     insertFromYank: 1 };
  document.addEventListener('beforeinput', function (e) {
    keyBefore = null;
    var continuing = caretAt(lastRework);
    lastRework = null;
    if (document.designMode !== 'on' || e.isComposing) return;
    var type = String(e.inputType);
    var typed = textInputs[type] === 1
        ? String(e.data || (e.dataTransfer ? e.dataTransfer.getData('text/plain') : '') || '')
        : type.indexOf('delete') === 0 ? '' : null;
    if (typed === null) return;
    var html = e.dataTransfer ? e.dataTransfer.getData('text/html') : '';
    if (html || typed) {
      var holder = document.createElement('template');
      holder.innerHTML = html;
      if (!flowsAsOne(holder.content, typed)) return;
    }
    var targets = e.getTargetRanges ? e.getTargetRanges() : [];
    var b = editBefore(null, targets.length === 1 ? targets[0] : null, continuing, !!html);
    editTyped(b, typed);
    keyBefore = b;
    // A key the engine then did not take leaves nothing for a later one.
    setTimeout(function () {
      if (keyBefore !== b) return;
      keyBefore = null;
    }, 0);
  }, true);
  // A composition (an input method's) respells the blanks beside it as typing does: what
  // the page held when it started is put back once it is committed.
  var composing = null;
  document.addEventListener('compositionstart', function () {
    composing = null;
    var r = range();
    if (document.designMode === 'on' && r) composing = editBefore(null, r, caretAt(lastRework));
  }, true);
  document.addEventListener('compositionend', function (e) {
    var b = composing;
    composing = null;
    if (!b || document.designMode !== 'on') return;
    editTyped(b, String(e.data || ''));
    repairBlanks(b);
  }, true);
  document.addEventListener('input', function (e) {
    var b = keyBefore;
    keyBefore = null;
    if (!b) return;
    // One rework a step: the code put back after a delete goes first.
    if (e.reworked || e.isComposing) return;
    repairBlanks(b);
  }, true);
  function repairBlanks(b) {
    if (b.node) typedBlanks.delete(b.node);
    // (A text the engine left as it was took the key elsewhere.)
    var changed = b.node && b.node.isConnected && b.node.data !== b.was;
    var ownBack = changed && b.node.data !== b.expected && blanksShown(b.node.data) === blanksShown(b.expected);
    if (changed && !ownBack && b.node.data !== b.expected && b.window) {
      // Blanks at the text's ends show as the texts beside them let them.
      var own = new Map([[b.node, b.expected]]), engines = windowText(b.window), ours = windowText(b.window, own);
      ownBack = !!engines && !!ours && flowShown(engines.text) === flowShown(ours.text);
    }
    var back = new Map();
    if (ownBack) back.set(b.node, b.expected);
    // The texts beside the key's own (past a tag it met, or those its selection crossed)
    // keep their spelling where the key did not reach them, where the page then shows its
    // blanks as the engine left them. Blanks alike either side of the key's place are
    // the texts' own, whichever the engine took for the key's: the page shows the same.
    var now = b.window ? windowText(b.window, back) : null;
    if (now) {
      var spelled = respelledBack(b.window.text, now.text);
      // Put back, the texts beside the edit may show a blank it typed beside theirs as
      // one with it (a blank typed before " next"): the blank typed is then the one the
      // engine spells to keep it seen, and theirs stay as they were.
      var seen = null;
      if (spelled !== now.text && flowShown(spelled) !== flowShown(now.text) && isBlank.test(b.typed)) {
        spelled = typedBlanksSeen(spelled, b.window.text, now.text);
        seen = changedPlace(b.window.text, now.text);
      }
      if (spelled !== now.text && flowShown(spelled) === flowShown(now.text)) {
        now.parts.forEach(function (part) {
          var value = spelled.slice(part.at, part.at + part.value.length);
          // The key's own text is as the key left it (see above) but for its blanks made
          // seen just now.
          if (part.node === b.node) {
            var letters = part.value.split('');
            for (var k = 0; seen && k < letters.length; k++)
              if (part.at + k >= seen.from && part.at + k < seen.to) letters[k] = value[k];
            value = letters.join('');
          }
          if (value !== part.value) back.set(part.node, value);
        });
      }
    }
    if (back.size) {
      domStep(function () {
        var caret = caretNow();
        back.forEach(function (value, node) {
          if (node === b.node) { node.data = value; return; }
          // Letter by letter, so that a place in the text (the caret's) stays.
          for (var i = 0; i < value.length; i++)
            if (node.data[i] !== value[i]) node.replaceData(i, 1, value[i]);
        });
        var at = document.createRange();
        if (ownBack) at.setStart(b.node, Math.min(b.caret, b.node.length));
        else if (caret && caret.node.isConnected) at.setStart(caret.node, Math.min(caret.offset, caret.node.length || 0));
        else return true;
        at.collapse(true);
        var s = document.getSelection();
        s.removeAllRanges();
        s.addRange(at);
        return true;
      }, true, b.continuing);
      lastRework = caretNow();
      return;
    }
    if (changed && b.node.data.length === b.expected.length) {
      var places = {}, any = false;
      for (var i = 0; i < b.expected.length; i++) {
        if (b.node.data[i] !== b.expected[i] && /[ \t\n\r\f]/.test(b.expected[i])) {
          places[i] = b.expected[i];
          any = true;
        }
      }
      if (any) typedBlanks.set(b.node, { data: b.node.data, places: places });
    }
    if (b.continuing) {
      var here = saveSelection();
      if (joinHistory({ undo: function () {}, redo: function () {}, selection: here, selectionAfter: here,
                        glued: 1, chain: true }))
        lastRework = caretNow();
    }
  }
  document.addEventListener('input', push, true);
  document.addEventListener('keydown', useSeparator, true);
  var observer = new MutationObserver(function (records) {
    if (records.every(isHolderRecord)) return;
    dirty = true;
    edits++;
    push();
  });
  observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });

  window.__dhtml = {
    setModes: function (m) { setModes(m); return snapshot(); },
    snapshot: snapshot,
    serialize: serialize,
    baseline: function () { return baseText; },
    serializePlain: serializePlain,
    saveSelection: saveSelection,
    recordChange: recordChange,
    clean: function () { observer.takeRecords(); dirty = false; return snapshot(); },
    // The text a save writes, with the count of edits it holds.
    saveText: function (known) {
      var parts = saveParts(known);
      pushesAtSave = pushes;
      return [edits, parts];
    },
    // After the save: clean unless the page was edited since. The program already counts
    // the page clean; a state pushed meanwhile said otherwise and is corrected.
    cleanAfterSave: function (version) {
      if (observer.takeRecords().length) { dirty = true; edits++; }
      if (edits !== version) return;
      dirty = false;
      if (pushes !== pushesAtSave) push();
    },
    exec: function (id, value, hasValue) {
      // A command between two keys ends the run of typing.
      lastRework = null;
      if (id === 5012) return { ok: true, value: blockNames.slice(), snap: snapshot() };
      if (id === 5049 || id === 5033) return { ok: history(id === 5033), snap: snapshot() };
      if (id === 5011)
        return { ok: true, value: blockName(document.queryCommandValue('formatBlock')), snap: snapshot() };
      var o = own[id];
      if (o || (commands[id] && commands[id][1] !== 'g')) placeCaret();
      if (o) {
        var done = false;
        try { done = o[0]() >= 3 && !!o[1](value); } catch (e) { done = false; }
        return { ok: done, snap: snapshot() };
      }
      var c = commands[id];
      if (!c) return { ok: false, snap: snapshot() };
      if (c[1] === 'g') {
        var got = document.queryCommandValue(c[0]);
        return { ok: true, value: id === 5013 ? familyName(got) : got, snap: snapshot() };
      }
      if (id === 5043 && hasValue) {
        var at = blockNames.indexOf(String(value));
        if (at >= 0) value = blockTags[at];
      }
      if (id === 5016 && !linkable()) return { ok: false, snap: snapshot() };
      if (id === 5002 || id === 5003) {
        // A selected control is taken whole.
        var ctl = currentControl();
        if (ctl) selectWhole(ctl);
      }
      useSeparator();
      var ok = document.execCommand(c[0], false, hasValue ? String(value) : undefined);
      if (ok && (id === 5051 || id === 5030)) listsOutOfParagraphs();
      return { ok: ok, snap: snapshot() };
    },
    // The clipboard commands: the page's side of copy and cut (the markup, then the
    // selection deleted for a cut) and of paste.
    copySelection: function (cut) {
      var m = ownSelection(), ok = true;
      if (cut && m.html) {
        if (document.designMode !== 'on') ok = false;
        else { controlEl = null; useSeparator(); ok = document.execCommand('delete'); }
      }
      return { html: m.html, text: m.text, ok: ok, snap: snapshot() };
    },
    pasteClip: function (html, text) {
      var ok = document.designMode === 'on' && insertClip(fragmentOf(html), text);
      return { ok: ok, snap: snapshot() };
    },
    // A drop the program took over: put in as a paste is, where it was let go (the
    // page's own pixels). A move inside the page first takes the selection dragged out
    // of its place; let go inside it, nothing moves.
    dropClip: function (x, y, html, text, move) {
      if (document.designMode !== 'on') return { ok: false, snap: snapshot() };
      var at = document.caretRangeFromPoint ? document.caretRangeFromPoint(x, y) : null;
      var s = document.getSelection(), ok = true;
      controlEl = null;
      var moved = false, before = saveSelection();
      if (move && s.rangeCount && !s.isCollapsed) {
        var from = s.getRangeAt(0);
        if (at && from.isPointInRange(at.startContainer, at.startOffset))
          return { ok: true, snap: snapshot() };
        useSeparator();
        // The caret's range is live: it follows the text the delete takes away.
        ok = moved = document.execCommand('delete');
      }
      if (at) {
        s.removeAllRanges();
        s.addRange(at);
      }
      var put = insertClip(fragmentOf(html), text);
      // A move is one step of the history, as the engine's own drag makes it: its delete
      // and its insertion go back and forth together.
      if (moved && put && range())
        joinHistory({ undo: function () {}, redo: function () {}, selection: before,
                      selectionAfter: saveSelection(), glued: 2 });
      ok = put && ok;
      return { ok: ok, snap: snapshot() };
    },
    // Sets one of the body's attributes (null removes it) as one step of the undo history.
    bodyAttributeStep: function (name, value) {
      var b = document.body;
      var ok = !!b && document.designMode === 'on' && attributeStep(b, function () {
        if (value === null) b.removeAttribute(name); else b.setAttribute(name, value);
        return true;
      });
      return { ok: ok, snap: snapshot() };
    },
    // Sets one of the document's colours (bgColor, fgColor, linkColor...): in the design
    // view as one step of the undo history, as a body attribute is; outside it plainly.
    documentColorStep: function (name, value) {
      var b = document.body;
      if (!b || document.designMode !== 'on') {
        document[name] = value;
        return { ok: true, snap: snapshot() };
      }
      var ok = attributeStep(b, function () { document[name] = value; return true; });
      return { ok: ok, snap: snapshot() };
    },
    // The attributes of the element Properties works on, by name.
    attributes: function () {
      var el = propertiesTarget(), out = {};
      if (!el) return null;
      for (var i = 0; i < el.attributes.length; i++) out[el.attributes[i].name] = el.attributes[i].value;
      return { tag: el.tagName, attributes: out };
    },
    // Selects a table or a control whole, as a click on it does.
    selectControl: function (n) {
      var ok = document.designMode === 'on' && !!n && n.isConnected && (isControl(n) || tableHit(n) === n);
      if (ok) {
        controlEl = n;
        selectWhole(n);
      }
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
      // A leading body tag and its line end are the caller's framing, not page content.
      html = String(html).replace(/^<body>(\r\n|\n|\r)?/i, '');
      var ok = insertMarkup(html);
      return { ok: ok, snap: snapshot() };
    }
  };

  setModes(params.get('m') || '');
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.dhtmlBridge;
    // The page as built, before any edit: what the program keeps of its file is told
    // from what the user changed against it.
    baseText = serialize();
    var ready = snapshot();
    ready.letters = textLetters();
    bridge.ready(gen, ready);
    // The first save finds the page's text made while the program was idle.
    if (window.requestIdleCallback) window.requestIdleCallback(function () { serialize(); });
  });
})();
)JS";

} // namespace platform::detail
