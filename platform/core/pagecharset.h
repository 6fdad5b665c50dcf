#pragma once

#include <QString>

// What a tool that reworks a page's text must keep true of its charset declarations.
namespace platform::Charsets {

// `rewritten` (a rework of the page `page` by a tool that read and wrote it as UTF-8
// and named UTF-8 in its charset declarations) with each declaration naming UTF-8 given
// back the label `page` declares its own charset by, so that every declaration names
// the charset the page is written in. `rewritten` as it is when `page` declares UTF-8
// or nothing the suite can write.
[[nodiscard]] QString declaringAsPage(const QString& page, const QString& rewritten);

} // namespace platform::Charsets
