#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <thread>

#include <cstdio>

#include <unistd.h>

namespace testenv {

// Another program that keeps swapping what a name leads to: a regular file one
// moment, a pipe the next, as fast as it can. A reader that looks at the name
// (its size, its kind) and then opens it by the name again is caught now and then
// with the pipe under the name when it opens it, and waits there for a writer;
// one that opens the name once and looks at the open file never is. The name is a
// link, put in place whole each time (a rename), so it always leads somewhere.
class NameSwapper {
public:
    NameSwapper(const QString& name, const QString& regular, const QString& pipe)
        : name_(QFile::encodeName(name)), regular_(QFile::encodeName(regular)), pipe_(QFile::encodeName(pipe))
    {
        put(regular_);
        swapper_ = std::thread([this] {
            while (!stop_.load()) {
                put(pipe_);
                put(regular_);
            }
        });
    }
    ~NameSwapper() { stop(); }
    NameSwapper(const NameSwapper&) = delete;
    NameSwapper& operator=(const NameSwapper&) = delete;

    // Stops swapping, the name left leading to the regular file.
    void stop()
    {
        stop_ = true;
        if (swapper_.joinable())
            swapper_.join();
    }

private:
    void put(const QByteArray& target)
    {
        const QByteArray spare = name_ + ".swap";
        ::unlink(spare.constData());
        if (::symlink(target.constData(), spare.constData()) == 0)
            (void)std::rename(spare.constData(), name_.constData());
    }

    QByteArray name_;
    QByteArray regular_;
    QByteArray pipe_;
    std::atomic<bool> stop_{false};
    std::thread swapper_;
};

} // namespace testenv
