#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class QWebEnginePage;

namespace platform {

// Runs `code` in the page, in the script world `world`, and hands what it
// gives back to `done` (when given) as the user is to see it: a local page is
// shown at an address of the suite's own scheme, and every such address in the
// answer (in a text, or in the texts of a list or map) becomes the file address
// it stands for (LocalFrames::shownInMarkup). A window's code runs the page's
// scripts only through this, so no address it reads from a page (a link, the
// page's markup) names the scheme in a report, a list, a saved page or the
// clipboard.
void runInPage(QWebEnginePage& page, const QString& code, quint32 world,
               std::function<void(const QVariant&)> done = {});

// An answer of a page's script as the user is to see it (see runInPage).
[[nodiscard]] QVariant shownAnswer(const QVariant& answer);

} // namespace platform
