/*
 * Keeps the HTML pieces in constant tables and turns them into text for the editor. The window
 * builds its menu items from the spans and remembers just each item's name; a click looks the
 * piece up again with find and passes it to render with the selection. The tables last for the
 * whole run, so the spans and pointers given out stay valid. The functions after find keep no
 * state and work from their arguments alone.
 */
#include "codeview/snippets.h"

#include <array>

namespace codeview::snippets {

namespace {

using P = Placement;

// The Insert menu's own pieces.
constexpr Snippet kInsert[] = {
    {"AddPicture", "&Picture", u"<img alt=\"", u"\", src=\"INSEERT PICTURE NAME\">", u"INSERT ALT TEXT", P::Wrap},
    {"mnuInsVideo", "&Video", u"<p><img dynsrc=\"", u"\" start=\"fileopen\" ></p>", u"INSERT FILE NAME", P::Wrap},
    {"Addbgmusic", "&Music", u"<bgsound src=\"INSERT FILE NAME\">"},
    {"Hyperlink", "&Hyperlink", u"<a href=\"http://www.\">", u"</a>", u"INSERT LINK TEXT", P::Wrap},
    {"Addbookmark", "&Email Link", u"<a href=mailto:\"EMAIL ADDRESSE\">", u"</a>", u"INSERT LINK TEXT", P::Wrap},
};

// These pieces leave the placement at its default, Replace, so inserting one overwrites the
// selected text instead of enclosing it.
constexpr Snippet kObjects[] = {
    {"InsObject(1)", "&Line", u"<HR color=INSERT COLOR style=\"WIDTH: 688px; HEIGHT: 2px\" SIZE=2>"},
    {"InsObject(2)", "&Button", u"<BUTTON TITLE = Button>INSERT NAME</BUTTON>"},
    {"InsObject(3)", "&Text Box", u"<input type=\"Text\" name=\"Name\" value=\"Value\" size=\"10\">"},
    {"InsObject(4)", "B&order",
     u"<DIV ID=Frame1\r\nstyle=\"BORDER-RIGHT: 1px; PADDING-RIGHT: 0cm; BORDER-TOP: 1px; PADDING-LEFT: 0cm; "
     u"BACKGROUND: INSERT COLOR; LEFT: 2.169cm; PADDING-BOTTOM: 0cm; BORDER-LEFT: 1px; WIDTH: 8cm; "
     u"PADDING-TOP: 0cm; BORDER-BOTTOM: 1px; TOP: 0.953cm; HEIGHT: 3cm\">\r\n</DIV>\r\n"},
    {"InsObject(5)", "Text &Area", u"<textarea name=\"comments\" cols=\"10\" rows=\"10\"></textarea>"},
    {"InsObject(6)", "&Option Button", u"<input type=\"Radio\" name=\"radio\" value=\"value\">"},
    {"InsObject(7)", "&Check Button", u"<input type=\"Checkbox\" name=\"Name\" value=\"Value\">"},
    {"InsObject(8)", "List Bo&x",
     u"<select name=\"Name\" size=\"2\">"
     u"   <option value=\"Option1\">This is option 1</option>"
     u"   <option value=\"Option2\">This is option 2</option>"
     u"   <option value=\"Option3\">This is option 3</option>"
     u"</select>"},
};

// The window picks these by position (0, 1, 2) to place them between other menu items, so a new
// piece belongs at the end and needs its own line there.
constexpr Snippet kScripts[] = {
    {"Insfilecontrol", "&File Control", u"<P><INPUT TYPE=FILE NAME=\"FileControl1\" SIZE=29></P>"},
    {"mnuInsJava", "&Javascript",
     u"<P><!-- START OF SCRIPT -->\r\n<SCRIPT language=javascript>\r\n<!-- Begin\r\n\r\n// End -->\r\n"
     u"</SCRIPT>\r\n<!-- END OF SCRIPT -->"},
    {"mnuHtmlBody", "HTML &Body",
     u"<BODY BACKGROUND=\"INSERT.JPG\" BGCOLOR= TEXT= LINK= VLINK= ALINK=></BODY>"},
};

// A piece with only one side filled puts its text next to the selection: for "abc", Line Break
// gives "abc<BR>" and No Breaking Space gives "&nbsp;abc". A fallback of one blank leaves a gap to
// type in, so Start Tag without a selection gives "< >".
constexpr Snippet kTags[] = {
    {"mnuTagsBreak", "Line &Break <BR>", u"", u"<BR>", u"", P::Wrap},
    {"mnuTagsStart", "&Start Tag <>", u"<", u">", u" ", P::Wrap},
    {"mnuTagsEnd", "&End Tag   </>", u"", u"</>", u" ", P::Wrap},
    {"mnuTagsCenter", "&Center <CENTER>", u"<CENTER>", u"</CENTER>", u"", P::Wrap},
    {"mnuTagsBold", "&Bold Text   <B>", u"<STRONG>", u"</STRONG>", u"", P::Wrap},
    {"mnuTagsItalic", "&Italic Text  <I>", u"<I>", u"</I>", u"", P::Wrap},
    {"mnuTagsUnderline", "&Underline   <U>", u"<U>", u"</U>", u"", P::Wrap},
    {"mnuTagsParagraph", "&Paragraph <P>", u"<P>", u"</P>", u"", P::Wrap},
    {"mnuTagsBulet", "B&ulet         <UL>", u"<UL>\r\n<LI>", u"</LI>\r\n</UL>", u"", P::Wrap},
    {"mnuTagsNumber", "Nu&mber     <OL>", u"<OL>\r\n<LI>", u"</LI>\r\n</OL>", u"", P::Wrap},
    {"mnuTagsSpan", "Inline Container <&SPAN>", u"<SPAN>", u"</SPAN>", u" ", P::Wrap},
    {"mnuTagsBLOCKQUOTE", "Margin <BLOCK&QUOTE>", u"<BLOCKQUOTE dir=ltr style=\"MARGIN-RIGHT: 0px\">\r\n",
     u"\r\n</BLOCKQUOTE>", u"", P::Wrap},
    {"PreformattedText", "Preformatted Text", u"<PRE>", u"</PRE>", u"", P::Wrap},
    {"mnuTagsNoBreak", "No Breaking Space", u"&nbsp;", u"", u"", P::Wrap},
    {"mnuTagsComment", "<!-- Comment !-->", u"<!-- ", u" !-->", u"", P::Wrap},
};

// HandOver pieces use the before text alone. The opening quote here has no partner, as the rest of
// the address is still to be typed.
constexpr Snippet kHref[] = {
    {"mnuHrafHttp", "&http://www.", u"\"http://www.", u"", u"", P::HandOver},
    {"mnuHrafmaito", "&mailto:", u"\"mailto:", u"", u"", P::HandOver},
    {"mnuHrafFile", "&file://", u"\"file://", u"", u"", P::HandOver},
};

constexpr Snippet kAlign[] = {
    {"mnuAlign(1)", "&Left", u"Left", u"", u"", P::HandOver},
    {"mnuAlign(2)", "&Center", u"center", u"", u"", P::HandOver},
    {"mnuAlign(3)", "&Right", u"right", u"", u"", P::HandOver},
};

// The item named mnuValignLeft is the one that writes "middle"; lookups go by that name, not by
// the caption.
constexpr Snippet kValign[] = {
    {"mnuValignTop", "&Top", u"top", u"", u"", P::HandOver},
    {"mnuValignLeft", "&Middle", u"middle", u"", u"", P::HandOver},
    {"mnuValignBottom", "&Bottom", u"Bottom", u"", u"", P::HandOver},
};

// The attributes after the type are left without values, to be filled in by hand.
constexpr Snippet kType[] = {
    {"mnuTypeText", "&Text", u"text ", u"", u"", P::HandOver},
    {"mnuTypeimage", "&Image", u"image value= name=", u"", u"", P::HandOver},
    {"mnuTypeCheckbox", "&Checkbox", u"Checkbox value= name=", u"", u"", P::HandOver},
    {"mnuTypeRadio", "&Radio", u"Radio value= name=", u"", u"", P::HandOver},
    {"mnuTypesubmit", "&Submit", u"submit value= name=", u"", u"", P::HandOver},
    {"mnuTypehidden", "&Hidden", u"hidden value= name=", u"", u"", P::HandOver},
    {"mnuTypefile", "&File", u"file value= name= ", u"", u"", P::HandOver},
};

// The window recognises the first three submenus by name and takes any other for the type menu, so
// a fifth entry or a changed name also needs a change where the menus are built.
const KeywordMenu kKeywordMenus[] = {
    {"mnuHraf", "&href", kHref},
    {"align", "&Align", kAlign},
    {"mnuValign", "&Valign", kValign},
    {"mnuType", "&Type", kType},
};

} // namespace

// Without a selection, Bold gives "<STRONG></STRONG>", while Hyperlink puts "INSERT LINK TEXT"
// between its tags.
QString render(const Snippet& snippet, const QString& selection)
{
    const QString before = QString::fromUtf16(snippet.before);
    // Replace and HandOver end here, so an after or fallback text in such a piece would never be
    // written.
    if (snippet.placement != Placement::Wrap)
        return before;
    const QString middle = selection.isEmpty() ? QString::fromUtf16(snippet.fallback) : selection;
    return before + middle + QString::fromUtf16(snippet.after);
}

// The window takes these five by index and sets other items between them, so their order in the
// table is fixed.
std::span<const Snippet> insertItems() { return kInsert; }
std::span<const Snippet> formObjects() { return kObjects; }
std::span<const Snippet> scriptItems() { return kScripts; }
std::span<const Snippet> tagItems() { return kTags; }
std::span<const KeywordMenu> keywordMenus() { return kKeywordMenus; }

// Names are compared with exact case and the first match wins, so a name must be unique across all
// tables, the keyword submenus included.
const Snippet* find(const QString& name)
{
    auto search = [&name](std::span<const Snippet> table) -> const Snippet* {
        for (const Snippet& snippet : table) {
            if (name == QLatin1String(snippet.name))
                return &snippet;
        }
        return nullptr;
    };
    for (std::span<const Snippet> table : {insertItems(), formObjects(), scriptItems(), tagItems()}) {
        if (const Snippet* found = search(table))
            return found;
    }
    for (const KeywordMenu& menu : kKeywordMenus) {
        if (const Snippet* found = search(menu.items))
            return found;
    }
    return nullptr;
}

// Works on every "><" pair without parsing the HTML: "<P><B>x</B></P>" becomes three lines. The
// inserted break separates each pair, so a second run changes nothing.
QString breakTouchingTags(const QString& text)
{
    QString result = text;
    return result.replace(QStringLiteral("><"), QStringLiteral(">\r\n<"));
}

QString faceValue(const QString& face)
{
    if (face.contains(QLatin1Char(' ')))
        return QLatin1Char('"') + face + QLatin1Char('"');
    return face;
}

// Only the face may get quotes; the size goes in as given. Face "Times New Roman", size "3" and no
// selection give <FONT face="Times New Roman" size=3 >INSERT TEXT</FONT>.
QString fontTag(const QString& face, const QString& size, const QString& selection)
{
    const QString content = selection.isEmpty() ? QStringLiteral("INSERT TEXT") : selection;
    return QStringLiteral("<FONT face=") + faceValue(face) + QStringLiteral(" size=") + size + QStringLiteral(" >") +
           content + QStringLiteral("</FONT>");
}

TextStats countText(const QString& text, int lineCount)
{
    TextStats stats;
    // Words are the blanks plus one, so "one two three" with two blanks gives 3; empty text needs
    // its own case, or it would count as one word.
    stats.words = text.isEmpty() ? 0 : text.count(QLatin1Char(' ')) + 1;
    // QString's size counts UTF-16 units, line break characters included.
    stats.characters = text.size();
    stats.lines = lineCount;
    return stats;
}

QString statsMessage(const TextStats& stats)
{
    return QStringLiteral("Words: %1\nCharacters:%2\nLines: %3").arg(stats.words).arg(stats.characters).arg(stats.lines);
}

// Gives the attribute alone, without a tag around it. The window writes it in front of the
// selection, which the closing CR LF moves to the next line.
QString backgroundStyle(const QString& colour)
{
    return QStringLiteral("style=\"BACKGROUND-COLOR:") + colour + QStringLiteral("\"\r\n");
}

} // namespace codeview::snippets
