#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace hexview {
class HexFile;
}

// What the find and replace dialogs remember between their uses.
struct SearchMemory {
    QString RepeatPattern;
    int RepeatKind = 0;
    int RepeatDirection = 0;
    bool RepeatSearch = false;
    qint64 LastHitFindHex = 0;
    qint64 LastHitFindTxt = 0;
    qint64 LastHitReplaceHex = 0;
    qint64 LastHitReplaceTxt = 0;
};

// What the find and replace dialogs need of the editor window that opens them:
// its search engine over the working copy, the memory of the last hits and the
// grid to redraw. The editor window implements it and includes the dialogs; the
// dialogs include only this.
class FindHost {
public:
    virtual ~FindHost() = default;

    // The editor window: the dialogs' parent.
    [[nodiscard]] virtual QWidget* dialogParent() = 0;
    [[nodiscard]] virtual hexview::HexFile& workingCopy() = 0;
    [[nodiscard]] virtual SearchMemory& search() = 0;
    virtual void FillGrid() = 0;
    virtual qint64 FindDown(const QString& pattern, int kind) = 0;
    virtual qint64 FindUp(const QString& pattern, int kind) = 0;
    virtual void ReplaceBytes(const QString& replacement, qint64 position) = 0;
    virtual qint64 ReplaceAll(const QString& pattern, const QString& replacement, int kind) = 0;
};
