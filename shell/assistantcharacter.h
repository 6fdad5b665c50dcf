#pragma once

#include <QColor>
#include <QHash>
#include <QString>

#include <optional>

namespace shell {

// A pose of the assistant character: where its arms are, its face, and a sign
// drawn beside it. Animations are poses held for a while.
struct AssistantPose {
    enum class Arms { Rest, BothUp, PointRight, Wave, ChinHand, HeadScratch, Book, Pen, Staff, Bow };
    enum class Face { Calm, Smile, Frown, Surprise };

    Arms arms = Arms::Rest;
    Face face = Face::Calm;
    QString sign;        // a short text beside the head ("?", "!"), may be empty
    int durationMs = 1600;
};

// The character file (Help/Help.dat): an INI text naming the character, its
// colours and its animations.
//
//   [Character]
//   Name=Merlin
//   Robe=#2f4fa8
//   [Animations]
//   Announce=BothUp, Smile, !, 1800
//
// An animation line lists the arms, then optionally the face, the sign and the
// time in milliseconds. Animation names are matched without regard to case.
struct AssistantCharacter {
    QString name;
    QColor robe = QColor(0x2f, 0x4f, 0xa8);
    QColor hat = QColor(0x2a, 0x3f, 0x8f);
    QColor trim = QColor(0xff, 0xd5, 0x4f);
    QColor beard = QColor(0xf2, 0xf2, 0xf2);
    QHash<QString, AssistantPose> animations; // lower-case name -> pose

    // The pose of an animation, or nothing when the character has none of that name.
    [[nodiscard]] std::optional<AssistantPose> animation(const QString& name) const;

    // Reads the character `id` from the file; nothing when the file cannot be read
    // or holds another character. `error` then says why.
    [[nodiscard]] static std::optional<AssistantCharacter> load(const QString& id, const QString& path,
                                                               QString* error = nullptr);
    [[nodiscard]] static std::optional<AssistantCharacter> parse(const QString& id, const QString& text,
                                                                QString* error = nullptr);
};

} // namespace shell
