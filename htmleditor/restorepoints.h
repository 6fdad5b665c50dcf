#pragma once

#include "htmleditor/pagefile.h"
#include "platform/core/filewriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>


// Numbered restore points of the pages loaded in this run: the bytes of each page
// as read, in <temp folder>/Undo<n>.html (n from 1, at most 100, restarting with
// every run), and the twenty menu items that list the newest of them. Programs
// running at the same time share the temp folder: each holds a block of 100
// numbers no other running one uses (the first 1 to 100), claimed by a lock
// file beside the restore files and held while it runs.
class RestorePoints {
public:
    static constexpr int kItems = 20;
    static constexpr int kMaxFiles = 100;

    struct Item {
        QString caption;     // "Backup 7 [index.html]"
        QString tag;         // the page the item restores
        // Its name as a writer takes it: the user's page, or one of the editor's own
        // (its swap page, a restore file listed as a page of its own).
        PageFile::PageName page{platform::FileWriter::UsersName(QString())};
        QString restoreFile; // the file it restores from
        // The bytes' checksum when the point was made; none for items listed
        // from an earlier run, whose files are taken as they are.
        std::optional<QByteArray> checksum;
        bool visible = false;
    };

    struct Restored {
        bool ok = false;
        QString pagePath; // the page written, to be shown again
        QString error;    // why nothing was written
        bool declined = false; // `mayWrite` said no: nothing written, nothing to report
    };

    explicit RestorePoints(QString tempFolder);
    ~RestorePoints();
    RestorePoints(const RestorePoints&) = delete;
    RestorePoints& operator=(const RestorePoints&) = delete;

    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] bool ghostVisible() const { return ghostVisible_; }
    // Items 1 to 20.
    [[nodiscard]] const Item& item(int index) const { return items_[index - 1]; }
    // The restore file of this run's point `number` (1 to 100).
    [[nodiscard]] QString fileFor(int number) const;

    // A restore point of `bytes`, read from `page`, written under a name of the
    // editor's own (never through a link planted there, nor into a Temp folder that
    // is a link). A point whose file could not be written is no restore point: it
    // gets no item, the numbering stays where it was, and the result says why.
    // Restoring it writes `page` as its kind of name is written: a page of the
    // editor's own (its swap page) is never written through a link put there since.
    [[nodiscard]] platform::WriteResult add(const QByteArray& bytes, const PageFile::PageName& page);

    // Lists the restore files 1 to 20 (of this or an earlier run) as items.
    void listGhost();

    // Writes the bytes of item `index` over its page. Nothing is written when the
    // restore file is gone or no longer holds the bytes of its restore point.
    // `mayWrite`, when given, is asked with the page's path just before the page is
    // written (the restore point is sound by then); false writes nothing. An item
    // "Ghost" listed restores its file onto itself: that name is the editor's own, so a
    // link or another file put there is left as it is and the restore refused. So is
    // a page of the editor's own restored.
    [[nodiscard]] Restored restore(int index, const std::function<bool(const QString&)>& mayWrite = {}) const;
    // The same for an item taken earlier: later points may have moved the items along
    // since, and it is still put back from its own restore file, if that holds its bytes.
    [[nodiscard]] Restored restore(const Item& chosen, const std::function<bool(const QString&)>& mayWrite = {}) const;

private:
    // Claims the first block of numbers no running program holds; once.
    void claimBlock();

    QString folder_;
    std::unique_ptr<platform::FileWriter::Lock> blockLock_;
    bool claimed_ = false;
    int offset_ = 0; // the block's first number less one
    int count_ = 0;
    bool ghostVisible_ = true;
    QList<Item> items_;
};
