#include "platform/dhtmledit/dhtmledit.h"

#include "platform/dhtmledit/dhtmlfind.h"
#include "platform/dhtmledit/dhtmlscript.h"
#include "platform/dhtmledit/imagedialog.h"
#include "platform/dhtmledit/pagetext.h"
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"
#include "platform/gui/picturebytes.h"
#include "platform/webview/localframes.h"
#include "platform/webview/rendererends.h"
#include "platform/webview/renderermemory.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QLabel>
#include <QMetaMethod>
#include <QInputDialog>
#include <QLineEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <memory>

namespace platform {
namespace {

const QByteArray kScheme = QByteArrayLiteral("velmora-page");

// How long a query waits for a page that is still loading, or for a script's answer.
constexpr int kWaitMs = 60 * 1000;

// Schemes must be known before the web engine starts; doing it while the program starts
// means no caller can forget it.
const bool kSchemeRegistered = [] {
    DhtmlEdit::registerUrlScheme();
    return true;
}();

QString qtWebChannelScript()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

DhtmlResult failure(qint32 number, const QString& description)
{
    DhtmlResult r;
    r.number = number;
    r.description = description;
    return r;
}

DhtmlResult unexpected(const QString& why)
{
    return failure(DhtmlError::Unexpected, why);
}

void setResult(DhtmlResult* out, const DhtmlResult& r)
{
    if (out)
        *out = r;
}

// Runs `loop` until it quits. A wait that begins inside the handler of a posted event (a
// window's handler of DocumentComplete, itself called while another wait ran) would not
// see the posted events that carry the engine's own work, the page's answers among them,
// until the outer handler returned; the engine's answer could then take up to the whole
// wait. Delivering posted events from a timer, which does run there, keeps them flowing.
void waitIn(QEventLoop& loop)
{
    QTimer pump;
    pump.setInterval(10);
    QObject::connect(&pump, &QTimer::timeout, &loop, [] { QCoreApplication::sendPostedEvents(); });
    pump.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// Keeps the page on the document the control serves: the page cannot navigate away
// (links, forms, meta refresh), and nothing opens a window.
class DhtmlPage : public QWebEnginePage {
public:
    DhtmlPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

    void expect(const QUrl& url)
    {
        expected_ = url;
        load(url);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true; // frames inside the page show what they hold
        if (!expected_.isEmpty() && url == expected_) {
            expected_.clear();
            return true;
        }
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    QUrl expected_;
};

// The object our script talks to over the web channel. Its calls arrive inside the
// engine's own message handling, where a nested event loop cannot get the engine's
// answers; so they are handed on through the control's event queue, and a handler of the
// control's signals may query the page as any other caller.
class DhtmlBridge : public QObject {
    Q_OBJECT
public:
    explicit DhtmlBridge(DhtmlEdit* edit) : QObject(edit), edit_(edit) {}

public slots:
    void ready(int generation, const QVariantMap& snapshot)
    {
        later([=](DhtmlEdit* edit) { edit->pageReady(generation, snapshot); });
    }
    // The keyboard's Paste of markup that may hold server script or template code: put
    // in as the Paste command puts it, its code as placeholders the engine cannot change.
    void paste(int generation)
    {
        later([=](DhtmlEdit* edit) {
            if (current(edit, generation))
                (void)edit->pasteFromClipboard();
        });
    }
    void changed(int generation, const QVariantMap& snapshot)
    {
        later([=](DhtmlEdit* edit) {
            if (current(edit, generation))
                edit->takeSnapshot(snapshot);
        });
    }
    void clicked(int generation, int x, int y, const QVariantMap& snapshot)
    {
        later([=](DhtmlEdit* edit) {
            if (!current(edit, generation))
                return;
            edit->takeSnapshot(snapshot);
            const qreal zoom = edit->page_->zoomFactor();
            edit->clickPosition_ = QPoint(qRound(x * zoom), qRound(y * zoom));
            emit edit->onclick();
        });
    }
    void contextMenu(int generation, int x, int y, const QVariantMap& snapshot)
    {
        later([=](DhtmlEdit* edit) {
            if (!current(edit, generation))
                return;
            edit->takeSnapshot(snapshot);
            const qreal zoom = edit->page_->zoomFactor();
            const QPoint screen = edit->view_->mapToGlobal(QPoint(qRound(x * zoom), qRound(y * zoom)));
            emit edit->ShowContextMenu(screen.x(), screen.y());
        });
    }

private:
    static bool current(DhtmlEdit* edit, int generation)
    {
        return generation == edit->generation_ && edit->state_ == DhtmlEdit::State::Ready;
    }
    template <typename Step>
    void later(Step step)
    {
        QPointer<DhtmlEdit> edit(edit_);
        QMetaObject::invokeMethod(
            edit_, [edit, step] {
                if (edit)
                    step(edit.data());
            },
            Qt::QueuedConnection);
    }

    DhtmlEdit* edit_;
};

// Serves the page the control holds, and the files beside it (pictures, styles, frames).
// A page may name a file of the disk by its full address (file:///…, or on the
// host "localhost", which is this machine to the engine too). The engine would
// wait for ever on a pipe so named, or read a device or a sparse file of
// gigabytes without end: such a load is refused before the engine opens it. One
// that may load is sent on to the control's own scheme, which opens the file through
// the suite's reader (a pipe put under the name since the look here is refused
// there): the engine never opens a file of the disk by its name itself.
class DhtmlFileLoads : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        QUrl url = info.requestUrl();
        if (!url.isLocalFile())
            return;
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            url.setHost(QString());
        const QString path = url.toLocalFile();
        const QFileInfo file(path);
        const auto type = info.resourceType();
        // The whole view sent to a file (a link followed) is the control's navigation
        // rules' business; a file inside the page is served by the scheme.
        const auto servedByTheScheme = [&] {
            if (type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
                return;
            QUrl served;
            served.setScheme(QString::fromLatin1(kScheme));
            served.setPath(path, QUrl::DecodedMode);
            served.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
            served.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
            info.redirect(served);
        };
        if (file.isDir() || !file.exists()) {
            // Nothing there, or a folder: the scheme finds no file either.
            servedByTheScheme();
            return;
        }
        if (!TextFile::isRegularFileOrMissing(path)) {
            info.block(true);
            return;
        }
        if (type != QWebEngineUrlRequestInfo::ResourceTypeMedia) {
            const bool picture = type == QWebEngineUrlRequestInfo::ResourceTypeImage ||
                                 type == QWebEngineUrlRequestInfo::ResourceTypeFavicon;
            if (file.size() > (picture ? TextFile::kShownPictureLimit : TextFile::kShownTextLimit)) {
                info.block(true);
                return;
            }
            // A picture the suite's one rule for pictures refuses is not decoded here
            // either: the engine decodes by the bytes, whatever the load's kind.
            QFile opened;
            QByteArray bytes;
            if (TextFile::openRegularFile(path, opened) && refusesShownFile(opened, bytes)) {
                info.block(true);
                return;
            }
        }
        servedByTheScheme();
    }
};

class DhtmlSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    explicit DhtmlSchemeHandler(DhtmlEdit* edit) : QWebEngineUrlSchemeHandler(edit), edit_(edit) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        const QString query = url.query();
        if (job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        if (query.startsWith(QLatin1String("g="))) {
            const int generation = QUrlQuery(url).queryItemValue(QStringLiteral("g")).toInt();
            if (generation != edit_->generation_) {
                job->fail(QWebEngineUrlRequestJob::RequestAborted);
                return;
            }
            auto* buffer = new QBuffer(job);
            if (edit_->servedMime_.isEmpty()) {
                // A byte-order mark outweighs any charset the page declares, so the engine
                // reads exactly the text we decoded.
                buffer->setData(QByteArrayLiteral("\xEF\xBB\xBF") + edit_->servedText_.toUtf8());
                buffer->open(QIODevice::ReadOnly);
                job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
            } else {
                buffer->setData(edit_->servedRaw_);
                buffer->open(QIODevice::ReadOnly);
                job->reply(edit_->servedMime_.toUtf8(), buffer);
            }
            return;
        }
        // Everything else the page refers to is a local file by the same path.
        const QString path = url.path();
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isFile()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // A pipe put under the name since it was looked at would stop the window.
        auto* file = new QFile(job);
        if (!TextFile::openRegularFile(path, *file)) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        static const QMimeDatabase mimes;
        // Its kind is read from the file opened, never from the name again.
        LocalFrames::replyWithFile(job, file, mimes.mimeTypeForFileNameAndData(path, file).name().toUtf8());
    }

private:
    DhtmlEdit* edit_;
};

namespace {

// Why a query of a page whose process ended and took the user's typing fails.
QString typingLost()
{
    return QStringLiteral("the process that drew the page ended, and what was typed since the page was last saved "
                          "went with it; Reload reads the page's file again");
}

} // namespace

void DhtmlEdit::rendererEnded(const QString& why)
{
    QString text = why + QLatin1Char('\n');
    if (typedBeforeEnd_)
        text += QStringLiteral("What you typed since the page was last saved is lost.");
    else
        text += QStringLiteral("Nothing you typed was lost.");
    text += QLatin1Char('\n');
    text += path_.isEmpty() ? QStringLiteral("Reload shows the page again.")
                            : QStringLiteral("Reload reads the page's file again.");
    RendererEnds::say(*view_, text, this, [this] { reloadAfterEnd(); });
}

void DhtmlEdit::reloadAfterEnd()
{
    if (isSignalConnected(QMetaMethod::fromSignal(&DhtmlEdit::ReloadAsked))) {
        emit ReloadAsked();
        return;
    }
    QString text;
    if (!path_.isEmpty())
        (void)LoadDocument(path_);
    else if (!typedBeforeEnd_ && textAsRead(&text))
        (void)setDocumentHTML(text);
    else
        (void)NewDocument();
}

bool DhtmlEdit::textAsRead(QString* text, QString* kept) const
{
    if (typedBeforeEnd_ || readText_.isEmpty())
        return false;
    if (kept)
        *kept = readText_;
    *text = PageText::unmaskTemplates(readText_, templates_);
    return true;
}

void DhtmlEdit::registerUrlScheme()
{
    if (QWebEngineUrlScheme::schemeByName(kScheme).name() == kScheme)
        return;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

DhtmlEdit::DhtmlEdit(QWidget* parent) : QWidget(parent)
{
    (void)kSchemeRegistered;
    profile_ = new QWebEngineProfile(this); // off the record: nothing of the page stays on disk
    handler_ = new DhtmlSchemeHandler(this);
    profile_->installUrlSchemeHandler(kScheme, handler_);
    profile_->setUrlRequestInterceptor(new DhtmlFileLoads(this));

    QWebEngineScript channelScript;
    channelScript.setName(QStringLiteral("qwebchannel"));
    channelScript.setSourceCode(qtWebChannelScript());
    channelScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    channelScript.setWorldId(QWebEngineScript::ApplicationWorld);
    channelScript.setRunsOnSubFrames(false);
    QWebEngineScript ownScript;
    ownScript.setName(QStringLiteral("dhtmledit"));
    ownScript.setSourceCode(QString::fromUtf8(detail::kDhtmlScript));
    ownScript.setInjectionPoint(QWebEngineScript::DocumentReady);
    ownScript.setWorldId(QWebEngineScript::ApplicationWorld);
    ownScript.setRunsOnSubFrames(false);
    profile_->scripts()->insert(channelScript);
    profile_->scripts()->insert(ownScript);

    page_ = new DhtmlPage(profile_, this);
    QWebEngineSettings* settings = page_->settings();
    // The page's own scripts would change what is saved; ours run in their own world.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
    // Pictures and styles a page takes from the web show as they would in a browser;
    // with the page's scripts off they can do no more than that.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);

    bridge_ = new DhtmlBridge(this);
    bridge_->setObjectName(QStringLiteral("dhtmlBridge"));
    channel_ = new QWebChannel(this);
    channel_->registerObject(QStringLiteral("dhtmlBridge"), bridge_);
    page_->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);

    view_ = new QWebEngineView(this);
    view_->setPage(page_);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);
    // The engine shows a page another process draws in a widget of its own, made anew
    // with the process: the keyboard in the page would go on to the window's next box
    // with the widget that goes, and what is typed next with it. It comes back here.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (!old || old == view_ || !view_->isAncestorOf(old) || old->isVisible())
            return;
        QMetaObject::invokeMethod(
            this, [this] {
                if (view_->isVisible() && isActiveWindow() && !view_->hasFocus())
                    view_->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    });

