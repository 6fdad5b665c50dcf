#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// An INI file held in memory: sections of "key=value" lines, names matched
// without regard to case, order and spelling kept as first written, comments
// and blank lines outside the edited keys kept too. Values are raw text
// between "=" and the line end.
class IniFile {
public:
    IniFile() = default;

    // A missing file reads as empty (true); false only when it exists and cannot be read.
    bool load(const QString& path, QString* error = nullptr);
    // Whole or nothing: a failed save leaves the old file as it was.
    bool save(const QString& path, QString* error = nullptr) const;

    void parse(const QString& text);
    [[nodiscard]] QString toText() const; // CR LF line ends

    [[nodiscard]] std::optional<QString> value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    bool remove(const QString& section, const QString& key);
    bool removeSection(const QString& section);
    [[nodiscard]] QStringList sections() const;
    [[nodiscard]] QStringList keys(const QString& section) const;

private:
    struct Line {
        QString key; // empty: a comment or blank line kept as `raw`
        QString value;
        QString raw;
    };
    struct Section {
        QString name;
        QList<Line> lines;
    };
    [[nodiscard]] const Section* find(const QString& name) const;
    [[nodiscard]] Section* find(const QString& name);

    QList<Section> sections_; // the first may be the nameless part before any header
};

} // namespace platform
