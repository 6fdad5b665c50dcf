// libFuzzer target of Stylumen's style-sheet reader: any bytes must read without a
// crash, a sanitizer report or a hang, and reading what the writer wrote must give
// the same entries back.
#include "platform/core/textfile.h"
#include "stylesheet/stylesheetmodel.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const StyleSheetModel::ReadResult first = StyleSheetModel::parse(platform::TextFile::decode(input));

    StyleSheetModel model;
    for (const ClassEntry& e : first.entries)
        if (!model.addEntry(e.key, e.name, e.body))
            std::abort(); // the reader gives each key once
    const StyleSheetModel::ReadResult again = StyleSheetModel::parse(model.sheetText());
    if (again.entries.size() != first.entries.size() || !again.repeated.isEmpty())
        std::abort();
    for (qsizetype i = 0; i < first.entries.size(); ++i) {
        const ClassEntry& a = first.entries[i];
        const ClassEntry& b = again.entries[i];
        if (a.key != b.key || a.name != b.name || a.body != b.body)
            std::abort();
    }

    // Spreading and storing every rule stays within the table.
    PropertyFields fields;
    for (const ClassEntry& e : first.entries) {
        StyleSheetModel::ShowRule(e.body, fields);
        if (fields.size() != StyleSheetModel::PropertyCount)
            std::abort();
        model.ruleChanged = true;
        model.StoreRule(e.key, fields);
    }
    return 0;
}
