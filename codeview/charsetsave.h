#pragma once

#include <QString>

class QWidget;

namespace platform {
class CodeMax;
}

// The source editors' save of a text that the file's encoding cannot hold.
namespace CharsetSave {

// When the file's encoding (the charset a page declares, or Windows-1252) lacks a
// character of `text`, asks whether to save the file as UTF-8. Yes makes the editor's
// file UTF-8 and every charset declaration of the editor's text and of `text` name UTF-8
// with it, so that the bytes written and the declaration agree (the change in the editor
// can be undone like any edit). False when the user says no: nothing is to be written.
bool prepare(QWidget* parent, const QString& title, platform::CodeMax& editor, QString& text);

} // namespace CharsetSave
