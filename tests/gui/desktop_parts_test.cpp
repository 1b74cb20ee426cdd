/*
 * The parts of the desktop front end that need no X server: reading the
 * desktop's settings and resolution, and finding a label's mnemonic.
 */

#include "classic.h"
#include "desktop_dpi.h"
#include "dialog_font.h"
#include "x_desktop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

/* Builds an XSETTINGS property: a byte order, a serial, and settings. */
class Settings
{
  public:
    // Lays down the fixed 12-byte header: the byte order flag and three bytes of padding, the
    // serial at offset 4 and the count at offset 8. Counted() patches the count by that offset, so
    // nothing may be put in front of it.
    explicit Settings(bool bigEndian) : big_(bigEndian)
    {
        bytes_ = {static_cast<uint8_t>(big_ ? 1 : 0), 0, 0, 0};
        Card(4, 7); /* serial */
        Card(4, 0); /* the count, set as settings are added */
    }
    Settings &Integer(const std::string &name, int32_t value)
    {
        Header(0, name);
        // A negative value goes out as its two's complement: -5 becomes 0xFFFFFFFB, which a reader
        // must take as signed to see that it is negative.
        Card(4, static_cast<uint32_t>(value));
        return Counted();
    }
    Settings &String(const std::string &name, const std::string &value)
    {
        Header(1, name);
        // The length is that of the text alone. Text() may add up to three zeros after it, which a
        // reader has to skip without their being counted.
        Card(4, static_cast<uint32_t>(value.size()));
        Text(value);
        return Counted();
    }
    Settings &Colour(const std::string &name)
    {
        Header(2, name);
        // A colour's value is eight bytes, not four, so a reader that steps over it by an
        // integer's size loses its place in the settings that follow.
        Card(4, 0);
        Card(4, 0);
        return Counted();
    }
    std::vector<uint8_t> Bytes() const
    {
        return bytes_;
    }

