/*
 * Turns a QTextDocument into strings, lists and images that a test can compare with an expected
 * value. The full description starts at the root frame and recurses through child frames; tables
 * are laid out by row and cell, and paragraphs and text fragments end up as short property words
 * followed by their text. The other helpers scan blocks from the document's start for plain text,
 * the first picture or the links. Nothing here changes the document or keeps state between calls.
 */
#pragma once

#include "platform/gui/rtfformat.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QStandardPaths>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

// Helpers of the RTF tests: a compact, comparable description of a document's
// text and the formats RTF carries.
namespace rtftest {

// Words come out in a fixed order with unset properties left out, so equal strings mean equal
// listed formats: bold italic text with a set size of 12 gives "b i sz=12".
inline QString describeChar(const QTextCharFormat& f)
{
    QStringList parts;
    if (f.fontWeight() >= QFont::DemiBold)
        parts << "b";
    if (f.fontItalic())
        parts << "i";
    if (f.fontUnderline())
        parts << "u";
    if (f.fontStrikeOut())
        parts << "s";
    const QString family = platform::rtf::fontFamily(f);
    if (!family.isEmpty())
        parts << "f=" + family;
    if (f.hasProperty(QTextFormat::FontPointSize))
        parts << "sz=" + QString::number(f.fontPointSize());
    // A brush of style NoBrush still reports a colour, so without the style test it would be
    // described as a real one.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        parts << "c=" + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        parts << "bg=" + f.background().color().name();
    // Zero adds nothing; a lowered run shows a negative number.
    if (const int up = platform::rtf::charOffsetTwips(f))
        parts << "up=" + QString::number(up);
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        parts << "sup";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        parts << "sub";
    if (f.fontCapitalization() == QFont::AllUppercase)
        parts << "caps";
    if (f.isImageFormat()) {
        const QTextImageFormat img = f.toImageFormat();
        parts << QStringLiteral("img=%1x%2").arg(qRound(img.width())).arg(qRound(img.height()));
    }
    return parts.join(' ');
}

// A centred paragraph holding only bold "Hi" gives "[qc]{b}Hi"; an empty one with no properties
// gives "[]".
inline QString describeBlock(const QTextBlock& b)
{
    QStringList props;
    const QTextBlockFormat f = b.blockFormat();
    // Left alignment has no word, so explicit left and the default compare equal.
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        props << "qc";
    else if (a & Qt::AlignJustify)
        props << "qj";
    else if (a & Qt::AlignRight)
        props << "qr";
    const platform::rtf::Indents in = platform::rtf::blockIndents(f);
    if (in.left)
        props << "li=" + QString::number(in.left);
    if (in.first)
        props << "fi=" + QString::number(in.first);
    if (in.right)
        props << "ri=" + QString::number(in.right);
    if (const QTextList* list = b.textList())
        props << "list=" + QString::number(int(list->format().style()));
    QString out = "[" + props.join(' ') + "]";
    // Qt starts a new fragment at any format change, even of a property not described, so
    // neighbours may carry identical braces.
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        out += "{" + describeChar(frag.charFormat()) + "}" + frag.text();
    }
    return out;
}

inline QString describeFrame(const QTextDocument& doc, QTextFrame* frame);

inline QString describeTable(const QTextDocument& doc, QTextTable* t)
{
    QString out = QStringLiteral("<table %1x%2").arg(t->rows()).arg(t->columns());
    for (int r = 0; r < t->rows(); ++r) {
        out += "\n  <row>";
        // A merged cell is returned for every grid position it covers, so its text repeats there.
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            out += "\n    <cell>";
            // The end is inclusive because an empty cell's first and last positions are the same.
            // Blocks are walked by position, so a table inside the cell adds its paragraphs
            // without a table line.
            for (QTextBlock b = doc.findBlock(cell.firstPosition());
                 b.isValid() && b.position() <= cell.lastPosition(); b = b.next())
                out += describeBlock(b);
        }
    }
    return out + "\n>";
}

inline QString describeFrame(const QTextDocument& doc, QTextFrame* frame)
{
    QStringList lines;
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(child))
                lines << describeTable(doc, t);
            else
                lines << describeFrame(doc, child);
        } else {
            lines << describeBlock(it.currentBlock());
        }
    }
    return lines.join('\n');
}

// One line per paragraph: paragraph properties, then each piece of text with its
// character formats; tables nested.
inline QString describe(const QTextDocument& doc)
{
    return describeFrame(doc, doc.rootFrame());
}

// The document's plain text with paragraphs joined by "|".
inline QString plain(const QTextDocument& doc)
{
    QStringList blocks;
    // Table cells' blocks count too, and a final empty block leaves a trailing "|".
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks.join('|');
}

// The image of the first picture in the document (null when there is none).
inline QImage firstImage(const QTextDocument& doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // The first image fragment ends the search, so a resource that doesn't convert to
            // QImage also gives a null image.
            if (f.isImageFormat())
                return doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()))
                    .value<QImage>();
        }
    return {};
}

// The links of a document in their order: each run of text whose characters link
// to one address, with that address (fragments that follow one another with the
// same address make one link).
inline QList<QPair<QString, QString>> links(const QTextDocument& document)
{
    // Each pair holds the address first, then the text.
    QList<QPair<QString, QString>> found;
    bool open = false;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QString href = f.isAnchor() ? f.anchorHref() : QString();
            if (href.isEmpty()) {
                open = false;
                continue;
            }
            // An open link implies an earlier append, so last() never meets an empty list.
            // Fragments "ab" and "cd" to one address give one entry "abcd"; unlinked text between
            // them gives two.
            if (open && found.last().first == href)
                found.last().second += it.fragment().text();
            else
                found.append({href, it.fragment().text()});
            open = true;
        }
        // A link running over a paragraph end becomes one entry per paragraph.
        open = false;
    }
    return found;
}

inline QString fixture(const QString& name)
{
    // The macro must be a string literal, since it is joined to the path at compile time.
    return QStringLiteral(VELMORA_SOURCE_DIR "/tests/platform/fixtures/rtf/") + name;
}

} // namespace rtftest
