/*
 * Gives scripted answers in place of the dialogs and keeps some of what was asked for the test to
 * inspect. A test fills the queues and fields beforehand, and each find, replace or line request
 * takes the front entry of its queue. Options are edited in place by a callback, and printing goes
 * to a PDF file.
 */
#pragma once

#include "platform/codeedit/codemaxdialogs.h"

#include <QList>
#include <QPrinter>

#include <functional>

// Answers the code editor control's dialogs from queues instead of showing them;
// an empty queue answers "cancelled".
class FakeCodeMaxDialogs : public platform::CodeMaxDialogs {
public:
    QList<platform::CodeMaxFind> finds;
    QList<platform::CodeMaxReplace> replaces;
    QList<int> lines;
    std::function<bool(platform::CodeMaxOptions&)> options;
    QString printTo; // a PDF file; empty: no printer
    int printFrom = 0, printUpTo = 0; // the pages chosen; 0: all
    QList<bool> printAsked;
    // Both stay -1 until askLine is called, which records them even when it then answers
    // cancelled.
    int askedLineCount = -1;
    int askedCurrentLine = -1;

    std::optional<platform::CodeMaxFind> askFind(QWidget*, const platform::CodeMaxFind&) override
    {
        if (finds.isEmpty())
            return std::nullopt;
        return finds.takeFirst();
    }
    std::optional<platform::CodeMaxReplace> askReplace(QWidget*, const platform::CodeMaxReplace&) override
    {
        if (replaces.isEmpty())
            return std::nullopt;
        return replaces.takeFirst();
    }
    std::optional<int> askLine(QWidget*, int currentLine, int lineCount) override
    {
        askedCurrentLine = currentLine;
        askedLineCount = lineCount;
        if (lines.isEmpty())
            return std::nullopt;
        return lines.takeFirst();
    }
    bool editOptions(QWidget*, platform::CodeMaxOptions& o) override { return options && options(o); }
    bool preparePrinter(QWidget*, QPrinter& printer, bool ask) override
    {
        // Recorded before the printer check, so a refused request counts as well.
        printAsked.append(ask);
        if (printTo.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printTo);
        // The upper page counts only when printFrom is set; printUpTo alone still prints
        // everything.
        if (printFrom != 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(printFrom, printUpTo);
        }
        return true;
    }
};
