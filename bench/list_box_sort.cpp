/*
 * SortList itself, on the list box of the main dialog's template, built by
 * the core without a screen.
 */

#include "subjects.h"

#include "core/core.h"
#include "ranquil.h"
#include "resource_ids.h"

namespace bench
{

namespace
{

/* A front end that shows nothing and has no input. */
class NoScreen : public core::FrontEnd
{
  public:
    bool WaitForInput() override
    {
        return false;
    }
    int BaseUnitX() const override
    {
        return 7;
    }
    int BaseUnitY() const override
    {
        return 13;
    }
    int TextWidth(const std::string &ansi) const override
    {
        return 6 * static_cast<int>(ansi.size());
    }
    int TextHeight() const override
    {
        return 13;
    }
    std::string GetClipboard() override
    {
        return std::string();
    }
    void SetClipboard(const std::string &) override
    {
    }
    void WindowOpened(core::Dialog *) override
    {
    }
    void WindowClosed(core::Dialog *) override
    {
    }
    void Repaint(core::Dialog *) override
    {
    }
};

INT_PTR CALLBACK HostProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

/* The main dialog without its procedure: only the list box is used. */
core::Dialog *Dialog()
{
    static NoScreen screen;
    static core::Dialog *dialog = nullptr;
    if (!dialog)
    {
        core::SetFrontEnd(&screen);
        dialog =
            core::CreateDialogFromResource(core::ProgramModule(), IDD_MAIN, nullptr, HostProc, 0);
    }
    return dialog;
}

const Registration registration(Subject{
    "listbox", 0,
    [](const std::vector<std::string> &names) {
        core::Dialog *dialog = Dialog();
        SendDlgItemMessageA(dialog, IDC_LIST, LB_RESETCONTENT, 0, 0);
        for (const std::string &name : names)
        {
            SendDlgItemMessageA(dialog, IDC_LIST, LB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(name.c_str()));
        }
        core::RepaintDirtyWindows();
        core::ClearMessageCounts();
    },
    [](bool caseInsensitive) { SortList(Dialog(), IDC_LIST, caseInsensitive, FALSE); },
    [] {
        core::Dialog *dialog = Dialog();
        std::vector<std::string> names;
        const int count =
            static_cast<int>(SendDlgItemMessageA(dialog, IDC_LIST, LB_GETCOUNT, 0, 0));
        for (int k = 0; k < count; ++k)
        {
            char buffer[50] = {};
            SendDlgItemMessageA(dialog, IDC_LIST, LB_GETTEXT, k, reinterpret_cast<LPARAM>(buffer));
            names.emplace_back(buffer);
        }
        return names;
    }});

} // namespace

} // namespace bench
