// Right-to-left and mixed captions, checked where a reader would see a
// fault: the order words stand in on the frame, the order they light up as
// they are spoken, the side punctuation lands on, and Arabic letters joined.
#include "render/bidi.h"
#include "render/painter.h"

#include "pixels.h"
#include "support/words.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace orvana;
using orvana::testing::Canvas;
using orvana::testing::near;
using orvana::testing::word;

namespace {

// One line whose i-th word is spoken from i to i + 1 seconds.
RenderScene sceneOf(StyleKind kind, const std::vector<std::string>& texts) {
    RenderScene scene;
    scene.style = CaptionStyle::preset(kind);
    CaptionLine line{Uuid::random(), {}};
    for (std::size_t i = 0; i < texts.size(); ++i)
        line.words.push_back(word(texts[i], double(i), double(i) + 1));
    scene.lines.push_back(std::move(line));
    return scene;
}

// In the outline style only the word being spoken has the highlight
// colour: the centre of the highlighted ink while each word is spoken, in
// the order the words are spoken.
std::vector<double> highlightCentres(const RenderScene& scene, Size size) {
    std::vector<double> out;
    CaptionPainter painter;
    for (std::size_t i = 0; i < scene.lines.front().words.size(); ++i) {
        Canvas canvas(int(size.width), int(size.height), {0.2, 0.2, 0.2, 1});
        painter.draw(canvas.cr(), canvas.size(), scene, double(i) + 0.5);
        auto lit = canvas.ink([&](const RGBA& c) { return near(c, scene.style.highlight, 0.08); });
        EXPECT_FALSE(lit.empty()) << "word " << i;
        out.push_back((lit.x0 + lit.x1) / 2.0);
    }
    return out;
}

}  // namespace

