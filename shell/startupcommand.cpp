/*
 * Joins the program's arguments into one command line and classifies it, testing for the two exact
 * clipboard tokens before treating the text as a path.
 */
#include "shell/startupcommand.h"

#include "shell/module1.h"

namespace shell {

QString StartupCommand::fromArguments(const QStringList& arguments)
{
    return arguments.join(QLatin1Char(' '));
}

StartupCommand StartupCommand::classify(const QString& commandLine)
{
    StartupCommand command;
    command.given = commandLine;
    command.text = commandLine;
    if (commandLine == QLatin1String("CLIPPASTE_TXT_OBJECT")) {
        command.kind = Kind::PasteText;
        return command;
    }
    if (commandLine == QLatin1String("CLIPPASTE_HTM_OBJECT")) {
        command.kind = Kind::PasteHtml;
        return command;
    }
    if (commandLine.isEmpty())
        return command;
    QString path = Module1::LongPathName(Module1::StripQuotes(commandLine));
    // Quotes go before the emptiness test, so a path that holds nothing but quotes becomes
    // NotFound. The caller's original text stays in given.
    path.remove(QLatin1Char('"'));
    command.text = path;
    command.kind = path.isEmpty()                                          ? Kind::NotFound
                   : path.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive) ? Kind::OpenDocument
                                                                                : Kind::OpenPath;
    return command;
}

} // namespace shell
