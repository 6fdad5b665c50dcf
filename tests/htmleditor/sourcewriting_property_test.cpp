// Generated sequences of the author's commands on the real main window and its source
// window, with another program writing to, renaming and deleting the pages between them:
// no page file ever holds another page's text or a part of its own page in place of the
// whole, no save the user made (in either window) is written over unasked, and no typing
// in the page or the source window is dropped unasked. Every question is answered the
// careful way (Cancel, No), but the one open while another program appends to the page,
// and the next one after a step that says how it is answered (Yes, No): each of these
// must hold after every step, short of what that answer let go. The first page holds a
// letter of Windows-1252 and declares no charset: an edit of it asks which charset it
// is in before the write, and another program may append while that question is open.
// The source window's Run shows its text only as saved; Tidy's Set, left open beside the
// window, puts its cleaned code over later typing only on Yes; closing either window with
// any answer keeps every word typed in a file or lets it go only on the user's word.
#include "htmleditor/dhtmleditcontrol.h"
#include "htmleditor/mainform.h"
#include "htmleditor/previewbrowser.h"

#include "codeview/frmcodeeditor.h"
#include "htmleditor/codepanelayout.h"
#include "htmleditor/dialogs/frmmap.h"
#include "pagewizards/tidyinputform.h"
#include "platform/codeedit/codemax.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/messagebox.h"
#include "tests/support/charsetanswers.h"
#include "tests/htmleditor/realpage.h"
#include "tests/support/pagescript.h"
#include "tests/support/pagetyping.h"
#include "tests/support/property.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QFileInfo>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWebEngineView>

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int kWait = realpage::kWait;

enum class Op {
    TypeInPage,     // a word typed at the start of the page's first paragraph
    ViewSource,     // F9
    TypeInSource,   // a word typed in the source window, after its first paragraph's tag
    Save,           // Ctrl+S in the main window
    SourceSave,     // Ctrl+S in the source window
    SaveCode,       // the source window's Save Code
    OpenOther,      // File > Open of the other page
    MapElement,     // the page map, a double-click on a paragraph, the code pane's zoom
    DebugCode,      // the source window's Debug Code (its Tidy dialog, left open beside it)
    RestoreOld,     // the source window's View > Restore Old
    SourceOpen,     // the source window's File > Open of a third file
    OtherAppends,   // another program appends a paragraph to the page's file
    PreviewSource,  // F4, a link followed in the preview to the third page, View > Source there
    OtherAppendsWhileAsked, // another program appends to the page's file while the next question is open
    OtherReplaces,  // another program puts a new file (the page and a paragraph more) in the page file's place
    OtherAppendsWhileAskedYes, // the same as OtherAppendsWhileAsked, that question answered Yes (or OK)
    OpenThird,      // File > Open of the third page in the main window (the source window may hold it too)
    MainSaveAsThird, // File > Save As in the main window, onto the third page's file
    MainNew,        // File > New in the main window, onto a new file
    RestoreOwn,     // Edit > Restore > the newest "Backup n" of the page shown
    RestoreOther,   // Edit > Restore > the newest "Backup n" of another page
    RestoreGhost,   // Edit > Restore > Ghost, then the first restore file it lists
    OtherDeletes,   // another program deletes the page's file
    OtherRenames,   // another program renames the page's file away
    AnswerYes,      // the next question the model knows is answered Yes
    AnswerNo,       // the next question the model knows is answered No
    Run,            // the source window's View > Run (a save, then the file opened on the desktop)
    TidySet,        // Set in the Tidy dialog Debug Code left open
    CloseSource,    // the source window closed (its question answered as the step before chose, else No)
    CloseMain,      // the main window closed (its questions answered as the step before chose, else Cancel)
};

const char* const kOpNames[] = {"TypeInPage", "ViewSource", "TypeInSource", "Save", "SourceSave", "SaveCode",
                                "OpenOther", "MapElement", "DebugCode", "RestoreOld", "SourceOpen", "OtherAppends",
                                "PreviewSource", "OtherAppendsWhileAsked", "OtherReplaces",
                                "OtherAppendsWhileAskedYes", "OpenThird", "MainSaveAsThird", "MainNew",
                                "RestoreOwn", "RestoreOther", "RestoreGhost", "OtherDeletes", "OtherRenames",
                                "AnswerYes", "AnswerNo", "Run", "TidySet", "CloseSource", "CloseMain"};

std::ostream& operator<<(std::ostream& out, Op op)
{
    return out << kOpNames[int(op)];
}

// Open and save dialogs answer the queued names, and are cancelled when none is queued.
class Dialogs : public platform::FileDialogs {
public:
    std::optional<platform::FileChoice> openFile(QWidget*, const platform::FileDialogRequest&) override
    {
        if (opens.isEmpty())
            return std::nullopt;
        platform::FileChoice choice;
        choice.path = opens.takeFirst();
        return choice;
    }
    std::optional<platform::FileChoice> saveFile(QWidget*, const platform::FileDialogRequest&) override
    {
        ++saveAsked;
        if (saves.isEmpty())
            return std::nullopt;
        platform::FileChoice choice;
        choice.path = saves.takeFirst();
        return choice;
    }
    QStringList opens;
    QStringList saves;
    int saveAsked = 0;
};

