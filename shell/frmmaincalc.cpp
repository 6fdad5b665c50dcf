// The frame's calculator value box (`Combo2` with its "GO" button `Command1` in
// `Toolbar2`) and the calculator panel it opens.
#include "shell/frmmain.h"

#include "calculator/combodatalist.h"
#include "calculator/scientific.h"
#include "platform/widgets/dropdownbox.h"
#include "platform/widgets/richtextbox.h"
#include "shell/childwindow.h"
#include "shell/framecalchost.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolBar>

// The value box and its "GO" button in the band's second toolbar.
void frmMain::createCalculatorBox()
{
    auto* box = new platform::DropDownBox(toolbar2_);
    box->setObjectName(QStringLiteral("Combo2"));
    box->setEditable(true);
    box->setMinimumWidth(150);
    // Opening the drop-down runs Combo2_DropDown, which toggles the calculator panel.
    box->dropDown = [this] { Combo2_DropDown(); };
    combo2_ = box;
    combo2List_ = std::make_unique<calculator::ComboDataList>(combo2_);
    command1_ = new QPushButton(QStringLiteral("GO"), toolbar2_);
    command1_->setObjectName(QStringLiteral("Command1"));
    connect(command1_, &QPushButton::clicked, this, &frmMain::Command1_Click);
    toolbar2_->addWidget(combo2_);
    toolbar2_->addWidget(command1_);
}

calculator::DataList* frmMain::combo2List() const
{
    return combo2List_.get();
}

scientific* frmMain::calculatorPanel()
{
    // The pointer goes null by itself when the panel is destroyed, so the next call builds a fresh
    // one.
    if (!calculator_)
        calculator_ = new scientific(std::make_unique<shell::FrameCalcHost>(*this), settings_, this);
    return calculator_;
}

void frmMain::showCalculator(QWidget* owner)
{
    scientific* panel = calculatorPanel();
    // Changing the parent hides a widget and can lose its place. The window flags are passed again
    // so that the panel stays a window of its own, the position is put back, and the show below
    // makes it visible again.
    if (panel->parentWidget() != owner) {
        const QPoint at = panel->pos();
        panel->setParent(owner, panel->windowFlags());
        panel->move(at);
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void frmMain::Combo2_DropDown()
{
    // A panel loaded by this very call is not visible yet, so the first drop-down falls through to
    // showing it.
    scientific* panel = calculatorPanel();
    if (panel->isVisible()) {
        panel->hide();
        if (shell::ChildWindow* child = activeChild())
            child->form()->setFocus();
        return;
    }
    showCalculator(this);
}

void frmMain::Command1_Click()
{
    // The cast gives null both for no active child and for a child that is not a document, so GO
    // then does nothing. Otherwise the value replaces the selection.
    if (auto* document = dynamic_cast<shell::DocumentChild*>(activeChild()))
        if (platform::RichTextBox* box = document->rtfText())
            box->setSelText(combo2_->currentText());
}
