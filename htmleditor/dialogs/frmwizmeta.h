#pragma once

#include "pagewizards/wizardhost.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace htmleditor {

// The page-wide settings the page setup wizard reads and writes.
class PageSetupHost {
public:
    virtual ~PageSetupHost() = default;
    [[nodiscard]] virtual QString documentTitle() const = 0;
    // "bgColor", "linkColor", "vlinkColor", "alinkColor": colour text, empty when unset.
    [[nodiscard]] virtual QString documentColour(const QString& property) const = 0;
    virtual void setDocumentColour(const QString& property, const QString& colourText) = 0;
    // "bgProperties", "topMargin", "bottomMargin", "leftMargin", "rightMargin".
    [[nodiscard]] virtual QString bodyProperty(const QString& name) const = 0;
    virtual void setBodyProperty(const QString& name, const QString& value) = 0;
    // Puts the text before the page's closing head tag, saves and reloads the page.
    virtual void setupMYPage(const QString& headText) = 0;
    virtual void showElementMap(int left) = 0;
    // The picture editor, its action button set to make a page background.
    virtual void startBackgroundPicture() = 0;
};

// The meta tags "&Insert" hands to the page: keywords and description of at least
// two characters each, a quote in them written as "&quot;".
[[nodiscard]] QString metaTagsText(const QString& keywords, const QString& description);

// "Wizard Page Setup": colours, fixed background, margins, title and meta tags.
class frmWizMeta : public QDialog {
    Q_OBJECT
public:
    explicit frmWizMeta(PageSetupHost& host, QWidget* owner = nullptr);
    void setColourChooser(wizards::ColourChooser chooser) { chooseColour_ = std::move(chooser); }

    // "bgColor" (the panel and "Back Color"), "linkColor", "vlinkColor", "alinkColor".
    void pickColour(const QString& property);
    void chkFix_Click(bool fixed);
    void Command4_Click(); // Back Image
    void Command5_Click(); // the element map
    void Command1_Click(); // Insert meta tags
    void Command2_Click(); // Exit: margins, then close

    // What the panel shows for a property: the page's colour, or the colour an
    // unset property shows in a browser (white, blue, purple, red), never black.
    [[nodiscard]] QColor shownColour(const QString& property) const;

private:
    void paintPanel();

    PageSetupHost& host_;
    wizards::ColourChooser chooseColour_;
    QWidget* Picture1;
    QLabel* TextTitle;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QCheckBox* chkFix;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QPushButton* Command1;
    QLineEdit* txtTop;
    QLineEdit* txtBottom;
    QLineEdit* txtLeft;
    QLineEdit* txtRight;
};

} // namespace htmleditor
