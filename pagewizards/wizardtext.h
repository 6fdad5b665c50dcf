#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The texts Lumbrae's table dialog and code wizards put into a page or hand to
// the source editor: plain functions over the dialogs' values, CR LF line ends.
// Values go in as typed; nothing is quoted or escaped beyond what each text shows.
namespace htmleditor::wizards {

// The number a text begins with ("120px" → 120, "40.50" → 40.5, "." as decimal
// point, a sign allowed); 0 when it begins with none.
[[nodiscard]] double leadingNumber(const QString& text);
// A number in its shortest decimal form (120, 40.5, -3).
[[nodiscard]] QString numberText(double value);
// Rounds half to even: 2.5 → 2, 3.5 → 4, -2.5 → -2.
[[nodiscard]] double roundHalfEven(double value);
// A whole count from a typed text: the text as a whole must be a number (blanks
// around it allowed), rounded half to even; nothing for any other text or a
// value outside 32 bits.
[[nodiscard]] std::optional<int> wholeCount(const QString& text);

// The largest table a dialog or wizard writes.
inline constexpr long long kMaxTableCells = 10000;

// ---- Insert table dialog: the parameter object's attribute texts --------------

struct InsertTableValues {
    QString align = QStringLiteral("center");
    QString valign = QStringLiteral("top");
    QString border = QStringLiteral("2");
    QString cellPadding = QStringLiteral("1");
    QString cellSpacing = QStringLiteral("1");
    QString backColorTag;        // "" or " bgColor=#RRGGBB"
    QString borderColorTag;      // "" or " borderColor=#RRGGBB"
    QString borderColorLightTag; // "" or "#RRGGBB"
    QString borderColorDarkTag;  // "" or "#RRGGBB"
    bool writeWidth = true;
    QString width = QStringLiteral("500");
    bool widthInPercent = false;
};

[[nodiscard]] QString insertTableAttrs(const InsertTableValues& values);
[[nodiscard]] QString insertTableCellAttrs(const InsertTableValues& values);

// The row and column counts: the message of the first that is not a positive
// whole number (rows before columns), or of a table over kMaxTableCells cells.
struct TableCounts {
    int rows = 0;
    int columns = 0;
    QString message; // empty when both pass
};
[[nodiscard]] TableCounts insertTableCounts(const QString& rowsText, const QString& columnsText);

// The grid preview's outline width for a border text, and its buttons' size in
// twips for a cell-spacing text (an unusable size keeps `previous`).
[[nodiscard]] int previewOutlineWidth(const QString& borderText);
struct TwipsSize {
    int width = 345;
    int height = 315;
};
[[nodiscard]] TwipsSize previewCellSize(const QString& spacingText, TwipsSize previous = {});

// ---- Table wizard --------------------------------------------------------------

struct TableWizardValues {
    QString align = QStringLiteral("center");
    QString valign = QStringLiteral("top");
    QString border = QStringLiteral("2");
    QString cellPadding = QStringLiteral("1");
    QString cellSpacing = QStringLiteral("1");
    QString backColor;        // "#RRGGBB" or empty
    QString borderColor;
    QString borderColorLight;
    QString borderColorDark;
    QString firstColumnColor;
    QString firstRowColor;
};

// The width attribute: " width=500", " width=80%", or empty.
[[nodiscard]] QString tableWizardWidth(bool writeWidth, const QString& value, bool inPercent);
[[nodiscard]] QString tableWizardText(const TableWizardValues& values, int columns, int rows,
                                      const QString& widthAttribute);
// Insert: the counts as typed; a text that is not a number, or a table over
// kMaxTableCells cells, gives the empty text.
[[nodiscard]] QString tableWizardInsertText(const TableWizardValues& values, const QString& columnsText,
                                            const QString& rowsText, const QString& widthAttribute);

// ---- Marquee wizard ------------------------------------------------------------

enum class Build { Lumbrae, Corvello };

struct MarqueeValues {
    QString text;
    QString direction = QStringLiteral("Left");
    QString delay = QStringLiteral("90");
    QString amount = QStringLiteral("10");
    QString behavior = QStringLiteral("Scroll");
    QString align = QStringLiteral("Left");
    bool sized = false; // "Width" ticked
    QString width;
    QString height;
    QString backgroundColor; // "#RRGGBB"
};

// Corvello's build never writes the size style.
[[nodiscard]] QString marqueeText(const MarqueeValues& values, Build build = Build::Lumbrae);

// ---- Form action wizard --------------------------------------------------------

struct FormActionValues {
    QString formName = QStringLiteral("form1_Name");
    QString url = QStringLiteral("http://www.");
    bool methodGet = false;
    enum class Encoding { None, Mime, Text } encoding = Encoding::None;
    QString target;
    bool checkBox = false;
    bool checkBoxChecked = false;
    bool radio = false;
    bool radioChecked = false;
    bool textField = false;
    QString textName = QStringLiteral("Text1_Name");
    bool password = false;
    QString passwordName = QStringLiteral("Pasword1_Name");
    bool combo = false;
    QString comboName = QStringLiteral("Combo1_Name");
    bool list = false;
    QString listName; // the selected entry's text; empty while none is selected
    bool area = false;
    QString areaName = QStringLiteral("Area1_Name\r\n");
    bool hidden = false;
    bool submit = false;
    bool reset = false;
};

[[nodiscard]] QString formActionText(const FormActionValues& values, Build build = Build::Lumbrae);

// ---- Menu wizard ---------------------------------------------------------------

struct MenuRow {
    QString caption;
    QString target;
};

[[nodiscard]] QString menuText(const std::array<MenuRow, 10>& rows);
// A picked file as the menu row's address: its path relative to the document
// folder with "/" ("docs/a.html", "../img/a.gif"); the empty text for no pick.
[[nodiscard]] QString menuTargetFor(const QString& documentFolder, const QString& pickedPath);

// ---- IFRAME wizard -------------------------------------------------------------

struct IframeValues {
    QString source;
    QString name;
    QString width = QStringLiteral("120");
    QString height = QStringLiteral("120");
    QString align = QStringLiteral("top");
    QString frameBorder = QStringLiteral("0");
    QString marginWidth = QStringLiteral("0");
    QString marginHeight = QStringLiteral("0");
};

[[nodiscard]] QString iframeText(const IframeValues& values);
// Whether a copied file is a page, which the wizard warns about.
[[nodiscard]] bool iframeSourceIsPage(const QString& fileName);

} // namespace htmleditor::wizards
