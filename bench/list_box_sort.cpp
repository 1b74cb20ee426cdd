/*
 * SortList itself, on the list box of the main dialog's template, built by
 * the core on the headless front end.
 */

#include "subjects.h"

#include "core/core.h"
#include "headless.h"
#include "ranquil.h"
#include "resource_ids.h"

#include <memory>

namespace bench
{

namespace
{

INT_PTR CALLBACK HostProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

/* The main dialog without its procedure: only the list box is used. */
class Host
{
  public:
    Host()
    {
        core::SetFrontEnd(&screen_);
        dialog_ =
            core::CreateDialogFromResource(core::ProgramModule(), IDD_MAIN, nullptr, HostProc, 0);
    }
    ~Host()
    {
        if (dialog_)
        {
            core::DestroyDialog(dialog_);
        }
        core::SetFrontEnd(nullptr);
    }
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    core::Dialog *dialog() const
    {
        return dialog_;
    }

  private:
    headless::HeadlessFrontEnd screen_; // no input: nothing waits
    core::Dialog *dialog_ = nullptr;
};

/* Made on first use; ended before main returns, while the core still stands. */
std::unique_ptr<Host> host;

core::Dialog *Dialog()
{
    if (!host)
    {
        host = std::make_unique<Host>();
    }
    return host->dialog();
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
    },
    [] { host.reset(); }});

} // namespace

} // namespace bench
