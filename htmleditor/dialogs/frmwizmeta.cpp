/*
 * Edits the page-wide settings of an HTML page through a host interface: colours, fixed
 * background, margins and meta tags. The constructor builds the widgets, fills them from the host
 * and then connects them. Colours and the fixed background go to the page as soon as they are
 * chosen, and the panel is repainted from what the host then returns, so the dialog keeps no copy
 * of the colours. Margins wait in their boxes until Exit, and meta texts until Insert.
 */
#include "htmleditor/dialogs/frmwizmeta.h"

#include "platform/core/colortext.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace htmleditor {

// The two texts are tested apart, so the result holds both tags, one or none. With "a,b" and "x"
// it is the Keywords tag and its line break alone; with two one-letter texts it is empty, which
// Command1_Click takes as nothing to insert.
QString metaTagsText(const QString& keywords, const QString& description)
{
    // Takes its text by value because replace changes the string in place and the caller's texts
    // are const. A raw quote would end the content attribute early.
    auto escaped = [](QString text) { return text.replace(QLatin1Char('"'), QStringLiteral("&quot;")); };
    QString text;
    if (keywords.size() >= 2)
        text = QStringLiteral("<meta name=\"Keywords\" content=\"") + escaped(keywords) + QStringLiteral("\">\r\n");
    if (description.size() >= 2)
        text += QStringLiteral("<Meta name=\"description\" content=\"") + escaped(description) + QStringLiteral("\">");
    return text;
}

namespace {

// Any key in the keywords box enables "&Insert".
class KeyWatcher : public QObject {
public:
    // The parent deletes the watcher; the button is only borrowed and must outlive the key events
    // that can still arrive.
    KeyWatcher(QPushButton* button, QObject* parent) : QObject(parent), button_(button) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            button_->setEnabled(true);
        // Passing the event on lets the box still receive the typed key.
        return false;
    }

private:
    QPushButton* button_;
};

// A click on a label or the panel picks its colour.
class ClickWatcher : public QObject {
public:
    ClickWatcher(std::function<void()> action, QObject* parent) : QObject(parent), action_(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Acts on the release, whichever mouse button it was.
        if (event->type() == QEvent::MouseButtonRelease)
            action_();
        return false;
    }

private:
    std::function<void()> action_;
};

} // namespace

