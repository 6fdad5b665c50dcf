#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Numbered restore points of the pages loaded in this run: the bytes of each page
// as read, in <temp folder>/Undo<n>.html (n from 1, at most 100, restarting with
// every run), and the twenty menu items that list the newest of them.
class RestorePoints {
public:
    static constexpr int kItems = 20;
    static constexpr int kMaxFiles = 100;

    struct Item {
        QString caption;     // "Backup 7 [index.html]"
        QString tag;         // the page the item restores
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
    };

    explicit RestorePoints(QString tempFolder);

    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] bool ghostVisible() const { return ghostVisible_; }
    // Items 1 to 20.
    [[nodiscard]] const Item& item(int index) const { return items_[index - 1]; }
    [[nodiscard]] QString fileFor(int number) const;

    // A restore point of `bytes`, read from `pagePath`. A file that cannot be
    // written still gets its item (its restore then refuses).
    void add(const QByteArray& bytes, const QString& pagePath);

    // Lists the restore files 1 to 20 (of this or an earlier run) as items.
    void listGhost();

    // Writes the bytes of item `index` over its page. Nothing is written when the
    // restore file is gone or no longer holds the bytes of its restore point.
    [[nodiscard]] Restored restore(int index) const;

private:
    QString folder_;
    int count_ = 0;
    bool ghostVisible_ = true;
    QList<Item> items_;
};