// The careful answer to any question: Cancel where there is one, else No.
platform::MsgAnswer carefulAnswer(platform::MsgButtons buttons)
{
    switch (buttons) {
    case platform::MsgButtons::OkCancel:
    case platform::MsgButtons::YesNoCancel:
    case platform::MsgButtons::RetryCancel:
        return platform::MsgAnswer::Cancel;
    case platform::MsgButtons::YesNo:
        return platform::MsgAnswer::No;
    case platform::MsgButtons::AbortRetryIgnore:
        return platform::MsgAnswer::Abort;
    case platform::MsgButtons::Ok:
        break;
    }
    return platform::MsgAnswer::Ok;
}

// The answer that goes ahead: Yes, OK or Retry.
platform::MsgAnswer affirmativeAnswer(platform::MsgButtons buttons)
{
    switch (buttons) {
    case platform::MsgButtons::YesNo:
    case platform::MsgButtons::YesNoCancel:
        return platform::MsgAnswer::Yes;
    case platform::MsgButtons::RetryCancel:
    case platform::MsgButtons::AbortRetryIgnore:
        return platform::MsgAnswer::Retry;
    case platform::MsgButtons::OkCancel:
    case platform::MsgButtons::Ok:
        break;
    }
    return platform::MsgAnswer::Ok;
}

// `guessed`: a letter of Windows-1252 in a page that declares no charset, so that it is
// read by a guess and the user is asked which charset it is in before an edit is written.
QByteArray pageBytes(const char* word, bool guessed = false)
{
    return QByteArray("<html><head><title>") + word + "</title></head><body>\n<p id=\"first\">" + word
           + " one</p>\n<p>" + word + " two" + (guessed ? " caf\xe9" : "") + "</p>\n<p>" + word + " three</p>\n"
           + "<p><a id=\"next\" href=\"gamma.html\">the next page</a></p>\n</body></html>\n";
}

