// libFuzzer target of the code editor's colouring: any text, in any of the editor's
// own languages, is coloured to its end in a real editor without the program ending.
// The text is the input with each control byte standing for a piece of markup, code or
// an ISO-2022-JP escape (so that any two of them meet in a few mutations: the lexers are
// outside the coverage the fuzzer sees), read as Latin-1 (as a page in a charset that
// shifts, ISO-2022-JP, reads when nothing says so) or (bit 0x10 of the first byte) as
// UTF-8; the first byte also picks the language, whether it is chosen after the text is
// in (bits 0xE0, as the source window's language menu does), and whether the text is set whole or
// (bit 0x40) half of it typed into the middle of the other half, coloured again from the line the
// typing touches.
#include "platform/codeedit/codemax.h"

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(*argc, *argv);
    return 0;
}

namespace {

// What bytes 0x00 to 0x1F stand for.
constexpr std::array<const char*, 32> kPieces = {
    " ", "&", "&amp;", "&#", "<", "<!", "<!--", "-->", "\t", "\n", "\n", "<![CDATA[", "]]>", "\r", "<?", "?>",
    "<%", "%>", "<script>", "</script>", "<style>", "</style>", "=\"", "\"", "'", "/*", "*/", "\x1b",
    "\x1b$B", "\x1b(B", "\x1b(J", "\x1b$@"};

constexpr std::array kLanguages = {"html", "xml", "c/c++", "basic", "java", "pascal", "sql", ""};

// One editor per language for the whole run, so that what one text leaves behind
// (styles, line states) meets the next; choosing a language costs far more than
// colouring a short text, so it is chosen anew only in the editor whose language
// changes after its text is in.
platform::CodeMax& editorFor(std::size_t language)
{
    static std::array<platform::CodeMax*, kLanguages.size()> editors{};
    if (!editors[language]) {
        editors[language] = new platform::CodeMax; // lives as long as the fuzzing process
        editors[language]->SetLanguageName(QString::fromLatin1(kLanguages[language]));
    }
    return *editors[language];
}

platform::CodeMax& switchingEditor()
{
    static auto* e = new platform::CodeMax; // lives as long as the fuzzing process
    return *e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t control = data[0];
    QByteArray bytes;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] < kPieces.size())
            bytes += kPieces[data[i]];
        else
            bytes += char(data[i]);
    }
    const QString text = control & 0x10 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    const std::size_t language = control % kLanguages.size();

    platform::CodeMax* editor = &editorFor(language);
    if ((control & 0xE0) == 0xE0) { // the language chosen over a text already in
        editor = &switchingEditor();
        const QString name = QString::fromLatin1(kLanguages[language]);
        if (editor->LanguageName() != name) {
            editor->SetText(text);
            editor->SetLanguageName(name);
            editor->ColouriseAll();
        }
    }
    platform::CodeMax& e = *editor;
    if (control & 0x40) { // coloured, then half of it typed again in its middle and coloured anew
        e.SetText(text.left(text.size() / 2));
        e.ColouriseAll();
        e.setCursorPosition(e.lines() / 2, 0);
        e.SetSelectedText(text.mid(text.size() / 2));
    } else {
        e.SetText(text);
    }
    e.ColouriseAll();
    if (e.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) != e.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)
        && e.lexer() != nullptr)
        std::abort(); // a language that stops colouring before the end
    return 0;
}
