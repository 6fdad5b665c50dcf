#pragma once

// What the files and the window of an editor must hold while generated sequences of
// the user's commands and other programs' changes run against it: the model half of
// the editors' stateful property tests. The test drives the real window; this keeps
// who put each word where, answers the window's questions as the step says (doing
// another program's change while a question is open when asked to), and says what
// is wrong after each step.
//
// Words are unique tokens. A file's own text is known by its marker ("Alpha one").
// Another program's change to a name no file has (one renamed away) puts a new file
// there.
// Typed words belong to the file the window showed when they were typed; other
// programs' words to the file they were written into. After every step:
//   - a file holds its own marker and no other file's (a copy the user named in a
//     Save As dialog, or a name another program freed by renaming its file, may hold
//     anything);
//   - a typed word is in no file but the one it was typed for (or such a copy);
//   - another program's word is still in its file, unless the user was asked about
//     that change and said to write over it;
//   - a typed word is still in the window or in a file, unless the user was asked
//     whether to keep the changes and said No;
//   - every write of the window's text came right after the decision about it, with
//     no question between (platform::noteTextWrite).
#include "platform/core/fileidentity.h"
#include "platform/core/textfile.h"
#include "platform/widgets/charsetquestion.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/overwritequestion.h"

#include <rapidcheck.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <utility>

namespace testenv {

// How the user answers the questions one step asks (the same question asked twice
// gets the same answer).
struct Answers {
    int keepChanges = 0; // "save the changes?": 0 Yes, 1 No, 2 Cancel
    bool overwrite = false; // another program changed or deleted the file: write anyway?
    bool charsetOk = false; // which charset the file is in: OK (as read) or Cancel
    bool utf8 = false;      // the file's charset cannot hold the text: save as UTF-8?
};

inline std::ostream& operator<<(std::ostream& out, const Answers& a)
{
    static const char* const keep[] = {"Yes", "No", "Cancel"};
    return out << "{keep changes " << keep[a.keepChanges] << ", overwrite " << (a.overwrite ? "Yes" : "No")
               << ", charset " << (a.charsetOk ? "OK" : "Cancel") << ", UTF-8 " << (a.utf8 ? "Yes" : "No") << "}";
}

inline rc::Gen<Answers> genAnswers()
{
    return rc::gen::build<Answers>(rc::gen::set(&Answers::keepChanges, rc::gen::inRange(0, 3)),
                                   rc::gen::set(&Answers::overwrite, rc::gen::arbitrary<bool>()),
                                   rc::gen::set(&Answers::charsetOk, rc::gen::arbitrary<bool>()),
                                   rc::gen::set(&Answers::utf8, rc::gen::arbitrary<bool>()));
}

// What another program does to the window's file.
enum class OtherChange { Append, Replace, Rename };

inline std::ostream& operator<<(std::ostream& out, OtherChange c)
{
    static const char* const names[] = {"appends", "replaces", "renames"};
    return out << names[int(c)];
}

class WritingModel {
public:
    // `keepChangesPrompt`: a part of the program's "save the changes?" question.
    WritingModel(QString keepChangesPrompt, QString lineEnd)
        : keepPrompt_(std::move(keepChangesPrompt)), lineEnd_(std::move(lineEnd))
    {
        platform::forgetTextWritesAroundTheDecision();
        platform::setMessageHook([this](const platform::MessageRequest& r) { return answer(r); });
        platform::CharsetQuestion::setHook([this](const QString&) -> std::optional<QByteArray> {
            asked_.append(QStringLiteral("charset"));
            otherChangeNow();
            if (answers_.charsetOk)
                return QByteArray("windows-1252");
            return std::nullopt;
        });
    }
    ~WritingModel()
    {
        platform::setMessageHook([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unexpected message box: " << r.title.toStdString() << ": " << r.text.toStdString();
            return platform::MsgAnswer::Cancel;
        });
        platform::CharsetQuestion::setHook([](const QString& question) -> std::optional<QByteArray> {
            ADD_FAILURE() << "unexpected charset question: " << question.toStdString();
            return std::nullopt;
        });
    }
    WritingModel(const WritingModel&) = delete;
    WritingModel& operator=(const WritingModel&) = delete;