    // The keyboard's Copy and Cut are the engine's own: what they put on the clipboard
    // holds the placeholders the engine was given for the page's code, which mean nothing
    // to another program or page. The page with the keyboard puts its code there instead.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        if (templates_.runs.isEmpty()
            || (QApplication::focusWidget() != view_ && !view_->isAncestorOf(QApplication::focusWidget())))
            return;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data || !data->hasHtml() || !data->html().contains(templates_.prefix))
            return;
        auto* unmasked = new QMimeData;
        unmasked->setHtml(PageText::unmaskTemplates(data->html(), templates_));
        if (data->hasText())
            unmasked->setText(PageText::unmaskTemplates(data->text(), templates_));
        QGuiApplication::clipboard()->setMimeData(unmasked);
    });

    // Drags out of the page and drops into it go the clipboard's way (see eventFilter).
    view_->installEventFilter(this);

    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status == QWebEnginePage::NormalTerminationStatus && state_ != State::Ready)
                    return;
                // What the page last told of itself: typed into since read or saved.
                typedBeforeEnd_ = state_ == State::Ready && snapshot_.value(QStringLiteral("dirty")).toBool();
                state_ = State::Dead;
                rendererEnded(RendererEnds::endedWords(status));
                emit stateChanged();
                emit RendererEnded();
            });
    // A page past the bound of memory (a drawing that asks for gigabytes) has its
    // process ended, which is said once the engine knows.
    connect(&RendererMemory::of(*page_), &RendererMemory::stopped, this, [this](qint64 resident) {
        if (state_ == State::Dead)
            rendererEnded(RendererMemory::reason(resident, RendererMemory::of(*page_).bound()));
    });
    // A renderer started again after a crash gets the page but not the profile's scripts:
    // when the page has loaded without them, run them by hand (they run only once a page).
    const QString ownScripts = QStringLiteral("if (!window.__dhtml) {\n%1\n%2\n}")
                                   .arg(qtWebChannelScript(), QString::fromUtf8(detail::kDhtmlScript));
    connect(page_, &QWebEnginePage::loadFinished, this, [this, ownScripts](bool) {
        if (state_ == State::Loading && page_->url() == currentUrl_)
            page_->runJavaScript(ownScripts, QWebEngineScript::ApplicationWorld);
    });

    NewDocument();
}

