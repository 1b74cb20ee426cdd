/*
 * The comparison behind lstrcmpiA on three texts from any bytes: an order
 * that a sort can rely on. Each text equals itself and its ASCII capitals;
 * each pair compares the opposite way round; and on each ordering of the
 * three, a <= b and b <= c give a <= c.
 */

#include <windows.h>

#include <cstdlib>
#include <string>

#include "fuzz_input.h"

namespace
{

int Sign(int n)
{
    return (n > 0) - (n < 0);
}

int Compare(const std::string &a, const std::string &b)
{
    return Sign(lstrcmpiA(a.c_str(), b.c_str()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    std::string t[3];
    for (std::string &s : t)
    {
        s = in.Text(64);
        s = s.substr(0, s.find('\0')); /* a C string ends at its first zero */
    }
    for (const std::string &s : t)
    {
        Require(Compare(s, s) == 0, "a text equals itself");
        std::string capitals = s;
        for (char &c : capitals)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        Require(Compare(s, capitals) == 0, "a text equals its ASCII capitals");
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            Require(Compare(t[i], t[j]) == -Compare(t[j], t[i]),
                    "a pair compares the opposite way round");
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto &o : orders)
    {
        const std::string &a = t[o[0]], &b = t[o[1]], &c = t[o[2]];
        if (Compare(a, b) <= 0 && Compare(b, c) <= 0)
            Require(Compare(a, c) <= 0, "a <= b and b <= c give a <= c");
    }
    return 0;
}
