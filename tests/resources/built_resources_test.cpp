/*
 * What the build produced: the Windows executable's headers, imports and
 * resource section, each resource decoded and held against the tables below,
 * and the native build's compiled resources, which must be the same.
 */

#include "embedded.h"
#include "pe_file.h"
#include "resources.h"
#include "version_block.h"
#include "winstyles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

/* Readable text of a UTF-16 string: printable ASCII as it is, the rest as \xNN. */
std::string Text(const std::u16string &s)
{
    // Turns each code unit outside 0x20 to 0x7E into a backslash escape of at least two hex
    // digits: code 8 gives \x08, U+2019 gives \x2019. Control characters and accents therefore
    // show up in a failure message instead of disturbing it.
    std::string out;
    for (char16_t c : s)
    {
        if (c >= 0x20 && c < 0x7F)
        {
            out.push_back(static_cast<char>(c));
        }
        else
        {
            // The longest escape is a backslash, an x, four digits and the terminating zero, seven
            // bytes in all, because a char16_t has 16 bits.
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

std::string Text(const res::NameOrId &v)
{
    // A number prints as #100 and a string in quotes, so the string "100" and the number 100 can't
    // be taken for each other. CheckDialog relies on this form, and on "#0" for an absent menu,
    // class or control text.
    return v.IsId() ? "#" + std::to_string(v.id) : "\"" + Text(v.name) + "\"";
}

std::string Hex(uint32_t v)
{
    // Narrower values widen to 32 bits, and zero gives 0x0. The tests pass both sides of a
    // comparison through here so that a mismatch in flags is reported in hex.
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << v;
    return s.str();
}

/* One line for each field, so that a difference shows where it is. */
std::string Describe(const res::DialogTemplate &t)
{
    std::ostringstream s;
    s << "style " << Hex(t.style) << " exStyle " << Hex(t.exStyle) << " at " << t.x << "," << t.y
      << " size " << t.cx << "x" << t.cy << " menu " << Text(t.menu) << " class "
      << Text(t.windowClass) << " caption \"" << Text(t.title) << "\" font " << t.pointSize << " \""
      << Text(t.typeface) << "\"\n";
    for (const res::DialogItemTemplate &i : t.items)
    {
        // Creation data counts by its size only. Two templates that differ just in the content of
        // those bytes give the same text here; the byte comparison at the end of the native test
        // tells them apart.
        s << "  control " << i.id << " class " << Text(i.windowClass) << " text " << Text(i.title)
          << " at " << i.x << "," << i.y << " size " << i.cx << "x" << i.cy << " style "
          << Hex(i.style) << " exStyle " << Hex(i.exStyle) << " data " << i.creationData.size()
          << "\n";
    }
    return s.str();
}

// Writes an item, then its whole popup, then the next sibling, so the text follows the menu from
// top to bottom. Each level adds two blanks, and the recursion ends at items whose popup is empty.
void Describe(const std::vector<res::MenuItemTemplate> &items, int depth, std::ostringstream &s)
{
    for (const res::MenuItemTemplate &i : items)
    {
        s << std::string(2 * depth, ' ') << "flags " << Hex(i.flags) << " id " << i.id << " \""
          << Text(i.text) << "\"\n";
        Describe(i.popup, depth + 1, s);
    }
}

// Starts the recursion at depth 0 and returns the text, so that two menus, or a menu and a
// literal, can be compared as strings.
std::string Describe(const std::vector<res::MenuItemTemplate> &items)
{
    std::ostringstream s;
    Describe(items, 0, s);
    return s.str();
}

/* The expected templates. Each control also has WS_CHILD | WS_VISIBLE, and nothing else. */
struct ControlRow
{
    // The number of a predefined window class. CheckDialog expects "#" and this number, so a class
    // stored in the template by its name would fail.
    uint16_t windowClass;
    uint16_t id;
    const char16_t *text; /* null: the title is the resource number titleId */
    // Read only when text is null. An empty text is a different case: it expects "#0" as the
    // title.
    uint16_t titleId;
    int16_t x, y, cx, cy;
    // Leave the two common bits out of a row: CheckDialog adds them, then compares the whole
    // style, so a bit missing here or one too many fails.
    uint32_t style;
};

struct DialogTable
{
    uint16_t id;
    const char16_t *caption;
    int16_t x, y, cx, cy;
    // The complete style. Unlike a control's style, nothing is added to it before the comparison.
    uint32_t style;
    uint16_t menu; /* 0: none */
    // In template order, which Windows also uses as the tab order. Rows are matched with the
    // template's controls by position, so swapping two of them fails even if their contents are
    // right.
    std::vector<ControlRow> controls;
};

constexpr uint16_t BUTTON = res::ATOM_BUTTON;
constexpr uint16_t EDIT = res::ATOM_EDIT;
constexpr uint16_t STATIC = res::ATOM_STATIC;
constexpr uint16_t LISTBOX = res::ATOM_LISTBOX;
constexpr uint16_t NO_ID = 65535; /* -1 in the template's 16-bit field */

// clang-format off
const DialogTable MAIN_DIALOG = {
    100, u"Ranquil!", 54, 51, 194, 155,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT |
        DS_ABSALIGN,
    100,
    {
        {BUTTON,  NO_ID, u"&Enter a new name:", 0,   5,  10, 183,  33, BS_GROUPBOX},
        {EDIT,    100,   u"",                   0,  10,  23,  88,  12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
        {BUTTON,  101,   u"Add Name to &List",  0, 103,  22,  76,  14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {BUTTON,  NO_ID, u"&Sorter",            0,   5,  47, 183, 102, BS_GROUPBOX},
        {LISTBOX, 102,   u"",                   0,  11,  60,  86,  83, LBS_NOTIFY | WS_VSCROLL | WS_BORDER},
        {BUTTON,  NO_ID, u"Sort order",         0, 104,  56,  76,  38, BS_GROUPBOX},
        {BUTTON,  105,   u"&ascending",         0, 110,  67,  60,  12, BS_AUTORADIOBUTTON},
        {BUTTON,  106,   u"&descending",        0, 110,  79,  60,  12, BS_AUTORADIOBUTTON},
        {BUTTON,  NO_ID, u"Options",            0, 104,  97,  76,  24, BS_GROUPBOX},
        {BUTTON,  107,   u"&case insensitive",  0, 111, 107,  65,  12, BS_AUTOCHECKBOX | WS_TABSTOP},
        {BUTTON,  103,   u"&Sort List",         0, 104, 127,  76,  14, BS_PUSHBUTTON | WS_TABSTOP},
    },
};

// The SS_ICON row has a null text, so its title is expected to be the number 100, the same number
// as the icon group in RESOURCES. Id 1 is IDOK, the id Windows also sends when Enter or Escape
// handling falls to the OK button's command.
const DialogTable ABOUT_DIALOG = {
    101, u"About this program", 80, 71, 141, 73,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    {
        {BUTTON,  1,     u"OK",                 0,  46,  51,  50,  14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {STATIC,  NO_ID, nullptr,             100,   8,   9,  18,  20, SS_ICON},
        {STATIC,  NO_ID, u"Ranquil!",           0,  32,  10, 110,   8, SS_LEFT | WS_GROUP},
        {STATIC,  NO_ID, u"Quorvane",           0,  32,  20, 103,   8, SS_LEFT | WS_GROUP},
        {STATIC,  NO_ID, u"Sample Application", 0,  32,  32,  70,   8, SS_LEFT | WS_GROUP},
    },
};
// clang-format on

/* The resource section: (type, name), every one numbered and filed under the neutral language. */
const std::vector<std::pair<uint16_t, uint16_t>> RESOURCES = {
    {res::RT_ICON, 1},         {res::RT_ICON, 2},    {res::RT_ICON, 3},     {res::RT_ICON, 4},
    {res::RT_ICON, 5},         {res::RT_ICON, 6},    {res::RT_ICON, 7},     {res::RT_ICON, 8},
    {res::RT_ICON, 9},         {res::RT_MENU, 100},  {res::RT_DIALOG, 100}, {res::RT_DIALOG, 101},
    {res::RT_GROUP_ICON, 100}, {res::RT_VERSION, 1},
};

/* The version block's string table, in its order. Empty: a descriptive text of our choice. */
const std::vector<std::pair<std::u16string, std::u16string>> VERSION_STRINGS = {
    {u"CompanyName", u""},
    {u"FileDescription", u""},
    {u"FileVersion", u"1.0.000"},
    {u"InternalName", u"ranquil"},
    {u"LegalCopyright", u""},
    {u"LegalTrademarks", u""},
    {u"OriginalFilename", u"ranquil.exe"},
    {u"ProductName", u""},
    {u"ProductVersion", u"1.00.000"},
};

std::vector<uint8_t> ReadFile(const std::string &path)
{
    // Binary mode keeps line-end translation away from the bytes. A file that can't be opened
    // gives an empty vector and no error, so a caller has to check the size.
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Bytes(const res::ResourceEntry &e)
{
    // Copies the data so that two resources can be compared with ==. There must be at least size
    // readable bytes behind the pointer.
    return std::vector<uint8_t>(e.data, e.data + e.size);
}

// Reads the executable once for the whole suite and keeps the result in static members, because
// GoogleTest makes a new fixture object for each test. The tests only read that shared state, so
// they don't depend on their order. If loading failed, SetUp stops each test with the stored
// reason.
class BuiltExecutable : public ::testing::Test
{
  protected:
    /* The build's choice (the RANQUIL_EXE cache variable), or RANQUIL_EXE in the environment. */
    static std::string ExePath()
    {
        // The environment wins over the path compiled in. A variable that is set but empty counts
        // as not set.
        const char *path = std::getenv("RANQUIL_EXE");
        return path != nullptr && *path != 0 ? path : RANQUIL_EXE_PATH;
    }

    static void SetUpTestSuite()
    {
        // GoogleTest calls this once, before the suite's first test. Problems are not reported
        // here but kept in error_, so that SetUp can show them with each test.
        const std::string path = ExePath();
        // Opened only to tell a missing file, which gets the build instructions, from one that is
        // there but that ReadPeFile rejects. The early return leaves loaded_ false.
        std::ifstream probe(path, std::ios::binary);
        if (!probe)
        {
            error_ = path +
                     " is missing: build the `windows` preset first (cmake --preset windows && "
                     "cmake --build --preset windows; scripts/test.sh does so before the native "
                     "tests), or point RANQUIL_EXE at a built ranquil.exe";
            return;
        }
        loaded_ = ReadPeFile(path, exe_, error_);
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test looks at an
        // exe_ that was not loaded.
        ASSERT_TRUE(loaded_) << error_;
    }

    static const res::ResourceEntry &Resource(uint16_t type, uint16_t id)
    {
        // Static, so that the reference returned for a missing resource stays valid after the
        // call. Callers get an entry either way and assert on what they parse from it.
        static const res::ResourceEntry none;
        const res::ResourceEntry *e = res::FindResource(exe_.resources, type, id);
        return e != nullptr ? *e : none;
    }

    // Compares one dialog of the executable with its table, field by field. The ASSERT macros need
    // a void function and leave only this one, not the calling test; both callers have nothing
    // after the call.
    static void CheckDialog(const DialogTable &expected)
    {
        // Adds the dialog's number to every failure reported in this scope; the trace inside the
        // loop does the same for the control.
        SCOPED_TRACE("dialog " + std::to_string(expected.id));
        const res::ResourceEntry &entry = Resource(res::RT_DIALOG, expected.id);
        res::DialogTemplate t;
        ASSERT_TRUE(res::ParseDialogTemplate(entry.data, entry.size, t))
            << "no classic dialog template " << expected.id;

        EXPECT_EQ(Text(t.title), Text(expected.caption));
        EXPECT_EQ(t.pointSize, 8);
        EXPECT_EQ(Text(t.typeface), "MS Sans Serif");
        EXPECT_EQ(Text(t.menu), expected.menu ? "#" + std::to_string(expected.menu) : "#0");
        EXPECT_EQ(Text(t.windowClass), "#0") << "the default dialog class";
        EXPECT_EQ(std::make_tuple(t.x, t.y, t.cx, t.cy),
                  std::make_tuple(expected.x, expected.y, expected.cx, expected.cy));
        EXPECT_EQ(Hex(t.style), Hex(expected.style));
        EXPECT_EQ(Hex(t.exStyle), Hex(0));

        // Fatal, because the loop uses one index for both vectors.
        ASSERT_EQ(t.items.size(), expected.controls.size());
        for (size_t n = 0; n < t.items.size(); ++n)
        {
            const res::DialogItemTemplate &item = t.items[n];
            const ControlRow &row = expected.controls[n];
            // Several rows share NO_ID, so the position, counted from 1, is what singles a control
            // out.
            SCOPED_TRACE("control #" + std::to_string(n + 1) + " (id " + std::to_string(row.id) +
                         ")");
            EXPECT_EQ(Text(item.windowClass), "#" + std::to_string(row.windowClass));
            EXPECT_EQ(item.id, row.id);
            if (row.text != nullptr)
            {
                // A text is expected in quotes, as for a string title. An empty one is expected as
                // "#0", the printed form of an absent title, not as a pair of quotes.
                EXPECT_EQ(Text(item.title), row.text[0] ? "\"" + Text(row.text) + "\"" : "#0");
            }
            else
            {
                EXPECT_EQ(Text(item.title), "#" + std::to_string(row.titleId));
            }
            EXPECT_EQ(std::make_tuple(item.x, item.y, item.cx, item.cy),
                      std::make_tuple(row.x, row.y, row.cx, row.cy));
            // For the OK button of the about dialog, 0x40000000, 0x10000000, 0x00010000 and 1
            // combine to 0x50010001.
            EXPECT_EQ(Hex(item.style), Hex(WS_CHILD | WS_VISIBLE | row.style));
            EXPECT_EQ(Hex(item.exStyle), Hex(0));
            EXPECT_TRUE(item.creationData.empty());
        }
    }

    static bool loaded_;
    static std::string error_;
    static PeFile exe_;
};

// Stays false until ReadPeFile succeeds, so a missing file needs no assignment of its own.
bool BuiltExecutable::loaded_ = false;
std::string BuiltExecutable::error_;
PeFile BuiltExecutable::exe_;

TEST_F(BuiltExecutable, IsA32BitGuiProgramImportingOnlyTheSystemLibraries)
{
    EXPECT_EQ(Hex(exe_.magic), Hex(0x10B)) << "PE32";
    EXPECT_EQ(Hex(exe_.machine), Hex(0x14C)) << "i386";
    // The value for a console program would be 3.
    EXPECT_EQ(exe_.subsystem, 2) << "the graphical interface, not the console";

    const std::vector<std::string> allowed = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL",
                                              "MSVCRT.DLL"};
    // Without this an empty import list would pass, since the loop below would check nothing.
    EXPECT_FALSE(exe_.imports.empty());
    // Taken by value because the name is changed in place. DLL names ignore case, so "msvcrt.dll"
    // has to match "MSVCRT.DLL".
    for (std::string name : exe_.imports)
    {
        // The lambda takes an unsigned char because toupper is undefined for the negative values a
        // plain char can have.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end())
            << "imports from " << name;
    }
}

TEST_F(BuiltExecutable, ResourceSectionHoldsExactlyTheProgramsResources)
{
    std::vector<std::pair<uint16_t, uint16_t>> found;
    for (const res::ResourceEntry &e : exe_.resources)
    {
        EXPECT_TRUE(e.type.IsId() && e.name.IsId())
            << "resource " << Text(e.type) << "/" << Text(e.name) << " has a string name";
        EXPECT_EQ(e.language, 0) << "resource " << Text(e.type) << "/" << Text(e.name);
        found.emplace_back(e.type.id, e.name.id);
    }
    // Both lists are sorted, so the order in the section doesn't matter, but a missing, extra or
    // duplicate resource makes them differ. RESOURCES is constant, hence the copy.
    std::vector<std::pair<uint16_t, uint16_t>> expected = RESOURCES;
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST_F(BuiltExecutable, MainDialogTemplateMatchesTheTable)
{
    CheckDialog(MAIN_DIALOG);
}

TEST_F(BuiltExecutable, AboutTemplateMatchesTheTable)
{
    CheckDialog(ABOUT_DIALOG);
}

TEST_F(BuiltExecutable, MenuIsOnePopupWithAboutSeparatorAndQuit)
{
    const res::ResourceEntry &entry = Resource(res::RT_MENU, 100);
    std::vector<res::MenuItemTemplate> menu;
    ASSERT_TRUE(res::ParseMenuTemplate(entry.data, entry.size, menu));
    /* Code 8 before ALT+F4 pushes the hint to the right edge of the menu. */
    EXPECT_EQ(Describe(menu), "flags 0x90 id 0 \"&Menu\"\n"
                              "  flags 0x0 id 1001 \"&About...\"\n"
                              "  flags 0x0 id 0 \"\"\n"
                              "  flags 0x80 id 1009 \"&Quit\\x08ALT+F4\"\n");
    // The sizes are asserted before the indexing below.
    ASSERT_EQ(menu.size(), 1u);
    ASSERT_EQ(menu[0].popup.size(), 3u);
    // Compares the raw characters as well, because a text that really held a backslash, x, 0 and 8
    // would print just like code 8 in the description above.
    EXPECT_EQ(menu[0].popup[2].text, std::u16string(u"&Quit\bALT+F4"));
}

TEST_F(BuiltExecutable, IconHoldsTheIconFilesImagesOneForEachSize)
{
    // The group holds only a directory; each entry names, by its id, the RT_ICON resource with the
    // image itself.
    const res::ResourceEntry &group = Resource(res::RT_GROUP_ICON, 100);
    std::vector<res::IconGroupEntry> entries;
    ASSERT_TRUE(res::ParseIconGroup(group.data, group.size, entries));
    // In the order of the icon file, not by size. The index i stands for the same image in this
    // list, in the group and in the file's directory.
    const std::vector<int> sides = {32, 16, 24, 40, 48, 56, 64, 80, 96};
    ASSERT_EQ(entries.size(), sides.size());

    /* The icon file: its 6-byte directory, a 16-byte entry for each image
     * (its offset in the last 4 bytes), then the images. */
    std::vector<uint8_t> ico = ReadFile(RANQUIL_ICON_PATH);
    // Reads four bytes, lowest first. Each is widened to uint32_t before the shift, since a byte
    // of 0x80 or more shifted by 24 as an int would not fit. It checks no bounds itself.
    auto u32 = [&](size_t at) {
        return uint32_t{ico[at]} | uint32_t{ico[at + 1]} << 8 | uint32_t{ico[at + 2]} << 16 |
               uint32_t{ico[at + 3]} << 24;
    };
    // For nine images the directory ends at byte 150, so this keeps the u32 reads inside the
    // vector. It also stops the test when the icon file could not be read and ico is empty.
    ASSERT_GE(ico.size(), 6 + 16 * sides.size());
    for (size_t i = 0; i < sides.size(); ++i)
    {
        SCOPED_TRACE(sides[i]);
        const res::IconGroupEntry &e = entries[i];
        // A colour count of 0 is how the one-byte field expresses 256 colours, matching the 8 bits
        // a pixel.
        EXPECT_EQ(std::make_tuple(e.width, e.height, e.colorCount, e.planes, e.bitCount),
                  std::make_tuple(sides[i], sides[i], 0, 1, 8));
        const res::ResourceEntry &image = Resource(res::RT_ICON, e.id);
        EXPECT_EQ(image.size, e.bytesInRes);
        res::IconImage decoded;
        ASSERT_TRUE(res::DecodeIconImage(image.data, image.size, decoded));
        EXPECT_EQ(decoded.width, sides[i]);
        EXPECT_EQ(decoded.height, sides[i]);
        EXPECT_EQ(decoded.pixels.front(), 0u) << "the outside is transparent";

        // The first image's offset lies at byte 18, the second's at byte 34.
        size_t offset = u32(6 + 16 * i + 12);
        // Must come before the comparison, which builds iterators from offset and size.
        ASSERT_LE(offset + image.size, ico.size());
        EXPECT_EQ(Bytes(image),
                  std::vector<uint8_t>(ico.begin() + offset, ico.begin() + offset + image.size));
    }
    /* The 32-pixel one: 8 bits a pixel, rows of 32 bytes and a mask of 4. */
    EXPECT_EQ(entries[0].bytesInRes, 40u + 256 * 4 + 32 * 32 + 32 * 4);
}

TEST_F(BuiltExecutable, VersionBlockMatchesTheTable)
{
    using res::FixedFileInfo;
    using res::VersionBlock;
    const res::ResourceEntry &entry = Resource(res::RT_VERSION, 1);
    VersionBlock root;
    ASSERT_TRUE(res::ParseVersionBlock(entry.data, entry.size, root));
    EXPECT_EQ(Text(root.key), "VS_VERSION_INFO");

    FixedFileInfo fixed;
    ASSERT_TRUE(res::ReadFixedFileInfo(root, fixed));
    EXPECT_EQ(Hex(fixed.signature), Hex(0xFEEF04BD));
    EXPECT_EQ(Hex(fixed.structVersion), Hex(0x00010000));
    // Each half packs two 16-bit numbers, the higher in front: 0x00010000 is 1.0, and 0 is the
    // .0.0 that follows.
    EXPECT_EQ(std::make_tuple(Hex(fixed.fileVersionMS), Hex(fixed.fileVersionLS)),
              std::make_tuple(Hex(0x00010000), Hex(0)))
        << "file version 1.0.0.0";
    EXPECT_EQ(std::make_tuple(Hex(fixed.productVersionMS), Hex(fixed.productVersionLS)),
              std::make_tuple(Hex(0x00010000), Hex(0)))
        << "product version 1.0.0.0";
    EXPECT_EQ(Hex(fixed.fileFlagsMask), Hex(0x3F));
    EXPECT_EQ(Hex(fixed.fileFlags), Hex(0));
    EXPECT_EQ(Hex(fixed.fileOS), Hex(VOS__WINDOWS16));
    EXPECT_EQ(Hex(fixed.fileType), Hex(VFT_APP));
    EXPECT_EQ(Hex(fixed.fileSubtype), Hex(0));
    EXPECT_EQ(std::make_tuple(fixed.fileDateMS, fixed.fileDateLS), std::make_tuple(0u, 0u));

    std::vector<std::string> topKeys;
    for (const VersionBlock &c : root.children)
    {
        topKeys.push_back(Text(c.key));
    }
    EXPECT_EQ(topKeys, (std::vector<std::string>{"StringFileInfo", "VarFileInfo"}));

    const VersionBlock *files = root.Child(u"StringFileInfo");
    ASSERT_NE(files, nullptr);
    // Fatal, because the next line takes the first child.
    ASSERT_EQ(files->children.size(), 1u) << "one string table";
    const VersionBlock &table = files->children[0];
    EXPECT_EQ(Text(table.key), "040904E4") << "U.S. English, code page 1252";

    std::vector<std::string> keys, expectedKeys;
    for (const VersionBlock &s : table.children)
    {
        keys.push_back(Text(s.key));
        EXPECT_EQ(s.type, 1) << Text(s.key) << " is text";
        // Holds for every string, including those whose value VERSION_STRINGS leaves blank: blank
        // there means free to choose, not empty.
        EXPECT_FALSE(s.Text().empty()) << Text(s.key);
        EXPECT_EQ(s.Text().find_first_of(u"\r\n"), std::u16string::npos) << Text(s.key);
    }
    for (const auto &row : VERSION_STRINGS)
    {
        expectedKeys.push_back(Text(row.first));
        const VersionBlock *s = table.Child(row.first);
        // A key that is absent is passed over here and reported by the comparison of the key lists
        // below, which also checks their order.
        if (!row.second.empty() && s != nullptr)
        {
            EXPECT_EQ(Text(s->Text()), Text(row.second)) << Text(row.first);
        }
    }
    EXPECT_EQ(keys, expectedKeys);

    const VersionBlock *company = table.Child(u"CompanyName");
    const VersionBlock *copyright = table.Child(u"LegalCopyright");
    const VersionBlock *trademarks = table.Child(u"LegalTrademarks");
    // The checks that follow dereference all three.
    ASSERT_TRUE(company && copyright && trademarks);
    /* A telephone number of the range reserved for fiction. */
    EXPECT_TRUE(std::regex_search(Text(company->Text()), std::regex("555-01[0-9][0-9]($|[^0-9])")))
        << Text(company->Text());
    EXPECT_EQ(Text(copyright->Text()), Text(trademarks->Text()));
    // The maker is what stands before the first comma. With no comma, find returns npos and substr
    // keeps the whole text.
    std::string maker = Text(company->Text()).substr(0, Text(company->Text()).find(','));
    EXPECT_NE(Text(copyright->Text()).find(maker), std::string::npos)
        << "the rights notice names the maker " << maker;
    EXPECT_TRUE(std::regex_search(Text(copyright->Text()), std::regex("(19|20)[0-9][0-9]")))
        << "the rights notice has a year";

    const VersionBlock *vars = root.Child(u"VarFileInfo");
    ASSERT_NE(vars, nullptr);
    const VersionBlock *translation = vars->Child(u"Translation");
    ASSERT_NE(translation, nullptr);
    EXPECT_EQ(translation->type, 0);
    // The same pair as in the string table's key 040904E4, but as two 16-bit words with the low
    // byte first: 09 04 is 0x0409, and E4 04 is 0x04E4, which is 1252.
    EXPECT_EQ(translation->value, (std::vector<uint8_t>{0x09, 0x04, 0xE4, 0x04}))
        << "language 0x0409, code page 1252";
}

/* The native build compiles the same script against our own headers: the same bytes prove that
   our constants are the real ones. */
TEST_F(BuiltExecutable, NativeResourcesAreTheSameAsTheExecutables)
{
    std::vector<res::ResourceEntry> native;
    ASSERT_TRUE(res::ParseResFile(ranquil_resource_data, ranquil_resource_size, native));

    // Gives a sorted line for each resource, so the two sides may store them in different orders.
    // The language is part of the line and so has to agree too.
    auto list = [](const std::vector<res::ResourceEntry> &entries) {
        std::vector<std::string> names;
        for (const res::ResourceEntry &e : entries)
        {
            names.push_back(Text(e.type) + "/" + Text(e.name) + " language " +
                            std::to_string(e.language));
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // Stops on differing sets and shows both lists, before the resources are compared one by one.
    ASSERT_EQ(list(native), list(exe_.resources));

    for (uint16_t id : {100, 101})
    {
        res::DialogTemplate mine, real;
        const res::ResourceEntry *n = res::FindResource(native, res::RT_DIALOG, id);
        const res::ResourceEntry &r = Resource(res::RT_DIALOG, id);
        ASSERT_TRUE(res::ParseDialogTemplate(n->data, n->size, mine));
        ASSERT_TRUE(res::ParseDialogTemplate(r.data, r.size, real));
        // Comparing descriptions first makes a failure name the field that differs; the byte
        // comparison below would give only an offset.
        EXPECT_EQ(Describe(mine), Describe(real)) << "dialog " << id;
    }
    std::vector<res::MenuItemTemplate> mine, real;
    const res::ResourceEntry *n = res::FindResource(native, res::RT_MENU, 100);
    const res::ResourceEntry &r = Resource(res::RT_MENU, 100);
    ASSERT_TRUE(res::ParseMenuTemplate(n->data, n->size, mine));
    ASSERT_TRUE(res::ParseMenuTemplate(r.data, r.size, real));
    EXPECT_EQ(Describe(mine), Describe(real));

    for (const res::ResourceEntry &e : exe_.resources)
    {
        const res::ResourceEntry *same = res::FindResource(native, e.type.id, e.name.id);
        ASSERT_NE(same, nullptr);
        const std::vector<uint8_t> mine = Bytes(*same), real = Bytes(e);
        // The form with four iterators stops at the end of the shorter range. If 10 bytes equal
        // the start of 12, the reported offset is 10, the place where the longer one goes on.
        auto differ = std::mismatch(mine.begin(), mine.end(), real.begin(), real.end());
        // Tests the vectors with == inside EXPECT_TRUE, so a failure prints the sizes and the
        // offset rather than the contents of both.
        EXPECT_TRUE(mine == real) << "resource " << Text(e.type) << "/" << Text(e.name) << ": "
                                  << mine.size() << " native bytes, " << real.size()
                                  << " in the executable, first difference at offset "
                                  << (differ.first - mine.begin());
    }
}

} // namespace
