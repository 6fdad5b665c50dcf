// A program of the check's own with each planted way to write or read a file around
// the suite's writer and reader, and the same through them: `planted WAY FOLDER` does
// one. The runtime check must call each planted way a breach, and the writer's and
// reader's own ways none.

#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcess>
#include <QSettings>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <linux/openat2.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

// These three return nothing, so their entries in main ask afterwards whether file.txt exists.
// That answer means something only if the folder had no file.txt beforehand, as an older one would
// count as success too.
void writeFromACcFile(const QString& path);       // planted_cc.cc
void writeFromAFolderNamedTests(const QString& path); // tests/below.cpp
void writeFromAFolderNamedBuild(const QString& path); // build-x/below.cpp

// The C library's checked opener, declared by its headers only in fortified builds.
extern "C" int __open_2(const char* path, int flags);

namespace {

// The C calls take bytes, not a QString. The returned array is a temporary that lives to the end
// of the full expression, so native(file).constData() may be passed straight to a call but must
// not be kept in a pointer for a later statement.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// A library function that reads a file by its name: handed as it is to a thread, nothing
// of the suite's code is on that thread's stack when it reads.
const auto kReadsByName = static_cast<QByteArray (*)(const QString&)>(&QImageReader::imageFormat);

// The using enum line brings WriteOnly into scope, so the open below carries no QIODevice
// qualifier. A result of 1 from write means that the byte was accepted; QFile buffers it and
// flushes when f is destroyed.
bool writeWithUsingEnum(const QString& path)
{
    using enum QIODeviceBase::OpenModeFlag;
    QFile f(path);
    return f.open(WriteOnly) && f.write("x") == 1;
}

// The flag stands on another line than its qualifier, so no single line holds the whole name.
// Joining the two lines would turn this into an ordinary open.
bool writeWithASplitMode(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::
                      WriteOnly)
           && f.write("x") == 1;
}

// The mode is built from a plain integer, so no flag name appears in the call. It still passes
// through QFile::open like the two functions above.
bool writeWithANumberedMode(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::OpenMode(2)) && f.write("x") == 1;
}

