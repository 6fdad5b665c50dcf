#pragma once

// The HTML documentation of an installed Debian package, built by Sphinx, as
// a user opens it in place: its scripts are links into /usr/share/javascript,
// outside the page's folder, and its search keeps the words searched in the
// page's local storage before it shows what it found. (scripts/packages.txt
// installs the package.)

#include "tests/support/pagescript.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace testenv::SphinxDoc {

inline QString folder()
{
    return QStringLiteral("/usr/share/doc/python-pylibsrtp-doc/html");
}

// The search page, as a path to open.
inline QString searchPage()
{
    return folder() + QStringLiteral("/search.html");
}

// Whether the documentation is there, its scripts links out of its folder.
inline bool installed()
{
    return QFileInfo(searchPage()).isFile() &&
           QFileInfo(folder() + QStringLiteral("/_static/searchtools.js")).isSymLink();
}

// The search page asked for a word that only another of its pages holds (the
// licence's "redistribution").
inline QUrl searchUrl()
{
    QUrl url = QUrl::fromLocalFile(searchPage());
    url.setQuery(QStringLiteral("q=redistribution"));
    return url;
}

// The page the search must find.
inline QString foundPage()
{
    return QStringLiteral("license.html");
}

// Waits for the search page shown in `page` to list what it found, and gives
// the addresses of its results as the page names them; empty when it never
// listed any (its scripts did not run, or it stayed at "Preparing search...").
inline QStringList results(QWebEnginePage& page, int waitMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    do {
        const auto found = runPageScript(
            &page,
            QStringLiteral("Array.from(document.querySelectorAll('#search-results ul.search li a'),"
                           " (a) => a.getAttribute('href')).join('\\n')"),
            QWebEngineScript::ApplicationWorld, 5000);
        if (found && !found->toString().isEmpty())
            return found->toString().split(QLatin1Char('\n'));
        QTest::qWait(50);
    } while (timer.elapsed() < waitMs);
    return {};
}

} // namespace testenv::SphinxDoc
