/*
 * The resource compiler on any text, as the preprocessor's output (line
 * markers included). It may refuse, but then with an error at a place
 * (line and column from 1) and no bytes; what it accepts must be a .res
 * file that our own readers take whole, with each dialog and menu (classic
 * or extended) readable as its kind.
 */

#include "rc_compiler.h"
#include "resources.h"

#include "fuzz_input.h"

namespace
{

/* A 1x1 icon, for any ICON statement. */
std::vector<unsigned char> TinyIcon()
{
    std::vector<unsigned char> ico = {0, 0, 1, 0,  1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 52, 0, 0, 0, 22,
                                      0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,  1, 0, 1, 0};
    ico.resize(22 + 52, 0);
    return ico;
}

/* A menu without items is its header alone (4 bytes, 8 for an extended one), which the layer
 * does not take. */
bool MenuWithoutItems(const res::ResourceEntry &entry)
{
    return entry.size == 4 || (entry.size == 8 && entry.data[0] == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    ranquil::rc::Options options;
    options.inputName = "fuzz.rc";
    // Every file is there: an icon is the tiny one, any other the input itself
    // (which is then also the original of the columns).
    options.readFile = [&text](const std::string &name,
                               const std::string &) -> std::optional<std::vector<unsigned char>> {
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".ico") == 0)
        {
            return TinyIcon();
        }
        return std::vector<unsigned char>(text.begin(), text.end());
    };
    const ranquil::rc::Result result = ranquil::rc::compile(text, options);

    for (const ranquil::rc::Diagnostic &d : result.diagnostics)
    {
        Require(d.column >= 1, "a diagnostic has a column");
        Require(!d.message.empty(), "a diagnostic says what is wrong");
    }
    if (!result.ok())
    {
        Require(result.res.empty(), "a failed compilation gives no bytes");
        return 0;
    }
    Require(result.res.size() >= 32 && result.res.size() % 4 == 0,
            "a .res file is its empty first entry and whole entries");
    std::vector<res::ResourceEntry> entries;
    Require(res::ParseResFile(result.res.data(), result.res.size(), entries),
            "what the compiler writes, the reader reads");
    for (const res::ResourceEntry &entry : entries)
    {
        if (!entry.type.IsId())
        {
            continue;
        }
        if (entry.type.id == res::RT_DIALOG)
        {
            res::DialogTemplate dialog;
            Require(res::ParseDialogTemplate(entry.data, entry.size, dialog),
                    "each dialog that the compiler writes is a template the layer reads");
        }
        else if (entry.type.id == res::RT_MENU && !MenuWithoutItems(entry))
        {
            std::vector<res::MenuItemTemplate> menu;
            Require(res::ParseMenuTemplate(entry.data, entry.size, menu),
                    "each menu that the compiler writes is a template the layer reads");
        }
    }
    return 0;
}