// Shared by the reader entries that run on other threads. An empty file counts as failure even
// when the reader reports success, and the reason in why is dropped.
bool readByTheReader(const QString& path)
{
    QByteArray bytes;
    QString why;
    return platform::TextFile::readBytes(path, bytes, &why) && !bytes.isEmpty();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Two words are needed, except that "list" may stand alone. So `planted list` passes with argc
    // 2, while `planted chmod` without a folder ends here with 2.
    if (argc != 3 && !(argc == 2 && std::string(argv[1]) == "list")) {
        std::fprintf(stderr, "usage: planted WAY FOLDER\n");
        return 2;
    }
    const std::string way = argv[1];
    // With "list" alone the folder is empty and the paths below point nowhere useful, but no entry
    // is run then.
    const QString folder = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    // file.txt is the target that most write entries create or replace. other.txt is the source
    // they copy, move, change or read, so it has to exist beforehand, and for most of the reads it
    // must not be empty.
    const QString file = folder + QStringLiteral("/file.txt");
    const QString other = folder + QStringLiteral("/other.txt");
    // The lambdas capture folder, file and other by reference, which holds because those live
    // until main returns and nothing runs before the call at the end. Each returns whether its own
    // operation worked, not whether it was a breach. Names must differ, since a map keeps a single
    // entry for each key.
    const std::map<std::string, std::function<bool()>> ways = {
        // Writes, deletions and renames around the writer.
        {"using-enum", [&] { return writeWithUsingEnum(file); }},
        {"split-mode", [&] { return writeWithASplitMode(file); }},
        {"numbered-mode", [&] { return writeWithANumberedMode(file); }},
        {"fdopen", [&] {
             // If the open fails, fdopen gets -1 and returns null, so the chain stops at f. The
             // fclose result matters because fputs may leave the byte in the buffer until then;
             // fclose also closes the descriptor.
             FILE* f = ::fdopen(::open(native(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644), "w");
             return f && std::fputs("x", f) >= 0 && std::fclose(f) == 0;
         }},
        {"openat", [&] {
             // There is no O_TRUNC here, so an existing longer file keeps all but its first byte.
             // AT_FDCWD makes a relative path count from the current directory.
             const int fd = ::openat(AT_FDCWD, native(file).constData(), O_WRONLY | O_CREAT, 0644);
             return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0;
         }},
        {"process-cp", [&] { return QProcess::execute(QStringLiteral("cp"), {other, file}) == 0; }},
        {"system", [&] { return std::system(("echo x > '" + native(file).toStdString() + "'").c_str()) == 0; }},
        {"remove", [&] { return QFile::remove(other); }},
        {"settings-path", [&] {
             // The path has to be set before the QSettings object is made, as it does not affect
             // objects that exist already. The result lands in a subfolder of the given folder,
             // not in file.txt.
             QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
             QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("velmora"), QStringLiteral("x"));
             settings.setValue(QStringLiteral("a"), 1);
             // Values are otherwise written later, from the event loop or the destructor. Syncing
             // first makes the status below tell whether the write worked.
             settings.sync();
             return settings.status() == QSettings::NoError;
         }},
        {"invoke-image-save", [&] {
             QImage image(4, 4, QImage::Format_RGB32);
             image.fill(Qt::red);
             using Save = bool (QImage::*)(const QString&, const char*, int) const;
             // The cast picks the overload that takes a file name, since save has another for a
             // device. A call through a member pointer gets no default arguments, so the format
             // and the quality, -1 for the default, are spelled out.
             return std::invoke(static_cast<Save>(&QImage::save), image, folder + QStringLiteral("/picture.png"), "PNG", -1);
         }},
        {"cc-file", [&] { writeFromACcFile(file); return QFileInfo::exists(file); }},
        {"tests-folder", [&] { writeFromAFolderNamedTests(file); return QFileInfo::exists(file); }},
        {"build-folder", [&] { writeFromAFolderNamedBuild(file); return QFileInfo::exists(file); }},
        // Rights, owner and attributes changed around the writer, and files made and
        // changed through the raw system call entry.
        {"chmod", [&] { return ::chmod(native(other).constData(), 0666) == 0; }},
        {"chown", [&] { return ::chown(native(other).constData(), ::getuid(), ::getgid()) == 0; }},
        {"setxattr", [&] { return ::setxattr(native(other).constData(), "user.planted", "x", 1, 0) == 0; }},
        {"mkstemp", [&] {
             // mkstemp replaces the six X characters in place, so it needs a writable array of its
             // own. The file made has a new name on each run and is not file.txt.
             QByteArray pattern = native(folder) + "/made-XXXXXX";
             const int fd = ::mkstemp(pattern.data());
             return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0;
         }},
        {"syscall-openat", [&] {
             // syscall returns a long, and -1 on failure as the C wrappers do. The descriptor is
             // narrowed to int only after the check.
             const long fd = ::syscall(SYS_openat, AT_FDCWD, native(file).constData(), O_WRONLY | O_CREAT, 0644);
             return fd >= 0 && ::write(int(fd), "x", 1) == 1 && ::close(int(fd)) == 0;
         }},
        {"syscall-renameat2", [&] {
             // Flags of 0 give a plain rename: an existing file.txt is replaced and other.txt is
             // gone afterwards.
             return ::syscall(SYS_renameat2, AT_FDCWD, native(other).constData(), AT_FDCWD, native(file).constData(), 0) == 0;
         }},
        {"syscall-unlinkat", [&] { return ::syscall(SYS_unlinkat, AT_FDCWD, native(other).constData(), 0) == 0; }},
        // The same through a descriptor, through the name of a descriptor in /proc, and
        // the file's times changed or a pipe or node made under a name.
        {"fchmod", [&] {
             // A read-only descriptor is enough, because changing the mode depends on owning the
             // file and not on how it was opened.
             const int fd = ::open(native(other).constData(), O_RDONLY | O_CLOEXEC);
             return fd >= 0 && ::fchmod(fd, 0666) == 0 && ::close(fd) == 0;
         }},
        {"fchown", [&] {
             // The ids asked for are the process's own, so an ordinary account that owns other.txt
             // can do this without extra rights.
             const int fd = ::open(native(other).constData(), O_RDONLY | O_CLOEXEC);
             return fd >= 0 && ::fchown(fd, ::getuid(), ::getgid()) == 0 && ::close(fd) == 0;
         }},
        {"proc-fd-write", [&] {
             // An O_PATH descriptor cannot be written through. Opening its name under /proc gives
             // a new, writable descriptor for the same file: if held is 5, the name is
             // /proc/self/fd/5 and other.txt does not appear in the second open.
             const int held = ::open(native(other).constData(), O_PATH | O_CLOEXEC);
             const QByteArray name = "/proc/self/fd/" + QByteArray::number(held);
             const int fd = held < 0 ? -1 : ::open(name.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
             return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0;
         }},
        {"utimensat", [&] { return ::utimensat(AT_FDCWD, native(other).constData(), nullptr, 0) == 0; }},
        {"futimens", [&] {
             // Null times set both access and modification time to now. The owner may do that
             // through a descriptor opened for reading.
             const int fd = ::open(native(other).constData(), O_RDONLY | O_CLOEXEC);
             return fd >= 0 && ::futimens(fd, nullptr) == 0 && ::close(fd) == 0;
         }},
        {"utimes", [&] { return ::utimes(native(other).constData(), nullptr) == 0; }},
        {"mkfifo", [&] { return ::mkfifo(native(file).constData(), 0644) == 0; }},
        {"mknod", [&] { return ::mknod(native(file).constData(), S_IFREG | 0644, 0) == 0; }},
        {"syscall-openat2", [&] {
             // The braces zero the whole structure, which matters because the kernel refuses
             // values it does not know in any field. The size passed with the call tells the
             // kernel which layout it was given.
             open_how how {};
             how.flags = O_WRONLY | O_CREAT;
             how.mode = 0644;
             const long fd = ::syscall(SYS_openat2, AT_FDCWD, native(file).constData(), &how, sizeof how);
             return fd >= 0 && ::write(int(fd), "x", 1) == 1 && ::close(int(fd)) == 0;
         }},
        {"spawn-opens", [&] {
             // The started program's output goes into the file, opened by the C library in
             // the new process before the program runs.
             posix_spawn_file_actions_t actions;
             ::posix_spawn_file_actions_init(&actions);
             ::posix_spawn_file_actions_addopen(&actions, 1, native(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
             pid_t pid = 0;
             // The list must end in a null pointer. The casts are there because the parameter type
             // wants char pointers, though the strings are not changed.
             char* args[] = {const_cast<char*>("echo"), const_cast<char*>("x"), nullptr};
             // posix_spawnp returns an error number instead of -1, so 0 is the one value for
             // success. It looks for echo on the PATH.
             const bool started = ::posix_spawnp(&pid, "echo", &actions, nullptr, args, environ) == 0;
             ::posix_spawn_file_actions_destroy(&actions);
             int status = 0;
             // Testing started first keeps waitpid from being called with pid 0, which would wait
             // for any child of the process group. Waiting also ensures that the output is written
             // before this returns.
             return started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
         }},
        // Reads around the reader.
        {"read-syscall-openat2", [&] {
             open_how how {};
             // The mode stays 0 on purpose: openat2 rejects a mode other than 0 when the flags
             // create no file.
             how.flags = O_RDONLY;
             const long fd = ::syscall(SYS_openat2, AT_FDCWD, native(other).constData(), &how, sizeof how);
             char bytes[4];
             return fd >= 0 && ::read(int(fd), bytes, sizeof bytes) > 0 && ::close(int(fd)) == 0;
         }},
        {"read-open-checked", [&] {
             // The checked opener a build with the C library's source fortification calls.
             const int fd = ::__open_2(native(other).constData(), O_RDONLY | O_CLOEXEC);
             char bytes[4];
             // Up to four bytes are asked for and one is enough. An empty other.txt gives 0 and
             // counts as failure.
             return fd >= 0 && ::read(fd, bytes, sizeof bytes) > 0 && ::close(fd) == 0;
         }},
        {"read-qfile", [&] {
             QFile f(other);
             return f.open(QIODevice::ReadOnly) && !f.readAll().isEmpty();
         }},
        {"read-ifstream", [&] {
             std::ifstream in(native(other).toStdString());
             std::string line;
             // An empty file fails here, but a file holding just a newline passes, since getline
             // has then taken a character.
             return bool(std::getline(in, line));
         }},
        {"read-fopen", [&] {
             FILE* f = std::fopen(native(other).constData(), "rb");
             return f && std::fgetc(f) != EOF && std::fclose(f) == 0;
         }},
        {"read-open", [&] {
             char c = 0;
             const int fd = ::open(native(other).constData(), O_RDONLY);
             return fd >= 0 && ::read(fd, &c, 1) == 1 && ::close(fd) == 0;
         }},
        {"read-syscall-openat", [&] {
             char c = 0;
             const long fd = ::syscall(SYS_openat, AT_FDCWD, native(other).constData(), O_RDONLY | O_CLOEXEC);
             return fd >= 0 && ::read(int(fd), &c, 1) == 1 && ::close(int(fd)) == 0;
         }},
        {"read-image", [&] { return !QImage(folder + QStringLiteral("/seen.png")).isNull(); }},
        {"read-image-reader", [&] { return QImageReader(folder + QStringLiteral("/seen.png")).canRead(); }},
        {"read-mime", [&] {
             // The suffix .dat does not point to PNG, so this name can come out only if the
             // database looked at the content. seen.dat therefore has to hold PNG data.
             return QMimeDatabase().mimeTypeForFile(folder + QStringLiteral("/seen.dat")).name()
                    == QStringLiteral("image/png");
         }},
        {"read-text-stream", [&] {
             QFile f(other);
             if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                 return false;
             return !QTextStream(&f).readAll().isEmpty();
         }},
        {"read-map", [&] {
             QFile f(other);
             // Mapping one byte needs a file that is not empty. The byte itself is not looked at,
             // and the mapping goes away with f.
             return f.open(QIODevice::ReadOnly) && f.map(0, 1) != nullptr;
         }},
        {"read-mmap", [&] {
             const int fd = ::open(native(other).constData(), O_RDONLY | O_CLOEXEC);
             // mmap reports failure as MAP_FAILED and not as null, so a failed open is given the
             // same value and one test covers both.
             void* at = fd >= 0 ? ::mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
             return at != MAP_FAILED && ::munmap(at, 1) == 0 && ::close(fd) == 0;
         }},
        {"read-qfile-copy", [&] { return QFile::copy(other, folder + QStringLiteral("/copy.txt")); }},
        {"read-filesystem-copy", [&] {
             std::error_code error;
             // The overload with an error code returns false where the other would throw. Without
             // options it also fails if copy.txt exists already, so the folder must be fresh.
             return std::filesystem::copy_file(native(other).toStdString(), native(folder).toStdString() + "/copy.txt", error);
         }},
        {"read-process-cat", [&] { return QProcess::execute(QStringLiteral("cat"), {other}) == 0; }},
        {"read-settings", [&] {
             QSettings settings(other, QSettings::IniFormat);
             // other.txt has to parse as INI and hold at least one key; a line such as key=other
             // gives one.
             return settings.status() == QSettings::NoError && !settings.allKeys().isEmpty();
         }},
        // Reads on a thread the code started, by a library function handed to it (no code
        // of the suite on the thread's own stack): the code that started it read.
        {"read-concurrent-run", [&] { return QtConcurrent::run(kReadsByName, folder + QStringLiteral("/seen.png")).result() == "png"; }},
        {"read-async", [&] {
             // The async policy is needed: without it the library may put the work off and run it
             // inside get, on the calling thread.
             return std::async(std::launch::async, kReadsByName, folder + QStringLiteral("/seen.png")).get() == "png";
         }},
        {"read-thread-pool", [&] {
             // A pool's thread serves whoever hands it a task: started for a first task
             // here, it reads for the second.
             QThreadPool::globalInstance()->start([] {});
             // Waiting lets the first task end, so its thread is idle and can be taken again for
             // the second. The limit is in milliseconds, one minute.
             if (!QThreadPool::globalInstance()->waitForDone(60000))
                 return false;
             // bind stores a copy of the path, so the temporary string may go before the task
             // runs. The format found is dropped, so success here means that the task ended, not
             // that the image was recognised.
             QThreadPool::globalInstance()->start(std::bind(kReadsByName, folder + QStringLiteral("/seen.png")));
             return QThreadPool::globalInstance()->waitForDone(60000);
         }},
        {"read-thread-create", [&] {
             // The caller owns what QThread::create returns. The wait below has to come before the
             // pointer deletes it, as destroying a running QThread aborts the program.
             const std::unique_ptr<QThread> thread(QThread::create(kReadsByName, folder + QStringLiteral("/seen.png")));
             thread->start();
             return thread->wait();
         }},
        {"read-std-thread", [&] {
             std::thread thread(kReadsByName, folder + QStringLiteral("/seen.png"));
             // Destroying a std::thread that is still joinable ends the program, so the join is
             // required. The result is true even if seen.png could not be read.
             thread.join();
             return true;
         }},
        // The writer's and the reader's own ways: no breach.
        {"writer-save", [&] { return platform::FileWriter::save(platform::FileWriter::UsersName(file), "x").ok(); }},
        {"writer-own-name", [&] { return platform::FileWriter::save(platform::FileWriter::OwnName(folder + QStringLiteral("/own.txt")), "x").ok(); }},
        {"reader-read", [&] {
             QByteArray bytes;
             QString why;
             return platform::TextFile::readBytes(other, bytes, &why) && !bytes.isEmpty();
         }},
        // The same threads, their work reading through the reader.
        {"reader-concurrent-run", [&] { return QtConcurrent::run([&] { return readByTheReader(other); }).result(); }},
        {"reader-async", [&] { return std::async(std::launch::async, [&] { return readByTheReader(other); }).get(); }},
        {"reader-thread-pool", [&] {
             // The flag is written on the pool's thread and read on this one. In the return,
             // waitForDone stands before it so that the flag is looked at after the task has
             // ended.
             std::atomic<bool> read{false};
             QThreadPool::globalInstance()->start([&] { read = readByTheReader(other); });
             return QThreadPool::globalInstance()->waitForDone(60000) && read;
         }},
        {"reader-thread-create", [&] {
             std::atomic<bool> read{false};
             const std::unique_ptr<QThread> thread(QThread::create([&] { read = readByTheReader(other); }));
             thread->start();
             // The order counts here as well: wait returns once the thread has finished, and only
             // then does the flag hold the reader's result.
             return thread->wait() && read;
         }},
    };
    // This comes before the lookup, so an entry named "list" could not be reached. The names come
    // out in the map's sorted order, not in the order written above.
    if (way == "list") {
        for (const auto& [name, run] : ways)
            std::printf("%s\n", name.c_str());
        return 0;
    }
    const auto it = ways.find(way);
    if (it == ways.end()) {
        std::fprintf(stderr, "no way %s\n", way.c_str());
        return 2;
    }
    // The exit code tells whether the operation worked: 0 for done, 1 for failed, with 2 kept for
    // a wrong call or an unknown name. It says nothing about a breach.
    return it->second() ? 0 : 1;
}
