#pragma once

#include <QIcon>
#include <QString>

namespace codeview {

// The main tool bar's pictures, drawn by the program: one small picture per
// button key. An unknown key gives a null icon.
[[nodiscard]] QIcon toolbarIcon(const QString& key);

} // namespace codeview