DhtmlEdit::~DhtmlEdit()
{
    // The page must go before the profile it was made with.
    view_->setPage(nullptr);
    delete page_;
    page_ = nullptr;
}

QString DhtmlEdit::modeFlags() const
{
    QString m;
    if (browseMode_)
        m += u'b';
    if (useDiv_)
        m += u'd';
    if (showBorders_)
        m += u's';
    if (showDetails_)
        m += u'x';
    if (snapToGrid_)
        m += u'g';
    return m;
}

void DhtmlEdit::startLoad(const QString& text, const QString& filePath)
{
    if (state_ == State::Dead) {
        // The renderer that comes back has no transport yet: give it the channel afresh.
        page_->setWebChannel(nullptr, QWebEngineScript::ApplicationWorld);
        page_->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
    }
    ++generation_;
    state_ = State::Loading;
    typedBeforeEnd_ = false;
    RendererEnds::hide(*view_);
    snapshot_.clear();
    templates_ = PageText::maskTemplates(text, filePath);
    // The user's own page is never ended for its size: its renderer may take more the
    // larger it is, a drawing in it asking for gigabytes still not.
    RendererMemory::of(*page_).allowDocument(text.size());
    servedText_ = templates_.masked;
    readText_ = servedText_;
    baseline_.clear();
    baselineGeneration_ = -1;
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setPath(filePath.isEmpty() ? QStringLiteral("/") : QFileInfo(filePath).absoluteFilePath());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("g"), QString::number(generation_));
    modesAtLoad_ = modeFlags();
    if (!modesAtLoad_.isEmpty())
        query.addQueryItem(QStringLiteral("m"), modesAtLoad_);
    url.setQuery(query);
    currentUrl_ = url;
    page_->expect(url);
    emit stateChanged();
}

void DhtmlEdit::pageReady(int generation, const QVariantMap& snapshot)
{
    if (generation != generation_ || state_ != State::Loading)
        return;
    state_ = State::Ready;
    snapshot_ = snapshot;
    keptLetters_ = snapshot_.take(QStringLiteral("letters")).toLongLong();
    if (modesAtLoad_ != modeFlags())
        applyModes();
    // The engine puts a caret into an editable page when the keyboard comes to it. A
    // page that became editable while the view already held the keyboard has none, and
    // what the user types is lost: the keyboard is handed to the page again.
    if (view_->hasFocus()) {
        QWidget* holder = view_->focusProxy() ? view_->focusProxy() : view_;
        holder->clearFocus();
        holder->setFocus(Qt::OtherFocusReason);
    }
    emit stateChanged();
    emit DocumentComplete();
    emit DisplayChanged();
}

void DhtmlEdit::takeSnapshot(const QVariantMap& snapshot)
{
    if (snapshot.value(QStringLiteral("g")).toInt() != generation_)
        return;
    snapshot_ = snapshot;
    emit DisplayChanged();
}

void DhtmlEdit::takeAnswer(const QVariantMap& snapshot)
{
    // The state one of our calls brings back reports a display change only when it differs:
    // a DisplayChanged handler that asks for a value must not call itself up again.
    if (snapshot == snapshot_)
        return;
    takeSnapshot(snapshot);
}

bool DhtmlEdit::waitReady(DhtmlResult* result)
{
    if (state_ == State::Loading) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &DhtmlEdit::stateChanged, &loop, [&] {
            if (state_ != State::Loading)
                loop.quit();
        });
        timer.start(kWaitMs);
        waitIn(loop);
    }
    switch (state_) {
    case State::Ready: return true;
    case State::Loading: setResult(result, unexpected(QStringLiteral("the page did not finish loading"))); return false;
    case State::Dead: break;
    }
    setResult(result, unexpected(typedBeforeEnd_ ? typingLost()
                                                 : QStringLiteral("the process that drew the page ended; Reload "
                                                                  "shows the page again")));
    return false;
}

QVariant DhtmlEdit::runScript(const QString& code, DhtmlResult* result)
{
    if (!waitReady(result))
        return {};
    struct Answer {
        bool done = false;
        QVariant value;
    };
    auto answer = std::make_shared<Answer>();
    const int generation = generation_;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &DhtmlEdit::stateChanged, &loop, &QEventLoop::quit);
    QPointer<QEventLoop> guard(&loop);
    page_->runJavaScript(code, QWebEngineScript::ApplicationWorld, [answer, guard](const QVariant& v) {
        answer->done = true;
        answer->value = v;
        if (guard)
            guard->quit();
    });
    if (!answer->done) {
        timer.start(kWaitMs);
        waitIn(loop);
    }
    if (!answer->done || generation != generation_ || state_ != State::Ready) {
        setResult(result, unexpected(state_ == State::Dead ? QStringLiteral("the process that drew the page ended")
                                                           : QStringLiteral("the page did not answer")));
        return {};
    }
    setResult(result, DhtmlResult{});
    return answer->value;
}

