#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The per-user settings store: one INI file per application name in `folder`
// ("Velmora" -> Velmora.ini; a backslash in the name makes a sub-folder).
// Section = INI group, key = INI key, keys matched without regard to case.
// Values are text; Booleans are written "True"/"False". Every call sees the file
// as it is on disk (a parsed copy is kept per file until the file changes) and
// every change is written through at once, so several programs share one store
// safely. Writing a value leaves every other line of the file as it was, in the
// file's own encoding. A settings file larger than TextFile::kSmallFileLimit is
// not read (its values take their fallbacks) and not written.
class SettingsStore {
public:
    explicit SettingsStore(QString folder);

    // The store of the current user, and the machine-wide one.
    [[nodiscard]] static SettingsStore user();
    [[nodiscard]] static SettingsStore machine();

    [[nodiscard]] QString folder() const { return folder_; }
    [[nodiscard]] QString filePath(const QString& app) const;

    [[nodiscard]] QString value(const QString& app, const QString& section, const QString& key,
                                const QString& fallback = QString()) const;
    void setValue(const QString& app, const QString& section, const QString& key, const QString& value);

    // "True"/"False" (any case); a number counts as true when not 0; anything else is `fallback`.
    [[nodiscard]] bool boolValue(const QString& app, const QString& section, const QString& key,
                                 bool fallback) const;
    void setBool(const QString& app, const QString& section, const QString& key, bool value);

    // A whole number, or `fallback` when the stored text is not one.
    [[nodiscard]] int intValue(const QString& app, const QString& section, const QString& key,
                               int fallback) const;
    void setInt(const QString& app, const QString& section, const QString& key, int value);

    [[nodiscard]] bool contains(const QString& app, const QString& section, const QString& key) const;
    [[nodiscard]] QStringList keys(const QString& app, const QString& section) const;
    void remove(const QString& app, const QString& section, const QString& key);
    void removeSection(const QString& app, const QString& section);

private:
    QString folder_;
};

[[nodiscard]] QString boolText(bool value); // "True" / "False"

} // namespace platform
