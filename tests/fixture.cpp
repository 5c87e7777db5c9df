// SPDX-License-Identifier: MIT
#include "fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "harness.h"
#include "unprivileged.h"

#if !defined(KALDOFEN_BINARY) || !defined(KALDOFEN_EMULATOR)
#error "KALDOFEN_BINARY must name the built program, KALDOFEN_EMULATOR what starts it (or nothing)"
#endif

// Adjacent literals join into one string around the version macro, so that macro must be a string
// literal itself. Spelling, tabs and blank lines are all data here: editing the wording changes
// what a run's output is compared with.
const char expected_usage[] =
    "\n\n Usage: KALDOFEN.EXE FILENAME [S?=?]\n"
    "\n\tVersion: " KALDOFEN_EXPECTED_VERSION "\n"
    "\n\tFILENAME is the name of the file to be remaped\n"
    "\n\tS?\t? can be X, Y, Z or A meaning which axis to scale (A for all)\n"
    "\n\t=?\t? is the multiplier for the axis"
    "\n\t\t\t1\t-> no effect"
    "\n\t\t\t0\t-> eliminate that axis"
    "\n\t\t\tnegativ\t-> mirroring and scaling\n"
    "\n\tB?\t? can be X, Y, Z or A meaning which axis to bound (A for all)\n"
    "\n\t=?\t? is the width for the axis to fit to"
    "\n\t\t\t0\t-> eliminate that axis"
    "\n\t\t\tnegativ\t-> mirroring and sizing to fit\n";

// The bytes are copied, not the value converted: 2.0f gives 0x40000000, and a NaN's payload can be
// looked at as an integer.
std::uint32_t bits_of(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

float float_of(std::uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

PointBits point(float x, float y, float z) { return {bits_of(x), bits_of(y), bits_of(z)}; }

// Low byte first on every host.
static void put16(std::string& s, std::int16_t v)
{
    // Made unsigned before the shift, so that a negative count has defined bytes: -2 becomes
    // 0xfffe and is stored as fe ff.
    auto u = static_cast<std::uint16_t>(v);
    s.push_back(static_cast<char>(u & 0xff));
    s.push_back(static_cast<char>(u >> 8));
}

// Shifts instead of a memcpy keep the file little-endian whatever the host is: 0x3f800000 is
// stored as 00 00 80 3f.
static void put32(std::string& s, std::uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}

// The inverse of put32. A string too short for four bytes at this offset makes at() throw instead
// of giving a wrong value.
static std::uint32_t get32(const std::string& s, std::size_t at)
{
    std::uint32_t u = 0;
    // Each byte goes through unsigned char first: where char is signed, 0x80 would otherwise widen
    // to 0xffffff80 and set all the bits above it.
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(s.at(at + i))) << (8 * i);
    return u;
}

// Filler for the bytes that are not coordinates, reproducible from its position alone, so a byte
// that was moved or overwritten shows up in a comparison. Record 0 starts 0x5a, 0x65; record 1
// starts 0x7f. Since 11 is odd, no value repeats within 256 consecutive bytes of a record.
static char pattern(std::size_t record, std::size_t byte)
{
    return static_cast<char>((record * 37 + byte * 11 + 0x5a) & 0xff);
}

// Only x varies, by steps of x_factor: a factor of 2 gives 3, 5, 7 and so on. An n of 0 or less
// gives no points.
std::vector<PointBits> row_of_points(int n, float x_factor)
{
    std::vector<PointBits> v;
    for (int i = 0; i < n; ++i)
        v.push_back(point((1.5f + static_cast<float>(i)) * x_factor, -2.0f, 0.25f));
    return v;
}

// The two counts in the header are written as given and never checked against the polygons and
// points that follow, so a case can build a file whose header and body disagree.
std::string model_bytes(std::int16_t polycount, std::int16_t pointcount, int polygons,
                        const std::vector<PointBits>& points, std::size_t trailing)
{
    std::string s;
    put16(s, polycount);
    put16(s, pointcount);
    for (int p = 0; p < polygons; ++p)
        for (std::size_t b = 0; b < by_hand::polygon_record; ++b)
            s.push_back(pattern(static_cast<std::size_t>(p), b));
    for (std::size_t i = 0; i < points.size(); ++i) {
        put32(s, points[i].x);
        put32(s, points[i].y);
        put32(s, points[i].z);
        // The three coordinates above take 12 bytes, and the filler starts at
        // by_hand::coordinates, so the two must agree for a record to have its full length.
        // Numbering from 1000 gives point 0 another filler than polygon 0: its byte 12 is 0x66.
        for (std::size_t b = by_hand::coordinates; b < by_hand::point_record; ++b)
            s.push_back(pattern(1000 + i, b));
    }
    for (std::size_t t = 0; t < trailing; ++t)
        s.push_back(pattern(7, t));
    return s;
}

// The header matches the body here as long as polycount is not negative and there are at most
// 32767 points, the largest count 16 signed bits can hold.
std::string model_bytes(std::int16_t polycount, const std::vector<PointBits>& points,
                        std::size_t trailing)
{
    return model_bytes(polycount, static_cast<std::int16_t>(points.size()), polycount, points,
                       trailing);
}

// The result stays as bits, so that a NaN compares equal to itself and -0 differs from +0.
PointBits point_in(const std::string& bytes, std::int16_t polycount, int i)
{
    std::size_t at = record_at(polycount, static_cast<std::size_t>(i));
    return {get32(bytes, at), get32(bytes, at + 4), get32(bytes, at + 8)};
}

// What a correct run should leave behind: only the coordinates are replaced, while the header, the
// polygons, the filler and whatever trails the points stay as they are in the given bytes.
std::string with_coordinates(std::string bytes, std::int16_t polycount, const std::vector<PointBits>& points)
{
    // Built with the same polycount, so every point lies at the same offset in both strings and
    // one offset serves for both sides of the copy.
    std::string rewritten = model_bytes(polycount, points);
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::size_t at = record_at(polycount, i);
        bytes.replace(at, by_hand::coordinates, rewritten, at, by_hand::coordinates);
    }
    return bytes;
}

