#pragma once

#include <QString>

// What lies under the pointer in a document window's text while links are live:
// the word at a character position, cut down to the link it holds, and what kind
// of link that is. Plain functions over the control's plain text (paragraph ends
// are CR LF), so the document window only applies the outcome.
namespace shell::LinkHitTest {

enum class Kind {
    Download,     // a web head and a download ending (".ZIP", ".EXE", ...)
    Media,        // a web head and a media ending (".MP3", "MPEG", ...)
    WebLink,      // a web head ("http:/", "https:", "ftp://", "news:/"), any other ending
    MailLink,     // begins "mailto"
    EmailAddress, // holds "@"
    Other,        // anything else, the empty word included
};

// The word around position `p` (a character index of `text`, as the control's
// character-from-point gives it), before any cut. The backward scan begins at the
// character just before the one `p` names and stops after a blank, CR or LF; the
// forward scan begins at that same character and stops before a blank or CR (a
// LF does not stop it).
struct Word {
    enum class Outcome {
        Nothing, // p is 0 or less: nothing changes
        LineEnd, // p names the CR that ends a line: the hover state is reset
        Found,   // `text` holds the word (possibly empty)
    };
    Outcome outcome = Outcome::Nothing;
    QString text;
};
[[nodiscard]] Word wordAt(const QString& text, int p);

// The word cut down to the link it holds: everything before the first of
// "http://", "mailto:", "https:/", "ftp://", "www." or "news:/" (any case) goes;
// after a "www." head every "www." and then every "WWW." becomes "http://www.";
// the word ends before its first double quote.
[[nodiscard]] QString cutToLink(const QString& word);

[[nodiscard]] Kind classify(const QString& link);

// The status line for a link of that kind: the link, a mail link without its
// "mailto:", nothing for Other.
[[nodiscard]] QString statusText(Kind kind, const QString& link);

// The name of the status picture of the options dialog's store: "Image5" for a
// download, "Image8" media, "Image6" a web link, "Image4" mail, and the empty
// "Image3" for anything else.
[[nodiscard]] QString statusPicture(Kind kind);

// Whether a kind shows the hand pointer and the "&Navigate as Webpage" item.
[[nodiscard]] inline bool isLink(Kind kind)
{
    return kind != Kind::Other;
}

// The whole hit test: the word at `p`, cut, and classified.
struct Hit {
    Word::Outcome outcome = Word::Outcome::Nothing;
    QString link;
    Kind kind = Kind::Other;
};
[[nodiscard]] Hit hitTest(const QString& text, int p);

// What "&Navigate as Webpage" does with the word under the pointer.
enum class Navigation {
    BrowserWindow, // begins "http:", "mailto:" or "www." (exact case)
    MailTo,        // otherwise holds "@": a message to "mailto:" and the word
    Nothing,
};
[[nodiscard]] Navigation navigationFor(const QString& link);

} // namespace shell::LinkHitTest
