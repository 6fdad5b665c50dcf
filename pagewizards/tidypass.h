#pragma once

#include "pagewizards/tidymessages.h"

#include <QByteArray>
#include <QString>

// One cleaning pass of HTML Tidy over a text: error file, configuration, parse,
// clean and repair, diagnostics, then the output. Every message of the pass is
// reported as the dialog shows it; the summary lines go to the report file only.
namespace htmleditor {

struct TidyPassResult {
    int status = 0;          // the last status: negative when a step failed
    bool hasOutput = false;  // false when the pass stopped before the output
    QString output;          // empty when asked for as UTF-8
    QByteArray utf8Output;   // the cleaned page in UTF-8, when asked for so
    TidyMessages messages;   // each row reads "Warning: Line 12 Col 5, …"
};

class TidyPass {
public:
    // How the cleaned text breaks its lines: as the configuration writes them, or with
    // a line feed alone where it writes CR LF (what a text box holds).
    enum class LineBreaks { AsConfigured, LineFeed };
    // The cleaned page as text, or as the UTF-8 the library writes (for a box that
    // holds UTF-8: a big page is then neither decoded nor encoded again).
    enum class Form { Text, Utf8 };

    // `errorFile` empty skips the report file; the report is flushed when the pass ends.
    [[nodiscard]] static TidyPassResult run(const QString& markup, const QString& configFile,
                                            const QString& errorFile,
                                            LineBreaks lineBreaks = LineBreaks::AsConfigured, Form form = Form::Text);

    // "Warning: Line 12 Col 5, text"; line 0 or less leaves line and column out;
    // levels beyond the known seven read "???: ".
    [[nodiscard]] static QString messageLine(int level, int line, int column, const QString& text);
};

} // namespace htmleditor
