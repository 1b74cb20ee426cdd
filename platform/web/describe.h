/*
 * What the page tells about the program's windows, read from the core's
 * model: for each window its caption, its controls with their role, name,
 * state and place, and its menu, as JSON. The page builds the mirror for
 * screen readers from it (an element with its ARIA role, name and state
 * for each control) and reports the places of the controls, so that input
 * can be aimed at them as a user aims it.
 */

#ifndef RANQUIL_WEB_DESCRIBE_H
#define RANQUIL_WEB_DESCRIBE_H

#include "core/model.h"
#include "look/painter.h"

#include <string>

namespace web
{

/* The role of a control, as the mirror shows it: "button", "checkbox",
 * "radio", "group", "textbox", "listbox", "text" or "image". */
const char *RoleOf(const core::Window &control);

/* The accessible name: the control's own text without its '&' marks, or,
 * for an edit or list box, the text of the static or group box before it
 * in the template (its label). The mnemonic character goes to *key (0 for
 * none). */
std::string NameOf(const core::Dialog &dialog, const core::Window &control, char *key);

/* One window, with its controls and menu. */
std::string DescribeWindow(const core::Dialog &dialog);

/* Every window's place on the page and the stacking order, the active one. */
std::string DescribeLayout(const look::Sizes &sizes);

/* A JSON string literal of UTF-8 text. */
std::string JsonString(const std::string &utf8);

} // namespace web

#endif
