#pragma once

#include <QElapsedTimer>
#include <QTest>

// Lets events run until `done` holds or `timeoutMs` has passed; returns whether
// it holds. Tests never hang on a page that does not come; the limit is only
// that, a busy machine may take long to load one.
template <typename Condition>
bool waitFor(Condition done, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return done();
        QTest::qWait(20);
    }
    return true;
}
