/*
 * The resource compiler: from a preprocessed resource script to the binary
 * .res file that platform/resources reads, byte for byte what windres writes
 * for the same script.
 *
 * Interface (namespace ranquil::rc; plain C++17, no call of the system, so
 * that it builds for any target, WebAssembly included):
 *
 *   Result compile(std::string_view preprocessed, const Options &options);
 *       Compiles the preprocessor's output (with its line markers, `# 12
 *       "res/ranquil.rc"`, which say where each line came from). The .res
 *       bytes are in `res` when `ok()`; otherwise `res` is empty. Either way
 *       `diagnostics` holds the errors and warnings, in the order found.
 *
 *   struct Options
 *       inputName   the script's name, for the lines before the first line
 *                   marker (and all of them when there is none);
 *       readFile    reads a file that the script names (ICON "ranquil.ico"):
 *                   given the name as written and the file whose statement
 *                   names it, returns the bytes, or std::nullopt when there
 *                   is no such file. Left empty, every such file is missing.
 *                   It is also asked for the files that the line markers
 *                   name (name and includingFile both the marker's), to
 *                   place a diagnostic's column in the original line: the
 *                   preprocessor gathers the blanks between tokens into one.
 *
 *   struct Diagnostic { severity, file, line, column, message }
 *       Where the problem is in the original file: line and column count
 *       from 1, the column in bytes of that line.
 *   std::string format(const Diagnostic &d)
 *       "file:line:column: error: message", as compilers write them.
 *
 *   std::vector<std::string> preprocessorArguments(const PreprocessorOptions &options)
 *       The arguments after the preprocessor's name (clang, or cpp) that
 *       preprocess a resource script as windres does: C syntax, RC_INVOKED
 *       defined, then each -I and -D in order, then extraArguments, then the
 *       input. Run it with an argument vector (no shell); its standard
 *       output is what compile() takes.
 */

#ifndef RANQUIL_RC_COMPILER_H
#define RANQUIL_RC_COMPILER_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ranquil::rc
{

enum class Severity
{
    error,
    warning
};

struct Diagnostic
{
    Severity severity = Severity::error;
    std::string file;
    int line = 0;
    int column = 0;
    std::string message;
};

std::string format(const Diagnostic &d);

using FileReader = std::function<std::optional<std::vector<unsigned char>>(
    const std::string &name, const std::string &includingFile)>;

struct Options
{
    std::string inputName = "<input>";
    FileReader readFile;
};

struct Result
{
    std::vector<unsigned char> res;
    std::vector<Diagnostic> diagnostics;
    bool ok() const;
};

Result compile(std::string_view preprocessed, const Options &options);

struct PreprocessorOptions
{
    std::vector<std::string> includeDirs;    // each becomes -IDIR
    std::vector<std::string> defines;        // NAME or NAME=VALUE, each becomes -DNAME...
    std::vector<std::string> extraArguments; // passed as they are (e.g. -nostdinc)
    std::string input;                       // the script's path
};

std::vector<std::string> preprocessorArguments(const PreprocessorOptions &options);

} // namespace ranquil::rc

#endif
