/*
 * Shows a page's boxes as non-modal dialogs while keeping each request a blocking call: run()
 * builds the dialog, waits in a nested event loop and returns whether it was accepted. The public
 * calls for alert, confirm, prompt and leaving all end there. Since that loop goes on delivering
 * events, run() can be entered again while an earlier call still waits, so depth_ counts the
 * waiting calls and open_ holds their dialogs. A static list of pages with waiting calls lets
 * endEvery() reach them all.
 */
#include "platform/webview/pagedialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>

namespace platform {

PageDialogs::PageDialogs(QWebEnginePage& page, QWidget& window) : QObject(&page), page_(page), window_(window)
{
    // Each load of the page begins its count anew, and may show boxes again.
    connect(&page_, &QWebEnginePage::loadStarted, this, [this] {
        inThisLoad_ = 0;
        stopped_ = false;
    });
}

PageDialogs::~PageDialogs()
{
    // The list holds plain pointers, so an entry left behind would have endEvery() call into a
    // destroyed object.
    showingPages().removeAll(this);
}

QList<PageDialogs*>& PageDialogs::showingPages()
{
    static QList<PageDialogs*> pages;
    return pages;
}

void PageDialogs::alert(const QString& text)
{
    (void)run(Kind::Alert, text, QString(), nullptr);
}

bool PageDialogs::confirm(const QString& text)
{
    return run(Kind::Confirm, text, QString(), nullptr);
}

bool PageDialogs::prompt(const QString& text, const QString& defaultValue, QString* result)
{
    return run(Kind::Prompt, text, defaultValue, result);
}

bool PageDialogs::leave(const QString& text)
{
    // Asked before run(), which answers false in these two states; here false would mean that the
    // user stays.
    if (endedForGood_ || stopped_)
        return true;
    return run(Kind::Confirm, text, QString(), nullptr);
}

bool PageDialogs::isLeaveQuestion(const QString& text)
{
    // Matches only while context and source text are exactly the engine's own, since both are the
    // key to the translation it shows.
    return text == QCoreApplication::translate(
                       "QWebEnginePage",
                       "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

void PageDialogs::endForGood()
{
    endedForGood_ = true;
    // reject() only makes the waiting loop quit; run() takes the box out of open_ later, once its
    // loop has returned, so the list does not change under this one.
    for (QObject* box : std::as_const(open_))
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->reject();
}

void PageDialogs::endEvery()
{
    // Walks a copy, because run() edits the list itself as calls begin and return.
    for (PageDialogs* page : QList<PageDialogs*>(showingPages()))
        page->endForGood();
}

bool PageDialogs::run(Kind kind, const QString& text, const QString& defaultValue, QString* result)
{
    if (endedForGood_ || stopped_)
        return false;
    ++inThisLoad_;
    const QString host = page_.url().host();
    // The box is the window's, shown as a dialog of its own: it holds no other window.
    auto* box = new QDialog(&window_, Qt::Dialog);
    box->setObjectName(QStringLiteral("PageBox"));
    box->setWindowModality(Qt::NonModal);
    box->setWindowTitle(host.isEmpty() ? QStringLiteral("The page says")
                                       : QStringLiteral("The page at %1 says").arg(host));
    auto* layout = new QVBoxLayout(box);
    auto* label = new QLabel(box);
    label->setObjectName(QStringLiteral("PageBoxText"));
    // The text is the page's own; left to guess the format, the label could render it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    QLineEdit* input = nullptr;
    if (kind == Kind::Prompt) {
        input = new QLineEdit(defaultValue, box);
        input->setObjectName(QStringLiteral("PageBoxInput"));
        layout->addWidget(input);
    }
    QCheckBox* stop = nullptr;
    // The count already includes this box: the first two of a load see 1 and 2, the third sees 3
    // and gets the checkbox.
    if (inThisLoad_ >= kOfferFrom) {
        stop = new QCheckBox(QStringLiteral("&Stop this page from showing more boxes"), box);
        stop->setObjectName(QStringLiteral("StopPageBoxes"));
        layout->addWidget(stop);
    }
    auto* buttons = new QDialogButtonBox(kind == Kind::Alert ? QDialogButtonBox::Ok
                                                             : QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         box);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);

    QEventLoop loop;
    QPointer<QDialog> guard(box);
    connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
    // A box deleted along with its window may never emit finished, and the loop would then wait
    // for good.
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    open_.append(box);
    if (depth_++ == 0)
        showingPages().append(this);
    box->show();
    box->raise();
    box->activateWindow();
    loop.exec();
    --depth_;
    open_.removeAll(box);
    bool accepted = false;
    if (guard) {
        // Checked again because a box can be accepted and then held by a nested one while
        // endForGood() runs.
        accepted = box->result() == QDialog::Accepted && !endedForGood_;
        // Counts whichever way the box was closed, Cancel included.
        if (stop && stop->isChecked())
            stopped_ = true;
        if (accepted && input && result)
            *result = input->text();
        box->hide();
        box->deleteLater();
    }
    // With two nested calls the inner one leaves depth_ at 1, so the page stays listed until the
    // outer one returns.
    if (depth_ == 0) {
        showingPages().removeAll(this);
        // Told once the call is back with the engine: a window that waited for its
        // boxes to go may go itself from then on.
        QMetaObject::invokeMethod(this, &PageDialogs::ended, Qt::QueuedConnection);
    }
    return accepted;
}

} // namespace platform
