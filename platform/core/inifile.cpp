/*
 * Parses INI text into a list of sections, each holding its lines in file order, and writes that
 * list back as text. Loading reads and decodes the file and passes the text to the parser; lookups
 * and edits work on the list in memory, and nothing reaches the disk until saving joins it into
 * text again. Each parsed line keeps its raw spelling and line end beside the split key and value,
 * so an edit alters just the line it touches. Where a section or key occurs twice, lookups and
 * edits use the first one.
 */
#include "platform/core/inifile.h"

#include "platform/core/textfile.h"

#include <QFileInfo>

namespace platform {

// State is cleared before the existence check, so loading a missing file into a used object leaves
// it empty and in UTF-8 rather than holding the previous file's content.
bool IniFile::load(const QString& path, QString* error)
{
    sections_.clear();
    encoding_ = TextEncoding::Utf8;
    firstEol_.clear();
    if (!QFileInfo::exists(path))
        return true;
    QString text;
    if (!TextFile::read(path, text, error, TextFile::kSmallFileLimit, &encoding_))
        return false;
    parse(text);
    return true;
}

bool IniFile::save(const FileWriter::OwnName& path, QString* error) const
{
    const QString text = toText();
    // A value Windows-1252 cannot hold sends the file over to UTF-8 rather than lose it.
    std::optional<QByteArray> bytes = TextFile::encodeAs(text, encoding_);
    if (!bytes)
        bytes = text.toUtf8();
    return TextFile::writeBytes(path, *bytes, error);
}

// Replaces the sections and the remembered line end but leaves the encoding alone, since that is
// known to the caller that decoded the text.
void IniFile::parse(const QString& text)
{
    sections_.clear();
    firstEol_.clear();
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        const QString line = text.mid(at, end - at);
        QString eol;
        if (end < text.size()) {
            // CR LF counts as one line end of two characters; a lone CR or a lone LF ends a line
            // too.
            eol = text.mid(end, text[end] == QLatin1Char('\r') && end + 1 < text.size() && text[end + 1] == QLatin1Char('\n') ? 2 : 1);
            if (firstEol_.isEmpty())
                firstEol_ = eol;
        }
        at = end + eol.size();

        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            sections_.append(Section{trimmed.mid(1, trimmed.size() - 2).trimmed(), line, eol, {}});
            continue;
        }
        // Lines ahead of the first header need a section to hold them, so a nameless one is put in
        // front.
        if (sections_.isEmpty())
            sections_.append(Section{});
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const bool comment = trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
        // A line without a usable key, such as "=5", a comment or a blank, is stored with an empty
        // key, the mark by which the other methods pass over it.
        if (eq <= 0 || comment || line.left(eq).trimmed().isEmpty()) {
            sections_.last().lines.append(Line{QString(), QString(), line, eol});
            continue;
        }
        // Splits at the first "=", trimming the key but not the value: "a = b=c" gives the key "a"
        // and the value " b=c".
        sections_.last().lines.append(Line{line.left(eq).trimmed(), line.mid(eq + 1), line, eol});
    }
}

QString IniFile::newLineEnd() const
{
    return firstEol_.isEmpty() ? QStringLiteral("\r\n") : firstEol_;
}

QString IniFile::toText() const
{
    QString out;
    // A line read without a line end (the file's last) gains one when more follows.
    bool pendingEnd = false;
    // Holds back a missing line end until another line follows. With "x=1" as an unended last
    // line, adding a section writes "x=1", its end, a blank line and then the header, while an
    // untouched file still finishes without one.
    const auto put = [&](const QString& text, const QString& eol) {
        if (pendingEnd)
            out += newLineEnd();
        out += text;
        pendingEnd = eol.isEmpty();
        if (!pendingEnd)
            out += eol;
    };
    for (const Section& section : sections_) {
        if (!section.name.isEmpty() || &section != &sections_.first()) {
            if (!section.headerRaw.isEmpty())
                put(section.headerRaw, section.headerEol);
            else
                put(QLatin1Char('[') + section.name + QLatin1Char(']'), newLineEnd());
        }
        for (const Line& line : section.lines) {
            // An empty key, raw text and line end together mark the separator that setValue()
            // adds, which needs a line end of its own to show as a blank line.
            if (line.key.isEmpty() || !line.edited)
                put(line.raw, line.key.isEmpty() && line.raw.isEmpty() && line.eol.isEmpty() ? newLineEnd() : line.eol);
            else
                put(line.key + QLatin1Char('=') + line.value, line.eol.isEmpty() ? newLineEnd() : line.eol);
        }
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

// The pointer leads into sections_, so appending or removing a section may invalidate it.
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
        sections_.append(Section{section, QString(), QString(), {}});
        s = &sections_.last();
    }
    for (Line& line : s->lines) {
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) {
            // Setting the value a line already has leaves it unedited, so its spacing survives; a
            // real change rewrites " Size = 3" as "Size=4".
            if (line.value != value) {
                line.value = value;
                line.edited = true;
            }
            return;
        }
    }
    // New keys go after the last key of the section, before trailing blank lines.
    qsizetype at = s->lines.size();
    // For the lines "a=1", blank, the index steps back from 2 to 1 and the new key lands between
    // them; a trailing comment stops the walk.
    while (at > 0 && s->lines[at - 1].key.isEmpty() && s->lines[at - 1].raw.trimmed().isEmpty())
        --at;
    s->lines.insert(at, Line{key, value, QString(), QString(), true});
}

bool IniFile::remove(const QString& section, const QString& key)
{
    Section* s = find(section);
    if (!s)
        return false;
    // Takes out one line; a later duplicate of the key then becomes the one value() returns.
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
        // The nameless part is skipped, so an empty name removes nothing; a match goes with its
        // comments and blank lines.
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
