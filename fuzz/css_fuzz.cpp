// libFuzzer target of Stylumen's style-sheet reader and rule editing: any bytes
// must read without a crash, a sanitizer report or a hang, into names that are
// trimmed and on one line; reading what the writer wrote must give the same
// entries and closing comments back; showing and storing every class
// without an edit, then writing and reading again, must leave every rule with its
// own declarations (and every block of rules as it was); and text typed into the
// fields of some classes must leave the others as they were.
#include "platform/core/textfile.h"
#include "stylesheet/stylesheetmodel.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

// The declarations a store keeps: one whose property has a field and whose value
// is empty is dropped with its empty field.
QList<StyleSheetModel::Declaration> kept(const QString& body)
{
    QList<StyleSheetModel::Declaration> out;
    for (const StyleSheetModel::Declaration& d : StyleSheetModel::declarations(body))
        if (!(d.second.isEmpty() && StyleSheetModel::propertyIndex(d.first) >= 0))
            out.append(d);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const StyleSheetModel::ReadResult first = StyleSheetModel::parse(platform::TextFile::decode(input));

    StyleSheetModel model;
    for (const ClassEntry& e : first.entries) {
        if (!model.addEntry(e.key, e.name, e.body, e.group))
            std::abort(); // the reader gives each key once
        // Names are read trimmed and on one line, and never hold a TAB (keys of repeated names do).
        if (trimBlanks(e.name) != e.name)
            std::abort();
        for (const char c : {'\n', '\r', '\t', '\f'})
            if (e.name.contains(QLatin1Char(c)))
                std::abort();
    }
    model.trailer = first.trailer;
    const StyleSheetModel::ReadResult again = StyleSheetModel::parse(model.sheetText());
    if (again.entries.size() != first.entries.size() || again.trailer != first.trailer)
        std::abort();
    for (qsizetype i = 0; i < first.entries.size(); ++i) {
        const ClassEntry& a = first.entries[i];
        const ClassEntry& b = again.entries[i];
        if (a.key != b.key || a.name != b.name || a.body != b.body)
            std::abort();
    }

    // Every class spread over the fields and stored back without an edit.
    PropertyFields fields;
    for (const ClassEntry& e : first.entries) {
        StyleSheetModel::ShowRule(e.body, fields);
        if (fields.size() != StyleSheetModel::PropertyCount)
            std::abort();
        model.ruleChanged = true;
        model.StoreRule(e.key, fields);
    }
    const StyleSheetModel::ReadResult edited = StyleSheetModel::parse(model.sheetText());
    if (edited.entries.size() != first.entries.size() || edited.trailer != first.trailer)
        std::abort();
    for (qsizetype i = 0; i < first.entries.size(); ++i) {
        const ClassEntry& a = first.entries[i];
        const ClassEntry& b = edited.entries[i];
        if (a.name != b.name)
            std::abort();
        if (StyleSheetModel::holdsRules(a.body) ? a.body != b.body : kept(a.body) != kept(b.body))
            std::abort();
    }

    // Text typed into a field of every other class (here a piece of the input)
    // may change that class only: the classes between keep their declarations.
    const QString typed = platform::TextFile::decode(input.left(64));
    StyleSheetModel typing;
    for (const ClassEntry& e : first.entries)
        typing.addEntry(e.key, e.name, e.body, e.group);
    for (qsizetype i = 1; i < first.entries.size(); i += 2) {
        StyleSheetModel::ShowRule(first.entries[i].body, fields);
        fields.insert(QStringLiteral("fontsize"), typed);
        typing.ruleChanged = true;
        typing.StoreRule(first.entries[i].key, fields);
    }
    const StyleSheetModel::ReadResult typedBack = StyleSheetModel::parse(typing.sheetText());
    if (typedBack.entries.size() != first.entries.size())
        std::abort();
    for (qsizetype i = 0; i < first.entries.size(); i += 2) {
        const ClassEntry& a = first.entries[i];
        const ClassEntry& b = typedBack.entries[i];
        if (a.name != b.name)
            std::abort();
        if (StyleSheetModel::holdsRules(a.body) ? a.body != b.body : kept(a.body) != kept(b.body))
            std::abort();
    }
    return 0;
}
