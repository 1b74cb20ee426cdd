/*
 * What the page reports of the program's windows, read from the core's
 * model, as JSON: for each window its caption, its controls with their
 * identifiers, texts, states and places, and its menu; the windows' places
 * and order. The tests read what is shown from it and aim their input at
 * the places it gives, as a user aims it. (The mirror for screen readers
 * comes from the accessible description: mirror.h.)
 */

#ifndef RANQUIL_WEB_DESCRIBE_H
#define RANQUIL_WEB_DESCRIBE_H

#include "core/model.h"
#include "look/painter.h"

#include <string>

namespace web
{

/* One window, with its controls and menu. */
std::string DescribeWindow(const core::Dialog &dialog);

/* Every window's place on the page and the stacking order, the active one. */
std::string DescribeLayout(const look::Sizes &sizes);

/* A JSON string literal of UTF-8 text. */
std::string JsonString(const std::string &utf8);

} // namespace web

#endif
