#include "model/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvana::SpokenNumbers {

using CaptionBuilder::Piece;

namespace {

// --- Words -------------------------------------------------------------------

enum class Kind { none, unit, teen, tens, hundred, scale };

// What a number word means: its kind, value and whether it is an ordinal.
struct Meaning {
    Kind kind = Kind::none;
    std::uint64_t value = 0;
    bool ordinal = false;
};

struct Entry {
    std::string_view word;
    Meaning meaning;
};

constexpr std::array<Entry, 62> numberWords{{
    {"one", {Kind::unit, 1}},         {"two", {Kind::unit, 2}},          {"three", {Kind::unit, 3}},
    {"four", {Kind::unit, 4}},        {"five", {Kind::unit, 5}},         {"six", {Kind::unit, 6}},
    {"seven", {Kind::unit, 7}},       {"eight", {Kind::unit, 8}},        {"nine", {Kind::unit, 9}},
    {"ten", {Kind::teen, 10}},        {"eleven", {Kind::teen, 11}},      {"twelve", {Kind::teen, 12}},
    {"thirteen", {Kind::teen, 13}},   {"fourteen", {Kind::teen, 14}},    {"fifteen", {Kind::teen, 15}},
    {"sixteen", {Kind::teen, 16}},    {"seventeen", {Kind::teen, 17}},   {"eighteen", {Kind::teen, 18}},
    {"nineteen", {Kind::teen, 19}},   {"twenty", {Kind::tens, 20}},      {"thirty", {Kind::tens, 30}},
    {"forty", {Kind::tens, 40}},      {"fifty", {Kind::tens, 50}},       {"sixty", {Kind::tens, 60}},
    {"seventy", {Kind::tens, 70}},    {"eighty", {Kind::tens, 80}},      {"ninety", {Kind::tens, 90}},
    {"hundred", {Kind::hundred, 100}}, {"thousand", {Kind::scale, 1000}}, {"million", {Kind::scale, 1000000}},
    {"billion", {Kind::scale, 1000000000}},
    {"first", {Kind::unit, 1, true}},          {"second", {Kind::unit, 2, true}},
    {"third", {Kind::unit, 3, true}},          {"fourth", {Kind::unit, 4, true}},
    {"fifth", {Kind::unit, 5, true}},          {"sixth", {Kind::unit, 6, true}},
    {"seventh", {Kind::unit, 7, true}},        {"eighth", {Kind::unit, 8, true}},
    {"ninth", {Kind::unit, 9, true}},          {"tenth", {Kind::teen, 10, true}},
    {"eleventh", {Kind::teen, 11, true}},      {"twelfth", {Kind::teen, 12, true}},
    {"thirteenth", {Kind::teen, 13, true}},    {"fourteenth", {Kind::teen, 14, true}},
    {"fifteenth", {Kind::teen, 15, true}},     {"sixteenth", {Kind::teen, 16, true}},
    {"seventeenth", {Kind::teen, 17, true}},   {"eighteenth", {Kind::teen, 18, true}},
    {"nineteenth", {Kind::teen, 19, true}},    {"twentieth", {Kind::tens, 20, true}},
    {"thirtieth", {Kind::tens, 30, true}},     {"fortieth", {Kind::tens, 40, true}},
    {"fiftieth", {Kind::tens, 50, true}},      {"sixtieth", {Kind::tens, 60, true}},
    {"seventieth", {Kind::tens, 70, true}},    {"eightieth", {Kind::tens, 80, true}},
    {"ninetieth", {Kind::tens, 90, true}},     {"hundredth", {Kind::hundred, 100, true}},
    {"thousandth", {Kind::scale, 1000, true}}, {"millionth", {Kind::scale, 1000000, true}},
    {"billionth", {Kind::scale, 1000000000, true}},
}};

Meaning meaning(std::string_view word) {
    for (const auto& e : numberWords)
        if (e.word == word) return e.meaning;
    return {};
}

// Words that count things without being one number: beside them a number
// word is part of something else ("nineteen nineties", "two hundreds").
bool isCountingPlural(std::string_view word) {
    static constexpr std::array plurals{"tens",     "teens",    "twenties",  "thirties", "forties",
                                        "fifties",  "sixties",  "seventies", "eighties", "nineties",
                                        "hundreds", "thousands", "millions", "billions", "zeros",
                                        "zeroes"};
    for (std::string_view p : plurals)
        if (p == word) return true;
    return false;
}

// A digit after "point" ("three point oh five").
std::optional<int> digitWord(std::string_view word) {
    if (word == "zero" || word == "oh") return 0;
    const Meaning m = meaning(word);
    if (m.kind == Kind::unit && !m.ordinal) return static_cast<int>(m.value);
    return std::nullopt;
}

struct Currency {
    std::string_view symbol;
    std::string_view subunit;  // the plural of the hundredth ("cents", "pence")
};

std::optional<Currency> currency(std::string_view word) {
    if (word == "dollars" || word == "dollar") return Currency{"$", "cents"};
    if (word == "euros" || word == "euro") return Currency{"€", "cents"};
    if (word == "pounds" || word == "pound") return Currency{"£", "pence"};
    return std::nullopt;
}

bool isSubunit(std::string_view word, const Currency& c) {
    return word == c.subunit || (c.subunit == "cents" && word == "cent") || (c.subunit == "pence" && word == "p");
}

bool isClockMarker(std::string_view word) { return word == "a.m." || word == "p.m." || word == "am" || word == "pm"; }

bool isOneOf(std::string_view word, std::span<const std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Words that say when, before a year: "in nineteen ninety nine", "born in
// twenty twenty", "since", "from", "until", "by twenty thirty", "the class
// of twenty ten".
bool isYearCue(std::string_view word) {
    static constexpr std::string_view cues[]{"in", "since", "from", "until", "till", "by", "of", "during"};
    return isOneOf(word, cues);
}

// Words that say what a number counts. A year counts nothing, so two
// numbers before one ("twenty thirty minutes", "of fifteen twenty people")
// are two numbers, not a year.
bool isCountedThing(std::string_view word) {
    static constexpr std::string_view things[]{
        "seconds", "minutes", "hours", "days", "weeks", "months", "years", "percent", "per", "people", "times",
        "points", "miles", "metres", "feet", "dollars", "euros", "pounds", "pence", "cents", "quid"};
    return isOneOf(word, things);
}

// Words of paying, costing, earning and owing: a few words before
// "pounds" in its clause, they make it money ("it cost twenty pounds").
bool isMoneyWord(std::string_view word) {
    static constexpr std::string_view words[]{
        "cost", "costs", "costing", "paid", "pay", "pays", "paying", "price", "priced", "prices", "spent", "spend",
        "spends", "spending", "charge", "charged", "charges", "fee", "fees", "fined", "owe", "owes", "owed", "bought",
        "buy", "buys", "buying", "sold", "sell", "sells", "selling", "earn", "earns", "earned", "won", "win", "raised",
        "worth", "salary", "wage", "wages", "rent", "budget", "afford", "donated", "tax", "saved", "save", "money",
        "cash"};
    return isOneOf(word, words);
}

// Other currencies, and the pound's own pence: in a sentence with one of
// them, pounds are money too ("ten dollars or twenty pounds").
bool isOtherMoney(std::string_view word) {
    static constexpr std::string_view words[]{
        "dollars", "dollar", "euros", "euro", "cents", "cent", "pence", "pennies", "penny", "quid"};
    return isOneOf(word, words);
}

// --- Tokens ------------------------------------------------------------------

// One word of the pieces, lower-cased, with what the readable pass may
// have put around it. A hyphenated number ("twenty-five") is one token per
// part, all of the same piece.
struct Token {
    std::string word;       // lower case, without closing punctuation
    std::string closing;    // ".", "?!", …: closes the piece; only on its last part
    bool capital = false;   // the piece starts with a capital letter
    std::size_t piece = 0;  // index into the pieces
    bool firstPart = true, lastPart = true;
};

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isClosing(char c) { return c == '.' || c == ',' || c == '!' || c == '?' || c == ';' || c == ':'; }

std::vector<Token> tokens(const std::vector<Piece>& pieces) {
    std::vector<Token> out;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const std::string& text = pieces[p].text;
        Token t;
        t.piece = p;
        t.capital = !text.empty() && text.front() >= 'A' && text.front() <= 'Z';
        std::string lower = lowerAscii(text);
        // "a.m." keeps its own full stops.
        if (lower != "a.m." && lower != "p.m.") {
            std::size_t end = lower.size();
            while (end > 0 && isClosing(lower[end - 1])) --end;
            t.closing = lower.substr(end);
            lower.resize(end);
        }
        // Parts of a hyphenated word count on their own only when all of
        // them are number words.
        std::vector<std::string> parts;
        std::size_t from = 0;
        bool allNumbers = lower.find('-') != std::string::npos;
        while (allNumbers) {
            const std::size_t dash = lower.find('-', from);
            parts.push_back(lower.substr(from, dash == std::string::npos ? std::string::npos : dash - from));
            allNumbers = meaning(parts.back()).kind != Kind::none;
            if (dash == std::string::npos) break;
            from = dash + 1;
        }
        if (!allNumbers) parts = {lower};
        for (std::size_t k = 0; k < parts.size(); ++k) {
            Token part = t;
            part.word = std::move(parts[k]);
            part.firstPart = k == 0;
            part.lastPart = k + 1 == parts.size();
            if (!part.lastPart) part.closing.clear();
            out.push_back(std::move(part));
        }
    }
    return out;
}

// --- Writing digits ------------------------------------------------------------

std::string digits(std::uint64_t n) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n);
    return std::string(buffer.data(), result.ptr);
}

