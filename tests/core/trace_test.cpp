/*
 * The message trace under the real program: what starting it shows up to
 * the first input, the Add command, the sort of four names, the question
 * nested in its command, the filters and the options.
 */

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/trace.h"
#include "headless.h"
#include "program_names.h"
#include "resource_ids.h"

namespace
{

using Lines = std::vector<std::string>;

/* A line without its place in the source ("  // src/main_dialog.cpp:63"),
 * which Trace.EachCallCarriesItsPlaceInTheSource checks. */
std::string WithoutPlace(const std::string &line)
{
    // Cuts at the first "  // " of the line. A line without that mark, such as "} = TRUE", makes
    // find return npos, and substr(0, npos) then gives the whole line back. Only the first
    // two-space mark counts, so a traced text that held the same characters would be cut there as
    // well.
    return line.substr(0, line.find("  // "));
}

// Fixture that runs the program through driver and collects its trace in lines, one entry per
// traced line. Tests clear lines just before the action they look at, so that what is left belongs
// to that action; Block and WithoutRepaints then narrow it down further.
class Trace : public ::testing::Test
{
  protected:
    // The trace begins before driver.Start(), so that the DialogBoxParamA call and WM_INITDIALOG
    // are caught too. The ASSERT_TRUE leaves only this helper when it fails: the test that called
    // it goes on.
    void StartProgram(core::TraceFilter filter = core::TraceFilter::Program, int id = 0)
    {
        InstallProgramNames();
        core::StartTrace([this](const std::string &line) { lines.push_back(WithoutPlace(line)); },
                         filter, id);
        driver.Start();
        ASSERT_TRUE(driver.Running());
    }
    // The trace callback holds this and writes to lines, so it must be gone before the fixture's
    // members are destroyed. GoogleTest runs TearDown after a failed ASSERT as well, which covers
    // tests that end early.
    void TearDown() override
    {
        core::StopTrace();
    }

    /* The lines from the one that starts with head to its closing line. */
    Lines Block(const std::string &head) const
    {
        Lines block;
        // The search is for the first line whose text after the indentation begins with head.
        // Every line must hold something other than spaces: for a blank one indent would be npos
        // and compare would throw.
        for (size_t i = 0; i < lines.size(); i++)
        {
            size_t indent = lines[i].find_first_not_of(' ');
            if (lines[i].compare(indent, head.size(), head) != 0)
            {
                continue;
            }
            for (size_t j = i; j < lines.size(); j++)
            {
                block.push_back(lines[j]);
                // A first line that does not end in "{" is a call complete in itself, and the
                // block is that one line. Otherwise the block runs to "} = TRUE" at the same
                // indentation; calls nested inside close further to the right and do not end it.
                // Only calls that close with TRUE can be looked up this way.
                if (j == i ? lines[j].back() != '{'
                           : lines[j] == std::string(indent, ' ') + "} = TRUE")
                {
                    return block;
                }
            }
        }
        return block;
    }

    /* The lines without the colour messages of repaints and their calls. */
    static Lines WithoutRepaints(const Lines &all)
    {
        Lines kept;
        // Empty while lines are being kept. While a colour message is open it holds the exact line
        // that ends it, and everything up to and including that line is dropped.
        std::string closing;
        for (const std::string &line : all)
        {
            if (!closing.empty())
            {
                if (line == closing)
                {
                    closing.clear();
                }
                continue;
            }
            size_t indent = line.find_first_not_of(' ');
            // The leading comma and space match the message as an argument, as in
            // "MainDlgProc(IDD_MAIN#1, WM_CTLCOLORDLG, ...". An answer such as "= NULL" stands on
            // the same line, so that line alone goes; one that ends in "{" also takes its
            // SetBkColor and GetStockObject lines and its closing line with it.
            if (line.find(", WM_CTLCOLOR") != std::string::npos)
            {
                if (line.back() == '{')
                {
                    closing = std::string(indent, ' ') + "} = LTGRAY_BRUSH";
                }
                continue;
            }
            kept.push_back(line);
        }
        return kept;
    }

