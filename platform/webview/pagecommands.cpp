#include "platform/webview/pagecommands.h"

#include "platform/core/filewriter.h"
#include "platform/core/folders.h"
#include "platform/core/outsidename.h"
#include "platform/core/textfile.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/filedialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPaintEngine>
#include <QPrinter>
#include <QWebEngineDownloadRequest>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace platform::WebPageCommands {

double textSizeFactor(int level)
{
    static constexpr double factors[] = {0.6, 0.8, 1.0, 1.25, 1.5};
    return level >= 0 && level <= 4 ? factors[level] : 0.0;
}

bool setTextSize(QWebEngineView& view, int level)
{
    const double factor = textSizeFactor(level);
    if (factor <= 0.0)
        return false;
    view.setZoomFactor(factor);
    return true;
}

namespace {

// Whether `printer` makes a PDF file (and is not drawing a preview's pages, which go to
// the preview whatever file it names).
bool printsToFile(QPrinter& printer)
{
    QPaintEngine* engine = printer.paintEngine();
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() && engine
           && engine->type() == QPaintEngine::Pdf;
}

// The page as a PDF file made by the engine in memory (its text stays text) and saved by
// the suite's writer, whole or not at all; `finished` gets the outcome. The printer never
// opens the file itself: it would empty the earlier file before a byte of the new one
// is known to fit.
void printToFile(QWebEngineView& view, QPrinter& printer, std::function<void(const WriteResult&)> finished)
{
    const QString file = printer.outputFileName();
    // The file as it stood when the user chose it (the print dialog hands the printer
    // over): only that is replaced, so that a file another program writes there while the
    // engine makes the PDF is kept.
    FileIdentity chosen = FileIdentity::ofOrAbsent(file);
    view.page()->printToPdf(
        [file, chosen = std::move(chosen), finished = std::move(finished)](const QByteArray& pdf) {
            const WriteResult written = pdf.isEmpty()
                                            ? WriteResult::failed(file, QStringLiteral("the web engine made no PDF of the page"))
                                            : FileWriter::save(FileWriter::UsersName(file, chosen), pdf);
            if (finished)
                finished(written);
        },
        printer.pageLayout(), printer.pageRanges());
}

} // namespace

WriteResult paintPreviewRequest(QWebEngineView& view, QPrinter* target)
{
    QEventLoop wait;
    QPointer<QEventLoop> waiting(&wait);
    bool over = false;
    WriteResult result;
    if (printsToFile(*target)) {
        printToFile(view, *target, [waiting, &over, &result](const WriteResult& written) {
            if (!waiting)
                return;
            result = written;
            over = true;
            waiting->quit();
        });
    } else {
        // The preview paints while this runs: wait for the page to be printed.
        QObject::connect(
            &view, &QWebEngineView::printFinished, &wait,
            [waiting, &over, &result, target](bool ok) {
                if (!waiting)
                    return;
                if (!ok)
                    result = WriteResult::failed(target->printerName(), QStringLiteral("the page could not be printed"));
                over = true;
                waiting->quit();
            },
            Qt::SingleShotConnection);
        view.print(target);
    }
    if (!over)
        wait.exec();
    return result;
}

void printPreview(QWebEngineView& view, QPrinter& printer, QWidget* parent)
{
    QPrintPreviewDialog preview(&printer, parent);
    WriteResult failed;
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &view, [&view, &failed](QPrinter* target) {
        if (const WriteResult painted = paintPreviewRequest(view, target); !painted)
            failed = painted;
    });
    preview.exec();
    if (!failed.ok())
        platform::showMessage(parent, QStringLiteral("Print"), failed.message(), platform::MsgButtons::Ok,
                              platform::MsgIcon::Critical);
}

void printPage(QWebEngineView& view, QPrinter* printer, std::function<void(bool ok)> finished)
{
    if (printsToFile(*printer)) {
        printToFile(view, *printer, [finished = std::move(finished)](const WriteResult& written) {
            if (finished)
                finished(written.ok());
        });
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&view, &QWebEngineView::printFinished, &view,
                                   [connection, finished = std::move(finished)](bool ok) {
                                       QObject::disconnect(*connection);
                                       if (finished)
                                           finished(ok);
                                   });
    view.print(printer);
}