  private:
    // Appends the low n bytes of the value in the chosen order: Card(2, 13) gives 0, 13 when
    // big-endian and 13, 0 when little-endian.
    void Card(int n, uint32_t value)
    {
        for (int i = 0; i < n; ++i)
        {
            int shift = big_ ? 8 * (n - 1 - i) : 8 * i;
            bytes_.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    // Pads the whole buffer, not the string, to a multiple of four. The two agree because each
    // string starts on such a boundary: "Net/ThemeName", 13 bytes, takes up 16.
    void Text(const std::string &s)
    {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        while (bytes_.size() % 4)
            bytes_.push_back(0);
    }
    void Header(uint8_t type, const std::string &name)
    {
        bytes_.push_back(type);
        bytes_.push_back(0);
        Card(2, static_cast<uint32_t>(name.size()));
        Text(name);
        Card(4, 1); /* last change serial */
    }
    // Rewrites the count in place after each setting, in the property's byte order, so that
    // Bytes() is consistent however many settings were chained.
    Settings &Counted()
    {
        ++count_;
        for (int i = 0; i < 4; ++i)
        {
            int shift = big_ ? 8 * (3 - i) : 8 * i;
            bytes_[8 + i] = static_cast<uint8_t>(count_ >> shift);
        }
        return *this;
    }

    bool big_;
    uint32_t count_ = 0;
    std::vector<uint8_t> bytes_;
};

TEST(DesktopSettings, DoubleClickTimeAmongOtherSettingsInEitherByteOrder)
{
    // The wanted setting comes last, behind one of each type, so the parser must step over a
    // string, a colour and another integer by their right sizes. 320 differs from the fallback of
    // 500, so a failed search shows.
    for (bool big : {false, true})
    {
        std::vector<uint8_t> bytes = Settings(big)
                                         .String("Net/ThemeName", "Raleigh")
                                         .Colour("Gtk/Color")
                                         .Integer("Net/CursorBlinkTime", 1200)
                                         .Integer("Net/DoubleClickTime", 320)
                                         .Bytes();
        EXPECT_EQ(fltkfe::ParseDoubleClickTime(bytes, 500), 320u) << "big endian " << big;
    }
}

TEST(DesktopSettings, FallbackWhenAbsentUnusableOrCutShort)
{
    // The value is the last four bytes, 90 01 00 00 in hexadecimal. Cutting two off leaves 90 01,
    // which would still read as 400 if the lost bytes were taken for zeros.
    std::vector<uint8_t> whole =
        Settings(false).String("Net/ThemeName", "x").Integer("Net/DoubleClickTime", 400).Bytes();
    struct Case
    {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"no such setting", Settings(false).Integer("Net/DndDragThreshold", 8).Bytes()},
        {"zero", Settings(false).Integer("Net/DoubleClickTime", 0).Bytes()},
        {"negative", Settings(false).Integer("Net/DoubleClickTime", -5).Bytes()},
        {"absurdly long", Settings(false).Integer("Net/DoubleClickTime", 1000000).Bytes()},
        {"cut inside the value", std::vector<uint8_t>(whole.begin(), whole.end() - 2)},
        {"cut inside the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 10)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fltkfe::ParseDoubleClickTime(c.bytes, 500), 500u) << c.what;

    /* A string whose length runs past the end must not be read past it. */
    std::vector<uint8_t> lying = Settings(false).String("Net/ThemeName", "abcd").Bytes();
    // The offset adds up the property's header (12), the type, padding and name length (4), the
    // 13-byte name padded to 16, and the last change serial (4): 36.
    lying[12 + 4 + 16 + 4] = 0xFF; /* the string's length, low byte */
    // With the top byte set too, the length reads 0x7F0000FF in a property of 44 bytes. It is
    // still positive as a signed number, so a check for negative lengths alone would not catch it.
    lying[12 + 4 + 16 + 4 + 3] = 0x7F;
    EXPECT_EQ(fltkfe::ParseDoubleClickTime(lying, 500), 500u);
}

TEST(DesktopResolution, EachSourceReadAndOutlandishFiguresSkipped)
{
    for (bool big : {false, true})
    {
        std::vector<uint8_t> bytes = Settings(big)
                                         .String("Net/ThemeName", "Raleigh")
                                         .Integer("Xft/Antialias", 1)
                                         .Integer("Xft/DPI", 192 * 1024)
                                         .Bytes();
        EXPECT_EQ(fltkfe::DpiFromSettings(bytes), 192) << "big endian " << big;
    }
    struct SettingsCase
    {
        int32_t value;
        int dpi;
    };
    // 147456 / 1024 is 144. A result of 0 means that the source has no usable figure: 10 dots per
    // inch is too few, and 0x7FFFFFFF, about two million, is too many and would overflow if 512
    // were added to it in 32 bits for rounding.
    for (SettingsCase c : std::vector<SettingsCase>{{147456, 144},
                                                    {98304 + 512, 97}, /* 96.5 rounds up */
                                                    {-1, 0},           /* "the default" */
                                                    {0, 0},
                                                    {10 * 1024, 0},
                                                    {0x7FFFFFFF, 0}})
        EXPECT_EQ(fltkfe::DpiFromSettings(Settings(false).Integer("Xft/DPI", c.value).Bytes()),
                  c.dpi)
            << c.value;
    EXPECT_EQ(
        fltkfe::DpiFromSettings(Settings(false).Integer("Gdk/WindowScalingFactor", 2).Bytes()), 0);

    struct ResourcesCase
    {
        const char *text;
        int dpi;
    };
    // A tab or a space may follow the colon, a fraction is rounded, and a wildcard name counts as
    // well. Null, which stands for no resources at all, must be accepted like the empty text.
    for (ResourcesCase c : std::vector<ResourcesCase>{{"Xft.dpi:\t144\n", 144},
                                                      {"Xft.antialias: 1\nXft.dpi: 120.4\n", 120},
                                                      {"*dpi: 110\n", 110},
                                                      {"Xft.dpi: lots\n", 0},
                                                      {"Xft.dpi: 5000\n", 0},
                                                      {"Xcursor.size: 24\n", 0},
                                                      {"", 0},
                                                      {nullptr, 0}})
        EXPECT_EQ(fltkfe::DpiFromResources(c.text), c.dpi) << (c.text ? c.text : "none");

    // Pixels over millimetres: 127 mm is 5 inches, and 960 / 5 is 192.
    EXPECT_EQ(fltkfe::DpiFromScreen(960, 127), 192);
    EXPECT_EQ(fltkfe::DpiFromScreen(768, 203), 96);
    EXPECT_EQ(fltkfe::DpiFromScreen(768, 0), 0) << "a screen of unknown size";
    // 768 pixels in one millimetre would be about 19,500 dots per inch, so the figure is dropped
    // as outlandish.
    EXPECT_EQ(fltkfe::DpiFromScreen(768, 1), 0);
}

TEST(DesktopResolution, TheFirstSourceWithAFigureWins)
{
    // Zero is the mark of a source without a figure, so the first argument that is not zero is
    // taken, even where a later one is smaller or larger.
    EXPECT_EQ(fltkfe::ChooseDpi(192, 144, 100), 192);
    EXPECT_EQ(fltkfe::ChooseDpi(0, 144, 100), 144);
    EXPECT_EQ(fltkfe::ChooseDpi(0, 0, 100), 100);
    EXPECT_EQ(fltkfe::ChooseDpi(0, 0, 0), 96);
}

TEST(DesktopResolution, TheDialogFontInPixels)
{
    /* 8 points, as the platform's MulDiv rounds: 10.67, 16 and 21.33 pixels. */
    EXPECT_EQ(fltkfe::PointsToPixels(8, 96), 11);
    EXPECT_EQ(fltkfe::PointsToPixels(8, 144), 16);
    EXPECT_EQ(fltkfe::PointsToPixels(8, 192), 21);
    // 8 * 120 / 72 is 13.33, which rounds down.
    EXPECT_EQ(fltkfe::PointsToPixels(8, 120), 13);
}

TEST(Mnemonic, StrippedTextAndUnderlinedCharacter)
{
    struct Case
    {
        const char *label;
        const char *stripped;
        // Counted in bytes of the stripped text, not of the label: in "Fish && &Chips" the doubled
        // mark shrinks to one, which puts the C at 7. It is -1 when there is no mnemonic.
        int offset;
        int length;
    };
    const Case cases[] = {
        {"&Sort List", "Sort List", 0, 1},
        {"Add Name to &List", "Add Name to List", 12, 1},
        {"Fish && &Chips", "Fish & Chips", 7, 1},
        {"R&\xC3\xA9sum\xC3\xA9", "R\xC3\xA9sum\xC3\xA9", 1, 2}, /* a two-byte letter */
        {"no mark", "no mark", -1, 0},
        {"trailing &", "trailing ", -1, 0},
        {"&&", "&", -1, 0},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(look::StripMnemonic(c.label), c.stripped) << c.label;
        look::MnemonicPlace place = look::FindMnemonic(c.label);
        EXPECT_EQ(place.offset, c.offset) << c.label;
        EXPECT_EQ(place.length, c.length) << c.label;
    }
}

} // namespace
