/*
 * Checks how numbers spoken in words become digits in captions, and when they stay words. Each
 * table pairs a phrase with its expected form: check() cuts the phrase into timed pieces, runs
 * SpokenNumbers::asDigits on them and prints the result in a notation that also shows which spoken
 * words a merged piece covers. The tables go by kind, from plain numbers through money, times and
 * years to ordinals and punctuation. The last test passes pieces without letters in directly.
 */
#include "model/numbers.h"

#include "support/pieces.h"

#include <gtest/gtest.h>

namespace orvana {
namespace {

using testing::shown;
using testing::spoken;

// Words are counted from 0 over the whole phrase, so "it cost twenty pounds" gives "£20[2-3]". A
// piece that covers a single spoken word carries no brackets, as in "10".
struct Case {
    const char* said;
    const char* written;  // "[a-b]": one caption word from word a's start to word b's end
};

// N is deduced from the braced list, so a row can be added to a table without keeping a count.
template <std::size_t N>
void check(const Case (&cases)[N]) {
    for (const auto& c : cases) {
        const auto in = spoken(c.said);
        // The input goes to shown() as well, since the brackets refer to its words.
        EXPECT_EQ(shown(SpokenNumbers::asDigits(in), in), c.written) << c.said;
    }
}

// Scales multiply and smaller parts add: "twenty five thousand" is 25 * 1000, written 25,000,
// while four digits take no comma, as in 2500. A round "twenty million" keeps its word, but "one
// million two hundred thousand" is written out. "a" counts as one before "hundred", not before
// "million". An "and" is taken in only if a number follows, so "two hundred and some" ends at 200.
TEST(SpokenNumbers, OneToNineStayWordsTenAndAboveAreDigits) {
    check({
        {"three", "three"},
        {"one of them", "one of them"},
        {"nine lives", "nine lives"},
        {"ten", "10"},
        {"twenty five", "25[0-1]"},
        {"twenty-five cats", "25 cats"},
        {"one hundred and twelve", "112[0-3]"},
        {"one hundred twelve", "112[0-2]"},
        {"a hundred", "100[0-1]"},
        {"a hundred and ten people", "110[0-3] people"},
        {"fifteen hundred", "1500[0-1]"},
        {"twenty five thousand", "25,000[0-2]"},
        {"two thousand five hundred", "2500[0-3]"},
        {"one million two hundred thousand", "1,200,000[0-4]"},
        {"twenty million", "20 million"},
        {"three million", "three million"},
        {"a million", "a million"},
        {"zero", "zero"},
        {"a lot of people", "a lot of people"},
        {"the one and only", "the one and only"},
        {"two hundred and some", "200[0-1] and some"},
    });
}

// Here even small numbers become digits. Cents are hundredths: "four dollars five cents" is 4 +
// 0.05 = $4.05. Without the word "cents" an amount counts only directly after "dollars", so "four
// dollars and fifty" stays two numbers. After "point" digits are read one by one, "oh" being 0,
// and a second "point" ends the number. With "million" the sign moves to the front piece and the
// currency word is merged into the scale: "$20 million[1-2]".
TEST(SpokenNumbers, PercentagesMoneyAndDecimalsAreAlwaysDigits) {
    check({
        {"twenty five percent", "25%[0-2]"},
        {"five percent of us", "5%[0-1] of us"},
        {"zero percent", "0%[0-1]"},
        {"three point five per cent", "3.5%[0-4]"},
        {"five dollars", "$5[0-1]"},
        {"one dollar", "$1[0-1]"},
        {"a hundred dollars", "$100[0-2]"},
        {"four dollars and fifty cents", "$4.50[0-4]"},
        {"four dollars five cents", "$4.05[0-3]"},
        {"four dollars fifty", "$4.50[0-2]"},
        {"four dollars and fifty", "$4[0-1] and 50"},
        {"two pounds fifty pence", "£2.50[0-3]"},
        {"ten euros", "€10[0-1]"},
        {"twenty million dollars", "$20 million[1-2]"},
        {"fifty cents", "50 cents"},
        {"five cents", "5 cents"},
        {"a dollar", "a dollar"},
        {"a dollar fifty", "$1.50[0-2]"},
        {"ten dollars and ten minutes", "$10[0-1] and 10 minutes"},
        {"three point five", "3.5[0-2]"},
        {"zero point two five", "0.25[0-3]"},
        {"ten point oh five", "10.05[0-3]"},
        {"two point five billion", "2.5[0-2] billion"},
        {"two point five million dollars", "$2.5[0-2] million[3-4]"},
        {"at that point", "at that point"},
        {"three point two point", "3.2[0-2] point"},
        {"ten points", "10 points"},
    });
}

// "Pounds" weigh as often as they pay: the sign only where money is spoken of.
TEST(SpokenNumbers, PoundsAreMoneyOnlyAmongWordsOfMoney) {
    // A word such as "cost" or "paid" may stand a few words before the amount, as in "we paid him
    // about twenty pounds", but it does not reach past a full stop or into "and lost twenty
    // pounds". Pence, "worth" or another currency beside it also settle it as money. Otherwise the
    // plain number rule holds: five stays a word, twenty becomes 20.
    check({
        {"I lost twenty pounds", "I lost 20 pounds"},
        {"it weighs five pounds", "it weighs five pounds"},
        {"five hundred pounds of steel", "500[0-1] pounds of steel"},
        {"twenty million pounds", "20 million pounds"},
        {"a pound", "a pound"},
        {"it cost twenty pounds", "it cost £20[2-3]"},
        {"we paid him about twenty pounds", "we paid him about £20[4-5]"},
        {"it cost twenty million pounds", "it cost £20 million[3-4]"},
        {"twenty pounds and fifty pence", "£20.50[0-4]"},
        {"two pounds fifty", "£2.50[0-2]"},
        {"twenty pounds worth of sweets", "£20[0-1] worth of sweets"},
        {"ten dollars or twenty pounds", "$10[0-1] or £20[3-4]"},
        {"I paid for the gym and lost twenty pounds", "I paid for the gym and lost 20 pounds"},
        {"It cost a lot. I lost twenty pounds", "It cost a lot. I lost 20 pounds"},
    });
}

// An hour and minutes join only before a.m. or p.m., which stays a piece of its own and is spelled
// with stops even when said as "pm". Minutes are padded, so "ten oh five" is 10:05. An hour over
// 12 leaves the whole phrase in words, and so does a bare "ten thirty".
TEST(SpokenNumbers, ClockTimesOnlyWhenTheySayTheyAreTimes) {
    check({
        {"ten thirty a.m.", "10:30[0-1] a.m."},
        {"at nine pm", "at 9 p.m."},
        {"ten oh five p.m.", "10:05[0-2] p.m."},
        {"eleven forty five am", "11:45[0-2] a.m."},
        {"nine o'clock", "9 o'clock"},
        {"twelve o'clock", "12 o'clock"},
        {"ten thirty", "ten thirty"},
        {"seven fifteen", "seven fifteen"},
        {"thirteen thirty p.m.", "thirteen thirty p.m."},
        {"a second", "a second"},
        {"ten seconds", "10 seconds"},
    });
}

// Two numbers said in a row are a year only where a year is spoken of.
TEST(SpokenNumbers, YearsSpokenInPairsAfterAWordForWhenOrAtAClausesEnd) {
    // The first number is the century and the second the rest: nineteen and ninety nine give 1999,
    // nineteen and "oh five" give 1905. A noun after the pair, such as "minutes" or "people",
    // makes it a quantity and leaves all of it in words, even after "in" or "of". "twelve thirty"
    // is not taken for a year. Years said with "thousand" get no comma either.
    check({
        {"nineteen ninety nine", "1999[0-2]"},
        {"in nineteen eighty", "in 1980[1-2]"},
        {"in nineteen ninety nine", "in 1999[1-3]"},
        {"born in twenty twenty", "born in 2020[2-3]"},
        {"since nineteen oh five we", "since 1905[1-3] we"},
        {"the class of twenty ten was", "the class of 2010[3-4] was"},
        {"by twenty thirty", "by 2030[1-2]"},
        {"it was nineteen eighty.", "it was 1980.[2-3]"},
        {"twenty twenty", "2020[0-1]"},
        {"twenty ten", "2010[0-1]"},
        {"nineteen oh five", "1905[0-2]"},
        {"two thousand and five", "2005[0-3]"},
        {"two thousand twenty", "2020[0-2]"},
        {"in the nineties", "in the nineties"},
        {"the nineteen nineties", "the nineteen nineties"},
        {"twelve thirty", "twelve thirty"},
        // Two numbers, as spoken: a range, a guess, a list.
        {"twenty thirty minutes", "twenty thirty minutes"},
        {"fifteen twenty people", "fifteen twenty people"},
        {"nineteen ninety nine people came", "nineteen ninety nine people came"},
        {"nineteen oh five people", "nineteen oh five people"},
        {"ready in twenty thirty minutes", "ready in twenty thirty minutes"},
        {"a group of fifteen twenty people", "a group of fifteen twenty people"},
    });
}

// The suffix follows the last digit, 21st and 23rd, except for 11th, 12th and 13th. "twenty
// second" can be read two ways: before "of may" it is 22nd, before "clip" it is 20 and a unit of
// time, and with a hyphen it is left alone there.
TEST(SpokenNumbers, OrdinalsFromTenthUp) {
    check({
        {"third", "third"},
        {"the first time", "the first time"},
        {"tenth", "10th"},
        {"eleventh", "11th"},
        {"twelfth", "12th"},
        {"thirteenth", "13th"},
        {"twentieth", "20th"},
        {"twenty first", "21st[0-1]"},
        {"twenty-first century", "21st century"},
        {"twenty third", "23rd[0-1]"},
        {"one hundred and first", "101st[0-3]"},
        {"the twenty second of may", "the 22nd[1-2] of may"},
        {"a twenty second clip", "a 20 second clip"},
        {"a twenty-second clip", "a twenty-second clip"},
        {"the first twenty minutes", "the first 20 minutes"},
    });
}

// Punctuation inside a run separates numbers: the full stop keeps "ten. Twenty" from joining, and
// the comma keeps "nineteen, ninety nine" from becoming 1999. Marks after the last word move to
// the merged piece, but "pm." gives "p.m." with one stop, not two.
TEST(SpokenNumbers, SentencesEndNumbersAndKeepTheirPunctuation) {
    check({
        {"Twenty five percent.", "25%.[0-2]"},
        {"One hundred.", "100.[0-1]"},
        {"It was ten. Twenty more", "It was 10. 20 more"},
        {"Twenty. Five", "20. Five"},
        {"we met at ten pm.", "we met at 10 p.m."},
        {"at ten thirty a.m.", "at 10:30[1-2] a.m."},
        {"nineteen, ninety nine?", "19, 99?[1-2]"},
        {"Three.", "Three."},
    });
}

TEST(SpokenNumbers, EmptyAndWordlessPiecesPassThrough) {
    EXPECT_TRUE(SpokenNumbers::asDigits({}).empty());
    // Each piece is a text, its start and its end. "twenty" stands between pieces without letters,
    // and the "-" after it must not be drawn into the number.
    const std::vector<CaptionBuilder::Piece> odd{{"", 0, 1}, {"...", 1, 2}, {"twenty", 2, 3}, {"-", 3, 4}};
    const auto out = SpokenNumbers::asDigits(odd);
    // Stops here on failure, because the lines below index up to out[3].
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[2], (CaptionBuilder::Piece{"20", 2, 3}));
    EXPECT_EQ(out[0], odd[0]);
    EXPECT_EQ(out[3], odd[3]);
}

}  // namespace
}  // namespace orvana
