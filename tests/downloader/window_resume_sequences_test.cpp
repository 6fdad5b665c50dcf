// Generated sequences of a user's actions in the real download window (Download with
// Overwrite or Resume, Pause, Resume, Retry, Stop, closing and opening windows, a
// linked spelling of the folder) against HTTP and FTP servers on 127.0.0.1 whose
// behaviour is generated too (which validators they name, whether they honour
// If-Range, lengths and ranges stated or "*", cuts at any byte, refusals, a file
// replaced between requests, or while a Retry prompt is up). The model is the server's
// current file; whenever a window says "Download Completed", the target must be that file
// byte for byte (cmp). A download paused, stopped or closed before, during or after its
// reply leaves the user's earlier file as it was (Overwrite) or whole (Resume), and a
// second window is refused a file another window's download holds, until that one lets go.

#include "downloader/frmmain.h"

#include "tests/downloader/peers.h"
#include "tests/support/property.h"
#include "tests/support/testenv.h"

#include "platform/widgets/messagebox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

using downloader::frmMain;

namespace resumeseq {

// How the HTTP server names its file and answers ranges; FTP always tells size and time.
struct Style {
    int tag = 1;            // in whole replies: 0 no ETag, 1 a strong one, 2 a weak one
    bool date = true;       // Last-Modified in whole replies
    bool partTag = true;    // the ETag (when named) in parts too
    bool partDate = true;   // Last-Modified (when named) in parts too
    bool honourIfRange = true;
    bool partLength = true; // Content-Length in parts
    bool totalStar = false; // "bytes a-b/*" in parts
};

// How the server answers the next request for the file.
struct Plan {
    enum Kind { Serve, Hold, Cut, Refuse, RefuseResume, Trickle } kind = Serve;
    int permille = 0; // Cut, Trickle: where in the bytes it sends (Trickle then waits, for a Pause part way)
    bool other = false; // Refuse: HTTP 403 / FTP 550 instead of 503 / 425
};

struct Action {
    enum Kind { Download, Pause, Resume, Stop, Reopen, AnotherWindow, Replace, SetStyle, Queue, PlantPart, SecondWindow } kind = Download;
    bool overwrite = true;  // Download: the answer to "file exists"
    bool viaLink = false;   // Download: the folder spelled through a link to it
    int retries = 0;        // prompts after a lost connection answered Retry during this action
    bool wholeAgain = true; // "Download the whole file again?" answered Yes
    // Download: the user pauses while the server holds its reply (1) or part way (2); the server
    // may replace its file or change its style meanwhile; then the user resumes in this
    // window (1), or closes it and resumes the file from a new one by File Exists › Resume (2),
    // naming the folder the other way (through the link or not) there (3).
    int pauseAt = 0;
    // Download: how the user interrupts at pauseAt (3: once every byte sent has arrived,
    // the reply not yet ended): 0 Pause, 1 Stop, 2 closing the window (and opening a new
    // one). After a Stop or a close, `then` (1 to 3) downloads again by File Exists › Resume.
    int interrupt = 0;
    // Download, Resume: at the first Retry prompt the server's file is replaced (changed at
    // `at`, `delta` bytes more) before the user answers.
    bool replaceAtPrompt = false;
    // SecondWindow: after it (refused or not), the earlier window's download is stopped (1)
    // or its window closed (2), and this window asks again (`then` 0: nothing).
    bool replaceMeanwhile = false;
    bool restyleMeanwhile = false;
    int then = 0;
    Plan thenPlan;
    int at = 0;             // Replace: where the changed bytes start; PlantPart: its length (per mille)
    int delta = 0;          // Replace: bytes added (or taken off) at the end
    Style style;
    Plan plan;              // Download, Resume, Queue: how the server answers the first request
};

void showPlan(const Plan& p, std::ostream& os)
{
    static const char* names[] = {"Serve", "Hold", "Cut", "Refuse", "RefuseResume", "SendPartAndWait"};
    os << names[p.kind];
    if (p.kind == Plan::Cut || p.kind == Plan::Trickle)
        os << " at " << p.permille << "/1000";
    if (p.kind == Plan::Refuse)
        os << (p.other ? " 403/550" : " 503/425");
}

void showValue(const Style& s, std::ostream& os)
{
    os << "(ETag " << (s.tag == 0 ? "none" : s.tag == 1 ? "strong" : "weak") << ", date " << s.date << ", in parts: tag "
       << s.partTag << " date " << s.partDate << " length " << s.partLength << " total " << (s.totalStar ? "*" : "n")
       << ", If-Range " << (s.honourIfRange ? "honoured" : "ignored") << ")";
}

void showValue(const Action& a, std::ostream& os)
{
    switch (a.kind) {
    case Action::Download:
        os << "Download(" << (a.overwrite ? "Overwrite" : "Resume") << (a.viaLink ? ", via linkdir" : ", realdir")
           << ", server: ";
        showPlan(a.plan, os);
        os << ", retries " << a.retries << (a.wholeAgain ? ", whole again: yes" : ", whole again: no");
        if (a.replaceAtPrompt)
            os << ", ServerReplacesFile(change at " << a.at << "/1000, length " << (a.delta >= 0 ? "+" : "") << a.delta
               << ") at the first Retry prompt";
        os << ")";
        if (a.pauseAt > 0 && a.interrupt > 0) {
            os << (a.interrupt == 1 ? ", Stop " : ", CloseAndReopen ")
               << (a.pauseAt == 1 ? "before the reply" : a.pauseAt == 2 ? "part way" : "after the last byte");
            if (a.replaceMeanwhile)
                os << ", ServerReplacesFile(change at " << a.at << "/1000, length " << (a.delta >= 0 ? "+" : "") << a.delta
                   << ")";
            if (a.then > 0) {
                os << ", Download(Resume" << (a.then == 3 ? ", the folder spelled the other way" : "") << ", server: ";
                showPlan(a.thenPlan, os);
                os << ")";
            }
        } else if (a.pauseAt > 0) {
            os << ", Pause " << (a.pauseAt == 1 ? "before the reply" : a.pauseAt == 2 ? "part way" : "after the last byte");
            if (a.replaceMeanwhile)
                os << ", ServerReplacesFile(change at " << a.at << "/1000, length " << (a.delta >= 0 ? "+" : "") << a.delta
                   << ")";
            if (a.restyleMeanwhile) {
                os << ", ServerStyle";
                showValue(a.style, os);
            }
            if (a.then > 0) {
                os << (a.then == 1   ? ", Resume(server: "
                       : a.then == 2 ? ", CloseAndReopen, Download(Resume, server: "
                                     : ", CloseAndReopen, Download(Resume, the folder spelled the other way, server: ");
                showPlan(a.thenPlan, os);
                os << ")";
            }
        }
        return;
    case Action::Pause:
        os << "Pause";
        return;
    case Action::Resume:
        os << "Resume(server: ";
        showPlan(a.plan, os);
        os << ", retries " << a.retries;
        if (a.replaceAtPrompt)
            os << ", ServerReplacesFile(change at " << a.at << "/1000, length " << (a.delta >= 0 ? "+" : "") << a.delta
               << ") at the first Retry prompt";
        os << ")";
        return;
    case Action::SecondWindow:
        os << "SecondWindow(Download(" << (a.overwrite ? "Overwrite" : "Resume") << (a.viaLink ? ", via linkdir" : ", realdir")
           << ", server: ";
        showPlan(a.plan, os);
        os << ")";
        if (a.then > 0)
            os << (a.then == 1 ? ", Stop in the earlier window" : ", the earlier window closed") << ", Download again";
        os << ")";
        return;
    case Action::Stop:
        os << "Stop";
        return;
    case Action::Reopen:
        os << "CloseAndReopen";
        return;
    case Action::AnotherWindow:
        os << "AnotherWindow";
        return;
    case Action::Replace:
        os << "ServerReplacesFile(change at " << a.at << "/1000, length " << (a.delta >= 0 ? "+" : "") << a.delta << ")";
        return;
    case Action::SetStyle:
        os << "ServerStyle";
        showValue(a.style, os);
        return;
    case Action::Queue:
        os << "ServerThen(";
        showPlan(a.plan, os);
        os << ")";
        return;
    case Action::PlantPart:
        os << "AnotherProgramLeavesPart(" << a.at << "/1000 of the server's file)";
        if (a.replaceMeanwhile)
            os << ", ServerReplacesFile(change at " << a.delta << "/1000, length +0)";
        return;
    }
}

rc::Gen<Style> aStyle()
{
    return rc::gen::map(rc::gen::container<std::vector<int>>(7, rc::gen::inRange(0, 6)), [](const std::vector<int>& v) {
        Style s;
        s.tag = v[0] % 3;
        s.date = v[1] % 2 == 0;
        if (s.tag == 0 && !s.date)
            s.date = true; // every version of the file is named by something in its whole replies
        s.partTag = v[2] % 2 == 0;
        s.partDate = v[3] % 2 == 0;
        s.honourIfRange = v[4] % 2 == 0;
        s.partLength = v[5] % 2 == 0;
        s.totalStar = v[6] % 3 == 0;
        return s;
    });
}

// A server naming both validators in whole replies, dropping one of them in its parts and
// sending parts whatever If-Range says: only the validator left out tells the versions apart.
rc::Gen<Style> aForgetfulStyle()
{
    return rc::gen::map(rc::gen::tuple(rc::gen::inRange(0, 4), rc::gen::arbitrary<bool>(), rc::gen::arbitrary<bool>()),
                        [](const std::tuple<int, bool, bool>& t) {
                            Style s;
                            s.tag = std::get<0>(t) != 0 ? 1 : 2; // mostly a strong tag, which a range rests on
                            s.date = true;
                            s.partTag = std::get<1>(t);
                            s.partDate = !std::get<1>(t);
                            s.honourIfRange = false;
                            s.partLength = std::get<2>(t);
                            return s;
                        });
}

// A server whose parts end at a stated last byte of an unknown total ("bytes a-b/*") and
// state no length of their own: only the range tells where a part cut short should have ended.
rc::Gen<Style> anUnknownTotalStyle()
{
    return rc::gen::map(aStyle(), [](Style s) {
        s.totalStar = true;
        s.partLength = false;
        return s;
    });
}

// The style a server starts with, or takes on meanwhile: any, or often a forgetful one or
// one of parts of unknown total.
rc::Gen<Style> aFirstStyle()
{
    return rc::gen::weightedOneOf<Style>({{2, aStyle()}, {2, aForgetfulStyle()}, {1, anUnknownTotalStyle()}});
}


// Served in full, held (for a Pause before the reply), cut, refused, or a resume refused.
rc::Gen<Plan> aPlan()
{
    return rc::gen::map(rc::gen::tuple(rc::gen::inRange(0, 12), rc::gen::inRange(0, 1000), rc::gen::arbitrary<bool>()),
                        [](const std::tuple<int, int, bool>& t) {
                            static const Plan::Kind kinds[] = {Plan::Serve, Plan::Serve, Plan::Serve, Plan::Hold, Plan::Hold,
                                                               Plan::Cut, Plan::Cut, Plan::Refuse, Plan::Refuse,
                                                               Plan::RefuseResume, Plan::Trickle, Plan::Trickle};
                            Plan p;
                            p.kind = kinds[std::get<0>(t)];
                            p.permille = std::get<1>(t);
                            p.other = std::get<2>(t);
                            return p;
                        });
}

// How the server answers the request that resumes a paused download: often cut short.
rc::Gen<Plan> aResumingPlan()
{
    return rc::gen::weightedOneOf<Plan>({{3, aPlan()}, {1, rc::gen::map(rc::gen::inRange(0, 1000), [](int permille) {
                                                          Plan p;
                                                          p.kind = Plan::Cut;
                                                          p.permille = permille;
                                                          return p;
                                                      })}});
}

rc::Gen<Action> anAction()
{
    using rc::gen::arbitrary;
    using rc::gen::inRange;
    auto download = rc::gen::map(rc::gen::tuple(arbitrary<bool>(), inRange(0, 4), inRange(0, 3), arbitrary<bool>(), aPlan(),
                                                inRange(0, 4), inRange(0, 1000)),
                                 [](const std::tuple<bool, int, int, bool, Plan, int, int>& t) {
                                     Action a;
                                     a.kind = Action::Download;
                                     a.overwrite = std::get<0>(t);
                                     a.viaLink = std::get<1>(t) == 0;
                                     a.retries = std::get<2>(t);
                                     a.wholeAgain = std::get<3>(t);
                                     a.plan = std::get<4>(t);
                                     a.replaceAtPrompt = std::get<5>(t) == 0;
                                     a.at = std::get<6>(t) / 5;
                                     return a;
                                 });
    // A download paused before the reply (nothing of it is in the file yet, whatever the
    // file held before) or part way, the server's file or its style (or both) changed
    // meanwhile, then resumed here or from a new window. Or stopped there, or its window
    // closed, then downloaded again by File Exists › Resume (or not).
    auto paused = rc::gen::map(
        rc::gen::tuple(download, inRange(1, 4), inRange(0, 5), inRange(0, 1000), inRange(0, 7), aFirstStyle(), inRange(0, 4),
                       aResumingPlan(), inRange(0, 4)),
        [](const std::tuple<Action, int, int, int, int, Style, int, Plan, int>& t) {
            static const int deltas[] = {0, 0, 0, 0, 9000, -9000, 3000};
            Action a = std::get<0>(t);
            a.pauseAt = std::get<1>(t);
            a.interrupt = std::get<8>(t) < 2 ? 0 : std::get<8>(t) - 1;
            a.plan.kind = a.pauseAt == 1 ? Plan::Hold : Plan::Trickle;
            if (a.pauseAt == 3)
                a.plan.permille = 1000;
            // 0: neither; 1: the file replaced; 2: both; 3, 4: the style alone.
            a.replaceMeanwhile = std::get<2>(t) == 1 || std::get<2>(t) == 2;
            a.restyleMeanwhile = std::get<2>(t) >= 2;
            a.at = std::get<3>(t) / (std::get<2>(t) == 2 ? 1 : 5);
            a.delta = deltas[std::get<4>(t)];
            a.style = std::get<5>(t);
            a.then = std::get<6>(t) == 0 && a.interrupt == 0 ? 1 : std::get<6>(t);
            a.thenPlan = std::get<7>(t);
            return a;
        });
    // Overwrite chosen, then stopped or its window closed before the reply, part way or after
    // the last byte, the server's file often replaced meanwhile, then File Exists › Resume.
    auto overwriteGivenUp = rc::gen::map(rc::gen::tuple(paused, inRange(1, 3), inRange(1, 4)),
                                         [](const std::tuple<Action, int, int>& t) {
                                             Action a = std::get<0>(t);
                                             a.overwrite = true;
                                             a.interrupt = std::get<1>(t);
                                             a.then = std::get<2>(t);
                                             return a;
                                         });
    // Paused part way, the server taking on parts of unknown total meanwhile (or having them
    // already, or keeping its style), its file replaced meanwhile or not, then resumed here or
    // from a new window.
    auto pausedPartWay = rc::gen::map(rc::gen::tuple(paused, anUnknownTotalStyle(), inRange(0, 3), arbitrary<bool>()),
                                      [](const std::tuple<Action, Style, int, bool>& t) {
                                          Action a = std::get<0>(t);
                                          a.pauseAt = 2;
                                          a.interrupt = 0;
                                          if (a.then == 0)
                                              a.then = 1;
                                          a.restyleMeanwhile = std::get<2>(t) == 0;
                                          if (a.restyleMeanwhile)
                                              a.style = std::get<1>(t);
                                          a.replaceMeanwhile = std::get<3>(t);
                                          a.delta = 0;
                                          a.at = a.at / 5;
                                          return a;
                                      });
    // Another window downloads into the same file, under either spelling: refused while an
    // earlier window's download holds it; then the earlier one stopped or closed, and asked again.
    auto second = rc::gen::map(rc::gen::tuple(arbitrary<bool>(), arbitrary<bool>(), aPlan(), inRange(0, 3)),
                               [](const std::tuple<bool, bool, Plan, int>& t) {
                                   Action a;
                                   a.kind = Action::SecondWindow;
                                   a.overwrite = std::get<0>(t);
                                   a.viaLink = std::get<1>(t);
                                   a.plan = std::get<2>(t);
                                   a.then = std::get<3>(t);
                                   return a;
                               });
    auto forgetful = rc::gen::map(aForgetfulStyle(), [](const Style& st) {
        Action a;
        a.kind = Action::SetStyle;
        a.style = st;
        return a;
    });
    auto plant = rc::gen::map(inRange(1, 1000), [](int at) {
        Action a;
        a.kind = Action::PlantPart;
        a.at = at;
        return a;
    });
    // A file of another program's of an older version (a part of it, or the whole of it): the
    // server's file replaced by one of the same length, changed early, once it was left.
    auto plantOlder = rc::gen::map(rc::gen::tuple(inRange(1, 1001), inRange(0, 200)), [](const std::tuple<int, int>& t) {
        Action a;
        a.kind = Action::PlantPart;
        a.at = std::get<0>(t);
        a.replaceMeanwhile = true;
        a.delta = std::get<1>(t); // where the server's next version differs, per mille
        return a;
    });
    auto simple = [](Action::Kind kind) {
        Action a;
        a.kind = kind;
        return rc::gen::just(a);
    };
    auto resume = rc::gen::map(rc::gen::tuple(inRange(0, 3), aPlan(), inRange(0, 4), inRange(0, 1000)),
                               [](const std::tuple<int, Plan, int, int>& t) {
                                   Action a;
                                   a.kind = Action::Resume;
                                   a.retries = std::get<0>(t);
                                   a.plan = std::get<1>(t);
                                   a.replaceAtPrompt = std::get<2>(t) == 0;
                                   a.at = std::get<3>(t) / 5;
                                   return a;
                               });
    // Mostly a file of the same length, often changed early, inside any part kept of the
    // one before: only what the server says of it tells it apart.
    auto replace = rc::gen::map(rc::gen::tuple(inRange(0, 1000), inRange(0, 7), arbitrary<bool>()),
                                [](const std::tuple<int, int, bool>& t) {
                                    static const int deltas[] = {0, 0, 0, 0, 9000, -9000, 3000};
                                    Action a;
                                    a.kind = Action::Replace;
                                    a.at = std::get<2>(t) ? std::get<0>(t) / 5 : std::get<0>(t);
                                    a.delta = deltas[std::get<1>(t)];
                                    return a;
                                });
    auto style = rc::gen::map(aStyle(), [](const Style& s) {
        Action a;
        a.kind = Action::SetStyle;
        a.style = s;
        return a;
    });
    auto queue = rc::gen::map(aPlan(), [](const Plan& p) {
        Action a;
        a.kind = Action::Queue;
        a.plan = p;
        return a;
    });
    return rc::gen::weightedOneOf<Action>({{6, download},
                                           {4, simple(Action::Pause)},
                                           {3, resume},
                                           {1, simple(Action::Stop)},
                                           {1, simple(Action::Reopen)},
                                           {1, simple(Action::AnotherWindow)},
                                           {3, replace},
                                           {2, style},
                                           {6, paused},
                                           {2, overwriteGivenUp},
                                           {2, pausedPartWay},
                                           {2, forgetful},
                                           {1, queue},
                                           {2, plant},
                                           {3, plantOlder},
                                           {3, second}});
}

// The server's file and what the target holds of it, as far as the servers see.
struct World {
    QByteArray file;
    int version = 1;
    Style style;
    QList<Plan> plans;
    bool holding = false;      // a request is being held unanswered
    qint64 sentUpTo = -1;      // a held reply's last byte sent, as a position in the file (-1: none)
    qint64 sentBody = 0;       // how many of the file's bytes the held reply sent
    int targetVersion = 0;     // the version the target's bytes were begun from (0: none)
    bool recordHeld = false;   // a server answered for the target's bytes naming their version: a download into it, or a resume of it
    qsizetype lengthHeld = -1; // a server answered a resume of the target's bytes naming only this length of the file
    bool unknowable = false;   // the user resumed a part of an older version with nothing to tell it by
    bool userResumed = false;  // the target's part is one the user chose to resume (File Exists › Resume)
    // The user chose Overwrite for the target, which no download has replaced since: its bytes
    // are the earlier file's, never a part to continue, whatever is known of them.
    bool replacing = false;
    // The download under way writes a new file beside the target (it began from the first
    // byte where a file stood), which takes the target's place only once whole: what the
    // server answers for it says nothing of the target's bytes until then.
    bool beside = false;
    QString serverCopy;        // the server's file on disk, for cmp
    QString targetPath;        // the target, by its real folder

