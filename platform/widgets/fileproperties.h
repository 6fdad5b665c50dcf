#pragma once

#include <QString>

class QDBusConnection;
class QDialog;
class QWidget;

namespace platform {

enum class PropertiesShown { FileManager, OwnDialog, Nothing };

// The desktop's Properties sheet of a file or folder: the file manager's
// ShowItemProperties over the session bus where one answers, otherwise a small
// dialog of our own with the item's name, place, type, size, dates and rights.
// Neither blocks the caller. An empty path shows nothing.
PropertiesShown showFileProperties(QWidget* owner, const QString& path);
// The same over a given bus connection.
PropertiesShown showFileProperties(QWidget* owner, const QString& path, QDBusConnection bus);

// Only the file manager's sheet: false when no file manager answers.
[[nodiscard]] bool showFileManagerProperties(const QString& path, QDBusConnection bus);

// The fallback dialog alone (modeless, deleted when closed).
QDialog* showOwnPropertiesDialog(QWidget* owner, const QString& path);

} // namespace platform