void DhtmlEdit::applyModes()
{
    if (state_ != State::Ready)
        return; // the next page takes them from its address
    const QString call = QStringLiteral("window.__dhtml && window.__dhtml.setModes('%1')").arg(modeFlags());
    QPointer<DhtmlEdit> self(this);
    const int generation = generation_;
    page_->runJavaScript(call, QWebEngineScript::ApplicationWorld, [self, generation](const QVariant& v) {
        if (!self || v.typeId() != QMetaType::QVariantMap)
            return;
        // Out of the engine's callback, so that handlers of DisplayChanged may query.
        QMetaObject::invokeMethod(
            self.data(), [self, generation, snapshot = v.toMap()] {
                if (self && generation == self->generation_ && self->state_ == State::Ready)
                    self->takeSnapshot(snapshot);
            },
            Qt::QueuedConnection);
    });
}

DhtmlResult DhtmlEdit::LoadDocument(const QString& path)
{
    if (path.isEmpty())
        return failure(DhtmlError::InvalidArgument, QStringLiteral("no path given"));
    const QFileInfo info(path);
    if (!info.exists()) {
        if (!info.absoluteDir().exists())
            return failure(DhtmlError::PathNotFound, QStringLiteral("the folder does not exist"));
        return failure(DhtmlError::FileNotFound, QStringLiteral("the file does not exist"));
    }
    // Opened without ever waiting, then looked at: a pipe, device, folder or socket
    // (or one put under the name meanwhile) is refused, never waited on.
    QFile file;
    QString reason;
    if (!TextFile::openRegularFile(path, file, &reason))
        return failure(DhtmlError::AccessDenied, reason);
    if (file.size() > PageText::kMaxPageBytes)
        return failure(DhtmlError::NotSupported, QStringLiteral("the page is larger than 16 MiB"));
    const QByteArray bytes = file.read(PageText::kMaxPageBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return failure(DhtmlError::AccessDenied, TextFile::readFailure(file));
    if (bytes.size() > PageText::kMaxPageBytes)
        return failure(DhtmlError::NotSupported, QStringLiteral("the page is larger than 16 MiB"));

    const PageText::Verdict verdict = PageText::check(bytes, path);
    if (!browseMode_) {
        if (verdict == PageText::Verdict::NotText)
            return failure(DhtmlError::NotSupported, QStringLiteral("the file is not a text page"));
        if (verdict == PageText::Verdict::ServerScript)
            return failure(DhtmlError::FilterServerScript, QStringLiteral("the page holds server-side script"));
        // Read in another charset than its own, a page's text is not its own, and a save
        // would write other bytes under its declaration.
        if (verdict == PageText::Verdict::Text) {
            const QString problem = PageText::charsetProblem(bytes);
            if (!problem.isEmpty())
                return failure(DhtmlError::NotSupported, problem);
        }
    }
    verdict_ = verdict;
    path_ = info.absoluteFilePath();
    if (verdict == PageText::Verdict::NotText) {
        // Browse view shows a picture or other file as the engine would.
        static const QMimeDatabase mimes;
        servedRaw_ = bytes;
        servedMime_ = mimes.mimeTypeForFileNameAndData(path, bytes).name();
        encoding_ = TextEncoding::Utf8;
        startLoad(QString(), path_);
        return {};
    }
    servedRaw_.clear();
    servedMime_.clear();
    const QString text = PageText::decode(bytes, &encoding_);
    declaredAtLoad_ = PageText::declaredEncoding(text);
    lineEnd_ = PageText::lineEndOf(text);
    startLoad(text, path_);
    return {};
}

DhtmlResult DhtmlEdit::NewDocument()
{
    path_.clear();
    verdict_ = PageText::Verdict::Text;
    servedRaw_.clear();
    servedMime_.clear();
    encoding_ = TextEncoding::Utf8;
    declaredAtLoad_.reset();
    lineEnd_ = QStringLiteral("\n");
    startLoad(QString(), QString());
    return {};
}

DhtmlResult DhtmlEdit::setDocumentHTML(const QString& html)
{
    servedRaw_.clear();
    servedMime_.clear();
    verdict_ = PageText::check(html.toUtf8(), path_) == PageText::Verdict::ServerScript ? PageText::Verdict::ServerScript
                                                                                 : PageText::Verdict::Text;
    if (html.contains(u'\n') || html.contains(u'\r'))
        lineEnd_ = PageText::lineEndOf(html);
    startLoad(html, path_);
    return {};
}

DhtmlResult DhtmlEdit::readAgainIn(const PageEncoding& encoding, const QString& html)
{
    const DhtmlResult put = setDocumentHTML(html);
    encoding_ = encoding;
    declaredAtLoad_ = PageText::declaredEncoding(html);
    return put;
}

QString DhtmlEdit::DocumentHTML(DhtmlResult* result)
{
    // A page whose process ended with nothing typed is the text as read (or saved).
    if (QString text; state_ == State::Dead && textAsRead(&text)) {
        setResult(result, {});
        return text;
    }
    // Taken in parts as a save takes it: the parts this side holds are not sent again, and
    // the save that follows sends only what changed since.
    QVariantList saved;
    QString text;
    const DhtmlResult r = takeSaveText(&saved, &text);
    setResult(result, r);
    if (!r.ok())
        return {};
    return pageText(text);
}

QString DhtmlEdit::EngineHTML(DhtmlResult* result)
{
    DhtmlResult r;
    const QVariant v = runScript(QStringLiteral("window.__dhtml.serialize()"), &r);
    setResult(result, r);
    if (!r.ok())
        return {};
    return PageText::unmaskTemplates(v.toString(), templates_);
}

bool DhtmlEdit::takeBaseline(DhtmlResult* result)
{
    if (baselineGeneration_ == generation_)
        return true;
    DhtmlResult r;
    const QVariant v = runScript(QStringLiteral("window.__dhtml.baseline()"), &r);
    setResult(result, r);
    if (!r.ok() || v.typeId() != QMetaType::QString)
        return false;
    baseline_ = v.toString();
    baselineGeneration_ = generation_;
    return true;
}

QString DhtmlEdit::pageText(const QString& written, QString* kept)
{
    // Placed by the masked texts, where code holds no "<" or quote of its own to be taken
    // for the page's markup.
    QString page;
    if (readText_.isEmpty() || !takeBaseline(nullptr)) { // a page made here from nothing
        page = lineEnd_ == QLatin1String("\n") ? written : PageText::withLineEnds(written, lineEnd_);
    } else if (const WorkedOut& last = lastPageText_; last.written == written && last.read == readText_
                                                       && last.baseline == baseline_ && last.lineEnd == lineEnd_) {
        page = last.page;
    } else {
        page = PageText::withEdit(readText_, baseline_, written, lineEnd_);
        lastPageText_ = {written, readText_, baseline_, lineEnd_, page};
    }
    if (kept)
        *kept = page;
    return PageText::unmaskTemplates(page, templates_);
}

DhtmlResult DhtmlEdit::SaveDocument(const FileWriter::UsersName& page, const std::function<QString(const QString&)>& filter)
{
    const QString& path = page.path();
    if (path.isEmpty())
        return failure(DhtmlError::InvalidArgument, QStringLiteral("no path given"));
    if (verdict_ == PageText::Verdict::NotText)
        return failure(DhtmlError::NotSupported, QStringLiteral("the file is not a text page"));
    if (verdict_ == PageText::Verdict::ServerScript)
        return failure(DhtmlError::FilterServerScript, QStringLiteral("the page holds server-side script"));
    QVariantList saved;
    QString text;
    QString kept;
    QString html;
    if (state_ == State::Dead) {
        // The process that drew the page ended: with nothing typed since the page
        // was read or saved, its text is that text; what was typed went with it.
        if (!textAsRead(&html, &kept))
            return unexpected(typingLost());
    } else {
        if (const DhtmlResult taken = takeSaveText(&saved, &text); !taken.ok())
            return taken;
        html = pageText(text, &kept);
    }
    if (filter)
        html = filter(html);
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return failure(DhtmlError::PathNotFound, QStringLiteral("the folder does not exist"));
    QString error;
    const PageEncoding encoding = encodingFor(html);
    // The page is the user's file (opened, or chosen to save it as): a link to it is followed.
    if (!TextFile::writeBytes(page, PageText::encode(html, encoding), &error))
        return failure(DhtmlError::AccessDenied, error);
    path_ = info.absoluteFilePath();
    encoding_ = encoding;
    declaredAtLoad_ = PageText::declaredEncoding(html);
    // The file now holds what was written: the next save keeps it where not edited since.
    readText_ = kept;
    if (state_ == State::Dead)
        return {};
    cleanAsWritten(saved, text);
    return {};
}

DhtmlResult DhtmlEdit::takeSaveText(QVariantList* saved, QString* text)
{
    DhtmlResult r;
    // The page sends its text in parts, those this side already holds by number only; a
    // number not held (an earlier answer that never came) asks for every part again.
    for (const bool known : {true, false}) {
        *saved = runScript(QStringLiteral("window.__dhtml.saveText(%1)").arg(known && pieceGeneration_ == generation_
                                                                                 ? QStringLiteral("true")
                                                                                 : QStringLiteral("false")),
                           &r)
                     .toList();
        if (!r.ok())
            return r;
        if (saved->size() != 2)
            return unexpected(QStringLiteral("the page did not give its text"));
        if (pieceGeneration_ != generation_) {
            pieces_.clear();
            pieceGeneration_ = generation_;
        }
        if (assembleParts(saved->at(1).toList(), text))
            return {};
        pieces_.clear();
        pieceGeneration_ = -1;
        text->clear();
    }
    return {};
}

void DhtmlEdit::cleanAsWritten(const QVariantList& saved, const QString& text)
{
    baseline_ = text;
    baselineGeneration_ = generation_;
    // The page is clean as written; the page itself is told without waiting for it (it
    // stays dirty when edited since the text was taken).
    snapshot_.insert(QStringLiteral("dirty"), false);
    page_->runJavaScript(QStringLiteral("window.__dhtml.cleanAfterSave(%1)").arg(saved.at(0).toLongLong()),
                         QWebEngineScript::ApplicationWorld);
}

DhtmlResult DhtmlEdit::markWritten()
{
    // A page whose process ended is put back as its text, which starts it again.
    if (state_ == State::Dead) {
        QString html;
        if (!textAsRead(&html))
            return unexpected(typingLost());
        return setDocumentHTML(html);
    }
    QVariantList saved;
    QString text;
    if (const DhtmlResult taken = takeSaveText(&saved, &text); !taken.ok())
        return taken;
    // The page stays as it is, its undo history too: the text as it stands is what the
    // file holds, the base the next save keeps the file's own spelling against.
    QString kept;
    (void)pageText(text, &kept);
    readText_ = kept;
    cleanAsWritten(saved, text);
    return {};
}

QString DhtmlEdit::CurrentDocumentPath() const
{
    return path_;
}

bool DhtmlEdit::assembleParts(const QVariantList& parts, QString* text)
{
    qsizetype size = 0;
    for (const QVariant& part : parts)
        size += part.typeId() == QMetaType::QString ? part.toString().size() : 0;
    text->reserve(size + size / 2);
    // The page numbers each text it sends once and keeps only what this save holds in
    // mind as held: so do we.
    QHash<qint64, QString> held;
    held.reserve(parts.size());
    for (const QVariant& part : parts) {
        if (part.typeId() == QMetaType::QString) {
            text->append(part.toString());
        } else if (part.typeId() == QMetaType::QVariantList) {
            const QVariantList piece = part.toList();
            if (piece.size() != 2)
                return false;
            const QString pieceText = piece.at(1).toString();
            held.insert(piece.at(0).toLongLong(), pieceText);
            text->append(pieceText);
        } else {
            const qint64 id = part.toLongLong();
            const auto found = pieces_.constFind(id);
            if (found == pieces_.cend())
                return false;
            held.insert(id, *found);
            text->append(*found);
        }
    }
    pieces_ = std::move(held);
    return true;
}

PageEncoding DhtmlEdit::encodingFor(const QString& html) const
{
    return PageText::encodingToWrite(html, encoding_, declaredAtLoad_);
}

qsizetype DhtmlEdit::LostTextLetters(DhtmlResult* result)
{
    if (!waitReady(result))
        return 0;
    setResult(result, {});
    if (!servedMime_.isEmpty())
        return 0; // a picture or other file shown as it is
    // What a save would write keeps the file's text where the user did not edit: an
    // unedited page loses nothing; once edited, the letters the parser took away are
    // counted, as the span an edit writes may reach them.
    DhtmlResult r;
    const QVariant v = runScript(QStringLiteral("window.__dhtml.serialize()"), &r);
    if (!r.ok()) {
        setResult(result, r);
        return 0;
    }
    QString kept;
    (void)pageText(v.toString(), &kept);
    if (kept == readText_)
        return 0;
    return qMax<qsizetype>(0, PageText::textLetters(servedText_) - keptLetters_);
}

QString DhtmlEdit::DocumentTitle(DhtmlResult* result)
{
    // The page keeps the title it had when its process ended.
    if (state_ != State::Dead && !waitReady(result))
        return {};
    setResult(result, {});
    return snapshot_.value(QStringLiteral("title")).toString();
}

bool DhtmlEdit::IsDirty(DhtmlResult* result)
{
    // What was typed before the page's process ended is gone, but the page is
    // still not as saved: the window tells the user so rather than offer a save.
    if (state_ == State::Dead) {
        setResult(result, {});
        return typedBeforeEnd_;
    }
    if (!waitReady(result))
        return false;
    setResult(result, {});
    return snapshot_.value(QStringLiteral("dirty")).toBool();
}

bool DhtmlEdit::BrowseMode() const { return browseMode_; }
bool DhtmlEdit::ShowBorders() const { return showBorders_; }
bool DhtmlEdit::ShowDetails() const { return showDetails_; }
bool DhtmlEdit::UseDivOnCarriageReturn() const { return useDiv_; }
bool DhtmlEdit::SnapToGrid() const { return snapToGrid_; }

void DhtmlEdit::setSnapToGrid(bool on)
{
    if (snapToGrid_ == on)
        return;
    snapToGrid_ = on;
    applyModes();
}

void DhtmlEdit::setBrowseMode(bool on)
{
    if (browseMode_ == on)
        return;
    browseMode_ = on;
    applyModes();
}

void DhtmlEdit::setShowBorders(bool on)
{
    if (showBorders_ == on)
        return;
    showBorders_ = on;
    applyModes();
}

void DhtmlEdit::setShowDetails(bool on)
{
    if (showDetails_ == on)
        return;
    showDetails_ = on;
    applyModes();
}

void DhtmlEdit::setUseDivOnCarriageReturn(bool on)
{
    if (useDiv_ == on)
        return;
    useDiv_ = on;
    applyModes();
}

void DhtmlEdit::Refresh()
{
    view_->update();
}

DhtmlResult DhtmlEdit::PrintDocument()
{
    DhtmlResult r;
    if (!waitReady(&r))
        return r;
    auto* printer = new QPrinter(QPrinter::HighResolution);
    QPrintDialog dialog(printer, this);
    if (dialog.exec() != QDialog::Accepted) {
        delete printer;
        return {};
    }
    return PrintDocument(printer, [printer](bool) { delete printer; });
}

DhtmlResult DhtmlEdit::PrintDocument(QPrinter* printer, std::function<void(bool ok)> finished)
{
    DhtmlResult r;
    if (!waitReady(&r))
        return r;
    // A PDF file is made by the engine, so its text stays text (the view's print
    // sends the printer pictures of the pages), and written as every file is.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        const QString file = printer->outputFileName();
        // The file as it stood when the user chose it: only that is replaced, so that a
        // file another program writes there while the engine makes the PDF is kept.
        FileIdentity chosen = FileIdentity::ofOrAbsent(file);
        QPointer<DhtmlEdit> self(this);
        view_->page()->printToPdf(
            [self, file, chosen = std::move(chosen), finished = std::move(finished)](const QByteArray& pdf) {
                const bool ok =
                    self && !pdf.isEmpty() && FileWriter::save(FileWriter::UsersName(file, chosen), pdf).ok();
                if (finished)
                    finished(ok);
            },
            printer->pageLayout(), printer->pageRanges());
        return {};
    }
    connect(view_, &QWebEngineView::printFinished, this,
            [finished = std::move(finished)](bool ok) {
                if (finished)
                    finished(ok);
            },
            Qt::SingleShotConnection);
    view_->print(printer);
    return {};
}

