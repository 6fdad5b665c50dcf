#pragma once

#include "platform/core/textfile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// An INI file held in memory: sections of "key=value" lines, names matched
// without regard to case, order and spelling kept as first written. Every line
// that is not changed is written back exactly as it was read (spacing, line end,
// comments), in the encoding the file was read in; new lines take the file's
// first line end (CR LF in a new file). Values are raw text between "=" and the
// line end.
class IniFile {
public:
    IniFile() = default;

    // A missing file reads as empty (true); false only when it exists and cannot be read.
    bool load(const QString& path, QString* error = nullptr);
    // Whole or nothing: a failed save leaves the old file as it was. A settings file is
    // the suite's own name: a link planted there is never written through.
    bool save(const FileWriter::OwnName& path, QString* error = nullptr) const;

    void parse(const QString& text);
    [[nodiscard]] QString toText() const;

    // The encoding `load` found (UTF-8 for a new file). When a value cannot be
    // held by it (a character Windows-1252 lacks) the file is saved as UTF-8.
    [[nodiscard]] TextEncoding encoding() const { return encoding_; }
    void setEncoding(TextEncoding encoding) { encoding_ = encoding; }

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
        QString raw;   // the line as read; empty once the line has been changed or when new
        QString eol;   // the line end as read; empty for a last line without one, or a new line
        bool edited = false;
    };
    struct Section {
        QString name;
        QString headerRaw; // the header line as read (empty: write "[name]")
        QString headerEol;
        QList<Line> lines;
    };
    [[nodiscard]] QString newLineEnd() const;
    [[nodiscard]] const Section* find(const QString& name) const;
    [[nodiscard]] Section* find(const QString& name);

    QList<Section> sections_; // the first may be the nameless part before any header
    TextEncoding encoding_ = TextEncoding::Utf8;
    QString firstEol_;
};

} // namespace platform