// Commas between thousands from five digits on: "2005", "25,000".
std::string grouped(std::uint64_t n) {
    std::string plain = digits(n);
    if (plain.size() <= 4) return plain;
    std::string out;
    for (std::size_t k = 0; k < plain.size(); ++k) {
        if (k > 0 && (plain.size() - k) % 3 == 0) out += ',';
        out += plain[k];
    }
    return out;
}

std::string ordinalSuffix(std::uint64_t n) {
    if (n % 100 >= 11 && n % 100 <= 13) return "th";
    switch (n % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

// --- Reading numbers -------------------------------------------------------------

// One caption word of the result: `text` in place of tokens first…last.
struct Output {
    std::string text;
    std::size_t first = 0, last = 0;
};

class Reader {
public:
    explicit Reader(const std::vector<Token>& tokens) : t_(tokens) {}

    // Whether token k may follow token k-1 in one number: no sentence or
    // clause ends between them.
    [[nodiscard]] bool joins(std::size_t k) const {
        if (k == 0 || k >= t_.size()) return false;
        if (!t_[k - 1].closing.empty()) return false;
        return !(t_[k].firstPart && t_[k].capital);
    }
    [[nodiscard]] bool has(std::size_t k, std::size_t from) const { return k < t_.size() && (k == from || joins(k)); }
    [[nodiscard]] const std::string& word(std::size_t k) const { return t_[k].word; }
    [[nodiscard]] Meaning at(std::size_t k) const { return meaning(t_[k].word); }

    // A number said the usual way ("one hundred and twelve", "a thousand",
    // "twenty first") from token i.
    struct Cardinal {
        std::uint64_t value = 0;
        std::size_t end = 0;  // one past its last token
        bool ordinal = false;
        // "twenty five million": the count before a final million or
        // billion, which stays a word.
        std::optional<std::uint64_t> countOfScale;
        bool article = false;  // "a" before a currency: one, if cents follow ("a dollar fifty")
    };

    [[nodiscard]] std::optional<Cardinal> cardinal(std::size_t i) const {
        if (word(i) == "zero") return Cardinal{0, i + 1, false, std::nullopt};  // "zero point five", "zero percent"
        if (word(i) == "a" && has(i + 1, i) && currency(word(i + 1))) return Cardinal{1, i + 1, false, std::nullopt, true};
        enum class Last { none, a, unit, teen, tens, hundred, scale, and_ } last = Last::none;
        std::uint64_t total = 0, current = 0, lastScale = UINT64_MAX;
        std::optional<Cardinal> best;
        const bool theBefore = i > 0 && joins(i) && word(i - 1) == "the";
        for (std::size_t k = i; has(k, i); ++k) {
            const std::string& w = word(k);
            const Meaning m = at(k);
            const bool afterBlockStart = last == Last::none || last == Last::hundred || last == Last::scale ||
                                         last == Last::and_;
            if (w == "a" && last == Last::none) {
                if (!has(k + 1, i)) break;
                const Meaning next = at(k + 1);
                if (next.kind != Kind::hundred && next.kind != Kind::scale) break;
                last = Last::a;
                current = 1;
                continue;
            }
            if (w == "and") {
                if ((last != Last::hundred && last != Last::scale) || !has(k + 1, i)) break;
                const Meaning next = at(k + 1);
                if (next.kind != Kind::unit && next.kind != Kind::teen && next.kind != Kind::tens) break;
                last = Last::and_;
                continue;
            }
            bool scaleKept = false;
            switch (m.kind) {
                case Kind::none: return best;
                case Kind::unit:
                    if (!afterBlockStart && last != Last::tens) return best;
                    // "twenty second" is an ordinal only in "the twenty
                    // second"; elsewhere it says how many seconds.
                    if (m.ordinal && m.value == 2 && last == Last::tens && !theBefore) return best;
                    current += m.value;
                    last = Last::unit;
                    break;
                case Kind::teen:
                case Kind::tens:
                    if (!afterBlockStart) return best;
                    current += m.value;
                    last = m.kind == Kind::teen ? Last::teen : Last::tens;
                    break;
                case Kind::hundred:
                    if (last != Last::a && last != Last::unit && last != Last::teen && last != Last::tens)
                        return best;
                    if (current == 0 || current >= 100) return best;
                    current *= 100;
                    last = Last::hundred;
                    break;
                case Kind::scale:
                    if (last != Last::a && last != Last::unit && last != Last::teen && last != Last::tens &&
                        last != Last::hundred)
                        return best;
                    if (current == 0 || m.value >= lastScale) return best;
                    scaleKept = !m.ordinal && m.value >= 1000000 && total == 0;
                    if (scaleKept) best = Cardinal{current * m.value, k + 1, false, current};
                    total += current * m.value;
                    current = 0;
                    lastScale = m.value;
                    last = Last::scale;
                    break;
            }
            if (!scaleKept) best = Cardinal{total + current, k + 1, m.ordinal, std::nullopt};
            if (m.ordinal) return best;
        }
        return best;
    }

    // "nineteen ninety nine", "twenty twenty", "nineteen oh five": 1500 to
    // 2099 spoken in two pairs of digits.
    struct Year {
        std::uint64_t value = 0;
        std::size_t end = 0;
    };
    [[nodiscard]] std::optional<Year> year(std::size_t i) const {
        const Meaning first = at(i);
        if (first.ordinal || !((first.kind == Kind::teen && first.value >= 15) ||
                               (first.kind == Kind::tens && first.value == 20)))
            return std::nullopt;
        if (!has(i + 1, i)) return std::nullopt;
        const Meaning second = at(i + 1);
        if (word(i + 1) == "oh") {
            if (!has(i + 2, i)) return std::nullopt;
            const Meaning unit = at(i + 2);
            if (unit.kind != Kind::unit || unit.ordinal) return std::nullopt;
            return Year{first.value * 100 + unit.value, i + 3};
        }
        if (second.ordinal || (second.kind != Kind::teen && second.kind != Kind::tens)) return std::nullopt;
        if (second.kind == Kind::tens && has(i + 2, i)) {
            const Meaning unit = at(i + 2);
            if (unit.kind == Kind::unit && !unit.ordinal) return Year{first.value * 100 + second.value + unit.value, i + 3};
        }
        return Year{first.value * 100 + second.value, i + 2};
    }

    // The minutes of a clock time: "oh five", "fifteen", "thirty", "forty
    // five" (1 to 59).
    struct Minutes {
        std::uint64_t value = 0;
        std::size_t end = 0;
    };
    [[nodiscard]] std::optional<Minutes> minutes(std::size_t k, std::size_t from) const {
        if (!has(k, from)) return std::nullopt;
        if (word(k) == "oh") {
            if (!has(k + 1, from)) return std::nullopt;
            const Meaning unit = at(k + 1);
            if (unit.kind != Kind::unit || unit.ordinal) return std::nullopt;
            return Minutes{unit.value, k + 2};
        }
        const Meaning m = at(k);
        if (m.ordinal || (m.kind != Kind::teen && m.kind != Kind::tens) || m.value >= 60) return std::nullopt;
        if (m.kind == Kind::tens && has(k + 1, from)) {
            const Meaning unit = at(k + 1);
            if (unit.kind == Kind::unit && !unit.ordinal) return Minutes{m.value + unit.value, k + 2};
        }
        return Minutes{m.value, k + 1};
    }

    // "ten thirty a.m.", "nine p.m.", "nine o'clock": only a time that says
    // it is one.
    [[nodiscard]] std::optional<std::vector<Output>> clockTime(std::size_t i) const {
        const Meaning hour = at(i);
        if (hour.ordinal || (hour.kind != Kind::unit && hour.kind != Kind::teen) || hour.value > 12)
            return std::nullopt;
        std::size_t k = i + 1;
        std::string text = digits(hour.value);
        if (has(k, i) && word(k) == "o'clock") return std::vector<Output>{{text, i, i}, {"o'clock", k, k}};
        const auto m = minutes(k, i);
        if (m) {
            text += ':';
            if (m->value < 10) text += '0';
            text += digits(m->value);
            k = m->end;
        }
        if (!has(k, i) || !isClockMarker(word(k))) return std::nullopt;
        const std::string marker = word(k) == "am" || word(k) == "a.m." ? "a.m." : "p.m.";
        return std::vector<Output>{{text, i, k - 1}, {marker, k, k}};
    }

    // A number with what says what it is, from token i, or nothing when
    // the words stay as spoken. Each kind of number has its recogniser
    // below; the first that knows the words decides.
    [[nodiscard]] std::optional<std::vector<Output>> number(std::size_t i) const {
        Reading found = read(i);
        if (found && found->empty()) return std::nullopt;
        return found;
    }

private:
    // What a recogniser makes of the words from a token: nothing when they
    // are not its kind of number, no caption words when they are but stay
    // as spoken, or the caption words that replace them.
    using Reading = std::optional<std::vector<Output>>;
    static Reading stays() { return std::vector<Output>{}; }

    [[nodiscard]] Reading read(std::size_t i) const {
        if (auto time = clockTime(i)) return time;
        const auto year = this->year(i);
        const auto card = cardinal(i);
        // A pair that reads further as a year than as one number is one
        // where a year is spoken of; elsewhere the words are numbers.
        if (year && (!card || year->end > card->end) && isYearHere(i, *year)) return yearWritten(i, *year);
        if (!card) return std::nullopt;
        const Amount amount = this->amount(i, *card);
        if (!card->ordinal) {
            if (auto found = percent(i, amount)) return found;
            if (auto found = money(i, *card, amount)) return found;
            if (auto found = subunits(i, amount)) return found;
        }
        if (amount.decimal) return withScale(i, amount, amount.text, amount.end - 1);
        return plain(i, *card, amount);
    }

    // Whether the pair from token i is said as a year: after a word that
    // says when, or at the end of a clause, and not before what it counts.
    [[nodiscard]] bool isYearHere(std::size_t i, const Year& year) const {
        const bool clauseEnds = !has(year.end, i);
        if (!clauseEnds && isCountedThing(word(year.end))) return false;
        return clauseEnds || (i > 0 && joins(i) && isYearCue(word(i - 1)));
    }

    [[nodiscard]] Reading yearWritten(std::size_t i, const Year& year) const {
        if (nextToNumber(i, year.end)) return stays();
        return std::vector<Output>{{digits(year.value), i, year.end - 1}};
    }

    // The digits of a cardinal from token i, with a decimal part when
    // "point" and digits follow, and the million or billion that stays a
    // word after them.
    struct Amount {
        std::string text;                      // "25", "3.5", "1,200"
        std::size_t end = 0;                   // one past its last token, a scale word counted
        bool decimal = false;                  // "point" and digits were said
        std::optional<std::size_t> scaleWord;  // the token of a million or billion that stays a word
    };
    [[nodiscard]] Amount amount(std::size_t i, const Cardinal& card) const {
        Amount a;
        a.text = card.countOfScale ? grouped(*card.countOfScale) : grouped(card.value);
        a.end = card.end;
        if (card.countOfScale) a.scaleWord = card.end - 1;
        std::size_t& k = a.end;
        if (!card.ordinal && !card.countOfScale && has(k, i) && word(k) == "point" && has(k + 1, i) &&
            digitWord(word(k + 1))) {
            a.text += '.';
            ++k;
            while (has(k, i) && digitWord(word(k))) a.text += static_cast<char>('0' + *digitWord(word(k++)));
            a.decimal = true;
            if (has(k, i) && (word(k) == "million" || word(k) == "billion")) a.scaleWord = k++;
        }
        return a;
    }

    // `text` over the tokens from i to `last`; a million or billion after
    // the digits stays a word ("25 million"), over the tokens from it to `last`.
    [[nodiscard]] std::vector<Output> withScale(std::size_t i, const Amount& a, std::string text,
                                                std::size_t last) const {
        if (!a.scaleWord) return {{std::move(text), i, last}};
        return {{std::move(text), i, *a.scaleWord - 1}, {word(*a.scaleWord), *a.scaleWord, last}};
    }

    // "twenty five percent", "three point five per cent".
    [[nodiscard]] Reading percent(std::size_t i, const Amount& a) const {
        const std::size_t k = a.end;
        if (a.scaleWord) return std::nullopt;
        if (has(k, i) && word(k) == "percent") return std::vector<Output>{{a.text + "%", i, k}};
        if (has(k + 1, i) && word(k) == "per" && word(k + 1) == "cent")
            return std::vector<Output>{{a.text + "%", i, k + 1}};
        return std::nullopt;
    }

    // An amount followed by its currency: "five dollars", "four dollars
    // (and) fifty cents", "four dollars fifty", "$5 million".
    [[nodiscard]] Reading money(std::size_t i, const Cardinal& card, const Amount& a) const {
        const std::size_t k = a.end;
        if (!has(k, i)) return std::nullopt;
        const auto unit = currency(word(k));
        if (!unit) return std::nullopt;
        // Pounds and pence said together are money.
        if (!a.decimal && !a.scaleWord)
            if (auto sum = withSubunits(i, k, a, *unit)) return sum;
        // Pounds alone weigh as often as they pay.
        if (unit->symbol == "£" && !speaksOfMoney(i, k)) return std::nullopt;
        if (card.article) return stays();  // "a dollar" stays
        // "$5 million": the currency word goes with the scale word.
        return withScale(i, a, std::string(unit->symbol) + a.text, k);
    }

    // The whole units and the hundredths after the currency word at k:
    // "four dollars (and) fifty cents", "four dollars fifty".
    [[nodiscard]] Reading withSubunits(std::size_t i, std::size_t k, const Amount& a, const Currency& unit) const {
        std::size_t c = k + 1;
        const bool said = has(c, i) && word(c) == "and";
        if (said) ++c;
        if (!has(c, i)) return std::nullopt;
        const auto cents = cardinal(c);
        if (!cents || cents->ordinal || cents->countOfScale || cents->value < 1 || cents->value > 99)
            return std::nullopt;
        const std::string text = std::string(unit.symbol) + a.text + "." + (cents->value < 10 ? "0" : "") +
                                 digits(cents->value);
        if (has(cents->end, i) && isSubunit(word(cents->end), unit))
            return std::vector<Output>{{text, i, cents->end}};
        // Without the word for cents only where nothing more follows.
        if (!said && cents->value >= 10 && !nextToNumber(c, cents->end))
            return std::vector<Output>{{text, i, cents->end - 1}};
        return std::nullopt;
    }

    // Whether money is spoken of around the amount from token i with its
    // currency word at k: "worth" after it ("twenty pounds worth of"), a
    // word of money among the few before it in its clause ("it cost
    // twenty pounds"), or another currency in its sentence.
    [[nodiscard]] bool speaksOfMoney(std::size_t i, std::size_t k) const {
        constexpr std::size_t before = 4, around = 12;
        if (has(k + 1, i) && word(k + 1) == "worth") return true;
        for (std::size_t j = i; j > 0 && i - j < before && joins(j); --j)
            if (isMoneyWord(word(j - 1))) return true;
        // The sentence: back to the last sentence's end, on to this one's.
        auto ends = [&](std::size_t j) { return t_[j].closing.find_first_of(".!?") != std::string::npos; };
        for (std::size_t j = i; j > 0 && i - j < around && !ends(j - 1); --j)
            if (isOtherMoney(word(j - 1))) return true;
        for (std::size_t j = k + 1; j < t_.size() && j - k <= around && !ends(j - 1); ++j)
            if (isOtherMoney(word(j))) return true;
        return false;
    }

    // "fifty cents", "five pence": digits, the word stays.
    [[nodiscard]] Reading subunits(std::size_t i, const Amount& a) const {
        const std::size_t k = a.end;
        if (!a.scaleWord && has(k, i) && (word(k) == "cents" || word(k) == "pence"))
            return std::vector<Output>{{a.text, i, k - 1}};
        return std::nullopt;
    }

    // A plain number or ordinal: one to nine stay words, and so do
    // numbers that run into other numbers.
    [[nodiscard]] Reading plain(std::size_t i, const Cardinal& card, const Amount& a) const {
        const std::uint64_t count = card.countOfScale.value_or(card.value);
        if (count < 10 || nextToNumber(i, card.end)) return stays();
        if (card.ordinal) return std::vector<Output>{{a.text + ordinalSuffix(card.value), i, card.end - 1}};
        return withScale(i, a, a.text, card.end - 1);
    }

    // Whether the tokens from…end-1 have a number word right beside them,
    // so that they might be part of something else.
    [[nodiscard]] bool nextToNumber(std::size_t from, std::size_t end) const {
        auto counts = [&](std::size_t k) {
            const Meaning m = at(k);
            if (word(k) == "oh") return has(k + 1, k) && digitWord(word(k + 1)).has_value();  // "nineteen oh five"
            return (m.kind != Kind::none && !m.ordinal) || isCountingPlural(word(k)) || word(k) == "zero";
        };
        return (from > 0 && joins(from) && counts(from - 1)) || (end < t_.size() && joins(end) && counts(end));
    }

    const std::vector<Token>& t_;
};

}  // namespace

std::vector<Piece> asDigits(const std::vector<Piece>& pieces) {
    const auto t = tokens(pieces);
    const Reader reader(t);
    std::vector<Piece> out;
    out.reserve(pieces.size());
    std::size_t copied = 0;  // pieces before this one are in `out`
    for (std::size_t i = 0; i < t.size();) {
        const auto found = t[i].firstPart ? reader.number(i) : std::nullopt;
        bool whole = found.has_value();
        if (found)
            for (const auto& o : *found) whole = whole && t[o.first].firstPart && t[o.last].lastPart;
        if (!whole) {
            ++i;
            continue;
        }
        const std::size_t firstPiece = t[i].piece;
        while (copied < firstPiece) out.push_back(pieces[copied++]);
        for (std::size_t k = 0; k < found->size(); ++k) {
            const Output& o = (*found)[k];
            Piece p{o.text, pieces[t[o.first].piece].start, pieces[t[o.last].piece].end, std::nullopt};
            // A number is as doubtful as the least certain word said for it.
            for (std::size_t q = t[o.first].piece; q <= t[o.last].piece; ++q)
                if (const auto c = pieces[q].confidence) p.confidence = std::min(p.confidence.value_or(1.0), *c);
            // The sentence's capital, were the first word a letter ("a.m." never is first).
            if (k == 0 && t[i].capital && !p.text.empty() && p.text.front() >= 'a' && p.text.front() <= 'z')
                p.text.front() = static_cast<char>(p.text.front() - 'a' + 'A');
            if (k + 1 == found->size()) {
                const std::string& closing = t[o.last].closing;
                p.text += p.text.ends_with('.') && closing.starts_with('.') ? closing.substr(1) : closing;
            }
            out.push_back(std::move(p));
        }
        const std::size_t last = found->back().last;
        copied = t[last].piece + 1;
        i = last + 1;
    }
    while (copied < pieces.size()) out.push_back(pieces[copied++]);
    return out;
}

}  // namespace orvana::SpokenNumbers
