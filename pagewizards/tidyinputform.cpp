#include "pagewizards/tidyinputform.h"

#include "pagewizards/tidypass.h"
#include "pagewizards/tidypasschild.h"

#include "platform/codeedit/plaintextbox.h"
#include "platform/core/launcher.h"
#include "platform/core/twips.h"
#include "platform/widgets/captionfit.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace htmleditor {

namespace {

// Every row of the message list is as wide as its widest message: the list lays out
// rows of one size (a messy page gives millions), which it took from the first row,
// and cut off any longer message after it. The list then scrolls sideways to the end
// of the longest.
class WidestRowDelegate : public QStyledItemDelegate {
public:
    WidestRowDelegate(const TidyMessageModel& rows, QObject* parent) : QStyledItemDelegate(parent), rows_(rows) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const qsizetype widest = rows_.messages().longestRow();
        if (widest <= 0 || widest >= rows_.rowCount())
            return QStyledItemDelegate::sizeHint(option, index);
        const QSize first = QStyledItemDelegate::sizeHint(option, index);
        const QSize longest = QStyledItemDelegate::sizeHint(option, rows_.index(static_cast<int>(widest)));
        return QSize(std::max(first.width(), longest.width()), std::max(first.height(), longest.height()));
    }

private:
    const TidyMessageModel& rows_;
};

} // namespace

