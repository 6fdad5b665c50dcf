#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform {

// The registry values the programs read. Here there is no system registry:
// the store holds the values the suite needs with Linux defaults
// (the shell folders lie below the suite root).
enum class RegType : int { None = 0, Sz = 1, ExpandSz = 2, Binary = 3, Dword = 4 };

enum class RegRoot : std::uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
};

struct RegValue {
    RegType type = RegType::None;
    QByteArray data; // raw bytes as stored; text values are UTF-8 and may hold NULs
};

inline constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class RegistryStore {
public:
    // Fills the defaults: Shell Folders "Favorites" = <suiteRoot>/Favorites,
    // "History" = <suiteRoot>/History, "Personal" = the user's home folder.
    explicit RegistryStore(const QString& suiteRoot);

    // Sub key and value names are matched without regard to case, as the registry does.
    void setValue(RegRoot root, const QString& subKey, const QString& name, RegValue value);
    void removeValue(RegRoot root, const QString& subKey, const QString& name);
    [[nodiscard]] bool hasKey(RegRoot root, const QString& subKey) const;
    [[nodiscard]] std::optional<RegValue> value(RegRoot root, const QString& subKey,
                                                const QString& name) const;

private:
    [[nodiscard]] static QString keyPath(RegRoot root, const QString& subKey);
    QHash<QString, QHash<QString, RegValue>> keys_; // lower-case key path -> lower-case name -> value
};

} // namespace platform
