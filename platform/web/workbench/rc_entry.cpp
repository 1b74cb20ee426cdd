/*
 * The project's resource compiler (tools/rc) for the workbench's build in
 * the browser: a WebAssembly module of its own (rc.wasm), which the build's
 * worker (rc.js) hands the preprocessed script and the icon, and which
 * gives back the .res bytes and the compiler's messages, one a line, as
 * format() writes them.
 */

#include "rc_compiler.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

std::vector<unsigned char> res;
std::string messages;

} // namespace

extern "C"
{

    /* Room in the module's memory for an input of n bytes. */
    __attribute__((export_name("rc_buffer"))) unsigned char *rc_buffer(size_t n)
    {
        return static_cast<unsigned char *>(std::malloc(n ? n : 1));
    }

    __attribute__((export_name("rc_free"))) void rc_free(unsigned char *p)
    {
        std::free(p);
    }

    /*
     * Compiles the preprocessed script (named inputName before its first
     * line marker); the one file that it may name is the icon, iconName.
     * Returns 1 when the .res is made.
     */
    __attribute__((export_name("rc_run"))) int rc_run(const char *text, size_t length,
                                                      const char *inputName,
                                                      const unsigned char *icon, size_t iconLength,
                                                      const char *iconName)
    {
        ranquil::rc::Options options;
        options.inputName = inputName;
        const std::vector<unsigned char> iconBytes(icon, icon + iconLength);
        const std::string wanted = iconName;
        options.readFile = [&](const std::string &name,
                               const std::string &) -> std::optional<std::vector<unsigned char>> {
            const bool matches =
                name == wanted ||
                (name.size() > wanted.size() && name.compare(name.size() - wanted.size() - 1,
                                                             std::string::npos, "/" + wanted) == 0);
            if (matches)
            {
                return iconBytes;
            }
            return std::nullopt;
        };
        ranquil::rc::Result result = ranquil::rc::compile(std::string_view(text, length), options);
        res = std::move(result.res);
        messages.clear();
        for (const ranquil::rc::Diagnostic &d : result.diagnostics)
        {
            messages += ranquil::rc::format(d);
            messages += '\n';
        }
        return result.ok() ? 1 : 0;
    }

    __attribute__((export_name("rc_res"))) const unsigned char *rc_res()
    {
        return res.data();
    }
    __attribute__((export_name("rc_res_size"))) size_t rc_res_size()
    {
        return res.size();
    }
    __attribute__((export_name("rc_messages"))) const char *rc_messages()
    {
        return messages.c_str();
    }
    __attribute__((export_name("rc_messages_size"))) size_t rc_messages_size()
    {
        return messages.size();
    }
}
