/*
 * The accessible description of the program's windows (access/), as JSON
 * for the page's mirror: each node with its role's name, name, key, states,
 * text (with its selection and caret), place, parent, children and labels.
 * page.js builds an element with its ARIA role, name and state for each
 * node from it, and gives the browser's focus to the focused node's.
 */

#ifndef RANQUIL_WEB_MIRROR_H
#define RANQUIL_WEB_MIRROR_H

#include "access/description.h"

#include <string>

namespace web
{

std::string MirrorJson(const a11y::Tree &tree);

} // namespace web

#endif
