#pragma once

#include "platform/core/launcher.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The suite's mail composer: turns a subject, a body, one attachment and
// optional addresses into an unsent message file, "~temp.eml" in the suite's
// folder, and has the desktop's mail handler open it, where the user reviews and
// sends it. Nothing is ever sent from here and no keystroke goes to another window.
namespace SendMail {

struct Mail {
    // "HTML" or "TEXT" (exact case); any other value writes no content headers
    // for a body of short ASCII lines.
    QString BodyFormat;
    // Recipient lists, each written only when longer than one character (callers
    // pass one blank for "none").
    QString MailTo;
    QString Cc;
    QString Bcc;
    QString Subject;
    QString Body;
    // The file attached; it must be readable.
    QString AttachmentPath;
};

// The whole message for `mail` with `attachment` as the attachment's bytes: the
// header lines in the order To, Cc, Bcc, Subject, MIME-Version, Content-Type,
// X-Unsent, every line ended by CR LF; header values cannot break out of their
// line; non-ASCII text is UTF-8 (encoded words in headers); the attachment is base64.
[[nodiscard]] QByteArray buildMessage(const Mail& mail, const QByteArray& attachment);

// The suite's folder with a "/" at the end.
[[nodiscard]] QString AppFolder();

// How the message file is handed on: the desktop's open verb by default.
using Opener = std::function<platform::LaunchResult(const QString& path)>;

struct Result {
    bool ok = false;
    QString messageFile; // the file written, when it was
    QString error;       // why not, in words a user can read
    explicit operator bool() const { return ok; }
};

// The largest file attached whole to a message: it is read into memory and
// written out again in base64, a third larger, which no mail server takes much
// past this anyway.
inline constexpr qint64 kMaxAttachmentBytes = 64LL * 1024 * 1024;

// Reads the attachment, writes the message file `folder` + "~temp.eml" (whole or
// not at all) and opens it. An attachment that cannot be read is reported and no
// message is written or opened.
[[nodiscard]] Result ComposeMail(const Mail& mail, const QString& folder = AppFolder(), const Opener& open = {});

} // namespace SendMail
