// The main window's code pane: its layouts and splitter bar, its buttons, Edit
// Source and Edit Object, the properties button's place, Send Source to the
// clipboard and About.
#include "htmleditor/mainform.h"
#include "htmleditor/menuitems.h"

#include "htmleditor/codepanewidgets.h"

#include "codeview/frmcodeeditor.h"

#include "platform/codeedit/codemax.h"
#include "platform/codeedit/codemaxsettings.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"

#include "about/frmabout.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStatusBar>
#include <QToolButton>

#include <cmath>

namespace {

// A twip is 1/1440 inch, so at 96 dpi a pixel is 15 twips: 400 twips give 26.67, rounded to 27.
// lround takes the nearest pixel, halves away from zero, where a bare cast would cut every
// fraction off.
int toPixels(float twips, double dpi)
{
    return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / 1440.0));
}

// A selection that holds nothing but a line end holds nothing to copy.
bool emptyLine(const QString& text)
{
    // Strips trailing CR and LF in any mix from a copy: "\r\n" ends up empty and counts as an
    // empty line, while a line of spaces does not. An empty selection also gives true.
    QString line = text;
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line.isEmpty();
}

} // namespace

// ---------------------------------------------------------------- wiring

void MainForm::wireCodePane()
{
    // The code pane shows HTML in the colours, switches and font stored for it.
    RichTxtBox2->SetLanguageName(QStringLiteral("html"));
    platform::CodeMaxSettings::ReadCodeMaxSettings(*RichTxtBox2, options_.settings, kAppName);

    // The bar and the buttons are children of the central widget, so their positions count from
    // its top left corner and not from the window's. applyCodePaneLayout allows for that.
    QWidget* client = centralWidget();
    Picture2 = new htmleditor::SplitterBar(client);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    connect(Picture2, &htmleditor::SplitterBar::MouseDown, this, &MainForm::Picture2_MouseDown);
    connect(Picture2, &htmleditor::SplitterBar::MouseMove, this, &MainForm::Picture2_MouseMove);
    connect(Picture2, &htmleditor::SplitterBar::MouseUp, this, &MainForm::Picture2_MouseUp);

    // The buttons stand 400 twips apart: small faces, a theme picture where there is one.
    const double dpi = platform::logicalDpi(this);
    // At 96 dpi this is 26 by 20 pixels. A step of 400 twips is about 27 pixels, so a wider face
    // would make neighbouring buttons touch or overlap.
    const QSize face(toPixels(390, dpi), toPixels(300, dpi));
    const auto dress = [face](QToolButton* button, const char* name, const char* icon, const char* text,
                              const char* tip) {
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        button->setText(QString::fromLatin1(text));
        button->setToolTip(QString::fromLatin1(tip));
        // The icon has to be set before this test. Where the theme lacks the picture, the button
        // falls back to its one-letter text instead of showing a blank face.
        button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        button->setFixedSize(face);
    };
    // These three are PressButtons because their slots need to know which mouse button was
    // pressed: left and right do different things. CmdUpdate has one action, so a plain clicked
    // signal is enough for it.
    cmdHtmlCopy = new htmleditor::PressButton(client);
    dress(cmdHtmlCopy, "cmdHtmlCopy", "edit-copy", "C", "Copy all / Copy Line");
    cmdHtmlPaste = new htmleditor::PressButton(client);
    dress(cmdHtmlPaste, "cmdHtmlPaste", "edit-paste", "P", "Paste / Clear & paste");
    CommanZoom = new htmleditor::PressButton(client);
    dress(CommanZoom, "CommanZoom", "zoom-in", "Z", "Zomm Sourse / Break Source");
    connect(cmdHtmlCopy, &htmleditor::PressButton::MouseDown, this, &MainForm::cmdHtmlCopy_MouseDown);
    connect(cmdHtmlPaste, &htmleditor::PressButton::MouseDown, this, &MainForm::cmdHtmlPaste_MouseDown);
    connect(CommanZoom, &htmleditor::PressButton::MouseDown, this, &MainForm::CommanZoom_MouseDown);
    CmdUpdate = new QToolButton(client);
    dress(CmdUpdate, "CmdUpdate", "go-up", "U", "Paste Up code ( Overwrite any Selected Object in DHTML erea )");
    if (CommanSet)
        CommanSet->setFixedSize(face);
    connect(CmdUpdate, &QToolButton::clicked, this, &MainForm::CmdUpdate_Click);

    // Front to back: the map's Set button, the design area, the code pane's
    // buttons, the code pane, the bar.
    Picture2->lower();
    // Each raise() puts its widget in front of its siblings, so these calls run from back to
    // front, the reverse of the list above. Changing their order changes which widget covers which
    // where they overlap.
    RichTxtBox2->raise();
    for (QWidget* w : std::initializer_list<QWidget*>{CommanZoom, CmdUpdate, cmdHtmlCopy, cmdHtmlPaste, Picture1})
        w->raise();
    if (CommanSet)
        CommanSet->raise();

    connect(control_, &EditControl::onclick, this, &MainForm::DHTMLEdit1_onclick);

    QMenuBar* bar = menuBar();
    mnuEditObj->setEnabled(true);
    connect(mnuEditObj, &QAction::triggered, this, &MainForm::mnuEditObj_Click);
    nmuEditObj2->setEnabled(true);
    connect(nmuEditObj2, &QAction::triggered, this, &MainForm::nmuEditObj2_Click);
    // The item is found by its caption, so this text must stay in step with the menu's. If no item
    // comes back, nothing is connected and the rest of the wiring goes on.
    if (QAction* item = htmleditor::menuItemCaptioned(bar->findChild<QMenu*>(QStringLiteral("ViewWindows")), QStringLiteral("To &Clopboard"))) {
        item->setObjectName(QStringLiteral("CopyHTML"));
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, &MainForm::CopyHTML_Click);
    }
    if (QAction* item = htmleditor::menuItemCaptioned(bar->findChild<QMenu*>(QStringLiteral("Help")), QStringLiteral("&About "))) {
        item->setObjectName(QStringLiteral("AboutLumbrae"));
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, &MainForm::AboutLumbrae_Click);
    }

    // Must be set before the layout below, which places the properties button from it. Ten twips
    // is also the least distance that DHTMLEdit1_onclick allows.
    commandPropertiesTwips_ = QPointF(10, 10);
    Form_Resize();
}

