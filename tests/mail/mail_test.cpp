// The mail composer's message file, read back by an independent parser
// (Python's email package), the way a mail client would read it.
#include "mail/mimetext.h"
#include "mail/sendmail.h"
#include "tests/support/bytesread.h"
#include "tests/support/unwrittenpipe.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What the Python script reported about a message. The tests compare this and not the builder's
// own idea of the message, so an error in the encoding can't cancel itself out.
struct Parsed {
    // A list and not a map, so that the order of the headers and any repeated header stay visible.
    QList<QPair<QString, QString>> headers;
    QJsonArray parts;
    QJsonObject all;

    [[nodiscard]] QStringList names() const
    {
        QStringList out;
        for (const auto& h : headers)
            out.append(h.first);
        return out;
    }
    // Returns the first header of that name in any case. A missing header and one without a value
    // both give an empty string; use names() to tell them apart.
    [[nodiscard]] QString header(const QString& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return QString();
    }
    // An index past the end gives an empty object and no crash, so the tests assert the number of
    // parts before they look into one.
    [[nodiscard]] QJsonObject part(int i) const { return parts.at(i).toObject(); }
    // The script passes the decoded content on as base64, because JSON text can't carry arbitrary
    // bytes. The result is the content a mail reader would get, with the message's own transfer
    // encoding already removed.
    [[nodiscard]] QByteArray payload(int i) const
    {
        return QByteArray::fromBase64(part(i).value("payload").toString().toLatin1());
    }
};

class MailComposer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Replaces a file of the same name and returns its full path. After a failed open the path is
    // still returned and the test is marked as failed.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Parses `message` with Python's email package.
    Parsed parse(const QByteArray& message)
    {
        // The expectation only records a missing interpreter; the steps after it then fail too,
        // and this message names the cause.
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        EXPECT_FALSE(python.isEmpty()) << "python3 is needed to read the message back";
        // Written under a name of its own, so that it does not overwrite the attachment files the
        // tests put in the same folder.
        const QString file = writeFile(QStringLiteral("parsed.eml"), message);
        QProcess p;
        p.start(python, {QStringLiteral(PARSEMAIL_SCRIPT), file});
        EXPECT_TRUE(p.waitForFinished(30000));
        // The script's error output is added to the failure text, as an exit code alone would not
        // say what went wrong.
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        Parsed parsed;
        parsed.all = root;
        for (const QJsonValue& h : root.value("headers").toArray())
            parsed.headers.append({h.toArray().at(0).toString(), h.toArray().at(1).toString()});
        parsed.parts = root.value("parts").toArray();
        // Python's parser accepts damaged messages and lists what it had to tolerate. Requiring an
        // empty list makes each test that parses a message a check of its structure too.
        EXPECT_TRUE(root.value("defects").toArray().isEmpty()) << message.toStdString();
        return parsed;
    }

    // A text mail with the three address fields set to a single blank, which counts as no address.
    // Tests change only the fields they are about.
    SendMail::Mail documentMail()
    {
        SendMail::Mail mail;
        mail.BodyFormat = QStringLiteral("TEXT");
        mail.MailTo = QStringLiteral(" ");
        mail.Cc = QStringLiteral(" ");
        mail.Bcc = QStringLiteral(" ");
        mail.Subject = QStringLiteral("Selected words");
        mail.Body = QStringLiteral("First line\nSecond line\n");
        // Names the attachment without creating it. buildMessage gets the bytes as an argument and
        // needs only the name, whereas the tests that call ComposeMail have to write the file
        // first.
        mail.AttachmentPath = dir.filePath(QStringLiteral("default.rtf"));
        return mail;
    }

    QTemporaryDir dir;
};

// Holds zero, CR, LF and the bytes above 127 as well, the ones that a text conversion on the way
// would damage.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