    Plan next()
    {
        return plans.isEmpty() ? Plan{} : plans.takeFirst();
    }
    QByteArray strongTag() const { return "\"v" + QByteArray::number(version) + "\""; }
    QByteArray weakTag() const { return "W/\"v" + QByteArray::number(version) + "\""; }
    QDateTime modified() const { return QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(version * 3600); }
    QByteArray httpDate() const
    {
        return QLocale::c().toString(modified(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
    }
    QByteArray mdtm() const { return modified().toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1(); }
    // The whole file was sent: into the target when there is none (its bytes are of this
    // version from the first), otherwise into a new file beside it.
    void wholeAnswered()
    {
        if (QFileInfo::exists(targetPath)) {
            beside = true;
            return;
        }
        targetVersion = version;
        recordHeld = true;
        unknowable = false;
        userResumed = false;
    }
    // A part was sent: of the target's, unless the new file beside it is under way. A part
    // naming no validator tells the window only the file's length.
    void partAnswered(bool namesVersion)
    {
        if (beside)
            return;
        if (namesVersion)
            recordHeld = true;
        else if (lengthHeld < 0)
            lengthHeld = file.size();
    }
};

// An HTTP/1.1 server of one file, answering as the world's style and plans say.
class GeneratedHttp : public QObject {
public:
    explicit GeneratedHttp(World& world) : world_(world)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    buffer->append(s->readAll());
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    const QByteArray request = *buffer;
                    buffer->clear();
                    answer(s, request);
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/f.tar").arg(server_.serverPort()); }

private:
    static QByteArray field(const QByteArray& request, const QByteArray& name)
    {
        for (const QByteArray& line : request.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ":"))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
    QByteArray validators(bool part) const
    {
        const Style& s = world_.style;
        QByteArray head;
        if (s.tag != 0 && (!part || s.partTag))
            head += "ETag: " + (s.tag == 1 ? world_.strongTag() : world_.weakTag()) + "\r\n";
        if (s.date && (!part || s.partDate))
            head += "Last-Modified: " + world_.httpDate() + "\r\n";
        return head;
    }
    void answer(QTcpSocket* s, const QByteArray& request)
    {
        world_.holding = false;
        world_.sentUpTo = -1;
        const Plan plan = world_.next();
        if (plan.kind == Plan::Hold) {
            world_.holding = true;
            QObject::connect(s, &QTcpSocket::disconnected, this, [this] { world_.holding = false; });
            return;
        }
        if (plan.kind == Plan::Refuse) {
            s->write(plan.other ? "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"
                                : "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
            s->disconnectFromHost();
            return;
        }
        const Style& st = world_.style;
        const QByteArray& file = world_.file;
        const QByteArray range = field(request, "Range");
        const QByteArray ifRange = field(request, "If-Range");
        bool whole = range.isEmpty() || plan.kind == Plan::RefuseResume;
        if (!whole && !ifRange.isEmpty() && st.honourIfRange) {
            const bool same = ifRange.startsWith('"') ? st.tag == 1 && ifRange == world_.strongTag()
                                                      : st.date && ifRange == world_.httpDate();
            whole = !same;
        }
        QByteArray head;
        QByteArray body;
        if (whole) {
            head = "HTTP/1.1 200 OK\r\n" + validators(false) + "Content-Length: " + QByteArray::number(file.size()) + "\r\n";
            body = file;
            if (range.isEmpty())
                world_.wholeAnswered();
        } else {
            const qint64 from = range.mid(range.indexOf('=') + 1, range.indexOf('-') - range.indexOf('=') - 1).toLongLong();
            if (from >= file.size()) {
                s->write("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(file.size())
                         + "\r\nContent-Length: 0\r\n\r\n");
                s->disconnectFromHost();
                return;
            }
            body = file.mid(from);
            head = "HTTP/1.1 206 Partial Content\r\n" + validators(true) + "Content-Range: bytes " + QByteArray::number(from)
                + "-" + QByteArray::number(file.size() - 1) + "/"
                + (st.totalStar ? QByteArray("*") : QByteArray::number(file.size())) + "\r\n";
            if (st.partLength)
                head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
            world_.partAnswered(!validators(true).isEmpty());
        }
        head += "Connection: close\r\n\r\n";
        if (plan.kind == Plan::Cut || plan.kind == Plan::Trickle)
            body.truncate(body.size() * plan.permille / 1000);
        s->write(head + body);
        if (plan.kind == Plan::Trickle) {
            // The rest waits until the client gives up the connection (Pause, Stop, close).
            world_.sentUpTo = (whole ? 0 : range.mid(range.indexOf('=') + 1, range.indexOf('-') - range.indexOf('=') - 1).toLongLong())
                + body.size();
            world_.sentBody = body.size();
            world_.holding = true;
            QObject::connect(s, &QTcpSocket::disconnected, this, [this] { world_.holding = false; });
            return;
        }
        s->disconnectFromHost();
    }

    World& world_;
    QTcpServer server_;
};

// An FTP server of one file: LIST, SIZE, MDTM, PASV, REST and RETR as the world's plans say.
class GeneratedFtp : public QObject {
public:
    explicit GeneratedFtp(World& world) : world_(world)
    {
        control_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&control_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* c = control_.nextPendingConnection())
                session(c);
        });
    }
    QString url() const { return QStringLiteral("ftp://127.0.0.1:%1/f.tar").arg(control_.serverPort()); }

private:
    struct Session {
        QByteArray buffer;
        qint64 rest = 0;
        QTcpServer data;
        QPointer<QTcpSocket> dataSocket;
        std::function<void()> whenData; // what goes out once the data connection is there
    };
    void session(QTcpSocket* c)
    {
        auto st = std::make_shared<Session>();
        QObject::connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
        QObject::connect(c, &QTcpSocket::disconnected, this, [this] { world_.holding = false; });
        QObject::connect(&st->data, &QTcpServer::newConnection, c, [st] {
            st->dataSocket = st->data.nextPendingConnection();
            if (st->whenData) {
                auto go = std::move(st->whenData);
                st->whenData = nullptr;
                go();
            }
        });
        c->write("220 ready\r\n");
        QObject::connect(c, &QTcpSocket::readyRead, c, [this, c, st] {
            st->buffer += c->readAll();
            qsizetype end;
            while ((end = st->buffer.indexOf("\r\n")) >= 0) {
                const QByteArray line = st->buffer.left(end);
                st->buffer.remove(0, end + 2);
                command(c, *st, line);
            }
        });
    }
    // Runs `go` once the data connection of this transfer is open.
    static void onData(Session& st, std::function<void()> go)
    {
        if (st.dataSocket)
            go();
        else
            st.whenData = std::move(go);
    }
    void command(QTcpSocket* c, Session& st, const QByteArray& line)
    {
        const QByteArray verb = line.split(' ').constFirst().toUpper();
        const QByteArray size = QByteArray::number(world_.file.size());
        if (verb == "USER")
            c->write("331 password please\r\n");
        else if (verb == "PASS")
            c->write("230 logged in\r\n");
        else if (verb == "PWD")
            c->write("257 \"/\" is current\r\n");
        else if (verb == "CWD")
            c->write("250 ok\r\n");
        else if (verb == "TYPE")
            c->write("200 ok\r\n");
        else if (verb == "SIZE")
            c->write("213 " + size + "\r\n");
        else if (verb == "MDTM")
            c->write("213 " + world_.mdtm() + "\r\n");
        else if (verb == "ABOR") {
            world_.holding = false;
            c->write("226 aborted\r\n");
        }
        else if (verb == "QUIT")
            c->write("221 bye\r\n");
        else if (verb == "PASV") {
            if (st.dataSocket)
                st.dataSocket->abort();
            st.dataSocket = nullptr;
            st.data.close();
            st.data.listen(QHostAddress::LocalHost, 0);
            const quint16 port = st.data.serverPort();
            c->write("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + ","
                     + QByteArray::number(port % 256) + ").\r\n");
        } else if (verb == "LIST") {
            const QByteArray listing = "-rw-r--r-- 1 o g " + size + " Jan 1 2024 f.tar\r\n";
            c->write("150 listing\r\n");
            onData(st, [c, &st, listing] {
                QTcpSocket* d = st.dataSocket;
                st.dataSocket = nullptr;
                d->write(listing);
                d->disconnectFromHost();
                c->write("226 done\r\n");
            });
        } else if (verb == "REST") {
            st.rest = line.mid(5).toLongLong();
            if (!world_.plans.isEmpty() && world_.plans.first().kind == Plan::RefuseResume) {
                world_.plans.removeFirst();
                st.rest = 0;
                c->write("504 restarts not taken\r\n");
            } else {
                c->write("350 restarting\r\n");
            }
        } else if (verb == "RETR") {
            world_.holding = false;
            world_.sentUpTo = -1;
            const qint64 from = st.rest;
            st.rest = 0;
            const Plan plan = world_.next();
            if (plan.kind == Plan::Hold) {
                world_.holding = true;
                return;
            }
            if (plan.kind == Plan::Refuse) {
                c->write(plan.other ? "550 not available now\r\n" : "425 Can't open data connection.\r\n");
                return;
            }
            if (from > world_.file.size()) {
                c->write("554 restart past the end\r\n");
                return;
            }
            QByteArray bytes = world_.file.mid(from);
            if (from == 0)
                world_.wholeAnswered();
            else
                world_.partAnswered(true); // its time (MDTM) always
            const bool cut = plan.kind == Plan::Cut;
            if (cut || plan.kind == Plan::Trickle)
                bytes.truncate(bytes.size() * plan.permille / 1000);
            c->write("150 sending\r\n");
            if (plan.kind == Plan::Trickle) {
                // The rest waits until the client gives up the transfer (Pause, Stop, close).
                world_.sentUpTo = from + bytes.size();
                world_.sentBody = bytes.size();
                world_.holding = true;
                onData(st, [&st, bytes] {
                    st.dataSocket->write(bytes);
                    st.dataSocket = nullptr;
                });
                return;
            }
            onData(st, [c, &st, bytes, cut] {
                QTcpSocket* d = st.dataSocket;
                st.dataSocket = nullptr;
                d->write(bytes);
                d->disconnectFromHost();
                // A cut transfer ends early, and the server says it was aborted.
                QPointer<QTcpSocket> control = c;
                auto said = std::make_shared<bool>(false);
                auto say = [control, said, cut] {
                    if (control && !*said)
                        control->write(cut ? "426 Connection closed; transfer aborted.\r\n" : "226 sent\r\n");
                    *said = true;
                };
                if (d->state() == QAbstractSocket::UnconnectedState)
                    say();
                else
                    QObject::connect(d, &QTcpSocket::disconnected, c, say);
            });
        } else {
            c->write("502 not here\r\n");
        }
    }

