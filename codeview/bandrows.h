#pragma once

#include <QList>
#include <QSet>
#include <QToolBar>

class QActionEvent;
class QBoxLayout;

namespace codeview {

// A band of the cool bar that goes on over further rows when the window is too
// narrow for it, so no button waits behind the extension arrow. The band keeps
// every command in its own list, in order; it shows as many as fit on its own
// row and the rows placed below it in `stack` show the rest, in the same order.
class BandRows : public QToolBar {
public:
    BandRows(QBoxLayout* stack, QWidget* parent);

    // Lays the buttons out for a band `width` pixels wide.
    void flow(int width);

protected:
    void actionEvent(QActionEvent* event) override;

private:
    // Brings every button back onto the band's own row.
    void gather();
    void layOwn(QAction* action, bool add);
    QToolBar* row(qsizetype index);
    void reflowLater();

    QBoxLayout* stack_;
    QList<QToolBar*> rows_;
    int width_ = -1;
    bool flowing_ = false;
    bool pending_ = false;
    bool stale_ = false;
    QSet<QAction*> visible_; // the buttons shown when last laid out
};

} // namespace codeview