// One run: the real windows, three files, and what each must hold.
class SourceRun {
public:
    SourceRun()
    {
        EXPECT_TRUE(dir_.isValid());
        MainForm::Options options = realpage::optionsIn(dir_);
        auto dialogs = std::make_unique<Dialogs>();
        dialogs_ = dialogs.get();
        options.dialogs = std::move(dialogs);
        control_ = new DhtmlEditControl;
        form_ = std::make_unique<MainForm>(control_, std::move(options));
        form_->resize(700, 520);
        // The desktop opens nothing in a test: what Run hands it is recorded.
        form_->desktopOpen = [this](const QString& path) {
            desktopOpened_.append(path);
            return platform::LaunchResult{true, {}};
        };
        platform::setMessageHook([this](const platform::MessageRequest& r) {
            if (changeWhileAsked(r.text))
                return affirmativeAnswer(r.buttons);
            if (const std::optional<platform::MsgAnswer> chosen = chosenAnswer(r.text, r.buttons))
                return *chosen;
            return carefulAnswer(r.buttons);
        });
        // The first page is read by a guess and asks which charset it is in before an
        // edit is written: the user names the one it was read in (Cancel would only
        // leave it unsaved).
        platform::CharsetQuestion::setHook([this](const QString& question) -> std::optional<QByteArray> {
            (void)changeWhileAsked(question);
            return QByteArray("windows-1252");
        });
        // Each run starts with no backups of earlier runs' pages.
        const QString debug = platform::Folders::suitePath(QStringLiteral("Debug"));
        QDir(debug).removeRecursively();
        QDir().mkpath(debug);
        for (const char* name : {"Config.cfg", "Config2.cfg"})
            QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/bin/Debug/") + QLatin1String(name),
                        debug + QLatin1Char('/') + QLatin1String(name));
        for (const char* word : {"Alpha", "Beta", "Gamma"}) {
            const QString path = dir_.filePath(QString::fromLatin1(word).toLower() + QStringLiteral(".html"));
            EXPECT_TRUE(platform::TextFile::writeBytes(platform::FileWriter::UsersName(path), pageBytes(word, std::strcmp(word, "Alpha") == 0)));
            word_[path] = QString::fromLatin1(word);
        }
        a_ = dir_.filePath(QStringLiteral("alpha.html"));
        b_ = dir_.filePath(QStringLiteral("beta.html"));
        c_ = dir_.filePath(QStringLiteral("gamma.html"));
        form_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        open(a_);
    }

    ~SourceRun()
    {
        form_->codeEditor()->closeDroppingText();
        form_->closePageMap();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form_.reset();
        platform::setMessageHook([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unexpected message box: " << r.title.toStdString() << ": " << r.text.toStdString();
            return platform::MsgAnswer::Cancel;
        });
        testenv::failOnCharsetQuestion();
    }

    void apply(Op op)
    {
        if (ended_)
            return; // the main window was closed: the run is over
        const QString token = QStringLiteral("tok%1x").arg(++count_);
        frmCodeEditor* editor = form_->codeEditor();
        const bool shown = editor->isVisible();
        dropPageAgreed_ = false;
        windowFileBefore_ = {editor->textOrigin().path(), statusOf(editor->textOrigin().path())};
        if (op != Op::AnswerYes && op != Op::AnswerNo && nextAnswer_ && std::exchange(answerStepPassed_, true))
            nextAnswer_.reset(); // the answer was for the step after the one that set it
        switch (op) {
        case Op::TypeInPage:
            if (!QFileInfo::exists(shown_) || word_[shown_].isEmpty())
                return; // no file any more, or a new page without the paragraph typed into
            typeIntoPage(token);
            pageTokens_[token] = shown_;
            break;
        case Op::ViewSource: {
            const quint64 before = editor->textGeneration();
            form_->HTMLSource_Click();
            if (editor->textGeneration() != before)
                fillWindow(shown_);
            break;
        }
        case Op::TypeInSource:
            if (!shown)
                return;
            typeIntoSource(editor, token);
            windowTokens_[token] = windowFrom_;
            break;
        case Op::Save:
            form_->findChild<QAction*>(QStringLiteral("FileSave"))->trigger();
            notePageSaved();
            break;
        case Op::SourceSave:
            if (shown) {
                editor->mnuFileSave_Click();
                noteWindowSaved();
            }
            break;
        case Op::SaveCode:
            if (shown && editor->findChild<QPushButton*>(QStringLiteral("CmdOK"))->isVisible())
                editor->CmdOK_Click();
            if (!editor->isVisible())
                forgetWindow();
            else
                noteWindowSaved(); // a Save As of a text of another page
            break;
        case Op::OpenOther:
        case Op::OpenThird: {
            const QString other = op == Op::OpenThird ? c_ : shown_ == a_ ? b_ : a_;
            if (other == shown_ || !QFileInfo::exists(other))
                return;
            dialogs_->opens = {other};
            QSignalSpy complete(control_, &EditControl::DocumentComplete);
            form_->findChild<QAction*>(QStringLiteral("FileOpen"))->trigger();
            if (!dialogs_->opens.isEmpty()) {
                dialogs_->opens.clear();
                break; // the open was refused (the page holds unsaved typing)
            }
            waitForPage(other, complete);
            break;
        }
        case Op::MainSaveAsThird: {
            if (shown_ == c_ || word_[shown_].isEmpty())
                return;
            const auto before = statusOf(c_);
            QSignalSpy complete(control_, &EditControl::DocumentComplete);
            dialogs_->saves = {c_};
            form_->findChild<QAction*>(QStringLiteral("FileSaveAs"))->trigger();
            dialogs_->saves.clear();
            if (statusOf(c_) == before)
                break; // nothing was written
            // The user named the file in the dialog: it is the page's now, whatever it held.
            word_[c_] = word_[shown_];
            for (auto* kept : {&savedByPage_, &savedBySource_, &savedByOthers_})
                (*kept)[c_].clear();
            for (auto& [word, file] : pageTokens_)
                if (file == shown_)
                    file = c_;
            waitForPage(c_, complete);
            notePageSaved();
            break;
        }
        case Op::MainNew: {
            const QString fresh = dir_.filePath(QStringLiteral("new%1.html").arg(count_));
            QSignalSpy complete(control_, &EditControl::DocumentComplete);
            dialogs_->saves = {fresh};
            form_->findChild<QAction*>(QStringLiteral("FileNew"))->trigger();
            dialogs_->saves.clear();
            if (!QFileInfo::exists(fresh))
                break; // refused, or nothing written
            word_[fresh] = QString();
            waitForPage(fresh, complete);
            break;
        }
        case Op::RestoreOwn:
        case Op::RestoreOther:
        case Op::RestoreGhost: {
            QMenu* restore = form_->findChild<QMenu*>(QStringLiteral("undoStuck"));
            RC_ASSERT(restore != nullptr);
            if (op == Op::RestoreGhost) {
                QAction* ghost = form_->findChild<QAction*>(QStringLiteral("undoSub(0)"));
                if (!ghost->isVisible())
                    return;
                ghost->trigger();
                restore->hide();
            }
            const QString own = QFileInfo(shown_).absoluteFilePath();
            QAction* item = nullptr;
            for (int i = 1; i <= 20 && !item; ++i) {
                QAction* candidate = form_->findChild<QAction*>(QStringLiteral("undoSub(%1)").arg(i));
                if (!candidate || !candidate->isVisible())
                    continue;
                const QString tag = QFileInfo(candidate->data().toString()).absoluteFilePath();
                const bool fits = op == Op::RestoreGhost  ? true
                                  : op == Op::RestoreOwn ? tag == own
                                                         : tag != own && word_.count(tag) && !word_[tag].isEmpty();
                if (fits)
                    item = candidate;
            }
            if (!item)
                return;
            const QString page = QFileInfo(item->data().toString()).absoluteFilePath();
            const int index = QStringView(item->objectName()).mid(8).chopped(1).toInt();
            const QByteArray point = read(form_->restorePoints().item(index).restoreFile);
            const auto before = statusOf(page);
            // Typing the page's file holds by a save goes with the older bytes put back.
            std::set<QString> savedThere;
            for (const auto& [word, file] : pageTokens_)
                if (file == page && read(page).contains(word.toUtf8()))
                    savedThere.insert(word);
            QSignalSpy complete(control_, &EditControl::DocumentComplete);
            item->trigger();
            // Declined (another program may have written to the page while it was asked):
            // the page's file is not the restore point's bytes written anew.
            if (statusOf(page) == before || read(page) != point)
                break;
            if (!word_.count(page)) {
                // A restore file shown as a page of its own: it holds one of the pages.
                const QString text = QString::fromUtf8(read(page));
                for (const char* word : {"Alpha", "Beta", "Gamma"})
                    if (text.contains(QLatin1String(word) + QLatin1String(" one")))
                        word_[page] = QString::fromLatin1(word);
            } else {
                // The user put the page's older bytes back: what was saved into it since goes.
                for (auto* kept : {&savedByPage_, &savedBySource_, &savedByOthers_})
                    (*kept)[page].clear();
                for (const QString& word : savedThere)
                    pageTokens_.erase(word);
            }
            waitForPage(page, complete);
            break;
        }
        case Op::OtherDeletes:
        case Op::OtherRenames: {
            if (!QFileInfo::exists(shown_))
                return;
            const QString moved = shown_ + QStringLiteral(".%1.moved").arg(count_);
            if (op == Op::OtherDeletes) {
                RC_ASSERT(QFile::remove(shown_));
            } else {
                RC_ASSERT(QFile::rename(shown_, moved));
                // What the source window saved there is kept still, under the new name.
                for (auto& [word, from] : windowTokens_)
                    if (from == shown_ && read(moved).contains(word.toUtf8()))
                        from = moved;
            }
            for (auto* kept : {&savedByPage_, &savedBySource_, &savedByOthers_})
                (*kept)[shown_].clear();
            // The name is free: whatever is written there later loses nothing of the page's.
            agreedOver_.insert(shown_);
            break;
        }
        case Op::AnswerYes:
        case Op::AnswerNo:
            nextAnswer_ = op == Op::AnswerYes ? platform::MsgAnswer::Yes : platform::MsgAnswer::No;
            answerStepPassed_ = false;
            break;
        case Op::MapElement: {
            if (word_[shown_].isEmpty())
                return; // a new page has no paragraph to map
            form_->Command6_Click();
            htmleditor::frmMap* map = form_->pageMap();
            RC_ASSERT(map != nullptr);
            QTreeWidgetItem* paragraph = nullptr;
            for (QTreeWidgetItemIterator it(map->tree()); *it && !paragraph; ++it)
                if ((*it)->text(0) == QLatin1String("<P>"))
                    paragraph = *it;
            RC_ASSERT(paragraph != nullptr);
            emit map->tree()->itemDoubleClicked(paragraph, 0);
            if (!QTest::qWaitFor([this] { return form_->codePaneText().contains(QLatin1String("<p")); }, kWait))
                RC_FAIL("the page map gave no paragraph");
            const bool keeps = holdsTyping();
            form_->CommanZoom_MouseDown(htmleditor::CodePaneLayout::kLeft);
            if (!keeps)
                fillWindow(shown_);
            break;
        }
        case Op::DebugCode: {
            if (!shown)
                return;
            editor->findChild<QAction*>(QStringLiteral("mnuViewFix"))->trigger();
            break;
        }
        case Op::TidySet: {
            if (!shown)
                return;
            auto* tidy = editor->findChild<htmleditor::TidyInputForm*>();
            if (!tidy || tidy->passRunning())
                return;
            tidyOverAgreed_ = false;
            tidy->Command1_Click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Yes to setting the cleaned code over later typing: that typing may go.
            if (std::exchange(tidyOverAgreed_, false)) {
                const QString text = editor->CE1->Text();
                for (auto it = windowTokens_.begin(); it != windowTokens_.end();)
                    it = !text.contains(it->first) && !read(it->second).contains(it->first.toUtf8())
                             ? windowTokens_.erase(it)
                             : std::next(it);
            }
            break;
        }
        case Op::Run: {
            if (!shown)
                return;
            const qsizetype before = desktopOpened_.size();
            editor->findChild<QAction*>(QStringLiteral("mnuView"))->trigger();
            noteWindowSaved();
            if (desktopOpened_.size() > before) {
                // What the desktop is given to show is the window's text as saved.
                const QString opened = desktopOpened_.last();
                if (editor->CE1->isModified() || opened != editor->textOrigin().path())
                    RC_FAIL(("Run showed " + QFileInfo(opened).fileName() + ", not the window's text saved")
                                .toStdString());
                const QByteArray bytes = read(opened);
                for (const auto& [word, from] : windowTokens_)
                    if (editor->CE1->Text().contains(word) && !bytes.contains(word.toUtf8()))
                        RC_FAIL(("Run showed " + QFileInfo(opened).fileName() + " without " + word).toStdString());
            }
            break;
        }
        case Op::CloseSource: {
            if (!shown)
                return;
            editor->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (form_->codeEditor()->isVisible())
                break; // kept open (No)
            // Closed: what was typed into it is in its file, or the user let it go (Yes).
            for (const auto& [word, from] : windowTokens_)
                if (from.isEmpty() || !read(from).contains(word.toUtf8()))
                    RC_FAIL(("the source window closed, dropping " + word + " unasked").toStdString());
            windowTokens_.clear();
            break;
        }
        case Op::CloseMain: {
            form_->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (form_->isVisible())
                break; // Cancel
            // Closed: the page's typing is in its file, or the user let it go (No).
            for (const auto& [word, file] : pageTokens_)
                if (!read(file).contains(word.toUtf8()) && !dropPageAgreed_)
                    RC_FAIL(("the main window closed, dropping " + word + " unasked").toStdString());
            notePageSaved();
            pageTokens_.clear();
            for (const auto& [word, from] : windowTokens_)
                if (from.isEmpty() || !read(from).contains(word.toUtf8()))
                    RC_FAIL(("the main window closed, dropping the source window's " + word + " unasked").toStdString());
            windowTokens_.clear();
            ended_ = true;
            break;
        }
        case Op::RestoreOld:
            if (shown)
                editor->findChild<QAction*>(QStringLiteral("mnuRestoreOld"))->trigger();
            break;
        case Op::SourceOpen: {
            if (!shown)
                return;
            const quint64 before = editor->textGeneration();
            dialogs_->opens = {c_};
            editor->findChild<QAction*>(QStringLiteral("mnuFileOpen"))->trigger();
            dialogs_->opens.clear();
            if (editor->textGeneration() != before) {
                fillWindow(c_);
                windowWrote_ = {c_, statusOf(c_)};
            }
            break;
        }
        case Op::PreviewSource:
            if (word_[shown_].isEmpty() || !QFileInfo::exists(c_))
                return; // a new page has no link to follow, or the page it leads to is gone
            previewSource();
            break;
        case Op::OtherAppends: {
            if (!QFileInfo::exists(shown_))
                return;
            QFile file(shown_);
            RC_ASSERT(file.open(QIODevice::Append));
            file.write(("<p>" + token + "</p>\n").toUtf8());
            file.close();
            savedByOthers_[shown_].insert(token);
            break;
        }
        case Op::OtherAppendsWhileAsked:
        case Op::OtherAppendsWhileAskedYes:
            appendWhileAsked_ = {shown_, token};
            answerYesWhileAsked_ = op == Op::OtherAppendsWhileAskedYes;
            break;
        case Op::OtherReplaces: {
            if (!QFileInfo::exists(shown_))
                return;
            const QString aside = shown_ + QStringLiteral(".new");
            RC_ASSERT(platform::TextFile::writeBytes(platform::FileWriter::UsersName(aside), read(shown_) + "<p>" + token.toUtf8() + "</p>\n"));
            RC_ASSERT(std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(shown_).constData()) == 0);
            savedByOthers_[shown_].insert(token);
            break;
        }
        }
    }

    // A question is open (its text `question`): another program appends to the page's
    // file now when the step said so. Whether the question is answered Yes (or OK).
    bool changeWhileAsked(const QString& question)
    {
        asked_.append(question);
        if (appendWhileAsked_.first.isEmpty())
            return false;
        const bool yes = std::exchange(answerYesWhileAsked_, false);
        const auto [path, token] = std::exchange(appendWhileAsked_, {});
        if (yes) {
            // Yes to writing over another program's change: the changes the user
            // was told of (before this one) may go.
            agreedTo(question, platform::MsgAnswer::Yes);
        }
        // A file another program puts where the page's was deleted is its own text.
        if (!QFileInfo::exists(path))
            agreedOver_.insert(path);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::Append));
        file.write(("<p>" + token + "</p>\n").toUtf8());
        savedByOthers_[path].insert(token);
        return yes;
    }

    // The answer the step before chose for a question the model knows; nothing for any
    // other question (answered the careful way).
    std::optional<platform::MsgAnswer> chosenAnswer(const QString& question, platform::MsgButtons buttons)
    {
        if (!nextAnswer_ || buttons == platform::MsgButtons::Ok)
            return std::nullopt;
        const bool known = overAnotherWrite(question)
                           || question.contains(QStringLiteral("Do you want to save changes?"))
                           || question.contains(QStringLiteral("after this window took its copy"))
                           || question.contains(QStringLiteral("those changes are lost"))
                           || question.contains(QStringLiteral("the text in this window is kept nowhere else"))
                           || question.contains(QStringLiteral("after this window took it."))
                           || question.contains(QStringLiteral("what you typed in this page"));
        if (!known)
            return std::nullopt;
        const platform::MsgAnswer answer = *std::exchange(nextAnswer_, std::nullopt);
        agreedTo(question, answer);
        return answer;
    }

    // Whether `question` asks before a window writes over a file another program, or the
    // program's other window, changed since that window read or wrote it.
    static bool overAnotherWrite(const QString& question)
    {
        return question.contains(QStringLiteral("by another program"))
               || question.contains(QStringLiteral("by another window of this program"));
    }

    // What the user let go by answering `question` with `answer`.
    void agreedTo(const QString& question, platform::MsgAnswer answer)
    {
        const bool yes = answer == platform::MsgAnswer::Yes;
        // Yes to writing over another program's change, or the other window's save: the
        // changes the user was told of (before any made while the question was open) may
        // go, and so may the file's text.
        if (yes && overAnotherWrite(question))
            for (const auto& [file, word] : word_)
                if (question.contains(QFileInfo(file).absoluteFilePath())) {
                    for (auto* kept : {&savedByPage_, &savedBySource_, &savedByOthers_})
                        (*kept)[file].clear();
                    agreedOver_.insert(file);
                }
        // Yes to filling the source window anew: its typing may go, and so may what it
        // saved into a file that another program took away since.
        if (yes && (question.contains(QStringLiteral("those changes are lost"))
                    || question.contains(QStringLiteral("the text in this window is kept nowhere else"))))
            windowTokens_.clear();
        // Yes to setting Tidy's cleaned code over typing made since it took the code.
        if (yes && question.contains(QStringLiteral("after this window took it.")))
            tidyOverAgreed_ = true;
        // No to saving the page before it is replaced, or Yes to a restore point put over
        // its typing: that typing may go.
        if ((answer == platform::MsgAnswer::No && question.contains(QStringLiteral("Do you want to save changes?")))
            || (yes && question.contains(QStringLiteral("what you typed in this page"))))
            dropPageAgreed_ = true;
        // The page changed since the source window took its copy: Yes writes the window's
        // text (the page's later changes may go), No the page's (the window's may go).
        if (question.contains(QStringLiteral("after this window took its copy"))) {
            if (yes) {
                dropPageAgreed_ = true;
                savedByPage_[shown_].clear();
            } else if (answer == platform::MsgAnswer::No) {
                windowTokens_.clear();
            }
        }
    }

    // What every file and the source window must hold now.
    void check()
    {
        // Typing in the page is in the page shown, or in the file it was saved to.
        if (!pageTokens_.empty()) {
            const QString page = plainPage();
            for (auto it = pageTokens_.begin(); it != pageTokens_.end();) {
                const auto& [token, file] = *it;
                const bool onDisk = read(file).contains(token.toUtf8());
                if (file == shown_ && page.contains(token)) {
                    ++it;
                } else if (onDisk) {
                    // Saved, and no longer in the page shown: kept as a save of the page's.
                    savedByPage_[file].insert(token);
                    it = pageTokens_.erase(it);
                } else if (dropPageAgreed_) {
                    it = pageTokens_.erase(it);
                } else {
                    RC_FAIL(("the page's typing " + token + " was dropped unasked (the page shows "
                             + QFileInfo(shown_).fileName() + ")")
                                .toStdString());
                }
            }
        }
        for (const QString& file : {a_, b_, c_}) {
            if (!QFileInfo::exists(file) || agreedOver_.count(file))
                continue;
            // Lines may be wrapped anew (Tidy's cleaned code): words are compared, not breaks.
            const QString onDisk = QString::fromUtf8(read(file)).simplified();
            const QString name = QFileInfo(file).fileName();
            for (const char* part : {" one", " two", " three"})
                if (!onDisk.contains(word_[file] + QLatin1String(part)))
                    RC_FAIL((name + QStringLiteral(" lost its own \"") + word_[file] + QLatin1String(part)
                             + QStringLiteral("\": another text was written over it:\n") + onDisk)
                                .toStdString());
            for (const QString& other : {a_, b_, c_})
                if (other != file && word_[other] != word_[file] && onDisk.contains(word_[other] + QStringLiteral(" one")))
                    RC_FAIL((name + QStringLiteral(" holds the page of ") + QFileInfo(other).fileName() + ":\n"
                             + onDisk)
                                .toStdString());
            for (const auto& [token, from] : windowTokens_)
                if (from != file && onDisk.contains(token))
                    RC_FAIL((name + QStringLiteral(" holds ") + token + QStringLiteral(", typed into ")
                             + (from.isEmpty() ? QStringLiteral("another text") : QFileInfo(from).fileName())
                             + QStringLiteral("'s code"))
                                .toStdString());
            for (const auto* kept : {&savedByPage_, &savedBySource_, &savedByOthers_})
                if (const auto it = kept->find(file); it != kept->end())
                    for (const QString& token : it->second)
                        if (!onDisk.contains(token))
                            RC_FAIL((name + QStringLiteral(" lost ") + token
                                     + QStringLiteral(", saved into it before, unasked:\n") + onDisk)
                                        .toStdString());
        }
        if (ended_)
            return;
        frmCodeEditor* editor = form_->codeEditor();
        const QString windowText = editor->CE1->Text();
        for (const auto& [token, from] : windowTokens_)
            if (!windowText.contains(token) && !(!from.isEmpty() && read(from).contains(token.toUtf8())))
                RC_FAIL(("the source window dropped " + token + " unasked").toStdString());
    }

