// SPDX-License-Identifier: MIT
// kaldofen-preview: a look at a kaldofen model file without changing it,
// as an SVG of three views, a PLY point cloud, or the SA= word that fits a
// width and keeps the proportions; or, with --words, how kaldofen reads
// each of its words.
//
// Statuses: 0 done; 1 a file kaldofen refuses, one that can't be read, an
// output that can't be written, or a width that no factor fits; 2 a
// mistake on the command line (with the usage on the standard error).

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "console_text.h"
#include "fit.h"
#include "fp_check.h"
#include "model_points.h"
#include "number_scan.h"
#include "platform.h"
#include "ply.h"
#include "printed.h"
#include "views.h"

namespace {

struct Options {
    const char* model = nullptr;
    const char* output = nullptr;
    const char* before = nullptr;
    bool ply = false, binary = false;
    const char* fit = nullptr;
    const char* axis = nullptr;
};

[[noreturn]] void mistake(const std::string& what)
{
    std::fputs(preview_text::usage, stderr);
    std::fprintf(stderr, preview_text::mistake, what.c_str());
    std::exit(2);
}

[[noreturn]] void refuse(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
    std::exit(1);
}

// The words as GNU tools read them: "--name value" or "--name=value", "-o
// value" or "-ovalue", options and the model in any order, and "--" before a
// model whose name begins with "-".
Options parse(int argc, char** argv)
{
    Options o;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (options_end || word.size() < 2 || word[0] != '-') {
            if (o.model != nullptr)
                mistake(printed(preview_text::second_model, argv[i]));
            o.model = argv[i];
            continue;
        }
        if (word == "--") {
            options_end = true;
            continue;
        }
        std::string name = word;
        const char* value = nullptr;
        if (word.compare(0, 2, "--") == 0) {
            std::size_t eq = word.find('=');
            if (eq != std::string::npos) {
                name = word.substr(0, eq);
                value = argv[i] + eq + 1;
            }
        } else if (word.size() > 2 && word.compare(0, 2, "-o") == 0) {
            name = "-o";
            value = argv[i] + 2;
        }
        auto take_value = [&]() -> const char* {
            if (value != nullptr)
                return value;
            if (i + 1 >= argc)
                mistake(printed(preview_text::needs_value, name.c_str()));
            return argv[++i];
        };
        auto no_value = [&]() {
            if (value != nullptr)
                mistake(printed(preview_text::no_value, name.c_str()));
        };
        if (name == "-h" || name == "--help") {
            no_value();
            std::fputs(preview_text::help, stdout);
            std::exit(std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1);
        } else if (name == "--version") {
            no_value();
            std::printf(preview_text::version_line, text::version);
            std::exit(std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1);
        } else if (name == "-o" || name == "--output") {
            o.output = take_value();
        } else if (name == "--before") {
            o.before = take_value();
        } else if (name == "--ply") {
            no_value();
            o.ply = true;
        } else if (name == "--binary") {
            no_value();
            o.binary = true;
        } else if (name == "--fit") {
            o.fit = take_value();
            if (!is_width(o.fit))
                mistake(printed(preview_text::not_a_width, o.fit));
        } else if (name == "--words") {
            mistake(preview_text::words_first);
        } else if (name == "--axis") {
            o.axis = take_value();
            std::string a = o.axis;
            if (a != "x" && a != "y" && a != "z" && a != "largest")
                mistake(printed(preview_text::bad_axis, o.axis));
        } else {
            mistake(printed(preview_text::unknown_option, argv[i]));
        }
    }
    if (o.model == nullptr)
        mistake(preview_text::no_model);
    if (o.ply && o.fit != nullptr)
        mistake(preview_text::two_jobs);
    if (o.before != nullptr && (o.ply || o.fit != nullptr))
        mistake(preview_text::before_svg_only);
    if (o.binary && !o.ply)
        mistake(preview_text::binary_ply_only);
    if (o.fit != nullptr && o.output != nullptr)
        mistake(preview_text::fit_no_output);
    if (o.fit == nullptr && o.axis != nullptr)
        mistake(preview_text::axis_fit_only);
    return o;
}

ModelPoints read_or_refuse(const char* name)
{
    ModelPoints m;
    std::string refusal;
    if (!read_model_points(name, &m, &refusal))
        refuse(refusal);
    return m;
}

// The output, after every check: a refused run writes nothing, and
// creates no output file. `write` puts it on the stream it is given.
template <typename Write> void write_output(const char* path, Write write)
{
    if (path == nullptr) {
        if (!write(stdout) || std::fflush(stdout) != 0)
            refuse(printed(preview_text::cant_write, preview_text::standard_output));
        return;
    }
    std::FILE* f = open_for_writing(path);
    bool ok = f != nullptr && write(f);
    if (f != nullptr && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        refuse(printed(preview_text::cant_write, path));
}

void write_output(const std::string& data, const char* path)
{
    write_output(path, [&](std::FILE* f) { return std::fwrite(data.data(), 1, data.size(), f) == data.size(); });
}

// Each word as kaldofen's reader takes it: the items converted, the part
// read and the rest, which the run ignores. The reader is kaldofen's own,
// so a number beyond the extended range ends this run as it ends
// kaldofen's.
int print_words(int argc, char** argv)
{
    std::string out;
    for (int i = 2; i < argc; ++i) {
        ArgWord w{};
        int items = scan_argument(argv[i], &w);
        std::string word = argv[i];
        std::size_t read = items == 3 ? static_cast<std::size_t>(w.length) : std::min<std::size_t>(items, word.size());
        out += printed(preview_text::words_line, items, word.substr(0, read).c_str(), word.substr(read).c_str());
    }
    write_output(out, nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    fp_policy_in_force();   // the scan compares denormals as they are
    take_command_line(&argc, &argv);
    binary_standard_output();
    if (argc >= 2 && std::string(argv[1]) == "--words")
        return print_words(argc, argv);
    Options o = parse(argc, argv);
    if (o.fit != nullptr) {
        ModelPoints m = read_or_refuse(o.model);
        std::string axis = o.axis != nullptr ? o.axis : "largest";
        std::string word, refusal;
        if (!fit_word(m, o.fit, axis == "largest" ? -1 : axis[0] - 'x', &word, &refusal))
            refuse(refusal);
        write_output(word, nullptr);
        return 0;
    }
    if (o.ply) {
        ModelPoints m = read_or_refuse(o.model);
        write_output(render_ply(m, o.binary), o.output);
        return 0;
    }
    std::vector<Column> columns;
    ModelPoints before, model;
    if (o.before != nullptr) {
        before = read_or_refuse(o.before);
        columns.push_back({&before, Role::before});
    }
    model = read_or_refuse(o.model);
    columns.push_back({&model, o.before != nullptr ? Role::after : Role::model});
    write_output(o.output, [&](std::FILE* f) { return write_views(columns, f); });
    return 0;
}
