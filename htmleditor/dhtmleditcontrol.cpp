/*
 * Implements the EditControl interface by passing calls on to one platform::DhtmlEdit widget and
 * turning its answers into the interface's own types. Where the engine can fail while reading a
 * value, it fills a DhtmlResult during the call, and value and error are then packed together;
 * commands return the error alone. Signals travel the other way, relayed by the connections the
 * constructor makes.
 */
#include "htmleditor/dhtmleditcontrol.h"

#include "platform/dhtmledit/dhtmledit.h"

namespace {

// The number is converted to unsigned 32 bits, so a negative code wraps: -1 would become
// 4294967295. Compare codes in unsigned form.
EditControl::Error errorOf(const platform::DhtmlResult& result)
{
    return {static_cast<std::uint32_t>(result.number), result.description};
}

} // namespace

// The widget starts without a parent, so until it is placed in a window this object has to free
// it.
DhtmlEditControl::DhtmlEditControl(QObject* parent) : EditControl(parent), edit_(new platform::DhtmlEdit)
{
    // Signals are connected straight to the interface's signals of the same name, so no slot in
    // between can hold them back.
    connect(edit_, &platform::DhtmlEdit::DocumentComplete, this, &EditControl::DocumentComplete);
    connect(edit_, &platform::DhtmlEdit::DisplayChanged, this, &EditControl::DisplayChanged);
    connect(edit_, &platform::DhtmlEdit::onclick, this, &EditControl::onclick);
    connect(edit_, &platform::DhtmlEdit::ReloadAsked, this, &EditControl::ReloadAsked);
    // The engine sends two integers and the interface one QPoint, hence the lambda. Passing `this`
    // as context ends the connection when the control is destroyed.
    connect(edit_, &platform::DhtmlEdit::ShowContextMenu, this,
            [this](int x, int y) { emit ShowContextMenu(QPoint(x, y)); });
}

// The widget belongs to the window it is shown in once placed there.
DhtmlEditControl::~DhtmlEditControl()
{
    if (!edit_->parent())
        delete edit_;
}

QWidget* DhtmlEditControl::widget()
{
    // Hands out the same widget on each call. Giving it a parent also hands over ownership, as the
    // destructor then leaves it alone.
    return edit_;
}

EditControl::Error DhtmlEditControl::LoadDocument(const QString& path)
{
    return errorOf(edit_->LoadDocument(path));
}

EditControl::Error DhtmlEditControl::NewDocument()
{
    return errorOf(edit_->NewDocument());
}

EditControl::Result<QString> DhtmlEditControl::DocumentHTML()
{
    platform::DhtmlResult result;
    Result<QString> answer;
    answer.value = edit_->DocumentHTML(&result);
    // Converted only after the call, since the engine fills `result` during it. The value is
    // passed on even when an error is set, so callers should look at the error first. The other
    // reading methods follow the same pattern.
    answer.error = errorOf(result);
    return answer;
}

EditControl::Result<QString> DhtmlEditControl::EngineHTML()
{
    platform::DhtmlResult result;
    Result<QString> answer;
    answer.value = edit_->EngineHTML(&result);
    answer.error = errorOf(result);
    return answer;
}

EditControl::Error DhtmlEditControl::SetDocumentHTML(const QString& html)
{
    return errorOf(edit_->setDocumentHTML(html));
}

EditControl::Error DhtmlEditControl::ReadAgainIn(const platform::PageEncoding& encoding, const QString& html)
{
    return errorOf(edit_->readAgainIn(encoding, html));
}

EditControl::Error DhtmlEditControl::SaveDocument(const platform::FileWriter::UsersName& path, const TextFilter& filter)
{
    // The filter goes to the engine as it came; nothing is written or changed at this level.
    return errorOf(edit_->SaveDocument(path, filter));
}

EditControl::Error DhtmlEditControl::PrintDocument(QPrinter& printer, std::function<void(bool ok)> finished)
{
    // The printer is passed by address, not copied, so it must live as long as the engine uses it.
    // The callback is moved on, and this object keeps no copy.
    return errorOf(edit_->PrintDocument(&printer, std::move(finished)));
}

EditControl::Error DhtmlEditControl::MarkClean()
{
    return errorOf(edit_->markWritten());
}