    /* The names typed and added with Enter, the trace forgotten after. */
    void Add(const std::vector<std::string> &names)
    {
        for (const std::string &name : names)
        {
            // Needs the focus in the name field. The Add command sets it back there after each
            // name, so the next one can be typed straight away.
            driver.Type(name);
            driver.Key(VK_RETURN);
        }
        lines.clear();
    }

    headless::Driver driver;
    Lines lines;
};

TEST_F(Trace, StartingUpShowsTheDialogsFirstMessagesAndOneRepaint)
{
    StartProgram();
    const Lines first = {
        "DialogBoxParamA(HINSTANCE, MAKEINTRESOURCE(IDD_MAIN), NULL, MainDlgProc, 0) {",
        "  MainDlgProc(IDD_MAIN#1, WM_INITDIALOG, IDC_NAME#3, 0) {",
        "    GetDlgItem(IDD_MAIN#1, IDC_ADD) = IDC_ADD#4",
        "    EnableWindow(IDC_ADD#4, FALSE) = FALSE",
        "    GetDlgItem(IDD_MAIN#1, IDC_SORT) = IDC_SORT#12",
        "    EnableWindow(IDC_SORT#12, FALSE) = FALSE",
        "    CheckRadioButton(IDD_MAIN#1, IDC_ASCENDING, IDC_DESCENDING, IDC_ASCENDING) = TRUE",
        "    CheckDlgButton(IDD_MAIN#1, IDC_CASEINSENSITIVE, BST_CHECKED) = TRUE",
        "    SendDlgItemMessageA(IDD_MAIN#1, IDC_NAME, EM_LIMITTEXT, 49, 0) = 0",
        "  } = TRUE",
        "  MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_NAME, EN_SETFOCUS, IDC_NAME#3) = TRUE",
    };
    // Guards the range below: with fewer lines than first, begin() + first.size() would run past
    // the end.
    ASSERT_GT(lines.size(), first.size());
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + (long)first.size()), first);

    /* Then the first repaint: a colour message for the dialog and for each
     * of its 12 controls, in template order; the grey ones set the text's
     * background and answer with the light grey brush. */
    Lines colours;
    // Everything after the opening lines must belong to the repaint. Two spaces and MainDlgProc
    // open a colour message, four spaces mark a call made inside it, and what remains can only be
    // a closing line; any other traffic fails one of the checks.
    for (size_t i = first.size(); i < lines.size(); i++)
    {
        const std::string &line = lines[i];
        if (line.rfind("  MainDlgProc(", 0) == 0)
        {
            // Drops the procedure's name and its first argument: "  MainDlgProc(IDD_MAIN#1,
            // WM_CTLCOLORDLG, HDC#1, ..." becomes "WM_CTLCOLORDLG, HDC#1, ...".
            colours.push_back(line.substr(line.find(", ") + 2));
        }
        else if (line.rfind("    ", 0) == 0)
        {
            EXPECT_TRUE(line == "    SetBkColor(HDC#1, RGB(192,192,192)) = RGB(212,208,200)" ||
                        line == "    GetStockObject(LTGRAY_BRUSH) = LTGRAY_BRUSH")
                << line;
        }
        else
        {
            EXPECT_EQ(line, "  } = LTGRAY_BRUSH");
        }
    }
    const Lines expected = {
        "WM_CTLCOLORDLG, HDC#1, IDD_MAIN#1) {",
        "WM_CTLCOLORSTATIC, HDC#1, HWND#2) {",
        "WM_CTLCOLOREDIT, HDC#1, IDC_NAME#3) = NULL",
        "WM_CTLCOLORBTN, HDC#1, IDC_ADD#4) {",
        "WM_CTLCOLORSTATIC, HDC#1, HWND#5) {",
        "WM_CTLCOLORLISTBOX, HDC#1, IDC_LIST#6) = NULL",
        "WM_CTLCOLORSTATIC, HDC#1, HWND#7) {",
        "WM_CTLCOLORSTATIC, HDC#1, IDC_ASCENDING#8) {",
        "WM_CTLCOLORSTATIC, HDC#1, IDC_DESCENDING#9) {",
        "WM_CTLCOLORSTATIC, HDC#1, HWND#10) {",
        "WM_CTLCOLORSTATIC, HDC#1, IDC_CASEINSENSITIVE#11) {",
        "WM_CTLCOLORBTN, HDC#1, IDC_SORT#12) {",
    };
    EXPECT_EQ(colours, expected);
}

