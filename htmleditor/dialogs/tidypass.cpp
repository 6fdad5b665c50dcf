#include "htmleditor/dialogs/tidypass.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace htmleditor {

namespace {

struct DocDeleter {
    void operator()(TidyDoc doc) const { tidyRelease(doc); }
};

struct PassState {
    TidyMessages messages;
};

Bool TIDY_CALL onMessage(TidyMessage message)
{
    const TidyDoc doc = tidyGetMessageDoc(message);
    auto* state = static_cast<PassState*>(tidyGetAppData(doc));
    const TidyReportLevel level = tidyGetMessageLevel(message);
    // The summary and general dialogue belong in the report file, not in the list.
    if (state && level < TidyDialogueSummary) {
        // The message body alone: the library's position and level word are left out.
        const char* body = tidyGetMessage(message);
        std::size_t length = body ? std::strlen(body) : 0;
        while (length > 0 && (body[length - 1] == '\n' || body[length - 1] == '\r' || body[length - 1] == ' '))
            --length;
        state->messages.append(static_cast<int>(level) - static_cast<int>(TidyInfo), tidyGetMessageLine(message),
                               tidyGetMessageColumn(message), QByteArrayView(body, static_cast<qsizetype>(length)));
    }
    return yes; // the report file gets every message as the library writes it
}

} // namespace

QString TidyPass::messageLine(int level, int line, int column, const QString& text)
{
    return TidyMessages::format(level, line, column, text);
}

TidyPassResult TidyPass::run(const QString& markup, const QString& configFile, const QString& errorFile)
{
    TidyPassResult result;
    PassState state;
    std::unique_ptr<std::remove_pointer_t<TidyDoc>, DocDeleter> doc(tidyCreate());
    tidySetAppData(doc.get(), &state);
    tidySetMessageCallback(doc.get(), onMessage);

    FILE* report = nullptr;
    int status = 0;
    if (!errorFile.isEmpty()) {
        report = tidySetErrorFile(doc.get(), errorFile.toLocal8Bit().constData());
        status = report ? 0 : -1; // a report file that cannot be opened fails the step
    }
    if (status >= 0)
        status = tidyLoadConfig(doc.get(), configFile.toLocal8Bit().constData());
    if (status >= 0) {
        // The pass reads and returns text in memory as UTF-8, whatever character
        // encoding the configuration names for files; plain ASCII output (every
        // other character as a reference) reads back the same and may stay.
        tidySetInCharEncoding(doc.get(), "utf8");
        if (tidyOptGetInt(doc.get(), TidyOutCharEncoding) != TidyEncAscii)
            tidySetOutCharEncoding(doc.get(), "utf8");
    }
    if (status >= 0) {
        // By length, not as a C string: a NUL in the text must not end the input there.
        QByteArray bytes = markup.toUtf8();
        TidyBuffer input;
        tidyBufInit(&input);
        tidyBufAttach(&input, reinterpret_cast<byte*>(bytes.data()), static_cast<uint>(bytes.size()));
        status = tidyParseBuffer(doc.get(), &input);
        tidyBufDetach(&input);
    }
    if (status >= 0)
        status = tidyCleanAndRepair(doc.get());
    if (status >= 0)
        status = tidyRunDiagnostics(doc.get());
    if (status > 1)
        tidyOptSetBool(doc.get(), TidyForceOutput, yes); // errors were found: write all the same
    if (status >= 0) {
        tidyOptSetInt(doc.get(), TidyOutputBOM, TidyNoState);
        TidyBuffer buffer;
        tidyBufInit(&buffer);
        const int saved = tidySaveBuffer(doc.get(), &buffer);
        if (saved >= 0) {
            result.output = QString::fromUtf8(reinterpret_cast<const char*>(buffer.bp), static_cast<qsizetype>(buffer.size));
            result.hasOutput = true;
        } else {
            status = saved;
        }
        tidyBufFree(&buffer);
    }
    if (report)
        std::fflush(report);
    result.status = status;
    result.messages = std::move(state.messages);
    return result;
}

} // namespace htmleditor