platform::PageEncoding DhtmlEditControl::DocumentEncoding() const
{
    return edit_->documentEncoding();
}

platform::PageEncoding DhtmlEditControl::EncodingFor(const QString& html) const
{
    return edit_->encodingFor(html);
}

EditControl::Result<qsizetype> DhtmlEditControl::LostTextLetters()
{
    platform::DhtmlResult result;
    Result<qsizetype> answer;
    answer.value = edit_->LostTextLetters(&result);
    answer.error = errorOf(result);
    return answer;
}

EditControl::Result<QString> DhtmlEditControl::CurrentDocumentPath()
{
    // The engine call takes no result argument, so the error part is left at its default.
    return {edit_->CurrentDocumentPath(), {}};
}

EditControl::Result<QString> DhtmlEditControl::DocumentTitle()
{
    platform::DhtmlResult result;
    Result<QString> answer;
    answer.value = edit_->DocumentTitle(&result);
    answer.error = errorOf(result);
    return answer;
}

bool DhtmlEditControl::PageProcessEnded() const
{
    return edit_->rendererEnded();
}

EditControl::Result<bool> DhtmlEditControl::IsDirty()
{
    platform::DhtmlResult result;
    Result<bool> answer;
    answer.value = edit_->IsDirty(&result);
    answer.error = errorOf(result);
    return answer;
}

bool DhtmlEditControl::BrowseMode() const
{
    return edit_->BrowseMode();
}

void DhtmlEditControl::SetBrowseMode(bool on)
{
    edit_->setBrowseMode(on);
}

void DhtmlEditControl::SetShowBorders(bool on)
{
    edit_->setShowBorders(on);
}

void DhtmlEditControl::SetShowDetails(bool on)
{
    edit_->setShowDetails(on);
}

void DhtmlEditControl::SetUseDivOnCarriageReturn(bool on)
{
    edit_->setUseDivOnCarriageReturn(on);
}

EditControl::Result<QVariant> DhtmlEditControl::ExecCommand(int command, int option, const QVariant& value)
{
    // Here the engine returns one object holding both the command's value and its error, so no
    // out-parameter is needed and both parts are taken from it.
    const platform::DhtmlResult result = edit_->ExecCommand(command, option, value);
    return {result.value, errorOf(result)};
}

EditControl::Result<int> DhtmlEditControl::QueryStatus(int command)
{
    platform::DhtmlResult result;
    Result<int> answer;
    answer.value = edit_->QueryStatus(command, &result);
    answer.error = errorOf(result);
    return answer;
}

EditControl::Result<QString> DhtmlEditControl::SelectionType()
{
    platform::DhtmlResult result;
    Result<QString> answer;
    answer.value = edit_->SelectionType(&result);
    answer.error = errorOf(result);
    return answer;
}

EditControl::Result<QString> DhtmlEditControl::ActiveElementTag()
{
    platform::DhtmlResult result;
    Result<QString> answer;
    // The engine returns the tag alone here; ActiveElementHtml fetches the element's code.
    answer.value = edit_->ActiveTag(&result);
    answer.error = errorOf(result);
    return answer;
}

EditControl::Result<QString> DhtmlEditControl::SelectionHTML()
{
    platform::DhtmlResult result;
    Result<QString> answer;
    answer.value = edit_->SelectionHTML(&result);
    answer.error = errorOf(result);
    return answer;
}

EditControl::Error DhtmlEditControl::PasteHTML(const QString& html)
{
    return errorOf(edit_->PasteHTML(html));
}

EditControl::Result<QString> DhtmlEditControl::ActiveElementHref()
{
    platform::DhtmlResult result;
    Result<QString> answer;
    answer.value = edit_->ActiveHref(&result);
    answer.error = errorOf(result);
    return answer;
}

bool DhtmlEditControl::ShowBorders() const
{
    // This and the two getters below return a bare bool, so a caller gets no error to check.
    return edit_->ShowBorders();
}

bool DhtmlEditControl::ShowDetails() const
{
    return edit_->ShowDetails();
}

bool DhtmlEditControl::SnapToGrid() const
{
    return edit_->SnapToGrid();
}

void DhtmlEditControl::SetSnapToGrid(bool on)
{
    edit_->setSnapToGrid(on);
}