DhtmlResult DhtmlEdit::ExecCommand(int id, int option, const QVariant& value)
{
    DhtmlResult r;
    if (id == DhtmlCmd::Find)
        return runFind(option, value);
    if (id == DhtmlCmd::Copy || id == DhtmlCmd::Cut)
        return copyToClipboard(id == DhtmlCmd::Cut);
    if (id == DhtmlCmd::Paste)
        return pasteFromClipboard();
    if (id == DhtmlCmd::GetBlockFmt || id == DhtmlCmd::GetFontName || id == DhtmlCmd::GetFontSize) {
        // Answered from the state the page reported with its last change.
        if (!waitReady(&r))
            return r;
        const QVariantMap values = snapshot_.value(QStringLiteral("values")).toMap();
        const QString key = QString::number(id);
        if (values.contains(key)) {
            r.value = values.value(key);
            return r;
        }
    }
    if (option == DhtmlExecOpt::PromptUser) {
        // The commands that ask first: our own small dialogs; a cancel is error 32755.
        QVariant asked;
        if (!promptFor(id, &asked))
            return failure(DhtmlError::Cancelled, QStringLiteral("the dialog was cancelled"));
        if (id == DhtmlCmd::Font) {
            const QVariantMap font = asked.toMap();
            DhtmlResult step = ExecCommand(DhtmlCmd::SetFontName, DhtmlExecOpt::DontPromptUser, font.value(QStringLiteral("name")));
            if (step.ok() && font.contains(QStringLiteral("size")))
                step = ExecCommand(DhtmlCmd::SetFontSize, DhtmlExecOpt::DontPromptUser, font.value(QStringLiteral("size")));
            return step;
        }
        if (asked.isValid())
            return ExecCommand(id, DhtmlExecOpt::DontPromptUser, asked);
    }
    // Parameter objects (insert table) go over as JSON, everything else as text.
    QString argument;
    if (value.typeId() == QMetaType::QVariantMap)
        argument = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact));
    else
        argument = jsString(value.toString());
    const QString call = QStringLiteral("window.__dhtml.exec(%1, %2, %3)")
                             .arg(id)
                             .arg(argument)
                             .arg(value.isValid() ? QStringLiteral("true") : QStringLiteral("false"));
    const QVariantMap answer = runScript(call, &r).toMap();
    if (!r.ok())
        return r;
    takeAnswer(answer.value(QStringLiteral("snap")).toMap());
    if (!answer.contains(QStringLiteral("value")) && !answer.value(QStringLiteral("ok")).toBool()) {
        return failure(DhtmlError::NotSupported,
                       QStringLiteral("the command %1 is not available here").arg(id));
    }
    r.value = answer.value(QStringLiteral("value"));
    return r;
}

