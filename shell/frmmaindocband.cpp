// The frame's document band: the document toolbar `tbToolBar` and the second
// toolbar `Toolbar2` with the font boxes, the calculator value box and the text
// colour buttons. Every command works on the active document window.
#include "shell/frmmain.h"

#include "insertdialogs/form3.h"
#include "insertdialogs/frmsymbols.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/tables.h"
#include "platform/widgets/richtextbox.h"
#include "shell/childwindow.h"
#include "shell/frameinserttarget.h"
#include "shell/module1status.h"
#include "shell/module1windows.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kToolbarContext = QStringLiteral("  tbToolBar ButtonClick v1.04 Vantix");

// Mouse presses and releases of the colour button, with the button pressed.
class ColourButtonFilter : public QObject {
public:
    ColourButtonFilter(frmMain* frame, QObject* parent) : QObject(parent), frame_(frame) {}

    // Returning true ends the event here: the button's own press handling never sees it, so the
    // colour is applied on the press and not on a completed click. Other events take their normal
    // way.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            frame_->cmdColor1_MouseDown(static_cast<QMouseEvent*>(event)->button());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            frame_->cmdColor1_MouseUp();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    frmMain* frame_;
};

// Null when no child is active, when the active child is not a document, or when the document has
// no text box. Callers test only this one result.
platform::RichTextBox* activeText(const frmMain& frame)
{
    auto* document = dynamic_cast<shell::DocumentChild*>(frame.activeChild());
    return document ? document->rtfText() : nullptr;
}

} // namespace

// Needs the central widget's vertical layout with the browser cool bar already in it, because the
// band is placed relative to that bar. Within the band, the toolbars are made before the widgets
// they parent.
void frmMain::createDocumentBand()
{
    cbrDocument_ = new QWidget(centralWidget());
    cbrDocument_->setObjectName(QStringLiteral("cbrDocument"));
    auto* bands = new QVBoxLayout(cbrDocument_);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);

    createDocumentToolbar();
    bands->addWidget(tbToolBar_);

    toolbar2_ = new QToolBar(QStringLiteral("Toolbar2"), cbrDocument_);
    toolbar2_->setObjectName(QStringLiteral("Toolbar2"));
    toolbar2_->setMovable(false);
    list1_ = new QComboBox(toolbar2_);
    list1_->setObjectName(QStringLiteral("list1"));
    list1_->setEditable(true);
    // Text typed into the box is used as it stands but not added to the list; the same holds for
    // the size box.
    list1_->setInsertPolicy(QComboBox::NoInsert);
    list1_->setMinimumWidth(173);
    // This signal comes from a user's choice, not from setCurrentText, so showing the selection's
    // font in the box does not write that font back into the text.
    connect(list1_, &QComboBox::activated, this, &frmMain::list1_Click);
    list2_ = new QComboBox(toolbar2_);
    list2_->setObjectName(QStringLiteral("list2"));
    list2_->setEditable(true);
    list2_->setInsertPolicy(QComboBox::NoInsert);
    list2_->setMinimumWidth(50);
    connect(list2_, &QComboBox::activated, this, &frmMain::list2_Click);
    okButton_ = new QPushButton(QStringLiteral("GO"), toolbar2_);
    okButton_->setObjectName(QStringLiteral("OKButton"));
    connect(okButton_, &QPushButton::clicked, this, &frmMain::OKButton_Click);
    toolbar2_->addWidget(list1_);
    toolbar2_->addWidget(list2_);
    toolbar2_->addWidget(okButton_);
    // Called at this point because the order of addWidget calls is the order on screen: the value
    // box lands between the font's GO button and the colour buttons. It also makes command1_,
    // which holds the remembered size.
    createCalculatorBox();
    cmdColor1_ = new QPushButton(toolbar2_);
    cmdColor1_->setObjectName(QStringLiteral("cmdColor1"));
    cmdColor1_->setToolTip(QStringLiteral("Set text Color "));
    cmdColor1_->setFixedWidth(26);
    // The button owns its filter, so both go together.
    cmdColor1_->installEventFilter(new ColourButtonFilter(this, cmdColor1_));
    command5_ = new QPushButton(toolbar2_);
    command5_->setObjectName(QStringLiteral("Command5"));
    command5_->setFixedWidth(13);
    connect(command5_, &QPushButton::clicked, this, &frmMain::Command5_Click);
    toolbar2_->addWidget(cmdColor1_);
    toolbar2_->addWidget(command5_);
    bands->addWidget(toolbar2_);
    // Must follow the creation of cmdColor1_, whose style sheet it sets. With no colour the button
    // starts with the plain button face.
    setTextColour(std::nullopt);

    // At the top edge, under the browser cool bar (which documents hide).
    auto* layout = qobject_cast<QVBoxLayout*>(centralWidget()->layout());
    // The index after the cool bar's own: with the bar at 1, for example, the band goes in at 2
    // and later items move down.
    layout->insertWidget(layout->indexOf(cbrBrowser_) + 1, cbrDocument_);
    // Hidden until a document window becomes active.
    cbrDocument_->hide();
    // The date and symbol dialogs are handed a reference to this object, so it is made here,
    // before a toolbar click can open them.
    insertTarget_ = std::make_unique<shell::FrameInsertTarget>(*this);
}

