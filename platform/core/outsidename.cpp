#include "platform/core/outsidename.h"

#include <QList>

#include <algorithm>

namespace platform::OutsideName {

namespace {

// Room for a " (2)" and the temporary name of a safe write within the 255 bytes
// a file system takes.
constexpr qsizetype kMaxBytes = 200;

QString cutToFit(const QString& name)
{
    if (name.toUtf8().size() <= kMaxBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && name.size() - dot <= 6;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    const QString stem = hasExtension ? name.left(dot) : name;
    const qsizetype budget = kMaxBytes - extension.toUtf8().size();
    qsizetype bytes = 0;
    qsizetype keep = 0;
    while (keep < stem.size()) {
        const qsizetype width =
            stem.at(keep).isHighSurrogate() && keep + 1 < stem.size() && stem.at(keep + 1).isLowSurrogate() ? 2 : 1;
        const qsizetype size = QStringView(stem).mid(keep, width).toUtf8().size();
        if (bytes + size > budget)
            break;
        bytes += size;
        keep += width;
    }
    return stem.left(keep) + extension;
}

// Whether a name keeps `c`. Path separators go, and so do controls (C0, DEL and C1),
// format marks (direction overrides, zero-width letters) and line or paragraph
// separators: they make a name show otherwise than it is written, or not at all.
// A quote goes too: a file dialog reads a typed name with quotes as a list of names.
bool kept(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return c != U'/' && c != U'\\' && c != U'"';
    }
}

} // namespace

QString fileName(const QString& text, const QString& fallback)
{
    QString result;
    result.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (!kept(c))
            continue;
        result.append(QChar::fromUcs4(c));
    }
    result = result.trimmed();
    qsizetype lead = 0;
    while (lead < result.size() && (result.at(lead) == QLatin1Char('.') || result.at(lead) == QLatin1Char('~') ||
                                    result.at(lead).isSpace()))
        ++lead;
    result = cutToFit(result.mid(lead)).trimmed();
    return result.isEmpty() ? fallback : result;
}

QString suggestedFileName(const QString& text, const QString& fallback)
{
    const qsizetype slash = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return fileName(text.mid(slash + 1), fallback);
}

} // namespace platform::OutsideName