DhtmlResult DhtmlEdit::runFind(int option, const QVariant& value)
{
    DhtmlResult r;
    if (!waitReady(&r))
        return r;
    if (!find_) {
        auto* dialog = new DhtmlFindDialog(page_, this);
        dialog->setWindowFlag(Qt::Window);
        find_ = dialog;
    }
    auto* dialog = static_cast<DhtmlFindDialog*>(find_.data());
    const QString text = value.toString();
    if (!text.isEmpty())
        dialog->setSearchText(text);
    // Told not to ask, a given text is searched for at once.
    if (option == DhtmlExecOpt::DontPromptUser && !text.isEmpty()) {
        dialog->findNext();
        return r;
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return r;
}

DhtmlResult DhtmlEdit::copyToClipboard(bool cut)
{
    DhtmlResult r;
    const QVariantMap answer =
        runScript(QStringLiteral("window.__dhtml.copySelection(%1)").arg(cut ? QStringLiteral("true") : QStringLiteral("false")), &r)
            .toMap();
    if (!r.ok())
        return r;
    takeAnswer(answer.value(QStringLiteral("snap")).toMap());
    // The page's code, not the placeholders the engine holds for it: they mean nothing
    // to another program or page.
    const QString html = PageText::unmaskTemplates(answer.value(QStringLiteral("html")).toString(), templates_);
    // Nothing selected: nothing to take, and the clipboard keeps what it holds.
    if (!html.isEmpty()) {
        auto* data = new QMimeData;
        data->setHtml(html);
        data->setText(PageText::unmaskTemplates(answer.value(QStringLiteral("text")).toString(), templates_));
        QGuiApplication::clipboard()->setMimeData(data);
    }
    if (!answer.value(QStringLiteral("ok")).toBool())
        return failure(DhtmlError::NotSupported, QStringLiteral("the selection cannot be cut here"));
    return r;
}

DhtmlResult DhtmlEdit::pasteFromClipboard()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return putIn(data && data->hasHtml() ? data->html() : QString(), data && data->hasText() ? data->text() : QString());
}