TEST_F(Trace, TheAddCommandReadsAddsEmptiesAndEnables)
{
    StartProgram();
    driver.Type("Bob");
    lines.clear();
    driver.Key(VK_RETURN);
    // The buffer of 50 matches the EM_LIMITTEXT of 49 set at the start: 49 characters and the
    // terminating zero. EnableWindow returns whether the window was disabled before, so FALSE for
    // Add means it was enabled by the typing, and TRUE for Sort that this first name enables it.
    // EN_UPDATE and EN_CHANGE arrive while SetDlgItemTextA is still running, hence the nesting.
    const Lines expected = {
        "  MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_ADD, BN_CLICKED, IDC_ADD#4) {",
        "    GetDlgItemTextA(IDD_MAIN#1, IDC_NAME, buffer, 50) = 3, \"Bob\"",
        "    SendDlgItemMessageA(IDD_MAIN#1, IDC_LIST, LB_ADDSTRING, 0, \"Bob\") = 0",
        "    SetDlgItemTextA(IDD_MAIN#1, IDC_NAME, NULL) {",
        "      MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_NAME, EN_UPDATE, IDC_NAME#3) {",
        "        SendDlgItemMessageA(IDD_MAIN#1, IDC_NAME, EM_LINELENGTH, 0, 0) = 0",
        "        GetDlgItem(IDD_MAIN#1, IDC_ADD) = IDC_ADD#4",
        "        EnableWindow(IDC_ADD#4, FALSE) = FALSE",
        "      } = TRUE",
        "      MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_NAME, EN_CHANGE, IDC_NAME#3) = TRUE",
        "    } = TRUE",
        "    GetDlgItem(IDD_MAIN#1, IDC_NAME) = IDC_NAME#3",
        "    SetFocus(IDC_NAME#3) = IDC_NAME#3",
        "    GetDlgItem(IDD_MAIN#1, IDC_SORT) = IDC_SORT#12",
        "    EnableWindow(IDC_SORT#12, TRUE) = TRUE",
        "  } = TRUE",
    };
    EXPECT_EQ(Block("MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_ADD,"), expected);
}

