/*
 * Encodes the whole text in memory before handing the bytes to the file writer, in one call.
 */
#include "codeview/sourceeditorhost.h"

#include <QCoreApplication>

namespace codeview {

bool SourceEditorHost::writePlainTextAs(const QString& path, const QString& text, platform::TextEncoding encoding,
                                        QString* error)
{
    const std::optional<QByteArray> bytes = platform::TextFile::encodeAs(text, encoding);
    // Returning here, before writeBytes, leaves an existing file at `path` untouched; `error` may
    // be null.
    if (!bytes) {
        if (error)
            *error = QCoreApplication::translate("SourceEditorHost",
                                                 "The text holds characters that the file's encoding cannot hold.");
        return false;
    }
    return platform::TextFile::writeBytes(path, *bytes, error);
}

} // namespace codeview
