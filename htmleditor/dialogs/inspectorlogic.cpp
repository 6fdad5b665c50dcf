/*
 * Lists a selected element's attributes out of a text copy of its HTML, rewrites them in that
 * copy, and decides which editor and caret position an attribute gets. scanElement joins the
 * lookup table to the text search, while editorFor and focusNumbers judge a single item by its
 * prefix, ending and first value character. They rely on the form bareValueForm leaves: simple
 * values without quotes, others still quoted. Nothing is kept between calls except constant tables
 * and patterns, so the caller owns the copy.
 */
#include "htmleditor/dialogs/inspectorlogic.h"

#include <QHash>
#include <QRegularExpression>

namespace htmleditor::inspector {

namespace {

// A quote is not a stop, so a lookup without "=" still brings the quotes along: "align" on
// align="left" stops only after the closing quote.
bool isStop(QChar c)
{
    return c == QLatin1Char('<') || c == QLatin1Char('[') || c == QLatin1Char('>') || c == QLatin1Char(' ')
        || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

bool startsWithNoCase(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

} // namespace

// The key is compared with its case, so "table" or an unlisted tag finds no row and gets just the
// three common lookups. Order matters, because scanElement returns items in this order. An entry
// without "=", such as ISMAP, can also match the bare word.
QStringList lookupsFor(const QString& tagWord)
{
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("TABLE"),
         {"SUMMARY=", "WIDTH=", "border=", "FRAME=", "RULES=", "cellPadding=", "cellspacing=", "align=", "bgcolor=",
          "bordercolor=", "bordercolordark=", "bordercolorlight=", "valign="}},
        {QStringLiteral("IMG"),
         {"src=", "alt=", "LONGDESC=", "width=", "height=", "USEMAP=", "ISMAP", "align", "border=", "hspace", "vspace"}},
        {QStringLiteral("FORM"),
         {"action=", "method=", "enctype=", "ACCEPT-CHARSET=", "target=", "ONSUBMIT=", "ONRESET=", "name="}},
        {QStringLiteral("INPUT"),
         {"type=", "name=", "value=", "Checked", "size=", "maxlength=", "SRC=", "ALT=", "USEMAP=", "ALIGN=",
          "DISABLED", "READONLY", "accept=", "ACCESSKEY=", "TABINDEX=", "ONFOCUS=", "ONBLUR=", "ONSELECT=",
          "ONCHANGE="}},
        {QStringLiteral("BUTTON"),
         {"name=", "value=", "type=", "DISABLED", "ACCESSKEY=", "TABINDEX=", "ONFOCUS=", "ONBLUR="}},
        {QStringLiteral("SELECT"), {"name=", "MULTIPLE", "size=", "TABINDEX=", "ONFOCUS=", "ONBLUR=", "ONCHANGE="}},
        {QStringLiteral("TEXTAREA"),
         {"NAME=", "rows=", "cols=", "DISABLED", "READONLY", "ACCESSKEY=", "TABINDEX=", "ONFOCUS=", "ONBLUR=",
          "ONSELECT=", "ONCHANGE=", "wrap="}},
        {QStringLiteral("HR"), {"ALIGN=", "size=", "WIDTH=", "color="}},
        {QStringLiteral("IFRAME"),
         {"src=", "NAME=", "LONGDESC=", "Width=", "Height=", "ALIGN=", "FRAMEBORDER=", "marginWidth=",
          "marginHeight=", "scrolling="}},
        {QStringLiteral("MARQUEE"),
         {"scrollAmount=", "scrollDelay=", "behavior=", "bgColor=", "align=", "direction=", "width=", "height="}},
        {QStringLiteral("DIV"), {"align="}},
        {QStringLiteral("OBJECT"),
         {"CLASSID=", "DATA=", "ARCHIVE=", "CODEBASE=", "WIDTH=", "HEIGHT=", "NAME=", "USEMAP=", "TYPE=",
          "STANDBY=", "TABINDEX=", "ALIGN=", "border=", "HSPACE=", "VSPACE="}},
        {QStringLiteral("APPLET"),
         {"CODE=", "CODEBASE=", "WIDTH=", "HEIGHT=", "ARCHIVE=", "OBJECT=", "NAME=", "ALT=", "ALIGN=", "HSPACE=",
          "VSPACE="}},
        {QStringLiteral("EMBED"), {"align=", "src=", "width=", "height=", "autostart=", "loop=", "controls=", "border="}},
        {QStringLiteral("LEGEND"), {"ACCESSKEY=", "ALIGN="}},
        {QStringLiteral("FIELDSET"), {"ACCESSKEY=", "ALIGN="}},
    };
    // value() hands back a copy, so appending the common lookups leaves the shared table
    // unchanged.
    QStringList lookups = table.value(tagWord);
    if (tagWord != QStringLiteral("OBJECT"))
        lookups << QStringLiteral("Id=") << QStringLiteral("style=") << QStringLiteral("class=");
    return lookups;
}

// Takes the first place where the lookup's text occurs, in any letter case, then chooses the end
// by the character right after it. The item is cut from the page text, so it keeps the page's
// spelling, not the lookup's.
std::optional<QString> ScanAttribute(const QString& copy, const QString& lookup)
{
    if (lookup.isEmpty())
        return std::nullopt;
    const qsizetype start = copy.indexOf(lookup, 0, Qt::CaseInsensitive);
    if (start < 0)
        return std::nullopt;
    const qsizetype after = start + lookup.size();
    QString item;
    if (after < copy.size() && copy.at(after) == QLatin1Char('"')) {
        // A quoted value: up to the second quote, if it comes before a stop character.
        qsizetype end = after;
        // A space does not end a quoted value, unlike an unquoted one: alt="My cat" stays one
        // item.
        while (end < copy.size() && copy.at(end) != QLatin1Char('<') && copy.at(end) != QLatin1Char('[')
               && copy.at(end) != QLatin1Char('>') && copy.at(end) != QLatin1Char('\r') && copy.at(end) != QLatin1Char('\n'))
            ++end;
        // `after` is the opening quote itself, so the search for the closing one starts one
        // further on.
        const qsizetype closing = copy.indexOf(QLatin1Char('"'), after + 1);
        if (closing < 0 || closing >= end)
            return std::nullopt; // the one quote alone: nothing to list
        item = copy.mid(start, closing + 1 - start);
    } else if (after < copy.size() && !isStop(copy.at(after))) {
        qsizetype end = after + 1;
        while (end < copy.size() && !isStop(copy.at(end)))
            ++end;
        item = copy.mid(start, end - start);
    } else {
        // A valueless attribute: the word alone, also when more text follows.
        item = copy.mid(start, lookup.size());
    }
    // src= with nothing behind it has 4 characters and is dropped; the bare word ISMAP has 5 and
    // stays.
    if (item.size() <= 4)
        return std::nullopt;
    return item;
}

QStringList scanElement(const QString& copy, const QString& tagWord)
{
    QStringList items;
    for (const QString& lookup : lookupsFor(tagWord)) {
        if (const std::optional<QString> item = ScanAttribute(copy, lookup))
            items << *item;
    }
    return items;
}

// Edits the caller's copy in place; an empty oldText changes nothing and returns 0.
int ReplaceAttributeText(QString& copy, const QString& oldText, const QString& newText, bool local)
{
    if (oldText.isEmpty())
        return 0;
    int replaced = 0;
    qsizetype from = 0;
    while (from <= copy.size()) {
        const qsizetype at = copy.indexOf(oldText, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype end = at + oldText.size();
        // Replacing width=50 must leave width=500 alone: the character after the match is "0", a
        // digit, so it is not a whole word. The ends of the text count as boundaries.
        const bool wholeWord = (at == 0 || !isWordChar(copy.at(at - 1))) && (end >= copy.size() || !isWordChar(copy.at(end)));
        if (!wholeWord) {
            // Advances by one character, not by the match length, so a match overlapping the
            // rejected one is still found.
            from = at + 1;
            continue;
        }
        copy.replace(at, oldText.size(), newText);
        ++replaced;
        if (!local)
            break;
        from = at + newText.size(); // never search inside what was just written
    }
    return replaced;
}

// Copies the text between start tags unchanged and rewrites each tag by itself, so ="x" in the
// page's visible text keeps its quotes. End tags and comments do not match, since a letter must
// follow "<".
QString bareValueForm(const QString& outerHtml)
{
    // name="value" inside a start tag, the value made of plain characters only.
    static const QRegularExpression startTag(QStringLiteral("<[A-Za-z][^<>]*>"));
    // The "+" needs at least one character, so an empty value such as alt="" keeps its quotes.
    static const QRegularExpression plainQuoted(QStringLiteral("=\"([A-Za-z0-9#_-]+)\""));
    QString result;
    result.reserve(outerHtml.size());
    qsizetype last = 0;
    QRegularExpressionMatchIterator tags = startTag.globalMatch(outerHtml);
    while (tags.hasNext()) {
        const QRegularExpressionMatch tag = tags.next();
        result += QStringView(outerHtml).mid(last, tag.capturedStart() - last);
        QString text = tag.captured();
        text.replace(plainQuoted, QStringLiteral("=\\1"));
        result += text;
        last = tag.capturedEnd();
    }
    // The rest after the last start tag; with no start tag at all this is the whole input.
    result += QStringView(outerHtml).mid(last);
    return result;
}

// Tests run by prefix in any letter case. Colours and style return at once, whereas align and
// valign go on to the picture test.
ItemEditor editorFor(const QString& item)
{
    ItemEditor editor;
    editor.actionCaret = startsWithNoCase(item, "action=");
    // `from` is the length of the attribute name plus "=", so color=red with 6 gives the value
    // "red".
    auto colour = [&](int from, const char* prefix, bool local) {
        editor.kind = ItemEditor::Kind::Colour;
        editor.colourValue = item.mid(from);
        editor.colourPrefix = QString::fromLatin1(prefix);
        editor.local = editor.local || local;
    };
    if (startsWithNoCase(item, "color")) {
        colour(6, "Color=", true);
        return editor;
    }
    if (startsWithNoCase(item, "bgcolor")) {
        colour(8, "bgColor=", true);
        return editor;
    }
    // Both alignment branches select a fixed 7 characters whatever the value's length; align=left
    // gives list text "left" and a selection starting at 6.
    if (startsWithNoCase(item, "align")) {
        editor.kind = ItemEditor::Kind::Align;
        editor.listText = item.mid(6);
        editor.selectionStart = 6;
        editor.selectionLength = 7;
    }
    if (startsWithNoCase(item, "valign")) {
        editor.kind = ItemEditor::Kind::VAlign;
        editor.listText = item.mid(7);
        editor.selectionStart = 7;
        editor.selectionLength = 7;
        editor.local = true;
    }
    if (startsWithNoCase(item, "style=")) {
        editor.kind = ItemEditor::Kind::Style;
        return editor;
    }
    // The "=" in this test keeps bordercolordark and bordercolorlight out, leaving them to their
    // own branches with longer offsets.
    if (startsWithNoCase(item, "bordercolor=")) {
        colour(12, "BorderColor=", false);
        return editor;
    }
    if (startsWithNoCase(item, "bordercolordark")) {
        colour(16, "BorderColorDark=", false);
        return editor;
    }
    if (startsWithNoCase(item, "bordercolorlight")) {
        colour(17, "BorderColorLight=", false);
        return editor;
    }
    // Each ending includes the closing quote, so only quoted values match. bareValueForm leaves
    // src="a.gif" quoted because "." is not a plain character.
    static const char* const pictures[] = {"jpg\"", "gif\"", "bmp\"", "dib\"", "wmf\"", "emf\""};
    for (const char* ending : pictures) {
        if (item.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) {
            editor.picture = true;
            if (editor.kind == ItemEditor::Kind::Colour)
                editor.kind = ItemEditor::Kind::None;
        }
    }
    return editor;
}

// For width=50 the caret is 6, the selection 2 long and the number "50". Without "=" everything
// counts from position 0.
NumberFocus focusNumbers(const QString& valueText)
{
    NumberFocus focus;
    const qsizetype equals = valueText.indexOf(QLatin1Char('='));
    const int p = equals < 0 ? 0 : static_cast<int>(equals + 1);
    focus.caret = p;
    if (valueText.contains(QLatin1Char('"'))) {
        // Puts the caret just inside the opening quote, 7 for width="50%", but not past the end of
        // the text; a quoted value gets no number editor.
        focus.caret = std::min<int>(p + 1, static_cast<int>(valueText.size()));
        return focus;
    }
    const QString selected = valueText.mid(p);
    // Only the first character is tested, so an unquoted 50% goes to the number box whole, with
    // its sign.
    if (!selected.isEmpty() && selected.at(0).unicode() >= 47 && selected.at(0).unicode() <= 57) {
        focus.selectionLength = static_cast<int>(selected.size());
        focus.numberEditor = true;
        focus.number = selected;
    }
    return focus;
}

} // namespace htmleditor::inspector