TEST_F(MailComposer, DocumentMessageHasItsHeadersInOrderAndTwoPartsThatDecodeToTheOriginal)
{
    SendMail::Mail mail = documentMail();
    const QByteArray attachment = everyByte() + "{\\rtf1 x}";
    const Parsed p = parse(SendMail::buildMessage(mail, attachment));

    // Blank recipients are left out; the rest keep the composer's order.
    EXPECT_EQ(p.names(), (QStringList{"Subject", "MIME-Version", "Content-Type", "X-Unsent"}));
    EXPECT_EQ(p.header("Subject"), "Selected words");
    EXPECT_EQ(p.header("X-Unsent"), "1");
    ASSERT_EQ(p.parts.size(), 2);

    EXPECT_EQ(p.part(0).value("contentType").toString(), "text/plain");
    EXPECT_EQ(p.part(0).value("charset").toString(), "utf-8");
    // Bare line feeds become CR LF, and one more line break is added after the body: the body's
    // own last one and the added one make the two at the end.
    EXPECT_EQ(p.payload(0), "First line\r\nSecond line\r\n\r\n");

    EXPECT_EQ(p.part(1).value("disposition").toString(), "attachment");
    EXPECT_EQ(p.part(1).value("filename").toString(), "default.rtf");
    EXPECT_EQ(p.part(1).value("name").toString(), "default.rtf"); // not the folder it came from
    EXPECT_EQ(p.part(1).value("contentType").toString(), "application/rtf");
    EXPECT_EQ(p.payload(1), attachment);
}

TEST_F(MailComposer, FileLayoutKeepsCrLfLinesAndTheUnsentMark)
{
    SendMail::Mail mail = documentMail();
    // A real address in place of the blank brings the To line into the message, ahead of Subject.
    mail.MailTo = QStringLiteral("someone@example.com");
    const QByteArray message = SendMail::buildMessage(mail, "abc");
    // Checked as raw bytes, since the parser would hide the layout: the boundary stands on a
    // continuation line that begins with a tab, and X-Unsent ends the header block.
    EXPECT_TRUE(message.startsWith("To: someone@example.com\r\nSubject: Selected words\r\n"
                                   "MIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n"
                                   "\tboundary=\"_NextPart_001_\"\r\nX-Unsent: 1\r\n\r\n\r\n--_NextPart_001_\r\n"))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith("\r\n--_NextPart_001_--\r\n"));
    // No bare line feed anywhere.
    EXPECT_EQ(message.count('\n'), message.count("\r\n"));
}

TEST_F(MailComposer, AttachmentsOfEveryLengthDecodeWithoutPadding)
{
    // The lengths lie at and next to multiples of 76 and leave each remainder by 3: 75 leaves 0,
    // 76 leaves 1 and 152 leaves 2. Base64 ends differently in the three cases, and 0 covers an
    // attachment without content.
    for (const int length : {0, 1, 75, 76, 152, 153, 4000}) {
        SCOPED_TRACE(length);
        QByteArray bytes(length, 'x');
        // Neighbouring bytes differ by 37, so a lost, doubled or moved byte shows up, which a run
        // of equal bytes would hide.
        for (int i = 0; i < length; ++i)
            bytes[i] = static_cast<char>((i * 37) & 0xFF);
        const Parsed p = parse(SendMail::buildMessage(documentMail(), bytes));
        ASSERT_EQ(p.parts.size(), 2);
        EXPECT_EQ(p.payload(1), bytes);
    }
}

TEST_F(MailComposer, LineBreaksInHeaderValuesInjectNoHeader)
{
    SendMail::Mail mail = documentMail();
    // If the line breaks were kept, Bcc and X-Evil would become headers of their own. Only the
    // breaks are removed and the words stay, run together in the one Subject line.
    mail.Subject = QStringLiteral("Hello\r\nBcc: victim@example.com\nX-Evil: 1");
    mail.MailTo = QStringLiteral("a@example.com\r\nCc: other@example.com");
    // The name really contains a line break, which the file system allows, so it could reach the
    // headers of the attachment part.
    mail.AttachmentPath = writeFile(QStringLiteral("line\r\nX-Injected: 1.rtf"), "data");
    const Parsed p = parse(SendMail::buildMessage(mail, "data"));
    // The full list is compared, so an extra Cc, Bcc or X-Evil fails here even if the values
    // checked below are right.
    EXPECT_EQ(p.names(), (QStringList{"To", "Subject", "MIME-Version", "Content-Type", "X-Unsent"}));
    EXPECT_EQ(p.header("Subject"), "HelloBcc: victim@example.comX-Evil: 1");
    ASSERT_EQ(p.parts.size(), 2);
    EXPECT_EQ(p.part(1).value("filename").toString(), "lineX-Injected: 1.rtf");
    EXPECT_EQ(p.payload(1), "data");
}