TEST_F(Trace, SortingFourNamesReadsTenTimesAndMovesFour)
{
    StartProgram();
    Add({"b", "B", "a", "A"});
    ASSERT_TRUE(driver.Click(IDC_SORT));
    const std::string send = "    SendDlgItemMessageA(IDD_MAIN#1, IDC_LIST, ";
    // The 1 is the length LB_GETTEXT returns, so this helper fits only names of one character.
    auto read = [&](int i, const char *text) {
        return send + "LB_GETTEXT, " + std::to_string(i) + ", buffer) = 1, \"" + text + "\"";
    };
    // A move deletes the string at j and inserts it at j - 1. LB_DELETESTRING returns how many
    // strings are left, 3 of the 4, and LB_INSERTSTRING the index it used.
    auto move = [&](int j, const char *text) {
        return Lines{send + "LB_DELETESTRING, " + std::to_string(j) + ", 0) = 3",
                     send + "LB_INSERTSTRING, " + std::to_string(j - 1) + ", \"" + text +
                         "\") = " + std::to_string(j - 1)};
    };
    // Case is ignored, so "b" and "B" compare equal and keep their order, as do "a" and "A". The
    // list goes b B a A, b a B A, b a A B in the first pass, then a b A B, a A b B in the second.
    // Each pass reads one name fewer: 4 + 3 + 2 + 1 = 10 reads.
    Lines expected = {
        "  MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_SORT, BN_CLICKED, IDC_SORT#12) {",
        "    IsDlgButtonChecked(IDD_MAIN#1, IDC_CASEINSENSITIVE) = BST_CHECKED",
        "    IsDlgButtonChecked(IDD_MAIN#1, IDC_DESCENDING) = BST_UNCHECKED",
        send + "LB_GETCOUNT, 0, 0) = 4",
    };
    /* Pass 1 carries "b" to the end; "a" and "A" move up past it. */
    for (const Lines &part :
         {Lines{read(0, "b"), read(1, "B"), read(2, "a")}, move(2, "a"), Lines{read(3, "A")},
          move(3, "A"),
          /* pass 2: "a" and "A" move up past "b" */
          Lines{read(0, "b"), read(1, "a")}, move(1, "a"), Lines{read(2, "A")}, move(2, "A"),
          /* passes 3 and 4 move nothing */
          Lines{read(0, "a"), read(1, "A"), read(0, "a"), "  } = TRUE"}})
    {
        expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(Block("MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_SORT,"), expected);
    EXPECT_EQ(driver.ListItems(IDC_LIST), (std::vector<std::string>{"a", "A", "b", "B"}));
}

TEST_F(Trace, TheQuitQuestionNestsInsideItsCommand)
{
    StartProgram();
    // Drops the start-up lines, so that the comparison below covers all that Escape causes apart
    // from repaints.
    lines.clear();
    driver.Key(VK_ESCAPE);
    /* The box waits for its answer: the calls around it are open. */
    const Lines asking = {
        "  MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDCANCEL, 0, NULL) {",
        "    MessageBoxA(IDD_MAIN#1, \"Do you really want to quit?\", \"Confirm\", "
        "MB_YESNO|MB_ICONQUESTION) {",
        "      MainDlgProc(IDD_MAIN#1, WM_ENABLE, FALSE, 0) = FALSE",
        "      MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_NAME, EN_KILLFOCUS, IDC_NAME#3) = TRUE",
    };
    EXPECT_EQ(WithoutRepaints(lines), asking);
    lines.clear();
    ASSERT_TRUE(driver.Click(IDYES));
    // The order matters: the owner is enabled and has its focus back before MessageBoxA returns.
    // EndDialog does not destroy the dialog at once; WM_DESTROY comes after the command has
    // returned. The last line closes the DialogBoxParamA call from the start, with the 0 given to
    // EndDialog as its result.
    const Lines answered = {
        "      MainDlgProc(IDD_MAIN#1, WM_ENABLE, TRUE, 0) = FALSE",
        "      MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_NAME, EN_SETFOCUS, IDC_NAME#3) = TRUE",
        "    } = IDYES",
        "    EndDialog(IDD_MAIN#1, 0) = TRUE",
        "  } = TRUE",
        "  MainDlgProc(IDD_MAIN#1, WM_DESTROY, 0, 0) = TRUE",
        "} = 0",
    };
    EXPECT_EQ(WithoutRepaints(lines), answered);
    EXPECT_FALSE(driver.Running());
}

TEST_F(Trace, FiltersChooseTheTraffic)
{
    struct Case
    {
        const char *what;
        core::TraceFilter filter;
        int id;
        Lines wanted;   /* lines that must be there, without their indentation */
        Lines unwanted; /* starts of lines that must not */
    };
    const Case cases[] = {
        {"the program's own",
         core::TraceFilter::Program,
         0,
         {"SendDlgItemMessageA(IDD_MAIN#1, IDC_LIST, LB_ADDSTRING, 0, \"x\") = 0"},
         {"WM_", "MessageBoxProc", "LB_"}},
        {"everything: the dialog manager's messages, the controls' own and the message box's",
         core::TraceFilter::Everything,
         0,
         {"SendDlgItemMessageA(IDD_MAIN#1, IDC_LIST, LB_ADDSTRING, 0, \"x\") = 0",
          "SetDlgItemTextA(IDD_MAIN#1, IDC_NAME, NULL) {",
          "WM_COMMAND(IDD_MAIN#1, IDC_NAME, EN_UPDATE, IDC_NAME#3) {",
          "WM_ENABLE(IDC_ADD#4, FALSE, 0) = 0", "DM_GETDEFID(IDD_MAIN#1, 0, 0) {",
          "} = MAKELRESULT(IDC_ADD, DC_HASDEFID)",
          "MessageBoxProc(HWND#13, WM_INITDIALOG, IDYES#16, 0) = TRUE"},
         {"LB_ADDSTRING("}},
        {"one control: what the list box gets and sends",
         core::TraceFilter::Control,
         IDC_LIST,
         {"SendDlgItemMessageA(IDD_MAIN#1, IDC_LIST, LB_ADDSTRING, 0, \"x\") = 0",
          "SendDlgItemMessageA(IDD_MAIN#1, IDC_LIST, LB_GETCURSEL, 0, 0) = 0",
          "MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_LIST, LBN_DBLCLK, IDC_LIST#6) {"},
         {"GetDlgItemTextA", "EnableWindow", "MessageBoxA",
          "MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_NAME"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        lines.clear();
        {
            // Each case has a program of its own, started under its own filter, and the fixture's
            // driver stays unused. The steps add one name, double-click it, which brings up a
            // message box, and answer No, so that each filter is shown the same traffic.
            headless::Driver run;
            InstallProgramNames();
            core::StartTrace(
                [this](const std::string &line) { lines.push_back(WithoutPlace(line)); }, c.filter,
                c.id);
            run.Start();
            run.Type("x");
            run.Key(VK_RETURN);
            ASSERT_TRUE(run.ClickListItem(IDC_LIST, 0, 2));
            ASSERT_TRUE(run.Click(IDNO));
        }
        core::StopTrace();
        for (const std::string &want : c.wanted)
        {
            bool found = false;
            for (const std::string &line : lines)
            {
                // A wanted line must match whole, from its first character after the indentation
                // to its end; the unwanted ones below are compared only as far as they go, so
                // "LB_" rules out any line that begins with it.
                found = found || line.substr(line.find_first_not_of(' ')) == want;
            }
            EXPECT_TRUE(found) << want;
        }
        for (const std::string &line : lines)
        {
            for (const std::string &start : c.unwanted)
            {
                EXPECT_NE(line.substr(line.find_first_not_of(' '), start.size()), start) << line;
            }
        }
    }
}

/* Each call of the program carries the file and line it is made from; each
 * call of a dialog procedure, the procedure's place and the line of the case
 * that handles the message: the command's inside WM_COMMAND's, the
 * message's, none for a message that no case handles. */
TEST(TracePlaces, EachCallCarriesItsPlaceInTheSource)
{
    Lines lines;
    headless::Driver driver;
    InstallProgramNames();
    // Keeps the lines as they come, places included, which is why this test does not use the
    // fixture. It must therefore stop the trace itself, before the local lines goes out of scope.
    core::StartTrace([&](const std::string &line) { lines.push_back(line); });
    driver.Start();
    driver.Type("Bob");
    lines.clear();
    driver.Key(VK_RETURN);
    driver.Click(IDC_SORT);
    core::StopTrace();
    // These numbers are those of the real sources: a line added or removed above one of these
    // places in src/main_dialog.cpp or src/sort_list.cpp means changing them here. The list is not
    // compared in order; each entry only has to occur somewhere.
    const Lines wanted = {
        "  MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_ADD, BN_CLICKED, IDC_ADD#4) {  // "
        "src/main_dialog.cpp:30, case 64",
        "    GetDlgItemTextA(IDD_MAIN#1, IDC_NAME, buffer, 50) = 3, \"Bob\"  // "
        "src/main_dialog.cpp:65",
        "    SendDlgItemMessageA(IDD_MAIN#1, IDC_LIST, LB_ADDSTRING, 0, \"Bob\") = 0  // "
        "src/main_dialog.cpp:66",
        "    SetDlgItemTextA(IDD_MAIN#1, IDC_NAME, NULL) {  // src/main_dialog.cpp:67",
        "      MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_NAME, EN_UPDATE, IDC_NAME#3) {  // "
        "src/main_dialog.cpp:30, case 55",
        "  MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_SORT, BN_CLICKED, IDC_SORT#12) {  // "
        "src/main_dialog.cpp:30, case 88",
        "    SendDlgItemMessageA(IDD_MAIN#1, IDC_LIST, LB_GETCOUNT, 0, 0) = 1  // "
        "src/sort_list.cpp:26",
        "  MainDlgProc(IDD_MAIN#1, DM_GETDEFID, 0, 0) = FALSE  // src/main_dialog.cpp:30",
        "  MainDlgProc(IDD_MAIN#1, WM_CTLCOLORDLG, HDC#1, IDD_MAIN#1) {  // "
        "src/main_dialog.cpp:30, case "
        "118",
        "    SetBkColor(HDC#1, RGB(192,192,192)) = RGB(212,208,200)  // src/main_dialog.cpp:121",
    };
    for (const std::string &want : wanted)
    {
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    }
    /* Closing lines carry none; every other line one. */
    for (const std::string &line : lines)
    {
        // True when the first character after the indentation is "}". In a line without any "}"
        // the second find gives npos, which differs from the position of its first character.
        bool closing = line.find_first_not_of(' ') == line.find('}');
        // Checks both directions at once: a closing line or one that starts with "#" must have no
        // place, and any other line must have one.
        EXPECT_EQ(line.find("  // ") == std::string::npos, closing || line[0] == '#') << line;
    }
}

TEST_F(Trace, ATraceStartedLateNamesTheDialogsByTheirTemplates)
{
    InstallProgramNames();
    driver.Start();
    ASSERT_TRUE(driver.Running());
    core::StartTrace([this](const std::string &line) { lines.push_back(WithoutPlace(line)); });
    driver.Type("B");
    ASSERT_FALSE(lines.empty());
    // The dialog was opened before the trace, so its DialogBoxParamA line is absent and this call
    // has no indentation. The edit box is #2 here but #3 in a trace from the start: the numbers
    // depend on when the trace began and cannot be compared between the two.
    EXPECT_EQ(lines[0], "MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_NAME, EN_UPDATE, IDC_NAME#2) {");
}

TEST(TraceOptions, CommandLinesAreReadOrRefused)
{
    // Needed for the filters given by name, such as IDC_LIST, to be found.
    InstallProgramNames();
    struct Case
    {
        const char *arg;
        bool isTraceOption;
        bool error;
        bool on;
        const char *file;
        core::TraceFilter filter;
        int id;
    };
    // A filter alone does not turn the trace on: on stays false for those rows. "--tracer" shows
    // that the beginning "--trace" is not enough; it is reported as no trace option and without an
    // error, just like a scenario's name.
    const Case cases[] = {
        {"--trace", true, false, true, "", core::TraceFilter::Program, 0},
        {"--trace=out.txt", true, false, true, "out.txt", core::TraceFilter::Program, 0},
        {"--trace=", true, true, true, "", core::TraceFilter::Program, 0},
        {"--trace-filter=all", true, false, false, "", core::TraceFilter::Everything, 0},
        {"--trace-filter=program", true, false, false, "", core::TraceFilter::Program, 0},
        {"--trace-filter=IDC_LIST", true, false, false, "", core::TraceFilter::Control, IDC_LIST},
        {"--trace-filter=IDOK", true, false, false, "", core::TraceFilter::Control, IDOK},
        {"--trace-filter=102", true, false, false, "", core::TraceFilter::Control, 102},
        {"--trace-filter=IDC_NOSUCH", true, true, false, "", core::TraceFilter::Program, 0},
        {"--trace-filter=70000", true, true, false, "", core::TraceFilter::Program, 0},
        {"--trace-filter=", true, true, false, "", core::TraceFilter::Program, 0},
        {"--tracer", false, false, false, "", core::TraceFilter::Program, 0},
        {"scenario.scn", false, false, false, "", core::TraceFilter::Program, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.arg);
        core::TraceOptions options;
        std::string error;
        EXPECT_EQ(core::ParseTraceOption(c.arg, options, error), c.isTraceOption);
        EXPECT_EQ(!error.empty(), c.error) << error;
        // After an error the options are not compared, so the last four values of a refused row
        // promise nothing.
        if (!c.error)
        {
            EXPECT_EQ(options.on, c.on);
            EXPECT_EQ(options.file, c.file);
            EXPECT_EQ(options.filter, c.filter);
            EXPECT_EQ(options.controlId, c.id);
        }
    }
}

TEST(TraceOptions, AFileThatCannotBeWrittenIsSaidSo)
{
    core::TraceOptions options;
    options.on = true;
    // Relies on there being no such directory under the folder the test runs in. The end of the
    // expected message is the system's own text for a missing path.
    options.file = "no-such-directory/trace.txt";
    std::string error;
    EXPECT_FALSE(core::StartTraceFromOptions(options, error));
    EXPECT_EQ(error,
              "cannot write the trace to no-such-directory/trace.txt: No such file or directory");
    EXPECT_FALSE(core::Tracing());
}

} // namespace
