/*
 * Shows the calculator panel: builds its labels and keys from tables in twips and leaves the
 * calculating to CalcEngine. A click calls the engine's press, and typed characters reach
 * Form_KeyPress through event filters; the engine's changed signal runs sync, which copies the
 * engine's texts into the labels. The order of construction matters: labels first, then the data
 * list and the engine, then the keys, connections and filters, and last the placing and the load.
 * The host's kind decides the size, the title and whether there is an about key.
 */
#include "calculator/scientific.h"

#include "platform/widgets/captionfit.h"

#include "calculator/aboutpicture.h"
#include "calculator/combodatalist.h"

#include "platform/core/twips.h"
#include "platform/widgets/captionfit.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/windowplacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace {

using calculator::PanelKind;

// Where a key stands: column left edge, row top and height, width (twips).
struct KeyPlace {
    int left;
    int top;
    int width;
    int height;
};

// Columns are 600 twips apart and a plain key is 555 wide, which leaves gaps of 45.
constexpr int kColumns[] = {60, 660, 1260, 1860, 2460};

// The keypad, row by row: the captions from left to right (empty: no key).
struct KeyRow {
    int top;
    int height;
    const char* captions[5];
};

// placeOf finds a key by its exact caption, so a caption changed in CalcEngine::keys() has to
// change here too. An empty slot after a wide key is room that the key covers.
const KeyRow kRows[] = {
    {1380, 255, {"Mode", nullptr, "Stat Report", nullptr, "OFF"}},
    {1680, 255, {"sin", "cos", "tan", "atan", "acos"}},
    {1980, 255, {"log", "n !", "1/ X", "X \u00B2", "asin"}},
    {2280, 255, {"ln", "npr", "ncr", "X \u00B3", "Sq[x]"}},
    {2580, 255, {"pi", "g", "h", "e", "e(x]"}},
    {2880, 255, {"AND", "OR", "NOT", "Rnd", "x^y"}},
    {3180, 255, {"Rate", "Tax", "Data", "Back", "<--"}},
    {3480, 315, {"M +", "M -", "M *", "M /", "Paste"}},
    {3840, 315, {"MR", "MC", "AC", "C", "+/-"}},
    {4200, 315, {"1", "2", "3", "+", nullptr}},
    {4560, 315, {"4", "5", "6", "-", "/"}},
    {4920, 315, {"7", "8", "9", "*", "%"}},
    {5280, 315, {"0", "00", ".", "=", nullptr}},
    {5640, 255, {"<Rate>", "<Tax.>", "<Send Value>", nullptr, nullptr}},
};

KeyPlace placeOf(const QString& caption, PanelKind kind)
{
    // Here the key starts at 1860 instead of 1260 and still ends at 3015, which leaves the third
    // column free for "?".
    if (kind == PanelKind::Program && caption == QLatin1String("<Send Value>"))
        return KeyPlace{1860, 5640, 1155, 255};
    for (const KeyRow& row : kRows) {
        for (int col = 0; col < 5; ++col) {
            if (!row.captions[col] || caption != QString::fromUtf8(row.captions[col]))
                continue;
            int width = 555;
            // A wide key spans two columns: 600 + 555 = 1155. "<Send Value>" spans three: 2 * 600
            // + 555 = 1755.
            if (caption == QLatin1String("Mode") || caption == QLatin1String("Stat Report") ||
                caption == QLatin1String("+") || caption == QLatin1String("="))
                width = 1155;
            else if (caption == QLatin1String("<Send Value>"))
                width = 1755;
            return KeyPlace{kColumns[col], row.top, width, row.height};
        }
    }
    return KeyPlace{0, 0, 0, 0};
}

QFont serif(double points)
{
    QFont font(QStringLiteral("MS Serif"));
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    return font;
}

QFont sansSerif(double points)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    return font;
}

// Colour values of the old form (&H00BBGGRR).
QColor fromBgr(unsigned value)
{
    // Red sits in the lowest byte: 0x0040C0 gives red 192, green 64 and blue 0.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

const QColor kGreen = fromBgr(0x008000);

} // namespace

