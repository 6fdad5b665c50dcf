/*
 * Builds the dialog's widgets in code and keeps them in step with a FontLists object, which holds
 * the real state. A button or a change of list row alters that object first; where this can change
 * what is displayed, refresh() then copies the lists and their selected rows back into the
 * widgets. The flag filling_ stops that copying from being taken for the user's own selection. Ok
 * and Cancel settle handedOver_ before the dialog closes, so a caller reads it once exec() has
 * returned.
 */
#include "stylesheet/frmfonts.h"

#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "platform/widgets/windowplacement.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

frmFonts::frmFonts(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), lists_(QFontDatabase::families())
{
    setObjectName(QStringLiteral("frmFonts"));
    setWindowTitle(QStringLiteral("Fonts List"));
    setModal(true);
    // Positions and sizes are in twips, 1440 to the inch: at 96 dpi the width of 5250 becomes 350
    // pixels.
    const auto at = [this](QWidget* w, int l, int t, int wd, int h) { w->setGeometry(px(l), px(t), px(wd), px(h)); };
    at(new QLabel(QStringLiteral("Fonts List"), this), 60, 30, 2000, 225);
    lsFontsList = new QListWidget(this);
    lsFontsList->setObjectName(QStringLiteral("lsFontsList"));
    at(lsFontsList, 60, 270, 4110, 1425);
    const auto button = [this, &at](const char* name, const QString& text, int l, int t, int w) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Dialog buttons are auto-default unless told otherwise, and the focused one would take
        // Enter from Ok.
        b->setAutoDefault(false);
        at(b, l, t, w, 315);
        return b;
    };
    QPushButton* cmdAdd = button("cmdAdd", QStringLiteral("+"), 4230, 270, 855);
    QPushButton* cmdRemove = button("cmdRemove", QStringLiteral("-"), 4230, 630, 855);
    QPushButton* expand = button("Command5", QStringLiteral("\u25BC"), 4230, 990, 855);
    QPushButton* cmdOk = button("cmdOk", QStringLiteral("Ok"), 60, 1740, 1200);
    cmdOk->setDefault(true);
    QPushButton* cmdCancel = button("cmdCancel", QStringLiteral("Cancel"), 1320, 1740, 1200);

    at(new QLabel(QStringLiteral("Fonts:"), this), 60, 2160, 2000, 225);
    lsFonts = new QListWidget(this);
    lsFonts->setObjectName(QStringLiteral("lsFonts"));
    at(lsFonts, 60, 2400, 2100, 1500);
    QPushButton* cmdChoose = button("cmdChoose", QStringLiteral(">>"), 2220, 2640, 780);
    QPushButton* cmdRemoveChoose = button("cmdRemoveChoose", QStringLiteral("<<"), 2220, 3060, 780);
    at(new QLabel(QStringLiteral("Chosen Fonts:"), this), 3060, 2160, 2000, 225);
    lsChosen = new QListWidget(this);
    lsChosen->setObjectName(QStringLiteral("lsChosen"));
    at(lsChosen, 3060, 2400, 2070, 1500);

    // The font lists start at 2160 twips, below this height of 2100, so they stay out of sight
    // until the expand button makes the window taller.
    setFixedSize(px(5250), px(2100));

    // Another list brings other chosen fonts, so this handler refreshes; the two below only record
    // a row.
    connect(lsFontsList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_) {
            lists_.select(row);
            refresh();
        }
    });
    connect(lsFonts, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_)
            lists_.fontSelected = row;
    });
    connect(lsChosen, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_)
            lists_.chosenSelected = row;
    });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { lists_.addList(); refresh(); });
    connect(cmdRemove, &QPushButton::clicked, this, [this] { lists_.removeList(); refresh(); });
    connect(cmdChoose, &QPushButton::clicked, this, [this] { lists_.choose(); refresh(); });
    connect(cmdRemoveChoose, &QPushButton::clicked, this, [this] { lists_.unchoose(); refresh(); });
    connect(expand, &QPushButton::clicked, this, [this] { setFixedSize(width(), px(4130)); });
    connect(cmdOk, &QPushButton::clicked, this, &frmFonts::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFonts::cmdCancel_Click);
    refresh();
    platform::centreOnScreen(this);
}

int frmFonts::px(int twips) const
{
    return platform::twipsToPixels(twips, platform::logicalDpi(this));
}

void frmFonts::refresh()
{
    filling_ = true;
    const auto fill = [](QListWidget* list, const QStringList& items, int row) {
        QStringList now;
        for (int i = 0; i < list->count(); ++i)
            now << list->item(i)->text();
        // Unchanged items are left in place, which spares a rebuild and keeps the scroll position.
        if (now != items) {
            list->clear();
            list->addItems(items);
        }
        // Set even when the items are unchanged, as the row alone may differ; -1 leaves no current
        // row.
        list->setCurrentRow(row);
    };
    fill(lsFontsList, lists_.lists, lists_.selected);
    fill(lsFonts, lists_.installed, lists_.fontSelected);
    fill(lsChosen, lists_.chosen, lists_.chosenSelected);
    filling_ = false;
}

void frmFonts::cmdOk_Click()
{
    // Empty when the selected line names no font; the dialog closes all the same.
    handedOver_ = lists_.ok();
    refresh();
    accept();
}

void frmFonts::cmdCancel_Click()
{
    reject();
}

void frmFonts::reject()
{
    // The dialog is reused, so text from an earlier Ok would otherwise be handed over again after
    // a Cancel.
    handedOver_.reset();
    lists_.cancel();
    refresh();
    QDialog::reject();
}
