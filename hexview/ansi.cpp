/*
 * Converts between bytes and characters by Windows-1252 and supplies a byte-to-byte lower-case
 * table. The single-character lookups and the fold table share one set of tables, built from the
 * platform decoder on first use and constant afterwards. Whole byte arrays go straight to that
 * decoder.
 */
#include "hexview/ansi.h"

#include "platform/core/textfile.h"

#include <unordered_map>

namespace hexview::Ansi {
namespace {

struct Tables {
    std::array<char16_t, 256> chars{};
    std::unordered_map<char16_t, std::uint8_t> bytes;
    std::array<std::uint8_t, 256> fold{};
};

const Tables& tables()
{
    static const Tables t = [] {
        Tables r;
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString text = platform::TextFile::fromWindows1252(all);
        for (int b = 0; b < 256; ++b) {
            // Relies on the decoder giving one UTF-16 unit per byte, so that index b is byte b's
            // character.
            r.chars[b] = text.at(b).unicode();
            r.bytes.emplace(r.chars[b], std::uint8_t(b));
        }
        for (int b = 0; b < 256; ++b) {
            const char16_t lower = QChar(r.chars[b]).toLower().unicode();
            const auto it = r.bytes.find(lower);
            // A character whose lower case has no byte folds to itself; 0x41 'A' gives 0x61 'a'.
            r.fold[b] = it == r.bytes.end() ? std::uint8_t(b) : it->second;
        }
        return r;
    }();
    return t;
}

} // namespace

QChar charOf(std::uint8_t byte)
{
    return QChar(tables().chars[byte]);
}

int byteOf(QChar ch)
{
    const auto& m = tables().bytes;
    const auto it = m.find(ch.unicode());
    return it == m.end() ? -1 : it->second;
}

// Characters without a byte are dropped, so the result can be shorter than the text; complete,
// which may be null, then receives false.
QByteArray bytesOf(const QString& text, bool* complete)
{
    QByteArray out;
    out.reserve(text.size());
    bool all = true;
    for (const QChar ch : text) {
        const int b = byteOf(ch);
        if (b < 0)
            all = false;
        else
            out.append(char(b));
    }
    if (complete)
        *complete = all;
    return out;
}

QString textOf(const QByteArray& bytes)
{
    return platform::TextFile::fromWindows1252(bytes);
}

const std::array<std::uint8_t, 256>& foldTable()
{
    return tables().fold;
}

} // namespace hexview::Ansi
