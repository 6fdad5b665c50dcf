#pragma once

#include "shell/searchhistory.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QActionGroup;
class QResizeEvent;
class QComboBox;
class QMimeData;
class QPushButton;
class QToolBar;
class QToolButton;

namespace shell {

// The category bar `cbrCategory`: a vertical bar at the frame's left edge with the
// ten category buttons of `tbrCategory`, exactly one pressed. Its Tag is the
// selected category's number as text.
class CategoryBar : public QWidget {
    Q_OBJECT

public:
    explicit CategoryBar(QWidget* parent = nullptr);

    [[nodiscard]] QToolBar* tbrCategory() const { return tbrCategory_; }
    [[nodiscard]] QString Tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }
    // The button of category `n` (1 to 10).
    [[nodiscard]] QToolButton* button(int n) const;

signals:
    // A category button was clicked (its index, 1 to 10).
    void ButtonClick(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A bar too short for all ten buttons (a document's band takes the height)
    // goes on in further columns beside `tbrCategory`, in order, so none waits
    // behind the extension arrow.
    void layColumns();

    QToolBar* tbrCategory_ = nullptr;
    QList<QToolBar*> columns_; // tbrCategory first
    int perColumn_ = 0;
    QActionGroup* group_ = nullptr;
    QString tag_ = QStringLiteral("1");
};

// The search bar `tbrSearch`, the third band of the frame's browser bar: spell
// check, search box with its history, cut and paste, one engine picker per
// category and GO.
class SearchBar : public QWidget {
    Q_OBJECT

public:
    // What the bar needs of its frame.
    struct Host {
        std::function<void(const QString& address)> openSearch;   // a new browser window and tab
        std::function<bool()> focusActiveLoadLight;                 // false when the active child has none
        std::function<void()> showHint;                             // a random hint of the search box
        std::function<void(const QString& animation)> playAssistant;
        std::function<bool()> wizardOn;
        std::function<void(const QString& message, const QString& context)> showError;
        std::function<void()> showCategoryBar;
        // The spell check of a text: the corrected text, nullopt when cancelled, or
        // an error text when it cannot run.
        std::function<std::optional<QString>(const QString& text, QString* error)> spellCheck;
    };

    SearchBar(Host host, CategoryBar* categories, QWidget* parent = nullptr);

    // ---- Controls ----
    [[nodiscard]] QComboBox* Text1() const { return text1_; }
    [[nodiscard]] QPushButton* Command2() const { return command2_; }
    [[nodiscard]] QPushButton* Command3() const { return command3_; }
    [[nodiscard]] QPushButton* Command4() const { return command4_; }
    [[nodiscard]] QPushButton* GOButton() const { return goButton_; }
    [[nodiscard]] QComboBox* ImageCombo(int n) const; // 1 to 10
    [[nodiscard]] QString ImageComboTag(int n) const;
    void setImageComboTag(int n, const QString& tag);

    // The focus flag (Command2's Tag): "FOCUS" or empty.
    [[nodiscard]] QString focusFlag() const { return focusFlag_; }
    void setFocusFlag(const QString& flag) { focusFlag_ = flag; }

    // ---- History ----
    [[nodiscard]] QStringList history() const;
    void loadHistory(const QString& path);
    // Writes the history file and empties the list (nothing changes when the
    // file cannot be written).
    bool saveHistory(const QString& path);

public slots:
    void GOButton_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void tbrCategory_ButtonClick(int index);
    void Text1_OLEDragDrop(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Text1_Change();
    void Text1_Click();
    void Text1_GotFocus();
    void ImageCombo_Click(int n, int index);
    void showHistory();

    Host host_;
    CategoryBar* categories_;
    SearchHistory history_;
    QString focusFlag_;
    bool settingText_ = false;

    QPushButton* command3_ = nullptr;
    QComboBox* text1_ = nullptr;
    QPushButton* command4_ = nullptr;
    QPushButton* command2_ = nullptr;
    std::array<QComboBox*, 10> pickers_{};
    std::array<QString, 10> pickerTags_;
    QPushButton* goButton_ = nullptr;
};

} // namespace shell
