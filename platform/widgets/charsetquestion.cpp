/*
 * Asks for the real charset of a file whose reading as Windows-1252 was a guess. ask() voids any
 * earlier decision to write, words the question, then lets the hook answer when one is set;
 * otherwise it runs a modal dialog whose list comes from offered(). The answer goes back as the
 * charset's name, a cancel as nothing. The hook is the only state kept between calls.
 */
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/overwritequestion.h"

#include "platform/core/charsets.h"

#include <QComboBox>
#include <QPushButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace platform::CharsetQuestion {
namespace {

// Made at first use and empty until setHook fills it; an empty hook tests false.
Hook& hook()
{
    static Hook instance;
    return instance;
}

QString questionFor(const QString& fileName, const QByteArray& misfit)
{
    const QString name = fileName.isEmpty() ? QStringLiteral("The text") : QFileInfo(fileName).fileName();
    QString typed;
    if (!misfit.isEmpty())
        typed = QStringLiteral("\r\nThe charset declaration you typed names %1, but the file's bytes are not all "
                               "characters of %1, so that is not the charset it is in: the declaration is saved "
                               "naming the charset chosen.")
                    .arg(QString::fromLatin1(misfit));
    // The name is filled in before the typed part is appended, so a percent sign in the typed
    // charset's name is left as it is.
    return QStringLiteral("%1 declares no charset and is not UTF-8, so it was read as Windows-1252, a guess.\r\n"
                          "If its letters look wrong, they are another charset's: choose it, and the file is "
                          "read again in it, your edits kept. The file is saved in the charset chosen; what "
                          "you did not edit keeps its bytes.")
               .arg(name)
           + typed;
}

} // namespace

QList<QByteArray> offered()
{
    static const char* const kNames[] = {
        "windows-1252", "utf-8",        "shift_jis",    "euc-jp",       "iso-2022-jp",  "gbk",          "gb18030",
        "big5",         "euc-kr",       "koi8-r",       "koi8-u",       "windows-1251", "iso-8859-5",
        "ibm866",       "windows-1250", "iso-8859-2",   "windows-1253", "iso-8859-7",   "windows-1254",
        "windows-1255", "iso-8859-8",   "windows-1256", "windows-1257", "iso-8859-13",  "windows-1258",
        "windows-874",  "iso-8859-15",  "macintosh",
    };
    QList<QByteArray> names;
    // The table's order is the order shown. A name that cannot be converted here is left out, so
    // the list may be shorter than the table.
    for (const char* name : kNames)
        if (Charsets::canConvert(name))
            names.append(QByteArray(name));
    return names;
}

std::optional<QByteArray> ask(QWidget* parent, const QString& title, const QString& fileName, const QByteArray& misfit)
{
    voidTextWriteDecision(); // a decision to write taken before this question is void
    const QString question = questionFor(fileName, misfit);
    // Tested after the voiding above, so a hooked run drops the earlier decision too. The hook's
    // answer is returned as given, not checked against offered().
    if (hook())
        return hook()(question);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmGuessedCharset"));
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(question, &dialog);
    text->setObjectName(QStringLiteral("lblQuestion"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* charsets = new QComboBox(&dialog);
    charsets->setObjectName(QStringLiteral("cboCharset"));
    for (const QByteArray& name : offered())
        charsets->addItem(QString::fromLatin1(name), name);
    // Nothing chosen at first: the guess is only a guess, and OK taken at once would write
    // the edit in it. OK waits for a charset.
    charsets->setPlaceholderText(QStringLiteral("Choose the charset the file is in"));
    // The first item added to an empty combo box becomes current by itself, so this has to follow
    // the loop that adds them.
    charsets->setCurrentIndex(-1);
    layout->addWidget(charsets);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    QObject::connect(charsets, &QComboBox::currentIndexChanged, buttons,
                     [buttons](int index) { buttons->button(QDialogButtonBox::Ok)->setEnabled(index >= 0); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // OK is enabled only at an index of 0 or more, so an accepted dialog has a current item, and
    // its data is the name stored with it.
    return charsets->currentData().toByteArray();
}

// An empty hook brings the dialog back.
void setHook(Hook hook_)
{
    hook() = std::move(hook_);
}

} // namespace platform::CharsetQuestion
