// The resource compiler's diagnostics: each error at its file, line and
// column in the original script (through the preprocessor's line markers),
// in words that say what is wrong. Its bytes are held against windres's by
// the differential tests (compare-rc).

#include "rc_compiler.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using ranquil::rc::compile;
using ranquil::rc::Options;
using ranquil::rc::Result;
using ranquil::rc::Severity;

// A small icon file: one 1x1 image of 40 + 4 + 8 bytes.
std::vector<unsigned char> TinyIcon()
{
    // The 6-byte header announces one icon; its 16-byte directory entry gives a size of 52 bytes
    // and an offset of 22, right behind the entry.
    std::vector<unsigned char> ico = {0, 0, 1, 0,  1, 0, 1, 1,  0, 0, 1,
                                      0, 1, 0, 52, 0, 0, 0, 22, 0, 0, 0};
    // The image itself is all zeros, which makes 74 bytes in total. The test of cut-off files
    // shortens this vector, so the size and offset above must keep matching it.
    ico.resize(22 + 52, 0);
    return ico;
}

/* Options whose files are the given ones, by name. */
Options WithFiles(std::map<std::string, std::string> files)
{
    Options options;
    options.inputName = "app.rc";
    // The lambda owns a copy of the map, since the options outlive this call. Its second argument
    // is ignored, and a name must match a key exactly: a file not listed comes back as nullopt,
    // which is how the missing icon case arises.
    options.readFile = [files](const std::string &name,
                               const std::string &) -> std::optional<std::vector<unsigned char>> {
        const auto it = files.find(name);
        if (it == files.end())
        {
            return std::nullopt;
        }
        return std::vector<unsigned char>(it->second.begin(), it->second.end());
    };
    return options;
}

// Skips warnings, so a test can ask for the first error whatever precedes it. Without an error it
// returns a fixed text that no test expects, so a comparison fails and shows it.
std::string FirstError(const Result &result)
{
    for (const auto &d : result.diagnostics)
    {
        if (d.severity == Severity::error)
        {
            return ranquil::rc::format(d);
        }
    }
    return "(no error)";
}

struct ErrorCase
{
    const char *script; // as the preprocessor writes it, without line markers
    const char *expected;
};

// Compiles each script on its own and holds the first error against the expected position and
// text. Lines and columns count from 1, and a column can point inside a token: in the octal case,
// column 29 is the 8 of 08 and not its 0.
TEST(RcCompiler, ErrorsSayWhereAndWhat)
{
    const ErrorCase cases[] = {
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n    LTEXT \"x\", 1, 2, 3, 4\nEND\n",
         "app.rc:4:1: error: expected ',', found 'END'"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n    CONTROL \"x\", IDC_MISSING, \"Static\", 0, 1, 2, 3, "
         "4\nEND\n",
         "app.rc:3:18: error: 'IDC_MISSING' is not defined"},
        {"1 DIALOG 0, 0, 10, 10\nCAPTION \"no end\nBEGIN\nEND\n",
         "app.rc:2:9: error: string not closed at the end of the line"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n    BUTTON \"x\", 1, 2, 3, 4, 5\nEND\n",
         "app.rc:3:5: error: unknown control statement 'BUTTON'"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n",
         "app.rc:3:1: error: expected END, found the end of the input"},
        {"1 ACCELERATORS\nBEGIN\nEND\n",
         "app.rc:1:3: error: resource type 'ACCELERATORS' is not supported"},
        {"1 DIALOG 0, 0, 10, 10\nSTYLE 0x10000000 + 0x40000000\nBEGIN\nEND\n",
         "app.rc:2:18: error: a style is numbers joined by '|' (or NOT): put an expression with "
         "'+' in parentheses"},
        {"1 DIALOG 0, 0, 10, 10\nSTYLE ~0x10000000\nBEGIN\nEND\n",
         "app.rc:2:7: error: a style is numbers joined by '|'"},
        {"1 DIALOG 0, 0, 10 / (5 - 5), 10\nBEGIN\nEND\n", "app.rc:1:19: error: division by zero"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n    LTEXT \"x\", 1, 2, 3, 4, 08\nEND\n",
         "app.rc:3:29: error: digit '8' in an octal number"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n    LTEXT \"x\", 1, 2, 3, 4 @\nEND\n",
         "app.rc:3:27: error: unexpected character '@'"},
        {"1 MENU\nBEGIN\n    MENUITEM \"a\", 1, CHECKED, BOLD\nEND\n",
         "app.rc:3:31: error: expected a menu option"},
        {"1 ICON \"missing.ico\"\n",
         "app.rc:1:8: error: cannot open the icon file \"missing.ico\""},
        {"1 ICON \"app.rc\"\n", "app.rc:1:8: error: \"app.rc\" is not an icon file"},
        {"1 VERSIONINFO\nBEGIN\n    BLOCK \"Other\"\n    BEGIN\n    END\nEND\n",
         "app.rc:3:11: error: expected the block \"StringFileInfo\" or \"VarFileInfo\""},
        {"#include <windows.h>\n", "app.rc:1:1: error: unexpected preprocessor directive"},
        {"LANGUAGE 9, 1\n", "app.rc:2:1: error: the script defines no resources"},
        {"1 DIALOG 0, 0, 10, 10\nCAPTION \"cut\\0short\"\nBEGIN\nEND\n",
         "app.rc:2:9: error: a NUL character (\\0) would end this text early"},
    };
    for (const ErrorCase &c : cases)
    {
        // The script is both the input and the original app.rc, so the columns in the two agree.
        const Result result = compile(c.script, WithFiles({{"app.rc", c.script}}));
        EXPECT_FALSE(result.ok()) << c.script;
        EXPECT_TRUE(result.res.empty()) << c.script;
        // rfind from position 0 can match only at the start, so this is a prefix test: an expected
        // text may leave off the end of the message.
        EXPECT_EQ(FirstError(result).rfind(c.expected, 0), 0u)
            << "script:\n"
            << c.script << "gave: " << FirstError(result) << "\nexpected: " << c.expected;
    }
}

