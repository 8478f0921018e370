/*
 * Checks how caption font names turn into font files and how the painter caches sized fonts. A
 * name goes through FontLibrary::resolve, and the returned face is compared by family, PostScript
 * name or file, while FontTable, CaptionFont and FontCatalog are checked against those results and
 * each other. These checks read the machine's real font set, so they need the fonts that
 * scripts/setup is expected to install; one test also adds fonts of its own to fontconfig's
 * process-wide configuration and removes them afterwards. The cache tests ask CaptionPainter for
 * fonts and watch which requests share an entry and when the entries are dropped.
 */
#include "render/fonts.h"
#include "model/subtitles.h"
#include "model/text.h"
#include "render/painter.h"
#include "support/process.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string_view>

using namespace orvana;

TEST(Fonts, EveryOfferedFontResolvesToItsLookalike) {
    // What each font of the picker turns into on a Debian machine set up by
    // scripts/setup, whatever else is installed.
    struct {
        std::string id, family, file;
    } cases[] = {
        {"system-black", "Inter", "Inter-Black.otf"},
        {"AvenirNext-Heavy", "Lato", "Lato-Heavy.ttf"},
        {"Futura-CondensedExtraBold", "BetecknaGSCondensed", "BetecknaGSCondensed-Bold.ttf"},
        {"HelveticaNeue-CondensedBlack", "Nimbus Sans Narrow", "NimbusSansNarrow-Bold.otf"},
        {"ChalkboardSE-Bold", "Comic Neue", "ComicNeue-Bold.otf"},
        {"MarkerFelt-Wide", "Yusei Magic", "YuseiMagic-Regular.ttf"},
        {"AmericanTypewriter-Bold", "Courier Prime", "Courier Prime Bold.otf"},
        {"Georgia-Bold", "C059", "C059-Bold.otf"},
        {"Menlo-Bold", "DejaVu Sans Mono", "DejaVuSansMono-Bold.ttf"},
    };
    FontLibrary fonts;
    for (const auto& c : cases) {
        auto face = fonts.resolve(c.id);
        // The check must stop the test on a null face, because the lines below dereference it.
        ASSERT_TRUE(face) << c.id;
        EXPECT_EQ(face->familyName(), c.family) << c.id;
        EXPECT_EQ(std::filesystem::path(face->file()).filename(), c.file) << c.id;
    }
    // The picker names each font after the one drawn.
    const auto squeezed = [](std::string s) {
        // Spaces are removed from both sides before comparing, so "Nimbus Sans Narrow" and
        // "NimbusSansNarrow" count as the same start of a title. Whatever the title says after the
        // family name is ignored.
        std::erase(s, ' ');
        return s;
    };
    std::size_t offered = 0;
    for (const auto& f : CaptionFont::all()) {
        EXPECT_TRUE(FontTable::lookalike(f.id)) << f.id << " has no look-alike";
        if (auto face = fonts.resolve(f.id)) {
            EXPECT_TRUE(squeezed(f.title).starts_with(squeezed(face->familyName()))) << f.title;
        }
        ++offered;
    }
    // The loop has found an entry for each offered id, so as long as ids do not repeat, equal
    // counts also rule out table entries for fonts the picker does not offer.
    EXPECT_EQ(FontTable::lookalikes().size(), offered);
}

TEST(Fonts, InstalledFamiliesAreListedFoundInAnyCaseAndChosenWithAStyle) {
    const auto families = FontCatalog::families();
    EXPECT_NE(std::find(families.begin(), families.end(), "Lato"), families.end());
    // Both sides are lowercased before comparing, so the list is in the order a reader expects,
    // not with capitals ahead of small letters. Families equal but for case may stand either way
    // round.
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end(), [](std::string a, std::string b) {
        return text::lowercaseAscii(a) < text::lowercaseAscii(b);
    }));
    // The lookup ignores case but answers with the installed spelling, which is the one to store
    // or show.
    EXPECT_EQ(FontCatalog::family("lato"), "Lato");
    EXPECT_EQ(FontCatalog::family("Noto Nonexistent"), std::nullopt);
    EXPECT_EQ(FontCatalog::closest("Latto", 1), std::vector<std::string>{"Lato"});
    EXPECT_EQ(FontCatalog::closest("sans", 3).front().find("Sans") != std::string::npos, true);

    FontLibrary fonts;
    // Other properties in fontconfig's form, as the command line passes them on, keep their meaning.
    for (const auto& [name, file] : {std::pair{"Lato:style=Bold", "Lato-Bold.ttf"}, std::pair{"Lato", "Lato-Regular.ttf"},
                                     std::pair{"Lato:bold", "Lato-Bold.ttf"}}) {
        auto face = fonts.resolve(name);
        ASSERT_TRUE(face) << name;
        EXPECT_EQ(face->familyName(), "Lato") << name;
        EXPECT_EQ(std::filesystem::path(face->file()).filename(), file) << name;
    }
    // A family this machine lacks is drawn with the first built-in font.
    for (const char* missing : {"Brand Font Nobody Has", "Brand Font Nobody Has:style=Bold"}) {
        auto face = fonts.resolve(missing);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->familyName(), "Inter") << missing;
    }
}