// Names are UTF-8 throughout. A path built straight from a char string would be read in the
// system's code page on Windows.
static std::filesystem::path fs_path(const std::string& utf8) { return std::filesystem::u8path(utf8); }

std::string read_file(const std::string& path)
{
    std::ifstream in(fs_path(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("can't read " + path);
    std::ostringstream ss;
    // An empty file inserts nothing, which sets the fail bit of ss but leaves its string empty,
    // the right answer; hence only the opening is checked.
    ss << in.rdbuf();
    return ss.str();
}

// Reads just the n bytes asked for, without loading the rest of the file. A failed open, a failed
// seek or a file that ends early all leave the stream failed, so the one check after the read
// covers them.
std::string read_range(const std::string& path, std::uint64_t at, std::size_t n)
{
    std::ifstream in(fs_path(path), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    std::string r(n, '\0');
    in.read(&r[0], static_cast<std::streamsize>(n));
    if (!in)
        throw std::runtime_error("can't read " + path);
    return r;
}

void write_file(const std::string& path, const std::string& contents)
{
    // Truncating matters when a file is written again: EveryFileCall restores its model this way
    // before each refused run, and no tail of longer contents may survive.
    std::ofstream out(fs_path(path), std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out)
        throw std::runtime_error("can't write " + path);
}

// A new directory under the system's temporary directory.
static std::string fresh_directory()
{
    // Seeded once per process. The clock is mixed in because random_device may be deterministic on
    // some platforms, which would give parallel test processes the same names.
    static std::mt19937_64 rng(std::random_device{}() ^
                               static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The prefix is 14 characters and the number 16, which makes 31 with the terminator.
        char name[40];
        std::snprintf(name, sizeof name, "kaldofen-test-%016llx", static_cast<unsigned long long>(rng()));
        std::filesystem::path p = std::filesystem::temp_directory_path() / name;
        std::error_code ec;
        // True only if this call made the directory. One that exists already gives false and a new
        // name is tried, so two tests never share a directory.
        if (std::filesystem::create_directory(p, ec))
            return p.string();
    }
    throw std::runtime_error("can't make a temporary directory");
}

// A directory for each file lets a case choose the file's name freely without a clash.
TempFile::TempFile(const std::string& contents, const std::string& name)
{
    dir = fresh_directory();
    path = (fs_path(dir) / fs_path(name)).u8string();
    write_file(path, contents);
}

// Removing the directory also removes anything a run left beside the file. The overload with an
// error code is used since an exception leaving a destructor would end the test program.
TempFile::~TempFile()
{
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);   // nothing sensible to do on failure here
}

std::string TempFile::contents() const { return read_file(path); }

// The file comes first: run_kaldofen takes args[0] as the model when a standard stream is to be
// put on it.
std::vector<std::string> words_on(const TempFile& f, const std::vector<std::string>& words)
{
    std::vector<std::string> args{f.path};
    args.insert(args.end(), words.begin(), words.end());
    return args;
}

RunResult run_on(const TempFile& f, const std::vector<std::string>& words, Streams streams)
{
    return run_kaldofen(words_on(f, words), "kaldofen", streams);
}

#ifdef _WIN32

// One word of a command line as the C runtime splits it again: in double
// quotes, with backslashes doubled where a quote follows them.
static std::string quoted(const std::string& word)
{
    std::string r = "\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only in front of a quote. One backslash and then a quote become three
        // backslashes and the quote: two for the backslash, one to escape the quote. In front of
        // any other character they are copied unchanged.
        r.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        r += c;
        backslashes = 0;
    }
    // The closing quote follows here, so trailing backslashes are doubled as well; a word ending
    // in one would otherwise escape that quote and run into the next word.
    r.append(2 * backslashes, '\\');
    return r + "\"";
}

// Windows' text mode writes every line feed as CR LF, which is the one
// difference allowed: undone here, and a line feed without its CR fails.
static std::string from_text_mode(const std::string& s)
{
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a CR directly before a line feed is dropped; a lone CR stays and shows up in the
        // comparison.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            continue;
        // Looks back in s, not in r, because the CR has already been left out of r.
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'))
            ADD_FAILURE() << "a line feed without CR in text-mode output";
        r += s[i];
    }
    return r;
}

