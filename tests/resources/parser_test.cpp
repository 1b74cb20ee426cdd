/*
 * The readers of the resource formats on real and on broken input. The real
 * input is the program's own compiled resources; every broken input lives in
 * a buffer of exactly its size, so that a read past the end shows under the
 * address sanitizer.
 */

#include "embedded.h"
#include "resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

/* Little-endian writer for hand-made inputs. */
struct Builder
{
    Bytes bytes;

    // Writes the low byte first and drops anything above 16 bits. It returns the builder itself,
    // so fields can be chained in the order in which they lie in the format.
    Builder &U16(unsigned v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Builder &U32(uint32_t v)
    {
        // The low word goes first, so 0x01020304 becomes the bytes 04 03 02 01.
        return U16(v & 0xFFFF).U16(v >> 16);
    }
    // Writes UTF-16 units with a zero word after them. Passing false leaves that word out, which
    // is how the cases with an unterminated text are made; an empty string still writes its
    // terminator.
    Builder &Str(const std::u16string &s, bool terminated = true)
    {
        for (char16_t c : s)
        {
            U16(c);
        }
        return terminated ? U16(0) : *this;
    }
    // Pads with zeros to the next multiple of four, counted from the start of the buffer. The
    // result is only right when the template itself begins at the first byte of this builder.
    Builder &Align4()
    {
        while (bytes.size() % 4 != 0)
        {
            bytes.push_back(0);
        }
        return *this;
    }
};

// Parses the compiled-in resources afresh for each caller. The entries point into
// ranquil_resource_data instead of holding copies, so they stay usable after this function
// returns.
std::vector<res::ResourceEntry> Embedded()
{
    std::vector<res::ResourceEntry> entries;
    // An ASSERT macro returns without a value and cannot be used in a function that returns one.
    // After a failure here the callers go on with whatever entries were read.
    EXPECT_TRUE(res::ParseResFile(ranquil_resource_data, ranquil_resource_size, entries));
    return entries;
}

using Parse = std::function<bool(const uint8_t *, size_t)>;

// One row of the truncation test: the type and id find the resource, and parse reduces its reader
// to accepted or refused.
struct Format
{
    const char *what;
    uint16_t type, id;
    Parse parse;
};

// The lambdas drop what they parse, since only the verdict counts here. A resource belongs in this
// table only if its last byte is needed too; one with optional trailing bytes would be accepted
// when cut and fail the test.
const std::vector<Format> FORMATS = {
    {"main dialog", res::RT_DIALOG, 100,
     [](const uint8_t *d, size_t n) {
         res::DialogTemplate t;
         return res::ParseDialogTemplate(d, n, t);
     }},
    {"About dialog", res::RT_DIALOG, 101,
     [](const uint8_t *d, size_t n) {
         res::DialogTemplate t;
         return res::ParseDialogTemplate(d, n, t);
     }},
    {"menu", res::RT_MENU, 100,
     [](const uint8_t *d, size_t n) {
         std::vector<res::MenuItemTemplate> m;
         return res::ParseMenuTemplate(d, n, m);
     }},
    {"icon group", res::RT_GROUP_ICON, 100,
     [](const uint8_t *d, size_t n) {
         std::vector<res::IconGroupEntry> g;
         return res::ParseIconGroup(d, n, g);
     }},
    {"icon image", res::RT_ICON, 1,
     [](const uint8_t *d, size_t n) {
         res::IconImage i;
         return res::DecodeIconImage(d, n, i);
     }},
};

/* Every byte of these resources is needed: each shorter piece is refused, the whole accepted. */
TEST(ResourceFormats, EveryTruncationOfARealResourceIsRefused)
{
    const std::vector<res::ResourceEntry> entries = Embedded();
    for (const Format &f : FORMATS)
    {
        SCOPED_TRACE(f.what);
        const res::ResourceEntry *e = res::FindResource(entries, f.type, f.id);
        ASSERT_NE(e, nullptr);
        // The whole resource has to pass first, or a reader that refuses everything would satisfy
        // the loop below.
        EXPECT_TRUE(f.parse(e->data, e->size));
        // Starts at 0, so the empty input is tried as well, for which data() may be a null
        // pointer. The full length is left out because it was accepted just above.
        for (size_t n = 0; n < e->size; ++n)
        {
            Bytes piece(e->data, e->data + n);
            EXPECT_FALSE(f.parse(piece.data(), piece.size()))
                << "accepted the first " << n << " of " << e->size << " bytes";
        }
    }
}

/* A cut .res file yields at most the whole entries before the cut, never a made-up one. */
TEST(ResourceFormats, TruncatedResFileGivesOnlyWholeEntries)
{
    const std::vector<res::ResourceEntry> whole = Embedded();
    // Pins the number of resources in the program, so adding or removing one means changing this
    // figure.
    ASSERT_EQ(whole.size(), 14u); /* nine icon images among them */
    for (size_t n = 0; n < ranquil_resource_size; ++n)
    {
        Bytes piece(ranquil_resource_data, ranquil_resource_data + n);
        std::vector<res::ResourceEntry> entries;
        // Either answer is allowed for a cut file: a cut that falls between two entries can leave
        // a shorter but sound file. Only the entries of an accepted piece are checked.
        if (!res::ParseResFile(piece.data(), piece.size(), entries))
        {
            continue;
        }
        // Must hold before the loop, which uses the same index for both lists.
        ASSERT_LE(entries.size(), whole.size());
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(entries[i].size, whole[i].size) << "cut at " << n;
            // The two lists point into different buffers, so offsets from the start of each are
            // compared, not the pointers.
            EXPECT_EQ(entries[i].data - piece.data(), whole[i].data - ranquil_resource_data);
        }
    }
}

