#include "codeview/macrofiles.h"

#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace codeview::MacroFiles {

std::optional<int> slotFromFileName(const QString& name)
{
    if (!name.endsWith(QLatin1String("dem"), Qt::CaseSensitive))
        return std::nullopt;
    const QString number = name.section(QLatin1Char('.'), 0, 0);
    if (number.isEmpty() || number.size() > 9)
        return std::nullopt;
    for (const QChar c : number) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int slot = number.toInt();
    if (slot >= kSlotCount)
        return std::nullopt;
    return slot;
}

QString pathFor(const QString& folder, int slot)
{
    return QDir(folder).filePath(QString::number(slot) + QLatin1String(".dem"));
}

std::optional<QByteArray> readMacroFile(const QString& path)
{
    QFile file;
    if (!platform::TextFile::openRegularFile(path, file) || file.size() > kMaxFileBytes)
        return std::nullopt;
    // Read one byte more than allowed, so a file that grew since the size check
    // is still refused rather than cut.
    QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    bytes.append('\0');
    return bytes;
}

bool writeMacroFile(const QString& path, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    // A file of the program's own in its Debug folder: never written through a link or
    // into another file planted under its name, nor into a folder made for it.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return false;
    return platform::FileWriter::save(platform::FileWriter::OwnName(path), bytes).ok();
}

void loadMacros(const QString& folder, const std::function<void(int, const QByteArray&)>& setSlot)
{
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& info : files) {
        const std::optional<int> slot = slotFromFileName(info.fileName());
        if (!slot)
            continue;
        const std::optional<QByteArray> data = readMacroFile(info.filePath());
        if (data)
            setSlot(*slot, *data);
    }
}

void saveMacros(const QString& folder, const std::function<QByteArray(int)>& slotData)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const QByteArray data = slotData(slot);
        if (!data.isEmpty()) {
            QDir().mkpath(folder);
            writeMacroFile(pathFor(folder, slot), data);
        }
    }
}

} // namespace codeview::MacroFiles
