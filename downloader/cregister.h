#pragma once

#include <QString>

#include <optional>

// The downloader's machine-wide settings. A key path such as
// "\Software\Quarn Download\Settings" names the file "Quarn Download.ini" of the
// machine-wide settings folder and its section "Settings". The folder is passed
// in, so tests never touch the real one.
class CRegister {
public:
    static constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002u;

    // The machine-wide folder of the platform.
    CRegister();
    explicit CRegister(QString folder);

    // The stored text, or `fallback` when it is missing or empty.
    [[nodiscard]] QString REGGetSetting(quint32 hive, const QString& section, const QString& key,
                                        const QString& fallback) const;
    bool REGSaveSetting(quint32 hive, const QString& section, const QString& key, const QString& value) const;
    // Deletes the value, or the whole section when `key` is empty.
    bool REGDeleteSetting(quint32 hive, const QString& section, const QString& key) const;

    // At most one backslash goes at each end.
    [[nodiscard]] static QString TrimKeyPath(const QString& path);

    [[nodiscard]] QString folder() const { return folder_; }

private:
    struct Place {
        QString app;
        QString section;
        bool valid = false;
    };
    [[nodiscard]] static Place placeOf(const QString& keyPath);

    QString folder_;
};

// The downloader's own settings, read where they take effect.
namespace DownloaderSettings {
inline const QString kSection = QStringLiteral("\\Software\\Quarn Download\\Settings");
[[nodiscard]] QString read(const CRegister& reg, const QString& key, const QString& fallback);
bool write(const CRegister& reg, const QString& key, const QString& value);
// The folder downloads are saved in: the stored "SavePath", else the user's own
// download folder (never the programs' folder, which no program writes).
[[nodiscard]] QString savePath(const CRegister& reg);
// The leading whole number of a text as the old numeric conversion reads it; nothing when none.
[[nodiscard]] std::optional<double> number(const QString& text);
} // namespace DownloaderSettings
