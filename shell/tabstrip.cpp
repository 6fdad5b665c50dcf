/*
 * Stores each tab's key and picture number in one map held as the tab's data, so both move with
 * the tab when indexes shift. Key lookups scan those maps from the left.
 */
#include "shell/tabstrip.h"

#include "shell/pictures.h"

#include <QVariantMap>

namespace shell {
namespace {

const QString keyField = QStringLiteral("key");
const QString pictureField = QStringLiteral("picture");

} // namespace

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("tabMain"));
    setDrawBase(false);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    setDocumentMode(true);
    setShape(QTabBar::RoundedSouth);
}

int TabStrip::addKeyedTab(const QString& key, const QString& caption, int picture)
{
    const int index = addTab(Pictures::tabPicture(picture), caption);
    setTabData(index, QVariantMap{{keyField, key}, {pictureField, picture}});
    return index;
}

// Adding a tab does not check for duplicates; with two equal keys the lowest index wins, here and
// in removeKey.
int TabStrip::indexOfKey(const QString& key) const
{
    for (int i = 0; i < count(); ++i)
        if (this->key(i) == key)
            return i;
    return -1;
}

QString TabStrip::key(int index) const
{
    return tabData(index).toMap().value(keyField).toString();
}

int TabStrip::picture(int index) const
{
    // The default of -1 answers for an index out of range or a tab without a map.
    return tabData(index).toMap().value(pictureField, -1).toInt();
}

void TabStrip::setPicture(int index, int picture)
{
    if (index < 0 || index >= count())
        return;
    // The map is a copy: it is changed and stored back whole, which keeps the key.
    QVariantMap data = tabData(index).toMap();
    data.insert(pictureField, picture);
    setTabData(index, data);
    setTabIcon(index, Pictures::tabPicture(picture));
}

bool TabStrip::removeKey(const QString& key)
{
    const int index = indexOfKey(key);
    if (index < 0)
        return false;
    removeTab(index);
    return true;
}

} // namespace shell