TidyInputForm::TidyInputForm(TidyHost& host, const platform::Launcher& launcher, const QString& debugFolder,
                             wizards::Build build)
    : QDialog(nullptr), host_(host), launcher_(launcher), debugFolder_(debugFolder), build_(build)
{
    setObjectName(QStringLiteral("TidyInputForm"));
    setWindowTitle(QStringLiteral("Fixing Code Betta 1.01"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    const double dpi = platform::logicalDpi(this);
    auto place = [&](QWidget* w, const char* name, int left, int top, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(platform::twipsToPixels(left, dpi), platform::twipsToPixels(top, dpi),
                       platform::twipsToPixels(width, dpi), platform::twipsToPixels(height, dpi));
    };
    setFixedSize(platform::twipsToPixels(8400, dpi), platform::twipsToPixels(6345, dpi));

    place(new QLabel(QStringLiteral("Configuration File"), this), "ConfigLabel", 60, 60, 1365, 255);
    ConfigFile = new QLineEdit(this);
    place(ConfigFile, "ConfigFile", 1440, 30, 5835, 288);
    platform::fitCaption(findChild<QLabel*>(QStringLiteral("ConfigLabel")), ConfigFile);
    auto* edit = new QPushButton(QStringLiteral("Edit.."), this);
    place(edit, "Browse4Config", 7320, 30, 1035, 312);
    place(new QLabel(QStringLiteral("Error Report File"), this), "Label1", 60, 390, 1335, 255);
    ErrorFile = new QLineEdit(this);
    place(ErrorFile, "ErrorFile", 1440, 390, 5835, 288);
    platform::fitCaption(findChild<QLabel*>(QStringLiteral("Label1")), ErrorFile);
    auto* view = new QPushButton(QStringLiteral("View.."), this);
    place(view, "Browse4Error", 7320, 390, 1035, 315);
    // The buttons stand in strips under the boxes and the link beside the messages, so
    // that none of them covers text the user reads or types.
    place(new QLabel(QStringLiteral("Input code:"), this), "Label2", 60, 720, 2655, 195);
    MarkupInput = new platform::PlainTextBox(this);
    place(MarkupInput, "MarkupInput", 30, 960, 8325, 1650);
    auto* xhtml = new QPushButton(QStringLiteral("xhtml"), this);
    xhtml->setToolTip(QStringLiteral("Output xhtml 1.0 "));
    place(xhtml, "Command2", 5790, 2655, 1125, 375);
    auto* html = new QPushButton(QStringLiteral("HTML"), this);
    html->setToolTip(QStringLiteral("Output HTML 3.2 "));
    place(html, "DoTidyStrings1", 6960, 2655, 1095, 375);
    // Shown only while a pass runs, in the strip left of the buttons.
    PassProgress = new QProgressBar(this);
    PassProgress->setRange(0, 0); // no end known: the bar moves to show the pass goes on
    PassProgress->setTextVisible(false);
    place(PassProgress, "PassProgress", 60, 2715, 4400, 255);
    PassProgress->hide();
    CancelPass = new QPushButton(QStringLiteral("Cancel"), this);
    place(CancelPass, "CancelPass", 4560, 2655, 1095, 375);
    CancelPass->hide();
    connect(CancelPass, &QPushButton::clicked, this, &TidyInputForm::CancelPass_Click);
    Label3 = new QLabel(QStringLiteral("Output code"), this);
    place(Label3, "Label3", 30, 3120, 2775, 195);
    MarkupOutput = new platform::PlainTextBox(this);
    place(MarkupOutput, "MarkupOutput", 30, 3390, 8325, 1590);
    auto* set = new QPushButton(QStringLiteral("Set"), this);
    place(set, "Command1", 6990, 5040, 1065, 345);
    StatusInfo = new QListView(this);
    statusLines_ = new TidyMessageModel(StatusInfo);
    StatusInfo->setModel(statusLines_);
    StatusInfo->setUniformItemSizes(true);
    StatusInfo->setItemDelegate(new WidestRowDelegate(*statusLines_, StatusInfo));
    StatusInfo->setTextElideMode(Qt::ElideNone);
    StatusInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StatusInfo->setSelectionMode(QAbstractItemView::ExtendedSelection);
    place(StatusInfo, "StatusInfo", 60, 5520, 6780, 765);
    auto* link = new QPushButton(QStringLiteral("www.w3.org"), this);
    link->setFlat(true);
    QFont underlined = link->font();
    underlined.setUnderline(true);
    link->setFont(underlined);
    place(link, "Command3", 6900, 5940, 1125, 255);

    connect(edit, &QPushButton::clicked, this, &TidyInputForm::Browse4Config_Click);
    connect(view, &QPushButton::clicked, this, &TidyInputForm::Browse4Error_Click);
    connect(xhtml, &QPushButton::clicked, this, &TidyInputForm::Command2_Click);
    connect(html, &QPushButton::clicked, this, &TidyInputForm::DoTidyStrings1_Click);
    connect(set, &QPushButton::clicked, this, &TidyInputForm::Command1_Click);
    connect(link, &QPushButton::clicked, this, &TidyInputForm::Command3_Click);

    // Loading: label, backup (kept from before the first fix), files, input, first pass.
    Label3->setText(build_ == wizards::Build::Corvello ? QStringLiteral("Output code: HTML")
                                                       : QStringLiteral("Output code: HTML 4.0"));
    if (!host_.fixMark())
        host_.saveBackup();
    ConfigFile->setText(QDir(debugFolder_).filePath(QStringLiteral("Config.cfg")));
    ErrorFile->setText(QDir(debugFolder_).filePath(QStringLiteral("Report.txt")));
    const QString source = host_.sourceText();
    takenHash_ = qHash(source);
    takenGeneration_ = host_.textGeneration();
    if (build_ == wizards::Build::Corvello) {
        const QRect editor = host_.editorGeometry();
        if (!editor.isNull())
            move(editor.topLeft());
    }
    // The first pass takes the text as handed over, not read back from the box, and
    // runs before the box is filled: the library's document tree and the box's copy
    // of a big page are never held at once.
    RunTidy(source);
    firstPass_ = false;
    if (closedDuringFirstPass_) {
        platform::showMessage(nullptr, windowTitle(),
                              QStringLiteral("The code was not checked: this window was closed before its first "
                                             "check ended. The code in the editor is as it was."),
                              platform::MsgButtons::Ok, platform::MsgIcon::Information);
        return;
    }
    MarkupInput->setPlainText(source);
}

TidyInputForm::~TidyInputForm()
{
    if (passControl_)
        passControl_->cancel();
}

QString TidyInputForm::output() const
{
    return MarkupOutput->toPlainText();
}

QString TidyInputForm::statusText() const
{
    // As the list shows its rows.
    const QAbstractItemModel* rows = StatusInfo->model();
    QString text;
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (row > 0)
            text += QLatin1Char('\n');
        text += rows->index(row, 0).data().toString();
    }
    return text;
}

QString TidyInputForm::label() const
{
    return Label3->text();
}

void TidyInputForm::RunTidy()
{
    RunTidy(MarkupInput->toPlainText());
}

void TidyInputForm::RunTidy(const QString& input)
{
    // The pass runs off the window's thread, which goes on handling events meanwhile:
    // a page the library takes minutes over leaves the program answering, and Cancel
    // (or closing the dialog) ends the pass.
    TidyPassControl control;
    passControl_ = &control;
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    QList<QPushButton*> disabled;
    for (QPushButton* button : buttons) {
        if (button != CancelPass && button->isEnabled()) {
            button->setEnabled(false);
            disabled << button;
        }
    }
    PassProgress->show();
    CancelPass->show();
    qApp->installEventFilter(this);
    // Opened on a page that takes a while, the dialog shows itself to say so.
    QPointer<TidyInputForm> self(this);
    QTimer::singleShot(200, this, [this] {
        if (passControl_ && !isVisible())
            show();
    });
    // In a process of its own where the program is installed, so that Cancel ends even a
    // pass deep in the library's walk over a page at once; else on a thread of this one.
    const QString program = QDir(launcher_.installFolder()).filePath(QString::fromLatin1(TidyPassChild::kProgram));
    std::optional<TidyPassResult> inChild =
        TidyPassChild::run(program, input, ConfigFile->text(), ErrorFile->text(), control,
                           TidyPass::LineBreaks::LineFeed, TidyPass::Form::Utf8);
    // Without its program the pass runs in this one, where Cancel may wait on the
    // library for a long while: the user is told so while it runs and after.
    const QString inHere =
        inChild ? QString()
                : QStringLiteral("The check runs in this program: %1 could not be started from %2, so Cancel may "
                                 "take a while on a big page.")
                      .arg(QLatin1String(TidyPassChild::kProgram), QDir::toNativeSeparators(launcher_.installFolder()));
    if (!inChild) {
        TidyMessages note;
        appendNote(note, inHere);
        statusLines_->setMessages(std::move(note));
    }
    TidyPassResult pass = inChild ? std::move(*inChild)
                                  : TidyPass::runHandlingEvents(input, ConfigFile->text(), ErrorFile->text(), control,
                                                                TidyPass::LineBreaks::LineFeed, TidyPass::Form::Utf8);
    if (!self)
        return;
    if (!inHere.isEmpty())
        appendNote(pass.messages, inHere);
    qApp->removeEventFilter(this);
    passControl_ = nullptr;
    PassProgress->hide();
    CancelPass->hide();
    for (QPushButton* button : disabled)
        button->setEnabled(true);
    if (std::exchange(closeAfterPass_, false)) {
        closedDuringFirstPass_ = firstPass_;
        close();
        return;
    }
    if (pass.hasOutput) {
        MarkupOutput->setUtf8(std::exchange(pass.utf8Output, QByteArray()));
        outputLabel_ = Label3->text();
    } else if (!outputLabel_.isEmpty()) {
        // The box keeps the output of the pass before, which the label names again.
        Label3->setText(outputLabel_);
    }
    // A pass without messages leaves the last pass's messages in view.
    if (!pass.messages.isEmpty())
        statusLines_->setMessages(std::move(pass.messages));
}

void TidyInputForm::appendNote(TidyMessages& messages, const QString& note) const
{
    // A row wider than the list is read by scrolling it sideways a piece at a time; the
    // note is split at its blanks, and a word too long for a row (a folder's path) after
    // a slash, or else where the row is full.
    const QFontMetrics metrics = StatusInfo->fontMetrics();
    const QStyle* style = StatusInfo->style();
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, StatusInfo) + 1);
    const int width = StatusInfo->width() - 2 * StatusInfo->frameWidth()
                      - style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, StatusInfo) - margin;
    const auto fits = [&](const QString& text) {
        return metrics.horizontalAdvance(TidyMessages::format(0, 0, 0, text)) <= width;
    };
    QString row;
    const auto put = [&] {
        if (!row.isEmpty())
            messages.append(0, 0, 0, row.toUtf8());
        row.clear();
    };
    for (QString word : note.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!row.isEmpty() && fits(row + QLatin1Char(' ') + word)) {
            row += QLatin1Char(' ') + word;
            continue;
        }
        put();
        while (!fits(word)) {
            qsizetype cut = word.size() - 1;
            while (cut > 1 && !fits(word.left(cut)))
                --cut;
            const qsizetype slash = word.left(cut).lastIndexOf(QLatin1Char('/'));
            if (slash > 0)
                cut = slash + 1;
            row = word.left(cut);
            put();
            word.remove(0, cut);
        }
        row = word;
    }
    put();
}