    World& world_;
    QTcpServer control_;
};

// How a prompt asking whether to fetch the whole file again is noted.
constexpr const char* kWholeAgain = "[Download the whole file again?] ";

class ResumeSequences : public ::testing::Test {
protected:
    platform::SettingsStore user = platform::SettingsStore::user();
};

// Runs one generated sequence; false with `why` set when a window said "Download
// Completed" over a file that is not the server's, or stopped answering.
struct Sequence {
    World world;
    QTemporaryDir files;
    QTemporaryDir machine;
    platform::SettingsStore& user;
    bool ftp;
    std::unique_ptr<GeneratedHttp> http;
    std::unique_ptr<GeneratedFtp> ftpServer;
    QList<QPointer<frmMain>> windows;
    QStringList problems;
    int retriesLeft = 0;
    bool wholeAgain = true;
    QStringList prompts;
    std::function<void()> atRetryPrompt; // what the server does while the next Retry prompt is up
    int completions = 0;                 // "Download Completed" said by any window so far

    Sequence(platform::SettingsStore& store, bool overFtp) : user(store), ftp(overFtp)
    {
        user.removeSection(QStringLiteral("Quarn Download"), QStringLiteral("Resume"));
        QDir(ResumeRecords::folderOf(user)).removeRecursively();
        DownloaderSettings::write(CRegister(machine.path()), QStringLiteral("FTP Timeout"), QStringLiteral("3600"));
        QDir(files.path()).mkpath(QStringLiteral("realdir"));
        QFile::link(files.filePath(QStringLiteral("realdir")), files.filePath(QStringLiteral("linkdir")));
        world.file = peers::patternBytes(40000, 1);
        world.serverCopy = files.filePath(QStringLiteral("server.tar"));
        world.targetPath = target(false);
        peers::writeFile(world.serverCopy, world.file);
        if (ftp)
            ftpServer = std::make_unique<GeneratedFtp>(world);
        else
            http = std::make_unique<GeneratedHttp>(world);
        platform::setMessageHook([this](const platform::MessageRequest& r) {
            // The question whether to fetch the whole file again (its words end a long text).
            prompts << (r.buttons == platform::MsgButtons::YesNo ? QString::fromLatin1(kWholeAgain) : QString()) + r.text.left(160);
            if (r.buttons == platform::MsgButtons::RetryCancel && atRetryPrompt) {
                auto meanwhile = std::move(atRetryPrompt);
                atRetryPrompt = nullptr;
                meanwhile();
            }
            if (r.buttons == platform::MsgButtons::RetryCancel)
                return retriesLeft-- > 0 ? platform::MsgAnswer::Retry : platform::MsgAnswer::Cancel;
            if (r.buttons == platform::MsgButtons::YesNo)
                return wholeAgain ? platform::MsgAnswer::Yes : platform::MsgAnswer::No;
            return platform::MsgAnswer::Ok;
        });
        openWindow();
    }
    ~Sequence()
    {
        for (QPointer<frmMain>& w : windows)
            if (w)
                w->close();
        EXPECT_TRUE(waitFor([this] {
            for (QPointer<frmMain>& w : windows)
                if (w)
                    return false;
            return true;
        })) << "a window closed at the sequence's end was never done with";
        platform::setMessageHook([](const platform::MessageRequest& request) {
            ADD_FAILURE() << "unexpected message box: " << request.title.toStdString() << ": " << request.text.toStdString();
            return platform::MsgAnswer::Cancel;
        });
    }
    QString target(bool viaLink) const
    {
        return files.filePath(viaLink ? QStringLiteral("linkdir/f.tar") : QStringLiteral("realdir/f.tar"));
    }
    frmMain* current() const { return windows.isEmpty() ? nullptr : windows.last().data(); }
    void openWindow()
    {
        auto* w = new frmMain({CRegister(machine.path()), user, {}});
        w->Form_Load();
        windows << w;
        QObject::connect(w, &frmMain::transferEnded, w, [this, w](const QString& status) {
            if (status != QLatin1String("completed"))
                return;
            ++completions;
            // A new file that took the target's place is the server's whatever the target was.
            if (world.unknowable && !world.beside)
                return;
            // The very check a user would make: the file against the server's, with cmp.
            const int same = QProcess::execute(QStringLiteral("cmp"), {QStringLiteral("-s"), target(false), world.serverCopy});
            if (same != 0)
                problems << QStringLiteral("\"%1\" over a file that differs from the server's (version %2, %3 bytes; the file "
                                           "holds %4 bytes)")
                                .arg(w->findChild<QLabel*>(QStringLiteral("lblStatus"))->text())
                                .arg(world.version)
                                .arg(world.file.size())
                                .arg(QFileInfo(target(false)).size());
            // The whole file keeps what the server said of it: a later resume of it is checked.
            // A version is among it only where a reply named one (every whole reply does; a
            // file fetched whole as parts naming none is known by its length alone).
            world.targetVersion = world.version;
            world.recordHeld = world.recordHeld || world.beside;
            world.unknowable = false;
            world.userResumed = false;
            world.replacing = false;
            world.beside = false;
        });
    }
    static QPushButton* button(frmMain* w, const char* name) { return w->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // Every window idle, paused, at a prompt's end, or waiting on a request the server holds.
    bool settle()
    {
        auto quiet = [this] {
            for (QPointer<frmMain>& w : windows)
                if (w && w->transferRunning() && !world.holding)
                    return false;
            return true;
        };
        // A transfer's thread ends after posting its end to the window: that end is taken in
        // before the window counts as at rest.
        const bool ok = waitFor([&] {
            if (!quiet())
                return false;
            QCoreApplication::sendPostedEvents();
            return quiet();
        });
        if (!ok) {
            problems << QStringLiteral("a window never came to rest");
            return false;
        }
        // A request a window gave up (Pause, Stop, close) is held by the server until it sees
        // the connection go: until then a request the next action makes would look held too,
        // and that transfer would not be waited for.
        bool running = false;
        for (QPointer<frmMain>& w : windows)
            running = running || (w && w->transferRunning());
        if (!running && !waitFor([this] { return !world.holding; })) {
            problems << QStringLiteral("the server still holds a request no window waits for");
            return false;
        }
        // Every download ended (none paused either): a new file beside the target that did
        // not take its place is gone.
        bool underWay = false;
        for (QPointer<frmMain>& w : windows)
            underWay = underWay || (w && !button(w, "cmdDownload")->isEnabled());
        if (!underWay)
            world.beside = false;
        return true;
    }
    // The user's Pause: the window's transfer ends (an FTP one once its job has given up the
    // transfer), and the server sees the request it held go before the next action.
    bool pause(frmMain* w)
    {
        button(w, "cmdPause")->click();
        // Once every byte the server announced is in, there is nothing left to pause: the
        // click changes nothing, and the transfer waits for the server's end.
        if (button(w, "cmdPause")->text() != QLatin1String("&Resume"))
            return settle();
        if (!waitFor([w] { return !w->transferRunning(); })) {
            problems << QStringLiteral("a paused window kept its transfer running");
            return false;
        }
        return settle();
    }
    static QByteArray contentOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Whether another window than `w` has a download under way (running or paused).
    bool heldElsewhere(frmMain* w)
    {
        for (QPointer<frmMain>& other : windows)
            if (other && other != w && !button(other, "cmdDownload")->isEnabled())
                return true;
        return false;
    }
    // A download interrupted before any window said "Download Completed" leaves the user's
    // earlier file as it was: untouched when the user chose Overwrite (the new file only
    // takes its place whole), or at least as long when the user chose to resume it, unless
    // the user was asked and agreed to fetch the whole file again.
    void checkEarlierKept(const char* how, bool overwrite, const QByteArray& before, int completedBefore,
                          qsizetype promptsBefore)
    {
        if (before.isNull() || completions != completedBefore)
            return;
        const QByteArray now = contentOf(target(false));
        if (overwrite) {
            if (now != before)
                problems << QStringLiteral("an Overwrite %1 before it completed left the earlier file changed (%2 bytes, now %3)")
                                .arg(QLatin1String(how))
                                .arg(before.size())
                                .arg(now.size());
            return;
        }
        for (qsizetype i = promptsBefore; i < prompts.size(); ++i)
            if (prompts.at(i).startsWith(QLatin1String(kWholeAgain)))
                return;
        if (!world.unknowable && now.size() < before.size())
            problems << QStringLiteral("a Resume %1 left the earlier file shorter (%2 bytes, now %3)")
                            .arg(QLatin1String(how))
                            .arg(before.size())
                            .arg(now.size());
    }
    // The server's file replaced by another version: changed at `at` per mille, `delta` bytes added (or taken off).
    void replaceServerFile(int permille, int delta)
    {
        QByteArray next = world.file;
        if (delta > 0)
            next += peers::patternBytes(delta, world.version + 100);
        else if (delta < 0)
            next.chop(qMin<qsizetype>(-delta, next.size() / 2));
        const qsizetype at = next.size() * permille / 1000;
        next.replace(at, qMin<qsizetype>(64, next.size() - at), peers::patternBytes(qMin<qsizetype>(64, next.size() - at), world.version + 200));
        world.file = next;
        ++world.version;
        // A part the user chose to resume, of which no server has answered anything yet
        // (or only the length, and this version has that length too): the window has
        // nothing to tell the new version by.
        if (world.userResumed && !world.replacing && !world.recordHeld
            && (world.lengthHeld < 0 || world.lengthHeld == world.file.size()))
            world.unknowable = true;
        peers::writeFile(world.serverCopy, world.file);
    }
    void act(const Action& a)
    {
        frmMain* w = current();
        retriesLeft = a.retries;
        wholeAgain = a.wholeAgain;
        atRetryPrompt = nullptr;
        if (a.replaceAtPrompt)
            atRetryPrompt = [this, a] { replaceServerFile(a.at, a.delta); };
        switch (a.kind) {
        case Action::Download: {
            if (!button(w, "cmdDownload")->isEnabled())
                return;
            const QString file = target(a.viaLink);
            const QByteArray before = QFileInfo::exists(file) ? contentOf(file) : QByteArray();
            const int completedBefore = completions;
            const qsizetype promptsBefore = prompts.size();
            // A part of another version resumed with no record of it: the user's own choice,
            // with nothing a server says to tell it by.
            if (!a.overwrite && QFileInfo::exists(file) && !world.recordHeld && world.targetVersion != world.version
                && !world.replacing)
                world.unknowable = true;
            world.userResumed = !a.overwrite && QFileInfo::exists(file);
            // Overwrite chosen: whatever was known of the earlier file excuses nothing from now on.
            if (a.overwrite && QFileInfo::exists(file)) {
                world.replacing = true;
                world.unknowable = false;
            }
            w->askExisting = [a](const QString&) { return a.overwrite ? 0 : -1; };
            world.plans.prepend(a.plan);
            w->chooseTarget = [file](const QString&, const QString&) { return std::optional<QString>(file); };
            w->findChild<QLineEdit*>(QStringLiteral("txtURL"))->setText(ftp ? ftpServer->url() : http->url());
            button(w, "cmdDownload")->click();
            // Part way through, the user acts on what the window shows: the reply and the bytes
            // the server sent are taken in (and written somewhere) before the earlier file is
            // compared, or a Stop could come before any byte and leave nothing to see. What the
            // server's reply named is then what the window knows of the part's version: on a
            // busy machine a Pause clicked before the window read the reply would leave it a
            // part of another program's with nothing to tell its version by.
            if (a.pauseAt > 0 && waitFor([this, w] { return world.holding || !w->transferRunning(); }) && world.holding
                && a.pauseAt >= 2
                && !waitFor([this, w] {
                       // What the FTP job learnt of the file before it asked for the bytes is
                       // posted to the window already; an HTTP reply's head sets the bytes
                       // taken in to where its range starts.
                       QCoreApplication::sendPostedEvents();
                       return !w->transferRunning() || (ftp && world.sentBody == 0) || w->BytesReceived() >= world.sentUpTo;
                   })) {
                problems << QStringLiteral("the window never took in the last byte the server sent");
                return;
            }
            if (a.pauseAt > 0 && a.interrupt > 0 && world.holding && button(w, "cmdStop")->isEnabled()) {
                if (a.interrupt == 1) {
                    button(w, "cmdStop")->click();
                    if (!settle())
                        return;
                } else {
                    Action reopen;
                    reopen.kind = Action::Reopen;
                    act(reopen);
                }
                checkEarlierKept(a.interrupt == 1 ? "stopped" : "closed", a.overwrite, before, completedBefore, promptsBefore);
                if (a.replaceMeanwhile)
                    replaceServerFile(a.at, a.delta);
                if (a.then > 0) {
                    Action again = a;
                    again.overwrite = false;
                    if (a.then == 3)
                        again.viaLink = !a.viaLink;
                    again.pauseAt = 0;
                    again.plan = a.thenPlan;
                    act(again);
                }
                return;
            }
            if (a.pauseAt > 0 && a.interrupt == 0 && world.holding && button(w, "cmdPause")->isEnabled()) {
                if (!pause(w))
                    return;
                checkEarlierKept("paused", a.overwrite, before, completedBefore, promptsBefore);
                if (a.replaceMeanwhile) {
                    replaceServerFile(a.at, a.delta);
                }
                if (a.restyleMeanwhile)
                    world.style = a.style;
                if (a.then == 1) {
                    if (button(w, "cmdPause")->isEnabled() && button(w, "cmdPause")->text() == QLatin1String("&Resume")) {
                        world.plans.prepend(a.thenPlan);
                        button(w, "cmdPause")->click();
                    }
                } else if (a.then >= 2) {
                    Action reopen;
                    reopen.kind = Action::Reopen;
                    act(reopen);
                    Action again = a;
                    again.overwrite = false;
                    if (a.then == 3)
                        again.viaLink = !a.viaLink;
                    again.pauseAt = 0;
                    again.plan = a.thenPlan;
                    act(again);
                    return;
                }
            }
            break;
        }
        case Action::Pause:
            if (button(w, "cmdPause")->isEnabled() && button(w, "cmdPause")->text() == QLatin1String("&Pause"))
                pause(w);
            break;
        case Action::Resume:
            if (button(w, "cmdPause")->isEnabled() && button(w, "cmdPause")->text() == QLatin1String("&Resume")) {
                world.plans.prepend(a.plan);
                button(w, "cmdPause")->click();
            }
            break;
        case Action::Stop:
            if (button(w, "cmdStop")->isEnabled())
                button(w, "cmdStop")->click();
            break;
        case Action::Reopen: {
            QPointer<frmMain> old = windows.takeLast();
            old->close();
            EXPECT_TRUE(waitFor([&] { return old.isNull(); })) << "the window closed by the user was never done with";
            openWindow();
            break;
        }
        case Action::AnotherWindow:
            if (windows.size() < 3)
                openWindow();
            break;
        case Action::Replace:
            replaceServerFile(a.at, a.delta);
            break;
        case Action::SecondWindow: {
            if (windows.size() >= 3)
                return;
            openWindow();
            frmMain* second = current();
            Action download = a;
            download.kind = Action::Download;
            download.then = 0;
            // Asks in the new window, and sees whether it was refused for the file's being held.
            auto ask = [&](bool held) {
                const QString file = target(a.viaLink);
                const qsizetype promptsBefore = prompts.size();
                if (!held) {
                    act(download);
                } else {
                    const QByteArray before = contentOf(file);
                    const bool existed = QFileInfo::exists(file);
                    second->askExisting = [a](const QString&) { return a.overwrite ? 0 : -1; };
                    second->chooseTarget = [file](const QString&, const QString&) { return std::optional<QString>(file); };
                    second->findChild<QLineEdit*>(QStringLiteral("txtURL"))->setText(ftp ? ftpServer->url() : http->url());
                    // The window asks the file system before it takes the file: an answer slow to come
                    // (a busy machine) lets the other window's download end meanwhile and let go,
                    // after which this one rightly goes ahead. Judged only while the other holds on.
                    QList<QMetaObject::Connection> watching;
                    for (QPointer<frmMain>& other : windows)
                        if (other && other != second)
                            watching << QObject::connect(other, &frmMain::transferEnded, second, [&held](const QString& how) {
                                if (how != QLatin1String("paused"))
                                    held = false;
                            });
                    button(second, "cmdDownload")->click();
                    for (const QMetaObject::Connection& c : watching)
                        QObject::disconnect(c);
                    if (!held)
                        return;
                    settle();
                    if (heldElsewhere(second)
                        && (!button(second, "cmdDownload")->isEnabled() || contentOf(file) != before || QFileInfo::exists(file) != existed))
                        problems << QStringLiteral("a second window's download into a file another window's download holds went ahead");
                }
                bool refused = false;
                for (qsizetype i = promptsBefore; i < prompts.size(); ++i)
                    refused = refused || prompts.at(i).contains(QLatin1String("being written by another download"));
                if (refused != held)
                    problems << (held ? QStringLiteral("a second window was not told the file is held by another download")
                                      : QStringLiteral("a second window was refused a file no other download holds"));
            };
            const bool held = heldElsewhere(second);
            ask(held);
            if (!held || a.then == 0 || !problems.isEmpty())
                return;
            // The earlier download lets go of the file: stopped, or its window closed.
            for (QPointer<frmMain>& other : windows) {
                if (!other || other == second || button(other, "cmdDownload")->isEnabled())
                    continue;
                if (a.then == 1) {
                    button(other, "cmdStop")->click();
                } else {
                    QPointer<frmMain> closing = other;
                    closing->close();
                    if (!waitFor([&] { return closing.isNull(); }))
                        problems << QStringLiteral("an earlier window never closed");
                }
            }
            windows.removeAll(QPointer<frmMain>());
            if (!settle())
                return;
            ask(heldElsewhere(second));
            return;
        }
        case Action::SetStyle:
            world.style = a.style;
            break;
        case Action::Queue:
            if (world.plans.size() < 4)
                world.plans << a.plan;
            break;
        case Action::PlantPart: {
            // Another program's part of the server's present file, of which the window knows nothing.
            const QString file = target(false);
            for (QPointer<frmMain>& other : windows)
                if (other && (other->transferRunning() || button(other, "cmdPause")->text() == QLatin1String("&Resume")))
                    return;
            peers::writeFile(file, world.file.left(qMax<qsizetype>(1, world.file.size() * a.at / 1000)));
            world.targetVersion = world.version;
            world.recordHeld = false;
            world.lengthHeld = -1;
            world.unknowable = false;
            world.userResumed = false;
            world.replacing = false;
            if (a.replaceMeanwhile)
                replaceServerFile(a.delta, 0);
            break;
        }
        }
        settle();
    }
};

} // namespace resumeseq

using namespace resumeseq;

TEST_F(ResumeSequences, CompletedOnlyOverTheServersFile)
{
    testenv::checkSequences(100, [this] {
        const bool ftp = *rc::gen::resize(100, rc::gen::arbitrary<bool>()).as("over FTP");
        const Style style = *rc::gen::resize(100, aFirstStyle()).as("the server's first style");
        const auto actions = *rc::gen::resize(14, rc::gen::container<std::vector<Action>>(rc::gen::resize(100, anAction()))).as("actions");
        Sequence run(user, ftp);
        run.world.style = style;
        for (const Action& a : actions) {
            run.act(a);
            if (!run.problems.isEmpty())
                break;
        }
        RC_ASSERT(run.problems.join(QStringLiteral("; ")).toStdString() == std::string());
    });
}

namespace {

Plan planOf(Plan::Kind kind, int permille = 0)
{
    Plan p;
    p.kind = kind;
    p.permille = permille;
    return p;
}

Action downloadOf(bool overwrite, bool viaLink, Plan plan, bool wholeAgain = true)
{
    Action a;
    a.kind = Action::Download;
    a.overwrite = overwrite;
    a.viaLink = viaLink;
    a.plan = plan;
    a.wholeAgain = wholeAgain;
    return a;
}

// The download paused (1: before the reply, 2: part way), the server's file replaced
// meanwhile (changed at its start, of the same length) or not, then resumed in the window
// (then 1) or from a new one (then 2).
Action pausedOf(Action a, int pauseAt, bool replace, int then, Plan thenPlan, std::optional<Style> restyle = {})
{
    a.pauseAt = pauseAt;
    a.replaceMeanwhile = replace;
    a.restyleMeanwhile = restyle.has_value();
    if (restyle)
        a.style = *restyle;
    a.at = 0;
    a.delta = 0;
    a.then = then;
    a.thenPlan = thenPlan;
    return a;
}

} // namespace

// Sequences the generator found ending "Download Completed" over another version of the
// file, each run as it was printed: a resume must be checked against what the server said
// of the bytes in the very file it continues.
TEST_F(ResumeSequences, TheSequencesOnceFoundEndWithTheServersFile)
{
    const Plan serve = planOf(Plan::Serve);
    const Plan hold = planOf(Plan::Hold);
    Action plant;
    plant.kind = Action::PlantPart;
    plant.at = 28;
    // An HTTP server naming only a date, and leaving it out of its parts.
    Style dateOnlyInWholeReplies;
    dateOnlyInWholeReplies.tag = 0;
    dateOnlyInWholeReplies.partDate = false;
    dateOnlyInWholeReplies.totalStar = true;
    // How each ends, over FTP and over HTTP: the window asked whether to fetch the whole file
    // again, and then has the server's file (Yes) or left the file alone (No). Null: either
    // end (a part resumed with nothing to tell its version by).
    const char* const completed = "Download Completed";
    const char* const aborted = "Download Aborted";
    // A server naming a weak ETag and a date, then only a date (in its parts a tag too).
    Style weakTagAndDate;
    weakTagAndDate.tag = 2;
    weakTagAndDate.partTag = false;
    weakTagAndDate.partLength = false;
    weakTagAndDate.honourIfRange = false;
    Style dateAndTagInParts;
    dateAndTagInParts.tag = 0;
    dateAndTagInParts.totalStar = true;
    const struct {
        const char* name;
        Style style;
        std::vector<Action> actions;
        const char* ftpEnd;
        const char* httpEnd;
    } rows[] = {
        {"an Overwrite cut and given up, then a Resume of the earlier part",
         Style{},
         {pausedOf(downloadOf(false, true, planOf(Plan::Trickle, 28), false), 2, true, 1, serve),
          downloadOf(true, true, planOf(Plan::Cut, 1)), downloadOf(false, true, serve)},
         completed, completed},
        {"a Resume onto a completed file of which the server has a newer version of one length",
         Style{},
         {pausedOf(downloadOf(false, true, hold), 1, false, 2, serve),
          pausedOf(downloadOf(true, true, planOf(Plan::Trickle, 0)), 2, true, 2, serve)},
         completed, completed},
        {"a completed file resumed, paused, the server's file replaced, resumed",
         dateOnlyInWholeReplies,
         {pausedOf(downloadOf(false, true, hold, false), 1, false, 1, serve),
          pausedOf(downloadOf(false, true, planOf(Plan::Trickle, 0), false), 2, true, 1, serve)},
         aborted, aborted},
        {"a part the user chose to resume, answered once, the server's file replaced before the next answer",
         Style{},
         {downloadOf(false, false, planOf(Plan::Cut, 0)), plant,
          pausedOf(downloadOf(false, false, hold, true), 1, false, 1, planOf(Plan::Cut, 0)),
          pausedOf(downloadOf(false, false, hold, false), 1, true, 1, serve)},
         aborted, nullptr},
        {"another program's part resumed, answered with no byte, the server's file replaced",
         Style{},
         {plant, pausedOf(downloadOf(false, true, planOf(Plan::Trickle, 0), false), 2, true, 1, serve)},
         aborted, aborted},
        {"an Overwrite paused before a byte came, its window closed, then a Resume of the earlier part from a new one",
         weakTagAndDate,
         {pausedOf(downloadOf(false, true, planOf(Plan::Trickle, 28), false), 2, true, 1, serve, dateAndTagInParts),
          pausedOf(downloadOf(true, true, planOf(Plan::Trickle, 0), false), 2, false, 2, serve)},
         aborted, aborted},
    };
    // An Overwrite of an older file cut before its first byte and retried: the retry must
    // continue the new file beside the earlier one, not the earlier file.
    Action replaced;
    replaced.kind = Action::Replace;
    Action overwriteCutRetried = downloadOf(true, true, planOf(Plan::Cut, 0));
    overwriteCutRetried.retries = 1;
    const auto retryRow = std::make_tuple("an Overwrite of an older file cut at its first byte, then retried",
                                          std::vector<Action>{downloadOf(false, false, serve), replaced, overwriteCutRetried});
    for (const bool ftp : {true, false}) {
        SCOPED_TRACE(std::string(std::get<0>(retryRow)) + (ftp ? " (FTP)" : " (HTTP)"));
        Sequence run(user, ftp);
        run.world.style = dateAndTagInParts;
        for (const Action& a : std::get<1>(retryRow)) {
            run.act(a);
            if (!run.problems.isEmpty())
                break;
        }
        EXPECT_EQ(run.problems.join(QStringLiteral("; ")).toStdString(), std::string());
        EXPECT_EQ(run.completions, 2);
    }
    for (const auto& row : rows) {
        for (const bool ftp : {true, false}) {
            std::ostringstream shown;
            for (const Action& a : row.actions) {
                showValue(a, shown);
                shown << "; ";
            }
            SCOPED_TRACE(std::string(row.name) + (ftp ? " (FTP): " : " (HTTP): ") + shown.str());
            Sequence run(user, ftp);
            run.world.style = row.style;
            for (const Action& a : row.actions) {
                run.act(a);
                if (!run.problems.isEmpty())
                    break;
            }
            EXPECT_EQ(run.problems.join(QStringLiteral("; ")).toStdString(), std::string());
            if (const char* end = ftp ? row.ftpEnd : row.httpEnd) {
                EXPECT_EQ(run.current()->findChild<QLabel*>(QStringLiteral("lblStatus"))->text().toStdString(), end);
                EXPECT_TRUE(!run.prompts.isEmpty() && run.prompts.last().startsWith(QLatin1String(kWholeAgain)))
                    << run.prompts.join(QStringLiteral(" | ")).toStdString();
            }
        }
    }
}
