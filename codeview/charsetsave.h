#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {
class CodeMax;
}

// The source editors' save of a text that the file's encoding cannot hold.
namespace CharsetSave {

// Before an edited text of a file (`path`) read as Windows-1252 only for want of a declaration is
// written, asks which charset the file is in: confirmed, it stays Windows-1252; another
// one rereads the file in it, the edits kept (the editor's text becomes the text read
// again, one edit Undo takes back, and `text` is that text as `outward` makes the
// editor's text to be written). Then, when the file's encoding (the charset a page
// declares, or Windows-1252) lacks a character of `text`, asks whether to save the file
// as UTF-8. Yes makes the editor's file UTF-8 and every charset declaration of the
// editor's text and of `text` name UTF-8 with it, so that the bytes written and the
// declaration agree (the change in the editor can be undone like any edit). False when
// the user cancels or says no: nothing is to be written.
bool prepare(QWidget* parent, const QString& title, platform::CodeMax& editor, QString& text,
             const QString& path, const std::function<QString(const QString&)>& outward = {});

} // namespace CharsetSave
