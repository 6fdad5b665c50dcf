#pragma once

#include "platform/core/launcher.h"
#include "textart/textcanvas.h"

#include <QColor>
#include <QFrame>
#include <QMainWindow>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QSlider;
class QToolBar;
class QToolButton;

namespace textart {

class frmGlyphora;

// A picture toggle: on while its border looks three-dimensional, off while flat.
class StyleToggle : public QFrame {
    Q_OBJECT
public:
    StyleToggle(const QString& letter, bool italic, QWidget* parent);
    [[nodiscard]] bool isOn() const { return frameShadow() == QFrame::Raised; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString letter_;
    bool italic_;
};

// Glyphora's frame: the canvas window in its document area, the text, font,
// size, style, colour, depth and direction controls with a live sample, and the
// OK button and toolbar that hand the picture on.
class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `installFolder` is where the capture program is looked for.
    explicit MDIForm1(const QString& installFolder = QString(), QWidget* parent = nullptr);

    [[nodiscard]] frmGlyphora* canvasWindow() const { return canvas_; }
    // The settings a render reads now.
    [[nodiscard]] TextSettings currentSettings() const;

    // The colour dialog; tests put a stand-in here. No value: cancelled.
    std::function<std::optional<QColor>(const QColor& start, QWidget* parent)> chooseColour;

public slots:
    void cmd1Color3D_Click();
    void cmdTextColor1_Click();
    void cmdOk_Click();
    void Toolbar1_ButtonClick(QAction* button);
    void WriteSample1();
    void DispDialogColor(QRgb colour);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolbar();
    void buildPanel();
    [[nodiscard]] int px(int twips) const;
    void cmdUndo();
    bool cmdSave(QString* error);
    bool cmdPrint(QString* error);
    bool cmdPreview(QString* error);
    bool cmdCopy(QString* error);
    bool cmdPaste(QString* error);

    platform::Launcher launcher_;
    QToolBar* Toolbar1 = nullptr;
    QComboBox* cboFontName1 = nullptr;
    QComboBox* txtFontSize1 = nullptr;
    QFrame* frafont = nullptr;
    StyleToggle* imgBold1 = nullptr;
    StyleToggle* imgItalic1 = nullptr;
    QLabel* picColor = nullptr;
    QToolButton* cmdTextColor1 = nullptr;
    QSlider* cboShadeThickness = nullptr;
    QWidget* Picture2 = nullptr;
    QFrame* shpTextSample1 = nullptr;
    QLabel* lblTextSample1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QComboBox* icb1Color3D = nullptr;
    QPushButton* cmd1Color3D = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdOk = nullptr;
    QFrame* fraMainColor = nullptr;
    QLabel* lblTextColor1 = nullptr;
    QMdiArea* mdiArea = nullptr;
    QMdiSubWindow* canvasSub_ = nullptr;
    frmGlyphora* canvas_ = nullptr;

    QColor swatch_ = QColor(0, 0, 255);
    bool opened_ = false;
};

} // namespace textart
