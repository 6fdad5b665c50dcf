/*
 * Works out which command starts the desktop's mail program. desktopMailProgram() reads the
 * mimeapps.list files in order of importance, takes the first handler named for mailto, locates
 * its desktop entry and has commandOf() turn that into a program and arguments. Both kinds of file
 * are parsed by the same small key lookup. Failures come back as text in Command::error, with the
 * program left empty.
 */
#include "platform/core/mailreader.h"

#include "platform/core/textfile.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace platform::MailReader {

namespace {

QString readText(const QString& path)
{
    // A desktop file or list is small; a pipe under its name is refused, not waited on.
    QByteArray bytes;
    // An unreadable or absent file becomes an empty text, which the lookups treat like one that
    // lacks the key.
    return TextFile::readBytes(path, bytes) ? QString::fromUtf8(bytes) : QString();
}

// The value of `key` in `group` of a desktop-entry style file.
QString valueOf(const QString& text, const QString& group, const QString& key)
{
    bool inGroup = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each header switches the flag on or off by exact match, so an "Exec" under another
            // group, such as a desktop action's, is not taken for the main one.
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Only the first "=" separates key and value: "Exec=mail --mode=new" gives "mail
        // --mode=new". The first matching key in the text wins.
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

} // namespace

QString defaultHandler(const QStringList& mimeappsTexts, const QString& mimeType)
{
    // A text without the key, or with a list of blanks only, leaves the choice to the next one.
    // "a.desktop;b.desktop;" gives "a.desktop"; whether that program is installed is not looked at
    // here.
    for (const QString& text : mimeappsTexts) {
        const QString value = valueOf(text, QStringLiteral("Default Applications"), mimeType);
        for (const QString& id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (!id.trimmed().isEmpty())
                return id.trimmed();
        }
    }
    return QString();
}

QStringList mimeappsFiles()
{
    QStringList desktops;
    // With "ubuntu:GNOME", each folder is asked for ubuntu-mimeapps.list, gnome-mimeapps.list and
    // then mimeapps.list.
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops.append(name.toLower() + QStringLiteral("-mimeapps.list"));
    desktops.append(QStringLiteral("mimeapps.list"));
    QStringList files;
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation) +
                                QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString& folder : folders) {
        for (const QString& name : desktops)
            files.append(folder + QLatin1Char('/') + name);
    }
    return files;
}

Command commandOf(const QString& desktopEntryText)
{
    const QString group = QStringLiteral("Desktop Entry");
    Command command;
    if (valueOf(desktopEntryText, group, QStringLiteral("Terminal")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        command.error = QStringLiteral("The desktop's mail program runs in a terminal.");
        return command;
    }
    if (valueOf(desktopEntryText, group, QStringLiteral("Hidden")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        command.error = QStringLiteral("The desktop's mail program is switched off.");
        return command;
    }
    // The line is split into arguments before the field codes are taken out, so a code is judged
    // within its own argument.
    QStringList arguments = QProcess::splitCommand(valueOf(desktopEntryText, group, QStringLiteral("Exec")));
    QStringList kept;
    for (const QString& argument : std::as_const(arguments)) {
        QString out;
        bool fieldOnly = false;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            const QChar c = argument.at(i);
            // A "%" at the very end of an argument has no code after it and stays as it is.
            if (c != QLatin1Char('%') || i + 1 >= argument.size()) {
                out.append(c);
                continue;
            }
            const QChar code = argument.at(++i);
            if (code == QLatin1Char('%'))
                out.append(code);
            else if (argument.size() == 2)
                fieldOnly = true; // a whole argument that only stood for a file, address or icon
        }
        // "%u" alone disappears, and so does "%f%u", which ends up empty; "--to=%u" stays as
        // "--to=" and "100%%" becomes "100%".
        if (!fieldOnly && !(out.isEmpty() && !argument.isEmpty()))
            kept.append(out);
    }
    // Checked after the codes are gone, as an "Exec" made up of nothing but codes leaves no
    // program either.
    if (kept.isEmpty() || kept.first().isEmpty()) {
        command.error = QStringLiteral("The desktop's mail program has no command.");
        return command;
    }
    command.program = kept.takeFirst();
    command.arguments = kept;
    return command;
}

Command desktopMailProgram()
{
    QStringList texts;
    for (const QString& file : mimeappsFiles())
        texts.append(readText(file));
    const QString id = defaultHandler(texts, QStringLiteral("x-scheme-handler/mailto"));
    if (id.isEmpty())
        return {QString(), {}, QStringLiteral("No mail program is set on this desktop.")};
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    if (entry.isEmpty())
        return {QString(), {}, QStringLiteral("The desktop's mail program %1 is not installed.").arg(id)};
    Command command = commandOf(readText(entry));
    // Set even when commandOf() reported an error, so the caller can tell which entry was refused.
    command.entry = entry;
    return command;
}

} // namespace platform::MailReader
