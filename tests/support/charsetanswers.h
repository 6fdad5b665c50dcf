#pragma once

// Answers the editors' question about the charset of a file they read by a guess, in
// place of the dialog, and keeps each question asked; afterwards a question fails the test.
#include "platform/widgets/charsetquestion.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace testenv {

inline void failOnCharsetQuestion()
{
    platform::CharsetQuestion::setHook([](const QString& question) -> std::optional<QByteArray> {
        ADD_FAILURE() << "unexpected charset question: " << question.toStdString();
        return std::nullopt;
    });
}

class CharsetAnswers {
public:
    // Answers in turn (nothing: Cancel); the last answer repeats.
    explicit CharsetAnswers(QList<std::optional<QByteArray>> answers) : answers_(std::move(answers))
    {
        platform::CharsetQuestion::setHook([this](const QString& question) {
            asked.append(question);
            return answers_.size() > 1 ? answers_.takeFirst() : answers_.value(0);
        });
    }
    ~CharsetAnswers() { failOnCharsetQuestion(); }
    CharsetAnswers(const CharsetAnswers&) = delete;
    CharsetAnswers& operator=(const CharsetAnswers&) = delete;

    QStringList asked;

private:
    QList<std::optional<QByteArray>> answers_;
};

} // namespace testenv
