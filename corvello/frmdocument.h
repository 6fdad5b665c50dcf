#pragma once

#include "corvello/sourcewindow.h"
#include "platform/core/fileidentity.h"
#include "platform/core/textfile.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace platform {
class RichTextBox;
class SettingsStore;
} // namespace platform

namespace corvello {


// The program title: the settings' application name and the title of every
// message box that has none of its own.
inline const QString kProgramTitle = QStringLiteral("Quarn Source Edit");
// Opens several of the program's error titles.
inline const QString kErrorTitlePrefix = QStringLiteral("Quarn : ");

// Where a start-up path leads: the path to show (empty when there is no file to
// write back to) and, when it cannot be used, why.
struct StartPath {
    QString path;
    QString problem;
};

// The command line as one path: joined when split over arguments, trimmed and
// unquoted, made absolute against `workingFolder`, then in its long form (empty
// for a path of no existing file). A folder or an unreadable file is refused
// with `problem` set, so the document stays unnamed.
[[nodiscard]] StartPath startPathFromArguments(const QStringList& arguments, const QString& workingFolder);

// Corvello's hidden start-up window. It takes the command line, reads the start-up
// file into its text buffer `rtfText`, shows the editor window, and writes every
// saved file. It is never shown; it goes when the editor window closes.
class frmDocument : public QWidget {
    Q_OBJECT
public:
    explicit frmDocument(platform::SettingsStore& settings, QWidget* parent = nullptr);
    ~frmDocument() override;

    platform::RichTextBox* rtfText = nullptr;

    // The start-up (the window's load): builds the editor window, reads the file
    // the arguments name into it and shows it.
    void Form_Load(const QStringList& arguments, const QString& workingFolder);

    [[nodiscard]] SourceWindow* editor() const { return editor_; }

    // Writes the editor's text whole or nothing as the file it was read from: its
    // encoding, byte-order mark and each line's own end, new lines ending as most of
    // the file's lines do (asking before switching to UTF-8 when the encoding cannot
    // hold the text).
    // Written over an existing file only when the editor's text came from it (see
    // platform::mayWriteText). False with `error` empty when the user chose not to
    // overwrite another program's change, or the text is not that file's.
    bool writeText(const QString& path, const QString& text, bool chosenInDialog, QString* error);

signals:
    // The editor window has closed: the program ends.
    void finished();

private:
    platform::SettingsStore& settings_;
    std::unique_ptr<CorvelloHost> host_;
    QPointer<SourceWindow> editor_;
};

} // namespace corvello
