#include "platform/core/inifile.h"

#include "platform/core/textfile.h"

#include <QFileInfo>

namespace platform {

bool IniFile::load(const QString& path, QString* error)
{
    sections_.clear();
    if (!QFileInfo::exists(path))
        return true;
    QString text;
    if (!TextFile::read(path, text, error))
        return false;
    parse(text);
    return true;
}

bool IniFile::save(const QString& path, QString* error) const
{
    return TextFile::write(path, toText(), LineEnds::AsIs, error);
}

void IniFile::parse(const QString& text)
{
    sections_.clear();
    const QStringList lines = TextFile::convertLineEnds(text, LineEnds::Lf).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the final line end
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            sections_.append(Section{trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
            continue;
        }
        if (sections_.isEmpty())
            sections_.append(Section{});
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const bool comment = trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
        if (eq <= 0 || comment || line.left(eq).trimmed().isEmpty()) {
            sections_.last().lines.append(Line{QString(), QString(), line});
            continue;
        }
        sections_.last().lines.append(Line{line.left(eq).trimmed(), line.mid(eq + 1), QString()});
    }
}

QString IniFile::toText() const
{
    QString out;
    for (const Section& section : sections_) {
        if (!section.name.isEmpty() || &section != &sections_.first())
            out += QLatin1Char('[') + section.name + QStringLiteral("]\r\n");
        for (const Line& line : section.lines)
            out += (line.key.isEmpty() ? line.raw : line.key + QLatin1Char('=') + line.value) + QStringLiteral("\r\n");
    }
    return out;
}

const IniFile::Section* IniFile::find(const QString& name) const
{
    for (const Section& s : sections_)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

IniFile::Section* IniFile::find(const QString& name)
{
    return const_cast<Section*>(std::as_const(*this).find(name));
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    if (const Section* s = find(section))
        for (const Line& line : s->lines)
            if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0)
                return line.value;
    return std::nullopt;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    Section* s = find(section);
    if (!s) {
        // Keep a blank line between sections for people reading the file.
        if (!sections_.isEmpty()) {
            const QList<Line>& last = sections_.last().lines;
            const bool endsBlank = !last.isEmpty() && last.last().key.isEmpty() && last.last().raw.trimmed().isEmpty();
            if (!endsBlank)
                sections_.last().lines.append(Line{});
        }
        sections_.append(Section{section, {}});
        s = &sections_.last();
    }
    for (Line& line : s->lines) {
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) {
            line.value = value;
            return;
        }
    }
    // New keys go after the last key of the section, before trailing blank lines.
    qsizetype at = s->lines.size();
    while (at > 0 && s->lines[at - 1].key.isEmpty() && s->lines[at - 1].raw.trimmed().isEmpty())
        --at;
    s->lines.insert(at, Line{key, value, QString()});
}

bool IniFile::remove(const QString& section, const QString& key)
{
    Section* s = find(section);
    if (!s)
        return false;
    for (qsizetype i = 0; i < s->lines.size(); ++i) {
        if (!s->lines[i].key.isEmpty() && s->lines[i].key.compare(key, Qt::CaseInsensitive) == 0) {
            s->lines.removeAt(i);
            return true;
        }
    }
    return false;
}

bool IniFile::removeSection(const QString& section)
{
    for (qsizetype i = 0; i < sections_.size(); ++i) {
        if (!sections_[i].name.isEmpty() && sections_[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            sections_.removeAt(i);
            return true;
        }
    }
    return false;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section& s : sections_)
        if (!s.name.isEmpty())
            names.append(s.name);
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = find(section))
        for (const Line& line : s->lines)
            if (!line.key.isEmpty())
                names.append(line.key);
    return names;
}

} // namespace platform
