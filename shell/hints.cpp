/*
 * Maps a kind and an already drawn number to a fixed hint text. A caller asks range() how many
 * numbers the kind has, draws one from 0 to count - 1 and passes it to hint(), which hands it to
 * the table of that kind. Numbers without a text give nothing, so some draws show no hint. No
 * state is kept between calls.
 */
#include "shell/hints.h"

namespace shell::Hints {
namespace {

QString engineHint(const QString& goButtonTip)
{
    // The tooltip's length decides whether an engine counts as selected: 10 characters or fewer
    // give the "not selected" text. Longer ones are cut to 35 characters, so a tooltip of 50 loses
    // its last 15.
    if (goButtonTip.size() > 10)
        return QStringLiteral("very good Engine ") + goButtonTip.left(35) + QStringLiteral(" !!!");
    return QStringLiteral("You do not select a search engine yet !!!");
}

// Of the numbers 0 to 19, twelve have a text. The other eight (0 and the even numbers from 6 to
// 18) give nothing.
std::optional<QString> searchBoxHint(int r, const QString& goButtonTip)
{
    switch (r) {
    case 1: return QStringLiteral("You can cut copy paste and drop here, Right click to view menu");
    case 3: return QStringLiteral("Mark text and press CTRL-C to copy selected text then CTRL-V to paste it ");
    case 5: return QStringLiteral("press CTRL Home to go to first letter and CTRL Del to delete text");
    case 7: return QStringLiteral("press copy button to copy text to Clipboard");
    case 9: return QStringLiteral("press Cut button to Cut , Duble click CUT button to Copy Text.");
    case 11: return QStringLiteral("Double click a word to mark it then CTR-C to copy DEL to delete");
    case 13:
        return QStringLiteral(
            "Do not forget to select a Search Categoty and a Search Engine beafore press go button");
    case 15: return QStringLiteral("Drop down lis remember the last 10 search ");
    case 17: return QStringLiteral("Press Right click and [Select All] to mark text");
    // Three numbers share the engine hint, so an even draw from 20 brings it up three times as
    // often as any single fixed text.
    case 2:
    case 4:
    case 19: return engineHint(goButtonTip);
    default: return std::nullopt;
    }
}

// Texts exist for 1 to 12 of the 24 numbers; 0 and 13 to 23 give nothing, so an even draw shows a
// hint half the time.
std::optional<QString> documentHint(int r)
{
    switch (r) {
    case 1:
        return QStringLiteral("You can view and edit all documents and pictures, To view more file types write *.* and "
                              "press [ENTER] ! ");
    case 2: return QStringLiteral("To Open a web document in HTML source code mode Open a New text document first !");
    case 3: return QStringLiteral("To Open a PDF file you must have install acrobat reader or PDF libraryes");
    case 4: return QStringLiteral("To Open a Word.doc file you must have install MS Word or MS Office");
    case 5: return QStringLiteral("You can complete edit text *.TXT and rich text *.RTF documents ");
    case 6: return QStringLiteral("Mark Objects in your browser and drag and drop to your web Notes !!!");
    case 7: return QStringLiteral("Do not Forget You must be Online to Full play your notes !!!");
    case 8:
        return QStringLiteral("To change edit/play mode select menu [File] [Quarn Edit] , Click [Quarn web edit button] "
                              "to complete edit notes !!! ");
    case 9:
        return QStringLiteral(
            "Right Click to viwe your edit opions here , [File] [Quarn Edit] to swich Edit/View mode ");
    case 10:
        return QStringLiteral(
            "To make Note a web Page , Navigate Page and Click  [Quarn web edit button] and [OK] button ");
    case 11: return QStringLiteral("Quarn web notes do not save a web page in your favorites , Save only the links !!!");
    case 12: return QStringLiteral("Quarn web notes work as Complete web pages if you are online !!!");
    default: return std::nullopt;
    }
}

} // namespace

// Each count must be greater than the highest case in its table, or that hint cannot be drawn: 20
// just covers case 19, while 24 leaves room above case 12.
int range(int kind)
{
    switch (kind) {
    case 1: return 20;
    case 2: return 24;
    // A caller has to check for 0 before drawing, as there is no number to draw.
    default: return 0;
    }
}

// The kinds here must match those in range(). The tooltip matters for kind 1 alone, and an unknown
// kind gives nothing whatever r is.
std::optional<QString> hint(int kind, int r, const QString& goButtonTip)
{
    switch (kind) {
    case 1: return searchBoxHint(r, goButtonTip);
    case 2: return documentHint(r);
    default: return std::nullopt;
    }
}

} // namespace shell::Hints