TEST_F(MailComposer, NonAsciiSubjectsNamesAndFileNamesSurvive)
{
    SendMail::Mail mail = documentMail();
    // Long enough to need several encoded words, which RFC 2047 limits to 75 characters each. The
    // pieces have to join again without a lost blank or a split character, and the last symbol
    // takes two UTF-16 units.
    mail.Subject = QStringLiteral("Grüße aus Köln – 日本語のテキスト 😀 and a rather long tail of plain words too");
    // The quoted name contains a comma, which must not be taken for the separator between two
    // addresses.
    mail.MailTo = QStringLiteral("Jörg Müller <jm@example.com>, \"Smith, Ann\" <ann@example.com>");
    mail.Body = QStringLiteral("Ünïcödé body ✓");
    mail.AttachmentPath = dir.filePath(QStringLiteral("Größe \"notes\".rtf"));
    const QByteArray message = SendMail::buildMessage(mail, "x");
    const Parsed p = parse(message);
    // The first blank line ends the headers, so only that block is tested; the body below may hold
    // 8-bit text.
    EXPECT_TRUE(MimeText::isAscii(message.left(message.indexOf("\r\n\r\n")))) << "headers are 7 bit";
    EXPECT_EQ(p.header("Subject"), mail.Subject);
    EXPECT_EQ(p.header("To"), "Jörg Müller <jm@example.com>, \"Smith, Ann\" <ann@example.com>");
    ASSERT_EQ(p.parts.size(), 2);
    EXPECT_EQ(QString::fromUtf8(p.payload(0)), mail.Body + "\r\n");
    // The quotation marks belong to the name and must not end the quoted parameter early.
    EXPECT_EQ(p.part(1).value("filename").toString(), "Größe \"notes\".rtf");
    EXPECT_EQ(p.part(1).value("name").toString(), "Größe \"notes\".rtf");
}

TEST_F(MailComposer, BodyHoldingTheBoundaryGetsAnotherOne)
{
    SendMail::Mail mail = documentMail();
    // The body imitates both a delimiter and the closing line of the first boundary. With that
    // boundary in use, a reader would end the text part early and take the fake part for a real
    // one.
    mail.Body = QStringLiteral("--_NextPart_001_\r\nContent-Type: text/html\r\n\r\nfake\r\n--_NextPart_001_--");
    const QByteArray message = SendMail::buildMessage(mail, "real");
    const Parsed p = parse(message);
    // The next number is taken because the first boundary occurs in the body. The parts below then
    // hold the complete body and the untouched attachment.
    EXPECT_EQ(p.all.value("boundary").toString(), "_NextPart_002_");
    ASSERT_EQ(p.parts.size(), 2);
    EXPECT_EQ(QString::fromUtf8(p.payload(0)), mail.Body + "\r\n");
    EXPECT_EQ(p.payload(1), "real");
}

