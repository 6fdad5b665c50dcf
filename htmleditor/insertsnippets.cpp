/*
 * Builds ready-made HTML as plain strings and decides whether text from a file or the clipboard
 * may enter a page. Nothing here keeps state or touches a page, so callers may use the functions
 * in any order. File names pass through escapeName before they reach an attribute or a link's
 * text. Sound and video share embed, the two list controls share list, and border falls back to
 * layer. readModelFile takes a file through the regular-file check, the size limit and refusalOf
 * before it turns RTF or encoded bytes into text.
 */
#include "htmleditor/insertsnippets.h"

#include "platform/core/textfile.h"
#include "platform/gui/rtfreader.h"

#include <QFile>
#include <QStringList>
#include <QTextDocument>

namespace InsertSnippets {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The attributes the embedded sound and video share, each as ` name="value"`.
QString embed(const QString& fileName, const QString& height)
{
    // Written out in this order. The two callers differ in the height alone: 46 for sound, 235 for
    // video.
    const std::pair<const char*, QString> attributes[] = {
        {"width", QStringLiteral("235")},       {"height", height},
        {"border", QStringLiteral("1")},        {"align", QStringLiteral("middle")},
        {"hidden", QStringLiteral("false")},    {"controls", QStringLiteral("smallconsole")},
        {"loop", QStringLiteral("false")},      {"autostart", QStringLiteral("true")},
    };
    // The marker stands inside the src quotes, straight after the escaped name, so a.mp3 becomes
    // a.mp3CLASSE2147418113. MainForm::writePage passes the page through UnmaskMediaLinks when it
    // saves, which takes the marker out again.
    QString html = QStringLiteral("<embed src=\"") + escapeName(fileName) + QLatin1String(kMediaMarker) + u'"';
    for (const auto& [name, value] : attributes)
        html += u' ' + QLatin1String(name) + QStringLiteral("=\"") + value + u'"';
    return html + u'>' + kCrLf + QStringLiteral("</embed>") + kCrLf;
}

// The number a size text starts with (after blanks and one sign), 0 when none.
int leadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    // Counts the sign and the digits after it: "12px" stops at 2 and gives 12, "-3" gives -3.
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    while (end < t.size() && t[end].isDigit())
        ++end;
    bool ok = false;
    const int value = t.left(end).toInt(&ok);
    // toInt fails on an empty text, a lone sign and a number too large for an int. They all count
    // as 0, which sizeOrOne turns into "1".
    return ok ? value : 0;
}

} // namespace