// A user's font may have any family name, and fontconfig's own name syntax
// gives '-', ':', ',', '\\' and '=' meanings. Copies of DejaVu Sans Bold
// whose family is renamed in place ("DejaVu Sans" and the new name have the
// same length, in both encodings of the name table) are added to
// fontconfig's fonts for this process only.
TEST(Fonts, FamiliesNamedWithFontconfigsSpecialCharactersResolveToThemselves) {
    const std::string source = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::ifstream in(source, std::ios::binary);
    if (!in) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const std::string original{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Builds the big-endian two-byte form for plain ASCII: 'D' becomes the bytes 00 44. The zero
    // is appended through an initializer list because a string literal would end at it.
    auto utf16 = [](std::string_view s) {
        std::string out;
        for (char c : s) out += {'\0', c};
        return out;
    };
    // Replaces the family in both encodings and resumes the search after the inserted text, so a
    // replacement is not scanned again. The new name must have the same 11 characters as "DejaVu
    // Sans" (22 bytes in the two-byte form), or the offsets stored in the font would no longer
    // point at the right data. The PostScript name has no space there and is left alone.
    auto renamed = [&](std::string_view family) {
        std::string font = original;
        for (const auto& [from, to] : {std::pair{std::string("DejaVu Sans"), std::string(family)},
                                       std::pair{utf16("DejaVu Sans"), utf16(family)}})
            for (auto at = font.find(from); at != std::string::npos; at = font.find(from, at + to.size()))
                font.replace(at, from.size(), to);
        return font;
    };
    const std::vector<std::string> families{"DejaVu-Sans", "DejaVu:Sans", "DejaVu,Sans", "DejaVu\\Sans",
                                            "DejaVu=Sans"};
    const orvana::testing::TempDir dir;
    // The temporary stream is closed at the end of its statement, so each file is complete before
    // fontconfig scans the directory below.
    for (std::size_t k = 0; k < families.size(); ++k)
        std::ofstream(dir.path() + "/renamed" + std::to_string(k) + ".ttf", std::ios::binary) << renamed(families[k]);
    ASSERT_TRUE(FcInit());
    ASSERT_TRUE(FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(dir.path().c_str())));
    // Removes the added fonts even when an ASSERT below leaves the test early, so later tests do
    // not see them. It is declared after dir and therefore runs first, while the directory object
    // still exists.
    struct Cleared {
        ~Cleared() { FcConfigAppFontClear(nullptr); }
    } cleared;

    FontLibrary fonts;
    for (const auto& family : families) {
        EXPECT_EQ(FontCatalog::family(family), family);
        // As the window stores a family alone and one of its styles.
        for (const std::string& name : {family, family + ":style=Bold"}) {
            auto face = fonts.resolve(name);
            ASSERT_TRUE(face) << name;
            EXPECT_EQ(face->familyName(), family) << name;
            // The directory tells a renamed copy from an installed font: a fallback or the real
            // DejaVu Sans would come from elsewhere.
            EXPECT_EQ(std::filesystem::path(face->file()).parent_path(), dir.path()) << name;
        }
    }
}

TEST(Fonts, SetupInstallsEveryLookalikePackage) {
    std::ifstream in(std::string(ORVANA_SOURCE_DIR) + "/scripts/setup");
    std::stringstream setup;
    setup << in.rdbuf();
    // The script is searched as plain text. The space in front keeps a package name from matching
    // the tail of a longer word, and an unreadable script leaves the text empty, which fails for
    // each entry.
    for (const auto& entry : FontTable::lookalikes())
        EXPECT_NE(setup.str().find(" " + std::string(entry.package)), std::string::npos) << entry.package;
}

TEST(Fonts, OtherNamesByPostScriptNameOrBestMatch) {
    FontLibrary fonts;
    auto exact = fonts.resolve("DejaVuSans-Bold");
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->postscriptName(), "DejaVuSans-Bold");
    EXPECT_TRUE(fonts.resolve("NoSuchFont-Bold")) << "an unknown name still gets a font";
    EXPECT_TRUE(fonts.resolve(""));
    EXPECT_EQ(fonts.resolve("Menlo-Bold"), fonts.resolve("Menlo-Bold")) << "faces are loaded once";
}

