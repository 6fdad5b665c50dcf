#pragma once

// The picture editor's holder and file dialogs as the window tests give them: the
// host records what the window hands it, the dialogs answer from a queue.

#include "picture/picturedialogs.h"
#include "picture/picturehost.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QStringList>

namespace picture {

class FakeHost : public PictureHost {
public:
    QString programTitle() const override { return QStringLiteral("Velmora"); }
    ActiveChild activeChild() const override { return active; }
    void pasteIntoDocument(const QImage& picture) override { pasted.append(picture); }
    void embedIntoDocument(const QString& path, const QImage&) override { embedded.append(path); }
    void setBackground(const QImage& picture) override { background = picture; }
    void openBrowserWindow(const QString& address, const QString& caption) override
    {
        browsers.append({address, caption});
    }
    void popupPlugs(const QPoint&) override {}
    void popupHelp(const QPoint&) override {}
    void editorClosed() override { ++closed; }

    ActiveChild active = ActiveChild::None;
    QList<QImage> pasted;
    QStringList embedded;
    QImage background;
    QList<QPair<QString, QString>> browsers;
    int closed = 0;
};

// Answers the file dialogs with a queued path and filter index, and records what
// they were asked.
class FakeDialogs : public PictureDialogs {
public:
    bool openFile(QWidget*, FileDialogSettings& settings) override { return answer(settings); }
    bool saveFile(QWidget*, FileDialogSettings& settings) override { return answer(settings); }
    bool chooseColour(QWidget*, QColor& colour) override
    {
        colour = Qt::red;
        return true;
    }
    bool chooseFont(QWidget*, QFont&, QColor&) override { return false; }

    QList<FileDialogSettings> asked;
    QList<QPair<QString, int>> answers; // empty path: cancel

private:
    bool answer(FileDialogSettings& settings)
    {
        asked.append(settings);
        if (answers.isEmpty() || answers.first().first.isEmpty()) {
            if (!answers.isEmpty())
                answers.removeFirst();
            return false;
        }
        const auto a = answers.takeFirst();
        settings.fileName = a.first;
        if (a.second > 0)
            settings.filterIndex = a.second;
        return true;
    }
};

} // namespace picture