QString escapeName(const QString& fileName)
{
    QString out;
    out.reserve(fileName.size());
    // One pass over the source, so the "&" of a reference just written is not escaped again: a<b&c
    // gives a&lt;b&amp;c. A name must come here once only, since a second call would escape those
    // references too.
    for (const QChar c : fileName) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QString sizeOrOne(const QString& sizeText)
{
    // The text comes back whole, not cut to its number: "12px" stays "12px", while "0", "px" and
    // an empty text become "1".
    return leadingNumber(sizeText) != 0 ? sizeText : QStringLiteral("1");
}

QString applet(const QString& fileName)
{
    QString name = fileName;
    // The name attribute alone loses the ending: Clock.class gives code "Clock.class" and name
    // "Clock". The match is case-sensitive, so Clock.CLASS keeps its ending in both.
    name.remove(QStringLiteral(".class"), Qt::CaseSensitive);
    const QString file = escapeName(fileName);
    return QStringLiteral("<applet width=300 height=300 alt=\"MISSING FILE: ") + file + QStringLiteral("\" code=\"") + file +
           QStringLiteral("\" name=\"") + escapeName(name) +
           QStringLiteral("\" CODEBASE=InsertURL align=\"middle\" >") + kCrLf + QStringLiteral("</applet>");
}

QString backSound(const QString& fileName)
{
    // Unlike embed, this and backVideo write the escaped name without kMediaMarker.
    return QStringLiteral("<P><bgsound balance=0  src=\"") + escapeName(fileName) +
           QStringLiteral("\"  volume=1 loop=2></bgsound></P>") + kCrLf;
}

QString embedSound(const QString& fileName)
{
    return embed(fileName, QStringLiteral("46"));
}

QString backVideo(const QString& fileName)
{
    return QStringLiteral("<p><img dynsrc=\"") + escapeName(fileName) + QStringLiteral("\" start=\"fileopen\" ></p>");
}

QString embedVideo(const QString& fileName)
{
    return embed(fileName, QStringLiteral("235"));
}

QString border(int item, const QString& width, const QString& fore, const QString& back)
{
    static const char* const kStyles[] = {"", "dotted", "dashed", "solid", "outset", "groove", "double", "ridge"};
    // The bounds belong to kStyles, whose last index is 7, and are tested before the array is
    // read. A style added there needs this limit raised as well.
    if (item < 0 || item > 7)
        return layer();
    const QString style = QLatin1String(kStyles[item]);
    // Gives property, colour, width and style in that order: with fore "red", width "2" and item
    // 3, the right side reads "BORDER-RIGHT: red 2px solid". Item 0 has no style word, so its text
    // ends after "px ".
    const auto side = [&](const char* name) {
        return QLatin1String(name) + fore + u' ' + width + QStringLiteral("px ") + style;
    };
    return QStringLiteral("<DIV ID=Frame1") + kCrLf + QStringLiteral("style=\"") + side("BORDER-RIGHT: ") +
           QStringLiteral("; PADDING-RIGHT: 1px;") + side(" BORDER-TOP: ") + QStringLiteral("; PADDING-BOTTOM: 1px;") +
           side(" BORDER-LEFT: ") + QStringLiteral("; PADDING-TOP: 1px;") + side(" BORDER-BOTTOM: ") +
           QStringLiteral("; HEIGHT: 150px; ; WIDTH: 300px;") + QStringLiteral(" BACKGROUND-COLOR: ") + back +
           QStringLiteral("\" > ") + kCrLf + QStringLiteral("</DIV>") + kCrLf;
}

QString layer()
{
    // The no-break space keeps the paragraph from being empty, as an empty one would collapse to
    // no height.
    return QStringLiteral("<div id=\"layer1\" style=\"width:200px; height:200px; position:absolute; left:0px; top:40px; "
                          "z-index:1;\"><p>&nbsp;</p></div>");
}

QString bookmark()
{
    return QStringLiteral("<A ") + kCrLf +
           QStringLiteral("href = \"javascript:window.external.AddFavorite('http://INSERT YOUR SIDE HERE')\"<>Click here "
                          "to ADD this site to bookmarks</A>");
}

QString emailButton()
{
    // Inside the attribute "&amp;" is read as "&", so subject and cc arrive as two parameters of
    // the mail link. The script's own string uses single quotes because double quotes enclose the
    // attribute.
    return QStringLiteral("<BODY>") + kCrLf +
           QStringLiteral("<P><!-- START OF SCRIPT --><FORM><INPUT onclick=\"parent.location='mailto:"
                          "your-address@example.com?subject=Insert_subject&amp;cc=copy-address@example.com'\" "
                          "type=button value=\"Sent me mail\">") +
           kCrLf + QStringLiteral("</FORM><!-- END OF SCRIPT --></P>");
}

QString searchForm()
{
    // The submit button has no name, so q is the one field sent: typing cat requests search?q=cat.
    return QStringLiteral("<FORM name=f action=https://www.google.com/search method=get><INPUT size=25 name=q>") + kCrLf +
           QStringLiteral("<INPUT type=submit value=Search></FORM>");
}

QString feedbackForm()
{
    return QStringLiteral("<FORM action=http://www.example.com/cgi-bin/FormMail.cgi>"
                          "<input name=recipient type=hidden value=your-address@example.com>"
                          "<input name=subject type=hidden value=\"Contact E-mail\"> "
                          "<TABLE width=400> <TR> <TD>Your E-mail:</TD> <TD>"
                          "<input name=email size=26></TD></TR>"
                          "<TR> <TD>Your Name:</TD> <TD> <input name=realname size=26></TD></TR> <TR> "
                          " <TD vAlign=top>Your Note:</TD>  <TD><TEXTAREA cols=30 name=notes rows=5></TEXTAREA></TD></TR></TABLE>"
                          "<br><INPUT type=submit value=\"Submit FeedBack\"> <INPUT type=reset value=\"Clear Form\">");
}

QString fileControl()
{
    // join puts CR LF between the four parts and none after the last, unlike the snippets that end
    // with kCrLf.
    return QStringList{
        QStringLiteral("<form method=\"POST\" enctype=\"multipart/form-data\" action=\"--WEBBOT-SELF--\">"),
        QStringLiteral("<!--webbot bot=\"FileUpload\" U-File=\"_private/form_results.csv\" S-Format=\"TEXT/CSV\" "
                       "S-Label-Fields=\"TRUE\" --><p>"),
        QStringLiteral("<input type=\"file\" name=\"File1\" size=\"24\"><input type=\"submit\" value=\"Submit\" "
                       "name=\"Button1\"><input type=\"reset\" value=\"Reset\" name=\"Button2\"></p>"),
        QStringLiteral("</form>")}
        .join(kCrLf);
}

QString textBox(const QString& fore, const QString& back)
{
    return QStringLiteral("<INPUT class=searchbox style=\"BORDER-LEFT-COLOR: ") + fore +
           QStringLiteral("; BORDER-BOTTOM-COLOR: ") + fore + QStringLiteral("; BORDER-TOP-COLOR: ") + fore +
           QStringLiteral("; BORDER-RIGHT-COLOR: ") + fore + QStringLiteral("; BACKGROUND: ") + back +
           QStringLiteral("; WIDTH: 177px; HEIGHT: 22px\" maxLength=256 size=24 value=text1_value name=text_name>");
}

QString checkBox()
{
    return QStringLiteral("<input type=\"Checkbox\" name=\"Checkbox1\" value=\"Checkbox1_Value\">");
}

QString optionButton()
{
    // Radio buttons of one form that share a name make one group, so inserting this twice gives
    // two buttons of which one can be chosen.
    return QStringLiteral("<input type=\"Radio\" name=\"radio\" value=\"value\">");
}

QString textArea()
{
    return QStringLiteral("<textarea name=\"comments\" cols=\"10\" rows=\"10\"></textarea>");
}

namespace {
// The caller's opening select tag decides how the control looks; the three options and the closing
// tag are common to both kinds.
QString list(const QString& firstLine)
{
    return QStringList{firstLine, QStringLiteral(" <option value=\"Option1\">This is option 1</option>"),
                       QStringLiteral("  <option value=\"Option2\">This is option 2</option>"),
                       QStringLiteral("   <option value=\"Option3\">This is option 3</option>"),
                       QStringLiteral("</select>")}
        .join(kCrLf);
}
} // namespace

QString listBox()
{
    // A size of 2 shows an open list two rows high. comboBox leaves the size out, which gives a
    // drop-down.
    return list(QStringLiteral("<select name=\"select_Name\" size=\"2\">"));
}

QString comboBox()
{
    return list(QStringLiteral("<select name=\"select_Name\" >"));
}

QString linkParagraph(const QString& target)
{
    // Escaped once for both uses, the address and the visible text, so the reader sees the target
    // as it was given.
    const QString name = escapeName(target);
    return QStringLiteral("<p><a href=\"") + name + QStringLiteral("\"> ") + name + QStringLiteral("</a></p>");
}

QString refusalOf(const QByteArray& bytes)
{
    // Exactly 16777216 bytes are accepted, one more is refused.
    if (bytes.size() > kMaxPageText)
        return QStringLiteral("The file is larger than 16 MB and is not inserted.");
    if (bytes.left(kTextProbe).contains('\0'))
        return QStringLiteral("The file is not text and is not inserted.");
    return {};
}

// UTF-8 never needs fewer bytes than the text has UTF-16 units, so the first size test settles
// very long texts without converting them. The second catches the rest: 6,000,000 euro signs are
// within the limit as units but take 18,000,000 bytes.
QString refusalOf(const QString& text)
{
    // Measured as the UTF-8 the text would be on disk.
    if (text.size() > kMaxPageText || text.toUtf8().size() > kMaxPageText)
        return QStringLiteral("The text is larger than 16 MB and is not inserted.");
    if (text.left(kTextProbe).contains(QChar(u'\0')))
        return QStringLiteral("The text is not text and is not inserted.");
    return {};
}

// Assigns text only on the two paths that return true, so a refused file leaves the caller's text
// as it was. error may be null; the result then tells of the failure alone.
bool readModelFile(const QString& path, QString& text, QString* error)
{
    // A pipe, device or folder under the name is refused rather than waited on.
    QFile file;
    QString reason;
    if (!platform::TextFile::openRegularFile(path, file, &reason)) {
        if (error)
            *error = reason + QStringLiteral(": ") + path;
        return false;
    }
    // Tested before the read, so an oversized file is turned away without being loaded into
    // memory.
    if (file.size() > kMaxPageText) {
        if (error)
            *error = QStringLiteral("The file is larger than 16 MB and is not inserted.");
        return false;
    }
    // One byte more than the limit tells a file that grew since its size was taken.
    const QByteArray bytes = file.read(kMaxPageText + 1);
    if (const QString refusal = refusalOf(bytes); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    // The bytes decide, not the file's extension.
    if (platform::RtfReader::looksLikeRtf(bytes)) {
        QTextDocument document;
        const platform::RtfReader::Result read = platform::RtfReader::read(bytes, &document);
        if (read.ok) {
            text = document.toPlainText();
            // Must come before the conversion: the separator U+2029 becomes a line feed first,
            // which then turns into CR LF with the others.
            text.replace(QChar::ParagraphSeparator, u'\n');
            text = platform::TextFile::convertLineEnds(text, platform::LineEnds::CrLf);
            return true;
        }
        // RTF that cannot be read at all is taken as the text it is.
    }
    text = platform::TextFile::decode(bytes);
    return true;
}

} // namespace InsertSnippets
