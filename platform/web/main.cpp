/*
 * The page's start-up: installs the page's front end and calls the
 * program's WinMain as the platform's start-up does. When WinMain returns
 * the page shows that the program has ended, with its exit code.
 */

#include "core/core.h"
#include "stepper.h"
#include "trace_pane.h"
#include "web_frontend.h"

#include <emscripten.h>

EM_JS(double, page_scale, (), { return Module.page.scale(); });
EM_JS(void, page_ended, (int code), { Module.page.ended(code); });

int main()
{
    web::WebFrontEnd frontEnd(page_scale());
    core::SetFrontEnd(&frontEnd);
    web::StartPaneTrace();
    web::StartStepper();
    int result = WinMain(core::ProgramModule(), NULL, (LPSTR) "", SW_SHOWDEFAULT);
    web::EndStepper();
    web::EndPaneTrace();
    core::SetFrontEnd(nullptr);
    page_ended(result);
    return result;
}
