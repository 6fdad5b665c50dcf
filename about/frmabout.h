#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The programs that show the suite's about box.
enum class AboutProgram { Orbisk, Lumbrae, Corvello, Downloader, Tamboret, Scrivane, Capture, Stylumen };

// When the about box puts itself above the windows that are not topmost.
enum class AboutTopmost { Never, AtLoad, AtEveryActivation };

// What differs between the programs' about boxes. Lengths are in twips.
struct AboutSetup {
    QString caption;
    QSize sizeTwips;           // the window's inner size
    QRect text1Twips;          // the feature list
    QRect okTwips;             // the OK button
    QString fontFamily;        // the window's font
    double fontPoints = 9.75;
    bool ownWindow = false;    // a window of its own in the task bar, centred on the screen;
                               // otherwise a dialog, centred on its owner when it has one
    bool owned = false;        // the caller's window owns the box
    bool modal = false;
    AboutTopmost topmost = AboutTopmost::Never;
    int lastItem = 18;         // 18, or 16: the text ends after the maker's notice
    bool okFocusesOwner = false;

    [[nodiscard]] static AboutSetup of(AboutProgram program);
};

// The feature list of `program`'s about box, each line ended by CR LF.
[[nodiscard]] QString aboutText(AboutProgram program);

// The suite's about box: artwork, the feature list and an OK button. It is built
// when its program's About command shows it and destroyed when it closes.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    // Builds the box for `program` and loads it (text, and topmost where the program
    // wants it at load); `owner` owns it only where the program's setup says so.
    explicit frmAbout(AboutProgram program, QWidget* owner = nullptr);

    // Shows the about box the way `program` does: placed, modal or modeless, deleted
    // when closed. A box already open is brought to the front instead.
    static frmAbout* showFor(AboutProgram program, QWidget* owner = nullptr);

    [[nodiscard]] AboutProgram program() const { return program_; }
    [[nodiscard]] const AboutSetup& setup() const { return setup_; }

    // Fills the feature list afresh (never appends to what is there) and makes the
    // box topmost where its program does that at load.
    void Form_Load();

signals:
    // The box made itself topmost on activation; the downloader ticks its "Always on Top".
    void madeTopmost();

public slots:
    // Closes the box; in the HTML editor the owner gets the focus first.
    void cmdOK_Click();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Form_Activate();
    void buildControls();

    AboutProgram program_;
    AboutSetup setup_;
    QPointer<QWidget> owner_;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* cmdOK = nullptr;
};