frmWizMeta::frmWizMeta(PageSetupHost& host, QWidget* owner)
    : QDialog(owner), host_(host), chooseColour_(wizards::defaultColourChooser())
{
    setObjectName(QStringLiteral("frmWizMeta"));
    setWindowTitle(QStringLiteral("Wizard Page Setup"));
    setModal(false);

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setToolTip(QStringLiteral("Page Back Color"));
    // A plain child widget does not fill its background by itself, so without this the page colour
    // set in paintPanel would not show.
    Picture1->setAutoFillBackground(true);
    auto* panel = new QVBoxLayout(Picture1);
    auto* titleRow = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Title:"), Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    TextTitle = new QLabel(host_.documentTitle(), Picture1);
    TextTitle->setObjectName(QStringLiteral("TextTitle"));
    TextTitle->setFrameShape(QFrame::Box);
    auto* set = new QPushButton(QStringLiteral("set"), Picture1);
    set->setObjectName(QStringLiteral("Command5"));
    titleRow->addWidget(Label1);
    titleRow->addWidget(TextTitle, 1);
    titleRow->addWidget(set);
    panel->addLayout(titleRow);
    auto link = [&](const char* name, const QString& caption) {
        auto* label = new QLabel(caption, Picture1);
        label->setObjectName(QString::fromLatin1(name));
        QFont font = label->font();
        font.setUnderline(true);
        font.setPointSize(12);
        label->setFont(font);
        label->setAutoFillBackground(true);
        panel->addWidget(label);
        return label;
    };
    // The numbers do not follow the rows: Label4 is the active link and stands above Label3, the
    // visited one. The colour names in paintPanel and in the click watchers below must keep to
    // this pairing.
    Label2 = link("Label2", QStringLiteral("Page Link Color"));
    Label4 = link("Label4", QStringLiteral("Active Link Color"));
    Label3 = link("Label3", QStringLiteral("Visited Link Color"));
    auto* backColour = new QPushButton(QStringLiteral("Back Color"), Picture1);
    backColour->setObjectName(QStringLiteral("Command3"));
    auto* backImage = new QPushButton(QStringLiteral("Back Image"), Picture1);
    backImage->setObjectName(QStringLiteral("Command4"));
    chkFix = new QCheckBox(QStringLiteral("Fixed Background"), Picture1);
    chkFix->setObjectName(QStringLiteral("chkFix"));
    chkFix->setAutoFillBackground(true);
    panel->addWidget(backColour);
    panel->addWidget(backImage);
    panel->addWidget(chkFix);

    auto* meta = new QGroupBox(QStringLiteral("New Meta Tags"), this);
    auto* metaLayout = new QVBoxLayout(meta);
    auto* keywords = new QGroupBox(QStringLiteral("Keywords"), meta);
    Text1 = new QLineEdit(keywords);
    Text1->setObjectName(QStringLiteral("Text1"));
    (new QVBoxLayout(keywords))->addWidget(Text1);
    auto* description = new QGroupBox(QStringLiteral("Description"), meta);
    Text2 = new QLineEdit(description);
    Text2->setObjectName(QStringLiteral("Text2"));
    (new QVBoxLayout(description))->addWidget(Text2);
    Command1 = new QPushButton(QStringLiteral("&Insert"), meta);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Stays off until KeyWatcher sees a key press in Text1; nothing here switches it off again.
    Command1->setEnabled(false);
    metaLayout->addWidget(keywords);
    metaLayout->addWidget(description);
    metaLayout->addWidget(Command1);
    Text1->installEventFilter(new KeyWatcher(Command1, this));

    auto* margins = new QGroupBox(QStringLiteral("Page Margins"), this);
    auto* marginForm = new QFormLayout(margins);
    // Takes the member pointer by reference so that the new box lands in the field itself. The "0"
    // is a placeholder that the fill from the page replaces.
    auto margin = [&](QLineEdit*& box, const char* name, const QString& label) {
        box = new QLineEdit(QStringLiteral("0"), margins);
        box->setObjectName(QString::fromLatin1(name));
        marginForm->addRow(label, box);
    };
    margin(txtTop, "txtTop", QStringLiteral("Top:"));
    margin(txtBottom, "txtBottom", QStringLiteral("Bottom:"));
    margin(txtLeft, "txtLeft", QStringLiteral("Left:"));
    margin(txtRight, "txtRight", QStringLiteral("Right:"));
    auto* exit = new QPushButton(QStringLiteral("&Exit"), this);
    exit->setObjectName(QStringLiteral("Command2"));

    auto* right = new QVBoxLayout;
    right->addWidget(meta);
    right->addWidget(margins);
    right->addWidget(exit, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Picture1, 1);
    layout->addLayout(right);

    // Fill from the page.
    paintPanel();
    // The comparison is exact, case included; an unset property leaves the box clear.
    chkFix->setChecked(host_.bodyProperty(QStringLiteral("bgProperties")) == QStringLiteral("fixed"));
    txtTop->setText(host_.bodyProperty(QStringLiteral("topMargin")));
    txtBottom->setText(host_.bodyProperty(QStringLiteral("bottomMargin")));
    txtLeft->setText(host_.bodyProperty(QStringLiteral("leftMargin")));
    txtRight->setText(host_.bodyProperty(QStringLiteral("rightMargin")));

    connect(set, &QPushButton::clicked, this, &frmWizMeta::Command5_Click);
    connect(backColour, &QPushButton::clicked, this, [this] { pickColour(QStringLiteral("bgColor")); });
    connect(backImage, &QPushButton::clicked, this, &frmWizMeta::Command4_Click);
    // Listens to clicked, which setChecked does not emit, so a state set by code is not written
    // back to the page.
    connect(chkFix, &QCheckBox::clicked, this, &frmWizMeta::chkFix_Click);
    connect(Command1, &QPushButton::clicked, this, &frmWizMeta::Command1_Click);
    connect(exit, &QPushButton::clicked, this, &frmWizMeta::Command2_Click);
    // Plain widgets and labels have no clicked signal, so event filters stand in for it. The
    // dialog is the parent of the watchers, which keeps the captured pointer valid while they
    // live.
    Picture1->installEventFilter(new ClickWatcher([this] { pickColour(QStringLiteral("bgColor")); }, this));
    Label2->installEventFilter(new ClickWatcher([this] { pickColour(QStringLiteral("linkColor")); }, this));
    Label3->installEventFilter(new ClickWatcher([this] { pickColour(QStringLiteral("vlinkColor")); }, this));
    Label4->installEventFilter(new ClickWatcher([this] { pickColour(QStringLiteral("alinkColor")); }, this));

    if (owner) {
        const QSize size = sizeHint();
        move(owner->width() / 2 - size.width() / 2, owner->height() / 2 - size.height() / 2);
    }
}

