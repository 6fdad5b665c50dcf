// The page objects of the web-engine control, for the dialogs.
#include "htmleditor/dhtmleditcontrol.h"

#include "platform/dhtmledit/dhtmledit.h"

namespace {

// Does the same conversion as errorOf in dhtmleditcontrol.cpp. Both sit in unnamed namespaces and
// can't see each other, so a change to one belongs in the other too.
EditControl::Error failureOf(const platform::DhtmlResult& result)
{
    return {static_cast<std::uint32_t>(result.number), result.description};
}

// Pairs a value with the outcome of the call that produced it. The value is taken by copy and
// moved into the answer, so it works for strings and lists alike; `result` must already be filled
// when this is called.
template <typename T>
EditControl::Result<T> answerOf(T value, const platform::DhtmlResult& result)
{
    EditControl::Result<T> answer;
    answer.value = std::move(value);
    answer.error = failureOf(result);
    return answer;
}

} // namespace

EditControl::Result<QList<EditControl::PageNode>> DhtmlEditControl::PageNodes()
{
    platform::DhtmlResult result;
    QList<PageNode> nodes;
    // The engine call runs once, before the first pass, and its list stays alive for the whole
    // loop. Nodes are copied in order and none is dropped, so parentIndex can be taken over
    // unchanged.
    for (const platform::DhtmlNode& node : edit_->PageNodes(&result))
        nodes.append({node.tagName, node.parentIndex, node.outerHTML});
    // An empty list may mean an empty answer or a failure; the error tells which.
    return answerOf(nodes, result);
}

EditControl::Error DhtmlEditControl::SetNodeOuterHtml(int index, const QString& html)
{
    return failureOf(edit_->SetNodeOuterHTML(index, html));
}

EditControl::Error DhtmlEditControl::SelectNode(int index)
{
    return failureOf(edit_->SelectNode(index));
}

EditControl::Result<QString> DhtmlEditControl::ActiveElementHtml()
{
    platform::DhtmlResult result;
    // Only the element's code is kept; the rest of the returned element is discarded.
    QString html = edit_->ActiveElement(&result).outerHTML;
    return answerOf(html, result);
}

EditControl::Error DhtmlEditControl::ReplaceActiveElement(const QString& html)
{
    return failureOf(edit_->ReplaceActiveElement(html));
}

EditControl::Error DhtmlEditControl::ReplaceSelectionRange(const QString& html)
{
    return failureOf(edit_->ReplaceSelectionRange(html));
}

EditControl::Result<QString> DhtmlEditControl::DocumentColor(const QString& name)
{
    platform::DhtmlResult result;
    QString value = edit_->DocumentColor(name, &result);
    return answerOf(value, result);
}

EditControl::Error DhtmlEditControl::SetDocumentColor(const QString& name, const QString& value)
{
    return failureOf(edit_->SetDocumentColor(name, value));
}

EditControl::Result<QString> DhtmlEditControl::BodyAttribute(const QString& name)
{
    platform::DhtmlResult result;
    QString value = edit_->BodyAttribute(name, &result);
    return answerOf(value, result);
}

EditControl::Error DhtmlEditControl::SetBodyAttribute(const QString& name, const QString& value, bool undoStep)
{
    // The caller's undo choice is passed on to the engine.
    return failureOf(edit_->SetBodyAttribute(name, value, undoStep));
}

EditControl::Error DhtmlEditControl::WriteBodyAttribute(const QString& name, const QString& value)
{
    // A separate engine call from SetBodyAttribute, with no undo choice to pass.
    return failureOf(edit_->WriteBodyAttribute(name, value));
}
