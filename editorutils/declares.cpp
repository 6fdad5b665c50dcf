/*
 * Small helpers for paths, titles, colours, registry text and list files, many of them handing
 * straight on to the platform layer. The path helpers split at "/" alone. SaveComboToFile and
 * LoadComboFromFile are a pair: one writes a list as CR LF lines, the other appends a file's lines
 * to a list, and ListRules decides how each treats short items and failures.
 */
#include "editorutils/declares.h"

#include "platform/core/colortext.h"
#include "platform/core/internetshortcut.h"
#include "platform/widgets/messagebox.h"
#include "platform/core/pathtext.h"
#include "platform/core/registrytext.h"
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"
#include "platform/widgets/windowplacement.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace Declares {

namespace {

// Items with an index above this are not kept in a list file.
constexpr int kLastListIndex = 20;

QString titleOr(const QString& title)
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

} // namespace

QString FileNameOf(const QString& path)
{
    // Without a "/" the index is -1, so the whole path is returned. For "a/b.htm" it is 1, giving
    // "b.htm" here and "a/" from FolderOf; the two parts always join back to the path.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString FolderOf(const QString& path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString ChangeExtension(const QString& path, const QString& extension)
{
    return platform::PathText::changeExtension(path, extension);
}

QString AddBackslash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString StripQuotes(const QString& text)
{
    return platform::PathText::stripQuotes(text);
}

QString LongPathName(const QString& path)
{
    return platform::PathText::longPathName(path);
}

// The order matters, since an earlier step can form a word that a later one removes: "ht/tp" loses
// its slash, becomes "http" and then vanishes. "a/b.c=1" ends as "ab c1".
QString UrlToTitle(const QString& text)
{
    // Applied in this order, each to the result of the one before.
    static const std::pair<QString, QString> replacements[] = {
        {QStringLiteral("\\"), QStringLiteral(" ")}, {QStringLiteral("/"), QString()},
        {QStringLiteral(":"), QStringLiteral(" ")},  {QStringLiteral("."), QStringLiteral(" ")},
        {QStringLiteral(","), QString()},            {QStringLiteral("http"), QString()},
        {QStringLiteral("www"), QString()},          {QStringLiteral("="), QString()},
        {QStringLiteral("%"), QStringLiteral(" ")},
    };
    QString title = text;
    for (const auto& [find, with] : replacements)
        title.replace(find, with, Qt::CaseSensitive);
    return title;
}

QString ColorToHtml(std::int32_t colour)
{
    return platform::ColorText::colorToHtml(colour);
}

std::int32_t HexToLong(const QString& hex)
{
    return platform::ColorText::hexToLong(hex);
}

std::int32_t HtmlToColor(const QString& text)
{
    return platform::ColorText::htmlToColor(text);
}

QString RegReadString(const platform::RegistryStore& store, platform::RegRoot root, const QString& subKey,
                      const QString& valueName, const QString& fallback)
{
    return platform::readRegistryString(store, root, subKey, valueName, fallback);
}

void MakeTopmost(QWidget* window)
{
    platform::setTopmost(window, true);
}

void SaveComboToFile(QComboBox* combo, const QString& path, ListRules rules)
{
    if (!combo)
        return;
    // Under the HTML editor's rules "ab" is skipped and "abc" is kept; otherwise just empty items
    // are skipped.
    const int minimumLength = rules == ListRules::HtmlEditor ? 3 : 1;
    QStringList lines;
    // The limit is on the index, not on the lines written: of 30 items the first 21 are looked at,
    // and short ones among them are not made up for by later items.
    const int count = std::min(combo->count(), kLastListIndex + 1);
    for (int i = 0; i < count; ++i) {
        const QString item = combo->itemText(i);
        if (item.size() >= minimumLength)
            lines.append(item);
    }
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    // The list is a file of the program's own: never written through a link or into
    // another file planted under its name.
    const bool written = platform::FileWriter::save(platform::FileWriter::OwnName(path), text.toUtf8()).ok();
    // Clearing drops the skipped items as well. Under the source editor's rules a failed write
    // leaves the list as it was.
    if (written || rules == ListRules::HtmlEditor)
        combo->clear();
}

void LoadComboFromFile(QComboBox* combo, const QString& path, ListRules rules, const QString& title,
                       QWidget* parent)
{
    // A missing file is sorted out here, so that it does not reach the error message below.
    if (!combo || !QFileInfo::exists(path))
        return;
    QStringList lines;
    QString error;
    // A failed read returns before anything is added, leaving the list unchanged.
    if (!platform::TextFile::readLines(path, lines, &error)) {
        if (rules == ListRules::HtmlEditor)
            platform::showMessage(parent, titleOr(title), error, platform::MsgButtons::Ok);
        return;
    }
    // Items already in the list stay, so loading the same file twice gives each line twice.
    combo->addItems(lines);
}

QString ReadUrlFromShortcut(const QString& path, const QString& title, QWidget* parent)
{
    const platform::InternetShortcut::ReadResult shortcut = platform::InternetShortcut::read(path);
    if (!shortcut.readable)
        platform::showMessage(parent, titleOr(title), shortcut.error, platform::MsgButtons::Ok);
    return shortcut.address;
}

QString ReadUrlFromShortcutBytes(const QByteArray& bytes)
{
    return platform::InternetShortcut::addressFromBytes(bytes);
}

} // namespace Declares
