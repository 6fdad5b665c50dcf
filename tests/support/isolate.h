#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

namespace testenv {

// Points the suite root, the settings folders and the data folders at `home`,
// so no test reads or writes the user's real files.
inline void isolate(const QString& home)
{
    QDir(home).mkpath("root");
    QDir(home).mkpath("config");
    QDir(home).mkpath("data");
    qputenv("VELMORA_HOME", QDir(home).filePath("root").toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home).filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home).filePath("data").toUtf8());
    qputenv("HOME", home.toUtf8());
}

} // namespace testenv
