#include "stylesheet/stylesheetmodel.h"

#include <QSet>

QString trimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

namespace {

// `text` cut at each `separator` outside parentheses, quoted strings and
// comments. A ";" inside url(data:...;base64,...), a string or a comment belongs
// to its declaration, so that storing a rule neither cuts such a value in two
// nor leaves a comment open; a "," inside :not(a, b) or [title="a,b"] belongs to
// its selector, so that reading a sheet does not break such a rule in two.
QStringList splitOutside(const QString& text, QChar separator)
{
    QStringList out;
    qsizetype start = 0;
    int depth = 0;
    QChar quote;
    bool comment = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (comment) {
            if (c == QLatin1Char('*') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
                comment = false;
                ++i;
            }
        } else if (!quote.isNull()) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            comment = true;
            ++i;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (depth > 0)
                --depth;
        } else if (c == separator && depth == 0) {
            out.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    out.append(text.mid(start));
    return out;
}

// The rule texts of a sheet, each without its closing "}": a rule ends at the
// "}" that closes every brace opened since the last rule ended, so a block such
// as @media keeps the rules inside it. Text whose braces never close again is
// cut at every "}" from the last rule on. Quotes and comments are not looked
// into: a quote left open in one rule would otherwise swallow the rules after it
// once the sheet is written back.
QStringList ruleChunks(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('{')) {
            ++depth;
        } else if (text[i] == QLatin1Char('}')) {
            if (depth > 0)
                --depth;
            if (depth == 0) {
                out.append(text.mid(start, i - start));
                start = i + 1;
            }
        }
    }
    const QString rest = text.mid(start);
    if (depth > 0)
        out.append(rest.split(QLatin1Char('}')));
    else
        out.append(rest);
    return out;
}

} // namespace

const QStringList& StyleSheetModel::propertyNames()
{
    static const QStringList names = {
        "font-family", "color", "font-style", "font-weight", "font-variant", "font-size", "text-decoration",
        "text-transform", "text-align", "vertical-align", "background-color", "background-image",
        "background-repeat", "background-attachment", "background-position", "background", "margin-top",
        "margin-right", "margin-bottom", "margin-left", "margin", "padding-top", "padding-right", "padding-bottom",
        "padding-left", "padding", "border-top-color", "border-right-color", "border-bottom-color",
        "border-left-color", "border-color", "border-top-width", "border-right-width", "border-bottom-width",
        "border-left-width", "border-width", "border-top-style", "border-right-style", "border-bottom-style",
        "border-left-style", "border-style", "border-top", "border-right", "border-bottom", "border-left", "border",
        "clip", "height", "left", "overflow", "position", "top", "visibility", "width", "z-index", "float", "clear",
        "display", "line-style-type", "line-style-image", "line-style-position", "line-style",
    };
    return names;
}

QString StyleSheetModel::fieldKey(const QString& property)
{
    QString key = property;
    key.remove(QLatin1Char('-'));
    return key.toLower();
}

int StyleSheetModel::propertyIndex(const QString& property)
{
    static const QHash<QString, int> byKey = [] {
        QHash<QString, int> map;
        const QStringList& names = propertyNames();
        for (int i = 0; i < names.size(); ++i)
            map.insert(fieldKey(names[i]), i);
        return map;
    }();
    return byKey.value(fieldKey(property), -1);
}

QString StyleSheetModel::fieldName(int index)
{
    QString name = QStringLiteral("c");
    for (const QString& part : propertyNames().value(index).split(QLatin1Char('-'), Qt::SkipEmptyParts))
        name += part.left(1).toUpper() + part.mid(1);
    return name;
}

const ClassEntry* StyleSheetModel::entry(const QString& key) const
{
    const int i = indexOf(key);
    return i < 0 ? nullptr : &entries_[i];
}

bool StyleSheetModel::addEntry(const QString& key, const QString& name, const QString& body)
{
    if (index_.contains(key))
        return false;
    index_.insert(key, static_cast<int>(entries_.size()));
    entries_.append(ClassEntry{key, name, body});
    return true;
}

bool StyleSheetModel::removeEntry(const QString& key)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    entries_.removeAt(i);
    reindex();
    return true;
}

bool StyleSheetModel::renameEntry(const QString& key, const QString& name)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    if (name == key && entries_[i].name == name)
        return true;
    if (name != key && index_.contains(name))
        return false;
    index_.remove(key);
    entries_[i].key = name;
    entries_[i].name = name;
    index_.insert(name, i);
    return true;
}

void StyleSheetModel::clearEntries()
{
    entries_.clear();
    index_.clear();
}

void StyleSheetModel::reindex()
{
    index_.clear();
    for (int i = 0; i < entries_.size(); ++i)
        index_.insert(entries_[i].key, i);
}

