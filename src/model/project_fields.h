// Every field of a Project, listed once: its key in project.json, whether
// the file holds it always or only when it is set, how the editor merges
// another program's change of it with its own edits, and whether an undo
// step keeps it whole. The file's reader and writer (project.cpp), the undo
// history (editor/history.cpp) and that merge (editor/saving.cpp) all walk
// this one list, and a field of Project missing from it fails to compile,
// so a new field cannot be left out of any of them.
#pragma once

#include "model/project.h"

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace orvana::ProjectFields {

// How the file holds a field.
enum class Written {
    always,
    // Only when it differs from its type's empty value (no cuts, 0, false,
    // a camera path that does not follow and has no shots), so that a
    // project that does not use the field writes the file that versions
    // from before the field wrote.
    whenSet,
};

// How a field another program changed meets this editor's edits since the
// file was last read (the base): what was edited here wins, the rest is
// the other program's.
enum class Merge {
    fromFile,     // never edited in the editor (id, dates, the video and its length): the file's
    alone,        // taken when edited here
    trim,         // both ends of the trim, taken together when either was edited here
    followsLines, // the lines known to be right: taken with the lines, or when edited here
    followsTrim,  // cuts, made for a trim: taken with the trim, or when edited here
};

// How an undo step holds a field.
enum class Undo {
    whole,   // the values before and after, when they differ
    lines,   // the stretch of lines that changed (history.cpp)
    camera,  // the user's part of the camera path (history.cpp)
};

template <auto Member>
struct Field {
    static constexpr auto member = Member;
    std::string_view key;
    Written written = Written::always;
    Merge merge = Merge::alone;
    Undo undo = Undo::whole;
};

// In the order the file's reader takes them: a field that another's
// reading needs comes first (the length before the trim's end).
inline constexpr auto all = std::make_tuple(
    Field<&Project::id>{"id", Written::always, Merge::fromFile},
    Field<&Project::name>{"name"},
    Field<&Project::created>{"created", Written::always, Merge::fromFile},
    Field<&Project::updated>{"updated", Written::always, Merge::fromFile},
    Field<&Project::videoFile>{"videoFile", Written::always, Merge::fromFile},
    Field<&Project::duration>{"duration", Written::always, Merge::fromFile},
    Field<&Project::trimStart>{"trimStart", Written::always, Merge::trim},
    Field<&Project::trimEnd>{"trimEnd", Written::always, Merge::trim},
    Field<&Project::languageID>{"languageID"},
    Field<&Project::maxWords>{"maxWords"},
    Field<&Project::maxChars>{"maxChars", Written::whenSet},
    Field<&Project::lines>{"lines", Written::always, Merge::alone, Undo::lines},
    Field<&Project::speakers>{"speakers", Written::whenSet, Merge::followsLines},
    Field<&Project::cuts>{"cuts", Written::whenSet, Merge::followsTrim},
    Field<&Project::fillers>{"fillers", Written::whenSet},
    Field<&Project::style>{"style"},
    Field<&Project::aspect>{"aspect"},
    Field<&Project::fill>{"fill"},
    Field<&Project::quality>{"quality"},
    Field<&Project::codec>{"codec"},
    Field<&Project::vocabulary>{"vocabulary", Written::whenSet},
    Field<&Project::known>{"known", Written::whenSet, Merge::followsLines},
    Field<&Project::madeWithVoice>{"madeWithVoice", Written::whenSet},
    Field<&Project::camera>{"camera", Written::whenSet, Merge::alone, Undo::camera});

// Calls f(field) for each field, in the list's order.
template <class F>
constexpr void forEach(F&& f) {
    std::apply([&](const auto&... field) { (f(field), ...); }, all);
}

namespace detail {

// Stands in for any member's value, to count an aggregate's members.
struct AnyValue {
    template <class T>
    constexpr operator T() const;  // never defined: only asked whether it converts
};

// How many values `T{…}` takes: the number of its members.
template <class T, class... Values>
constexpr std::size_t memberCount() {
    if constexpr (requires { T{Values{}..., AnyValue{}}; })
        return memberCount<T, Values..., AnyValue>();
    else
        return sizeof...(Values);
}

}  // namespace detail

static_assert(std::tuple_size_v<decltype(all)> == detail::memberCount<Project>(),
              "every field of Project is listed in ProjectFields::all");

}  // namespace orvana::ProjectFields