/* One resource file entry: header sizes as given, type 5, name 7. */
Bytes ResEntry(uint32_t dataSize, uint32_t headerSize, size_t actualData)
{
    Builder b;
    // In both the type and the name, the word 0xFFFF says that a number follows in place of a
    // string. These 16 bytes and the 16 of the next line make a header of 32, the one header size
    // that is true for this entry.
    b.U32(dataSize).U32(headerSize).U16(0xFFFF).U16(5).U16(0xFFFF).U16(7);
    b.U32(0).U16(0x30).U16(0x0409).U32(0).U32(0);
    // Appends the bytes really present, whatever dataSize claims; the difference between the two
    // is what several cases are made of.
    b.bytes.resize(b.bytes.size() + actualData, 0xAB);
    return b.bytes;
}

TEST(ResourceFormats, ResFileHeadersThatDoNotFitAreRefused)
{
    struct Case
    {
        const char *what;
        Bytes bytes;
        bool ok;
    };
    Builder unterminatedName;
    // 8 bytes of sizes and 20 characters make 48 bytes, so the claimed header of 32 fits in the
    // file. What is wrong is that the type name runs through to the end of the data without a zero
    // word.
    unterminatedName.U32(0).U32(32).Str(u"DIALOGNAMEWITHOUTEND", false);
    // The wrapping case needs care: 0xFFFFFFF8 + 32 is 24 in 32 bits, which would seem to fit into
    // the 36 bytes present. The short header claims 20 bytes where the fields take 32, and the 16
    // data bytes behind it keep the file long enough for those fields, so its length alone is no
    // reason to refuse it.
    const std::vector<Case> cases = {
        {"a sound entry", ResEntry(4, 32, 4), true},
        {"data past the end", ResEntry(8, 32, 4), false},
        {"a data size that wraps around", ResEntry(0xFFFFFFF8u, 32, 4), false},
        {"a header size past the end", ResEntry(4, 0xFFFFFFF0u, 4), false},
        {"a header too short for its fields", ResEntry(4, 20, 16), false},
        {"a type name without terminator", unterminatedName.bytes, false},
        {"a lone length field", Bytes{4, 0, 0}, false},
    };
    for (const Case &c : cases)
    {
        std::vector<res::ResourceEntry> entries;
        EXPECT_EQ(res::ParseResFile(c.bytes.data(), c.bytes.size(), entries), c.ok) << c.what;
    }

    std::vector<res::ResourceEntry> entries;
    // Kept in a variable because the entry's data pointer leads into this buffer; the pointer
    // check below expects it right behind the 32 header bytes.
    Bytes sound = ResEntry(4, 32, 4);
    ASSERT_TRUE(res::ParseResFile(sound.data(), sound.size(), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type.id, 5);
    EXPECT_EQ(entries[0].name.id, 7);
    EXPECT_EQ(entries[0].language, 0x0409);
    EXPECT_EQ(entries[0].data, sound.data() + 32);
    EXPECT_EQ(entries[0].size, 4u);
}

/* A classic template with one control, its class and title given by the caller. */
Bytes Dialog(const std::function<void(Builder &)> &control)
{
    Builder b;
    // Style, extended style, one item, then x, y, width and height as 1 to 4. The font style bit,
    // 0x40, announces that a point size and a typeface follow the title; without it the reader
    // would have no reason to expect them.
    b.U32(0x80C80040).U32(0).U16(1).U16(1).U16(2).U16(3).U16(4); /* DS_SETFONT among the styles */
    // The two zero words stand for no menu and the default window class.
    b.U16(0).U16(0).Str(u"Title").U16(8).Str(u"Font");
    // Items start on a multiple of four. The part before takes 46 bytes, so two bytes of padding
    // are added and the item begins at 48. Its id, 42, is the last field before the class.
    b.Align4().U32(0x50000000).U32(0).U16(5).U16(6).U16(7).U16(8).U16(42);
    // The caller writes everything that varies: class, title, and the size word of the creation
    // data with the data itself.
    control(b);
    return b.bytes;
}

TEST(ResourceFormats, DialogTemplatesOfEveryShape)
{
    struct Case
    {
        const char *what;
        Bytes bytes;
        bool ok;
        std::u16string className; /* empty: the atom */
        uint16_t atom;
        size_t creationData;
    };
    // A class is either 0xFFFF and an atom or a string. The name of a predefined class must come
    // out as its atom with an empty name, so "lIsTbOx" gives 0x83, while "Buttons" must stay a
    // name although it begins like a predefined one. The creation data cases differ only in the
    // size word: 4 matches the four bytes that follow, 6 asks for two more than there are.
    const std::vector<Case> cases = {
        {"an atom", Dialog([](Builder &b) { b.U16(0xFFFF).U16(0x80).Str(u"OK").U16(0); }), true,
         u"", 0x80, 0},
        {"a predefined class by name, in any case",
         Dialog([](Builder &b) { b.Str(u"lIsTbOx").Str(u"").U16(0); }), true, u"", 0x83, 0},
        {"a class of its own", Dialog([](Builder &b) { b.Str(u"Buttons").Str(u"").U16(0); }), true,
         u"Buttons", 0, 0},
        {"creation data",
         Dialog([](Builder &b) { b.U16(0xFFFF).U16(0x82).Str(u"").U16(4).U32(0x01020304); }), true,
         u"", 0x82, 4},
        {"creation data past the end",
         Dialog([](Builder &b) { b.U16(0xFFFF).U16(0x82).Str(u"").U16(6).U32(0x01020304); }), false,
         u"", 0, 0},
        {"a title without terminator",
         Dialog([](Builder &b) { b.U16(0xFFFF).U16(0x80).Str(u"OK", false); }), false, u"", 0, 0},
        {"a class name without terminator", Dialog([](Builder &b) { b.Str(u"Button", false); }),
         false, u"", 0, 0},
    };
    for (const Case &c : cases)
    {
        res::DialogTemplate t;
        // Stops the test on a wrong verdict, because the checks below read the template and its
        // first item.
        ASSERT_EQ(res::ParseDialogTemplate(c.bytes.data(), c.bytes.size(), t), c.ok) << c.what;
        // Nothing is expected of the contents after a refusal, so the remaining fields of those
        // cases are mere fillers.
        if (!c.ok)
        {
            continue;
        }
        EXPECT_EQ(t.title, u"Title") << c.what;
        EXPECT_EQ(t.pointSize, 8) << c.what;
        EXPECT_EQ(t.typeface, u"Font") << c.what;
        // Guards the access to items[0] below.
        ASSERT_EQ(t.items.size(), 1u) << c.what;
        const res::DialogItemTemplate &item = t.items[0];
        EXPECT_EQ(item.id, 42) << c.what;
        EXPECT_EQ(item.cy, 8) << c.what;
        EXPECT_EQ(item.windowClass.name, c.className) << c.what;
        EXPECT_EQ(item.windowClass.id, c.atom) << c.what;
        EXPECT_EQ(item.creationData.size(), c.creationData) << c.what;
    }
}

TEST(ResourceFormats, MenuTemplatesOfEveryShape)
{
    struct Case
    {
        const char *what;
        Bytes bytes;
        bool ok;
    };
    /* Sound in form, but deeper than any menu goes: refused rather than recursed into. */
    Builder nested;
    // The version and the header size of a standard menu template, both zero, so the items follow
    // at once.
    nested.U16(0).U16(0);
    for (int i = 0; i < 100; ++i)
    {
        // 0x10 marks a pop-up and 0x80 the last item of its level. A pop-up has no id word, so its
        // text follows the flags directly and its own items come next.
        nested.U16(0x10 | 0x80).Str(u"Deeper");
    }
    // An ordinary item with an id. Its end flag closes the innermost level, and as each pop-up
    // above was also the last of its level, all the others close with it; only the depth is left
    // as a reason to refuse.
    nested.U16(0x80).U16(1).Str(u"Item");
    Builder threeLevels;
    threeLevels.U16(0).U16(0).U16(0x10).Str(u"File").U16(0x90).Str(u"Recent");
    threeLevels.U16(0x80).U16(7).Str(u"One").U16(0x80).U16(9).Str(u"Exit");
    threeLevels.U16(0x80).U16(8).Str(u"Help");
    Builder noEnd, unterminated;
    // Flags of 0 leave the level open, so the reader still looks for another item when the data
    // ends.
    noEnd.U16(0).U16(0).U16(0).U16(1).Str(u"Item");
    unterminated.U16(0).U16(0).U16(0x80).U16(1).Str(u"Item", false);
    const std::vector<Case> cases = {
        {"pop-ups three levels deep", threeLevels.bytes, true},
        {"no item with the end flag", noEnd.bytes, false},
        {"a text without terminator", unterminated.bytes, false},
        {"pop-ups nested a hundred deep", nested.bytes, false},
    };
    for (const Case &c : cases)
    {
        std::vector<res::MenuItemTemplate> menu;
        EXPECT_EQ(res::ParseMenuTemplate(c.bytes.data(), c.bytes.size(), menu), c.ok) << c.what;
    }
}

/* An extended item's type and state read as the standard flags that the dialog manager uses. */
TEST(ResourceFormats, ExtendedMenuItemsReadAsStandardFlags)
{
    Builder b;
    b.U16(1).U16(4).U32(0); /* version 1, the items 4 bytes on, the menu's help id */
    // Each item holds type, state, id, a flag word and text, then padding to four bytes. In the
    // flag word 0x01 means a pop-up and 0x80 the last item of its level. The help id follows the
    // padding of a pop-up only; the other items here go without it.
    b.U32(0).U32(0).U32(0).U16(0x01).Str(u"File").Align4().U32(77);  /* a pop-up, help id 77 */
    b.U32(0).U32(0x3).U32(5).U16(0).Str(u"Grayed").Align4();         /* MFS_GRAYED */
    b.U32(0x800).U32(0).U32(0).U16(0).Str(u"").Align4();             /* MFT_SEPARATOR */
    b.U32(0x40).U32(0x8).U32(70000).U16(0x80).Str(u"Wide").Align4(); /* MFT_MENUBREAK, MFS_CHECKED
                                                                      */
    b.U32(0x4000).U32(0x1000).U32(9).U16(0x80).Str(u"Help"); /* MFT_RIGHTJUSTIFY, MFS_DEFAULT */
    std::vector<res::MenuItemTemplate> menu;
    ASSERT_TRUE(res::ParseMenuTemplate(b.bytes.data(), b.bytes.size(), menu));
    // File and Help are the top level; the three items between them belong to File's pop-up, which
    // ends at "Wide" with its 0x80.
    ASSERT_EQ(menu.size(), 2u);
    // Compared as a whole, so a stray flag fails as well: the item's 0x01 must have become
    // MF_POPUP, and no end flag may appear, since Help follows on the same level.
    EXPECT_EQ(menu[0].flags, res::MF_POPUP);
    EXPECT_EQ(menu[0].helpId, 77u);
    ASSERT_EQ(menu[0].popup.size(), 3u);
    // The single extended state 0x3 holds both standard bits, grayed and disabled.
    EXPECT_EQ(menu[0].popup[0].flags, res::MF_GRAYED | res::MF_DISABLED);
    EXPECT_EQ(menu[0].popup[0].id, 5u);
    EXPECT_TRUE(menu[0].popup[1].IsSeparator());
    EXPECT_EQ(menu[0].popup[2].flags, res::MF_MENUBREAK | res::MF_CHECKED | res::MF_END);
    // Above 65535 on purpose: an extended id has 32 bits and must not be cut to a word, which
    // would leave 4464.
    EXPECT_EQ(menu[0].popup[2].id, 70000u);
    // The default state 0x1000 must not show up in the flags; the raw state, checked next, is
    // where it is kept.
    EXPECT_EQ(menu[1].flags, res::MF_HELP | res::MF_END);
    EXPECT_EQ(menu[1].state, 0x1000u);
    EXPECT_EQ(menu[1].text, u"Help");
}

/*
 * The program's script in its extended forms, as a tutorial turns it into
 * them (every DIALOG a DIALOGEX, the MENU a MENUEX; "extras" also with help
 * ids, extended styles and a bold font: tests/resources/extended_variant.cmake),
 * compiled by the project's own resource compiler.
 */
#ifdef RANQUIL_EXTENDED_VARIANTS
Bytes ReadVariant(const std::string &name)
{
    // Opened as binary, because a text stream may translate line ends on some platforms and so
    // change the resource bytes.
    std::ifstream in(std::string(RANQUIL_EXTENDED_VARIANTS) + "/" + name + ".res",
                     std::ios::binary);
    // Records the failure without leaving the function, which has to return a value; a file that
    // cannot be opened yields an empty buffer.
    EXPECT_TRUE(in) << "no compiled variant " << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
#endif

std::string Narrow(const std::u16string &s)
{
    // Each UTF-16 unit is cut to a char, which is exact for ASCII. Other characters lose their
    // upper byte, so U+0141 would print as "A".
    return std::string(s.begin(), s.end());
}

std::string Narrow(const res::NameOrId &n)
{
    // The "#" keeps a number apart from a name made of the same digits: the id 100 prints as
    // "#100", the name "100" without the sign.
    return n.IsId() ? "#" + std::to_string(n.id) : Narrow(n.name);
}

/* What the dialog manager builds from a template, in words; ids as the word that it keeps. */
std::string Describe(const res::DialogTemplate &t)
{
    // Help ids, extended styles, font weight, italics and charset are left out on purpose. The
    // variants may differ from the shipped form in these, and the test that compares the
    // descriptions checks them one by one.
    std::ostringstream s;
    // std::hex stays in force on the stream until it is changed, hence the std::dec before the
    // coordinates.
    s << std::hex << "style " << t.style << std::dec << " at " << t.x << "," << t.y << " " << t.cx
      << "x" << t.cy << " menu " << Narrow(t.menu) << " class " << Narrow(t.windowClass) << " \""
      << Narrow(t.title) << "\" font " << t.pointSize << " " << Narrow(t.typeface) << "\n";
    for (const res::DialogItemTemplate &i : t.items)
    {
        // The mask makes both forms of the id -1 equal: 0xFFFF and 0xFFFFFFFF print as 65535. Of
        // the creation data only the size is described, not the contents.
        s << "  " << Narrow(i.windowClass) << " " << (i.id & 0xFFFF) << " \"" << Narrow(i.title)
          << "\" " << std::hex << i.style << std::dec << " at " << i.x << "," << i.y << " " << i.cx
          << "x" << i.cy << " data " << i.creationData.size() << "\n";
    }
    return s.str();
}

// Writes one line per item and then its pop-up, two spaces further in, so the nesting is compared
// along with the texts.
void Describe(const std::vector<res::MenuItemTemplate> &items, std::ostringstream &s, int depth)
{
    for (const res::MenuItemTemplate &i : items)
    {
        // A standard pop-up has no id field while an extended one does, so a pop-up's id is
        // printed as 0 in either form.
        s << std::string(2 * depth, ' ') << "\"" << Narrow(i.text) << "\" id "
          << ((i.flags & res::MF_POPUP) ? 0 : i.id) << (i.IsSeparator() ? " separator" : "")
          << ((i.flags & res::MF_GRAYED) ? " grayed" : "")
          << ((i.flags & res::MF_CHECKED) ? " checked" : "")
          << ((i.flags & res::MF_END) ? " last" : "") << "\n";
        // An item without a pop-up has an empty list here, which ends the recursion.
        Describe(i.popup, s, depth + 1);
    }
}

std::string Describe(const std::vector<res::MenuItemTemplate> &items)
{
    std::ostringstream s;
    Describe(items, s, 0);
    return s.str();
}

TEST(ResourceFormats, ExtendedFormsOfTheScriptReadAsTheShippedOne)
{
#ifndef RANQUIL_EXTENDED_VARIANTS
    // Reports the test as skipped, so that a build without the compiled variants does not pass for
    // one that compared them.
    GTEST_SKIP() << "built without the resource compiler";
#else
    const std::vector<res::ResourceEntry> shipped = Embedded();
    struct Variant
    {
        const char *name;
        bool extras;
    };
    for (const Variant &v : {Variant{"ex", false}, Variant{"ex_extras", true}})
    {
        SCOPED_TRACE(v.name);
        // Must outlive entries, whose data pointers lead into it.
        const Bytes file = ReadVariant(v.name);
        std::vector<res::ResourceEntry> entries;
        ASSERT_TRUE(res::ParseResFile(file.data(), file.size(), entries));
        for (uint16_t dialog : {100, 101})
        {
            const res::ResourceEntry *a = res::FindResource(shipped, res::RT_DIALOG, dialog);
            const res::ResourceEntry *b = res::FindResource(entries, res::RT_DIALOG, dialog);
            ASSERT_TRUE(a && b);
            res::DialogTemplate classic, extended;
            ASSERT_TRUE(res::ParseDialogTemplate(a->data, a->size, classic));
            ASSERT_TRUE(res::ParseDialogTemplate(b->data, b->size, extended));
            // Shows that the two sides really are in different forms; comparing two classic
            // templates would prove nothing.
            EXPECT_FALSE(classic.extended);
            EXPECT_TRUE(extended.extended);
            // Two strings rather than field by field, so a failure prints both descriptions and
            // the differing line can be seen.
            EXPECT_EQ(Describe(extended), Describe(classic));

            /* What only the extended form holds. A classic -1 is 0xFFFF, an extended one 32 bits.
             */
            const size_t label = dialog == 100 ? 0 : 1; /* the first group box; the icon */
            // at() throws when the dialog has too few items, which ends the test as a failure and
            // not with a read past the vector.
            EXPECT_EQ(classic.items.at(label).id, 0xFFFFu);
            EXPECT_EQ(extended.items.at(label).id, 0xFFFFFFFFu);
            EXPECT_EQ(extended.weight, v.extras ? 700 : 0);
            EXPECT_FALSE(extended.italic);
            EXPECT_EQ(extended.charset, 1);
            // Only the main dialog has the help id and the extended style, and only in the variant
            // with extras. The bold weight above is expected of both dialogs there.
            const bool main = dialog == 100 && v.extras;
            EXPECT_EQ(extended.helpId, main ? 500u : 0u);
            EXPECT_EQ(extended.exStyle, main ? 0x00010000u : 0u); /* WS_EX_CONTROLPARENT */
            for (const res::DialogItemTemplate &item : extended.items)
            {
                // One control alone has a help id and an extended style of its own. Every other
                // item must read 0, which would reveal values taken from a neighbouring item.
                const bool sort = main && item.id == 103; /* IDC_SORT */
                EXPECT_EQ(item.helpId, sort ? 503u : 0u) << item.id;
                EXPECT_EQ(item.exStyle, sort ? 0x00020000u : 0u) << item.id; /* WS_EX_STATICEDGE */
            }
        }

        const res::ResourceEntry *a = res::FindResource(shipped, res::RT_MENU, 100);
        const res::ResourceEntry *b = res::FindResource(entries, res::RT_MENU, 100);
        ASSERT_TRUE(a && b);
        // The first byte is the low byte of the version word: 1 in the extended form, 0 in the
        // standard one.
        ASSERT_EQ(b->data[0], 1) << "an extended menu template";
        std::vector<res::MenuItemTemplate> standard, extended;
        ASSERT_TRUE(res::ParseMenuTemplate(a->data, a->size, standard));
        ASSERT_TRUE(res::ParseMenuTemplate(b->data, b->size, extended));
        EXPECT_EQ(Describe(extended), Describe(standard));
        ASSERT_EQ(extended.size(), 1u);
        // Needed before popup[0] and popup[1] are read below.
        ASSERT_EQ(extended[0].popup.size(), 3u);
        EXPECT_EQ(extended[0].helpId, v.extras ? 501u : 0u);
        // The description leaves out the default state, so it is checked here in the raw value.
        EXPECT_EQ(extended[0].popup[0].state, v.extras ? 0x1000u : 0u); /* MFS_DEFAULT */
        EXPECT_EQ(extended[0].popup[1].type, 0x800u);                   /* MFT_SEPARATOR */
    }
#endif
}

/* The extended templates refused when broken: cut anywhere (a last item that never comes
 * among them), an unknown version, more items than the data holds. */
TEST(ResourceFormats, BrokenExtendedTemplatesAreRefused)
{
#ifndef RANQUIL_EXTENDED_VARIANTS
    GTEST_SKIP() << "built without the resource compiler";
#else
    // The variant with extras has the optional fields filled in, so the cuts also fall within help
    // ids and extended styles that are not zero.
    const Bytes file = ReadVariant("ex_extras");
    std::vector<res::ResourceEntry> entries;
    ASSERT_TRUE(res::ParseResFile(file.data(), file.size(), entries));
    auto dialog = [](const Bytes &b) {
        res::DialogTemplate t;
        return res::ParseDialogTemplate(b.data(), b.size(), t);
    };
    auto menu = [](const Bytes &b) {
        std::vector<res::MenuItemTemplate> m;
        return res::ParseMenuTemplate(b.data(), b.size(), m);
    };
    struct Case
    {
        const char *what;
        uint16_t type, id;
        std::function<bool(const Bytes &)> parse;
        std::function<void(Bytes &)> spoil; /* null: every truncation */
    };
    // Byte 0 is the low byte of the version. Byte 16 is the low byte of the item count: version,
    // signature, help id, extended style and style take 2 + 2 + 4 + 4 + 4 bytes before it. Raising
    // the count by one makes the reader look for an item after the last real one.
    const std::vector<Case> cases = {
        {"the main dialog", res::RT_DIALOG, 100, dialog, nullptr},
        {"the About box", res::RT_DIALOG, 101, dialog, nullptr},
        {"the menu", res::RT_MENU, 100, menu, nullptr},
        {"version 2", res::RT_DIALOG, 100, dialog, [](Bytes &b) { b[0] = 2; }},
        {"one item more than there are", res::RT_DIALOG, 101, dialog, [](Bytes &b) { ++b[16]; }},
        {"a menu of version 2", res::RT_MENU, 100, menu, [](Bytes &b) { b[0] = 2; }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const res::ResourceEntry *e = res::FindResource(entries, c.type, c.id);
        ASSERT_NE(e, nullptr);
        // A copy, because spoil writes to it; the entry's own bytes stay intact for the next case
        // on the same resource.
        Bytes whole(e->data, e->data + e->size);
        // The undamaged copy must be accepted, so that a refusal afterwards can only come from the
        // damage.
        ASSERT_TRUE(c.parse(whole));
        if (c.spoil)
        {
            c.spoil(whole);
            EXPECT_FALSE(c.parse(whole));
            continue;
        }
        for (size_t n = 0; n < whole.size(); ++n)
        {
            // A new vector for each length, so the buffer ends exactly at the cut.
            EXPECT_FALSE(c.parse(Bytes(whole.begin(), whole.begin() + n)))
                << "accepted the first " << n << " of " << whole.size() << " bytes";
        }
    }
#endif
}

/* A 2 x 2 icon image: the given colour bits, rows bottom-up, then the mask rows. */
Bytes Icon(uint16_t bits, const std::vector<uint32_t> &palette, const Bytes &colourRows,
           const Bytes &maskRows, uint32_t compression = 0, int32_t width = 2)
{
    Builder b;
    // The height field is 4 for an image of 2 rows, because an icon counts the colour rows and the
    // mask rows together. Width is signed for the caller, so that a negative one can be written.
    b.U32(40).U32(static_cast<uint32_t>(width)).U32(4).U16(1).U16(bits).U32(compression);
    // The palette's length goes into the header as the number of colours used, so header and
    // palette agree in every case.
    b.U32(0).U32(0).U32(0).U32(static_cast<uint32_t>(palette.size())).U32(0);
    for (uint32_t c : palette)
    {
        b.U32(c);
    }
    // Rows are copied as given, so the caller must pad each to a multiple of four bytes.
    b.bytes.insert(b.bytes.end(), colourRows.begin(), colourRows.end());
    b.bytes.insert(b.bytes.end(), maskRows.begin(), maskRows.end());
    return b.bytes;
}

TEST(ResourceFormats, IconImagesDecodeTopRowFirstWithTheMask)
{
    // Decoded pixels hold alpha, red, green and blue from the top byte down. A masked pixel is 0
    // throughout, not merely transparent with its colour kept.
    const uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, T = 0;
    // Palette entries have no alpha; the decoder has to supply 0xFF for pixels that are not
    // masked.
    const std::vector<uint32_t> palette = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
    /* Mask: bottom row clear, top row's right pixel masked (bit 6 of its first byte). */
    const Bytes mask = {0x00, 0, 0, 0, 0x40, 0, 0, 0};
    struct Case
    {
        const char *what;
        Bytes bytes;
        std::vector<uint32_t> pixels; /* top row first */
    };
    // With 4 bits, the first row 0x23 is the bottom one: indexes 2 and 3, blue and white. The top
    // row 0x01 gives red and green, but the mask hides the right one, so the result is R, T, B, W.
    // With 1 bit, 0x40 reads 0 then 1 from the highest bit down, red and blue at the bottom. With
    // 24 bits a row has 6 bytes of colour and 2 of padding.
    const std::vector<Case> cases = {
        {"1 bit",
         Icon(1, {0x00FF0000, 0x000000FF}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}, mask),
         {B, T, R, B}},
        {"4 bits", Icon(4, palette, {0x23, 0, 0, 0, 0x01, 0, 0, 0}, mask), {R, T, B, W}},
        {"8 bits", Icon(8, palette, {2, 3, 0, 0, 0, 1, 0, 0}, mask), {R, T, B, W}},
        {"24 bits, blue green red",
         Icon(24, {}, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, mask),
         {R, T, B, G}},
        {"32 bits with alpha, which overrules the mask",
         Icon(32, {}, {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0x80, 0, 0, 0xFF, 0xFF, 9, 9, 9, 0}, mask),
         {R, T, B, 0x8000FF00}},
    };
    for (const Case &c : cases)
    {
        res::IconImage image;
        ASSERT_TRUE(res::DecodeIconImage(c.bytes.data(), c.bytes.size(), image)) << c.what;
        EXPECT_EQ(image.width, 2) << c.what;
        EXPECT_EQ(image.height, 2) << c.what;
        // In the 32-bit case the half-transparent green keeps its alpha 0x80, and the pixel 9, 9,
        // 9 with alpha 0 is expected as 0, not as 0x00090909.
        EXPECT_EQ(image.pixels, c.pixels) << c.what;
    }
}

TEST(ResourceFormats, IconImagesAndGroupsThatCannotBeDecodedAreRefused)
{
    // Eight bytes are two padded rows, enough for a width of 2 at 1, 8 or 16 bits and for the
    // mask. The compressed image, the 16-bit one and the one with three colours for a single bit
    // thus have all their data and must be refused for what their headers say.
    const Bytes rows = {0, 0, 0, 0, 0, 0, 0, 0};
    struct Case
    {
        const char *what;
        Bytes bytes;
    };
    const std::vector<Case> images = {
        {"a compressed image", Icon(8, {0}, rows, rows, 1)},
        {"16 bits per pixel", Icon(16, {}, rows, rows)},
        {"more colours than the bits can name", Icon(1, {0, 0, 0}, rows, rows)},
        {"a width no icon has", Icon(8, {0}, rows, rows, 0, 0x7FFFFFFF)},
        {"a negative width", Icon(8, {0}, rows, rows, 0, -2)},
        {"no mask", Icon(8, {0}, rows, {})},
        {"a PNG image", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0}},
    };
    for (const Case &c : images)
    {
        res::IconImage image;
        EXPECT_FALSE(res::DecodeIconImage(c.bytes.data(), c.bytes.size(), image)) << c.what;
    }

    Builder cursors;
    // Type 2 in the second word means cursors. The count of 1 matches the one entry that follows,
    // so the type is the only thing to object to.
    cursors.U16(0).U16(2).U16(1).U16(0x2020).U16(0).U16(1).U16(1).U32(308).U16(1);
    Builder missing;
    // Type 1 is right for icons, but the count says 2 and only one entry of 14 bytes follows.
    missing.U16(0).U16(1).U16(2).U16(0x2020).U16(0).U16(1).U16(8).U32(2216).U16(1);
    const std::vector<Case> groups = {
        {"a cursor group", cursors.bytes},
        {"fewer entries than counted", missing.bytes},
    };
    for (const Case &c : groups)
    {
        std::vector<res::IconGroupEntry> entries;
        EXPECT_FALSE(res::ParseIconGroup(c.bytes.data(), c.bytes.size(), entries)) << c.what;
    }
}

} // namespace