void frmMain::createDocumentToolbar()
{
    struct Button {
        const char* key;
        const char* tip;
        bool pressable;
    };
    // Each key does three jobs: it picks the icon, becomes the action's object name for
    // documentButton, and selects the branch in tbToolBar_ButtonClick. A changed key must
    // therefore change in all of these, and its case counts. The last column marks the buttons
    // that can stay pressed.
    static const Button buttons[] = {
        {"New", "Open a new Text Document ", false},
        {"Ie", "Open a new Explorer ", false},
        {"Open", "Open Text File ", false},
        {"Save", "Save Document as", false},
        {"Print", "Pint Document", false},
        {"Preview", "Print Preview using MS Word ", false},
        {"Cut", "Cut selected text or object", false},
        {"Copy", "Copy selected text or object", false},
        {"Paste", "Paste text or object ", false},
        {"Bold", "Set Bold ", true},
        {"Italic", "Set Italic", true},
        {"Underline", "Set Underline", true},
        {"Bulet", "Set Bullet", true},
        {"Align Left", "Set Align Left", true},
        {"Center", "Set Align Center", true},
        {"Align Right", "Set Align Right", true},
        {"Find", "Find and Replase Text", false},
        {"Color", "Set text Color ", false},
        {"Font", "Set text Font", false},
        {"clock", "Insert Time and Date", false},
        {"preview", "Insert symbols from symbols table", false},
        {"Camera", "Insert a Picture (BMP. JPG. TFF. ICO. WMF.)", false},
        {"Excel", "Insert  MS Office or onter aplication object ", false},
        {"Drawing", "Send Document to MS Word", false},
        {"SendMail", "Send Document to Outlook Express as Text", false},
    };
    tbToolBar_ = new QToolBar(cbrDocument_);
    tbToolBar_->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar_->setMovable(false);
    tbToolBar_->setIconSize(QSize(16, 16));
    for (const Button& b : buttons) {
        const QString key = QString::fromUtf8(b.key);
        QAction* action = tbToolBar_->addAction(pictures::icon(pictures::tables::orbiskDocument, key), key);
        action->setObjectName(key);
        action->setToolTip(QString::fromLatin1(b.tip));
        // The handlers set the pressed state themselves.
        action->setCheckable(b.pressable);
        // By the time this signal arrives a checkable action has already flipped. Clicking a
        // released Bold, for example, arrives checked and is released again here; the handler then
        // sets the button from what the text reports. Without a document the button so keeps its
        // earlier state.
        connect(action, &QAction::triggered, this, [this, action, key] {
            if (action->isCheckable())
                action->setChecked(!action->isChecked()); // undo the toolkit's own flip
            tbToolBar_ButtonClick(key);
        });
    }
}

// Compares the whole key with case and returns null for an unknown one, which callers that take
// keys from outside have to test.
QAction* frmMain::documentButton(const QString& key) const
{
    for (QAction* action : tbToolBar_->actions())
        if (action->objectName() == key)
            return action;
    return nullptr;
}

void frmMain::setDocumentBandVisible(bool visible)
{
    cbrDocument_->setVisible(visible);
}

void frmMain::loadDocumentBand()
{
    // The lists are filled before the remembered texts are set, since adding items to an empty box
    // selects the first one. Both boxes are editable, so a remembered font that is not in the list
    // still shows.
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    list1_->clear();
    list1_->addItems(families);
    list2_->clear();
    // Entries run from " 5" to " 72", each with a leading blank, which is why the size is trimmed
    // before it is turned into a number.
    for (int size = 5; size <= 72; ++size)
        list2_->addItem(QLatin1Char(' ') + QString::number(size));
    list1_->setCurrentText(state_.fontName);
    list2_->setCurrentText(state_.fontSize);
    // The tags copy the box texts, so this has to come after the texts are set, and the tip, which
    // reads the tags, after both.
    okButton_->setProperty("Tag", list1_->currentText());
    command1_->setProperty("Tag", list2_->currentText());
    showLastSelectTip();
}

