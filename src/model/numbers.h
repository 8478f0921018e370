// Numbers as a caption writer sets them. A recogniser writes every number
// out in words ("twenty five percent"); a reader takes in "25%" at a
// glance. English captions follow the usual captioning house style:
//
//   - one to nine stay words ("three", "one of them", "the third");
//   - 10 and above become digits ("twenty five" → "25", "a hundred" → "100",
//     "one hundred and twelve" → "112"); four-digit numbers are written
//     without a separator ("2005"), longer ones with commas ("25,000");
//   - round millions and billions keep their scale word ("twenty million" →
//     "20 million", "two point five billion" → "2.5 billion");
//   - ordinals from 10th up ("tenth" → "10th", "twenty first" → "21st");
//   - always digits: percentages ("five percent" → "5%"), money ("five
//     dollars" → "$5", "four dollars and fifty cents" → "$4.50", "four
//     dollars fifty" → "$4.50"; also euros "€", and pounds "£" where money
//     is spoken of, below), decimals ("three point five" → "3.5") and clock
//     times that say they are one ("ten thirty a.m." → "10:30 a.m.", "nine
//     o'clock" → "9 o'clock");
//   - years spoken in pairs from 1500 to 2099 ("nineteen ninety nine" →
//     "1999", "twenty twenty" → "2020", "nineteen oh five" → "1905") where
//     a year is spoken of, below; other years are ordinary numbers ("two
//     thousand and five" → "2005").
//
// Two readings depend on the words around the number, because the same
// words say other things as often:
//
//   - Pounds weigh as often as they pay ("I lost twenty pounds" → "I lost
//     20 pounds"). They are money ("£20") only with a sign of money: pence
//     said with them ("twenty pounds and fifty pence" → "£20.50", "two
//     pounds fifty" → "£2.50"), "worth" after them ("twenty pounds worth
//     of"), a word of paying, costing, earning or owing ("cost", "paid",
//     "price", "spent", "sold", "worth", "salary", "money", …) among the
//     four words before the number in its clause ("it cost me twenty
//     pounds"; further back, or in another clause, such a word is as
//     likely about something else), or another currency or pence among
//     the dozen words either side in its sentence ("ten dollars or twenty
//     pounds").
//   - Two numbers said in a row are as often a range, a guess or a list
//     ("twenty thirty minutes", "fifteen twenty people") as a year. The
//     pair is a year only after a word that says when ("in", "since",
//     "from", "until", "till", "by", "of", "during": "born in twenty
//     twenty") or where its clause ends ("it was nineteen eighty."), and
//     never before a word that says what it counts ("minutes", "people",
//     "percent", a currency…: "in twenty thirty minutes"). Elsewhere the
//     words stay.
//
// When in doubt the words stay as spoken: numbers run together that form
// no single number ("seven fifteen" is a time, a score or a list), a number
// beside a decade ("nineteen nineties"), and "second" after a tens word
// unless "the" comes first ("a twenty second clip" → "a 20 second clip",
// "the twenty second" → "the 22nd"). A number never runs across the end
// of a sentence (a word ending in '.', '!', '?', ',', ';' or ':', or a word
// after it that starts with a capital).
#pragma once

#include "model/builder.h"

#include <vector>

namespace orvana::SpokenNumbers {

// The pieces (one word each, as a recogniser gives them, possibly with a
// sentence's capital and closing punctuation already added) with English
// numbers written as above. A number spoken as several words becomes one
// piece from the first word's start to the last word's end; a word that
// only says what the number is ("percent", "dollars", "cents") joins it.
// A trailing full stop or other closing punctuation of the last word stays
// at the end; a hyphenated word ("twenty-five") counts as its parts. The
// piece takes the lowest confidence of the pieces it was made from.
// Everything else is unchanged. Pure.
[[nodiscard]] std::vector<CaptionBuilder::Piece> asDigits(const std::vector<CaptionBuilder::Piece>& pieces);

}  // namespace orvana::SpokenNumbers