scientific::scientific(std::unique_ptr<calculator::CalcHost> host, platform::SettingsStore settings, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      host_(std::move(host))
{
    setObjectName(QStringLiteral("scientific"));
    // Closing destroys the window, so it must be created with new, and no plain pointer to it may
    // be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // twips() converts with dpi_, so this has to be set before buildWindow.
    dpi_ = platform::logicalDpi(this);
    buildWindow();

    calculator::DataList* list = host_->dataList();
    if (!list) {
        // A hidden box of the window's own, beyond the right edge of the client.
        combo2_ = new QComboBox(this);
        combo2_->setObjectName(QStringLiteral("Combo2"));
        combo2_->setEditable(true);
        combo2_->setFocusPolicy(Qt::NoFocus);
        combo2_->setGeometry(twips(3240, 2580, 1215, 315));
        combo2_->setEditText(QStringLiteral("Combo1"));
        // Out of sight also when the window is widened to its title.
        combo2_->hide();
        ownList_ = std::make_unique<calculator::ComboDataList>(combo2_);
        list = ownList_.get();
    }
    const QString point = QLocale().decimalPoint();
    // The engine keeps references to the host and the list, so both must outlive it. It takes a
    // single character as separator, so only the first of the locale's text is passed.
    engine_ = std::make_unique<calculator::CalcEngine>(*host_, *list, std::move(settings),
                                                       point.isEmpty() ? QLatin1Char('.') : point.front());
    buildKeys();
    // Connected after buildKeys, since sync needs the keys, and before the load, so that signals
    // from the load reach the window.
    connect(engine_.get(), &calculator::CalcEngine::changed, this, &scientific::sync);
    connect(engine_.get(), &calculator::CalcEngine::focusToEquals, this, [this] {
        if (QPushButton* equals = key(QStringLiteral("Command2"), calculator::CalcEngine::Equals))
            equals->setFocus();
    });
    connect(engine_.get(), &calculator::CalcEngine::closeRequested, this, &QWidget::close);

    // The window needs a filter of its own because watchKeys covers only its children, and only
    // those that exist by now.
    installEventFilter(this);
    watchKeys(this);

    // The load.
    place();
    engine_->Form_Load();
}

// Cuts the engine's connections first, so that no signal reaches sync while labels and keys are
// being destroyed.
scientific::~scientific()
{
    // The engine writes into the list box while it goes: nothing more after here.
    engine_->disconnect(this);
}

QRect scientific::twips(int left, int top, int width, int height) const
{
    // A twip is 1/1440 inch: 555 twips are 37 pixels at 96 dpi.
    return platform::twipsToPixels(QRect(left, top, width, height), dpi_);
}

void scientific::buildWindow()
{
    const PanelKind kind = host_->kind();
    setWindowTitle(kind == PanelKind::Program ? QStringLiteral(" Quarn Calculator") : QStringLiteral(" Quarn Calc "));
    // buildKeys repeats these sizes for its panel rectangle, so the two places must agree.
    const int clientWidth = kind == PanelKind::Program ? 3075 : 3060;
    const int clientHeight = kind == PanelKind::Shell ? 5940 : 5970;
    setFixedSize(twips(0, 0, clientWidth, clientHeight).size());
    // The window manager cuts a title wider than the window: the panel, which
    // does not grow, is made as wide as its title.
    platform::fitTitle(this);

    // The hidden entry: outside the client, never focused.
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setFocusPolicy(Qt::NoFocus);
    text1_->setReadOnly(true);
    text1_->setGeometry(twips(3300, 60, 1000, 285));
    // Out of sight also when the window is widened to its title.
    text1_->hide();

    // Created before the other labels, so it lies beneath them as the display's frame and
    // background.
    label10_ = new QLabel(this);
    label10_->setObjectName(QStringLiteral("Label10"));
    label10_->setFrameShape(QFrame::Box);
    label10_->setGeometry(twips(60, kind == PanelKind::Shell ? 8 : 0, 2955, 1335));
    label10_->setAutoFillBackground(true);
    label10_->setBackgroundRole(QPalette::Base);

    // The index is the label's number; slots 0 and 1 stay null.
    labels_.fill(nullptr, 14);
    labels_[10] = label10_;
    struct LabelLayout {
        int number;
        QRect geometry;
        double points;
        Qt::Alignment align;
        QString caption;
    };
    const bool program = kind == PanelKind::Program;
    // The order matters, as a later label lies over an earlier one and fills its background:
    // Label4 covers the left end of Label6, and Label13 the right end of Label7.
    const LabelLayout layouts[] = {
        {2, QRect(120, 300, 2715, 255), 12, Qt::AlignRight, QStringLiteral("0.")},
        {6, QRect(240, 60, 2535, 180), 6.75, Qt::AlignRight, QString()},
        {3, QRect(2760, 60, 195, 195), 8.25, Qt::AlignRight, QString()},
        {4, QRect(120, 45, 600, 195), 6.75, Qt::AlignLeft, QStringLiteral("DEG")},
        {5, QRect(120, 600, 180, 195), 8.25, Qt::AlignLeft, QString()},
        {7, program ? QRect(360, 600, 2595, 195) : QRect(300, 600, 2535, 195), 8.25, Qt::AlignLeft, QString()},
        {13, QRect(2520, 600, 495, 195), 8.25, Qt::AlignLeft, QStringLiteral("n=0")},
        {8, QRect(120, 840, 360, 195), 8.25, Qt::AlignLeft, QStringLiteral("Rate")},
        {9, QRect(480, 840, 2355, 195), 8.25, Qt::AlignRight, QString()},
        {12, QRect(120, 1080, 360, 195), 8.25, Qt::AlignLeft, QStringLiteral("Tax")},
        {11, QRect(480, 1080, 2355, 195), 8.25, Qt::AlignRight, QString()},
    };
    for (const LabelLayout& entry : layouts) {
        auto* label = new QLabel(entry.caption, this);
        label->setObjectName(QStringLiteral("Label%1").arg(entry.number));
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(twips(entry.geometry.x(), entry.geometry.y(), entry.geometry.width(), entry.geometry.height()));
        label->setFont(serif(entry.points));
        label->setAlignment(entry.align | Qt::AlignVCenter);
        label->setAutoFillBackground(true);
        label->setBackgroundRole(QPalette::Base);
        label->setForegroundRole(QPalette::Text);
        labels_[entry.number] = label;
    }
    // "Rate" and "Tax" in the machine's serif font need more than their twips; the
    // value beside each starts after them.
    platform::fitCaption(labels_[8], labels_[9]);
    platform::fitCaption(labels_[12], labels_[11]);
    QPalette green = labels_[13]->palette();
    green.setColor(QPalette::Text, kGreen);
    labels_[13]->setPalette(green);
    labels_[13]->hide();
    QPalette rate = labels_[9]->palette();
    rate.setColor(QPalette::Text, fromBgr(0x800000));
    labels_[9]->setPalette(rate);
    QPalette tax = labels_[11]->palette();
    tax.setColor(QPalette::Text, fromBgr(0x0040C0));
    labels_[11]->setPalette(tax);

    if (program) {
        // Created after the labels, so that it covers them when shown. It ends at 1335 twips,
        // above the first key row at 1380.
        image1_ = new QLabel(this);
        image1_->setObjectName(QStringLiteral("Image1"));
        image1_->setFrameShape(QFrame::Box);
        image1_->setScaledContents(true);
        image1_->setPixmap(QPixmap::fromImage(calculator::aboutPicture()));
        image1_->setGeometry(twips(60, 15, 2955, 1320));
        image1_->installEventFilter(this);
        image1_->hide();
    }
}

void scientific::buildKeys()
{
    const PanelKind kind = host_->kind();
    // The panel as designed: a window widened to its title shows nothing past it.
    const QRect panel = twips(0, 0, kind == PanelKind::Program ? 3075 : 3060, kind == PanelKind::Shell ? 5940 : 5970);
    for (const calculator::KeyDefinition& entry : calculator::CalcEngine::keys()) {
        const KeyPlace at = placeOf(entry.caption, kind);
        auto* button = new QPushButton(entry.caption, this);
        // The name and the "Index" property together identify a button for key(); the keys of one
        // array share the name.
        button->setObjectName(entry.array);
        button->setProperty("Index", entry.index);
        button->setGeometry(twips(at.left, at.top, at.width, at.height));
        const bool small = entry.caption == QLatin1String("<Rate>") || entry.caption == QLatin1String("<Tax.>");
        button->setFont(small ? serif(6.75) : sansSerif(8.25));
        // The designed widths were measured with other fonts: a key narrower than
        // its caption grows to it, moving left where it would pass the panel's edge.
        const int needed = QFontMetrics(button->font()).horizontalAdvance(entry.caption) + 4;
        if (button->width() < needed) {
            QRect grown = button->geometry();
            grown.setWidth(needed);
            button->setGeometry(platform::pullInside(grown, panel));
        }
        // A click passes array and index, not the caption, so it still finds its action after sync
        // has rewritten a caption.
        const QString array = entry.array;
        const int index = entry.index;
        connect(button, &QPushButton::clicked, this, [this, array, index] { engine_->press(array, index); });
        keys_.append(button);
    }
    // key() gives null for a button it cannot find, so the engine's table must list Command21 and
    // Command8.
    key(QStringLiteral("Command21"))->setToolTip(
        QStringLiteral("Tax=Tax%/100 (Fe: Tax% = 10% => Tax=10/100 = 0.1)  "));
    key(QStringLiteral("Command8"))->setToolTip(
        QStringLiteral("To get Final Price Set Rate = 1+Tax  (Fe: Tax=0.1 => Rate=1+0.1=1.1)  "));
    // The engine leaves "?" to the window, which puts it in the gap beside the narrower "<Send
    // Value>" and handles its click itself.
    if (kind == PanelKind::Program) {
        auto* about = new QPushButton(QStringLiteral("?"), this);
        about->setObjectName(QStringLiteral("Command25"));
        about->setProperty("Index", -1);
        about->setGeometry(twips(1260, 5640, 555, 255));
        about->setFont(serif(6.75));
        connect(about, &QPushButton::clicked, this, &scientific::Command25_Click);
        keys_.append(about);
    }
}

void scientific::place()
{
    const std::optional<QPoint> owner = host_->mainWindowTwips();
    if (!owner) {
        platform::centreOnScreen(this);
        return;
    }
    // The offset is added in twips, so it scales with the resolution: 3375 twips are 225 pixels at
    // 96 dpi.
    move(platform::twipsToPixels(owner->x() + 3375, dpi_), platform::twipsToPixels(owner->y() + 1390, dpi_));
}

// Searches by name and index together: Command2 with index 4 is the "=" key. Null when no button
// matches.
QPushButton* scientific::key(const QString& array, int index) const
{
    for (QPushButton* button : keys_)
        if (button->objectName() == array && button->property("Index").toInt() == index)
            return button;
    return nullptr;
}

QLabel* scientific::label(int number) const
{
    return number >= 0 && number < labels_.size() ? labels_[number] : nullptr;
}

// Copies one way, from engine to window, so a text written straight into one of these labels lasts
// only until the next call.
void scientific::sync()
{
    const calculator::CalcEngine& e = *engine_;
    text1_->setText(e.Text1());
    labels_[2]->setText(e.Label2());
    labels_[3]->setText(e.Label3());
    labels_[4]->setText(e.Label4());
    labels_[5]->setText(e.Label5());
    labels_[6]->setText(e.Label6());
    labels_[7]->setText(e.Label7());
    // The normal colour comes from the window's palette, as the label's own may still hold the
    // green of an earlier call.
    QPalette memoryLine = labels_[7]->palette();
    memoryLine.setColor(QPalette::Text, e.Label7Green() ? kGreen : palette().color(QPalette::Text));
    labels_[7]->setPalette(memoryLine);
    labels_[9]->setText(e.Label9());
    labels_[11]->setText(e.Label11());
    labels_[13]->setText(e.Label13());
    labels_[13]->setVisible(e.Label13Visible());
    key(QStringLiteral("Command8"))->setText(e.rateCaption());
    key(QStringLiteral("Command21"))->setText(e.taxCaption());
}

void scientific::Command25_Click()
{
    if (image1_)
        image1_->setVisible(!image1_->isVisible());
    // Goes through the engine, which holds the message line; a text set on Label6 directly would
    // be replaced by the next sync.
    engine_->setMessageLine(QStringLiteral("Velmora 1.04 Vantix"));
}

void scientific::watchKeys(QWidget* widget)
{
    // The search is recursive, so nested widgets such as a combo box's edit field are watched too.
    const QList<QWidget*> children = widget->findChildren<QWidget*>();
    for (QWidget* child : children)
        child->installEventFilter(this);
}

// Returns true when the key has been used, which keeps the event from its receiver.
bool scientific::keyPreview(QObject* receiver, QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses the focused key (the one the key goes to), as the space bar does.
        auto* button = qobject_cast<QAbstractButton*>(receiver);
        // The receiver may also be the window itself or another widget that is no button; Enter
        // then passes on.
        if (button && isAncestorOf(button)) {
            button->click();
            return true;
        }
        return false;
    }
    // Keys without a character, such as the arrows, give an empty text and pass on.
    const QString text = event->text();
    // A character of the keyboard table acts here; the keys have no use for it.
    return text.size() == 1 && engine_->Form_KeyPress(text.front());
}

bool scientific::eventFilter(QObject* watched, QEvent* event)
{
    // The engine test matters while the window is built: image1_ gets its filter in buildWindow,
    // before the engine exists.
    if (event->type() == QEvent::KeyPress && engine_)
        return keyPreview(watched, static_cast<QKeyEvent*>(event));
    // A click on the picture hides it again, as a second press of "?" does.
    if (watched == image1_ && event->type() == QEvent::MouseButtonRelease) {
        image1_->hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
