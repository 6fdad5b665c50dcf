/*
 * Fills one settings record for each of the two programs that use the source editor window. Each
 * function starts from a default-built record, sets what its program needs and returns it by
 * value, so the two share nothing and a caller may change its own copy. A field that is not
 * assigned here keeps the initial value from the header, so a change to that value there reaches
 * the profiles that leave the field alone.
 */
#include "codeview/sourceeditorprofile.h"

namespace codeview {

// The switches, the two menu sources and memoRules set here restate the header's initial values,
// so this window stays as it is if one of them changes there. Fields left out, such as
// memoMinimumLength (3) and sharedCommands (true), do follow the header.
SourceEditorProfile htmlEditorProfile()
{
    SourceEditorProfile p;
    p.settingsApplication = QStringLiteral("Quarn Web Edit");
    p.placementKeys = QStringLiteral("Source"); // the main window's are "Main…"
    p.caption = QStringLiteral("Quarn Source Edit 1.04.6");
    p.handsBack = true;
    p.gotoShortcut = QKeySequence(Qt::CTRL | Qt::Key_G);
    p.toolsMenu = MenuSource::Lent;
    p.helpMenu = MenuSource::Lent;
    p.hasSendToPad = true;
    p.hasPlugs = true;
    p.memoRules = Declares::ListRules::HtmlEditor;
    p.printerSetupErrorTitle = QStringLiteral(" : Page Print v1.04");
    p.handBackErrorTitle = QStringLiteral(" : Page Setup v1.04");
    p.saveCodeErrorTitle = QStringLiteral(" : Page Setup v1.04");
    p.untitledPageStatus = QStringLiteral("Quarn Web Edit v1.04 Vantix");
    p.untitledPageCaption = QStringLiteral("Quarn Web Edit v1.04");
    return p;
}

SourceEditorProfile sourceEditorProgramProfile()
{
    SourceEditorProfile p;
    // Its own settings application lets placementKeys stay at the header's "Main": the keys cannot
    // meet those of the HTML editor, which go under another application name.
    p.settingsApplication = QStringLiteral("Quarn Source Edit");
    p.caption = QStringLiteral("Quarn Source Editor 1.04.6 ");
    // With no hand-back, handBackErrorTitle, saveCodeErrorTitle and the two untitled-page texts
    // stay empty; turning this on would need them filled.
    p.handsBack = false;
    p.extraStatusPanels = {QStringLiteral("CAPS"), QStringLiteral("NUM"), QStringLiteral("SCRL")};
    p.gotoShortcut = QKeySequence(Qt::CTRL | Qt::Key_L);
    // Number and key belong together in each pair and do not run in step: 1001 is F10 and 1002 is
    // F9. The HTML editor registers none.
    p.registeredCommands = {{1000, QKeySequence(Qt::Key_F8)},
                            {1001, QKeySequence(Qt::Key_F10)},
                            {1002, QKeySequence(Qt::Key_F9)}};
    p.toolsMenu = MenuSource::Own;
    p.helpMenu = MenuSource::Own;
    p.hasSendToPad = false;
    p.hasPlugs = false;
    p.sharedCommands = false; // its own File commands
    p.hasLineBreak = false;   // its own "&Line Braker"
    // Keys are object names and must match them to the letter, odd spellings such as
    // "mnuTagsBulet" and case included. The name does not tell the text: the item "mnuValignLeft"
    // gets "middle". Order has no meaning in a QHash, and a name entered twice would keep only its
    // last caption.
    p.captions = {
        {QStringLiteral("Insert"), QStringLiteral("Insert")},
        {QStringLiteral("mnuTags"), QStringLiteral("Tags")},
        {QStringLiteral("mnuCommands"), QStringLiteral("keywords")},
        {QStringLiteral("Addbgmusic"), QStringLiteral("& Music")},
        {QStringLiteral("mnuInsObject"), QStringLiteral("Wizards and Scripts")},
        {QStringLiteral("mnuFormAction"), QStringLiteral("Wizard Form Action")},
        {QStringLiteral("AddTable"), QStringLiteral("Wizard HTML &Table")},
        {QStringLiteral("mnuInsJava"), QStringLiteral("Javascript")},
        {QStringLiteral("mnuInsertColor"), QStringLiteral("HTML Color")},
        {QStringLiteral("mnuHtmlBody"), QStringLiteral("HTML Body")},
        {QStringLiteral("InsObject(2)"), QStringLiteral("Button")},
        {QStringLiteral("InsObject(3)"), QStringLiteral("Text Box")},
        {QStringLiteral("InsObject(4)"), QStringLiteral("Border")},
        {QStringLiteral("InsObject(5)"), QStringLiteral("Text Area")},
        {QStringLiteral("InsObject(6)"), QStringLiteral("Option Button")},
        {QStringLiteral("InsObject(7)"), QStringLiteral("Check Button")},
        {QStringLiteral("InsObject(8)"), QStringLiteral("List Box")},
        {QStringLiteral("Insfilecontrol"), QStringLiteral("File Control")},
        {QStringLiteral("mnuTagsBreak"), QStringLiteral("Line Break <BR>")},
        {QStringLiteral("mnuTagsStart"), QStringLiteral("Start Tag <>")},
        {QStringLiteral("mnuTagsEnd"), QStringLiteral("End Tag   </>")},
        {QStringLiteral("mnuTagsCenter"), QStringLiteral("Center <CENTER>")},
        {QStringLiteral("mnuTagsBold"), QStringLiteral("Bold Text   <B>")},
        {QStringLiteral("mnuTagsItalic"), QStringLiteral("Italic Text  <I>")},
        {QStringLiteral("mnuTagsUnderline"), QStringLiteral("Underline   <U>")},
        {QStringLiteral("mnuTagsParagraph"), QStringLiteral("Paragraph <P>")},
        {QStringLiteral("mnuTagsBulet"), QStringLiteral("Bulet         <UL>")},
        {QStringLiteral("mnuTagsNumber"), QStringLiteral("Number     <OL>")},
        {QStringLiteral("mnuTagsBLOCKQUOTE"), QStringLiteral("Margin <BLOCKQUOTE>")},
        {QStringLiteral("mnuTagsComment"), QStringLiteral("<!-- Comments !-->")},
        {QStringLiteral("mnuHraf"), QStringLiteral("href")},
        {QStringLiteral("mnuHrafHttp"), QStringLiteral("http://www.")},
        {QStringLiteral("mnuHrafmaito"), QStringLiteral("mailto:")},
        {QStringLiteral("mnuHrafFile"), QStringLiteral("file://")},
        {QStringLiteral("mnuHrafFavorites"), QStringLiteral("My Favorites")},
        {QStringLiteral("mnuHrafLinks"), QStringLiteral("My Links")},
        {QStringLiteral("align"), QStringLiteral("align")},
        {QStringLiteral("mnuAlign(1)"), QStringLiteral("left")},
        {QStringLiteral("mnuAlign(2)"), QStringLiteral("center")},
        {QStringLiteral("mnuAlign(3)"), QStringLiteral("right")},
        {QStringLiteral("mnuValign"), QStringLiteral("Valign")},
        {QStringLiteral("mnuValignTop"), QStringLiteral("Top")},
        {QStringLiteral("mnuValignLeft"), QStringLiteral("middle")},
        {QStringLiteral("mnuValignBottom"), QStringLiteral("bottom")},
        {QStringLiteral("mnuType"), QStringLiteral("type")},
        {QStringLiteral("mnuTypeText"), QStringLiteral("text")},
        {QStringLiteral("mnuTypeimage"), QStringLiteral("image")},
        {QStringLiteral("mnuTypeCheckbox"), QStringLiteral("Checkbox")},
        {QStringLiteral("mnuTypeRadio"), QStringLiteral("Radio")},
        {QStringLiteral("mnuTypesubmit"), QStringLiteral("submit")},
        {QStringLiteral("mnuTypehidden"), QStringLiteral("hidden")},
        {QStringLiteral("mnuTypefile"), QStringLiteral("file")},
    };
    // Neither name has a caption above, as an item the program lacks needs no text; this is why
    // the InsObject entries there begin at 2.
    p.absentItems = {QStringLiteral("mnuTagsSpan"), QStringLiteral("InsObject(1)")};
    p.fileControlIsFormObject = true;
    // One character is enough to store: a selection of "ab" passes here, where the header's 3
    // would turn it down. At 0 an empty selection would pass as well.
    p.memoMinimumLength = 1;
    p.memoChoiceFocusesEditor = false;
    p.takesColourFromSelection = false;
    p.backColourTip = QStringLiteral("Back color memory \\ Left click to view palete");
    p.paletteTip = QStringLiteral("Text color Memory / Left click to view palete");
    p.toolbarErrorTitle = QStringLiteral("Quarn : Toolbar Click v1.03.1");
    p.appliesLanguageAtLoad = true;
    p.fontNameFromNameKey = true;
    // Must be set, since the header starts with the HTML editor's rules.
    p.memoRules = Declares::ListRules::SourceEditor;
    p.printerSetupErrorTitle = QStringLiteral("Quarn : Page Setup v1.03.1");
    return p;
}

} // namespace codeview