// The key is the size times four with the fraction dropped, not rounded: 54.2 gives 216.8 and so
// 216, the same as 54, while 54.25 gives exactly 217. NaN is mapped to 0 so that it still yields a
// usable key.
TEST(FontCache, KeysAreQuarterPointSteps) {
    EXPECT_EQ(CaptionPainter::fontKey("system-black", 54), "system-black|216");
    EXPECT_EQ(CaptionPainter::fontKey("system-black", 54.2), "system-black|216");
    EXPECT_EQ(CaptionPainter::fontKey("system-black", 54.25), "system-black|217");
    EXPECT_EQ(CaptionPainter::fontKey("Menlo-Bold", 0.1), "Menlo-Bold|0");
    EXPECT_EQ(CaptionPainter::fontKey("x", NAN), "x|0");

    CaptionPainter painter;
    auto first = painter.font("system-black", 54);
    auto second = painter.font("system-black", 54.2);
    EXPECT_EQ(first, second) << "the same key returns the font made first";
    EXPECT_EQ(second->size, 54);
    EXPECT_NE(painter.font("system-black", 54.25), first);
    EXPECT_NE(painter.font("Menlo-Bold", 54), first);
}

// The limit is tested when a new font is about to be added. Sizes 1 to 301 make 301 separate keys
// without emptying the cache; size 400 then finds more than 300 entries, clears them and is stored
// alone. A handle obtained from the cache can therefore differ from a later one for the same key.
TEST(FontCache, EmptiedWhenItPassesThreeHundredEntries) {
    CaptionPainter painter;
    for (int i = 1; i <= 301; ++i) (void)painter.font("system-black", i);
    EXPECT_EQ(painter.cachedFonts(), 301u);
    (void)painter.font("system-black", 5);
    EXPECT_EQ(painter.cachedFonts(), 301u) << "a cached key does not empty the cache";
    auto kept = painter.font("system-black", 400);
    EXPECT_EQ(painter.cachedFonts(), 1u);
    EXPECT_EQ(painter.font("system-black", 400), kept);
}

TEST(Fonts, AFamilysStylesAreListedDrawnAndNamedForTheSubtitleRenderer) {
    const auto lato = FontCatalog::styles("Lato");
    // Gives a style's position in the list, or the list's length when it is missing. That is why
    // presence is checked first: a missing "Black" would otherwise pass as coming after "Regular".
    auto at = [&](const char* style) { return std::find(lato.begin(), lato.end(), style) - lato.begin(); };
    for (const char* style : {"Hairline", "Regular", "Bold", "Heavy", "Black", "Bold Italic"})
        EXPECT_LT(at(style), std::ptrdiff_t(lato.size())) << style;
    EXPECT_LT(at("Hairline"), at("Regular")) << "light to heavy";
    EXPECT_LT(at("Regular"), at("Black"));
    EXPECT_LT(at("Bold"), at("Bold Italic")) << "upright before italic";
    EXPECT_EQ(std::set<std::string>(lato.begin(), lato.end()).size(), lato.size()) << "each style once";
    EXPECT_TRUE(FontCatalog::styles("Brand Font Nobody Has").empty());
    const auto dejavu = FontCatalog::styles("DejaVu Sans");
    EXPECT_NE(std::find(dejavu.begin(), dejavu.end(), "Condensed Bold"), dejavu.end());

    FontLibrary fonts;
    struct {
        const char* name;
        const char* file;
        const char* assName;
    } cases[] = {
        {"Lato:style=Regular", "Lato-Regular.ttf", "Lato-Regular"},
        {"Lato:style=Heavy", "Lato-Heavy.ttf", "Lato-Heavy"},
        {"Lato:style=Black Italic", "Lato-BlackItalic.ttf", "Lato-BlackItalic"},
        {"DejaVu Sans:style=Condensed Bold", "DejaVuSansCondensed-Bold.ttf", "DejaVuSansCondensed-Bold"},
    };
    for (const auto& c : cases) {
        auto face = fonts.resolve(c.name);
        ASSERT_TRUE(face) << c.name;
        EXPECT_EQ(std::filesystem::path(face->file()).filename(), c.file) << c.name;
        // libass looks fonts up by PostScript name too; the family alone
        // would give it the family's regular cut.
        EXPECT_EQ(assFont(fonts, c.name).name, c.assName) << c.name;
    }
}
