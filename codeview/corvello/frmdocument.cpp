#include "codeview/corvello/frmdocument.h"

#include "codeview/corvello/sourcewindow.h"

#include "htmleditor/declares.h"
#include "platform/codeedit/codemax.h"
#include "platform/core/launcher.h"
#include "platform/core/textfile.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/richtextbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    // A device or a pipe has no end to read to (or no writer to wait for).
    if (info.exists() && !info.isFile()) {
        result.problem = QStringLiteral("%1 is not a file.").arg(QDir::toNativeSeparators(path));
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

// The file's text as the start-up reads it: rich text yields its plain text,
// anything else is taken as plain text in the encoding its bytes show.
bool readStartFile(const QString& path, platform::RichTextBox& buffer, QString& text,
                   platform::TextEncoding& encoding, QString& error)
{
    QFile file(path);
    if (file.size() >= platform::CodeMax::kMaxFileBytes) {
        error = QStringLiteral("%1 is too large to edit here.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("{\\rtf")) {
        if (!buffer.LoadFile(path, platform::RichTextBox::FileType::RtfOrText, &error))
            return false;
        text = buffer.Text();
        encoding = platform::TextEncoding::Utf8;
        return true;
    }
    // A plain file goes straight through: laying out megabytes in the rich-text
    // buffer only to take the same characters out again would double the wait.
    text = platform::TextFile::decodeKeepingBytes(bytes, &encoding);
    // As the editor's own Open reads: a lone UTF-16 half, which the editor cannot
    // hold, is read as Windows-1252 too, which keeps every byte.
    if (encoding != platform::TextEncoding::Windows1252 && encoding != platform::TextEncoding::Utf8
        && QString::fromUtf8(text.toUtf8()) != text) {
        encoding = platform::TextEncoding::Windows1252;
        text = platform::TextFile::fromWindows1252(bytes);
    }
    // The editor ends its text at a NUL: a Save would lose all that follows it.
    if (text.contains(QChar(0))) {
        error = QStringLiteral("%1 holds a NUL character, which the editor cannot keep.")
                    .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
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

    if (!Declares::StripQuotes(platform::Launcher::joinArguments(arguments)).isEmpty()) {
        const StartPath start = startPathFromArguments(arguments, workingFolder);
        QString text;
        QString problem = start.problem;
        QString path = start.path;
        if (!path.isEmpty() && !readStartFile(path, *rtfText, text, encoding_, problem)) {
            path.clear(); // nothing read: Save must not write an empty text over the file
            text.clear();
        }
        QCoreApplication::processEvents();
        editor_->CE1->ResetEditState();
        editor_->CE1->SetText(QString());
        editor_->setPathPanel(path);
        editor_->ReadOptions();
        editor_->CE1->SetText(text);
        editor_->CE1->ResetEditState();
        editor_->HTMLString = text;
        QCoreApplication::processEvents();
        if (!problem.isEmpty())
            platform::showMessage(editor_, kProgramTitle, problem, platform::MsgButtons::Ok,
                                  platform::MsgIcon::Information);
    }
    hide();
    editor_->show();
}

bool frmDocument::writeText(const QString& path, const QString& text, QString* error)
{
    const QString crlf = platform::TextFile::convertLineEnds(text, platform::LineEnds::CrLf);
    std::optional<QByteArray> bytes = platform::TextFile::encodeAs(crlf, encoding_);
    if (!bytes) {
        const platform::MsgAnswer answer = platform::showMessage(
            editor_, kProgramTitle,
            QStringLiteral("The text holds characters that the file's encoding cannot hold. Save it as UTF-8?"),
            platform::MsgButtons::YesNo, platform::MsgIcon::Question);
        if (answer != platform::MsgAnswer::Yes) {
            if (error)
                *error = QStringLiteral("%1 was not saved.").arg(QDir::toNativeSeparators(path));
            return false;
        }
        encoding_ = platform::TextEncoding::Utf8;
        bytes = platform::TextFile::encodeAs(crlf, encoding_);
    }
    return platform::TextFile::writeBytes(path, *bytes, error);
}

} // namespace corvello