// ---------------------------------------------------------------- layouts

void MainForm::resizeEvent(QResizeEvent* event)
{
    // The base class handles the event first; then the normal layout is applied. Resizing the
    // window therefore also ends the code pane layout that form_resize2 set up.
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

// Refreshes split_.window, in twips, from the window's present pixel geometry. The callers run it
// before asking split_ for a layout, so that the result fits the current size.
void MainForm::measureWindow()
{
    // The window's own layout first places the tool band, the client and the status bar.
    if (layout())
        layout()->activate();
    const double dpi = platform::logicalDpi(this);
    // The inverse of toPixels, without rounding: 20 pixels at 96 dpi are 300 twips.
    const auto twips = [dpi](int pixels) { return static_cast<float>(pixels * 1440.0 / dpi); };
    QWidget* menu = menuWidget();
    const int clientTop = menu && !menu->isHidden() ? menu->height() : 0;
    // The tool band is what lies between the menu and the central widget. With a 22 pixel menu and
    // the central widget at y = 60, it is 38 pixels high, or 570 twips at 96 dpi. A missing or
    // hidden menu counts as zero.
    const int coolBar = centralWidget()->y() - clientTop;
    const int status = statusBar()->isHidden() ? 0 : statusBar()->height();
    split_.window.clientWidth = twips(width());
    // This height leaves out the menu but still includes the tool band and the status bar, which
    // are passed separately. The outer height also takes in the window frame.
    split_.window.clientHeight = twips(height() - clientTop);
    split_.window.outerHeight = twips(frameGeometry().height());
    split_.window.coolBarHeight = twips(coolBar);
    split_.window.statusBarHeight = twips(status);
}

void MainForm::applyCodePaneLayout()
{
    const double dpi = platform::logicalDpi(this);
    const float top = split_.window.coolBarHeight; // the client widget starts below the tool band
    const auto place = [dpi](QWidget* widget, float left, float y, float width, float height) {
        widget->setGeometry(toPixels(left, dpi), toPixels(y, dpi), toPixels(width, dpi), toPixels(height, dpi));
    };
    const htmleditor::CodePaneLayout& l = split_;
    place(Picture1, l.picture1.left, l.picture1.top - top, l.picture1.width, l.picture1.height);
    // Unlike its neighbours, this rectangle is used as it stands, already relative to the widget's
    // own parent, so the tool band's height is not taken off.
    place(control_->widget(), l.dhtmlEdit.left, l.dhtmlEdit.top, l.dhtmlEdit.width, l.dhtmlEdit.height);
    place(RichTxtBox2, l.codePane.left, l.codePane.top - top, l.codePane.width, l.codePane.height);
    place(Picture2, 0, l.barTop - top, htmleditor::CodePaneLayout::kBarWidth, htmleditor::CodePaneLayout::kBarHeight);
    // The buttons keep the size they are drawn at; only their places follow the layout.
    const auto move = [&](QWidget* widget, float left) {
        if (widget)
            widget->move(toPixels(left, dpi), toPixels(l.buttons.top - top, dpi));
    };
    move(CommanZoom, l.buttons.zoomLeft);
    move(CmdUpdate, l.buttons.updateLeft);
    // CommanSet shares its place with CmdUpdate. As it was raised last in wireCodePane, it covers
    // that button while it is shown. It may also be null, which the lambda checks for.
    move(CommanSet, l.buttons.updateLeft);
    move(cmdHtmlCopy, l.buttons.copyLeft);
    move(cmdHtmlPaste, l.buttons.pasteLeft);
    CommandProperties->move(toPixels(float(commandPropertiesTwips_.x()), dpi),
                            toPixels(float(commandPropertiesTwips_.y()), dpi));
}

void MainForm::Form_Resize()
{
    // Resize events can arrive before wireCodePane has created the bar, and a minimized window has
    // no useful size to lay out. In both cases the present layout is kept.
    if (isMinimized() || !Picture2)
        return;
    measureWindow();
    split_.normalLayout();
    codePaneShown_ = false;
    applyCodePaneLayout();
}

void MainForm::form_resize2()
{
    measureWindow();
    split_.codePaneLayout();
    codePaneShown_ = true;
    applyCodePaneLayout();
    // Events already queued are handled here, before the focus moves to the design area, so other
    // slots may run inside this call.
    QCoreApplication::processEvents();
    control_->widget()->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- splitter bar

void MainForm::Picture2_MouseDown(int button, int /*shift*/, float x, float y)
{
    split_.mouseDown(button, x, y);
}

void MainForm::Picture2_MouseMove(int button, int /*shift*/, float x, float y)
{
    if (button != htmleditor::CodePaneLayout::kLeft)
        return;
    // Measured anew on each move, so the drag works with the window's current size. Moves without
    // the left button have already returned and change nothing.
    measureWindow();
    split_.mouseMove(button, x, y);
    applyCodePaneLayout();
}

void MainForm::Picture2_MouseUp(int button, int /*shift*/, float x, float y)
{
    split_.mouseUp(button, x, y);
    applyCodePaneLayout();
}

// ---------------------------------------------------------------- Edit Source, Edit Object

void MainForm::mnuEditObj_Click()
{
    RichTxtBox2->SetText(QString());
    RichTxtBox2->ResetEditState();
    Tag = QStringLiteral("Insert2");
    RichTxtBox2->SetText(GetSelectionHTML());
    RichTxtBox2->ResetEditState();
    // Tells CmdUpdate_Click that the pane holds a selection's markup, so the text goes back
    // through putAtSelection and not over the active element.
    paneHoldsElement_ = false;
    form_resize2();
}

void MainForm::nmuEditObj2_Click()
{
    // With nothing selected, this command closes the pane by returning to the normal layout. For a
    // text or control selection it loads the active element. If the type or the markup cannot be
    // read, the pane still opens, with its earlier text and flag unchanged.
    const EditControl::Result<QString> type = control_->SelectionType();
    if (type.ok() && type.value == QLatin1String("None")) {
        Form_Resize();
        return;
    }
    Tag = QStringLiteral("Insert2");
    if (type.ok() && (type.value == QLatin1String("Text") || type.value == QLatin1String("Control"))) {
        const EditControl::Result<QString> html = control_->ActiveElementHtml();
        if (html.ok()) {
            RichTxtBox2->SetText(html.value);
            RichTxtBox2->ResetEditState();
            // Set only once the element's markup is really in the pane, so that the flag and the
            // text keep matching.
            paneHoldsElement_ = true;
        }
    }
    form_resize2();
}

// ---------------------------------------------------------------- the pane's buttons

void MainForm::cmdHtmlCopy_MouseDown(int button)
{
    RichTxtBox2->SetFocus();
    if (button == htmleditor::CodePaneLayout::kRight) {
        RichTxtBox2->RunCommand(platform::CodeMaxCommand::SelectLine);
        // Leaving before Copy() keeps the clipboard's present contents when the line is blank.
        if (emptyLine(RichTxtBox2->SelectedText()))
            return;
        RichTxtBox2->Copy();
        return;
    }
    // A left press copies the selection if there is one. Otherwise it selects the whole text
    // first, and that selection stays in the pane.
    if (RichTxtBox2->SelectedText().isEmpty())
        RichTxtBox2->RunCommand(platform::CodeMaxCommand::SelectAll);
    RichTxtBox2->Copy();
}

void MainForm::cmdHtmlPaste_MouseDown(int button)
{
    if (button == htmleditor::CodePaneLayout::kRight) {
        // Emptying the pane first makes the paste replace the whole text instead of going in at
        // the caret or over the selection.
        RichTxtBox2->SetText(QString());
        RichTxtBox2->Paste();
        return;
    }
    RichTxtBox2->SetFocus();
    RichTxtBox2->Paste();
}

// Puts a line break between adjoining tags: "<p><b>a</b> <i>" becomes "<p>\r\n<b>a</b>\r\n<i>".
// Tags already on separate lines, or parted by two or more spaces, stay as they are, so a second
// run changes nothing. It matches characters only and does not parse the HTML.
QString MainForm::breakSource(const QString& text)
{
    static const QString kBreak = QStringLiteral(">\r\n<");
    QString out;
    const qsizetype n = text.size();
    // The two replacements ("><", then "> <") never overlap, so one scan does both.
    out.reserve(n + n / 8);
    const QChar* s = text.constData();
    qsizetype copied = 0;
    // Stopping one short of the end keeps s[i + 1] in range. For empty text the loop does not run
    // and the result is empty.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (s[i] != u'>')
            continue;
        qsizetype after = 0;
        if (s[i + 1] == u'<')
            after = 1;
        else if (s[i + 1] == u' ' && i + 2 < n && s[i + 2] == u'<')
            after = 2;
        if (after == 0)
            continue;
        // Copies what lies between the last match and this '>'. The '>' and '<' themselves come
        // from kBreak. In "<p><b>" the match is at 2: "<p" is copied, then the break, and copying
        // resumes at 4, after the '<'.
        out.append(s + copied, i - copied);
        out.append(kBreak);
        i += after; // at the '<'
        copied = i + 1;
    }
    out.append(s + copied, n - copied);
    return out;
}

void MainForm::CommanZoom_MouseDown(int button)
{
    if (button == htmleditor::CodePaneLayout::kRight) {
        RichTxtBox2->SetText(breakSource(RichTxtBox2->Text()));
        return;
    }
    // Asked before anything is changed, so a refusal leaves Tag and the source window as they
    // were.
    if (!sourceWindowMayBeFilledAnew())
        return;
    Tag = QStringLiteral("Insert2");
    frmCodeEditor* editor = codeEditor();
    editor->show();
    editor->fillAnew(RichTxtBox2->Text());
    editor->showNormal();
    editor->CE1->SetFocus();
    // Tag ends as "map" while the map's Set button is showing, and as "Insert2" otherwise. This
    // has to follow the assignment above, which would overwrite it.
    if (CommanSet && !CommanSet->isHidden())
        Tag = QStringLiteral("map");
}

void MainForm::CmdUpdate_Click()
{
    const QString text = RichTxtBox2->Text();
    // What Edit Object put in the pane is the element's whole markup: it replaces
    // that element. Anything else replaces the selection.
    const EditControl::Error error =
        paneHoldsElement_ ? control_->ReplaceActiveElement(text) : putAtSelection(text, false, false);
    // The pane keeps its text whether the update succeeds or fails, so after an error the user's
    // edits are still there.
    if (error.failed())
        showError(kAppName + QStringLiteral(": CmdUpdate_Click"), error.description);
}

// ---------------------------------------------------------------- page click, properties button

void MainForm::DHTMLEdit1_onclick()
{
    const EditControl::Result<QPoint> at = control_->ClickPosition();
    if (!at.ok())
        return;
    // The click's place in the view's pixels, in twips at the window's own DPI; the
    // button sits up and to the left of it, never beyond the design area's top left.
    const double perPixel = 1440.0 / platform::logicalDpi(this);
    // At 96 dpi a click at (100, 20) is (1500, 300) twips. Left becomes 900; top would be -200 and
    // is held at 10. The button then goes to pixel (60, 1).
    const double left = std::max(at.value.x() * perPixel - 600, 10.0);
    const double top = std::max(at.value.y() * perPixel - 500, 10.0);
    // Kept in twips so that applyCodePaneLayout can put the button back here whenever the window
    // is laid out again.
    commandPropertiesTwips_ = QPointF(left, top);
    const double dpi = platform::logicalDpi(this);
    CommandProperties->move(toPixels(float(left), dpi), toPixels(float(top), dpi));
}

// ---------------------------------------------------------------- send source, about

void MainForm::CopyHTML_Click()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Cleared before the page is read, so if that fails the clipboard is left empty and earlier
    // contents cannot be mistaken for the page source.
    clipboard->clear();
    // As the control holds the page: media links keep their marker.
    const EditControl::Result<QString> html = control_->DocumentHTML();
    if (html.ok())
        clipboard->setText(html.value);
}

void MainForm::AboutLumbrae_Click()
{
    frmAbout::showFor(AboutProgram::Lumbrae, this);
}
