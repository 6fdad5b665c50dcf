// Any bytes as an element's HTML: the attribute scanner, the bare-value form and
// the replacement in both scopes and the page map's rewrite must not crash, and
// every replacement ends.
#include "htmleditor/dialogs/inspectorlogic.h"
#include "htmleditor/dialogs/maptext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the tag word; the second splits off a replacement text.
    static const char* const tags[] = {"TABLE", "IMG", "INPUT", "OBJECT", "TD", ""};
    const QString tag = QString::fromLatin1(tags[data[0] % 6]);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    const qsizetype cut = text.isEmpty() ? 0 : data[1] % (text.size() + 1);
    const QString copy = htmleditor::inspector::bareValueForm(text.left(cut));
    const QString newText = text.mid(cut);
    // The page map's rewrite: every occurrence, any letter case, and it ends.
    QString page = text;
    const int first = htmleditor::map::replaceAllNoCase(page, copy, newText);
    if (first < 0 || first > text.size() + 1)
        std::abort();
    (void)htmleditor::map::shownHtml(text);
    for (const QString& item : htmleditor::inspector::scanElement(copy, tag)) {
        if (item.size() <= 4 || !copy.contains(item, Qt::CaseSensitive))
            std::abort();
        QString general = copy;
        if (htmleditor::inspector::ReplaceAttributeText(general, item, newText, false) > 1)
            std::abort();
        QString local = copy;
        const int replaced = htmleditor::inspector::ReplaceAttributeText(local, item, newText, true);
        if (replaced > copy.size())
            std::abort();
        (void)htmleditor::inspector::editorFor(item);
        (void)htmleditor::inspector::focusNumbers(item);
    }
    return 0;
}