    // A file of the run, holding its own text known by `marker`.
    void addFile(const QString& path, const QString& marker) { markers_[path] = marker; }
    // A file the user named in a Save As dialog.
    void addCopy(const QString& path) { copies_.insert(path); }

    // The answers to the questions of the next step.
    void answerWith(const Answers& a) { answers_ = a; }
    // Another program's change to `file`, made while the next question is open.
    void changeWhileAsked(OtherChange change, const QString& file) { pending_ = {change, file}; }

    // The file whose text the window shows now (empty: none).
    void windowShows(const QString& file) { shown_ = file; }
    [[nodiscard]] const QString& shown() const { return shown_; }

    // A word typed into the window.
    void typed(const QString& word) { typed_[word] = shown_; }

    // Another program's change to `file`, now.
    void otherChange(OtherChange change, const QString& file)
    {
        if (file.isEmpty())
            return;
        const QString word = QStringLiteral("other%1x").arg(++count_);
        if (!QFileInfo::exists(file)) {
            // The name is free (renamed away): another program puts a new file there,
            // its own work, as much as any file's.
            if (change == OtherChange::Rename)
                return;
            RC_ASSERT(platform::TextFile::writeBytes(platform::FileWriter::UsersName(file), (word + lineEnd_).toUtf8()));
            others_[file][word] = false;
            return;
        }
        switch (change) {
        case OtherChange::Append: {
            QFile f(file);
            RC_ASSERT(f.open(QIODevice::Append));
            f.write((word + lineEnd_).toUtf8());
            others_[file][word] = false;
            break;
        }
        case OtherChange::Replace: {
            const QString aside = file + QStringLiteral(".new");
            RC_ASSERT(platform::TextFile::writeBytes(platform::FileWriter::UsersName(aside), read(file) + (word + lineEnd_).toUtf8()));
            RC_ASSERT(std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(file).constData()) == 0);
            others_[file][word] = false;
            break;
        }
        case OtherChange::Rename: {
            const QString moved = file + QStringLiteral(".moved%1").arg(count_);
            RC_ASSERT(std::rename(QFile::encodeName(file).constData(), QFile::encodeName(moved).constData()) == 0);
            // The words stay in the file, which has another name now; the name is free,
            // and a text saved there goes over no one's file.
            others_[moved] = std::exchange(others_[file], {});
            copies_.insert(moved);
            copies_.insert(file);
            break;
        }
        }
    }

