// The desktop's mimeapps.list as Scrivane reads and rewrites it: any bytes
// parse, come back unchanged, and taking and giving back the text types keeps
// every line that is no entry of those types, in order.
#include "notepad/commands/mimeappslist.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray kId = "velmora-scrivane.desktop";
const QByteArray kDefaults[] = {"text/plain", "text/x-log"};
const QByteArray kEdits[] = {"application/javascript", "text/vbscript", "text/x-ms-regedit"};

// The lines without their ends: LF, and any CRs before it (a last line without
// LF may gain one when a group is added after it).
QList<QByteArray> lines(const QByteArray& data)
{
    QList<QByteArray> out = data.split('\n');
    for (QByteArray& line : out) {
        while (line.endsWith('\r'))
            line.chop(1);
    }
    return out;
}

bool isOurType(const QByteArray& line)
{
    const int eq = line.indexOf('=');
    if (eq <= 0)
        return false;
    const QByteArray key = line.left(eq).trimmed();
    for (const QByteArray& t : kDefaults)
        if (key == t)
            return true;
    for (const QByteArray& t : kEdits)
        if (key == t)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    scrivane::MimeAppsList list = scrivane::MimeAppsList::parse(input);
    if (list.toBytes() != input)
        std::abort();

    for (const QByteArray& t : kDefaults)
        list.setDefault(t, kId);
    for (const QByteArray& t : kEdits)
        list.addAssociation(t, kId);
    for (const QByteArray& t : kDefaults)
        if (list.ids(scrivane::MimeAppsList::kDefaultGroup, t).value(0) != kId)
            std::abort();
    const QByteArray taken = list.toBytes();
    if (scrivane::MimeAppsList::parse(taken).toBytes() != taken)
        std::abort();

    for (const QByteArray& t : kDefaults)
        list.removeId(scrivane::MimeAppsList::kDefaultGroup, t, kId);
    for (const QByteArray& t : kEdits)
        list.removeId(scrivane::MimeAppsList::kAddedGroup, t, kId);
    const QList<QByteArray> after = lines(list.toBytes());

    // Every line of ours aside, the input's lines are all still there, in order.
    qsizetype at = 0;
    for (const QByteArray& line : lines(input)) {
        if (isOurType(line))
            continue;
        while (at < after.size() && after.at(at) != line)
            ++at;
        if (at == after.size())
            std::abort();
        ++at;
    }
    return 0;
}
