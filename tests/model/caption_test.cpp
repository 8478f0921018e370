/*
 * Pins down how caption words, lines, styles, colours, fonts and ids behave, mostly at the edges
 * of their JSON readers. For a word or a style, a JSON value that is no object gives an empty
 * optional, while a bad field inside an object falls back or is clamped and the rest is kept.
 * Round trips go through toJson, dump and parse back to an equal object, so the written text is
 * covered too. The confidence tests step through a small set of lines in both directions.
 */
#include "model/caption.h"
#include "model/confidence.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace orvana;
using nlohmann::json;

namespace {
// Id, emphasis and confidence stay as a new Word has them, so a test that needs them sets them
// itself.
Word word(std::string text, double start, double end) {
    Word w;
    w.text = std::move(text);
    w.start = start;
    w.end = end;
    return w;
}
}  // namespace

TEST(CaptionLine, DerivedValues) {
    CaptionLine empty;
    EXPECT_EQ(empty.start(), 0);
    EXPECT_EQ(empty.end(), 0);
    EXPECT_EQ(empty.text(), "");

    // The first word ends at 4 and the last at 3, so taking the last word's end would give 3 and
    // fail.
    CaptionLine line{Uuid::random(), {word("one", 1, 4), word("two", 2, 3)}};
    EXPECT_EQ(line.start(), 1);
    EXPECT_EQ(line.end(), 4) << "largest end, not the last word's";
    EXPECT_EQ(line.text(), "one two");

    // Both ends, 1 and 2, lie before the start at 5, so end() is raised to 5 and the line has no
    // negative length.
    CaptionLine backwards{Uuid::random(), {word("a", 5, 1), word("b", 6, 2)}};
    EXPECT_EQ(backwards.end(), 5) << "never before start";
}

TEST(Word, ReadsEachFieldOnItsOwn) {
    auto w = wordFromJson(json{{"text", "hi"}});
    ASSERT_TRUE(w);
    EXPECT_EQ(w->text, "hi");
    EXPECT_EQ(w->start, 0);
    EXPECT_EQ(w->end, 0);
    EXPECT_FALSE(w->emphasis);

    // Three fields go wrong separately: the missing end takes the start, 2.5, a string is no
    // boolean, so emphasis stays off, and a numeric id is replaced. None of them costs the word
    // its readable start.
    auto half = wordFromJson(json{{"start", 2.5}, {"emphasis", "yes"}, {"id", 7}});
    EXPECT_EQ(half->end, 2.5);
    EXPECT_FALSE(half->emphasis);
    EXPECT_NE(half->id, wordFromJson(json{{"start", 2.5}})->id) << "unreadable ids become new random ones";

    EXPECT_FALSE(wordFromJson(json::array()));
    EXPECT_FALSE(wordFromJson(json("text")));
}

TEST(Word, RoundTripsThroughJson) {
    // Neither time is a short decimal: 0.1 + 0.2 is 0.30000000000000004 as a double. The exact
    // comparison below fails if the writer rounds its digits.
    Word w = word("Hello,", 0.1 + 0.2, 1.0 / 3);
    w.emphasis = true;
    EXPECT_EQ(wordFromJson(json::parse(toJson(w).dump())), w);
    EXPECT_EQ(toJson(w)["id"], w.id.text());
    EXPECT_FALSE(toJson(w).contains("confidence")) << "only recognised words carry one";
    w.confidence = 0.37;
    EXPECT_EQ(wordFromJson(json::parse(toJson(w).dump())), w);
}

