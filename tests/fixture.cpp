#include "fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef KALDOFEN_BINARY
#error "KALDOFEN_BINARY must name the built program"
#endif

const char expected_usage[] =
    "\n\n Usage: KALDOFEN.EXE FILENAME [S?=?]\n"
    "\n\tVersion: 1.10\n"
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

static void put16(std::string& s, std::int16_t v)
{
    auto u = static_cast<std::uint16_t>(v);
    s.push_back(static_cast<char>(u & 0xff));
    s.push_back(static_cast<char>(u >> 8));
}

static void put32(std::string& s, std::uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}

static std::uint32_t get32(const std::string& s, std::size_t at)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(s.at(at + i))) << (8 * i);
    return u;
}

static char pattern(std::size_t record, std::size_t byte)
{
    return static_cast<char>((record * 37 + byte * 11 + 0x5a) & 0xff);
}

std::string model_bytes(std::int16_t polycount, std::int16_t pointcount, int polygons,
                        const std::vector<PointBits>& points, std::size_t trailing)
{
    std::string s;
    put16(s, polycount);
    put16(s, pointcount);
    for (int p = 0; p < polygons; ++p)
        for (int b = 0; b < 60; ++b)
            s.push_back(pattern(static_cast<std::size_t>(p), static_cast<std::size_t>(b)));
    for (std::size_t i = 0; i < points.size(); ++i) {
        put32(s, points[i].x);
        put32(s, points[i].y);
        put32(s, points[i].z);
        for (int b = 12; b < 24; ++b)
            s.push_back(pattern(1000 + i, static_cast<std::size_t>(b)));
    }
    for (std::size_t t = 0; t < trailing; ++t)
        s.push_back(pattern(7, t));
    return s;
}

std::string model_bytes(std::int16_t polycount, const std::vector<PointBits>& points,
                        std::size_t trailing)
{
    return model_bytes(polycount, static_cast<std::int16_t>(points.size()), polycount, points,
                       trailing);
}

PointBits point_in(const std::string& bytes, std::int16_t polycount, int i)
{
    std::size_t at = 4 + 60 * static_cast<std::size_t>(polycount) + 24 * static_cast<std::size_t>(i);
    return {get32(bytes, at), get32(bytes, at + 4), get32(bytes, at + 8)};
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("can't read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out)
        throw std::runtime_error("can't write " + path);
}

TempFile::TempFile(const std::string& contents, const std::string& name)
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/kaldofen-test-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    dir = templ;
    path = dir + "/" + name;
    write_file(path, contents);
}

TempFile::~TempFile()
{
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) {
        // nothing sensible to do in a destructor
    }
}

std::string TempFile::contents() const { return read_file(path); }

RunResult run_on(const TempFile& f, const std::vector<std::string>& words, Streams streams)
{
    std::vector<std::string> args{f.path};
    args.insert(args.end(), words.begin(), words.end());
    return run_kaldofen(args, "kaldofen", streams);
}

// In the child, before exec: the descriptors as the case wants them.
static void set_up_streams(Streams streams, int out_fd, int err_fd)
{
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    switch (streams) {
    case Streams::all_open:
        break;
    case Streams::stdin_closed:
        close(0);
        break;
    case Streams::stdout_closed:
        close(1);
        break;
    case Streams::stderr_closed:
        close(2);
        break;
    case Streams::stdout_full: {
        int full = open("/dev/full", O_WRONLY);
        if (full < 0 || dup2(full, 1) != 1)
            _exit(126);
        close(full);
        break;
    }
    }
}

RunResult run_kaldofen(const std::vector<std::string>& args, const std::string& argv0,
                       Streams streams)
{
    char out_name[] = "/tmp/kaldofen-out-XXXXXX";
    char err_name[] = "/tmp/kaldofen-err-XXXXXX";
    int out_fd = mkstemp(out_name);
    int err_fd = mkstemp(err_name);
    if (out_fd < 0 || err_fd < 0)
        throw std::runtime_error("mkstemp failed");
    std::vector<std::string> words{argv0};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        set_up_streams(streams, out_fd, err_fd);
        execv(KALDOFEN_BINARY, argv.data());
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    close(out_fd);
    close(err_fd);
    RunResult r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.out = read_file(out_name);
    r.err = read_file(err_name);
    unlink(out_name);
    unlink(err_name);
    return r;
}
