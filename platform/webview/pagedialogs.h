#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QWebEnginePage;
class QWidget;

namespace platform {

// The boxes a page's script asks for (alert, confirm, prompt). A box stands over its
// window without holding the rest of the program: the user may go to other windows,
// or close the page's window or the whole program, while it is up. Such a close ends
// the box as cancelled, and the window goes only once the box's call has returned
// (`ended`), never while the box still runs. From the third box of one load of the
// page on, the box offers to stop the page's boxes; once the user has, the page's
// further boxes are answered at once as cancelled until the page loads anew. A page
// that asks for boxes without end thus never traps the user.
class PageDialogs : public QObject {
    Q_OBJECT

public:
    // `page`'s boxes, shown over `window`; a child of the page.
    PageDialogs(QWebEnginePage& page, QWidget& window);
    ~PageDialogs() override;

    void alert(const QString& text);
    [[nodiscard]] bool confirm(const QString& text);
    [[nodiscard]] bool prompt(const QString& text, const QString& defaultValue, QString* result);
    // The box the engine asks for as the user leaves a page that asked to be kept
    // (beforeunload): whether the user leaves. A page whose boxes are stopped, or whose
    // window is going, keeps no one on it: the user leaves without a box.
    [[nodiscard]] bool leave(const QString& text);
    // Whether `text` is the engine's own question of that box (it asks it as a confirm).
    [[nodiscard]] static bool isLeaveQuestion(const QString& text);

    // Whether a box of the page is up, its call not returned yet.
    [[nodiscard]] bool showing() const { return depth_ > 0; }
    // Ends the page's boxes as cancelled and answers every further one so at once:
    // its window is going.
    void endForGood();
    // endForGood for every page that shows a box: the program is closing, and a box
    // shown inside another's holds that one's call until it ends itself.
    static void endEvery();

    // The box offers to stop the page's boxes from this one on (one load of the page).
    static constexpr int kOfferFrom = 3;

signals:
    // The page's last box has closed and its call has returned to the engine.
    void ended();

private:
    enum class Kind { Alert, Confirm, Prompt };
    bool run(Kind kind, const QString& text, const QString& defaultValue, QString* result);

    QWebEnginePage& page_;
    QWidget& window_;
    int depth_ = 0;
    int inThisLoad_ = 0;
    bool stopped_ = false;
    bool endedForGood_ = false;
    // The boxes up now, so that a close ends them.
    QList<QObject*> open_;
    static QList<PageDialogs*>& showingPages();
};

} // namespace platform
