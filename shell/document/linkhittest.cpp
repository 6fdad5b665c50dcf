#include "shell/document/linkhittest.h"

#include <QStringList>

namespace shell::LinkHitTest {
namespace {

constexpr QChar kCr(u'\r');
constexpr QChar kLf(u'\n');
constexpr QChar kBlank(u' ');

// Each head is six characters long, to match the piece that classify cuts; a head of another
// length would never compare equal.
bool hasWebHead(const QString& head)
{
    return head == QLatin1String("http:/") || head == QLatin1String("ftp://") || head == QLatin1String("news:/")
        || head == QLatin1String("https:");
}

bool isDownloadTail(const QString& tail)
{
    static const QStringList endings{".EXE", ".ZIP", ".RAR", ".ARC", ".ARJ", ".CAB", ".TAR", ".TAZ", ".TGZ", ".MSI"};
    return endings.contains(tail);
}

// "MPEG" has no dot because the tail compared is exactly four characters.
bool isMediaTail(const QString& tail)
{
    static const QStringList endings{".AVI", ".MID", ".MPG", "MPEG", ".MP3", ".MP2",
                                     ".M1V", ".WMV", ".WAV", ".MPA", ".WMA"};
    return endings.contains(tail);
}

} // namespace

Word wordAt(const QString& text, int p)
{
    Word word;
    if (p <= 0)
        return word;
    const int length = int(text.size());
    // Positions below count from 1, as the scans are defined; at(i) is position i.
    const auto at = [&text, length](int position) {
        return position >= 1 && position <= length ? text.at(position - 1) : QChar();
    };
    int start = 1;
    for (int i = p; i >= 1; --i) {
        // This can succeed just in the first round, where i + 1 is the character `p` names; a CR
        // further back has already ended the scan below.
        if (at(i + 1) == kCr) {
            word.outcome = Word::Outcome::LineEnd;
            return word;
        }
        const QChar c = at(i);
        if (c == kBlank || c == kCr || c == kLf) {
            start = i + 1;
            break;
        }
    }
    int end = length;
    // Starting at `p` lets the first letter of a line find its word: in "a\r\nbc d" with p = 3,
    // position 3 is the LF, so start is 4, the scan passes the LF and end is 5, giving "bc".
    for (int j = p; j <= length; ++j) {
        const QChar c = at(j);
        if (c == kBlank || c == kCr) {
            end = j - 1;
            break;
        }
    }
    word.outcome = Word::Outcome::Found;
    // If position `p` is itself a blank, start is p + 1 and end is p - 1, and the word stays empty
    // though the outcome is Found.
    if (end >= start)
        word.text = text.mid(start - 1, end - start + 1);
    return word;
}

QString cutToLink(const QString& word)
{
    static const QStringList heads{"http://", "mailto:", "https:/", "ftp://", "www.", "news:/"};
    QString link = word;
    for (int k = 0; k < link.size(); ++k) {
        const QStringView rest = QStringView(link).mid(k);
        const auto found = std::find_if(heads.cbegin(), heads.cend(), [rest](const QString& head) {
            return rest.startsWith(head, Qt::CaseInsensitive);
        });
        if (found == heads.cend())
            continue;
        link = link.mid(k);
        if (*found == QLatin1String("www.")) {
            link.replace(QLatin1String("www."), QLatin1String("http://www."), Qt::CaseSensitive);
            link.replace(QLatin1String("WWW."), QLatin1String("http://www."), Qt::CaseSensitive);
        }
        break;
    }
    const qsizetype quote = link.indexOf(QLatin1Char('"'));
    if (quote >= 0)
        link.truncate(quote);
    return link;
}

Kind classify(const QString& link)
{
    const QString head = link.left(6).toLower();
    const QString tail = link.right(4).toUpper();
    if (hasWebHead(head)) {
        if (isDownloadTail(tail))
            return Kind::Download;
        if (isMediaTail(tail))
            return Kind::Media;
        return Kind::WebLink;
    }
    if (head == QLatin1String("mailto"))
        return Kind::MailLink;
    if (link.contains(QLatin1Char('@')))
        return Kind::EmailAddress;
    return Kind::Other;
}

QString statusText(Kind kind, const QString& link)
{
    switch (kind) {
    case Kind::Other:
        return QString();
    case Kind::MailLink:
        return QString(link).remove(QStringLiteral("mailto:"), Qt::CaseSensitive);
    default:
        return link;
    }
}

QString statusPicture(Kind kind)
{
    switch (kind) {
    case Kind::Download:
        return QStringLiteral("Image5");
    case Kind::Media:
        return QStringLiteral("Image8");
    case Kind::WebLink:
        return QStringLiteral("Image6");
    case Kind::MailLink:
    case Kind::EmailAddress:
        return QStringLiteral("Image4");
    case Kind::Other:
        break;
    }
    return QStringLiteral("Image3");
}

Hit hitTest(const QString& text, int p)
{
    Hit hit;
    const Word word = wordAt(text, p);
    hit.outcome = word.outcome;
    // Without a found word the link stays empty and the kind Other, so the outcome tells this
    // apart from a word that is no link.
    if (word.outcome != Word::Outcome::Found)
        return hit;
    hit.link = cutToLink(word.text);
    hit.kind = classify(hit.link);
    return hit;
}

Navigation navigationFor(const QString& link)
{
    // This test comes first, so "mailto:a@b" goes to the browser window although it also holds an
    // "@".
    if (link.startsWith(QLatin1String("http:")) || link.startsWith(QLatin1String("mailto:"))
        || link.startsWith(QLatin1String("www.")))
        return Navigation::BrowserWindow;
    if (link.contains(QLatin1Char('@')))
        return Navigation::MailTo;
    return Navigation::Nothing;
}

} // namespace shell::LinkHitTest