private:
    // The file's inode and the time its entry last changed: every write moves one of them.
    static std::pair<ino_t, std::pair<long, long>> statusOf(const QString& path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return {};
        return {st.st_ino, {long(st.st_ctim.tv_sec), long(st.st_ctim.tv_nsec)}};
    }

    // The main window shows `path` now (a load `complete` counts the end of).
    void waitForPage(const QString& path, QSignalSpy& complete)
    {
        while (control_->CurrentDocumentPath().value != QFileInfo(path).absoluteFilePath() || !complete.count())
            if (!complete.wait(kWait))
                RC_FAIL(("the page " + QFileInfo(path).fileName() + " never came").toStdString());
        shown_ = path;
    }

    // After a save of the page: what its file holds of the typing is the page's save.
    void notePageSaved()
    {
        const QByteArray bytes = read(shown_);
        for (const auto& [token, file] : pageTokens_)
            if (file == shown_ && bytes.contains(token.toUtf8()))
                savedByPage_[shown_].insert(token);
    }

    // After a save in the source window: once the window counts as saved, its file holds
    // what was typed into it, and keeps it until the user lets it go.
    void noteWindowSaved()
    {
        frmCodeEditor* editor = form_->codeEditor();
        const QString file = editor->textOrigin().path();
        if (!editor->isVisible() || editor->CE1->isModified() || file.isEmpty())
            return;
        // A save declined (or of a text already saved) wrote nothing: nothing to look for.
        if (file == windowFileBefore_.first && statusOf(file) == windowFileBefore_.second)
            return;
        windowWrote_ = {file, statusOf(file)};
        const QString text = editor->CE1->Text();
        const QByteArray bytes = read(file);
        for (const auto& [token, from] : windowTokens_)
            if (text.contains(token)) {
                if (!bytes.contains(token.toUtf8()))
                    RC_FAIL(("the source window counts as saved, but " + QFileInfo(file).fileName()
                             + " lacks " + token)
                                .toStdString());
                savedBySource_[file].insert(token);
            }
    }

    void open(const QString& path)
    {
        QSignalSpy complete(control_, &EditControl::DocumentComplete);
        QString name = path;
        form_->DHTMLLoad2(name);
        while (control_->CurrentDocumentPath().value != QFileInfo(path).absoluteFilePath() || !complete.count())
            ASSERT_TRUE(complete.wait(kWait));
        shown_ = path;
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString plainPage() { return realpage::evaluate(control_, QStringLiteral("window.__dhtml.serializePlain()")).toString(); }

    void typeIntoPage(const QString& word)
    {
        // A click first, so that the page has the keyboard; then the caret at the start.
        const QVariantList box =
            realpage::evaluate(control_, QStringLiteral("(function(){var r=document.querySelector('#first')"
                                                        ".getBoundingClientRect();return [r.left+3,r.top+r.height/2];})()"))
                .toList();
        RC_ASSERT(box.size() == 2);
        QSignalSpy clicked(control_, &EditControl::onclick);
        const qreal zoom = control_->edit()->view()->page()->zoomFactor();
        for (int attempt = 0; attempt < 50 && clicked.isEmpty(); ++attempt) {
            QTest::mouseClick(control_->edit()->view()->focusProxy(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(qRound(box[0].toDouble() * zoom), qRound(box[1].toDouble() * zoom)));
            clicked.wait(200);
        }
        RC_ASSERT(!clicked.isEmpty());
        // No click still on its way moves the caret once it is put; each key lands after the last.
        testenv::PageTyping typing(control_->edit()->view());
        if (!typing.settle() || !typing.typeAtCaretPlace(testenv::CaretPlace::atOffset(QStringLiteral("#first"), 0),
                                                         word + QLatin1Char(' ')))
            RC_FAIL("the typing did not reach the page: " + typing.why().toStdString());
        QSignalSpy changed(control_, &EditControl::DisplayChanged);
        while (!plainPage().contains(word))
            if (!changed.wait(kWait))
                RC_FAIL("the typing did not reach the page");
    }

    // F4; the link to the third page followed in the preview; View > Source there.
    void previewSource()
    {
        QAction* preview = form_->menuBar()->findChild<QAction*>(QStringLiteral("mnuViewQuarn"));
        RC_ASSERT(preview != nullptr);
        preview->trigger();
        htmleditor::PreviewBrowser* browser = form_->frmBrowser();
        if (!browser || !browser->window()->isVisible())
            return; // the preview refused (a page the user did not save first)
        auto* view = browser->window()->findChild<QWebEngineView*>();
        RC_ASSERT(view != nullptr);
        const auto showing = [view](const QString& path) {
            // Local pages are served under the browser's own scheme, by their path.
            const QString wanted = QFileInfo(path).absoluteFilePath();
            return QTest::qWaitFor([&] { return view->url().path() == wanted && !view->page()->isLoading(); }, kWait);
        };
        if (!showing(form_->TempCopyPath))
            RC_FAIL("the preview showed nothing");
        testenv::runPageScript(view->page(), QStringLiteral("document.getElementById('next').click()"),
                               QWebEngineScript::ApplicationWorld, kWait);
        if (!showing(c_))
            RC_FAIL("the preview did not follow the link");
        const bool keeps = holdsTyping();
        const qsizetype askedBefore = asked_.size();
        frmCodeEditor* editor = form_->codeEditor();
        // The source comes back later: the window has it once it took a new text (the
        // window may hold the same page's file already, opened there).
        const quint64 textBefore = editor->textGeneration();
        browser->window()->findChild<QAction*>(QStringLiteral("mnuSrce"))->trigger();
        // Either a question or the third page's source: the window asks also when the
        // file it saved its text into (or read it from) was changed by another program
        // since, though that program may have kept every word typed (an append).
        const bool answered = QTest::qWaitFor(
            [&] {
                return asked_.size() > askedBefore
                       || (editor->textGeneration() != textBefore
                           && editor->CE1->Text().contains(word_[c_] + QStringLiteral(" one")));
            },
            kWait);
        if (!answered)
            RC_FAIL("View > Source in the preview did nothing");
        if (!keeps && asked_.size() > askedBefore) {
            // No word typed is held: a change the window made itself and kept nowhere
            // (Restore Old, Tidy's Set), or its file changed since its own write or read,
            // is a reason to ask; a file as the window left it is none.
            const QString& question = asked_[askedBefore];
            const QString& file = windowWrote_.first;
            const bool unsaved = question.contains(QStringLiteral("neither saved nor put into the page"));
            const bool fileChanged = question.contains(QStringLiteral("the text in this window is kept nowhere else"));
            if ((unsaved && !editor->CE1->isModified()) || (!unsaved && !fileChanged)
                || (fileChanged && !file.isEmpty()
                    && question.startsWith(QDir::toNativeSeparators(file) + QStringLiteral(" is no"))
                    && statusOf(file) == windowWrote_.second))
                RC_FAIL(("View > Source in the preview asked before dropping a text no file lost: " + question)
                            .toStdString());
        }
        // A fill over typing the user did not let go is found by check().
        if (editor->textGeneration() != textBefore)
            fillWindow(QString());
    }

    static void typeIntoSource(frmCodeEditor* editor, const QString& word)
    {
        const QString text = editor->CE1->Text();
        static const QRegularExpression firstParagraph(QStringLiteral("<p[^>]*>"));
        const QRegularExpressionMatch m = firstParagraph.match(text);
        const qsizetype at = m.hasMatch() ? m.capturedEnd() : 0;
        const int line = int(text.left(at).count(QLatin1Char('\n')));
        const int column = int(at - (text.lastIndexOf(QLatin1Char('\n'), at - 1) + 1));
        editor->CE1->setFocus();
        editor->CE1->setCursorPosition(line, column);
        QTest::keyClicks(editor->CE1, word + QLatin1Char(' '));
        RC_ASSERT(editor->CE1->Text().contains(word));
    }

    // Whether the source window holds words typed into it that no file holds yet.
    bool holdsTyping() const
    {
        const QString windowText = form_->codeEditor()->CE1->Text();
        for (const auto& [token, from] : windowTokens_)
            if (windowText.contains(token) && !(!from.isEmpty() && read(from).contains(token.toUtf8())))
                return true;
        return false;
    }

    // The window took its text anew, from `file`'s page.
    void fillWindow(const QString& file)
    {
        windowFrom_ = file;
        windowWrote_ = {};
        forgetWindow();
    }
    // Words typed into the window that were written or dropped with the user's word are
    // no longer looked for there.
    void forgetWindow()
    {
        for (auto it = windowTokens_.begin(); it != windowTokens_.end();)
            it = read(it->second).contains(it->first.toUtf8()) ? windowTokens_.erase(it) : std::next(it);
    }

    QTemporaryDir dir_;
    Dialogs* dialogs_ = nullptr;
    DhtmlEditControl* control_ = nullptr;
    std::unique_ptr<MainForm> form_;
    QString a_, b_, c_;
    std::map<QString, QString> word_;
    QString shown_;                        // the page in the main window
    std::map<QString, QString> pageTokens_; // typed into the page and not yet kept: the file of that page
    QString windowFrom_;                   // the file whose page the source window's text is
    std::map<QString, QString> windowTokens_; // typed into the source window: the file it belongs to
    std::map<QString, std::set<QString>> savedByPage_;   // page words each file took by Save
    std::map<QString, std::set<QString>> savedBySource_; // window words each file took by the window's save
    std::map<QString, std::set<QString>> savedByOthers_; // other programs' words in each file
    std::set<QString> agreedOver_;             // files the user let a window write over another's work
    std::optional<platform::MsgAnswer> nextAnswer_;      // the answer to the next question the model knows
    bool answerStepPassed_ = false;                      // the step that answer was for has run
    bool dropPageAgreed_ = false;                        // the user let the page's typing go in this step
    QStringList asked_;
    std::pair<QString, QString> appendWhileAsked_; // the file and the words, until a question opens
    bool answerYesWhileAsked_ = false;             // and that question is answered Yes or OK
    std::pair<QString, std::pair<ino_t, std::pair<long, long>>> windowFileBefore_; // the window's file before the step
    std::pair<QString, std::pair<ino_t, std::pair<long, long>>> windowWrote_; // the file the window last wrote or opened itself, as it left it
    QStringList desktopOpened_;                    // what Run handed the desktop
    bool tidyOverAgreed_ = false;                  // Yes to Tidy's Set over later typing
    bool ended_ = false;                           // the main window was closed
    int count_ = 0;
};

// Single commands, and the author's everyday runs of them (F9, typing and a save in either
// window; a file opened in either and typed into), drawn as often as any command: a fault
// that needs a few of them in a row would seldom come of a draw of every command alike.
TEST(SourceWritingProperty, NoSequenceOfCommandsWritesTextOverAFileUnasked)
{
    testenv::checkSequences(10, [] {
        using Steps = std::vector<Op>;
        const auto runs = *rc::gen::resize(
            16, rc::gen::container<std::vector<Steps>>(rc::gen::weightedElement<Steps>({
                    {4, {Op::ViewSource, Op::TypeInSource, Op::SourceSave}},
                    {4, {Op::TypeInPage, Op::Save}},
                    {2, {Op::SourceOpen, Op::TypeInSource}},
                    {2, {Op::OpenThird, Op::TypeInPage}},
                    {1, {Op::TypeInPage}},     {1, {Op::ViewSource}},    {1, {Op::TypeInSource}},
                    {1, {Op::Save}},           {1, {Op::SourceSave}},    {1, {Op::SourceOpen}},
                    {1, {Op::OpenThird}},      {1, {Op::SaveCode}},      {1, {Op::OpenOther}},
                    {1, {Op::MapElement}},     {1, {Op::DebugCode}},     {1, {Op::RestoreOld}},
                    {1, {Op::OtherAppends}},   {1, {Op::PreviewSource}}, {1, {Op::OtherAppendsWhileAsked}},
                    {1, {Op::OtherReplaces}},  {1, {Op::OtherAppendsWhileAskedYes}},
                    {1, {Op::MainSaveAsThird}}, {1, {Op::MainNew}},      {1, {Op::RestoreOwn}},
                    {1, {Op::RestoreOther}},   {1, {Op::RestoreGhost}},  {1, {Op::OtherDeletes}},
                    {1, {Op::OtherRenames}},   {1, {Op::AnswerYes}},     {1, {Op::AnswerNo}},
                    {1, {Op::Run}},            {1, {Op::TidySet}},       {1, {Op::CloseSource}},
                    {1, {Op::CloseMain}},
                })));
        SourceRun run;
        for (const Steps& steps : runs)
            for (const Op op : steps) {
                run.apply(op);
                run.check();
            }
    });
}

// Sequences the generator found dropping words, each run as it was printed.
TEST(SourceWritingProperty, TheSequencesOnceFoundKeepEveryWordTyped)
{
    const struct {
        const char* name;
        std::vector<Op> steps;
    } rows[] = {
        {"the source window's save deleted by another program, then the page saved under another name and F9",
         {Op::ViewSource, Op::TypeInSource, Op::SourceSave, Op::OtherDeletes, Op::MainSaveAsThird, Op::ViewSource,
          Op::TypeInSource, Op::SourceSave}},
        {"the page's own restore point put back, Yes answered, while the preview's source window holds the page",
         {Op::PreviewSource, Op::OpenThird, Op::TypeInPage, Op::AnswerYes, Op::RestoreOwn}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SourceRun run;
        try {
            for (const Op op : row.steps) {
                run.apply(op);
                run.check();
            }
        } catch (const rc::detail::CaseResult& result) {
            ADD_FAILURE() << result.description;
        }
    }
}

} // namespace
