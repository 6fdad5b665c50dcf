#pragma once

#include "platform/codeedit/codemaxlanguage.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qscilexercustom.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerxml.h>

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>

namespace platform {

// "basic": the editor's bundled Visual Basic lexer with a keyword list of ours.
class BasicLexer : public QsciLexer {
    Q_OBJECT
public:
    explicit BasicLexer(QObject* parent = nullptr);
    const char* language() const override;
    const char* lexer() const override;
    QString description(int style) const override;
    const char* keywords(int set) const override;
    bool caseSensitive() const override { return false; }
    QColor defaultColor(int style) const override;
};

// Colours a registered language (codemaxlanguage.h) from its word lists.
class CustomLanguageLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum Style {
        Text = 0, Number, Keyword, Operator, ScopeKeyword, Comment, BlockComment, String,
        TagText, TagEntity, TagElementName, TagAttributeName, TagPunctuation, StyleCount
    };

    explicit CustomLanguageLexer(const QString& name, const CodeMaxLanguage& language, QObject* parent = nullptr);
    const char* language() const override;
    QString description(int style) const override;
    void styleText(int start, int end) override;

    [[nodiscard]] const CodeMaxLanguage& definition() const { return language_; }

private:
    QByteArray name_;
    CodeMaxLanguage language_;
    QSet<QByteArray> keywords_;
    QSet<QByteArray> scopeKeywords_;
    QList<QByteArray> lineComments_;
    QList<QByteArray> blockStarts_;
    QList<QByteArray> blockEnds_;
    QByteArray operators_;
    QByteArray delimiters_;
    char escape_ = 0;
    char terminator_ = 0;
};

// "html" and "xml": the editor library's markup styles, their descriptions and colours,
// coloured by the suite's own reading of markup. The library's own markup lexer, on an
// entity that runs into "<!" ("&<!", "&amp<!--", as the lines of a page in a shifting
// charset read as ASCII hold by the hundred), colours back over a stretch it has already
// coloured, which the library's checks end the program on. Markup is coloured here from
// the start of the line the editor asks from, each line's end state kept as the line's
// state: tags (known HTML ones apart from unknown), attributes and their values, entities,
// comments, CDATA, declarations, processing instructions, and script between script tags.
class MarkupStyler {
public:
    MarkupStyler(bool xml, const char* words, const char* scriptWords);
    void style(QsciScintilla& editor, int start, int end) const;

private:
    bool xml_;
    QSet<QByteArray> words_;
    QSet<QByteArray> scriptWords_;
};

class HtmlLexer : public QsciLexerHTML {
    Q_OBJECT
public:
    explicit HtmlLexer(QObject* parent = nullptr);
    const char* lexer() const override { return nullptr; }
    int lexerId() const override;
    void setEditor(QsciScintilla* editor) override;

private:
    MarkupStyler styler_;
    QMetaObject::Connection styleNeeded_;
};

class XmlLexer : public QsciLexerXML {
    Q_OBJECT
public:
    explicit XmlLexer(QObject* parent = nullptr);
    const char* lexer() const override { return nullptr; }
    int lexerId() const override;
    void setEditor(QsciScintilla* editor) override;

private:
    MarkupStyler styler_;
    QMetaObject::Connection styleNeeded_;
};

// The lexer for a built-in language name ("c/c++", ... matched without regard
// to case) or a registered one; null for plain text and unknown names.
[[nodiscard]] std::unique_ptr<QsciLexer> makeLexer(const QString& name);

// The colour slot (codemax.h's CodeMaxColor, a foreground slot; its background
// is the next) that colours `style` of `lexer`.
[[nodiscard]] int colorSlotForStyle(const QsciLexer& lexer, int style);

} // namespace platform
