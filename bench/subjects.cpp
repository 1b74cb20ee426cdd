/*
 * Keeps the subjects in a function-local static, so the list exists whenever a Registration in
 * another source file asks for it at start-up.
 */
#include "subjects.h"

namespace bench
{

std::vector<Subject> &Subjects()
{
    static std::vector<Subject> subjects;
    return subjects;
}

} // namespace bench