    // Fails the sequence when a file or the window (whose text is `windowText`) holds
    // what it must not, or lacks what it must.
    void check(const QString& windowText)
    {
        // Every write of the window's text came right after the one decision about it.
        if (const QStringList around = platform::textWritesAroundTheDecision(); !around.isEmpty())
            RC_FAIL(("the window's text went to " + around.join(QStringLiteral(", "))
                     + " without the decision before the write (or with a question asked after it)")
                        .toStdString());
        std::set<QString> files;
        for (const auto& [file, marker] : markers_)
            files.insert(file);
        files.insert(copies_.begin(), copies_.end());
        std::map<QString, QByteArray> onDisk;
        for (const QString& file : files)
            if (QFileInfo::exists(file))
                onDisk[file] = read(file);
        for (const auto& [file, bytes] : onDisk) {
            const QString text = QString::fromUtf8(bytes);
            const QString name = QFileInfo(file).fileName();
            if (copies_.count(file) == 0) {
                // A file the window may have read in its own charset: its marker is ASCII.
                if (!text.contains(markers_[file]))
                    RC_FAIL((name + QStringLiteral(" lost its own text (\"") + markers_[file]
                             + QStringLiteral("\"): another text was written over it:\n") + text)
                                .toStdString());
                for (const auto& [other, marker] : markers_)
                    if (other != file && text.contains(marker))
                        RC_FAIL((name + QStringLiteral(" holds the text of ") + QFileInfo(other).fileName()
                                 + QStringLiteral(":\n") + text)
                                    .toStdString());
                for (const auto& [word, from] : typed_)
                    if (from != file && text.contains(word))
                        RC_FAIL((name + QStringLiteral(" holds ") + word + QStringLiteral(", typed into ")
                                 + (from.isEmpty() ? QStringLiteral("a new text") : QFileInfo(from).fileName())
                                 + QStringLiteral(":\n") + text)
                                    .toStdString());
            }
            if (const auto it = others_.find(file); it != others_.end())
                for (const auto& [word, agreed] : it->second)
                    if (!agreed && !text.contains(word))
                        RC_FAIL((name + QStringLiteral(" lost ") + word
                                 + QStringLiteral(", another program's change, unasked:\n") + text)
                                    .toStdString());
        }
        for (auto it = typed_.begin(); it != typed_.end();) {
            bool kept = windowText.contains(it->first);
            for (const auto& [file, bytes] : onDisk)
                kept = kept || bytes.contains(it->first.toUtf8());
            if (!kept && dropped_.count(it->first) == 0)
                RC_FAIL(("the window dropped " + it->first + " unasked").toStdString());
            ++it;
        }
    }

    // The user put another text in the window on purpose (an older one back): the words
    // it lacks, kept so far (check first), are the user's to let go.
    void letGoAllBut(const QString& windowText)
    {
        for (const auto& [word, from] : typed_)
            if (!windowText.contains(word))
                dropped_.insert(word);
    }

    // Every question asked so far, as it was asked.
    [[nodiscard]] const QStringList& asked() const { return asked_; }

private:
    platform::MsgAnswer answer(const platform::MessageRequest& r)
    {
        asked_.append(r.text);
        using platform::MsgAnswer;
        MsgAnswer given = MsgAnswer::Ok;
        if (r.text.contains(QStringLiteral("by another program"))) {
            given = answers_.overwrite ? MsgAnswer::Yes : MsgAnswer::No;
            // Written over with the user's word: the changes the user was told of.
            if (answers_.overwrite)
                for (auto& [file, words] : others_)
                    if (r.text.contains(QDir::toNativeSeparators(file) + QLatin1Char(' ')))
                        for (auto& [word, agreed] : words)
                            agreed = true;
        } else if (r.text.contains(keepPrompt_)) {
            static const MsgAnswer keep[] = {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
            given = keep[answers_.keepChanges];
            if (given == MsgAnswer::No)
                for (const auto& [word, from] : typed_)
                    dropped_.insert(word);
        } else if (r.text.contains(QStringLiteral("UTF-8"))) {
            given = answers_.utf8 ? MsgAnswer::Yes : MsgAnswer::No;
        } else if (r.buttons == platform::MsgButtons::YesNo) {
            given = MsgAnswer::No;
        } else if (r.buttons == platform::MsgButtons::YesNoCancel || r.buttons == platform::MsgButtons::OkCancel) {
            given = MsgAnswer::Cancel;
        }
        otherChangeNow();
        return given;
    }

    void otherChangeNow()
    {
        if (pending_) {
            const auto [change, file] = *std::exchange(pending_, std::nullopt);
            otherChange(change, file);
        }
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString keepPrompt_;
    QString lineEnd_;
    Answers answers_;
    std::optional<std::pair<OtherChange, QString>> pending_;
    std::map<QString, QString> markers_;
    std::set<QString> copies_;
    QString shown_;
    std::map<QString, QString> typed_;                  // typed word: the file the window showed
    std::set<QString> dropped_;                         // typed words the user let go
    std::map<QString, std::map<QString, bool>> others_; // per file: another program's word, written over with leave
    QStringList asked_;
    int count_ = 0;
};

} // namespace testenv
