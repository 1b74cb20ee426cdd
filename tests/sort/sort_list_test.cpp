/*
 * The program's SortList on a list box of our own dialog services: every
 * case of sort_cases.txt, its order and the list box messages it costs.
 * The list box is the one of the main dialog's template, built headlessly.
 */

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "no_screen.h"
#include "ranquil.h"
#include "resource_ids.h"
#include "sort_table.h"

namespace
{

INT_PTR CALLBACK HostProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

// Reads through the same list box messages that the test counts, so it must not run between the
// snapshot taken before a sort and the one after it.
std::vector<std::string> Items(HWND dlg)
{
    std::vector<std::string> items;
    int count = static_cast<int>(SendDlgItemMessageA(dlg, IDC_LIST, LB_GETCOUNT, 0, 0));
    for (int k = 0; k < count; ++k)
    {
        // LB_GETTEXT is given no buffer size: a name may have at most 255 bytes.
        char text[256] = {};
        SendDlgItemMessageA(dlg, IDC_LIST, LB_GETTEXT, k, reinterpret_cast<LPARAM>(text));
        items.emplace_back(text);
    }
    return items;
}

class SortListOnListBox : public ::testing::Test
{
  protected:
    // The front end and the counting are in place before the dialog is made. A failed assertion
    // here skips the test body but not TearDown, which is why that checks for null.
    void SetUp() override
    {
        core::SetFrontEnd(&screen_);
        core::CountMessages(true);
        dialog_ =
            core::CreateDialogFromResource(core::ProgramModule(), IDD_MAIN, nullptr, HostProc, 0);
        ASSERT_NE(dialog_, nullptr);
        list_ = GetDlgItem(dialog_, IDC_LIST);
        ASSERT_NE(list_, nullptr);
    }
    void TearDown() override
    {
        if (dialog_ != nullptr)
            core::DestroyDialog(dialog_);
        core::SetFrontEnd(nullptr);
    }

    NoScreen screen_;
    core::Dialog *dialog_ = nullptr;
    HWND list_ = nullptr;
};

TEST_F(SortListOnListBox, EveryCaseOfTheTable)
{
    std::ifstream in(SORT_CASES_FILE);
    ASSERT_TRUE(in) << "cannot open " << SORT_CASES_FILE;
    std::vector<std::string> errors;
    const std::vector<sorttable::Case> cases = sorttable::ReadTable(in, errors);
    ASSERT_TRUE(errors.empty()) << "sort_cases.txt:" << errors.front();
    ASSERT_FALSE(cases.empty());

    const UINT counted[] = {LB_GETCOUNT, LB_GETTEXT, LB_DELETESTRING, LB_INSERTSTRING};
    for (const sorttable::Case &c : cases)
    {
        SCOPED_TRACE("sort_cases.txt:" + std::to_string(c.line) + ": " +
                     sorttable::QuoteAll(c.input) + " " +
                     sorttable::ModeName(c.caseInsensitive, c.descending));

        SendDlgItemMessageA(dialog_, IDC_LIST, LB_RESETCONTENT, 0, 0);
        for (const std::string &name : c.input)
            SendDlgItemMessageA(dialog_, IDC_LIST, LB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(name.c_str()));
        // Shows that the box kept the names in the order added; a box that sorted by itself would
        // be noticed here.
        ASSERT_EQ(Items(dialog_), c.input);

        const std::map<UINT, int> before = list_->received;
        SortList(dialog_, IDC_LIST, c.caseInsensitive, c.descending);
        std::map<UINT, int> during = list_->received;
        // received keeps adding up, and filling and reading the list count too. With three names,
        // the check above alone adds one LB_GETCOUNT and three LB_GETTEXT, which this takes off.
        for (const auto &entry : before)
            during[entry.first] -= entry.second;

        sorttable::Counts seen;
        seen.getCount = during[LB_GETCOUNT];
        seen.getText = during[LB_GETTEXT];
        // Comparisons are not visible as messages, so they are derived: each pass reads item 0
        // once without comparing. Three names give 6 reads and 3 comparisons; a sort that reads
        // nothing gives 0.
        seen.compare = seen.getText > 0 ? seen.getText - static_cast<int>(c.input.size()) : 0;
        seen.deleteString = during[LB_DELETESTRING];
        seen.insertString = during[LB_INSERTSTRING];
        for (UINT msg : counted)
            during.erase(msg);

        EXPECT_EQ(sorttable::QuoteAll(Items(dialog_)), sorttable::QuoteAll(c.output));
        EXPECT_EQ(sorttable::DescribeCounts(seen), sorttable::DescribeCounts(c.counts));
        // With the four expected kinds erased, what remains must not have grown during the sort.
        for (const auto &entry : during)
            EXPECT_EQ(entry.second, 0) << "message 0x" << std::hex << entry.first;
    }
}

} // namespace
