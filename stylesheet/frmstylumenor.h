#pragma once

#include "platform/core/fileidentity.h"
#include "platform/core/launcher.h"
#include "stylesheet/stylesheetmodel.h"

#include <QColor>
#include <QMainWindow>

#include <functional>
#include <utility>
#include <optional>

class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class frmFonts;

// Stylumen's window: the class list, the six property pages with the 62 fields,
// the toolbar and menus. It drives the style-sheet model: New, Open, Save, Save
// As, View Source (Corvello), Add, Rename and Remove of classes.
class frmStylumenor : public QMainWindow {
    Q_OBJECT
public:
    // `installFolder` is where Corvello is looked for.
    explicit frmStylumenor(const QString& installFolder = QString(), QWidget* parent = nullptr);
    ~frmStylumenor() override;

    [[nodiscard]] StyleSheetModel& model() { return model_; }
    [[nodiscard]] QString tagPath() const { return tagPath_; }
    // The fields' texts by field key, and putting texts into them.
    [[nodiscard]] PropertyFields fields() const;
    void setFields(const PropertyFields& fields);
    [[nodiscard]] QWidget* field(const QString& fieldKey) const;
    [[nodiscard]] QString fieldText(const QString& fieldKey) const;
    // What the field's widget holds now.
    [[nodiscard]] QString widgetText(const QString& fieldKey) const;
    void setFieldText(const QString& fieldKey, const QString& text);

    // Dialogs, replaceable by tests. An empty name or no colour: cancelled.
    std::function<QString(QWidget* parent)> openDialog;
    std::function<QString(QWidget* parent)> saveDialog;
    std::function<QString(QWidget* parent, const QString& filter)> pictureDialog;
    std::function<std::optional<QColor>(QWidget* parent)> colourDialog;

    // The colour a palette button shows for a field's text.
    [[nodiscard]] static QColor paletteColour(const QString& fieldText);

public slots:
    void mnuNew_Click();
    void mnuOpen_Click();
    bool mnuSave_Click();
    bool mnuSaveAs_Click();
    void mnuFilePreview_Click();
    void mnuAdd_Click();
    void mnuRename_Click();
    void mnuRemove_Click();
    void mnuHelpAbout_Click();
    void TB_ButtonClick(QAction* button);
    void imgPaleteF_Click();
    void imgPaleteB_Click();
    void imgFont_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildPages();
    QWidget* makeField(int index, QWidget* page);
    // Yes saves (and a cancelled or failed save cancels), No goes on, Cancel stops: true to go on.
    bool askToSave();
    bool saveSteps(const QString& path);
    // Stores the shown rule's pending edit while the rule stays shown (a Save): each
    // field then shows what the rule as stored gives its property.
    void storeShownRule();
    bool SaveStylesheet(const QString& path);
    void ShowRule(const QString& body);
    void ClearProperties();
    void showLoaded(bool readAgain = false);
    void refillList();
    void setPagesEnabled(bool enabled);
    void refreshPaletteF();
    // `blackUnlessNamed`: the fields were emptied, and the button shows black.
    void refreshPaletteB(bool blackUnlessNamed = false);
    void lsvClasses_ItemClick(QListWidgetItem* item);
    // The list's current line moved (a click, the keyboard, a letter typed to find a
    // class, Add, Remove): the shown rule's pending edit is stored and the fields show
    // the rule of the line, the one highlighted.
    void lsvClasses_CurrentChanged(QListWidgetItem* current);
    // Makes `item` the current, highlighted line without storing or showing anything.
    void setCurrentLine(QListWidgetItem* item);
    // The fields show the current line's rule (none when the list is empty).
    void showCurrentLine();
    void lsvClasses_AfterLabelEdit(QListWidgetItem* item);
    void browsePicture(const QString& fieldKey, const QString& filter);
    void fieldEdited(int index);
    [[nodiscard]] QListWidgetItem* itemOf(const QString& key) const;
    [[nodiscard]] QString keyOf(const QListWidgetItem* item) const;
    [[nodiscard]] int px(int twips) const;

    StyleSheetModel model_;
    platform::Launcher launcher_;
    QString tagPath_;
    // The sheet's file as it was read or last saved here.
    platform::FileIdentity fileIdentity_;
    QString Mtitle = QStringLiteral("Stylumen");
    int newClassCounter_ = 1;
    bool filling_ = false;
    bool settingFields_ = false; // the fields are being given text, not edited

    QToolBar* TB = nullptr;
    QListWidget* lsvClasses = nullptr;
    QTabWidget* tabMain = nullptr;
    QTimer* tmr = nullptr;
    QMenu* mnuClasses = nullptr;
    QToolButton* imgPaleteF = nullptr;
    QToolButton* imgPaleteB = nullptr;
    QHash<QString, QWidget*> fields_; // by field key
    // By field key: the text a field was last given and the widget's text right
    // after, which tells a field nobody edited since.
    QHash<QString, std::pair<QString, QString>> given_;
    frmFonts* fonts_ = nullptr;
};