StyleSheetModel::ReadResult StyleSheetModel::parse(const QString& text)
{
    ReadResult result;
    QSet<QString> seen;
    QString joined = text;
    joined.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    const auto add = [&](const QString& selector, const QString& body) {
        const QString key = trimBlanks(selector);
        if (seen.contains(key)) {
            result.repeated.append(key);
            return;
        }
        seen.insert(key);
        result.entries.append(ClassEntry{key, key, body});
    };
    for (const QString& raw : ruleChunks(joined)) {
        const QString chunk = trimBlanks(raw);
        if (chunk.isEmpty())
            continue;
        QString selector = chunk;
        QString body;
        if (const qsizetype brace = chunk.indexOf(QLatin1Char('{')); brace >= 0) {
            selector = chunk.left(brace);
            body = chunk.mid(brace + 1);
        }
        // A CR and an LF that only TABs kept apart meet once the TABs go; they
        // become a blank as well, so that what the writer writes reads back the same.
        selector.remove(QLatin1Char('\t'));
        selector.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        body.remove(QLatin1Char('\t'));
        body.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        body = trimBlanks(body);
        // An at-rule's commas ("@media screen, print") are part of its one condition.
        if (!selector.contains(QLatin1Char(',')) || trimBlanks(selector).startsWith(QLatin1Char('@'))) {
            add(selector, body);
        } else {
            for (const QString& piece : splitOutside(selector, QLatin1Char(',')))
                add(piece, body);
        }
    }
    return result;
}

StyleSheetModel::ReadResult StyleSheetModel::LoadStylesheet(const QString& path, PropertyFields& fields)
{
    QString text;
    QString error;
    platform::TextEncoding read = platform::TextEncoding::Utf8;
    if (!platform::TextFile::read(path, text, &error, platform::TextFile::kSmallFileLimit, &read)) {
        ReadResult failed;
        failed.read = false;
        failed.error = error;
        return failed;
    }
    clearEntries();
    encoding = read;
    const ReadResult result = parse(text);
    entries_ = result.entries;
    reindex();
    if (!entries_.isEmpty())
        currentKey = entries_.first().key;
    Mfilename = path;
    if (!entries_.isEmpty())
        ShowRule(entries_.first().body, fields);
    return result;
}

QString StyleSheetModel::sheetText() const
{
    QString out;
    for (const ClassEntry& e : entries_) {
        out += e.name + QStringLiteral("\r\n\t{\r\n\t\t") + e.body + QStringLiteral("\r\n\t}\r\n");
    }
    out += QStringLiteral("\r\n");
    return out;
}

bool StyleSheetModel::encodingHoldsText() const
{
    return platform::TextFile::encodeAs(sheetText(), encoding).has_value();
}

bool StyleSheetModel::writeTo(const QString& path, QString* error)
{
    const std::optional<QByteArray> bytes = platform::TextFile::encodeAs(sheetText(), encoding);
    if (!bytes) {
        if (error)
            *error = QStringLiteral("The style sheet holds characters that its file's encoding cannot hold.");
        return false;
    }
    if (!platform::TextFile::writeBytes(path, *bytes, error))
        return false;
    ruleChanged = false;
    fileChanged = false;
    return true;
}

void StyleSheetModel::ClearProperties(PropertyFields& fields)
{
    for (const QString& name : propertyNames())
        fields.insert(fieldKey(name), QString());
}

void StyleSheetModel::ShowRule(const QString& body, PropertyFields& fields)
{
    ClearProperties(fields);
    for (const QString& declaration : splitOutside(body, QLatin1Char(';'))) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const int index = propertyIndex(trimBlanks(declaration.left(colon)));
        const QString value = trimBlanks(declaration.mid(colon + 1));
        if (index >= 0 && !value.isEmpty())
            fields.insert(fieldKey(propertyNames()[index]), value);
    }
}

void StyleSheetModel::StoreRule(const QString& key, const PropertyFields& fields)
{
    if (!ruleChanged)
        return;
    const int i = indexOf(key);
    if (i >= 0) {
        const QStringList declarations = splitOutside(entries_[i].body, QLatin1Char(';'));
        QSet<int> declared;
        for (const QString& declaration : declarations) {
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            if (colon >= 0)
                if (const int index = propertyIndex(trimBlanks(declaration.left(colon))); index >= 0)
                    declared.insert(index);
        }
        const auto field = [&fields](int index) { return fields.value(fieldKey(propertyNames()[index])); };
        QString body;
        for (int index = 0; index < PropertyCount; ++index) {
            if (!declared.contains(index) && !trimBlanks(field(index)).isEmpty())
                body += propertyNames()[index] + QStringLiteral(": ") + field(index) + QStringLiteral("; ");
        }
        for (const QString& declaration : declarations) {
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            const QString name = trimBlanks(declaration.left(colon));
            const int index = propertyIndex(name);
            if (index < 0) {
                // A property without a field keeps its declaration as it was.
                body += trimBlanks(declaration) + QStringLiteral("; ");
            } else if (!trimBlanks(field(index)).isEmpty()) {
                body += name.toLower() + QStringLiteral(": ") + field(index) + QStringLiteral("; ");
            }
        }
        entries_[i].body = body;
    }
    fileChanged = true;
    ruleChanged = false;
}