void TidyInputForm::CancelPass_Click()
{
    if (passControl_)
        passControl_->cancel();
}

bool TidyInputForm::eventFilter(QObject* watched, QEvent* event)
{
    if (!passControl_)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod: // what an input method composes comes as a commit, not as keys
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Drop:
    case QEvent::Close:
        break;
    default:
        return false;
    }
    bool here = false;
    if (watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        here = widget->window() == this;
        // Pop-ups and tips close themselves as ever; windows wait for the pass.
        if (event->type() == QEvent::Close)
            here = here || !widget->isWindow() || widget->windowType() == Qt::Popup ||
                   widget->windowType() == Qt::ToolTip;
    } else if (watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        here = window == windowHandle() || window->type() == Qt::Popup || window->type() == Qt::ToolTip;
    } else {
        // A shortcut goes to its action or shortcut object, not to a widget: it acts
        // for the window that owns it, and another window's Cut or Paste would change
        // the text the pass is cleaning.
        for (const QObject* owner = watched; owner && !here; owner = owner->parent())
            here = owner == this;
    }
    return !here;
}

void TidyInputForm::closeEvent(QCloseEvent* event)
{
    if (passControl_) {
        // The pass ends first; the dialog closes once it has.
        closeAfterPass_ = true;
        passControl_->cancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TidyInputForm::reject()
{
    if (passControl_) {
        passControl_->cancel(); // Escape during a pass cancels it
        return;
    }
    QDialog::reject();
}

void TidyInputForm::DoTidyStrings1_Click()
{
    Label3->setText(build_ == wizards::Build::Corvello ? QStringLiteral("Output code: HTML 3.2")
                                                       : QStringLiteral("Output code: HTML 4.0"));
    ConfigFile->setText(QDir(debugFolder_).filePath(QStringLiteral("Config.cfg")));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    RunTidy();
}

void TidyInputForm::Command2_Click()
{
    ConfigFile->setText(QDir(debugFolder_).filePath(QStringLiteral("Config2.cfg")));
    Label3->setText(QStringLiteral("Output code: xhtml 1.0"));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    RunTidy();
}

void TidyInputForm::Command1_Click()
{
    // With no pass through, the output box is empty: the user's code stays.
    QString text = output();
    if (!text.isEmpty()) {
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        // The editor has taken another page or file since (or handed its code back and
        // was emptied): the cleaned code of the one the dialog took never goes into it.
        if (host_.textGeneration() != takenGeneration_) {
            const platform::MsgAnswer saveAs = platform::showMessage(
                this, windowTitle(),
                QStringLiteral("The source window no longer holds the code this window took: it holds other "
                               "code now, which the cleaned code is not set into.\n\n"
                               "Save the cleaned code as a file of its own?"),
                platform::MsgButtons::YesNo, platform::MsgIcon::Question);
            if (saveAs == platform::MsgAnswer::Yes && host_.saveTextAs(text))
                close();
            return;
        }
        // The dialog stands beside the editor, which may have been typed in since the
        // dialog took its text: the cleaned code of then would go over that typing.
        if (qHash(host_.sourceText()) != takenHash_ &&
            platform::showMessage(this, windowTitle(),
                                  QStringLiteral("The code in the editor was changed after this window took it.\n\n"
                                                 "Yes: set the cleaned code (the later changes are lost).\n"
                                                 "No: leave the editor's code as it is."),
                                  platform::MsgButtons::YesNo, platform::MsgIcon::Question) != platform::MsgAnswer::Yes)
            return;
        host_.setSourceText(text);
        host_.setFixMark(true);
    }
    close();
}

void TidyInputForm::openInNotepad(const QString& path)
{
    const platform::LaunchResult started = launcher_.start(QStringLiteral("Scrivane"), {path});
    if (!started) {
        platform::showMessage(this, QStringLiteral("Velmora : Snding to Pad v1.04 Vantix"), started.error,
                              platform::MsgButtons::Ok, platform::MsgIcon::Information);
    }
}

void TidyInputForm::Browse4Config_Click()
{
    openInNotepad(ConfigFile->text());
}

void TidyInputForm::Browse4Error_Click()
{
    openInNotepad(ErrorFile->text());
}

void TidyInputForm::Command3_Click()
{
    if (build_ == wizards::Build::Lumbrae)
        host_.showAddress(QString::fromLatin1(kW3cAddress));
}

} // namespace htmleditor
