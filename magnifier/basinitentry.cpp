/*
 * Reads and writes single INI values and converts between a window's place and its stored text
 * record. Each read or write loads the file anew through platform::IniFile, so the path kept by
 * iniPath is the only state held between calls. The record functions touch no file: a caller
 * fetches the text with GetIniEntry, passes it to restoredPosition, and later stores the result of
 * positionRecord with SetIniEntry.
 */
#include "magnifier/basinitentry.h"

#include "magnifier/zoommath.h"
#include "platform/core/folders.h"
#include "platform/core/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace basInitEntry {

namespace {

// The static is built at the first call, so it does not depend on the initialization order of
// other source files.
QString& cachedPath()
{
    static QString path;
    return path;
}

} // namespace

QString iniPath(const QString& iniFile)
{
    if (!iniFile.isEmpty())
        return iniFile;
    QString& cached = cachedPath();
    if (cached.isEmpty())
        cached = QDir(platform::Folders::suiteRoot()).filePath(QStringLiteral("Zoom.ini"));
    return cached;
}

QString GetIniEntry(const QString& section, const QString& key, const QString& defaultValue, const QString& iniFile)
{
    platform::IniFile ini;
    // A failed load and a missing key both end in the default, which is cut to MaxValueLength just
    // like a stored value.
    if (!ini.load(iniPath(iniFile)))
        return defaultValue.left(MaxValueLength);
    const std::optional<QString> value = ini.value(section, key);
    return (value ? *value : defaultValue).left(MaxValueLength);
}

int SetIniEntry(const QString& section, const QString& key, const QString& value, const QString& iniFile)
{
    const QString path = iniPath(iniFile);
    platform::IniFile ini;
    // Nothing is saved after a failed load, since saving then would write a file without the
    // entries that could not be read.
    if (!ini.load(path))
        return 0;
    if (!key.isEmpty() && !value.isEmpty()) {
        ini.setValue(section, key, value);
    } else {
        const bool changed = key.isEmpty() ? ini.removeSection(section) : ini.remove(section, key);
        if (!changed)
            return 1; // nothing to delete: the file stays as it is (or absent)
    }
    // The magnifier's own settings file: a link planted there is never written through.
    return ini.save(platform::FileWriter::OwnName(path)) ? 1 : 0;
}

QString positionRecord(const QString& stored, FormState state, const QRect& twips)
{
    QStringList fields(5);
    // With "10,20" stored, a maximized window gives "10,20,,,True"; with nothing stored, a
    // minimized one gives "-1,-1,-1,-1,False".
    if (state != FormState::Normal) {
        if (!stored.isEmpty()) {
            const QStringList read = stored.split(QLatin1Char(','));
            for (int i = 0; i < 5 && i < read.size(); ++i)
                fields[i] = read[i];
        } else {
            // restoredPosition answers a negative start or a size below 150 with the window's
            // current value, so -1 works in all four fields.
            for (int i = 0; i < 4; ++i)
                fields[i] = QStringLiteral("-1");
        }
        fields[4] = state == FormState::Maximized ? QStringLiteral("True") : QStringLiteral("False");
    } else {
        fields[0] = QString::number(twips.x());
        fields[1] = QString::number(twips.y());
        fields[2] = QString::number(twips.width());
        fields[3] = QString::number(twips.height());
        fields[4] = QStringLiteral("False");
    }
    return fields.join(QLatin1Char(','));
}

namespace {

// One axis: a size of 150 or more is cut to the screen, a smaller one keeps the
// current size; a negative start keeps the current start; then the start is
// pulled back so the far edge stays on the screen.
void fitAxis(int& start, int& length, int currentStart, int currentLength, int screen)
{
    // The length is settled first because the limit for the start depends on it. A start of 14000
    // with a length of 5805 on a screen of 15360 is pulled back to 9555.
    if (length >= 150) {
        if (screen < length)
            length = screen;
    } else {
        length = currentLength;
    }
    if (start < 0)
        start = currentStart;
    if (start > screen - length)
        start = screen - length;
}

} // namespace

std::optional<RestoredPosition> restoredPosition(const QString& record, const QRect& currentTwips,
                                                 bool currentlyMaximized, QSize screenTwips)
{
    int l = currentTwips.x();
    int t = currentTwips.y();
    int w = currentTwips.width();
    int h = currentTwips.height();
    bool maximized = currentlyMaximized;
    if (!record.isEmpty()) {
        QStringList fields = record.split(QLatin1Char(','));
        while (fields.size() < 5)
            fields.append(QString());
        int numbers[4] = {};
        for (int i = 0; i < 4; ++i) {
            // An empty size field reads as 0, which is below 150 and so keeps the current size.
            const std::optional<int> n = ZoomMath::toInt32(ZoomMath::leadingNumber(fields[i].trimmed()));
            if (!n)
                return std::nullopt;
            numbers[i] = *n;
        }
        l = numbers[0];
        t = numbers[1];
        w = numbers[2];
        h = numbers[3];
        maximized = fields[4].trimmed().toLower() == QLatin1String("true");
    }
    fitAxis(l, w, currentTwips.x(), currentTwips.width(), screenTwips.width());
    fitAxis(t, h, currentTwips.y(), currentTwips.height(), screenTwips.height());
    return RestoredPosition{QRect(l, t, w, h), maximized};
}

} // namespace basInitEntry
