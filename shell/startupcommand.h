#pragma once

#include <QString>
#include <QStringList>

namespace shell {

// What the frame does with its command line when it loads.
struct StartupCommand {
    enum class Kind {
        None,          // nothing given: a browser window at the home page
        PasteText,     // "CLIPPASTE_TXT_OBJECT": a document holding the clipboard text
        PasteHtml,     // "CLIPPASTE_HTM_OBJECT": the same with HTML colouring
        OpenPath,      // an existing file: a browser window on its long path
        OpenDocument,  // an existing rich-text file (".rtf"): a document window on it,
                       // as the browser's Open File opens one (a browser would offer
                       // to save it)
        NotFound,      // something was given, but no file of that name exists
    };

    Kind kind = Kind::None;
    QString text;    // the command line as the frame keeps it (`mycommand`) after handling
    QString given;   // the command line as it came

    // The program's arguments: one path or token, also when it came split over
    // several arguments (they are joined with blanks).
    [[nodiscard]] static QString fromArguments(const QStringList& arguments);

    // Classifies the command line. A path is trimmed, loses one pair of surrounding
    // quotes, is expanded to its long form (empty when it names nothing) and loses
    // any quote left inside.
    [[nodiscard]] static StartupCommand classify(const QString& commandLine);
};

} // namespace shell
