/*
 * Runs the find dialog over the page's own text search. The constructor builds the fields and
 * wires the buttons; findNext reads the text and both check boxes afresh on each press and hands
 * them to the page. The search is asynchronous, so the status line and the searched signal are
 * filled in later by the callback, not when findNext returns. Closing the dialog ends in the
 * finished signal, which searches for an empty text to clear the highlights.
 */
#include "platform/dhtmledit/dhtmlfind.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

namespace platform {

DhtmlFindDialog::DhtmlFindDialog(QWebEnginePage* page, QWidget* parent) : QDialog(parent), page_(page)
{
    setObjectName(QStringLiteral("dhtmlFind"));
    setWindowTitle(QStringLiteral("Find"));
    findWhat_ = new QLineEdit(this);
    findWhat_->setObjectName(QStringLiteral("findWhat"));
    matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
    matchCase_->setObjectName(QStringLiteral("matchCase"));
    backwards_ = new QCheckBox(QStringLiteral("Search &up"), this);
    backwards_->setObjectName(QStringLiteral("searchUp"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("findStatus"));

    auto* buttons = new QDialogButtonBox(this);
    next_ = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::ActionRole);
    next_->setObjectName(QStringLiteral("findNext"));
    // As the default button it also answers Enter pressed in the text field.
    next_->setDefault(true);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("findClose"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Fi&nd what:"), findWhat_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(matchCase_);
    layout->addWidget(backwards_);
    layout->addWidget(status_);
    layout->addWidget(buttons);

    connect(next_, &QPushButton::clicked, this, &DhtmlFindDialog::findNext);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Leaving the dialog takes the marks off the page.
    connect(this, &QDialog::finished, this, [this] {
        if (page_)
            page_->findText(QString());
    });
}

// Only fills the box and starts no search; the text is left selected so that typing replaces it.
void DhtmlFindDialog::setSearchText(const QString& text)
{
    findWhat_->setText(text);
    findWhat_->selectAll();
}

void DhtmlFindDialog::findNext()
{
    const QString text = findWhat_->text();
    // An empty text would clear the highlights instead of searching, so nothing happens here: the
    // status line stays as it was and searched is not emitted.
    if (text.isEmpty() || !page_)
        return;
    QWebEnginePage::FindFlags flags;
    if (matchCase_->isChecked())
        flags |= QWebEnginePage::FindCaseSensitively;
    if (backwards_->isChecked())
        flags |= QWebEnginePage::FindBackward;
    // The answer can arrive after the dialog is deleted; the guarded pointer is then null and the
    // callback drops the answer.
    QPointer<DhtmlFindDialog> self(this);
    page_->findText(text, flags, [self](const QWebEngineFindTextResult& result) {
        if (!self)
            return;
        const int matches = result.numberOfMatches();
        self->status_->setText(matches == 0 ? QStringLiteral("Not found")
                                            : QStringLiteral("%1 of %2").arg(result.activeMatch()).arg(matches));
        emit self->searched(result.activeMatch(), matches);
    });
}

} // namespace platform