// The preprocessor's output, with its line markers: an error in an included
// file is reported there, and one after it back in the script at its own line.
TEST(RcCompiler, LineMarkersLeadBackToTheOriginalFiles)
{
    // ID_BAD expands to an unfinished sum, which puts the error inside a macro's text rather than
    // in anything the script spells out.
    const std::string header = "#define IDC_ONE 1\n#define ID_BAD (1 +)\n";
    const std::string script = "#include \"ids.h\"\n"
                               "\n"
                               "1 DIALOG 0, 0, 10, 10\n"
                               "BEGIN\n"
                               "    LTEXT \"x\",    IDC_ONE, 1, 2, 3, 4\n"
                               "    LTEXT \"y\",    ID_BAD, 1, 2, 3, 4\n"
                               "END\n";
    // What clang -E writes for it: blanks gathered, macros expanded.
    const std::string preprocessed = "# 1 \"dir/app.rc\"\n"
                                     "# 1 \"<built-in>\" 1\n"
                                     "# 1 \"dir/app.rc\" 2\n"
                                     "# 1 \"dir/ids.h\" 1\n"
                                     "# 2 \"dir/app.rc\" 2\n"
                                     "\n"
                                     "1 DIALOG 0, 0, 10, 10\n"
                                     "BEGIN\n"
                                     "    LTEXT \"x\", 1, 1, 2, 3, 4\n"
                                     "    LTEXT \"y\", (1 +), 1, 2, 3, 4\n"
                                     "END\n";
    // Both originals are supplied under the names that the markers use. The script has four blanks
    // before ID_BAD and the preprocessed line has one, so the columns differ: ID_BAD starts at 19.
    const Result result =
        compile(preprocessed, WithFiles({{"dir/app.rc", script}, {"dir/ids.h", header}}));
    // The ')' that the macro brought: the column is the macro's in the script.
    EXPECT_EQ(FirstError(result), "dir/app.rc:6:19: error: expected a number, found ')'");

    // Without the original file, the column is the preprocessed line's.
    const Result alone = compile(preprocessed, Options{});
    // Here the closing parenthesis itself is the 20th character of the preprocessed line. The file
    // and line still come from the markers.
    EXPECT_EQ(FirstError(alone), "dir/app.rc:6:20: error: expected a number, found ')'");

    // A statement that the header itself holds is reported in the header.
    const std::string inHeader = "# 1 \"dir/app.rc\"\n"
                                 "# 1 \"dir/menu.h\" 1\n"
                                 "1 MENU\n"
                                 "BEGIN\n"
                                 "    MENUITEM \"a\" 1\n"
                                 "END\n"
                                 "# 2 \"dir/app.rc\" 2\n";
    EXPECT_EQ(FirstError(compile(inHeader, Options{})),
              "dir/menu.h:3:18: error: expected ',', found '1'");
}

