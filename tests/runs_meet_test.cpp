// SPDX-License-Identifier: MIT
// Runs that are not alone: other runs and scripts holding locks on the
// same file, signals, a file-size limit, trailing bytes past 2 and 4 GiB,
// and names and words outside ASCII. A run either ends with status 0 and
// the whole job done, or with the file exactly as it was (unless its
// message says the file could not be written). Every case is made to
// happen at a known moment: nothing here sleeps and hopes.

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "harness.h"
#include "run_state.h"

namespace {

const std::string head_of_two = expected_banner + std::string("\n2 Points found");
const std::string original = model_bytes(1, {point(1, 5, -2), point(-3, 2, 7)});
const std::string doubled_x = model_bytes(1, {point(2, 5, -2), point(-6, 2, 7)});
const std::string quadrupled_x = model_bytes(1, {point(4, 5, -2), point(-12, 2, 7)});
const std::string original_report = head_of_two +
                                    "\n"
                                    "\n\t        -3.0000000000 <= x <=          1.0000000000"
                                    "\n\t         2.0000000000 <= y <=          5.0000000000"
                                    "\n\t        -2.0000000000 <= z <=          7.0000000000"
                                    "\n";
const std::string doubled_report = head_of_two +
                                   "\n"
                                   "\n\t        -6.0000000000 <= x <=          2.0000000000"
                                   "\n\t         2.0000000000 <= y <=          5.0000000000"
                                   "\n\t        -2.0000000000 <= z <=          7.0000000000"
                                   "\n";

// ---- large files: trailing bytes past 2 GiB and past 4 GiB ----------------

struct LargeCase {
    const char* name;
    std::uint64_t size;
};

void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.name; }

class LargeFile : public ::testing::TestWithParam<LargeCase> {};

// The file is made sparse by setting its length: it costs no disk.
void grow(const TempFile& f, std::uint64_t size)
{
    std::filesystem::resize_file(std::filesystem::u8path(f.path), size);
}

TEST_P(LargeFile, ReportAndRescaleAsForASmallFile)
{
    const std::uint64_t size = GetParam().size;
    const std::string small = model_bytes(1, {point(1, 5, -2), point(-3, 2, 7)}, 100);
    const std::string small_doubled = model_bytes(1, {point(2, 5, -2), point(-6, 2, 7)}, 100);
    TempFile f(small);
    grow(f, size);

    RunResult report = run_on(f, {});
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.out, original_report);
    EXPECT_EQ(report.err, "");

    RunResult rescale = run_on(f, {"SX=2"});
    EXPECT_EQ(rescale.status, 0);
    EXPECT_EQ(rescale.out, head_of_two + "\n");
    EXPECT_EQ(rescale.err, "");
    EXPECT_EQ(read_range(f.path, 0, small.size()), small_doubled);
    EXPECT_EQ(read_range(f.path, size - 16, 16), std::string(16, '\0'));
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::u8path(f.path)), size);
}

constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;