std::pair<QString, QString> DhtmlEdit::maskedForPage(const QString& html, const QString& text, PageText::TemplateRuns* runs) const
{
    // Code in the markup reaches the engine as the page's own code does, as placeholders
    // it cannot change.
    const QString maskedHtml = html.isEmpty() ? QString() : PageText::maskFurther(html, runs, servedText_, path_);
    // So does code in plain text, which the engine would put in as text and write with
    // its "<" and "&" escaped.
    const QString maskedText = maskedHtml.isEmpty() ? PageText::maskFurtherInText(text, runs, servedText_, path_) : text;
    return {maskedHtml, maskedText};
}

DhtmlResult DhtmlEdit::putIn(const QString& html, const QString& text, std::optional<QPointF> at, bool move)
{
    const auto [maskedHtml, maskedText] = maskedForPage(html, text, &templates_);
    DhtmlResult r;
    const QString call = at ? QStringLiteral("window.__dhtml.dropClip(%1, %2, %3, %4, %5)")
                                  .arg(at->x())
                                  .arg(at->y())
                                  .arg(jsString(maskedHtml), jsString(maskedText),
                                       move ? QStringLiteral("true") : QStringLiteral("false"))
                            : QStringLiteral("window.__dhtml.pasteClip(%1, %2)").arg(jsString(maskedHtml), jsString(maskedText));
    const QVariantMap answer = runScript(call, &r).toMap();
    if (!r.ok())
        return r;
    takeAnswer(answer.value(QStringLiteral("snap")).toMap());
    if (!answer.value(QStringLiteral("ok")).toBool())
        return failure(DhtmlError::NotSupported, QStringLiteral("the clipboard cannot be pasted here"));
    return r;
}

bool DhtmlEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ChildAdded) {
        // The view makes its drag (a child of its own, not yet a drag while it is being
        // made) and runs it at once: the data is mended from the drag's own event loop,
        // before any window can ask for it. It holds the placeholders the engine was given
        // for the page's code, which mean nothing to another page or program; it carries
        // the code, as Copy does. A drop back into this page is the engine's own and takes
        // the placeholders it kept.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (templates_.runs.isEmpty())
                    return;
                for (QDrag* drag : view_->findChildren<QDrag*>(Qt::FindDirectChildrenOnly)) {
                    QMimeData* data = drag->mimeData();
                    if (!data)
                        continue;
                    if (data->hasHtml() && data->html().contains(templates_.prefix))
                        data->setHtml(PageText::unmaskTemplates(data->html(), templates_));
                    if (data->hasText() && data->text().contains(templates_.prefix))
                        data->setText(PageText::unmaskTemplates(data->text(), templates_));
                }
            },
            Qt::QueuedConnection);
        return false;
    }
    if (event->type() != QEvent::Drop || state_ != State::Ready || browseMode_)
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    auto* source = qobject_cast<QWidget*>(drop->source());
    // Dragged inside the page, a move unless Ctrl makes it a copy.
    const bool move = source && (source == view_ || view_->isAncestorOf(source))
                      && !(drop->modifiers() & Qt::ControlModifier);
    const QMimeData* data = drop->mimeData();
    const QString html = data && data->hasHtml() ? data->html() : QString();
    const QString text = data && data->hasText() ? data->text() : QString();
    // Markup or text holding server script or template code (the drag of this page's
    // selection carries its code too) is taken in as Paste takes it: the engine would put
    // the code in as markup to rework or as text to escape, and made addresses whole.
    PageText::TemplateRuns probe = templates_;
    const auto [maskedHtml, maskedText] = maskedForPage(html, text, &probe);
    if (maskedHtml == html && maskedText == text)
        return false;
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // The engine, which followed the drag over the page, lets go of it as of one that left.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view_, &leave);
    const qreal zoom = page_->zoomFactor() > 0 ? page_->zoomFactor() : 1.0;
    const QPointF at = drop->position() / zoom;
    QPointer<DhtmlEdit> self(this);
    const int generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [self, generation, html, text, at, move] {
            if (!self || self->generation_ != generation)
                return;
            self->view_->setFocus(Qt::OtherFocusReason);
            (void)self->putIn(html, text, at, move);
        },
        Qt::QueuedConnection);
    return true;
}

