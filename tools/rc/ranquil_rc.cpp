/*
 * ranquil-rc [-I DIR]... [-D NAME[=VALUE]]... IN.rc -o OUT.res
 *
 * The resource compiler as a command: runs the preprocessor over the script
 * as windres does (clang -E, with the same include folders and macros; the
 * program is started with an argument vector, never through a shell), then
 * compiles its output to OUT.res. Files that the script names (an icon) are
 * looked for as written, then in each include folder in turn.
 *
 * --preprocessor=PROGRAM runs another preprocessor (cpp, say);
 * --preprocessor-arg=ARG passes ARG to it (as windres's option does).
 */

#include "rc_compiler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Chains two stages: the option loop in main fills the preprocessor's options, Preprocess collects
// that program's standard output in a string, and compile turns the string into the bytes that are
// written out. Compilation reaches the disk through the readFile callback, which main builds from
// the same include folders that the preprocessor was given. The output file is opened after
// compilation succeeds, so a script with errors leaves an earlier OUT.res as it was. Exit codes
// are 0 for success, 1 for a failed stage and 2 for a usage error.
extern char **environ;

namespace
{

// Returns 2 so that main can end with "return Usage(...)"; the help option ignores that value and
// exits with 0.
int Usage(const char *problem)
{
    std::cerr << "ranquil-rc: " << problem << "\n"
              << "usage: ranquil-rc [-I DIR]... [-D NAME[=VALUE]]... "
                 "[--preprocessor=PROGRAM] [--preprocessor-arg=ARG]... IN.rc -o OUT.res\n";
    return 2;
}

// No value means that the file could not be opened; an empty file gives an empty vector, which
// counts as found.
std::optional<std::vector<unsigned char>> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return std::nullopt;
    }
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

/* Runs the preprocessor and returns its standard output; its errors go to ours. */
bool Preprocess(const std::string &program, const std::vector<std::string> &args,
                std::string &output)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
    {
        std::cerr << "ranquil-rc: pipe: " << std::strerror(errno) << "\n";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes standard output, then both original descriptors
    // are closed, so that the child holds the pipe through its standard output alone.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

    // The pointers borrow the strings of program and args, which outlive the spawn call; the null
    // pointer at the end marks the end of the vector.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &arg : args)
    {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end before reading: while it stays open, read would
    // wait for more instead of reporting the end of the output.
    close(pipeFds[1]);
    if (spawned != 0)
    {
        close(pipeFds[0]);
        // posix_spawnp returns the error number itself, so the message is made from that value and
        // not from errno.
        std::cerr << "ranquil-rc: cannot run the preprocessor " << program << ": "
                  << std::strerror(spawned) << "\n";
        return false;
    }
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
        {
            output.append(buffer, static_cast<size_t>(n));
        }
        else if (n == 0 || errno != EINTR)
        {
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    // The wait comes after the pipe is drained: a child with more output than the pipe holds would
    // otherwise block on writing while the parent waited for it to exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::cerr << "ranquil-rc: the preprocessor " << program << " failed\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    ranquil::rc::PreprocessorOptions pre;
    std::string program = "clang";
    std::string outputPath;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Gives an option's value in either form: "-Ires" yields "res", while "-I" alone takes the
        // next argument and moves i past it, so that the outer loop does not read it again. No
        // value comes back when the arguments end there.
        auto value = [&](const char *option) -> std::optional<std::string> {
            const size_t length = std::strlen(option);
            if (arg == option)
            {
                if (i + 1 >= argc)
                {
                    return std::nullopt;
                }
                return std::string(argv[++i]);
            }
            return arg.substr(length);
        };
        // rfind with position 0 is a test for a prefix, so the attached forms such as "-DNAME=1"
        // come here too.
        if (arg.rfind("-I", 0) == 0 || arg.rfind("-D", 0) == 0 || arg.rfind("-o", 0) == 0)
        {
            const std::string option = arg.substr(0, 2);
            const std::optional<std::string> v = value(option.c_str());
            if (!v || v->empty())
            {
                return Usage((option + " needs a value").c_str());
            }
            if (option == "-I")
            {
                pre.includeDirs.push_back(*v);
            }
            else if (option == "-D")
            {
                pre.defines.push_back(*v);
            }
            else
            {
                outputPath = *v;
            }
        }
        else if (arg.rfind("--preprocessor=", 0) == 0)
        {
            program = arg.substr(std::strlen("--preprocessor="));
        }
        else if (arg.rfind("--preprocessor-arg=", 0) == 0)
        {
            pre.extraArguments.push_back(arg.substr(std::strlen("--preprocessor-arg=")));
        }
        else if (arg == "--help" || arg == "-h")
        {
            Usage("compiles a resource script to a .res file");
            return 0;
        }
        else if (!arg.empty() && arg[0] == '-')
        {
            return Usage(("unknown option " + arg).c_str());
        }
        else if (pre.input.empty())
        {
            pre.input = arg;
        }
        else
        {
            return Usage("more than one input file");
        }
    }
    if (pre.input.empty() || outputPath.empty())
    {
        return Usage("an input file and -o OUT.res are needed");
    }

    std::string preprocessed;
    if (!Preprocess(program, ranquil::rc::preprocessorArguments(pre), preprocessed))
    {
        return 1;
    }

    ranquil::rc::Options options;
    options.inputName = pre.input;
    options.readFile = [&](const std::string &name,
                           const std::string &) -> std::optional<std::vector<unsigned char>> {
        if (auto bytes = ReadFile(name))
        {
            return bytes;
        }
        // An absolute path is tried just once, as written; joining it to an include folder would
        // name a different file.
        if (!name.empty() && name[0] == '/')
        {
            return std::nullopt;
        }
        for (const std::string &dir : pre.includeDirs)
        {
            if (auto bytes = ReadFile(dir + "/" + name))
            {
                return bytes;
            }
        }
        return std::nullopt;
    };
    const ranquil::rc::Result result = ranquil::rc::compile(preprocessed, options);
    for (const ranquil::rc::Diagnostic &d : result.diagnostics)
    {
        std::cerr << ranquil::rc::format(d) << "\n";
    }
    if (!result.ok())
    {
        return 1;
    }
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(result.res.data()),
              static_cast<std::streamsize>(result.res.size()));
    out.close();
    // Closing flushes what is still buffered, so the test after it also sees a write that fails
    // late, as on a full disk; the partial file is then removed.
    if (!out)
    {
        std::cerr << "ranquil-rc: cannot write " << outputPath << "\n";
        std::remove(outputPath.c_str());
        return 1;
    }
    return 0;
}