TEST_F(MailComposer, BodyFormatsChooseTheirHeadersAndAnEncodingThatFits)
{
    struct Row {
        const char* format;
        QString body;
        const char* contentType;
        const char* transfer; // empty: no header
    };
    // Mail lines may have at most 998 characters besides the line break, so a line of 3000 can't
    // be sent as it is.
    const QString longLine(3000, QLatin1Char('w'));
    // The body decides the encoding: short ASCII lines go as 7bit, other short text as 8bit, and a
    // line that is too long as base64. The format name is compared with its case, so "html" is
    // treated as plain text and gets no transfer header.
    const Row rows[] = {
        {"HTML", QStringLiteral("<p>short</p>"), "text/html", "8Bit"},
        {"HTML", "<p>" + longLine + "</p>", "text/html", "base64"},
        {"TEXT", QStringLiteral("plain"), "text/plain", "7bit"},
        {"TEXT", QStringLiteral("naïve"), "text/plain", "8bit"},
        {"TEXT", longLine, "text/plain", "base64"},
        {"html", QStringLiteral("plain words"), "text/plain", ""},
        {"", QStringLiteral("naïve"), "text/plain", "8bit"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.format) + " " + row.transfer);
        SendMail::Mail mail = documentMail();
        mail.BodyFormat = QString::fromLatin1(row.format);
        mail.Body = row.body;
        const Parsed p = parse(SendMail::buildMessage(mail, "x"));
        ASSERT_EQ(p.parts.size(), 2);
        EXPECT_EQ(p.part(0).value("contentType").toString(), row.contentType);
        EXPECT_EQ(p.part(0).value("transfer").toString(), row.transfer);
        // Only the beginning is compared, because a line break is added after the body.
        EXPECT_TRUE(QString::fromUtf8(p.payload(0)).startsWith(row.body));
    }
}

TEST_F(MailComposer, AddressesOfOneCharacterOrLessAreLeftOut)
{
    SendMail::Mail mail = documentMail();
    // One character is still too short for an address, so the To line is missing from the expected
    // start below.
    mail.MailTo = QStringLiteral("x");
    mail.Cc = QString();
    mail.Bcc = QStringLiteral("b@example.com");
    mail.Subject = QString();
    const QByteArray message = SendMail::buildMessage(mail, "x");
    // Subject is written even when it has no text, unlike the address lines. Bcc stays in the
    // file, where the mail program that opens it can find the recipients.
    EXPECT_TRUE(message.startsWith("Bcc: b@example.com\r\nSubject: \r\nMIME-Version")) << message.toStdString();
}

TEST_F(MailComposer, ComposeWritesTheMessageFileAndOpensIt)
{
    SendMail::Mail mail = documentMail();
    writeFile(QStringLiteral("default.rtf"), "{\\rtf1 one}");
    // The folder does not exist yet; ComposeMail has to create it before it can write the message
    // there.
    const QString folder = dir.filePath(QStringLiteral("root/"));
    QStringList opened;
    // Takes the place of the program launch: it records the path and reports success, so no mail
    // program starts during the test.
    const auto opener = [&](const QString& path) {
        opened.append(path);
        return platform::LaunchResult{true, QString()};
    };
    ASSERT_TRUE(SendMail::ComposeMail(mail, folder, opener));
    // The attachment changes between the calls, so the second message shows whether the file is
    // read again each time.
    writeFile(QStringLiteral("default.rtf"), "{\\rtf1 two}");
    const SendMail::Result second = SendMail::ComposeMail(mail, folder, opener);
    ASSERT_TRUE(second) << second.error.toStdString();

    const QString expected = QDir(folder).filePath(QStringLiteral("~temp.eml"));
    // Both calls use the same file name, so a second message replaces the first and no files pile
    // up in the folder.
    EXPECT_EQ(opened, (QStringList{expected, expected}));
    EXPECT_EQ(second.messageFile, expected);
    QFile f(expected);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const Parsed p = parse(f.readAll());
    ASSERT_EQ(p.parts.size(), 2);
    EXPECT_EQ(p.payload(1), "{\\rtf1 two}") << "each call rewrites the file";
}

