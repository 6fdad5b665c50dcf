/*
 * Shows the properties of a file or folder, first by asking the desktop's file manager over D-Bus
 * and, when that gives no good reply, by building a dialog from QFileInfo. Both showFileProperties
 * overloads end in the one that takes a bus, which makes the path absolute and hands it to
 * askFileManager; a false from there leads to the fallback. showFileManagerProperties takes the
 * same first step but reports the result instead of falling back. No state is kept between calls.
 */
#include "platform/widgets/fileproperties.h"

#include "platform/core/textfile.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QUrl>
#include <QVBoxLayout>

namespace platform {
namespace {

constexpr char kService[] = "org.freedesktop.FileManager1";

bool askFileManager(const QString& path, QDBusConnection& bus)
{
    // interface() can be null when the connection is not up, so both are checked before the bus is
    // queried.
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A file manager that is not running still counts when the bus can start it on demand: the
    // attempt ends here only if the name is neither registered nor activatable.
    const auto registered = bus.interface()->isServiceRegistered(QString::fromLatin1(kService));
    const QStringList activatable = bus.interface()->activatableServiceNames();
    if (!(registered.isValid() && registered.value()) && !activatable.contains(QString::fromLatin1(kService)))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QString::fromLatin1(kService),
                                                       QStringLiteral("ShowItemProperties"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Waits at most 3000 ms; an error or a timeout comes back as an error message and so counts as
    // no answer.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Nine places in the order ls uses, with a dash where a right is missing: mode 0644 gives
// rw-r--r--.
QString permissionsText(QFileDevice::Permissions p)
{
    const auto bit = [&](QFileDevice::Permission flag, char c) { return QLatin1Char(p & flag ? c : '-'); };
    QString s;
    s += bit(QFileDevice::ReadOwner, 'r');
    s += bit(QFileDevice::WriteOwner, 'w');
    s += bit(QFileDevice::ExeOwner, 'x');
    s += bit(QFileDevice::ReadGroup, 'r');
    s += bit(QFileDevice::WriteGroup, 'w');
    s += bit(QFileDevice::ExeGroup, 'x');
    s += bit(QFileDevice::ReadOther, 'r');
    s += bit(QFileDevice::WriteOther, 'w');
    s += bit(QFileDevice::ExeOther, 'x');
    return s;
}

} // namespace

QDialog* showOwnPropertiesDialog(QWidget* owner, const QString& path)
{
    const QFileInfo info(path);
    auto* dialog = new QDialog(owner);
    dialog->setObjectName(QStringLiteral("FileProperties"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("%1 Properties").arg(info.fileName()));
    auto* form = new QFormLayout;
    // The labels get their parent, and so their owner, only when the form joins the dialog's
    // layout below. The object name lets a value be found by findChild.
    const auto row = [&](const QString& caption, const QString& value, const char* name) {
        auto* label = new QLabel(value);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, label);
    };
    const QLocale locale;
    row(QStringLiteral("Name:"), info.fileName(), "name");
    row(QStringLiteral("Location:"), QDir::toNativeSeparators(info.absolutePath()), "location");
    // exists() follows symbolic links, so a link whose target is gone gets the not found row and
    // no link row.
    if (info.exists()) {
        row(QStringLiteral("Type:"),
            info.isDir() ? QStringLiteral("Folder") : platform::TextFile::typeOf(info.filePath()).comment(), "type");
        if (!info.isDir())
            row(QStringLiteral("Size:"),
                QStringLiteral("%1 (%2 bytes)").arg(locale.formattedDataSize(info.size()), locale.toString(info.size())),
                "size");
        row(QStringLiteral("Modified:"), locale.toString(info.lastModified(), QLocale::LongFormat), "modified");
        row(QStringLiteral("Accessed:"), locale.toString(info.lastRead(), QLocale::LongFormat), "accessed");
        row(QStringLiteral("Permissions:"), permissionsText(info.permissions()), "permissions");
        row(QStringLiteral("Owner:"), info.owner(), "owner");
        if (info.isSymLink())
            row(QStringLiteral("Link to:"), QDir::toNativeSeparators(info.symLinkTarget()), "target");
    } else {
        row(QStringLiteral("Type:"), QStringLiteral("(not found)"), "type");
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    dialog->show();
    return dialog;
}

PropertiesShown showFileProperties(QWidget* owner, const QString& path)
{
    // Tested before sessionBus() so that an empty path opens no connection.
    if (path.isEmpty())
        return PropertiesShown::Nothing;
    return showFileProperties(owner, path, QDBusConnection::sessionBus());
}

PropertiesShown showFileProperties(QWidget* owner, const QString& path, QDBusConnection bus)
{
    if (path.isEmpty())
        return PropertiesShown::Nothing;
    // The file manager is another process with its own working directory, where a relative path
    // could mean another file.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (askFileManager(absolute, bus))
        return PropertiesShown::FileManager;
    showOwnPropertiesDialog(owner, absolute);
    return PropertiesShown::OwnDialog;
}

bool showFileManagerProperties(const QString& path, QDBusConnection bus)
{
    if (path.isEmpty())
        return false;
    return askFileManager(QFileInfo(path).absoluteFilePath(), bus);
}

} // namespace platform
