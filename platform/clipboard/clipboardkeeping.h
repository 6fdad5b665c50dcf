#pragma once

#include <QByteArray>

#include <memory>

class QMimeData;

namespace platform {

// On X11 the clipboard lives in the program that set it: when that program ends,
// what it put there is gone unless a clipboard manager took a copy. Desktops
// without one lose a result copied from Calc, a tag built in Cobbleton or a
// picture handed over by Glyphora the moment the program closes.
//
// keepClipboardOnExit() makes the running program, when it ends while owning
// the clipboard and no clipboard manager runs, hand its clipboard to the
// suite's keeper ("ClipboardKeeper" beside the programs), which serves it until
// another program takes the clipboard and then ends. Call it once, after the
// application object exists. It does nothing off X11.
void keepClipboardOnExit();

// The clipboard's formats as one block of bytes, and back; the keeper reads what
// the program that ended wrote. An unreadable block gives null.
[[nodiscard]] QByteArray packMimeData(const QMimeData& data);
[[nodiscard]] std::unique_ptr<QMimeData> unpackMimeData(const QByteArray& bytes);

// Whether a clipboard manager holds the X selection "CLIPBOARD_MANAGER" (then the
// toolkit hands the clipboard over itself). False off X11.
[[nodiscard]] bool clipboardManagerRunning();

} // namespace platform
