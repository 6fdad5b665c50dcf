/*
 * Lays out a fixed-size window of typed fields and turns them into an HTML object tag on the
 * clipboard. The constructor creates every child through coordinates in twips, which px()
 * converts, then fits the captions and stacks the size boxes on top. Command1_Click() reads the
 * boxes afresh, hands them to ObjectTag::Build() and copies the result to Text1 and the clipboard.
 * The start texts of the size and alignment boxes must match the values that Build() leaves out.
 */
#include "objectplug/frmactivex.h"

#include "objectplug/objecttag.h"
#include "platform/core/twips.h"
#include "platform/widgets/captionfit.h"
#include "platform/widgets/dpi.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <utility>

namespace {

// A list that says, while it is empty, why it is and what to do instead: no
// control libraries are registered on this system, so the fields are typed.
class HintList : public QListWidget {
public:
    HintList(const QString& hint, QWidget* parent) : QListWidget(parent), hint_(hint) {}

protected:
    // The base class paints first, so the hint lies over the empty list's background. The painter
    // opens on the viewport because a scroll area's paint event belongs to that widget, not to the
    // frame around it. Once the list has an item, the hint is no longer drawn.
    void paintEvent(QPaintEvent* event) override
    {
        QListWidget::paintEvent(event);
        if (count() > 0)
            return;
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(viewport()->rect().adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, hint_);
    }

private:
    QString hint_;
};

} // namespace