INSTANTIATE_TEST_SUITE_P(Sizes, LargeFile,
                         ::testing::Values(LargeCase{"three_GiB", 3 * GiB}, LargeCase{"four_GiB_and_100", 4 * GiB + 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- names and words outside ASCII ----------------------------------------

std::string sibling(const TempFile& f, const char* name)
{
    return (std::filesystem::u8path(f.dir) / std::filesystem::u8path(name)).u8string();
}

TEST(Names, GreekNameBesideItsLatinLookAlike)
{
    TempFile latin(original, "Omega.bin");
    std::string greek = sibling(latin, u8"\u03A9mega.bin");
    write_file(greek, original);
    RunResult r = run_kaldofen({greek, "SX=2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, head_of_two + "\n");
    EXPECT_EQ(read_file(greek), doubled_x);
    EXPECT_EQ(latin.contents(), original);
}

TEST(Names, ChineseNameOpens)
{
    TempFile f(original, u8"\u6A21\u578B.bin");
    RunResult r = run_on(f, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, original_report);
}

TEST(Names, CantOpenShowsTheNameAsTyped)
{
    TempFile f(original);
    std::string missing = sibling(f, u8"\u4E0D\u5B58\u5728.bin");
    RunResult r = run_kaldofen({missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\ncan't open file '" + missing + "'\n");
}

TEST(Names, WordsOutsideAsciiAreNoNumbers)
{
    for (const char* word : {u8"SX=\u221E", u8"\uFF33\uFF38\uFF1D\uFF12"}) {
        TempFile f(original);
        RunResult r = run_on(f, {word});
        EXPECT_EQ(r.status, 255) << word;
        EXPECT_EQ(r.out, "\nunsupported Argument: '" + std::string(word) + "'" + expected_usage) << word;
        EXPECT_EQ(f.contents(), original) << word;
    }
}

#ifdef _WIN32

// ---- Windows: a shared lock of another process holds off no report ------

TEST(Lock, ReportDoesNotWaitForASharedHolder)
{
    TempFile f(original);
    std::wstring name = std::filesystem::u8path(f.path).wstring();
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    OVERLAPPED from_start{};
    ASSERT_TRUE(LockFileEx(h, 0, 0, MAXDWORD, MAXDWORD, &from_start));
    RunResult r = run_on(f, {});
    CloseHandle(h);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, original_report);
}

#else

// ---- locks ----------------------------------------------------------------

// A lock of the test's own on the whole file, as a script takes it with
// Python's fcntl.lockf, but of the open file rather than of the process,
// so that the test's other opens and closes of the file keep it.
int hold_record_lock(const std::string& path, short type)
{
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The number of lock requests on the file that the kernel has put to wait.
int waiting_on(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    std::ifstream locks("/proc/locks");
    std::string inode = ":" + std::to_string(st.st_ino) + " ";
    int n = 0;
    for (std::string line; std::getline(locks, line);)
        if (line.find(" -> ") != std::string::npos && line.find(inode) != std::string::npos)
            ++n;
    return n;
}

// Returns once n runs wait for the file's lock; fails the test if they do
// not within a minute (an emulated start can take seconds).
void wait_until_waiting(const std::string& path, int n)
{
    auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (waiting_on(path) < n) {
        ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the runs never waited for the lock";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

struct LockCase {
    const char* name;
    short holder;   // F_RDLCK or F_WRLCK
    std::vector<std::string> words;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class LockHeld : public ::testing::TestWithParam<LockCase> {};

// The run waits for the holder; meanwhile the holder rescales the file as
// another run would. When it lets go, the run sees the file as the holder
// left it: a report shows the new box, a rescale scales it again.
TEST_P(LockHeld, RunWaitsAndSeesWhatTheHolderLeft)
{
    const LockCase& c = GetParam();
    TempFile f(original);
    int fd = hold_record_lock(f.path, c.holder);
    ASSERT_GE(fd, 0);
    StartedRun run = start_kaldofen(words_on(f, c.words));
    wait_until_waiting(f.path, 1);
    EXPECT_EQ(f.contents(), original);
    write_file(f.path, doubled_x);
    close(fd);
    RunResult r = finish_run(run);
    EXPECT_EQ(r.status, 0);
    if (c.words.empty()) {
        EXPECT_EQ(r.out, doubled_report);
        EXPECT_EQ(f.contents(), doubled_x);
    } else {
        EXPECT_EQ(f.contents(), quadrupled_x);
    }
}

INSTANTIATE_TEST_SUITE_P(Holders, LockHeld,
                         ::testing::Values(LockCase{"report_under_exclusive", F_WRLCK, {}},
                                           LockCase{"rescale_under_exclusive", F_WRLCK, {"SX=2"}},
                                           LockCase{"rescale_under_shared", F_RDLCK, {"SX=2"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Lock, ReportDoesNotWaitForASharedHolder)
{
    TempFile f(original);
    int fd = hold_record_lock(f.path, F_RDLCK);
    ASSERT_GE(fd, 0);
    StartedRun run = start_kaldofen({f.path});
    RunResult r = finish_run_within_a_minute(run);
    close(fd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, original_report);
}

// Two rescales at once: one runs, then the other, each on what the one
// before it left, however the two start.
TEST(Lock, TwoRescalesAtOnceScaleTwice)
{
    TempFile f(original);
    int fd = hold_record_lock(f.path, F_WRLCK);
    ASSERT_GE(fd, 0);
    StartedRun first = start_kaldofen({f.path, "SX=2"});
    StartedRun second = start_kaldofen({f.path, "SX=2"});
    wait_until_waiting(f.path, 2);
    close(fd);
    EXPECT_EQ(finish_run(first).status, 0);
    EXPECT_EQ(finish_run(second).status, 0);
    EXPECT_EQ(f.contents(), quadrupled_x);
}

// flock(1) FILE kaldofen FILE ...: the script's flock lock and the run's
// record lock do not meet, so the run neither waits for its own wrapper
// nor is turned away.
TEST(Lock, RunsUnderFlockOfTheSameFile)
{
    TempFile f(original);
    int fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    StartedRun run = start_kaldofen({f.path, "SX=2"});
    RunResult r = finish_run_within_a_minute(run);
    close(fd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.contents(), doubled_x);
}

// ---- signals -----------------------------------------------------------------

// Every signal whose default ends the process, where the platform has it.
struct NamedSignal {
    const char* name;
    int sig;
};

void PrintTo(const NamedSignal& s, std::ostream* os) { *os << s.name; }

std::vector<NamedSignal> terminating_signals()
{
    std::vector<NamedSignal> v{{"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT},   {"TERM", SIGTERM},
                               {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"ALRM", SIGALRM},   {"VTALRM", SIGVTALRM},
                               {"PROF", SIGPROF}, {"XCPU", SIGXCPU}, {"PIPE", SIGPIPE},   {"SYS", SIGSYS},
                               {"TRAP", SIGTRAP}};
#ifdef SIGPWR
    v.push_back({"PWR", SIGPWR});
#endif
#ifdef SIGSTKFLT
    v.push_back({"STKFLT", SIGSTKFLT});
#endif
    return v;
}

int signal_to_raise;
RunPoint raise_at;
int pipe_reader = -1;   // closed instead of raising, for a pipe that closes

// Sent by kill(2), as from outside, and never by raise(3): glibc's raise
// refuses the signals it keeps for itself (32 and 33), and a signal that
// was never sent would pass any test. A child whose signal could not be
// sent ends with 125.
void raise_once(RunPoint p)
{
    if (p != raise_at || signal_to_raise == 0)
        return;
    if (signal_to_raise == -SIGPIPE)
        close(pipe_reader);   // the next text on the standard output meets a closed pipe
    else if (kill(getpid(), signal_to_raise) != 0)
        _exit(125);
    signal_to_raise = 0;
}

// In a child: the signal at its default disposition and not blocked,
// whatever the test was started with (a shell's background job ignores
// SIGINT and SIGQUIT, and a run keeps what it inherited as ignored).
// The C library's own signals (glibc's 32 and 33, below SIGRTMIN) can be
// neither reset nor unblocked through it; the test process leaves them at
// their default and unblocked.
bool at_default(int sig)
{
#ifdef SIGRTMIN
    if (sig > 31 && sig < SIGRTMIN)
        return true;
#endif
    sigset_t one;
    return signal(sig, SIG_DFL) != SIG_ERR && sigemptyset(&one) == 0 && sigaddset(&one, sig) == 0 &&
           sigprocmask(SIG_UNBLOCK, &one, nullptr) == 0;
}

// Runs `kaldofen file SX=2` in a child of the test process, which raises
// sig (or closes the pipe of its standard output, for -SIGPIPE) at the
// point `at`, and returns its wait status; a child that stopped is ended
// and reported as such.
int run_with_signal(const std::string& path, int sig, RunPoint at)
{
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int fds[2];
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd < 0 || pipe(fds) != 0 || dup2(fds[1], 1) != 1 || dup2(null_fd, 2) != 2 ||
            !at_default(sig < 0 ? -sig : sig))
            _exit(126);
        pipe_reader = fds[0];
        signal_to_raise = sig;
        raise_at = at;
        RS = RunState{};
        set_run_end_hook(nullptr);
        set_run_point_hook(raise_once);
        Words words({"kaldofen", path, "SX=2"});
        _exit(start_run(words));
    }
    int wstatus = 0;
    if (pid < 0 || waitpid(pid, &wstatus, WUNTRACED) != pid) {
        ADD_FAILURE() << "can't fork or wait";
        return 0;
    }
    if (WIFSTOPPED(wstatus)) {
        ADD_FAILURE() << "the run was stopped by signal " << WSTOPSIG(wstatus);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return wstatus;
}

const std::string signal_model = model_bytes(2, row_of_points(three_chunks, 1));
const std::string signal_model_doubled = model_bytes(2, row_of_points(three_chunks, 2));

// From the first write on, nothing the run can hold ends or stops it: it
// finishes the point block, closes the file and ends with 0.
class HeldOnceWriting : public ::testing::TestWithParam<NamedSignal> {};

TEST_P(HeldOnceWriting, RunCompletesAndTheFileIsWhollyRescaled)
{
    TempFile f(signal_model);
    int wstatus = run_with_signal(f.path, GetParam().sig, RunPoint::chunk_written);
    ASSERT_TRUE(WIFEXITED(wstatus)) << "wait status " << wstatus;
    ASSERT_NE(WEXITSTATUS(wstatus), 125) << "kill(2) could not send the signal";
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    EXPECT_EQ(f.contents(), signal_model_doubled);
}

// The signal numbers a user-mode emulator (qemu, which runs the cross
// builds' tests) cannot carry through to the emulated child, each with
// the reason, the same on every emulated target here (aarch64, s390x,
// riscv64, powerpc64le); natively, i686 included, every number is sent.
struct Unsendable {
    int sig;
    const char* why;
};

const std::vector<Unsendable> unsendable_under_emulation{
    {SIGILL, "sent while held, qemu takes it for a fault of its own and ends the child with SIGSEGV"},
    {SIGFPE, "the same"},
#ifdef SIGRTMAX
    {SIGRTMAX - 1, "qemu keeps the highest host signals for itself: kill(2) fails with EINVAL"},
    {SIGRTMAX, "the same"},
#endif
};

bool under_emulation() { return std::string(KALDOFEN_EMULATOR).find("qemu") != std::string::npos; }

// Every signal number the platform has, but SIGKILL and SIGSTOP.
std::vector<NamedSignal> every_holdable_signal()
{
    static std::vector<std::string> names;
    std::vector<NamedSignal> v;
    names.reserve(NSIG);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP)
            continue;
        bool unsendable = false;
        for (const Unsendable& u : unsendable_under_emulation)
            unsendable = unsendable || (under_emulation() && u.sig == sig);
        if (unsendable)
            continue;
        names.push_back("signal_" + std::to_string(sig));
        v.push_back({names.back().c_str(), sig});
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(Every, HeldOnceWriting, ::testing::ValuesIn(every_holdable_signal()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(ClosedPipe, HeldOnceWriting, ::testing::Values(NamedSignal{"pipe_closed", -SIGPIPE}),
                         [](const auto& info) { return std::string(info.param.name); });

// Before the first write a signal does what it always does: the run ends
// by it, and the file is as it was.
class EndsBeforeWriting : public ::testing::TestWithParam<NamedSignal> {};

TEST_P(EndsBeforeWriting, DuringTheScan)
{
    TempFile f(signal_model);
    int wstatus = run_with_signal(f.path, GetParam().sig, RunPoint::chunk_read);
    ASSERT_TRUE(WIFSIGNALED(wstatus)) << "wait status " << wstatus;
    EXPECT_EQ(WTERMSIG(wstatus), GetParam().sig < 0 ? SIGPIPE : GetParam().sig);
    EXPECT_EQ(f.contents(), signal_model);
}

// The program itself, waiting for a lock the test holds, gets the signal
// from outside, as from kill(1) or Ctrl-C.
TEST_P(EndsBeforeWriting, WhileWaitingForTheLock)
{
    const int sig = GetParam().sig;
    if (sig < 0)
        return;   // nothing is printed while the run waits
    TempFile f(signal_model);
    int fd = hold_record_lock(f.path, F_RDLCK);
    ASSERT_GE(fd, 0);
    StartedRun run = start_kaldofen({f.path, "SX=2"}, "kaldofen", Streams::all_open, [sig] {
        struct rlimit no_core{0, 0};   // QUIT, XCPU, SYS and TRAP would dump one
        if (setrlimit(RLIMIT_CORE, &no_core) != 0 || !at_default(sig))
            _exit(126);
    });
    wait_until_waiting(f.path, 1);
    ASSERT_EQ(kill(run.pid, sig), 0);
    RunResult r = finish_run_within_a_minute(run);
    close(fd);
    EXPECT_EQ(r.signal, sig);
    EXPECT_EQ(f.contents(), signal_model);
}

INSTANTIATE_TEST_SUITE_P(Terminating, EndsBeforeWriting, ::testing::ValuesIn(terminating_signals()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(ClosedPipe, EndsBeforeWriting, ::testing::Values(NamedSignal{"pipe_closed", -SIGPIPE}),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal the run inherited as ignored, as under nohup, stays ignored
// before the first write: the run waits it out and does its job.
TEST(SignalInheritedIgnored, HangUpWhileWaitingChangesNothing)
{
    TempFile f(signal_model);
    int fd = hold_record_lock(f.path, F_RDLCK);
    ASSERT_GE(fd, 0);
    StartedRun run = start_kaldofen({f.path, "SX=2"}, "kaldofen", Streams::all_open, [] {
        if (signal(SIGHUP, SIG_IGN) == SIG_ERR)
            _exit(126);
    });
    wait_until_waiting(f.path, 1);
    ASSERT_EQ(kill(run.pid, SIGHUP), 0);
    close(fd);
    RunResult r = finish_run_within_a_minute(run);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.contents(), signal_model_doubled);
}

// ---- a name replaced while the run waits for the lock --------------------

// What the holder does to the name before it lets the lock go.
enum class Holder { replaces, removes, makes_a_directory };

struct NameCase {
    const char* name;
    Holder holder;
    std::vector<std::string> words;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameChanged : public ::testing::TestWithParam<NameCase> {};

// The holder keeps the old file under a second name, so that it can be
// seen afterwards, then replaces the name by a rename over it (an atomic
// save) or removes it, and lets go. The run follows the name: it works on
// the new file, or finds nothing and says it can't open the file.
TEST_P(NameChanged, RunWorksOnWhatTheNameNames)
{
    const NameCase& c = GetParam();
    TempFile f(original);
    const std::string kept = f.path + ".old", saved = f.path + ".new";
    int fd = hold_record_lock(f.path, F_WRLCK);
    ASSERT_GE(fd, 0);
    StartedRun run = start_kaldofen(words_on(f, c.words));
    wait_until_waiting(f.path, 1);
    ASSERT_EQ(link(f.path.c_str(), kept.c_str()), 0);
    if (c.holder == Holder::replaces) {
        write_file(saved, doubled_x);
        ASSERT_EQ(rename(saved.c_str(), f.path.c_str()), 0);
    } else {
        ASSERT_EQ(unlink(f.path.c_str()), 0);
        if (c.holder == Holder::makes_a_directory) {
            ASSERT_EQ(mkdir(f.path.c_str(), 0700), 0);
        }
    }
    close(fd);
    RunResult r = finish_run_within_a_minute(run);
    EXPECT_EQ(read_file(kept), original) << "the old file was touched";
    if (c.holder != Holder::replaces) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "\ncan't open file '" + f.path + "'\n");
        EXPECT_FALSE(std::filesystem::is_regular_file(f.path)) << "a file was made under the name";
        if (c.holder == Holder::makes_a_directory) {
            std::filesystem::remove(f.path);
        }
    } else if (c.words.empty()) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, doubled_report);
        EXPECT_EQ(f.contents(), doubled_x);
    } else {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, head_of_two + "\n");
        EXPECT_EQ(f.contents(), quadrupled_x);
    }
}

INSTANTIATE_TEST_SUITE_P(Holders, NameChanged,
                         ::testing::Values(NameCase{"rescale_replaced", Holder::replaces, {"SX=2"}},
                                           NameCase{"report_replaced", Holder::replaces, {}},
                                           NameCase{"rescale_removed", Holder::removes, {"SX=2"}},
                                           NameCase{"report_removed", Holder::removes, {}},
                                           NameCase{"rescale_made_a_directory", Holder::makes_a_directory, {"SX=2"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the file-size limit ----------------------------------------------------

struct LimitCase {
    const char* name;
    std::size_t limit;       // the limit in bytes, or 0 for:
    std::size_t below_end;   // the limit, in bytes below the end of the point block
    bool rescaled;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class FileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimit, RefusedBeforeTheFirstWriteOrDone)
{
    const LimitCase& c = GetParam();
    const int points = 3000;
    const std::string before = model_bytes(1, row_of_points(points, 1), 1000);
    const std::string after = model_bytes(1, row_of_points(points, 2), 1000);
    const std::size_t end = model_length(1, points);
    const rlim_t limit = static_cast<rlim_t>(c.limit != 0 ? c.limit : end - c.below_end);
    TempFile f(before);
    StartedRun run = start_kaldofen({f.path, "SX=2"}, "kaldofen", Streams::all_open, [limit] {
        struct rlimit l{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &l) != 0)
            _exit(126);
    });
    RunResult r = finish_run(run);
    const std::string head = expected_banner + ("\n" + std::to_string(points) + " Points found");
    if (c.rescaled) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, head + "\n");
        EXPECT_EQ(f.contents(), after);
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, head + "\ncan't write file '" + f.path + "'\n");
        EXPECT_EQ(f.contents(), before);
    }
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimit,
                         ::testing::Values(LimitCase{"one_KiB", 1024, 0, false},
                                           LimitCase{"one_byte_short", 0, 1, false},
                                           LimitCase{"at_the_end", 0, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

} // namespace