void frmMain::showLastSelectTip()
{
    okButton_->setToolTip(QStringLiteral("Last Select: ") + okButton_->property("Tag").toString() +
                          QStringLiteral(" Size: ") + command1_->property("Tag").toString());
}

void frmMain::tbToolBar_ButtonClick(const QString& key)
{
    // The branches only record a failure here; it is reported once at the end. An unknown key
    // matches no branch, leaves this empty and does nothing.
    QString error;
    auto* document = dynamic_cast<shell::DocumentChild*>(activeChild());
    platform::RichTextBox* text = document ? document->rtfText() : nullptr;
    const QString noDocument = QStringLiteral("Object doesn't support this property or method");
    // The document test comes first so that a browser window with a member of the same name is not
    // called from this toolbar. A document lacking the member gives the same error as no document.
    const auto call = [&](const char* member) {
        if (!document || !callActive(member))
            error = noDocument;
    };
    // A format without a value counts as off, so the first click turns it on for the whole
    // selection. The button is then set from the value read back, not from the one asked for. The
    // button lookup is not tested for null, so use this only with keys from the button table.
    const auto toggle = [&](std::optional<bool> (platform::RichTextBox::*get)() const,
                            void (platform::RichTextBox::*set)(bool)) {
        if (!text) {
            error = noDocument;
            return;
        }
        (text->*set)(!(text->*get)().value_or(false));
        documentButton(key)->setChecked((text->*get)().value_or(false));
    };
    // Sets the text only and leaves the three alignment buttons as they are; their pressed state
    // comes through setDocumentButtonPressed.
    const auto align = [&](int alignment) {
        if (!text) {
            error = noDocument;
            return;
        }
        text->setSelAlignment(alignment);
    };

    if (key == QLatin1String("New")) {
        NewDocument();
    } else if (key == QLatin1String("Ie")) {
        Module1::OpenBrowserWindow(*this, QStringLiteral("Home Page"), 2);
    } else if (key == QLatin1String("Open")) {
        call("mnuFileOpen_Click");
    } else if (key == QLatin1String("Save")) {
        call("mnuFileSave_Click");
    } else if (key == QLatin1String("Print")) {
        call("mnuFilePrint_Click");
    } else if (key == QLatin1String("Preview")) {
        call("mnuFilePrintPreview_Click");
    } else if (key == QLatin1String("Cut")) {
        call("mnuEditCut_Click");
    } else if (key == QLatin1String("Copy")) {
        call("mnuEditCopy_Click");
    } else if (key == QLatin1String("Paste")) {
        if (document)
            document->mnuEditPaste_Click();
        else
            error = noDocument;
    } else if (key == QLatin1String("Bold")) {
        toggle(&platform::RichTextBox::SelBold, &platform::RichTextBox::setSelBold);
    } else if (key == QLatin1String("Italic")) {
        toggle(&platform::RichTextBox::SelItalic, &platform::RichTextBox::setSelItalic);
    } else if (key == QLatin1String("Underline")) {
        toggle(&platform::RichTextBox::SelUnderline, &platform::RichTextBox::setSelUnderline);
    } else if (key == QLatin1String("Bulet")) {
        toggle(&platform::RichTextBox::SelBullet, &platform::RichTextBox::setSelBullet);
    } else if (key == QLatin1String("Align Left")) {
        align(platform::RichTextBox::AlignLeft);
    } else if (key == QLatin1String("Center")) {
        align(platform::RichTextBox::AlignCenter);
    } else if (key == QLatin1String("Align Right")) {
        align(platform::RichTextBox::AlignRight);
    } else if (key == QLatin1String("Find")) {
        // The document window shows the frame's find dialog.
        call("mnuEditFind_Click");
    } else if (key == QLatin1String("Color")) {
        call("mnuEditColor_Click");
    } else if (key == QLatin1String("Font")) {
        call("mnuEditFont_Click");
    } else if (key == QLatin1String("clock")) {
        // The dialog is kept and reused while it exists; the pointer turns null once it is
        // destroyed, and the next click makes a new one. Raising and activating bring an already
        // open dialog to the front.
        if (!dateDialog_)
            dateDialog_ = new Form3(*insertTarget_, Form3::Style::shell(), this);
        dateDialog_->show();
        dateDialog_->raise();
        dateDialog_->activateWindow();
    } else if (key == QLatin1String("preview")) {
        if (!symbolDialog_)
            symbolDialog_ = new frmSymbols(*insertTarget_, frmSymbols::Style::shell(), this);
        symbolDialog_->show();
        symbolDialog_->raise();
        symbolDialog_->activateWindow();
    } else if (key == QLatin1String("Camera")) {
        // The result tests false on failure and then carries the text to report. No document is
        // needed to open the editor.
        const platform::LaunchResult shown = showPictureEditor();
        if (!shown)
            error = shown.error;
    } else if (key == QLatin1String("Excel")) {
        call("InsertExcelObject_Click");
    } else if (key == QLatin1String("Drawing")) {
        call("mnuFileSend1_Click");
    } else if (key == QLatin1String("SendMail")) {
        call("mnuFileSend2_Click");
    }
    if (!error.isEmpty())
        Module1::ShowError(*this, error, kToolbarContext);
}