TEST(Bidi, LevelsAndBaseDirectionOfALine) {
    auto hebrew = Bidi::analyse({word("שלום", 0, 1), word("עולם!", 1, 2)});
    EXPECT_TRUE(hebrew.rightToLeft);
    EXPECT_EQ(hebrew.wordLevels, (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(hebrew.levels[1].back(), 1) << "the closing ! belongs to the right-to-left line";

    auto name = Bidi::analyse({word("مرحبا", 0, 1), word("John", 1, 2), word("Smith", 2, 3), word("2024", 3, 4)});
    EXPECT_TRUE(name.rightToLeft);
    EXPECT_EQ(name.wordLevels, (std::vector<std::uint8_t>{1, 2, 2, 2}));

    auto english = Bidi::analyse({word("I", 0, 1), word("said", 1, 2), word("שלום.", 2, 3)});
    EXPECT_FALSE(english.rightToLeft) << "the first strong character is Latin";
    EXPECT_EQ(english.wordLevels, (std::vector<std::uint8_t>{0, 0, 1}));
    EXPECT_EQ(english.levels[2].back(), 0) << "the full stop ends the English sentence";
    EXPECT_FALSE(Bidi::analyse({word("123", 0, 1), word("...", 1, 2)}).rightToLeft) << "no strong character";

    EXPECT_EQ(Bidi::visualOrder(std::vector<std::uint8_t>{1, 2, 2, 1}), (std::vector<std::size_t>{3, 1, 2, 0}));
    EXPECT_TRUE(Bidi::visualOrder({}).empty());
}

TEST(Bidi, HebrewWordsStandAndLightUpRightToLeft) {
    // Reading order is spoken order: the first word spoken is the rightmost.
    auto scene = sceneOf(StyleKind::outline, {"שלום", "לכולם", "חברים"});
    auto centres = highlightCentres(scene, {1280, 720});
    ASSERT_EQ(centres.size(), 3u);
    EXPECT_GT(centres[0], centres[1]);
    EXPECT_GT(centres[1], centres[2]);

    // Karaoke keeps every spoken word lit: the lit ink grows leftwards.
    auto karaoke = sceneOf(StyleKind::karaoke, {"שלום", "לכולם", "חברים"});
    CaptionPainter painter;
    std::vector<orvana::testing::Ink> lit;
    for (double t : {0.5, 1.5, 2.5}) {
        Canvas canvas(1280, 720, {0.2, 0.2, 0.2, 1});
        painter.draw(canvas.cr(), canvas.size(), karaoke, t);
        lit.push_back(canvas.ink([&](const RGBA& c) { return near(c, karaoke.style.highlight, 0.08); }));
    }
    EXPECT_GT(lit[0].x0, lit[1].x0 + 20);
    EXPECT_GT(lit[1].x0, lit[2].x0 + 20);
    EXPECT_NEAR(lit[0].x1, lit[2].x1, 12) << "the right end stays where the first word is";

    // Wrapped over rows: the first words on the top row, each row right to left.
    auto many = sceneOf(StyleKind::outline, {"אחד", "שתיים", "שלוש", "ארבע", "חמש", "שש", "שבע", "שמונה"});
    auto l = painter.layout(many.lines[0].words, many.style, {540, 960});
    ASSERT_TRUE(l);
    ASSERT_GT(l->rowRects.size(), 1u);
    EXPECT_EQ(l->wordRows.front(), 0u);
    for (std::size_t i = 1; i < l->wordRects.size(); ++i)
        if (l->wordRows[i] == l->wordRows[i - 1]) {
            EXPECT_LT(l->wordRects[i].x, l->wordRects[i - 1].x) << i;
        }
}

TEST(Bidi, AnEnglishNameInsideAnArabicLineKeepsItsOwnOrder) {
    // Read right to left: مرحبا, then John Smith as written, then كيف.
    auto scene = sceneOf(StyleKind::outline, {"مرحبا", "John", "Smith", "كيف"});
    CaptionPainter painter;
    auto l = painter.layout(scene.lines[0].words, scene.style, {1920, 1080});
    ASSERT_TRUE(l);
    ASSERT_EQ(l->rowRects.size(), 1u);
    auto c = highlightCentres(scene, {1920, 1080});
    ASSERT_EQ(c.size(), 4u);
    EXPECT_LT(c[3], c[1]) << "كيف at the left end";
    EXPECT_LT(c[1], c[2]) << "John before Smith, left to right";
    EXPECT_LT(c[2], c[0]) << "مرحبا at the right end";

    // The same words in an English line stay in spoken order.
    auto english = sceneOf(StyleKind::outline, {"Hello", "مرحبا", "John"});
    auto e = highlightCentres(english, {1920, 1080});
    EXPECT_LT(e[0], e[1]);
    EXPECT_LT(e[1], e[2]);
}

TEST(Bidi, PunctuationLandsOnTheSideTheLineReadsTo) {
    CaptionPainter painter;
    auto font = painter.font("system-black", 60);
    const Shape bare = painter.shape("שלום", *font);
    const double bang = painter.shape("!", *font).width;

    // Ending a Hebrew line, "!" comes last in reading order: at the left,
    // so the letters move right by its width.
    auto rtl = Bidi::analyse({word("שלום!", 0, 1)});
    Shape end = painter.shape("שלום!", *font, rtl.levels[0]);
    EXPECT_NEAR(end.path.bounds().maxX(), bare.path.bounds().maxX() + bang, 1.0);

    // The letters of a Hebrew word run right to left: drawn as its letters
    // reversed and forced left to right (Hebrew has no joining forms, so the
    // glyphs are the same).
    Shape reversed = painter.shape("\u202D" "םולש" "\u202C", *font);
    EXPECT_NEAR(bare.width, reversed.width, 1e-6);
    const double middle = 10 + bare.width / 2;
    auto ink = [middle](const Shape& s) {
        Canvas canvas(300, 120, {0, 0, 0, 1});
        cairo_translate(canvas.cr(), 10, 90);
        cairo_scale(canvas.cr(), 1, -1);
        s.path.addTo(canvas.cr());
        cairo_set_source_rgb(canvas.cr(), 1, 1, 1);
        cairo_fill(canvas.cr());
        // Left half and right half of the ink, to tell the order apart.
        return std::pair{canvas.ink([](const RGBA& c) { return c.r > 0.5; }, {0, 0, middle, 120}).count,
                         canvas.ink([](const RGBA& c) { return c.r > 0.5; }, {middle, 0, 300 - middle, 120}).count};
    };
    EXPECT_EQ(ink(bare), ink(reversed));
    EXPECT_NE(ink(bare), ink(painter.shape("\u202D" "שלום" "\u202C", *font))) << "the test tells the orders apart";

    // Ending an English sentence, the full stop after a Hebrew word is at the
    // right, past the Hebrew letters.
    auto ltr = Bidi::analyse({word("I", 0, 1), word("said", 1, 2), word("שלום.", 2, 3)});
    Shape stop = painter.shape("שלום.", *font, ltr.levels[2]);
    EXPECT_NEAR(stop.path.bounds().minX(), bare.path.bounds().minX(), 1.0) << "the letters stay where they were";
    EXPECT_GT(stop.path.bounds().maxX(), bare.width) << "the full stop is drawn after them";
}

TEST(Bidi, ArabicLettersJoinAcrossAWord) {
    // The chosen font has no Arabic; the fallback shapes the word as one
    // run. Zero-width non-joiners between the letters force the separate
    // (isolated) forms, which are wider and drawn differently.
    CaptionPainter painter;
    auto font = painter.font("system-black", 80);
    const Shape joined = painter.shape("بيتك", *font);
    const Shape apart = painter.shape("ب\u200Cي\u200Cت\u200Cك", *font);
    EXPECT_EQ(joined.missingGlyphs, 0u);
    EXPECT_EQ(apart.missingGlyphs, 0u);
    EXPECT_LT(joined.width, 0.8 * apart.width);

    auto drawn = [&](const Shape& s) {
        Canvas canvas(400, 160, {0, 0, 0, 1});
        cairo_translate(canvas.cr(), 20, 110);
        cairo_scale(canvas.cr(), 1, -1);
        s.path.addTo(canvas.cr());
        cairo_set_source_rgb(canvas.cr(), 1, 1, 1);
        cairo_fill(canvas.cr());
        return canvas.ink([](const RGBA& c) { return c.r > 0.5; });
    };
    auto joinedInk = drawn(joined), apartInk = drawn(apart);
    EXPECT_FALSE(joinedInk.empty());
    EXPECT_LT(joinedInk.width(), apartInk.width() - 10);
    // An Arabic comma after the word stays in the Arabic font and run.
    EXPECT_EQ(painter.shape("بيتك،", *font).missingGlyphs, 0u);
}

TEST(Bidi, ARightToLeftLowerThirdHugsTheRightMargin) {
    CaptionPainter painter;
    auto style = CaptionStyle::preset(StyleKind::lowerThird);
    const Size canvas{1080, 1920};
    auto hebrew = painter.layout({word("שלום", 0, 1), word("לכולם", 1, 2)}, style, canvas);
    auto english = painter.layout({word("Hello", 0, 1), word("everyone", 1, 2)}, style, canvas);
    ASSERT_TRUE(hebrew && english);
    EXPECT_NEAR(english->rowRects[0].minX(), 0.06 * canvas.width, 1e-6);
    EXPECT_NEAR(hebrew->rowRects[0].maxX(), canvas.width - 0.06 * canvas.width, 1e-6);
    EXPECT_GT(hebrew->wordRects[0].x, hebrew->wordRects[1].x);
}

TEST(Bidi, AwkwardTextIsDrawnOrLeftOutNeverGarbage) {
    struct Case {
        const char* what;
        std::vector<std::string> words;
        bool allDrawable;  // every character has a glyph in some installed font
    } cases[] = {
        {"three scripts", {"Hello", "שלום", "مرحبا", "world"}, true},
        {"scripts inside one word", {"abcשלוםمرحبا"}, true},
        {"an 80-character word", {std::string(80, 'W')}, true},
        {"an 80-letter Hebrew word", {[] { std::string s; for (int i = 0; i < 40; ++i) s += "של"; return s; }()}, true},
        {"combining marks", {"e\u0301\u0302\u0323", "שָׁלוֹם", "مُحَمَّد"}, true},
        {"direction controls, unbalanced", {"\u202Eabc", "\u2067שלום", "x\u202C\u2069\u200F"}, true},
        {"malformed UTF-8", {"ab\xff\xfe", "\xd7"}, true},
        {"emoji", {"hi", "\U0001F600"}, false},
    };
    for (const auto& c : cases) {
        auto scene = sceneOf(StyleKind::pop, c.words);
        CaptionPainter painter;
        Canvas canvas(720, 1280, {0.2, 0.2, 0.2, 1});
        painter.draw(canvas.cr(), canvas.size(), scene, double(c.words.size()) - 0.5);
        auto ink = canvas.changed();
        EXPECT_FALSE(ink.empty()) << c.what;
        EXPECT_GE(ink.x0, 0.06 * 720 - 30) << c.what << ": inside the margins";
        EXPECT_LE(ink.x1, 720 - 0.06 * 720 + 30) << c.what;
        auto bidi = Bidi::analyse(scene.lines[0].words);
        auto font = painter.font(scene.style.font, 50);
        std::size_t missing = 0;
        for (std::size_t i = 0; i < c.words.size(); ++i)
            missing += painter.shape(c.words[i], *font, bidi.levels[i]).missingGlyphs;
        if (c.allDrawable) {
            EXPECT_EQ(missing, 0u) << c.what;
        }
    }
}

TEST(Bidi, AFontWithoutLatinOrAFileThatIsDamaged) {
    CaptionPainter painter;
    // Noto Sans Hebrew has no Latin letters: those come from a fallback.
    auto hebrewOnly = painter.font("Noto Sans Hebrew:style=Bold", 50);
    ASSERT_TRUE(hebrewOnly->face);
    EXPECT_EQ(hebrewOnly->face->familyName(), "Noto Sans Hebrew");
    Shape mixed = painter.shape("Hello שלום", *hebrewOnly);
    EXPECT_EQ(mixed.missingGlyphs, 0u);
    EXPECT_GT(mixed.width, painter.shape("שלום", *hebrewOnly).width * 1.5);

    // A damaged file is refused when it is loaded, not drawn as garbage.
    auto dir = std::filesystem::temp_directory_path() / ("orvana-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string source = hebrewOnly->face->file();
    auto size = std::filesystem::file_size(source);
    std::string bytes(size, '\0');
    std::ifstream(source, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
    struct Damage {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"empty.ttf", ""},
        {"noise.ttf", std::string(4096, '\x5a')},
        {"header-only.ttf", bytes.substr(0, 64)},
    };
    FontLibrary fonts;
    for (const auto& d : damaged) {
        std::ofstream(dir / d.name, std::ios::binary) << d.bytes;
        EXPECT_FALSE(fonts.load((dir / d.name).string(), 0)) << d.name;
    }
    // Cut after its tables' directory, a file may still open: whatever it
    // holds is drawn, the rest counts as missing, and nothing crashes.
    std::ofstream(dir / "cut.ttf", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    if (auto cut = fonts.load((dir / "cut.ttf").string(), 0)) {
        Shape s = TextShaping::shape("שלום", Font{cut, 40}, fonts);
        EXPECT_TRUE(std::isfinite(s.width));
    }
    std::filesystem::remove_all(dir);
}