// A confidence is read when it is a number, held to 0…1; anything else
// reads as none.
TEST(Word, ConfidenceReadsForgivingly) {
    // Out of range is held to the nearer limit, 1.7 to 1 and -2 to 0, while a string or null gives
    // no confidence at all, which is different from 0.
    const std::pair<json, std::optional<double>> cases[] = {
        {json(0.5), 0.5}, {json(1.7), 1.0}, {json(-2), 0.0}, {json("high"), std::nullopt}, {json(nullptr), std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        auto w = wordFromJson(json{{"text", "hi"}, {"confidence", value}});
        // A bad confidence must not cost the word itself.
        ASSERT_TRUE(w);
        EXPECT_EQ(w->confidence, expected) << value.dump();
    }
}

// F8 goes round the uncertain words in reading order, from where it was;
// words the user confirmed are passed over.
TEST(WordConfidence, TheNextWordToCheckGoesRoundTheLines) {
    auto w = [](const char* text, std::optional<double> c) {
        Word x;
        x.text = text;
        x.confidence = c;
        return x;
    };
    // With the limit 0.5 the uncertain words are b (0.2), d (0.1) and e (0.49). f sits exactly on
    // the limit and is not uncertain, and c has no confidence to judge.
    std::vector<CaptionLine> lines(3);
    lines[0].words = {w("a", 0.9), w("b", 0.2), w("c", std::nullopt)};
    lines[1].words = {w("d", 0.1)};
    lines[2].words = {w("e", 0.49), w("f", 0.5)};
    using WordConfidence::WordAt;
    using Found = std::optional<WordAt>;
    // The ring is {0, 1}, {1, 0}, {2, 0} and round again. Without a starting word, forwards begins
    // at the first of them and backwards at the last.
    const struct {
        std::optional<WordAt> from;
        bool backwards;
        Found expected;
    } cases[] = {
        {std::nullopt, false, WordAt{0, 1}}, {std::nullopt, true, WordAt{2, 0}},
        {WordAt{0, 1}, false, WordAt{1, 0}}, {WordAt{1, 0}, false, WordAt{2, 0}},
        {WordAt{2, 0}, false, WordAt{0, 1}},  // round past the end
        {WordAt{0, 1}, true, WordAt{2, 0}},   // and past the start
        {WordAt{0, 2}, false, WordAt{1, 0}},  // from a word that is not uncertain
        {WordAt{7, 7}, false, WordAt{0, 1}},  // from a word that is gone
    };
    for (const auto& c : cases)
        EXPECT_EQ(WordConfidence::next(lines, c.from, c.backwards, 0.5), c.expected)
            << (c.from ? std::to_string(c.from->line) + "," + std::to_string(c.from->word) : "none") << c.backwards;
    EXPECT_EQ(WordConfidence::uncertainCount(lines, 0.5), 3);

    // One uncertain word is found again from itself; none, nothing.
    auto one = WordConfidence::confirmed(WordConfidence::confirmed(lines, 0), 1);
    EXPECT_FALSE(one[0].words[1].confidence);
    EXPECT_EQ(one[0].words[0].text, "a") << "only the confidences go";
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(WordConfidence::next(one, WordAt{2, 0}, false, 0.5), (Found{WordAt{2, 0}}));
    EXPECT_EQ(WordConfidence::next(WordConfidence::confirmed(one, 2), std::nullopt, false, 0.5), std::nullopt);
    EXPECT_EQ(WordConfidence::next({}, std::nullopt, false, 0.5), std::nullopt);
}

TEST(CaptionLine, WordListIsReadAsAWhole) {
    Uuid id = Uuid::random();
    // A braced pair that begins with a string becomes a JSON object here, so "words" is a list of
    // two objects.
    auto good = lineFromJson(json{{"id", id.text()}, {"words", {{{"text", "a"}}, {{"text", "b"}}}}});
    ASSERT_TRUE(good);
    EXPECT_EQ(good->id, id);
    EXPECT_EQ(good->words.size(), 2u);

    // The 3 is no word, and it takes the readable "a" with it: the list comes out empty rather
    // than shortened. The line itself is still returned.
    auto damaged = lineFromJson(json{{"words", {{{"text", "a"}}, 3}}});
    EXPECT_TRUE(damaged->words.empty());
    auto notList = lineFromJson(json{{"words", "a b"}});
    EXPECT_TRUE(notList->words.empty());
}

TEST(CaptionStyle, ReadsForgivinglyAndClamps) {
    CaptionStyle defaults;
    struct Case {
        json in;
        CaptionStyle expected;
    };
    // Starts from the defaults and changes what the case names, so the comparison also shows that
    // the other fields were left alone.
    auto with = [](auto change) {
        CaptionStyle s;
        change(s);
        return s;
    };
    // Size is held to 0.04…0.14 and y to 0…1. A string for a number, an unknown kind or a colour
    // with just its r leaves the default in place.
    Case cases[] = {
        {json::object(), defaults},
        {{{"size", 0.5}}, with([](CaptionStyle& s) { s.size = 0.14; })},
        {{{"size", 0.14}}, with([](CaptionStyle& s) { s.size = 0.14; })},
        {{{"size", 0.01}}, with([](CaptionStyle& s) { s.size = 0.04; })},
        {{{"size", "big"}}, defaults},
        {{{"y", -3}}, with([](CaptionStyle& s) { s.y = 0; })},
        {{{"y", 1.5}}, with([](CaptionStyle& s) { s.y = 1; })},
        {{{"kind", "sparkle"}}, defaults},
        {{{"kind", "bigWord"}}, with([](CaptionStyle& s) { s.kind = StyleKind::bigWord; })},
        {{{"box", {{"r", 1}}}}, defaults},
        {{{"text", {{"r", 0.5}, {"g", 0.25}, {"b", 0}, {"a", 2}}}},
         with([](CaptionStyle& s) { s.text = {0.5, 0.25, 0, 2}; })},  // components are not clamped
        {{{"font", "Georgia-Bold"}, {"uppercase", true}},
         with([](CaptionStyle& s) { s.font = "Georgia-Bold", s.uppercase = true; })},
        {{{"clearOfButtons", true}}, with([](CaptionStyle& s) { s.clearOfButtons = true; })},
        {{{"clearOfButtons", "yes"}}, defaults},
    };
    for (const auto& c : cases) {
        auto s = styleFromJson(c.in);
        ASSERT_TRUE(s) << c.in;
        EXPECT_EQ(*s, c.expected) << c.in;
    }
    EXPECT_FALSE(styleFromJson(json(3)));
}

TEST(CaptionStyle, RoundTripsAndWritesEveryKey) {
    auto s = CaptionStyle::preset(StyleKind::gradient);
    json j = toJson(s);
    // Nine keys while clearOfButtons is off, as that key is then left out. A new key in toJson
    // changes this count.
    EXPECT_EQ(j.size(), 9u);
    EXPECT_EQ(j["kind"], "gradient");
    EXPECT_EQ(j["highlight"], (json{{"r", 1}, {"g", 0.18}, {"b", 0.48}, {"a", 1}}));
    EXPECT_EQ(styleFromJson(json::parse(j.dump())), s);
    // Keeping clear of the apps' buttons is written only when on, and a
    // new style kind keeps it, as it keeps the position.
    s.clearOfButtons = true;
    j = toJson(s);
    EXPECT_EQ(j["clearOfButtons"], true);
    EXPECT_EQ(styleFromJson(json::parse(j.dump())), s);
    EXPECT_TRUE(CaptionStyle::preset(StyleKind::pop, s).clearOfButtons);
}

TEST(CaptionStyle, Presets) {
    EXPECT_EQ(CaptionStyle::preset(StyleKind::karaoke), CaptionStyle{}) << "the default style is karaoke";

    // A style changed in three places, to see which of them a new kind takes over: y survives the
    // change to pop, the font and the text colour do not.
    CaptionStyle top;
    top.y = 0;
    top.font = "Georgia-Bold";
    top.text = {1, 0, 0, 1};
    auto pop = CaptionStyle::preset(StyleKind::pop, top);
    EXPECT_EQ(pop.y, 0);
    EXPECT_EQ(pop.font, "AvenirNext-Heavy");
    EXPECT_EQ(pop.text, (RGBA{1, 1, 1, 1}));
    EXPECT_EQ(pop.highlight, (RGBA{0.1, 0.85, 1, 1}));
    EXPECT_EQ(pop.size, 0.08);

    // lowerThird brings its own height, so here the 0 in top is overruled.
    EXPECT_EQ(CaptionStyle::preset(StyleKind::lowerThird, top).y, 0.86);
    EXPECT_EQ(CaptionStyle::preset(StyleKind::bigWord).y, 0.62);
    EXPECT_TRUE(CaptionStyle::preset(StyleKind::bigWord).uppercase);

    int uppercaseCount = 0;
    for (auto k : allStyleKinds) {
        auto s = CaptionStyle::preset(k);
        EXPECT_EQ(s.kind, k);
        EXPECT_EQ(s.outline, (RGBA{0, 0, 0, 1}));
        // The bool adds 0 or 1, so the sum is the number of kinds whose preset is in capitals.
        uppercaseCount += s.uppercase;
        EXPECT_EQ(styleKindFromRaw(rawText(k)), k);
    }
    EXPECT_EQ(uppercaseCount, 1);
    EXPECT_EQ(CaptionStyle::preset(StyleKind::boxed).box, (RGBA{0.45, 0.27, 1, 0.92}));
    EXPECT_EQ(CaptionStyle::preset(StyleKind::typewriter).font, "Menlo-Bold");
    EXPECT_EQ(CaptionStyle::preset(StyleKind::outline).font, "Futura-CondensedExtraBold");
    EXPECT_EQ(displayTitle(StyleKind::pop), "Pop-in");
    EXPECT_EQ(iconName(StyleKind::lowerThird), "rectangle.bottomthird.inset.filled");
}

TEST(CaptionPosition, MapsYToTheStrictlyNearest) {
    // The pairs close together mark the borders: 0.64 is still middle and 0.65 already bottom,
    // while 0.35 still counts as top.
    struct {
        double y;
        CaptionPosition p;
    } cases[] = {{0.75, CaptionPosition::bottom}, {0.62, CaptionPosition::middle}, {0.34, CaptionPosition::top},
                 {0.64, CaptionPosition::middle}, {0.65, CaptionPosition::bottom}, {0.35, CaptionPosition::top},
                 {0.0, CaptionPosition::top},     {1.0, CaptionPosition::bottom}};
    for (auto c : cases) EXPECT_EQ(positionFor(c.y), c.p) << c.y;
    // Each position's own y must map back to it, or a picked position would read as another.
    for (auto p : allCaptionPositions) EXPECT_EQ(positionFor(positionY(p)), p);
    EXPECT_EQ(displayTitle(CaptionPosition::middle), "Middle");
}

TEST(RGBA, FromComponents) {
    EXPECT_FALSE(RGBA::fromComponents(std::vector<double>{0.5, 0.5}));
    // Three components get alpha 1, and each is held to 0…1: 1.5 becomes 1 and -1 becomes 0.
    EXPECT_EQ(RGBA::fromComponents(std::vector<double>{0.2, 1.5, -1}), (RGBA{0.2, 1, 0, 1}));
    EXPECT_EQ(RGBA::fromComponents(std::vector<double>{0.2, 0.3, 0.4, 0.5}), (RGBA{0.2, 0.3, 0.4, 0.5}));
    // The fourth component, 7, is clamped to an alpha of 1 and the fifth is ignored.
    EXPECT_EQ(RGBA::fromComponents(std::vector<double>{0, 0, 0, 7, 9}), (RGBA{0, 0, 0, 1}));
    // Unlike a list of three components, a JSON colour without "a" is refused instead of becoming
    // opaque.
    EXPECT_FALSE(rgbaFromJson(json{{"r", 1}, {"g", 1}, {"b", 1}}));
}

TEST(CaptionFont, OfferedList) {
    const auto& all = CaptionFont::all();
    // Stops the test on a wrong size, as front() and back() on an empty list are undefined.
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all.front(), (CaptionFont{"system-black", "Inter Black"}));
    EXPECT_EQ(all.back(), (CaptionFont{"Menlo-Bold", "DejaVu Sans Mono Bold"}));
}

TEST(Uuid, ParsesEitherCaseAndWritesUpper) {
    auto id = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(Uuid::parse(id->text()), id);
    // In turn: empty, no hyphens, a last digit that is not hexadecimal, one character too many,
    // and a plain word.
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", "project"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    auto r = Uuid::random();
    // Index 14 is the first digit of the third group (8 + 1 + 4 + 1 characters before it), where a
    // random UUID carries its version, 4.
    EXPECT_EQ(r.text()[14], '4');
    EXPECT_NE(r, Uuid::random());
}
