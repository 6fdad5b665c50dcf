#pragma once

#include "pagewizards/tidymessages.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <atomic>
#include <cstddef>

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
    bool cancelled = false;  // stopped by its control before the end: no output
};

// Stops a pass that runs while its caller goes on handling events; any thread may.
class TidyPassControl {
public:
    // The pass ends at its next step, without output; what it was given stays as it was.
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    [[nodiscard]] const std::atomic<bool>& flag() const { return cancelled_; }

private:
    std::atomic<bool> cancelled_{false};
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

    // The same pass, run off the calling thread while that thread goes on handling its
    // events (a nested event loop), so that a window waiting on a long pass keeps
    // answering; `control` stops it. The caller keeps the user's input away from what
    // must not change meanwhile. A pass asked for while another runs on this thread
    // ends at once with a message.
    [[nodiscard]] static TidyPassResult runHandlingEvents(const QString& markup, const QString& configFile,
                                                          const QString& errorFile, TidyPassControl& control,
                                                          LineBreaks lineBreaks = LineBreaks::AsConfigured,
                                                          Form form = Form::Text);

    // How deep the page's elements may nest, from a scan of its tags: start tags open
    // a level (but for the elements that never hold anything), end tags close back to
    // their element, and the elements that end where another of their kind starts
    // (a cell, a row, a list item, a paragraph) stay at their level. It errs only
    // upwards: the library's recursion, and so the stack of the pass, follows it.
    [[nodiscard]] static std::size_t nestingDepth(QStringView markup);

    // "Warning: Line 12 Col 5, text"; line 0 or less leaves line and column out;
    // levels beyond the known seven read "???: ".
    [[nodiscard]] static QString messageLine(int level, int line, int column, const QString& text);
};

} // namespace htmleditor
