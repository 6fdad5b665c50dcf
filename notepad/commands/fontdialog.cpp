/*
 * Builds a modal-style font picker around a live sample and turns its controls back into a
 * FontChoice. The constructor fills the controls from the start value, then connects their change
 * signals to updateSample, which reads the controls afresh and restyles the sample label. The
 * colour has no control that stores it, so it lives in colour_ and changes through setColour,
 * which repaints the button swatch and the sample itself. A caller reads the result with choice(),
 * or with pointSize() when the fraction of a point matters.
 */
#include "notepad/commands/fontdialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace scrivane {

namespace {

struct WeightName {
    int weight;
    const char* name;
};

// The weight becomes the item data of its row in cboWeight, so rows are found by number and not by
// position. The entry for 400 has to stay: setWeight falls back to it.
constexpr WeightName kWeights[] = {
    {100, "Thin"}, {200, "Extra Light"}, {300, "Light"}, {400, "Regular"}, {500, "Medium"},
    {600, "Semi-bold"}, {700, "Bold"}, {800, "Extra Bold"}, {900, "Black"},
};

} // namespace

// The order matters here: setWeight needs the filled list, setColour needs cmdColor, and the
// signals are connected last so that setting the start values does not restyle the sample again
// and again.
FontDialog::FontDialog(const FontChoice& start, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FontDialog"));
    setWindowTitle(QStringLiteral("Font"));

    cboFont = new QFontComboBox(this);
    cboFont->setObjectName(QStringLiteral("cboFont"));
    cboFont->setEditable(false);
    cboFont->setCurrentFont(QFont(start.FontName.left(ModCmnDlg::kMaxFaceName)));

    cboWeight = new QComboBox(this);
    cboWeight->setObjectName(QStringLiteral("cboWeight"));
    for (const WeightName& w : kWeights)
        cboWeight->addItem(QString::fromLatin1(w.name), w.weight);
    // The starting weight comes from the bold flag alone, so the dialog opens at 700 or 400; a
    // caller that wants another weight calls setWeight afterwards.
    setWeight(start.FontBold ? 700 : 400);

    txtSize = new QDoubleSpinBox(this);
    txtSize->setObjectName(QStringLiteral("txtSize"));
    txtSize->setDecimals(1);
    // The range goes in before the value, because a spin box clamps a new value to its current
    // range, and Qt's default range ends at 99.99.
    txtSize->setRange(1, ModCmnDlg::kMaxFontSize);
    txtSize->setValue(start.FontSize);

    chkItalic = new QCheckBox(QStringLiteral("&Italic"), this);
    chkItalic->setObjectName(QStringLiteral("chkItalic"));
    chkItalic->setChecked(start.FontItalic);
    chkUnderline = new QCheckBox(QStringLiteral("&Underline"), this);
    chkUnderline->setObjectName(QStringLiteral("chkUnderline"));
    chkUnderline->setChecked(start.FontUnderline);
    chkStrikeThru = new QCheckBox(QStringLiteral("Stri&keout"), this);
    chkStrikeThru->setObjectName(QStringLiteral("chkStrikeThru"));
    chkStrikeThru->setChecked(start.FontStrikeThru);

    cmdColor = new QPushButton(QStringLiteral("&Color..."), this);
    cmdColor->setObjectName(QStringLiteral("cmdColor"));
    // lblSample is still null at this point, so the updateSample call inside setColour returns
    // early; the call at the end of the constructor does the first real styling.
    setColour(start.FontColor);
    connect(cmdColor, &QPushButton::clicked, this, [this] {
        const QColor picked = QColorDialog::getColor(colourOf(colour_), this, QStringLiteral("Color"));
        // Cancelling the colour dialog gives an invalid colour, and the old one then stays.
        if (picked.isValid())
            setColour(colourNumber(picked));
    });

    lblSample = new QLabel(QStringLiteral("AaBbYyZz"), this);
    lblSample->setObjectName(QStringLiteral("lblSample"));
    lblSample->setMinimumHeight(48);
    lblSample->setAlignment(Qt::AlignCenter);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Font:"), cboFont);
    form->addRow(QStringLiteral("Font st&yle:"), cboWeight);
    form->addRow(QStringLiteral("&Size:"), txtSize);
    auto* effects = new QVBoxLayout;
    effects->addWidget(chkItalic);
    effects->addWidget(chkUnderline);
    effects->addWidget(chkStrikeThru);
    effects->addWidget(cmdColor);
    form->addRow(QStringLiteral("Effects:"), effects);
    form->addRow(QStringLiteral("Sample:"), lblSample);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    for (QCheckBox* box : {chkItalic, chkUnderline, chkStrikeThru})
        connect(box, &QCheckBox::toggled, this, &FontDialog::updateSample);
    connect(cboFont, &QFontComboBox::currentFontChanged, this, &FontDialog::updateSample);
    connect(cboWeight, &QComboBox::currentIndexChanged, this, &FontDialog::updateSample);
    connect(txtSize, &QDoubleSpinBox::valueChanged, this, &FontDialog::updateSample);
    updateSample();
}

// Takes a weight from kWeights. Anything else selects Regular: 700 finds the Bold row, while 450
// finds none and falls back to 400.
void FontDialog::setWeight(int weight)
{
    const int at = cboWeight->findData(weight);
    cboWeight->setCurrentIndex(at >= 0 ? at : cboWeight->findData(400));
}

void FontDialog::setColour(std::int32_t colour)
{
    colour_ = colour;
    const QColor c = colourOf(colour);
    cmdColor->setIcon(QIcon());
    QPixmap swatch(16, 16);
    swatch.fill(c);
    cmdColor->setIcon(QIcon(swatch));
    updateSample();
}

double FontDialog::pointSize() const
{
    return txtSize->value();
}

// The face name is cut to kMaxFaceName, as it was on the way in.
FontChoice FontDialog::choice() const
{
    FontChoice c;
    c.FontName = cboFont->currentFont().family().left(ModCmnDlg::kMaxFaceName);
    c.weight = cboWeight->currentData().toInt();
    // The flag is set for exactly 700, so 600 or 800 gives false and the weight field carries the
    // difference.
    c.FontBold = c.weight == 700;
    c.FontItalic = chkItalic->isChecked();
    c.FontUnderline = chkUnderline->isChecked();
    c.FontStrikeThru = chkStrikeThru->isChecked();
    c.FontColor = colour_;
    // The cast drops the fraction: 10.5 in the box gives 10 here, while pointSize() still returns
    // 10.5.
    c.FontSize = std::int16_t(qBound(1.0, pointSize(), double(ModCmnDlg::kMaxFontSize)));
    return c;
}

void FontDialog::updateSample()
{
    // Guards the call that setColour makes while the constructor is still creating the controls.
    if (!lblSample || !cboFont || !cboWeight || !txtSize)
        return;
    QFont f = cboFont->currentFont();
    f.setWeight(QFont::Weight(cboWeight->currentData().toInt()));
    // The sample stops growing at 72 points so that a large size does not blow up the dialog; with
    // 200 entered it is drawn at 72, and choice() is not affected.
    f.setPointSizeF(qMin(txtSize->value(), 72.0));
    f.setItalic(chkItalic->isChecked());
    f.setUnderline(chkUnderline->isChecked());
    f.setStrikeOut(chkStrikeThru->isChecked());
    lblSample->setFont(f);
    QPalette p = lblSample->palette();
    p.setColor(QPalette::WindowText, colourOf(colour_));
    lblSample->setPalette(p);
}

} // namespace scrivane
