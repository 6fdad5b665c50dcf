#include "corvello/frmdocument.h"

#include "corvello/sourcewindow.h"

#include "codeview/charsetsave.h"
#include "editorutils/declares.h"
#include "platform/codeedit/codemax.h"
#include "platform/core/launcher.h"
#include "platform/core/textfile.h"
#include "platform/widgets/overwritequestion.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/richtextbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace corvello {

StartPath startPathFromArguments(const QStringList& arguments, const QString& workingFolder)
{
    StartPath result;
    QString path = Declares::StripQuotes(platform::Launcher::joinArguments(arguments));
    if (path.isEmpty())
        return result;
    if (QFileInfo(path).isRelative())
        path = QDir(workingFolder).absoluteFilePath(path);
    const QFileInfo info(path);
    if (info.isDir()) {
        result.problem = QStringLiteral("%1 is a folder, not a file.").arg(QDir::toNativeSeparators(path));
        return result;
    }
    // A device or a pipe has no end to read to (or no writer to wait for); a
    // link that leads round in a loop names no file at all. Either is said.
    if (QString why; !platform::TextFile::isRegularFileOrMissing(path, &why)) {
        result.problem = why;
        return result;
    }
    result.path = Declares::LongPathName(path);
    if (!result.path.isEmpty() && !info.isReadable()) {
        result.problem = QStringLiteral("%1 cannot be read.").arg(QDir::toNativeSeparators(result.path));
        result.path.clear();
    }
    return result;
}

frmDocument::frmDocument(platform::SettingsStore& settings, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint), settings_(settings),
      host_(std::make_unique<CorvelloHost>(settings))
{
    setObjectName(QStringLiteral("frmDocument"));
    setWindowTitle(QStringLiteral("Console"));
    rtfText = new platform::RichTextBox(this);
    rtfText->setObjectName(QStringLiteral("rtfText"));
}

frmDocument::~frmDocument()
{
    if (editor_) {
        disconnect(editor_, nullptr, this, nullptr);
        delete editor_.data();
    }
}

namespace {

// The start-up file into the editor: rich text gives its plain text (a new text
// without file format); any other file is read by the editor as it reads every file,
// remembering how, so that Save writes it back the same way.
bool readStartFile(const QString& path, platform::RichTextBox& buffer, platform::CodeMax& editor, QString& error,
                   bool& richText)
{
    richText = false;
    // Opened as every reader opens a file: a pipe or device put under the name since
    // it was looked at is refused, not waited on.
    QFile file;
    QString reason;
    if (!platform::TextFile::openRegularFile(path, file, &reason)) {
        error = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    }
    if (file.size() >= platform::CodeMax::kMaxFileBytes) {
        error = QStringLiteral("%1 is too large to edit here.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (file.peek(5).startsWith("{\\rtf")) {
        if (!buffer.LoadFile(path, platform::RichTextBox::FileType::RtfOrText, &error))
            return false;
        editor.SetText(buffer.Text());
        editor.SetNoFile();
        richText = true;
        return true;
    }
    file.close();
    return editor.LoadFromFile(path, &error);
}

} // namespace

void frmDocument::Form_Load(const QStringList& arguments, const QString& workingFolder)
{
    QCoreApplication::processEvents();
    editor_ = new SourceWindow(*this, *host_);
    connect(editor_, &QObject::destroyed, this, [this] {
        close();
        emit finished();
    });
    editor_->ReadOptions();
    QCoreApplication::processEvents();

    QString startProblem;
    if (!Declares::StripQuotes(platform::Launcher::joinArguments(arguments)).isEmpty()) {
        const StartPath start = startPathFromArguments(arguments, workingFolder);
        QString problem = start.problem;
        QString path = start.path;
        QCoreApplication::processEvents();
        platform::CodeMax* text = editor_->CE1;
        text->ResetEditState();
        text->SetText(QString());
        text->SetNoFile();
        // The file as it is read: a change made while it reads, or after, shows at the
        // next save, whatever the file's size.
        std::optional<platform::WholeRead> reading;
        if (!path.isEmpty())
            reading.emplace(path);
        bool richText = false;
        if (!path.isEmpty() && !readStartFile(path, *rtfText, *text, problem, richText)) {
            path.clear(); // nothing read: Save must not write an empty text over the file
            text->SetText(QString());
            text->SetNoFile();
        }
        const platform::FileIdentity identity = reading ? reading->identity() : platform::FileIdentity();
        reading.reset();
        // The text is that file's (its plain text, for a rich-text file).
        editor_->takeTextOf(path.isEmpty() ? platform::TextOrigin() : platform::TextOrigin(path, identity));
        if (richText)
            editor_->showsPlainTextOf(path);
        editor_->setPathPanel(path);
        editor_->ReadOptions();
        text->ResetEditState();
        editor_->HTMLString = text->Text();
        QCoreApplication::processEvents();
        startProblem = problem;
    }
    hide();
    editor_->show();
    // Said by the editor window once it stands on the screen.
    if (!startProblem.isEmpty())
        platform::showMessage(editor_, kProgramTitle, startProblem, platform::MsgButtons::Ok,
                              platform::MsgIcon::Information);
}

bool frmDocument::writeText(const QString& path, const QString& text, bool chosenInDialog, QString* error)
{
    platform::CodeMax* editor = editor_->CE1;
    // Saved as UTF-8 only when the user agrees, its charset declarations made UTF-8 with it.
    QString written = text;
    if (!CharsetSave::prepare(editor_, kProgramTitle, *editor, written, path)) {
        if (error)
            *error = QStringLiteral("%1 was not saved.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The one decision before a text is written over a file, after the charset's
    // questions, immediately before the write: a text of another file or of none is
    // not written over the file the window names, and a change another program made
    // (while those questions were open too) is not written over unasked.
    platform::FileIdentity agreed;
    if (platform::mayWriteText(editor_, kProgramTitle, editor_->textOrigin(), path, chosenInDialog, &agreed)
        != platform::TextWrite::Write) {
        if (error)
            error->clear();
        return false;
    }
    // A text of no file is written as the program writes new files: CR LF line ends.
    if (!editor->HasFile())
        written = platform::TextFile::convertLineEnds(written, platform::LineEnds::CrLf);
    return editor->WriteTextFile(platform::FileWriter::UsersName(path, agreed), written, error);
}

} // namespace corvello
