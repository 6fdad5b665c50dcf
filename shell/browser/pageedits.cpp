#include "shell/browser/pageedits.h"

#include "platform/core/editmerge.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace shell::PageEdits {

namespace {

const QString kScriptName = QStringLiteral("velmora-user-edits");

// An input the user makes is announced before it changes the page
// ("beforeinput", which the engine gives no script's editing command), and
// told after ("input"): the page's markup at those two moments is the edit.
// Edits that follow one another with nothing else changing the page between
// them are one edit. Both are heard first, at the window, before any listener
// of the page. While the user edits, the page's own listeners never hear the
// events that come between those two moments (beforeinput, textInput, and the
// engine's word of each change it makes as it makes it): what they changed
// there would be taken into the edit as the user's typing. The edit is made
// in the task that announced it, so that word is held back until the input
// is told, or that task ends (an input that changed nothing is not told).
const char kWatch[] = R"js((() => {
  if (window.velmoraEdits)
    return;
  const edits = [];
  edits.sealed = 0;
  window.velmoraEdits = edits;
  window.velmoraEditing = false;
  let before = null;
  let changing = false;
  for (const name of ['DOMSubtreeModified', 'DOMNodeInserted', 'DOMNodeRemoved', 'DOMNodeInsertedIntoDocument',
                      'DOMNodeRemovedFromDocument', 'DOMCharacterDataModified', 'DOMAttrModified']) {
    addEventListener(name, (event) => {
      if (changing)
        event.stopImmediatePropagation();
    }, true);
  }
  const markup = () => {
    const d = document;
    if (!d.documentElement)
      return null;
    return (d.doctype ? new XMLSerializer().serializeToString(d.doctype) + '\r\n' : '') + d.documentElement.outerHTML;
  };
  const typing = (event) => event.isTrusted && window.velmoraEditing && document.designMode === 'on';
  addEventListener('beforeinput', (event) => {
    before = typing(event) ? markup() : null;
    if (before === null)
      return;
    event.stopImmediatePropagation();
    changing = true;
    setTimeout(() => { changing = false; });
  }, true);
  addEventListener('textInput', (event) => {
    if (typing(event))
      event.stopImmediatePropagation();
  }, true);
  addEventListener('input', (event) => {
    if (before === null || !event.isTrusted)
      return;
    changing = false;
    const from = before;
    before = null;
    const after = markup();
    if (after === null || after === from)
      return;
    const last = edits.length > edits.sealed ? edits[edits.length - 1] : null;
    if (last && last.after === from)
      last.after = after;
    else
      edits.push({before: from, after});
  }, true);
})();)js";

} // namespace

void watch(QWebEnginePage& page)
{
    if (!page.scripts().find(kScriptName).isEmpty())
        return;
    QWebEngineScript script;
    script.setName(kScriptName);
    script.setSourceCode(QString::fromLatin1(kWatch));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    page.scripts().insert(script);
}

QString editingScript(bool on)
{
    return on ? QStringLiteral("window.velmoraEditing = true; document.designMode = 'on'; document.designMode")
              : QStringLiteral("window.velmoraEditing = false; document.designMode = 'off'; document.designMode");
}

QString takeScript()
{
    return QStringLiteral(
        "(function(){var d=document;if(!d.documentElement)return null;"
        "if(d.contentType!=='text/html'&&d.contentType!=='application/xhtml+xml')return false;"
        "var e=window.velmoraEdits||[];e.sealed=e.length;var flat=[];"
        "e.forEach(function(x){flat.push(x.before,x.after);});"
        "return [d.characterSet,flat];})()");
}

QString forgetScript(int count)
{
    return QStringLiteral("(function(){var e=window.velmoraEdits;if(e){e.splice(0,%1);e.sealed=Math.max(0,e.sealed-%1);}"
                          "return true;})()")
        .arg(count);
}

std::optional<QString> apply(const QString& file, const QStringList& beforeAfter)
{
    QString text = file;
    for (qsizetype i = 0; i + 1 < beforeAfter.size(); i += 2) {
        const std::optional<QString> merged = platform::EditMerge::apply(text, beforeAfter.at(i), beforeAfter.at(i + 1));
        if (!merged)
            return std::nullopt;
        text = *merged;
    }
    return text;
}

} // namespace shell::PageEdits