// What compiles has no errors and gives the file; warnings leave it whole.
TEST(RcCompiler, WarningsLeaveTheResult)
{
    // The escape \q starts at column 11 and earns the only warning: the \0 passes without one
    // here, though in a dialog caption it is an error.
    const std::string script = "STRINGTABLE\nBEGIN\n    1, \"a \\q b\\0\"\nEND\n";
    const Result result = compile(script, WithFiles({{"app.rc", script}}));
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(result.res.empty());
    // Asserted rather than expected, because the next line indexes into the list.
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(ranquil::rc::format(result.diagnostics[0]),
              "app.rc:3:11: warning: unknown escape sequence '\\q' kept as it is");

    const std::string twice = "STRINGTABLE\nBEGIN\n    1, \"a\"\n    1, \"b\"\nEND\n"
                              "1 MENU\nBEGIN\n    MENUITEM \"a\", 1\nEND\n"
                              "1 MENU\nBEGIN\n    MENUITEM \"b\", 2\nEND\n";
    const Result again = compile(twice, WithFiles({{"app.rc", twice}}));
    ASSERT_TRUE(again.ok());
    ASSERT_EQ(again.diagnostics.size(), 2u);
    EXPECT_EQ(ranquil::rc::format(again.diagnostics[0]),
              "app.rc:4:5: warning: string 1 is defined again: this text replaces the one before");
    EXPECT_EQ(ranquil::rc::format(again.diagnostics[1]),
              "app.rc:10:1: warning: a resource of this type, name and language is defined again: "
              "this one replaces the one before");

    // The uncut icon must compile; otherwise the refusals in the next test would prove nothing
    // about cutting it short.
    const std::vector<unsigned char> ico = TinyIcon();
    const Result icon = compile("1 ICON \"tiny.ico\"\n",
                                WithFiles({{"tiny.ico", std::string(ico.begin(), ico.end())}}));
    EXPECT_TRUE(icon.ok()) << FirstError(icon);
}

// A cut-off icon file is refused, whatever its directory claims.
TEST(RcCompiler, RefusesIconFilesThatLie)
{
    std::vector<unsigned char> ico = TinyIcon();
    // The entry still claims 52 bytes from offset 22, which needs 74 bytes where only 60 are left.
    ico.resize(60); // the image is cut short
    Result result = compile("1 ICON \"tiny.ico\"\n",
                            WithFiles({{"tiny.ico", std::string(ico.begin(), ico.end())}}));
    EXPECT_EQ(FirstError(result), "app.rc:1:8: error: \"tiny.ico\": image 1 lies outside the file");
    // Ten bytes hold the 6-byte header and only 4 of the entry's 16.
    ico.resize(10); // the directory is cut short
    result = compile("1 ICON \"tiny.ico\"\n",
                     WithFiles({{"tiny.ico", std::string(ico.begin(), ico.end())}}));
    EXPECT_NE(FirstError(result).find("its directory is cut short"), std::string::npos);
}

// Checks the arguments and their order: fixed ones, include folders, defines, extra arguments, and
// the input last. Each element is one argument, so a folder with a blank gets no quotes, and the
// quotes in VALUE are part of the macro's value.
TEST(RcCompiler, PreprocessorArgumentsAreWindresOwn)
{
    ranquil::rc::PreprocessorOptions options;
    options.includeDirs = {"platform/include", "a dir"};
    options.defines = {"NAME", "VALUE=\"two words\""};
    options.extraArguments = {"-nostdinc"};
    options.input = "res/ranquil.rc";
    const std::vector<std::string> expected = {"-E",
                                               "-xc",
                                               "-DRC_INVOKED",
                                               "-Iplatform/include",
                                               "-Ia dir",
                                               "-DNAME",
                                               "-DVALUE=\"two words\"",
                                               "-nostdinc",
                                               "res/ranquil.rc"};
    EXPECT_EQ(ranquil::rc::preprocessorArguments(options), expected);
}

} // namespace