namespace {

// The small properties dialog: the element's attributes as name and value rows; a row
// with an empty name is left out. False is a cancel.
bool askProperties(QWidget* parent, const QString& tag, QVariantMap* attributes)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dhtmlPropertiesDialog"));
    dialog.setWindowTitle(QStringLiteral("Properties <%1>").arg(tag));
    auto* table = new QTableWidget(attributes->size() + 1, 2, &dialog);
    table->setObjectName(QStringLiteral("attributes"));
    table->setHorizontalHeaderLabels({QStringLiteral("Attribute"), QStringLiteral("Value")});
    table->horizontalHeader()->setStretchLastSection(true);
    int row = 0;
    for (auto it = attributes->cbegin(); it != attributes->cend(); ++it, ++row) {
        table->setItem(row, 0, new QTableWidgetItem(it.key()));
        table->setItem(row, 1, new QTableWidgetItem(it.value().toString()));
    }
    auto* add = new QPushButton(QStringLiteral("&Add"), &dialog);
    QObject::connect(add, &QPushButton::clicked, table, [table] { table->insertRow(table->rowCount()); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->addButton(add, QDialogButtonBox::ActionRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    attributes->clear();
    for (int i = 0; i < table->rowCount(); ++i) {
        const QTableWidgetItem* name = table->item(i, 0);
        const QTableWidgetItem* value = table->item(i, 1);
        if (name && !name->text().trimmed().isEmpty())
            attributes->insert(name->text().trimmed(), value ? value->text() : QString());
    }
    return true;
}

} // namespace

bool DhtmlEdit::promptFor(int id, QVariant* answer)
{
    if (id == DhtmlCmd::Properties) {
        DhtmlResult r;
        const QVariantMap current = runScript(QStringLiteral("window.__dhtml.attributes()"), &r).toMap();
        if (!r.ok() || current.isEmpty())
            return true; // nothing to ask about: the command itself refuses
        QVariantMap attributes = current.value(QStringLiteral("attributes")).toMap();
        // The hook gets the element's attributes to change.
        *answer = attributes;
        if (prompt_)
            return prompt_(id, answer);
        if (!askProperties(this, current.value(QStringLiteral("tag")).toString(), &attributes))
            return false;
        *answer = attributes;
        return true;
    }
    if (id != DhtmlCmd::Font && id != DhtmlCmd::Hyperlink && id != DhtmlCmd::Image)
        return true; // nothing to ask: the command runs as it is
    if (prompt_)
        return prompt_(id, answer);
    if (id == DhtmlCmd::Image) {
        ImageDialog dialog(this);
        const QString folder = path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
        dialog.setPageFolder(folder);
        if (dialog.exec() != QDialog::Accepted || dialog.source().isEmpty())
            return false;
        *answer = QVariantMap{{QStringLiteral("src"), ImageDialog::sourceFor(dialog.source(), folder)},
                              {QStringLiteral("alt"), dialog.alternativeText()}};
        return true;
    }
    if (id == DhtmlCmd::Hyperlink) {
        bool ok = false;
        const QString href = QInputDialog::getText(this, QStringLiteral("Hyperlink"), QStringLiteral("URL:"),
                                                   QLineEdit::Normal, QStringLiteral("http://"), &ok);
        if (!ok)
            return false;
        *answer = href;
        return true;
    }
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, this);
    if (!ok)
        return false;
    // The page's seven sizes, by the points each one stands for.
    static constexpr int kPoints[] = {8, 10, 12, 14, 18, 24, 36};
    int size = 1;
    for (int i = 0; i < 7; ++i)
        if (font.pointSize() >= kPoints[i])
            size = i + 1;
    *answer = QVariantMap{{QStringLiteral("name"), font.family()}, {QStringLiteral("size"), size}};
    return true;
}

int DhtmlEdit::QueryStatus(int id, DhtmlResult* result)
{
    if (!waitReady(result))
        return DhtmlStatus::NotSupported;
    setResult(result, {});
    return snapshot_.value(QStringLiteral("status")).toMap().value(QString::number(id), DhtmlStatus::NotSupported).toInt();
}

QString DhtmlEdit::SelectionType(DhtmlResult* result)
{
    if (!waitReady(result))
        return {};
    setResult(result, {});
    return snapshot_.value(QStringLiteral("selType")).toString();
}

QString DhtmlEdit::fileHref(const QString& href) const
{
    QUrl url(href);
    if (url.scheme() != QLatin1String(kScheme))
        return href;
    // Our own address stands for the page's file: give the file: form, without the
    // query that only tells our pages apart.
    if (url.query() == currentUrl_.query() && url.path() == currentUrl_.path())
        url.setQuery(QString());
    url.setScheme(QStringLiteral("file"));
    return url.toString(QUrl::FullyEncoded);
}

QString DhtmlEdit::ActiveTag(DhtmlResult* result)
{
    if (!waitReady(result))
        return {};
    setResult(result, {});
    return snapshot_.value(QStringLiteral("tag")).toString();
}

QString DhtmlEdit::ActiveHref(DhtmlResult* result)
{
    if (!waitReady(result))
        return {};
    setResult(result, {});
    return fileHref(snapshot_.value(QStringLiteral("href")).toString());
}

DhtmlElement DhtmlEdit::ActiveElement(DhtmlResult* result)
{
    DhtmlElement element;
    DhtmlResult r;
    const QString outer = runScript(QStringLiteral("window.__dhtml.active()"), &r).toString();
    setResult(result, r);
    if (!r.ok())
        return element;
    element.tagName = snapshot_.value(QStringLiteral("tag")).toString();
    element.id = snapshot_.value(QStringLiteral("id")).toString();
    element.href = fileHref(snapshot_.value(QStringLiteral("href")).toString());
    element.outerHTML = outer;
    return element;
}

QString DhtmlEdit::SelectionText(DhtmlResult* result)
{
    return runScript(QStringLiteral("window.__dhtml.selectionText()"), result).toString();
}

QString DhtmlEdit::SelectionHTML(DhtmlResult* result)
{
    return runScript(QStringLiteral("window.__dhtml.selectionHTML()"), result).toString();
}

DhtmlResult DhtmlEdit::PasteHTML(const QString& html)
{
    // The engine would take it as text, and a save write the server's script escaped.
    if (PageText::holdsServerScript(html.toUtf8(), path_))
        return failure(DhtmlError::FilterServerScript, QStringLiteral("the HTML holds server-side script"));
    DhtmlResult r;
    const QVariantMap answer = runScript(QStringLiteral("window.__dhtml.pasteHTML(%1)").arg(jsString(html)), &r).toMap();
    if (!r.ok())
        return r;
    takeAnswer(answer.value(QStringLiteral("snap")).toMap());
    if (!answer.value(QStringLiteral("ok")).toBool())
        return failure(DhtmlError::NotSupported, QStringLiteral("the selection cannot take HTML"));
    return r;
}

QString DhtmlEdit::jsString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\')
            out += u'\\', out += c;
        else if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == u'<')
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += u'"';
    return out;
}

} // namespace platform

#include "dhtmledit.moc"