bool print(QWebEngineView& view, const std::shared_ptr<QPrinter>& printer, QWidget* parent,
           std::function<void(bool ok)> finished)
{
    QPrintDialog dialog(printer.get(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printPage(view, printer.get(), [printer, finished = std::move(finished)](bool ok) {
        if (finished)
            finished(ok);
    });
    return true;
}

void pageSetup(QPrinter& printer, QWidget* parent)
{
    QPageSetupDialog dialog(&printer, parent);
    dialog.exec();
}

const QStringList& pageFormFilters()
{
    static const QStringList filters = {QStringLiteral("Web Page, complete (*.htm *.html)"),
                                        QStringLiteral("Web Page, HTML only (*.htm *.html)"),
                                        QStringLiteral("Text File (*.txt)")};
    return filters;
}

PageForm pageFormFor(const QString& path, const QString& filter)
{
    if (path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return PageForm::Text;
    switch (pageFormFilters().indexOf(filter)) {
    case 1: return PageForm::HtmlOnly;
    case 2: return PageForm::Text;
    default: return PageForm::Complete;
    }
}

QString saveAs(QWebEnginePage& page, QWidget* parent, const QString& suggestedName)
{
    QString filter = pageFormFilters().first();
    // Offered in the home folder, never in the one the program was started from. The name
    // is the page's (its title): what the dialog would read otherwise than it shows goes.
    QString path = platform::DialogStart::saveFileName(parent, QStringLiteral("Save Web Page"),
                                                QDir(platform::Folders::dialogFolder(QString()))
                                                    .filePath(OutsideName::fileName(suggestedName, QString()) +
                                                              QStringLiteral(".htm")),
                                                pageFormFilters().join(QStringLiteral(";;")), &filter);
    if (path.isEmpty())
        return QString();
    const PageForm form = pageFormFor(path, filter);
    bool started = false;
    switch (form) {
    case PageForm::Complete: started = savePageInto(page, parent, path); break;
    case PageForm::HtmlOnly: started = saveMarkupInto(page, parent, path); break;
    case PageForm::Text: started = saveTextInto(page, parent, path); break;
    }
    return started ? savedName(path, form) : QString();
}

QString savedName(const QString& path, PageForm form)
{
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    return path + (form == PageForm::Text ? QStringLiteral(".txt") : QStringLiteral(".htm"));
}

namespace {

// The name `path` is saved under in `form`, into `path`; false where that is another
// name than the dialog asked about and the user would not replace the file under it.
bool takeSavedName(QWidget* parent, QString* path, PageForm form)
{
    const QString named = savedName(*path, form);
    if (named == *path)
        return true;
    if (QFileInfo::exists(named)
        && platform::showMessage(parent, QStringLiteral("Save Web Page"),
                                 QStringLiteral("%1 already exists.\r\nDo you want to replace it?")
                                     .arg(QDir::toNativeSeparators(named)),
                                 platform::MsgButtons::YesNo, platform::MsgIcon::Warning)
               != platform::MsgAnswer::Yes)
        return false;
    *path = named;
    return true;
}

void sayNotSaved(QWidget* over, const QString& text)
{
    platform::showMessage(over, QStringLiteral("Save Web Page"), text, platform::MsgButtons::Ok,
                          platform::MsgIcon::Critical);
}

// The engine's save of the page in `format` into `path` (see savePageInto).
bool saveByEngine(QWebEnginePage& page, QWidget* parent, const QString& path,
                  QWebEngineDownloadRequest::SavePageFormat format);

} // namespace

bool saveTextInto(QWebEnginePage& page, QWidget* parent, const QString& chosen)
{
    QString path = chosen;
    if (!takeSavedName(parent, &path, PageForm::Text))
        return false;
    if (QString bad; !platform::TextFile::isRegularFileOrMissing(path, &bad)) {
        sayNotSaved(parent, bad);
        return false;
    }
    QPointer<QWidget> over(parent);
    // The file as it stood when the user chose the name: only that is replaced, so that a
    // file another program writes there while the engine gives the text is kept.
    page.toPlainText([over, path, agreed = FileIdentity::ofOrAbsent(path)](const QString& text) {
        QString error;
        if (!platform::TextFile::write(platform::FileWriter::UsersName(path, agreed), text, platform::LineEnds::AsIs,
                                       &error))
            sayNotSaved(over, error);
    });
    return true;
}

bool saveMarkupInto(QWebEnginePage& page, QWidget* parent, const QString& chosen)
{
    QString path = chosen;
    return takeSavedName(parent, &path, PageForm::HtmlOnly)
           && saveByEngine(page, parent, path, QWebEngineDownloadRequest::SingleHtmlSaveFormat);
}

bool savePageInto(QWebEnginePage& page, QWidget* parent, const QString& chosen)
{
    QString path = chosen;
    return takeSavedName(parent, &path, PageForm::Complete)
           && saveByEngine(page, parent, path, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
}

namespace {

bool saveByEngine(QWebEnginePage& page, QWidget* parent, const QString& path,
                  QWebEngineDownloadRequest::SavePageFormat format)
{
    const auto say = [](QWidget* over, const QString& text) {
        platform::showMessage(over, QStringLiteral("Save Web Page"), text, platform::MsgButtons::Ok,
                              platform::MsgIcon::Critical);
    };
    // The file as it stood when the user chose the name: only that is replaced, so that a
    // change another program makes there meanwhile is kept and said.
    const FileIdentity asChosen = FileIdentity::ofOrAbsent(path);
    if (QString bad; !platform::TextFile::isRegularFileOrMissing(path, &bad)) {
        say(parent, bad);
        return false;
    }
    // The engine writes the page by name and says only later how it went: it writes
    // into a folder of the writer's, and the page takes the user's name only once the
    // engine said it finished whole.
    auto saving = std::make_shared<platform::FileWriter::EngineSave>(
        platform::FileWriter::UsersName(path, asChosen), platform::FileWriter::EngineSave::Staging::OnTemporaryDisk);
    if (!saving->started()) {
        say(parent, saving->started().message());
        return false;
    }
    const QString enginePath = saving->enginePath();
    QPointer<QWidget> over(parent);
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(
        page.profile(), &QWebEngineProfile::downloadRequested, &page,
        [saving, enginePath, over, watch, path, say](QWebEngineDownloadRequest* request) {
            if (!request->isSavePageDownload()
                || QDir(request->downloadDirectory()).filePath(request->downloadFileName()) != enginePath)
                return;
            QObject::disconnect(*watch);
            auto ended = std::make_shared<bool>(false);
            const auto end = [saving, ended, request, over, path, say] {
                if (*ended || !request->isFinished())
                    return;
                *ended = true;
                // A write of the engine's that fails midway (a quota, a disk error) ends
                // its save unfinished; the engine's own reason is not asked for (asking a
                // page save for it brings the program down).
                const bool completed = request->state() == QWebEngineDownloadRequest::DownloadCompleted;
                platform::WriteResult result =
                    completed ? saving->commit()
                              : platform::WriteResult::failed(
                                    path, QStringLiteral("the web engine could not write the whole page"));
                // A folder of the parts' name that the suite did not make holds the user's
                // files: they are replaced only once the user agreed.
                if (result.usersFileStandsThere()) {
                    const QString question =
                        QStringLiteral("The folder \"%1\" was not made by this program, and may hold files of "
                                       "your own. Save the page's pictures and other parts into it, replacing its "
                                       "files of the same names?")
                            .arg(QDir::toNativeSeparators(result.path()));
                    const bool agreed = platform::showMessage(over, QStringLiteral("Save Web Page"), question,
                                                              platform::MsgButtons::YesNo, platform::MsgIcon::Question)
                                        == platform::MsgAnswer::Yes;
                    result = agreed ? saving->commit(true) : platform::WriteResult::done();
                }
                saving->discard();
                if (!result)
                    say(over, result.message());
            };
            QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, request, end);
            end();
        });
    page.save(enginePath, format);
    return true;
}

} // namespace

void showProperties(QWidget* parent, const QString& title, const QString& address)
{
    platform::showMessage(parent, QStringLiteral("Properties"), QStringLiteral("%1\r\n%2").arg(title, address));
}

void find(QWebEnginePage& page, QWidget* parent, const QString& caption)
{
    // The web view has no find box of its own: ask for the text and let the page find it.
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, caption, QStringLiteral("Find what:"), QLineEdit::Normal, QString(), &ok);
    if (ok && !text.isEmpty())
        page.findText(text);
}

} // namespace platform::WebPageCommands
