#pragma once

#include <QString>

// The page map's text rules, without widgets.
namespace htmleditor::map {

// Tags written back by rewriting the page text instead of in place.
[[nodiscard]] bool isStructureTag(const QString& lowerTag);
// The outer HTML with a CR LF in its first four characters removed.
[[nodiscard]] QString shownHtml(const QString& outerHtml);
// Replaces every occurrence of `oldText` (any letter case) by `newText`; the
// position (from 1) of the first, 0 when there is none.
int replaceAllNoCase(QString& text, const QString& oldText, const QString& newText);

} // namespace htmleditor::map
