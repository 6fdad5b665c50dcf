// The page-text scanners: the word under every point of a text, and the
// shortcut file's second-line reader, the images scan.
#include "downloader/pagetext.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)PageText::shortcutAddress(bytes);
    const QString text = QString::fromUtf8(bytes.left(4096));
    for (qsizetype p = 0; p <= text.size(); ++p) {
        const PageText::Hyperlink h = PageText::GetHyperlink(text, p, p == 0);
        if (h.word.size() > text.size())
            __builtin_trap();
    }
    const PageText::ImageScan scan = PageText::HTMLLink(text);
    if (scan.found > text.size() / 4)
        __builtin_trap();
    (void)PageText::droppedAddress(text);
    (void)PageText::maskPassword(text);
    (void)PageText::downloadsList(text.split(QLatin1Char('\n')));
    return 0;
}