TEST_F(MailComposer, UnreadableAttachmentIsReportedAndNothingIsOpened)
{
    const QString folder = dir.filePath(QStringLiteral("root"));
    // A file that is not there, a folder and an empty path: each must fail while the attachment is
    // read, which comes before the message is written.
    for (const QString& attachment : {dir.filePath(QStringLiteral("missing.rtf")), dir.path(), QString()}) {
        SCOPED_TRACE(attachment.toStdString());
        SendMail::Mail mail = documentMail();
        mail.AttachmentPath = attachment;
        bool opened = false;
        const SendMail::Result result = SendMail::ComposeMail(mail, folder, [&](const QString&) {
            opened = true;
            return platform::LaunchResult{true, QString()};
        });
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_FALSE(opened);
        // A message file left behind would be a mail without its attachment.
        EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("~temp.eml"))));
    }
}

TEST_F(MailComposer, AFailedOpenIsReported)
{
    // The attachment has to exist here, so that the failure can only come from the opener.
    writeFile(QStringLiteral("default.rtf"), "x");
    const SendMail::Result result = SendMail::ComposeMail(documentMail(), dir.path(), [](const QString&) {
        return platform::LaunchResult{false, QStringLiteral("No program opens it")};
    });
    EXPECT_FALSE(result);
    // The opener's own reason reaches the caller unchanged.
    EXPECT_EQ(result.error, "No program opens it");
}

TEST_F(MailComposer, APipeADeviceOrAFolderAsTheAttachmentIsRefusedAtOnce)
{
    // A pipe that nobody writes to: opening it for reading in the ordinary way would block until a
    // writer appears.
    testenv::UnwrittenPipe pipe(dir.filePath(QStringLiteral("pipe.rtf")));
    ASSERT_TRUE(pipe.made());
    for (const QString& special : testenv::notRegularFiles(dir.path(), QStringLiteral("default2.rtf"), pipe)) {
        SCOPED_TRACE(special.toStdString());
        SendMail::Mail mail = documentMail();
        mail.AttachmentPath = special;
        bool opened = false;
        // Declared outside the lambda, as it is examined after the guarded call has ended.
        SendMail::Result result;
        EXPECT_TRUE(pipe.endsWithoutAWriter([&] {
            result = SendMail::ComposeMail(mail, dir.filePath(QStringLiteral("out")), [&](const QString&) {
                opened = true;
                return platform::LaunchResult{true, {}};
            });
        }));
        EXPECT_FALSE(result);
        EXPECT_FALSE(opened);
        // The reason is checked too, so a refusal for some other cause, such as a missing file,
        // does not pass.
        EXPECT_TRUE(result.error.contains(QStringLiteral("not a regular file"))) << result.error.toStdString();
    }
}

// An attachment past the bound (a sparse file: it takes no disk) is refused with
// the reason before it is read, and nothing is written or opened.
TEST_F(MailComposer, AnAttachmentPastTheBoundIsRefusedUnread)
{
    const QString big = dir.filePath(QStringLiteral("big.rtf"));
    {
        // The inner block closes the file before ComposeMail looks at its size.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte more than allowed, the smallest size that has to be refused.
        ASSERT_TRUE(file.resize(SendMail::kMaxAttachmentBytes + 1));
    }
    SendMail::Mail mail = documentMail();
    mail.AttachmentPath = big;
    bool opened = false;
    const QString folder = dir.filePath(QStringLiteral("out"));
    const qint64 before = testenv::bytesRead();
    const SendMail::Result result = SendMail::ComposeMail(mail, folder, [&](const QString&) {
        opened = true;
        return platform::LaunchResult{true, {}};
    });
    // A mebibyte leaves room for whatever else the process reads meanwhile, but not for the
    // attachment itself.
    EXPECT_LT(testenv::bytesRead() - before, 1024 * 1024);
    EXPECT_FALSE(result);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(result.error.contains(QStringLiteral("limit"))) << result.error.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("~temp.eml"))));
}

TEST(MailComposerFolder, AppFolderIsTheSuiteRootWithATrailingSlash)
{
    const QString folder = SendMail::AppFolder();
    EXPECT_TRUE(folder.endsWith('/'));
    // canonicalPath resolves links and drops the trailing slash, so the two folders are compared
    // and not their spelling.
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir(qEnvironmentVariable("VELMORA_HOME")).canonicalPath());
}

} // namespace