static std::wstring wide(const std::string& utf8)
{
    // A length of -1 makes both calls count the terminator: "ab" gives n = 3, and the resize below
    // brings the string back to 2.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], n);
    w.resize(static_cast<std::size_t>(n - 1));
    return w;
}

static HANDLE inheritable(const std::string& path, DWORD access, DWORD disposition)
{
    // TRUE makes the handle inheritable, without which the child could not use it as a standard
    // stream. Sharing for reading and writing lets the program open the model by name while this
    // handle is still open on it.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE h = CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("can't open " + path);
    return h;
}

RunResult run_kaldofen(const std::vector<std::string>& args, const std::string& argv0,
                       Streams streams)
{
    if (streams == Streams::stdout_full)
        throw std::runtime_error("Windows has no device that refuses every write");
    TempFile out(""), err("");
    HANDLE in_h = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out_h = inheritable(out.path, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err_h = inheritable(err.path, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE model_h = nullptr;
    if (streams == Streams::stdout_is_model || streams == Streams::stderr_is_model)
        model_h = inheritable(args.at(0), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    // A NULL standard handle is how Windows starts a program whose stream
    // is closed: the C runtime then has no stream on that descriptor.
    si.hStdInput = streams == Streams::stdin_closed ? nullptr : in_h;
    si.hStdOutput = streams == Streams::stdout_closed ? nullptr : streams == Streams::stdout_is_model ? model_h : out_h;
    si.hStdError = streams == Streams::stderr_closed ? nullptr : streams == Streams::stderr_is_model ? model_h : err_h;
    std::string command = quoted(argv0);
    for (const std::string& a : args)
        command += " " + quoted(a);
    // CreateProcessW may write into its command line, so it gets a buffer of its own. The program
    // file is passed separately, which lets argv0 differ from the file's real name.
    std::wstring wide_command = wide(command);
    PROCESS_INFORMATION pi{};
    BOOL started = CreateProcessW(wide(KALDOFEN_BINARY).c_str(), &wide_command[0], nullptr, nullptr, TRUE, 0,
                                  nullptr, nullptr, &si, &pi);
    DWORD code = 0;
    bool waited = false;
    if (started) {
        waited = WaitForSingleObject(pi.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                 GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // Closed before the check below, so that a failed start leaks none of them.
    CloseHandle(in_h);
    CloseHandle(out_h);
    CloseHandle(err_h);
    if (model_h != nullptr)
        CloseHandle(model_h);
    if (!started || !waited)
        throw std::runtime_error("can't start or wait for " KALDOFEN_BINARY);
    RunResult r;
    // exit(-1) is 0xffffffff on Windows, where POSIX shells see 255
    r.status = code == 0xffffffffu ? 255 : static_cast<int>(code);
    // Windows has no end by signal; a crash appears as an exit code in status.
    r.signal = 0;
    r.out = from_text_mode(out.contents());
    r.err = from_text_mode(err.contents());
    return r;
}

#else

// In the child, before exec: the descriptors as the case wants them. A
// failure here ends the child with 126, which no case expects.
static void set_up_streams(Streams streams, int out_fd, int err_fd, const char* model)
{
    // Both outputs go to their files first, so the switch need only change the one stream the case
    // is about. The copies dup2 makes are not close-on-exec and therefore survive into the
    // program.
    if (dup2(out_fd, 1) != 1 || dup2(err_fd, 2) != 2)
        _exit(126);
    int to = -1;
    switch (streams) {
    case Streams::all_open:
        return;
    case Streams::stdin_closed:
        close(0);
        return;
    case Streams::stdout_closed:
        close(1);
        return;
    case Streams::stderr_closed:
        close(2);
        return;
    case Streams::stdout_full:
        to = 1;
        model = "/dev/full";
        break;
    case Streams::stdout_is_model:
        to = 1;
        break;
    case Streams::stderr_is_model:
        to = 2;
        break;
    }
    // Opened without truncation or appending: the model keeps its contents, and a stray message
    // would overwrite its first bytes, where a comparison finds it.
    int fd = open(model, O_RDWR);
    if (fd < 0 || dup2(fd, to) != to)
        _exit(126);
    close(fd);
}

// The words that start the program: the emulator's, if the tests run under
// one, then the program with its arguments. qemu takes the name the
// program is started under as -0.
static std::vector<std::string> command_words(const std::vector<std::string>& args, const std::string& argv0)
{
    // For an emulator given as "qemu-arm;-L;/root" the result is qemu-arm, -L, /root, -0, argv0,
    // the program, then the arguments. Empty words between semicolons are skipped.
    std::vector<std::string> words;
    std::stringstream emulator(KALDOFEN_EMULATOR);
    for (std::string w; std::getline(emulator, w, ';');)
        if (!w.empty())
            words.push_back(w);
    bool qemu = !words.empty() && std::filesystem::path(words[0]).filename().string().rfind("qemu-", 0) == 0;
    if (qemu) {
        words.push_back("-0");
        words.push_back(argv0);
    }
    // With no emulator the first word is argv0 itself, and start_kaldofen names the program file
    // to execv separately. Any emulator needs the real path here.
    words.push_back(words.empty() ? argv0 : KALDOFEN_BINARY);
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

StartedRun start_kaldofen(const std::vector<std::string>& args, const std::string& argv0, Streams streams,
                          const std::function<void()>& in_child)
{
    // The files belong to the run, so they last until collect has read them.
    StartedRun run{-1, std::make_unique<TempFile>(""), std::make_unique<TempFile>("")};
    // Close-on-exec: the program gets them as descriptors 1 and 2 only.
    int out_fd = open(run.out->path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    int err_fd = open(run.err->path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out_fd < 0 || err_fd < 0)
        throw std::runtime_error("can't open the output files");
    Words words(command_words(args, argv0));
    char** argv = words.argv();
    std::string model = args.empty() ? std::string() : args[0];
    bool emulated = KALDOFEN_EMULATOR[0] != '\0';
    std::fflush(nullptr);   // nothing of the test's own output is written twice
    pid_t pid = fork();
    // The child must never return into the test code: it ends in an exec or in _exit, which,
    // unlike exit, runs no exit handlers of the test program.
    if (pid == 0) {
        set_up_streams(streams, out_fd, err_fd, model.c_str());
        if (in_child)
            in_child();
        exec_unprivileged_if_asked(argv, emulated);
        // The emulator may be a bare name, looked up in PATH; the program is started by its path,
        // since argv[0] may be any name the case wants.
        if (emulated)
            execvp(argv[0], argv);
        else
            execv(KALDOFEN_BINARY, argv);
        _exit(127);
    }
    close(out_fd);
    close(err_fd);
    if (pid < 0)
        throw std::runtime_error("can't fork");
    run.pid = pid;
    return run;
}

// The result of a run that has ended with this wait status.
static RunResult collect(StartedRun& run, int wstatus)
{
    RunResult r;
    // Exactly one of the two tells the end: exit(-1) gives status 255 and signal 0, a kill by
    // SIGKILL status -1 and signal 9.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    // Both codes are reserved for the child's own failures before the program runs, so they are
    // reported as a broken set-up and not as a result.
    if (r.status == 126 || r.status == 127)
        throw std::runtime_error("the program could not be started as the case wants");
    r.out = run.out->contents();
    r.err = run.err->contents();
    return r;
}

RunResult finish_run(StartedRun& run)
{
    int wstatus = 0;
    pid_t waited;
    // A signal caught by the test program can interrupt the wait; the child is then still to be
    // waited for.
    do
        waited = waitpid(run.pid, &wstatus, 0);
    while (waited < 0 && errno == EINTR);
    if (waited != run.pid)
        throw std::runtime_error("can't wait for the program");
    return collect(run, wstatus);
}

RunResult finish_run_within_a_minute(StartedRun& run)
{
    // The steady clock keeps the limit right if the system time is changed meanwhile.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int wstatus = 0;
    for (;;) {
        // Gives 0 at once while the program is still running, which falls through to the time
        // check and the short sleep.
        pid_t waited = waitpid(run.pid, &wstatus, WNOHANG);
        if (waited == run.pid)
            return collect(run, wstatus);
        if (waited < 0 && errno != EINTR)
            throw std::runtime_error("can't wait for the program");
        if (std::chrono::steady_clock::now() > give_up) {
            // The second wait collects the killed child, which would otherwise stay as a zombie
            // for as long as the tests run.
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &wstatus, 0);
            throw std::runtime_error("the run did not end within a minute");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

RunResult run_kaldofen(const std::vector<std::string>& args, const std::string& argv0,
                       Streams streams)
{
    StartedRun run = start_kaldofen(args, argv0, streams);
    return finish_run(run);
}

#endif
