/*
 * Converts language records between bytes and LanguageFileRecord, and registers the ones found in
 * a folder. LoadLanguages picks files by name and hands each to LoadLanguageFile, which opens it,
 * decodes it with read, registers the language and then reports the name for the menu. The field
 * order in read and write is the file format itself, so the two must change together.
 */
#include "platform/codeedit/languagefile.h"

#include "platform/codeedit/editorglobals.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>

namespace platform::LanguageFile {
namespace {

// A cursor over bytes it only refers to, so the array must outlive the reader. A failed call may
// already have moved past a count, so reading cannot resume after false.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}
    bool text(QString& out)
    {
        quint32 n = 0;
        // The count is checked against the bytes left because mid would quietly return a shorter
        // piece: 03 00 41 42 fails, since 3 is more than 2. A count of zero is valid.
        if (!u16(n) || n > static_cast<quint32>(bytes_.size() - pos_))
            return false;
        out = TextFile::decode(bytes_.mid(pos_, n));
        pos_ += n;
        return true;
    }
    bool integer(int& out)
    {
        quint32 n = 0;
        if (!u16(n))
            return false;
        // Narrowing to 16 bits first brings back the sign: FF FF is read as 65535 and becomes -1.
        out = static_cast<qint16>(static_cast<quint16>(n));
        return true;
    }

private:
    bool u16(quint32& v)
    {
        if (bytes_.size() - pos_ < 2)
            return false;
        // Low byte first, so E8 03 gives 1000. Without the unsigned casts, a byte from 80 up could
        // be sign-extended where char is signed and spoil the high bits.
        v = static_cast<unsigned char>(bytes_[pos_]) | (static_cast<unsigned char>(bytes_[pos_ + 1]) << 8);
        pos_ += 2;
        return true;
    }
    const QByteArray& bytes_;
    qsizetype pos_ = 0;
};

void putText(QByteArray& out, const QString& text)
{
    // Windows-1252 where it holds the text (the files' own code page), else UTF-8.
    QByteArray bytes = TextFile::toWindows1252(text).value_or(text.toUtf8());
    // The count has 16 bits, so longer text is cut to 65535 bytes to keep the count and the bytes
    // that follow in agreement.
    if (bytes.size() > 0xFFFF)
        bytes.truncate(0xFFFF);
    out += static_cast<char>(bytes.size() & 0xFF);
    out += static_cast<char>((bytes.size() >> 8) & 0xFF);
    out += bytes;
}

// Keeps the low 16 bits, so -32768 to 32767 survive a write and read, while 70000 comes back as
// 4464.
void putInt(QByteArray& out, int v)
{
    const auto u = static_cast<quint16>(static_cast<qint16>(v));
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
}

} // namespace

std::optional<LanguageFileRecord> read(const QByteArray& bytes)
{
    Reader in(bytes);
    LanguageFileRecord r;
    CodeMaxLanguage& l = r.language;
    int style = 0;
    int caseSensitive = 0;
    // The && chain fixes the reading order and stops at the first field that runs short; a partly
    // filled record is then dropped, not returned.
    const bool ok = in.text(r.name) && in.text(l.Keywords) && in.text(l.Operators) && in.text(l.LineComments)
        && in.text(l.BlockCommentStart) && in.text(l.BlockCommentEnd) && in.text(l.ScopeKeywords1)
        && in.text(l.ScopeKeywords2) && in.text(l.EscapeChar) // field 9: property 10
        && in.text(l.StringDelimiters)                       // field 10: property 9
        && in.integer(style)                                 // field 11: property 15
        && in.text(l.TagAttributeNames)                      // field 12: property 13
        && in.text(l.TagElementNames)                        // field 13: property 12
        && in.text(l.TagEntities)                            // field 14: property 14
        && in.text(l.Terminator)                             // field 15: property 11
        && in.text(r.extensions) && in.integer(caseSensitive);
    if (!ok)
        return std::nullopt;
    l.Style = style;
    l.CaseSensitive = caseSensitive != 0;
    return r;
}

// Follows the order of read, with two text loops because the Style integer sits between the tenth
// and twelfth fields. A case flag read as -1 is written back as 1.
QByteArray write(const LanguageFileRecord& r)
{
    const CodeMaxLanguage& l = r.language;
    QByteArray out;
    for (const QString* t : {&r.name, &l.Keywords, &l.Operators, &l.LineComments, &l.BlockCommentStart,
                             &l.BlockCommentEnd, &l.ScopeKeywords1, &l.ScopeKeywords2, &l.EscapeChar,
                             &l.StringDelimiters})
        putText(out, *t);
    putInt(out, l.Style);
    for (const QString* t : {&l.TagAttributeNames, &l.TagElementNames, &l.TagEntities, &l.Terminator, &r.extensions})
        putText(out, *t);
    putInt(out, l.CaseSensitive ? 1 : 0);
    return out;
}

bool LoadLanguageFile(const QString& folder, const QString& name,
                      const std::function<void(const QString&)>& addMenuItem, QString* problem)
{
    // Gives false itself, so each failed check can fill in the problem and leave in one return. On
    // success the problem text is left untouched.
    const auto refuse = [&](const QString& why) {
        if (problem)
            *problem = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(QDir(folder).filePath(name)), why);
        return false;
    };
    QFile file;
    if (QString reason; !TextFile::openRegularFile(QDir(folder).filePath(name), file, &reason))
        return refuse(QStringLiteral("it cannot be read (%1).").arg(reason));
    // The limit, 983059 bytes, is the longest possible record, so it bounds memory for a huge file
    // without cutting a complete record.
    const std::optional<LanguageFileRecord> record = read(file.read(kMaxRecordBytes));
    if (!record)
        return refuse(QStringLiteral("the file ends before its language record does."));
    if (record->name.isEmpty())
        return refuse(QStringLiteral("the language has no name."));
    // Empty names were turned away above, so a refusal here can only mean a built-in name, as the
    // message says.
    if (!EditorGlobals().AddLanguage(record->name, record->language))
        return refuse(QStringLiteral("\"%1\" is the name of a built-in language.").arg(record->name));
    if (addMenuItem)
        addMenuItem(record->name);
    return true;
}

// Counts files, not distinct languages: when two files carry the same language name, the later one
// replaces the earlier, yet both are counted and both reach addMenuItem. A missing folder lists no
// files and gives 0.
int LoadLanguages(const QString& folder, const std::function<void(const QString&)>& addMenuItem,
                  const std::function<void(const QString& problem)>& refused)
{
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    int loaded = 0;
    for (const QString& name : names) {
        if (name.size() < 3 || name.right(3).toLower() != QLatin1String("lng"))
            continue;
        QString problem;
        if (LoadLanguageFile(folder, name, addMenuItem, &problem))
            ++loaded;
        else if (refused)
            refused(problem);
    }
    return loaded;
}

QString languageFolder()
{
    return Folders::suitePath(QStringLiteral("Debug"));
}

} // namespace platform::LanguageFile
