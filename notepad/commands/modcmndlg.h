#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QDialog;
class QWidget;

namespace scrivane {

// A colour number: red in the low byte, then green, then blue (0x00BBGGRR).
[[nodiscard]] std::int32_t colourNumber(const QColor& colour);
[[nodiscard]] QColor colourOf(std::int32_t number);

// The font that the font dialog starts from and hands back.
struct FontChoice {
    QString FontName;
    std::int16_t FontSize = 9;  // whole points
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikeThru = false;
    std::int32_t FontColor = 0;
    // The weight the dialog ended on (bold is exactly 700).
    int weight = 400;

    friend bool operator==(const FontChoice&, const FontChoice&) = default;
};

enum class FontDialogResult { Confirmed, Cancelled, SizeTooLarge };

// The notepad's colour, font and page-setup dialogs and the state they share
// for the whole run: the owner, sixteen custom colours and the font choice.
// The main window keeps one and initialises it once.
class ModCmnDlg {
public:
    // How a dialog is run: exec() by default; tests answer it themselves.
    using Runner = std::function<int(QDialog& dialog)>;

    static constexpr int kCustomColours = 16;
    // Ten times a size in points must fit 16 bits.
    static constexpr int kMaxFontSize = 3276;
    // Longer face names are cut when handed to the dialog.
    static constexpr int kMaxFaceName = 31;

    // Keeps `owner` and sets every custom colour to (254, 254, 254).
    void InitCommonDialogs(QWidget* owner);

    // -1 when cancelled, else the chosen colour number (0 .. 0xFFFFFF). Custom
    // colours defined in a confirmed dialog are offered again next time.
    [[nodiscard]] std::int32_t ShowColorDialog();
    // Starts from `font`; after OK writes the choice back (the size rounded to
    // whole points). A size above kMaxFontSize shows nothing.
    FontDialogResult ShowFontDialog();
    // 0 after OK, -1 when cancelled; nothing chosen in it is kept.
    [[nodiscard]] int ShowPageSetup();

    [[nodiscard]] const std::array<QColor, kCustomColours>& customColours() const { return custom_; }
    [[nodiscard]] QWidget* owner() const { return owner_; }

    FontChoice font;
    Runner runner;

private:
    int run(QDialog& dialog) const;

    QWidget* owner_ = nullptr;
    std::array<QColor, kCustomColours> custom_{};
};

} // namespace scrivane
