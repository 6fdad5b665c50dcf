#pragma once

#include <QTabBar>

namespace shell {

// The frame's tab strip: one tab per child window, each with a key, a picture
// number of the tab pictures and a tooltip holding the whole source text.
class TabStrip : public QTabBar {
    Q_OBJECT

public:
    explicit TabStrip(QWidget* parent = nullptr);

    // Appends a tab; returns its index.
    int addKeyedTab(const QString& key, const QString& caption, int picture);

    [[nodiscard]] int indexOfKey(const QString& key) const; // -1 when no tab has the key
    [[nodiscard]] QString key(int index) const;
    [[nodiscard]] int picture(int index) const;
    void setPicture(int index, int picture);

    // Removes the tab with the key; false when there is none.
    bool removeKey(const QString& key);
};

} // namespace shell
