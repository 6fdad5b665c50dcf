/*
 * Adapts the insert dialogs' target interface to a CodeMax control, which is held by reference and
 * must outlive this object.
 */
#include "codeview/editorinserttarget.h"

#include "platform/codeedit/codemax.h"
#include "platform/widgets/messagebox.h"

namespace codeview {

EditorInsertTarget::EditorInsertTarget(platform::CodeMax& editor, QWidget* window, QString errorTitle)
    : editor_(editor), window_(window), errorTitle_(std::move(errorTitle))
{
}

QString EditorInsertTarget::startFont() const
{
    return {};
}

// Returns true in every case and leaves error unwritten; the font is ignored.
bool EditorInsertTarget::insertText(const QString& text, const QString& /*font*/, QString* /*error*/)
{
    editor_.SetSelectedText(text);
    editor_.SetFocus();
    return true;
}

void EditorInsertTarget::reportError(const QString& message, const QString& context)
{
    // An empty context falls back to the title given at construction.
    platform::showMessage(window_, context.isEmpty() ? errorTitle_ : context, message, platform::MsgButtons::Ok,
                          platform::MsgIcon::Information);
}

} // namespace codeview
