/*
 * Reads a character description from an INI-like text: a [character] section with name and
 * colours, and an [animations] section with one pose per line. load fetches the file and hands its
 * text to parse, which fills the character whose poses animation later looks up. Reading is
 * lenient: lines that make no sense are skipped and defaults stay in place, so once the text is
 * read only a name that does not match the requested id makes it fail.
 */
#include "shell/assistantcharacter.h"

#include "platform/core/textfile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace shell {
namespace {

std::optional<AssistantPose::Arms> armsFromText(const QString& text)
{
    using Arms = AssistantPose::Arms;
    static const QHash<QString, Arms> names{
        {QStringLiteral("rest"), Arms::Rest},         {QStringLiteral("bothup"), Arms::BothUp},
        {QStringLiteral("pointright"), Arms::PointRight}, {QStringLiteral("wave"), Arms::Wave},
        {QStringLiteral("chinhand"), Arms::ChinHand}, {QStringLiteral("headscratch"), Arms::HeadScratch},
        {QStringLiteral("book"), Arms::Book},         {QStringLiteral("pen"), Arms::Pen},
        {QStringLiteral("staff"), Arms::Staff},       {QStringLiteral("bow"), Arms::Bow},
    };
    const auto it = names.constFind(text.trimmed().toLower());
    // No fallback here: parse drops an animation whose arms are unknown.
    if (it == names.cend())
        return std::nullopt;
    return *it;
}

AssistantPose::Face faceFromText(const QString& text)
{
    const QString name = text.trimmed().toLower();
    if (name == QLatin1String("smile"))
        return AssistantPose::Face::Smile;
    if (name == QLatin1String("frown"))
        return AssistantPose::Face::Frown;
    if (name == QLatin1String("surprise"))
        return AssistantPose::Face::Surprise;
    // An unknown or missing face counts as calm, so it does not cost the animation.
    return AssistantPose::Face::Calm;
}

} // namespace

std::optional<AssistantPose> AssistantCharacter::animation(const QString& name) const
{
    // parse stores the keys in lower case; lowering the name here makes the lookup ignore case.
    const auto it = animations.constFind(name.toLower());
    if (it == animations.cend())
        return std::nullopt;
    return *it;
}

std::optional<AssistantCharacter> AssistantCharacter::load(const QString& id, const QString& path, QString* error)
{
    // Tested first to give a message naming the path; a directory fails here too.
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("The character file %1 was not found.").arg(path);
        return std::nullopt;
    }
    QString text;
    if (!platform::TextFile::read(path, text, error))
        return std::nullopt;
    return parse(id, text, error);
}

std::optional<AssistantCharacter> AssistantCharacter::parse(const QString& id, const QString& text, QString* error)
{
    AssistantCharacter character;
    QString section;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // A # marks a comment only at the start of a line, so a colour value such as #804020 after
        // the equals sign is kept.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no equals sign or with nothing before it.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // Only the first equals sign splits, so a value may contain more of them.
        const QString value = line.mid(eq + 1).trimmed();
        if (section == QLatin1String("character")) {
            const QString name = key.toLower();
            if (name == QLatin1String("name"))
                character.name = value;
            else if (name == QLatin1String("robe") && QColor::isValidColorName(value))
                character.robe = QColor::fromString(value);
            else if (name == QLatin1String("hat") && QColor::isValidColorName(value))
                character.hat = QColor::fromString(value);
            else if (name == QLatin1String("trim") && QColor::isValidColorName(value))
                character.trim = QColor::fromString(value);
            else if (name == QLatin1String("beard") && QColor::isValidColorName(value))
                character.beard = QColor::fromString(value);
        } else if (section == QLatin1String("animations")) {
            // "Greet = wave, smile, !, 2000" becomes key "greet" with waving arms, a smile, the
            // sign "!" and 2000 ms. Fields left out read as empty strings, so "wave" alone is
            // enough.
            const QStringList fields = value.split(QLatin1Char(','));
            const auto arms = armsFromText(fields.value(0));
            if (!arms)
                continue;
            AssistantPose pose;
            pose.arms = *arms;
            pose.face = faceFromText(fields.value(1));
            pose.sign = fields.value(2).trimmed();
            bool ok = false;
            const int ms = fields.value(3).trimmed().toInt(&ok);
            // A missing, unreadable or non-positive time keeps the pose's default duration.
            if (ok && ms > 0)
                pose.durationMs = ms;
            // A repeated name replaces the earlier pose, also when only the case differs.
            character.animations.insert(key.toLower(), pose);
        }
    }
    // Checked after all lines, as the name may stand anywhere in its section. Case is ignored: id
    // "wizard" accepts "Wizard", and the character keeps the file's spelling.
    if (character.name.compare(id, Qt::CaseInsensitive) != 0) {
        if (error)
            *error = QStringLiteral("The character file holds no character \"%1\".").arg(id);
        return std::nullopt;
    }
    return character;
}

} // namespace shell
