/*
 * Walks the user through the misspelt words of a text, one at a time. The session keeps the text
 * and the place in it; each button's slot first tells the session what to do with the current
 * word, then calls advance(), which shows the next one or accepts the dialog when none is left.
 */
#include "platform/widgets/spelldialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace platform {

// The checker is held by reference, so it must outlive the dialog.
SpellDialog::SpellDialog(const SpellChecker& checker, const QString& text, QWidget* parent)
    : QDialog(parent), session_(checker, text), checker_(checker)
{
    setObjectName(QStringLiteral("SpellDialog"));
    setWindowTitle(QStringLiteral("Spelling"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0);
    context_ = new QLabel(this);
    context_->setObjectName(QStringLiteral("NotInDictionary"));
    context_->setTextFormat(Qt::PlainText);
    grid->addWidget(context_, 0, 1);
    auto* changeToLabel = new QLabel(QStringLiteral("Change &to:"), this);
    grid->addWidget(changeToLabel, 1, 0);
    changeTo_ = new QLineEdit(this);
    changeTo_->setObjectName(QStringLiteral("ChangeTo"));
    grid->addWidget(changeTo_, 1, 1);
    // Its Alt+T goes to the box; without a buddy the label shows the "&" itself.
    changeToLabel->setBuddy(changeTo_);
    suggestions_ = new QListWidget(this);
    suggestions_->setObjectName(QStringLiteral("Suggestions"));
    grid->addWidget(suggestions_, 2, 0, 1, 2);
    connect(suggestions_, &QListWidget::currentTextChanged, changeTo_, &QLineEdit::setText);
    // The first click of the pair has already made the item current and copied it into the box,
    // which changeWord() reads.
    connect(suggestions_, &QListWidget::itemDoubleClicked, this, &SpellDialog::changeWord);

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    const auto add = [&](const char* name, const QString& caption, void (SpellDialog::*slot)()) {
        // ActionRole neither accepts nor rejects, so the dialog stays open between words.
        QPushButton* b = buttons->addButton(caption, QDialogButtonBox::ActionRole);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
    };
    add("Ignore", QStringLiteral("&Ignore"), &SpellDialog::ignoreWord);
    add("IgnoreAll", QStringLiteral("I&gnore All"), &SpellDialog::ignoreAll);
    add("Change", QStringLiteral("&Change"), &SpellDialog::changeWord);
    add("ChangeAll", QStringLiteral("Change A&ll"), &SpellDialog::changeAll);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 0, 2, 3, 1);
    // Finds the first word before anything is shown; it fills the label, box and list, so it must
    // come after they are made.
    advance();
}

void SpellDialog::advance()
{
    atWord_ = session_.next();
    suggestions_->clear();
    if (!atWord_) {
        accept();
        return;
    }
    context_->setText(session_.word());
    suggestions_->addItems(checker_.suggestions(session_.word()));
    // Selecting the first row fills the box through currentTextChanged; with no suggestions
    // nothing fires, so the word itself is put there to edit.
    if (suggestions_->count() > 0)
        suggestions_->setCurrentRow(0);
    else
        changeTo_->setText(session_.word());
}

void SpellDialog::changeWord()
{
    session_.change(changeTo_->text());
    advance();
}

void SpellDialog::changeAll()
{
    session_.change(changeTo_->text(), true);
    advance();
}

void SpellDialog::ignoreWord()
{
    session_.ignore();
    advance();
}

void SpellDialog::ignoreAll()
{
    session_.ignore(true);
    advance();
}

std::optional<QString> SpellDialog::check(const SpellChecker& checker, const QString& text, QWidget* parent)
{
    SpellDialog dialog(checker, text, parent);
    // The constructor's accept() came before exec(), which would still show the dialog, with no
    // word in it.
    if (!dialog.atWord())
        return dialog.text();
    // Cancelling drops the changes already made to earlier words too.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

} // namespace platform
