/*
 * Keeps the data list in a combo box; once the box is gone, calls do nothing or return zero or
 * empty results.
 */
#include "calculator/combodatalist.h"

#include <QComboBox>

namespace calculator {

void ComboDataList::clear()
{
    if (!box_)
        return;
    box_->clear();
    box_->setEditText(QString());
}

void ComboDataList::addItem(const QString& text)
{
    if (!box_)
        return;
    // The first item of an empty box becomes current and changes the text, hence the restore.
    const QString shown = box_->currentText();
    box_->addItem(text);
    box_->setEditText(shown);
}

int ComboDataList::count() const
{
    return box_ ? box_->count() : 0;
}

QString ComboDataList::item(int index) const
{
    return box_ ? box_->itemText(index) : QString();
}

void ComboDataList::setText(const QString& text)
{
    if (box_)
        box_->setEditText(text);
}

QString ComboDataList::text() const
{
    return box_ ? box_->currentText() : QString();
}

} // namespace calculator
