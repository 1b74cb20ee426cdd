/*
 * Turns an accessible tree into one JSON object by joining strings. MirrorJson writes the window
 * ids, the active and focused ids, then hands each node to NodeJson, which uses Ids for its lists.
 * Nodes stay a flat array and refer to one another by id, so the reader rebuilds the hierarchy
 * from parent and children.
 */
#include "mirror.h"

#include "describe.h"

namespace web
{

namespace
{

// The comma goes before every id but the first: 3 and 7 give [3,7], an empty list [].
std::string Ids(const std::vector<a11y::NodeId> &ids)
{
    std::string out = "[";
    for (size_t i = 0; i < ids.size(); i++)
    {
        out += (i ? "," : "") + std::to_string(ids[i]);
    }
    return out + "]";
}

std::string NodeJson(const a11y::Node &n)
{
    const core::Rect &r = n.extents;
    // Texts pass through JsonString for quoting; numbers and booleans stand bare. Actions go out
    // as a count, and an Assist event later names one by number.
    return "{\"id\":" + std::to_string(n.id) + ",\"role\":" + JsonString(a11y::RoleName(n.role)) +
           ",\"name\":" + JsonString(n.name) + ",\"description\":" + JsonString(n.description) +
           ",\"key\":" + JsonString(n.keyBinding) +
           ",\"accelerator\":" + JsonString(n.accelerator) +
           ",\"states\":" + std::to_string(n.states) +
           ",\"hasText\":" + (n.hasText ? "true" : "false") + ",\"text\":" + JsonString(n.text) +
           ",\"selection\":[" + std::to_string(n.selectionStart) + "," +
           std::to_string(n.selectionEnd) + "," + std::to_string(n.caret) + "]" +
           ",\"actions\":" + std::to_string(n.actions.size()) + ",\"extents\":[" +
           std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height) + "],\"parent\":" + std::to_string(n.parent) +
           ",\"children\":" + Ids(n.children) + ",\"labelledBy\":" + std::to_string(n.labelledBy) +
           ",\"labelFor\":" + Ids(n.labelFor) +
           ",\"window\":" + std::to_string((unsigned long)(uintptr_t)n.window) + "}";
}

} // namespace

std::string MirrorJson(const a11y::Tree &tree)
{
    std::string out = "{\"windows\":" + Ids(tree.windows) +
                      ",\"active\":" + std::to_string(tree.active) +
                      ",\"focus\":" + std::to_string(tree.focus) + ",\"nodes\":[";
    // The entries carry no index, so a flag keeps the first from getting a comma.
    bool first = true;
    for (const auto &entry : tree.nodes)
    {
        out += (first ? "" : ",") + NodeJson(entry.second);
        first = false;
    }
    return out + "]}";
}

} // namespace web