// Blank text counts as unset and takes the default for its property; a name other than the three
// link colours, such as "bgColor", falls through to white.
QColor frmWizMeta::shownColour(const QString& property) const
{
    const QString text = host_.documentColour(property).trimmed();
    if (text.isEmpty()) {
        if (property == QStringLiteral("linkColor"))
            return QColor(0x00, 0x00, 0xEE);
        if (property == QStringLiteral("vlinkColor"))
            return QColor(0x55, 0x1A, 0x8B);
        if (property == QStringLiteral("alinkColor"))
            return QColor(0xEE, 0x00, 0x00);
        return Qt::white;
    }
    const std::int32_t n = platform::ColorText::htmlToColor(text);
    // Unpacks red from the lowest byte, then green, then blue: 0xFF8000 gives red 0, green 128,
    // blue 255. QColor's own packed form has red at the top, so handing it the number directly
    // would swap red and blue.
    return QColor(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF);
}

// Reads the colours from the host anew, so it has to run after a change has been handed over. It
// alters a copy of a widget's palette and sets that back, which leaves the other colour roles as
// they were. Ordinary text keeps the dialog's own text colour.
void frmWizMeta::paintPanel()
{
    const QColor back = shownColour(QStringLiteral("bgColor"));
    auto paint = [&](QWidget* w, const QColor& text) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, back);
        palette.setColor(QPalette::WindowText, text);
        w->setPalette(palette);
    };
    paint(Picture1, palette().color(QPalette::WindowText));
    paint(Label1, palette().color(QPalette::WindowText));
    paint(chkFix, palette().color(QPalette::WindowText));
    paint(Label2, shownColour(QStringLiteral("linkColor")));
    paint(Label3, shownColour(QStringLiteral("vlinkColor")));
    paint(Label4, shownColour(QStringLiteral("alinkColor")));
}

// The chooser opens on the colour now shown. A missing chooser counts as a cancelled one: the
// colour is invalid, and page and panel stay as they are.
void frmWizMeta::pickColour(const QString& property)
{
    const QColor colour = chooseColour_ ? chooseColour_(this, shownColour(property)) : QColor();
    if (!colour.isValid())
        return;
    // Stored first, because paintPanel reads the colour back from the host.
    host_.setDocumentColour(property, wizards::colourText(colour));
    paintPanel();
}

// Clearing the box writes an empty value, which the constructor's test reads as not fixed.
void frmWizMeta::chkFix_Click(bool fixed)
{
    host_.setBodyProperty(QStringLiteral("bgProperties"), fixed ? QStringLiteral("fixed") : QString());
}

void frmWizMeta::Command4_Click()
{
    host_.startBackgroundPicture();
    close();
}

void frmWizMeta::Command5_Click()
{
    // Twips are 1440 to the inch, so 2800 of them are about 187 pixels at 96 dpi. Converting at
    // the dialog's own dpi keeps the offset the same physical size on other screens.
    host_.showElementMap(x() + platform::twipsToPixels(2800, platform::logicalDpi(this)));
}

void frmWizMeta::Command1_Click()
{
    const QString text = metaTagsText(Text1->text(), Text2->text());
    // metaTagsText gives either nothing or at least one whole tag, so this asks whether there is a
    // tag at all. The dialog closes in both cases.
    if (text.size() >= 2)
        host_.setupMYPage(text);
    close();
}

// The one place where margins reach the page; closing through Insert or Back Image does not pass
// here. All four are written, changed or not, and an empty box writes an empty value.
void frmWizMeta::Command2_Click()
{
    host_.setBodyProperty(QStringLiteral("topMargin"), txtTop->text());
    host_.setBodyProperty(QStringLiteral("bottomMargin"), txtBottom->text());
    host_.setBodyProperty(QStringLiteral("leftMargin"), txtLeft->text());
    host_.setBodyProperty(QStringLiteral("rightMargin"), txtRight->text());
    close();
}

} // namespace htmleditor
