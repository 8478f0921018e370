// Recognisers such as PocketSphinx hand back dictionary tokens: lower-case
// words without punctuation, pronunciation variants marked "read(2)", and
// markers for silence and noise ("<sil>", "[NOISE]", "++UM++"). Captions
// should read as if a person had typed them, so the tokens are turned into
// words, and the words get the little a writer would add: a capital at the
// start of each sentence, a full stop at its end, and the English pronoun
// "I" in capitals. A pause in the speech is taken as the end of a sentence;
// that also lets caption lines end where sentences end. Last, English
// words are written as an editor would set them in captions: numbers as
// digits (model/numbers.h) and the words English always writes with a
// capital (model/capitals.h).
#pragma once

#include "model/builder.h"
#include "model/capitals.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvana::SpeechText {

// The spoken word a recogniser token stands for, without a pronunciation
// variant marker ("read(2)" → "read"); nothing for silence, sentence-start
// and noise markers (tokens starting with '<', '[' or '+') or an empty token.
[[nodiscard]] std::optional<std::string> spokenWord(std::string_view token);

// The filler a recogniser token stands for: its own filler markers
// ("++UM++", "++UH++", "++AH++", "++ER++", "++HMM++") as the lower-case word,
// and filler words it spells out ("uh", "um(2)") as spokenWord gives them;
// nothing for every other token, noise markers included.
[[nodiscard]] std::optional<std::string> fillerWord(std::string_view token);

// The pieces (one word each, in time order) made readable: the first word
// and every word after a pause of at least `pause` seconds (from the end of
// one piece to the start of the next) begin with a capital; the word before
// such a pause and the last word end with a full stop unless they already
// end a sentence. For English (`language` "en" or "en-…") "i" and its
// contractions "i'm", "i've", "i'll", "i'd" are written with a capital I.
// Times are unchanged. Pure.
[[nodiscard]] std::vector<CaptionBuilder::Piece> readable(std::vector<CaptionBuilder::Piece> pieces,
                                                          std::string_view language, double pause = 0.6);

// How recognised words are written beyond readable(): plain values, so
// that a job can take a copy of them to another thread.
struct Rules {
    bool digits = true;          // numbers as digits ("Write numbers as digits")
    Capitals::Spellings own;     // the user's own spellings by lower-case word, over the word list's
    // The words and names recognition should know (model/vocabulary.h
    // entries); they are written as listed, like `own`, which wins.
    std::vector<std::string> vocabulary;
};

// The readable pieces as captions show them. For English, numbers are
// written as digits when `rules.digits` is set (SpokenNumbers::asDigits:
// a number of several words becomes one piece over their times), then
// words are spelled as `rules.own` or `capitals` say (Capitals::apply).
// Other languages are unchanged. Pure.
[[nodiscard]] std::vector<CaptionBuilder::Piece> written(std::vector<CaptionBuilder::Piece> pieces,
                                                         std::string_view language, const Rules& rules,
                                                         const Capitals::Spellings& capitals);

// The same with the system's English word list (Capitals::english(),
// read on the first call). Any thread.
[[nodiscard]] std::vector<CaptionBuilder::Piece> written(std::vector<CaptionBuilder::Piece> pieces,
                                                         std::string_view language, const Rules& rules = {});

}  // namespace orvana::SpeechText
