// The page objects the editor's dialogs read and write: the node list of the
// page map, element replacement, and the document's colours and body attributes.
#include "platform/dhtmledit/dhtmledit.h"

#include <QStringList>

namespace platform {
namespace {

// The script that walks the page in source order; `visit` sees each node with
// its index and the index of its parent element.
const QString kWalk = QStringLiteral(R"JS(
function __walk(visit) {
  var index = 0;
  function doctypeText(d) {
    return '<!DOCTYPE ' + d.name + (d.publicId ? ' PUBLIC "' + d.publicId + '"' : '') +
           (d.systemId ? (d.publicId ? ' "' : ' SYSTEM "') + d.systemId + '"' : '') + '>';
  }
  function walk(n, parent) {
    for (var c = n.firstChild; c; c = c.nextSibling) {
      if (c.nodeType === 1) {
        var mine = index++;
        if (visit(c, mine, parent, c.tagName, c.outerHTML)) return true;
        if (walk(c, mine)) return true;
      } else if (c.nodeType === 8) {
        if (visit(c, index++, parent, '!', '<!--' + c.data + '-->')) return true;
      } else if (c.nodeType === 10) {
        if (visit(c, index++, parent, '!', doctypeText(c))) return true;
      }
    }
    return false;
  }
  walk(document, -1);
}
function __replace(node, html) {
  var top = node === document.documentElement || node === document.body || node === document.head ||
            node.nodeType === 10 || !node.parentNode || node.parentNode === document;
  if (top) return { ok: false, snap: window.__dhtml.snapshot() };
  var r = document.createRange();
  r.selectNode(node);
  var s = document.getSelection();
  s.removeAllRanges();
  s.addRange(r);
  var ok = document.execCommand('insertHTML', false, html);
  return { ok: ok, snap: window.__dhtml.snapshot() };
}
)JS");

// The names DocumentColor and SetDocumentColor accept, compared with their letter case: "bgColor"
// passes, "bgcolor" is refused. DocumentColor puts the name unquoted into its script, so an entry
// must be a plain property name of the document.
const QStringList kDocumentColors = {QStringLiteral("bgColor"), QStringLiteral("fgColor"), QStringLiteral("linkColor"),
                                     QStringLiteral("vlinkColor"), QStringLiteral("alinkColor")};
// The names the body attribute methods accept, also matched by case. They are lowered before they
// reach the page, so "topMargin" reads and writes the attribute topmargin.
const QStringList kBodyAttributes = {QStringLiteral("background"), QStringLiteral("bgProperties"), QStringLiteral("topMargin"),
                                     QStringLiteral("bottomMargin"), QStringLiteral("leftMargin"),
                                     QStringLiteral("rightMargin")};

// Builds the failure for calls turned down here, as opposed to scripts that did not run. The
// number is the same for each, so only the description tells them apart.
DhtmlResult refused(const QString& why)
{
    DhtmlResult r;
    r.number = DhtmlError::NotSupported;
    r.description = why;
    return r;
}

} // namespace

// Lists the nodes by one walk in the page. The walk counts elements, comments and the doctype but
// not text, and numbers a parent before its children: for a doctype followed by html and head, the
// doctype is 0 with parent -1, HTML is 1 with parent -1 and HEAD is 2 with parent 1. A node's
// place in the list is the index SetNodeOuterHTML and SelectNode take, until an edit changes the
// numbering. On failure the list is empty and the reason is in the result.
QList<DhtmlNode> DhtmlEdit::PageNodes(DhtmlResult* result)
{
    DhtmlResult r;
    const QVariantList rows =
        runScript(kWalk + QStringLiteral("(function () { var out = [];"
                                         " __walk(function (n, i, p, t, h) { out.push([t, p, h]); return false; });"
                                         " return out; })()"),
                  &r)
            .toList();
    if (result)
        *result = r;
    QList<DhtmlNode> nodes;
    if (!r.ok())
        return nodes;
    nodes.reserve(rows.size());
    for (const QVariant& row : rows) {
        const QVariantList cells = row.toList();
        // The script pushes tag name, parent index and markup for each node; a row of another
        // shape is passed over before its cells are read.
        if (cells.size() != 3)
            continue;
        nodes.append({cells[0].toString(), cells[1].toInt(), cells[2].toString()});
    }
    return nodes;
}

// Runs a script that answers with a map of "ok" and "snap", the form __replace returns. A script
// that failed to run keeps its own failure number; one that ran but could not make the edit
// becomes a refusal.
DhtmlResult DhtmlEdit::runPageEdit(const QString& code)
{
    DhtmlResult r;
    const QVariantMap answer = runScript(code, &r).toMap();
    if (!r.ok())
        return r;
    // The state is taken even when the edit was refused, because __replace moves the selection
    // onto the node before it tries the insertion.
    takeAnswer(answer.value(QStringLiteral("snap")).toMap());
    if (!answer.value(QStringLiteral("ok")).toBool())
        return refused(QStringLiteral("the element cannot be replaced in place"));
    return r;
}

// Finds the node by repeating the walk of PageNodes, so the index must come from the page as it
// stands now. An index past the last node is refused, as are the doctype, the html, head and body
// elements and anything directly under the document. The edit goes through the engine's insertHTML
// command on the selected node, which puts it in the undo history.
DhtmlResult DhtmlEdit::SetNodeOuterHTML(int index, const QString& html)
{
    if (index < 0)
        return refused(QStringLiteral("no such element"));
    // The substitution applies to the second literal alone, not to the walk's text. The index goes
    // in first and the markup last, so a "%1" inside the user's markup is left as it is.
    return runPageEdit(kWalk + QStringLiteral("(function () { var found = null;"
                                              " __walk(function (n, i) { if (i === %1) { found = n; return true; } return false; });"
                                              " if (!found) return { ok: false, snap: window.__dhtml.snapshot() };"
                                              " return __replace(found, %2); })()")
                                   .arg(index)
                                   .arg(jsString(html)));
}

// Walks to the node as SetNodeOuterHTML does, but leaves the decision to the page's selectControl,
// which gets null when the index is past the last node.
DhtmlResult DhtmlEdit::SelectNode(int index)
{
    if (index < 0)
        return refused(QStringLiteral("no such element"));
    DhtmlResult r;
    const QVariantMap answer =
        runScript(kWalk + QStringLiteral("(function () { var found = null;"
                                         " __walk(function (n, i) { if (i === %1) { found = n; return true; } return false; });"
                                         " return window.__dhtml.selectControl(found); })()")
                              .arg(index),
                  &r)
            .toMap();
    if (!r.ok())
        return r;
    takeAnswer(answer.value(QStringLiteral("snap")).toMap());
    if (!answer.value(QStringLiteral("ok")).toBool())
        return refused(QStringLiteral("the element cannot be selected as a control"));
    return r;
}

// Picks the node from the start of the selection. A range that spans exactly one child element
// means that child: from offset 2 to 3 in a paragraph, child 2 is replaced and not the paragraph.
// A start inside a text node moves up to the element around it. Without a selection the edit is
// refused.
DhtmlResult DhtmlEdit::ReplaceActiveElement(const QString& html)
{
    // A selected control is replaced whole; for a text selection or a caret the
    // element holding its start is.
    return runPageEdit(kWalk + QStringLiteral("(function () { var html = %1;"
                                              " if (window.__dhtml.snapshot().selType === 'Control') return window.__dhtml.pasteHTML(html);"
                                              " var s = document.getSelection();"
                                              " if (!s || !s.rangeCount) return { ok: false, snap: window.__dhtml.snapshot() };"
                                              " var r = s.getRangeAt(0), n = r.startContainer;"
                                              " if (n.nodeType === 1 && r.endContainer === n && r.endOffset === r.startOffset + 1 &&"
                                              "     n.childNodes[r.startOffset].nodeType === 1) n = n.childNodes[r.startOffset];"
                                              " if (n.nodeType !== 1) n = n.parentElement;"
                                              " if (!n) return { ok: false, snap: window.__dhtml.snapshot() };"
                                              " return __replace(n, html); })()")
                                   .arg(jsString(html)));
}

QString DhtmlEdit::DocumentColor(const QString& name, DhtmlResult* result)
{
    // The check has to come before the script is built, since the name becomes part of the code
    // there and not a quoted string.
    if (!kDocumentColors.contains(name)) {
        if (result)
            *result = refused(QStringLiteral("unknown document colour"));
        return {};
    }
    return runScript(QStringLiteral("String(document.%1 || '')").arg(name), result).toString();
}

DhtmlResult DhtmlEdit::SetDocumentColor(const QString& name, const QString& value)
{
    if (!kDocumentColors.contains(name))
        return refused(QStringLiteral("unknown document colour"));
    DhtmlResult r;
    // The answer is the page's state after the change, so the change counts at once; in
    // the design view the change is a step of its own in the undo history.
    const QVariantMap answer =
        runScript(QStringLiteral("window.__dhtml.documentColorStep(%1, %2)").arg(jsString(name), jsString(value)), &r)
            .toMap();
    if (!r.ok())
        return r;
    takeSnapshot(answer.value(QStringLiteral("snap")).toMap());
    return r;
}

// An attribute that is missing, one that is empty and a page without a body all give an empty
// text; the result reports only an unknown name or a script that failed.
QString DhtmlEdit::BodyAttribute(const QString& name, DhtmlResult* result)
{
    if (!kBodyAttributes.contains(name)) {
        if (result)
            *result = refused(QStringLiteral("unknown body attribute"));
        return {};
    }
    return runScript(QStringLiteral("(document.body && document.body.getAttribute(%1)) || ''")
                         .arg(jsString(name.toLower())),
                     result)
        .toString();
}

// Either way an empty value removes the attribute. With undoStep the page's bodyAttributeStep
// makes the change; otherwise it is written straight onto the body.
DhtmlResult DhtmlEdit::SetBodyAttribute(const QString& name, const QString& value, bool undoStep)
{
    if (!kBodyAttributes.contains(name))
        return refused(QStringLiteral("unknown body attribute"));
    if (undoStep) {
        // The script gets an unquoted null for removal, which differs from the quoted empty
        // string.
        const QString v = value.isEmpty() ? QStringLiteral("null") : jsString(value);
        DhtmlResult r;
        const QVariantMap answer =
            runScript(QStringLiteral("window.__dhtml.bodyAttributeStep(%1, %2)").arg(jsString(name.toLower()), v), &r)
                .toMap();
        if (!r.ok())
            return r;
        takeSnapshot(answer.value(QStringLiteral("snap")).toMap());
        if (!answer.value(QStringLiteral("ok")).toBool())
            return refused(QStringLiteral("the page has no body to change"));
        return r;
    }
    // An empty optional stands for removal here, where WriteBodyAttribute passes an empty text on
    // as a value.
    return writeBodyAttribute(name, value.isEmpty() ? std::optional<QString>() : value);
}

DhtmlResult DhtmlEdit::WriteBodyAttribute(const QString& name, const QString& value)
{
    if (!kBodyAttributes.contains(name))
        return refused(QStringLiteral("unknown body attribute"));
    return writeBodyAttribute(name, value);
}

// The shared direct write behind SetBodyAttribute and WriteBodyAttribute; both check the name
// first. The attribute is changed without an editing command.
DhtmlResult DhtmlEdit::writeBodyAttribute(const QString& name, const std::optional<QString>& value)
{
    DhtmlResult r;
    // Both texts are substituted in one call, so a value that itself contains "%1" is not filled
    // in a second time.
    const QVariant done = runScript(QStringLiteral("(function () { var b = document.body; if (!b) return false;"
                                                   " var v = %2; if (v === null) b.removeAttribute(%1); else b.setAttribute(%1, v);"
                                                   " return window.__dhtml.snapshot(); })()")
                                        .arg(jsString(name.toLower()), value ? jsString(*value) : QStringLiteral("null")),
                                    &r);
    // The script answers false without a body and the snapshot map otherwise, so the type of the
    // answer tells the two apart. It is looked at only after a successful run, which keeps a
    // script failure's own number.
    if (r.ok() && done.typeId() != QMetaType::QVariantMap)
        return refused(QStringLiteral("the page has no body"));
    if (r.ok())
        takeSnapshot(done.toMap());
    return r;
}

} // namespace platform