void frmMain::list1_Click()
{
    const QString name = list1_->currentText();
    if (platform::RichTextBox* text = activeText(*this))
        text->setSelFontName(name);
    // Remembered even when no document is active, so that the GO button can apply the font later.
    okButton_->setProperty("Tag", name);
    showLastSelectTip();
    if (platform::RichTextBox* text = activeText(*this))
        text->setFocus();
    Module1::ShowStatus(*this, QStringLiteral("GO button memo font is ") + name);
}

void frmMain::list2_Click()
{
    const QString size = list2_->currentText();
    platform::RichTextBox* text = activeText(*this);
    bool isNumber = false;
    // " 12" is trimmed and gives 12 points. "abc" fails the conversion and "0" fails the test for
    // a positive size, so neither touches the text.
    const double points = size.trimmed().toDouble(&isNumber);
    if (text && isNumber && points > 0)
        text->setSelFontSize(points);
    if (text)
        text->setFocus();
    // Stores the raw text, valid or not; OKButton_Click checks it again before using it.
    command1_->setProperty("Tag", size);
    showLastSelectTip();
}

// Applies the remembered font and size, not what the boxes show now: the boxes follow the
// selection of the active document, while the tags change only at start-up and when the user picks
// from a list.
void frmMain::OKButton_Click()
{
    platform::RichTextBox* text = activeText(*this);
    if (!text)
        return;
    // An unusable size is skipped and the font name is still applied.
    bool isNumber = false;
    const double points = command1_->property("Tag").toString().trimmed().toDouble(&isNumber);
    if (isNumber && points > 0)
        text->setSelFontSize(points);
    text->setSelFontName(okButton_->property("Tag").toString());
    text->setFocus();
}

void frmMain::setTextColour(std::optional<std::int32_t> colour)
{
    textColour_ = colour;
    if (colour) {
        const std::int32_t c = *colour;
        // The low byte is red, then green, then blue. For 0xFF8000 that gives red 0, green 128 and
        // blue 255, so the style sheet gets #0080ff.
        const QColor shown(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        cmdColor1_->setStyleSheet(QStringLiteral("background-color: %1;").arg(shown.name()));
    } else {
        cmdColor1_->setStyleSheet(QString());
    }
}

void frmMain::cmdColor1_MouseDown(Qt::MouseButton button)
{
    // The right button only forgets the chosen colour; the text keeps its own.
    if (button == Qt::RightButton) {
        setTextColour(std::nullopt);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // With no colour chosen the selection gets 0, which is black.
    if (platform::RichTextBox* text = activeText(*this))
        text->setSelColor(textColour_.value_or(0));
}

void frmMain::cmdColor1_MouseUp()
{
    okButton_->setFocus();
}

void frmMain::Command5_Click()
{
    // Other child windows are ignored without a message, unlike the toolbar's "Color" button,
    // which reports an error for them.
    if (dynamic_cast<shell::DocumentChild*>(activeChild()))
        callActive("mnuEditColor_Click");
}

void frmMain::setDocumentButtonPressed(const QString& key, bool pressed)
{
    // Setting the checked state does not emit triggered, so a document can mirror its selection
    // here without running the command. Unknown keys are ignored.
    if (QAction* button = documentButton(key))
        button->setChecked(pressed);
}

void frmMain::setDocumentButtonEnabled(const QString& key, bool enabled)
{
    if (QAction* button = documentButton(key))
        button->setEnabled(enabled);
}

void frmMain::setDocumentFontTexts(const std::optional<QString>& name, const std::optional<QString>& size)
{
    // Only the visible texts change. No activated signal follows, so the document's font is not
    // set again, and the remembered font and size behind the GO button stay as they were.
    if (name)
        list1_->setCurrentText(*name);
    if (size)
        list2_->setCurrentText(*size);
}

Form3* frmMain::dateDialog() const
{
    // Null before the first "clock" click and again after the dialog is destroyed; a dialog that
    // is merely hidden is still returned.
    return dateDialog_;
}

frmSymbols* frmMain::symbolDialog() const
{
    return symbolDialog_;
}
