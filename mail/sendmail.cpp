#include "mail/sendmail.h"

#include "mail/mimetext.h"
#include "platform/core/folders.h"
#include "platform/gui/desktopopen.h"
#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>

namespace SendMail {
namespace {

// Addresses of one character or less are how callers say "none".
bool hasRecipients(const QString& list)
{
    return list.size() > 1;
}

struct BodyPart {
    QByteArray headers; // the part's header lines, each ended by CR LF
    QByteArray content; // the content, its last line ended by CR LF
};

// The body in the lightest encoding that keeps it intact: as written while its
// lines are short (and, for plain text, 7 bit while it is ASCII), else base64.
BodyPart bodyPart(const QString& format, const QString& body)
{
    const QByteArray text = MimeText::crlfText(body);
    const bool shortLines = MimeText::fitsMailLines(text);
    const bool ascii = MimeText::isAscii(text);
    BodyPart part;
    part.content = shortLines ? text + "\r\n" : MimeText::base64Lines(text);
    QByteArray type;
    QByteArray transfer;
    if (format == QLatin1String("HTML")) {
        type = "text/html; charset=UTF-8";
        transfer = shortLines ? "8Bit" : "base64";
    } else if (format == QLatin1String("TEXT") || !ascii || !shortLines) {
        type = "text/plain; charset=UTF-8";
        transfer = !shortLines ? "base64" : (ascii ? "7bit" : "8bit");
    }
    if (!type.isEmpty())
        part.headers = "Content-Type: " + type + "\r\nContent-Transfer-Encoding: " + transfer + "\r\n";
    return part;
}

QString fileNamePart(const QString& path)
{
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// The wait cursor while the message is written and handed on.
class BusyCursor {
public:
    BusyCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            active_ = true;
        }
    }
    ~BusyCursor()
    {
        if (active_)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool active_ = false;
};

// The attachment's type by its extension; what is not rich text goes as before.
QByteArray attachmentType(const QString& path)
{
    return fileNamePart(path).endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive) ? QByteArray("application/rtf")
                                                                                    : QByteArray("text/plain");
}

} // namespace

QByteArray buildMessage(const Mail& mail, const QByteArray& attachment)
{
    const BodyPart body = bodyPart(mail.BodyFormat, mail.Body);
    const QByteArray boundary = MimeText::partBoundary(body.content);
    const QByteArray crlf = "\r\n";

    QByteArray out;
    if (hasRecipients(mail.MailTo))
        out += MimeText::addressHeader("To", mail.MailTo) + crlf;
    if (hasRecipients(mail.Cc))
        out += MimeText::addressHeader("Cc", mail.Cc) + crlf;
    if (hasRecipients(mail.Bcc))
        out += MimeText::addressHeader("Bcc", mail.Bcc) + crlf;
    out += MimeText::textHeader("Subject", mail.Subject) + crlf;
    out += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n";
    out += "\tboundary=\"" + boundary + "\"\r\n";
    out += "X-Unsent: 1\r\n";
    out += crlf + crlf;

    out += "--" + boundary + crlf;
    out += body.headers + crlf;
    out += body.content + crlf;

    out += "--" + boundary + crlf;
    // Named by the file's name alone: the folder it came from is nobody's business.
    out += "Content-Type: " + attachmentType(mail.AttachmentPath) + ";\r\n"
        + MimeText::parameterLines("name", fileNamePart(mail.AttachmentPath)) + crlf;
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment;\r\n"
        + MimeText::parameterLines("filename", fileNamePart(mail.AttachmentPath)) + crlf;
    out += crlf;
    out += MimeText::base64Lines(attachment);
    out += crlf;
    out += "--" + boundary + "--" + crlf;
    return out;
}

QString AppFolder()
{
    QString folder = platform::Folders::suiteRoot();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

Result ComposeMail(const Mail& mail, const QString& folder, const Opener& open)
{
    BusyCursor busy;
    Result result;
    QFile source;
    QString reason;
    if (mail.AttachmentPath.isEmpty() || !platform::TextFile::openRegularFile(mail.AttachmentPath, source, &reason)) {
        result.error = QStringLiteral("The attachment %1 cannot be read: %2")
                           .arg(QDir::toNativeSeparators(mail.AttachmentPath), reason);
        return result;
    }
    // Its size is asked of the open file first: a file past the bound (a sparse
    // file of gigabytes takes no disk) is refused without being read.
    QByteArray attachment;
    if (!platform::TextFile::readOpenFile(source, attachment, &reason, kMaxAttachmentBytes)) {
        result.error = QStringLiteral("The attachment %1 cannot be read: %2")
                           .arg(QDir::toNativeSeparators(mail.AttachmentPath), reason);
        return result;
    }
    source.close();

    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("~temp.eml"));
    // A name of the composer's own: never written through a link planted there.
    if (const platform::WriteResult written = platform::FileWriter::save(platform::FileWriter::OwnName(path), buildMessage(mail, attachment));
        !written) {
        result.error = QStringLiteral("The message %1 cannot be written: %2")
                           .arg(QDir::toNativeSeparators(path), written.reason());
        return result;
    }
    result.messageFile = path;

    const platform::LaunchResult opened = open ? open(path) : platform::openWithDesktop(path);
    if (!opened) {
        result.error = opened.error;
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace SendMail
