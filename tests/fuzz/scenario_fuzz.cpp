/*
 * The scenario runner on any text: it either passes the file or names the
 * step that fails, with its file and line, in its last line; and it returns
 * 0 or 1 accordingly, never anything else.
 */

#include <cstdlib>

#include "fuzz_input.h"
#include <sstream>
#include <string>

#include "headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    std::ostringstream out;
    int result = headless::RunScenario(in, "fuzz.scn", out);
    std::string printed = out.str();
    Require(!printed.empty() && printed.back() == '\n',
            "the runner ends its output with a whole line");
    size_t last = printed.rfind('\n', printed.size() - 2);
    std::string line = printed.substr(last == std::string::npos ? 0 : last + 1);
    if (result == 0)
        Require(line == "passed\n", "a file that passes ends with \"passed\"");
    else
        Require(result == 1 && line.rfind("fuzz.scn:", 0) == 0,
                "a file that fails names its step last, and the result is 1");
    return 0;
}
