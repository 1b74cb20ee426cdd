/*
 * The predefined control classes, as the atoms that stand for them in a
 * dialog item template: what the resource compiler writes for a keyword
 * statement (PUSHBUTTON, EDITTEXT, ...) and what the template readers give
 * the dialog manager. Plain constants, so that both include them.
 */

#ifndef RANQUIL_CLASS_ATOMS_H
#define RANQUIL_CLASS_ATOMS_H

#include <cstdint>

namespace res
{

constexpr uint16_t ATOM_BUTTON = 0x0080;
constexpr uint16_t ATOM_EDIT = 0x0081;
constexpr uint16_t ATOM_STATIC = 0x0082;
constexpr uint16_t ATOM_LISTBOX = 0x0083;
constexpr uint16_t ATOM_SCROLLBAR = 0x0084;
constexpr uint16_t ATOM_COMBOBOX = 0x0085;

} // namespace res

#endif