frmActiveX::frmActiveX(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmActiveX"));
    setWindowTitle(QStringLiteral("Add ActiveX Control (OCX)"));
    // The small dialog font the layout was made for.
    QFont small = font();
    small.setPointSizeF(8.0);
    // Children inherit the window's font, so this one call sets the size for the captions that are
    // fitted further down.
    setFont(small);
    setFixedSize(px(7050), px(5220));
    move(px(2985), px(2550));

    label("Label2", QStringLiteral("System Library:"), 60, 60, 4005, 255);
    List2 = new HintList(QStringLiteral("No control libraries: type the Control ID."), this);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setGeometry(px(30), px(300), px(4065), px(2595));
    label("Label3", QStringLiteral("Libary enable Controls:"), 4170, 60, 2835, 225);
    List1 = new HintList(QStringLiteral("None: type the Control Name."), this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(px(4140), px(300), px(2865), px(2595));

    label("Label11", QStringLiteral("Control Name:"), 30, 2940, 1035, 255);
    TextName = textBox("TextName", QString(), 1140, 2910, 5865, 285);
    label("Label12", QStringLiteral("Version:"), 30, 3240, 1035, 255, true);
    Label6 = label("Label6", QString(), 1140, 3240, 5865, 255);
    label("Label13", QStringLiteral("Description:"), 30, 3540, 1035, 255, true);
    Label5 = label("Label5", QString(), 1140, 3540, 5865, 255);
    label("Label14", QStringLiteral("Control ID:"), 30, 3870, 1035, 255, true);
    TextID = textBox("TextID", QString(), 1140, 3840, 5865, 285);
    label("Label4", QStringLiteral("Codebase:"), 30, 4200, 1035, 255, true);
    TextBase = textBox("TextBase", QString(), 1140, 4170, 4155, 285);
    // One label carries both the word and the percent sign: it runs from 5430 to 6975 twips, and
    // the box from 6000 to 6615 lies over the blanks between them. A change to the font or the
    // count of blanks moves the sign.
    label("Label7", QStringLiteral("Width") + QString(19, QLatin1Char(' ')) + QLatin1Char('%'), 5430, 4200, 1545, 255);
    TextW = textBox("TextW", QStringLiteral("100"), 6000, 4170, 615, 285);
    label("Label8", QStringLiteral("Data File:"), 30, 4530, 1035, 255, true);
    TextFile = textBox("TextFile", QString(), 1140, 4500, 4155, 285);
    label("Label9", QStringLiteral("Height") + QString(18, QLatin1Char(' ')) + QLatin1Char('%'), 5430, 4530, 1545, 255);
    TextH = textBox("TextH", QStringLiteral("100"), 6000, 4500, 615, 285);
    label("Label1", QStringLiteral("Aligment"), 30, 4860, 1035, 255, true);

    ComboAlignment = new QComboBox(this);
    ComboAlignment->setObjectName(QStringLiteral("ComboAlignment"));
    ComboAlignment->setEditable(true);
    // Return in an editable combo box would otherwise add the typed text to the list; this keeps
    // the list to the entries of alignments().
    ComboAlignment->setInsertPolicy(QComboBox::NoInsert);
    ComboAlignment->addItems(ObjectTag::alignments());
    // Filling an empty combo box selects its first entry, which would start the box at "top". The
    // selection is cleared before the start text is set, since clearing it also empties the edit
    // field.
    ComboAlignment->setCurrentIndex(-1);
    // Build() compares this text exactly, capital included, to leave the align attribute out.
    ComboAlignment->setEditText(QStringLiteral("Default"));
    ComboAlignment->setGeometry(px(1140), px(4830), px(975), px(315));

    Command2 = new QPushButton(QStringLiteral("Exit"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(px(3810), px(4860), px(1515), px(315));
    Command1 = new QPushButton(QStringLiteral("Build"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(px(5430), px(4860), px(1575), px(315));

    // Below the client area's bottom edge, so never in view: the tag reaches the user through the clipboard.
    Text1 = new QPlainTextEdit(QStringLiteral("Text1"), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The top edge at 5280 twips lies 60 below the window's fixed height of 5220.
    Text1->setGeometry(px(120), px(5280), px(6795), px(1575));

    // Captions the dialog font makes wider than their twips push the box beside them along.
    const std::pair<const char*, QWidget*> rows[] = {
        {"Label11", TextName}, {"Label12", Label6}, {"Label13", Label5}, {"Label14", TextID}, {"Label4", TextBase},
        {"Label7", nullptr},   {"Label8", TextFile}, {"Label9", nullptr}, {"Label1", ComboAlignment},
        {"Label2", nullptr},   {"Label3", nullptr},
    };
    // The captions are found by object name, so a name here must match the one given to label(); a
    // mismatch passes a null label on. A null second entry means that no box beside the caption is
    // to be moved.
    for (const auto& [name, right] : rows)
        platform::fitCaption(findChild<QLabel*>(QLatin1String(name)), right);

    // The labels beside the size boxes are created first, so the boxes cover their blanks.
    TextW->raise();
    TextH->raise();

    connect(Command1, &QPushButton::clicked, this, &frmActiveX::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmActiveX::Command2_Click);
}

// A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel and the window's 7050 by 5220 become
// 470 by 348. Only the layout code calls this, so the pixel positions are worked out once, during
// construction.
int frmActiveX::px(int twips) const
{
    return platform::twipsToPixels(twips, platform::logicalDpi(this));
}

// Position and size are in twips. The window owns the label as its parent, so the returned pointer
// is not to be deleted by the caller.
QLabel* frmActiveX::label(const char* name, const QString& text, int l, int t, int w, int h, bool right)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(px(l), px(t), px(w), px(h));
    if (right)
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

QLineEdit* frmActiveX::textBox(const char* name, const QString& text, int l, int t, int w, int h)
{
    auto* box = new QLineEdit(text, this);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(px(l), px(t), px(w), px(h));
    return box;
}

void frmActiveX::Command1_Click()
{
    ObjectTag::Fields fields;
    fields.classId = TextID->text();
    fields.name = TextName->text();
    fields.codeBase = TextBase->text();
    fields.dataFile = TextFile->text();
    fields.width = TextW->text();
    fields.height = TextH->text();
    // The current text covers both a picked entry and a word typed by hand, which goes into the
    // tag as it stands.
    fields.alignment = ComboAlignment->currentText();
    const QString tag = ObjectTag::Build(fields);
    Text1->setPlainText(tag);
    // The tag itself, not the box's text: the box keeps no CR LF of its own.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(tag);
}

void frmActiveX::Command2_Click()
{
    // With Qt's defaults, closing the last visible window also ends the event loop, and so the
    // program.
    close();
}
